#!/usr/bin/env bash
# The batch's ratios from one run of its benchmarks (bench/batch_bench.cpp),
# interleaved in random order and repeated, each the median of the ratios
# of the same round of repetitions with their range (a shared machine: the
# load from uptime is shown before and after):
#
#   1. 10,000 rows at 224 steps, one job, against 10,000 plain-float
#      valuations, on AVX2 and on the baseline (SSE2), and against 10,000 of
#      the engine alone;
#   2. what a row costs outside the tree: the book at 2 steps, one job and
#      the default jobs, less the engine's own valuation at 2 steps (µs per
#      row);
#   3. the default jobs against one job at 2 steps, and the rows per second
#      of the default jobs at 150 steps.
#
# Usage: bench/batch_ratios.sh [benchmark binary] [repetitions]
set -euo pipefail

bench=${1:-build/bench/bench/callvalue_bench}
repetitions=${2:-10}
results=$(mktemp)
trap 'rm -f "$results"' EXIT

echo "load before: $(uptime)"
"$bench" --benchmark_filter='^(batchBook|plainFloatValuations|engineValuations)/' \
  --benchmark_enable_random_interleaving=true --benchmark_repetitions="$repetitions" \
  --benchmark_out="$results" --benchmark_out_format=json >/dev/null 2>&1
echo "load after: $(uptime)"

jq -r '
  [.benchmarks[] | select(.run_type == "iteration")] as $runs
  # µs per row of each repetition, in the order of the rounds.
  | def rows(name): [$runs[] | select(.run_name == name)] | sort_by(.repetition_index)
                    | map(.us_per_row);
    # f of the pair [a, b] of each round.
    def pairs(f; a; b): [range(a | length) as $i | [a[$i], b[$i]] | f];
    def stats: sort | {median: (if length % 2 == 1 then .[length / 2 | floor]
                                else (.[length / 2 - 1] + .[length / 2]) / 2 end),
                       low: .[0], high: .[-1]};
    def show(unit): stats | "\(.median * 100 | round / 100)\(unit) (\(.low * 100 | round / 100) to \(.high * 100 | round / 100))";
    rows("batchBook/steps:224/jobs:1/real_time") as $book224
  | rows("batchBook/steps:2/jobs:1/real_time") as $book2
  | rows("batchBook/steps:2/jobs:0/real_time") as $book2default
  | rows("batchBook/steps:150/jobs:0/real_time") as $book150default
  | rows("plainFloatValuations/avx2:1/real_time") as $avx2
  | rows("plainFloatValuations/avx2:0/real_time") as $sse2
  | rows("engineValuations/steps:224/real_time") as $engine224
  | rows("engineValuations/steps:2/real_time") as $engine2
  | "1. 10,000 rows at 224 steps, --jobs 1: \($book224 | show(" µs per row"))",
    "   against plain float on AVX2: \(pairs(.[0] / .[1]; $book224; $avx2) | show("x"))",
    "   against plain float on SSE2: \(pairs(.[0] / .[1]; $book224; $sse2) | show("x"))",
    "   against the engine alone: \(pairs(.[0] / .[1]; $book224; $engine224) | show("x"))",
    "   (plain float AVX2 \($avx2 | show(" µs")), SSE2 \($sse2 | show(" µs")), engine \($engine224 | show(" µs")))",
    "2. outside the tree, 2 steps, --jobs 1: \(pairs(.[0] - .[1]; $book2; $engine2) | show(" µs per row"))",
    "   default jobs: \(pairs(.[0] - .[1]; $book2default; $engine2) | show(" µs per row"))",
    "   (the book \($book2 | show(" µs")) and \($book2default | show(" µs")) per row, the engine at 2 steps \($engine2 | show(" µs")))",
    "3. default jobs against one job at 2 steps: \(pairs(.[0] / .[1]; $book2default; $book2) | show("x"))",
    "   default jobs at 150 steps: \($book150default | map(1e6 / .) | show(" rows/s"))"
' "$results"
