#!/usr/bin/env bash
# The piped dialogue against the tree, from one run of callvalue_bench with
# random interleaving and repetitions (a shared machine): 500 piped
# valuations at 224 steps against 500 plain-float valuations (AVX2 and SSE2),
# and what a valuation costs outside the tree, two ways: the same dialogue at
# 1 and 2 steps, and the dialogue at 224 steps less 500 valuations by the
# engine alone (engineValuation/n224). Each figure is the median of the
# repetitions, paired by their index, with their range in brackets; the
# machine's load is shown before and after.
#
# Usage: bench/piped_dialogue.sh [benchmark binary] [repetitions]
set -euo pipefail

bench=${1:-build/bench/bench/callvalue_bench}
repetitions=${2:-10}
results=$(mktemp)
trap 'rm -f "$results"' EXIT

echo "load before: $(uptime)"
"$bench" --benchmark_filter='^(pipedDialogue500/(224|2|1)|plainFloat500|plainFloat500Avx2|engineValuation/n224)$' \
  --benchmark_enable_random_interleaving=true --benchmark_repetitions="$repetitions" \
  --benchmark_out="$results" --benchmark_out_format=csv >/dev/null 2>&1
echo "load after:  $(uptime)"

awk -F, '
# CPU time in microseconds of each repetition, by name and index.
$1 ~ /^"/ && $1 !~ /_(mean|median|stddev|cv)"$/ {
  name = $1; gsub(/"/, "", name)
  scale = $5 == "ns" ? 0.001 : $5 == "ms" ? 1000 : $5 == "s" ? 1000000 : 1
  cpu[name, ++count[name]] = $4 * scale
}
function report(label, n,   i, j, t, low, high) {
  for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
  printf "%-58s %8.2f (%.2f-%.2f)\n", label, n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2, v[1], v[n]
}
END {
  n = count["pipedDialogue500/224"]
  for (i = 1; i <= n; i++) v[i] = cpu["pipedDialogue500/224", i] / cpu["plainFloat500Avx2", i]
  report("500 piped valuations, 224 steps / plain float AVX2 (x)", n)
  for (i = 1; i <= n; i++) v[i] = cpu["pipedDialogue500/224", i] / cpu["plainFloat500", i]
  report("500 piped valuations, 224 steps / plain float SSE2 (x)", n)
  for (i = 1; i <= n; i++) v[i] = cpu["pipedDialogue500/224", i] / 500
  report("piped valuation at 224 steps (us)", n)
  for (i = 1; i <= n; i++) v[i] = cpu["engineValuation/n224", i]
  report("the engine alone at 224 steps (us)", n)
  for (i = 1; i <= n; i++) v[i] = cpu["pipedDialogue500/224", i] / 500 - cpu["engineValuation/n224", i]
  report("outside the tree: 224 steps less the engine alone (us)", n)
  for (i = 1; i <= n; i++) v[i] = cpu["pipedDialogue500/2", i] / 500
  report("outside the tree: a piped valuation at 2 steps (us)", n)
  for (i = 1; i <= n; i++) v[i] = cpu["pipedDialogue500/1", i] / 500
  report("outside the tree: a piped valuation at 1 step (us)", n)
}' "$results"
