#!/usr/bin/env bash
# Rows per second of callvalue --batch on 10,000 options at 224 iterations
# (the most the tree holds), with one job and with every core: the best of a
# few runs each, so that other work on the machine weighs least. The options
# vary in price, days, rate, sigma and dividends, all of them valued.
#
# Usage: bench/batch_throughput.sh [callvalue binary] [rows] [runs]
set -euo pipefail

binary=${1:-build/release/callvalue}
rows=${2:-10000}
runs=${3:-3}
cores=$(nproc)

book=$(mktemp)
trap 'rm -f "$book"' EXIT
awk -v rows="$rows" 'BEGIN {
  srand(11)
  print "id,iterations,stock_price,strike_price,days_to_maturity,one_plus_rate,sigma,dividend_yield,dividend_days"
  for (row = 1; row <= rows; row++) {
    days = 30 + int(rand() * 700)
    dividends = rand() < 0.3
    printf "%d,224,%.2f,%d,%d,%.4f,%.3f,%s,%s\n", row, 50 + rand() * 100, 60 + 10 * int(rand() * 9),
      days, 1.01 + rand() * 0.08, 0.1 + rand() * 0.5, dividends ? "0.0125" : "0",
      dividends ? int(days / 3) " " int(2 * days / 3) : ""
  }
}' >"$book"

# The best wall time in seconds of runs of the batch with the jobs given.
best_seconds() {
  local jobs=$1 best="" start end elapsed
  for ((run = 0; run < runs; run++)); do
    start=$EPOCHREALTIME
    "$binary" --batch "$book" --jobs "$jobs" >/dev/null
    end=$EPOCHREALTIME
    elapsed=$((${end/./} - ${start/./}))
    if [[ -z $best || $elapsed -lt $best ]]; then
      best=$elapsed
    fi
  done
  echo "$best"
}

one=$(best_seconds 1)
all=$(best_seconds "$cores")
awk -v rows="$rows" -v one="$one" -v all="$all" -v cores="$cores" 'BEGIN {
  printf "%d options at 224 iterations\n", rows
  printf "  1 job:    %8.0f rows/s\n", rows / (one / 1e6)
  printf "  %d jobs: %8.0f rows/s (%.1f times one job)\n", cores, rows / (all / 1e6), one / all
}'
