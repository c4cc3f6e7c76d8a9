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

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=paired_run.sh
source "$here/paired_run.sh"
paired_run "${1:-build/bench/bench/callvalue_bench}" "${2:-10}" \
  '^(pipedDialogue500/(224|2|1)|plainFloat500|plainFloat500Avx2|engineValuation/n224)$'

awk -F, -f "$here/paired_ratios.awk" -f <(
  cat <<'REPORT'
END {
  piped = "pipedDialogue500/224"
  report("500 piped valuations, 224 steps / plain float AVX2 (x)", ratios(piped, "plainFloat500Avx2"))
  report("500 piped valuations, 224 steps / plain float SSE2 (x)", ratios(piped, "plainFloat500"))
  report("piped valuation at 224 steps (us)", times(piped, 1 / 500))
  report("the engine alone at 224 steps (us)", times("engineValuation/n224", 1))
  report("outside the tree: 224 steps less the engine alone (us)",
         differences(piped, 1 / 500, "engineValuation/n224", 1))
  report("outside the tree: a piped valuation at 2 steps (us)", times("pipedDialogue500/2", 1 / 500))
  report("outside the tree: a piped valuation at 1 step (us)", times("pipedDialogue500/1", 1 / 500))
}
REPORT
) "$results"
