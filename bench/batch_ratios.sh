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

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=paired_run.sh
source "$here/paired_run.sh"
paired_run "${1:-build/bench/bench/callvalue_bench}" "${2:-10}" \
  '^(batchBook|plainFloatValuations|engineValuations)/'

# Every benchmark here is timed by the wall clock, over books and runs of
# 10,000 rows: the part of one row is a 10,000th.
awk -F, -v clock=real -f "$here/paired_ratios.awk" -f <(
  cat <<'REPORT'
END {
  row = 1 / 10000
  book224 = "batchBook/steps:224/jobs:1/real_time"
  book2 = "batchBook/steps:2/jobs:1/real_time"
  book2default = "batchBook/steps:2/jobs:0/real_time"
  book150default = "batchBook/steps:150/jobs:0/real_time"
  avx2 = "plainFloatValuations/avx2:1/real_time"
  sse2 = "plainFloatValuations/avx2:0/real_time"
  engine224 = "engineValuations/steps:224/real_time"
  engine2 = "engineValuations/steps:2/real_time"
  report("1. 10,000 rows at 224 steps, --jobs 1 (µs per row)", times(book224, row))
  report("   against plain float on AVX2 (x)", ratios(book224, avx2))
  report("   against plain float on SSE2 (x)", ratios(book224, sse2))
  report("   against the engine alone (x)", ratios(book224, engine224))
  report("   plain float on AVX2 (µs)", times(avx2, row))
  report("   plain float on SSE2 (µs)", times(sse2, row))
  report("   the engine (µs)", times(engine224, row))
  report("2. outside the tree, 2 steps, --jobs 1 (µs per row)", differences(book2, row, engine2, row))
  report("   default jobs (µs per row)", differences(book2default, row, engine2, row))
  report("   the book, --jobs 1 (µs per row)", times(book2, row))
  report("   the book, default jobs (µs per row)", times(book2default, row))
  report("   the engine at 2 steps (µs)", times(engine2, row))
  report("3. default jobs against one job at 2 steps (x)", ratios(book2default, book2))
  report("   default jobs at 150 steps (rows per second)", rates(book150default, row))
}
REPORT
) "$results"
