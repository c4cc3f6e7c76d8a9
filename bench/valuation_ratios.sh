#!/usr/bin/env bash
# The valuation against its yardstick and its peer, from one run of
# callvalue_bench with random interleaving and repetitions (a shared
# machine): for each case of bench/valuation_bench.cpp, the engine's own
# time, the engine on its best path (AVX2 where the processor has it) over
# the plain-float tree on AVX2, the engine on the baseline over the
# plain-float tree on SSE2, and the engine over QuantLib's binomial engine.
# Each figure is the median of the rounds (repetitions of one index ran side
# by side), with their range in brackets; the machine's load is shown before
# and after.
#
# Usage: bench/valuation_ratios.sh [benchmark binary] [repetitions]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=paired_run.sh
source "$here/paired_run.sh"
paired_run "${1:-build/bench/bench/callvalue_bench}" "${2:-10}" \
  '^(engineValuation|engineOnBaseline|plainFloat|plainFloatAvx2|quantLib)/'

awk -F, -f "$here/paired_ratios.awk" -f <(
  cat <<'REPORT'
END {
  split("n224 n224_dividends n50 n224_strike300", cases, " ")
  for (c = 1; c <= 4; c++) {
    name = cases[c]
    report(name ": engine (µs)", times("engineValuation/" name, 1))
    report(name ": engine / plain float AVX2 (x)", ratios("engineValuation/" name, "plainFloatAvx2/" name))
    report(name ": engine on SSE2 / plain float SSE2 (x)", ratios("engineOnBaseline/" name, "plainFloat/" name))
    report(name ": engine / QuantLib (x)", ratios("engineValuation/" name, "quantLib/" name))
  }
}
REPORT
) "$results"
