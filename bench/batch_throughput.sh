#!/usr/bin/env bash
# The batch's throughput, each figure with the machine's load beside it (a
# shared machine: runs are interleaved in random order and repeated, and the
# best and the range of each are reported):
#
#   1. one job against a row's valuation alone (callvalue_bench's
#      batchRowValuation/steps:224, when the benchmarks are built), on a book of
#      that one row at 224 steps;
#   2. what a row costs outside the tree: a book at 2 steps, at one job and
#      at the default jobs (µs per row);
#   3. the reading and writing side: rows per second of that book at the
#      default jobs, where the valuations are no bottleneck;
#   4. the default --jobs against explicit ones, at 150 steps.
#
# Usage: bench/batch_throughput.sh [callvalue binary] [benchmark binary] [runs]
set -euo pipefail

binary=${1:-build/release/callvalue}
bench=${2:-build/bench/bench/callvalue_bench}
runs=${3:-3}
cores=$(nproc)

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

# A book of `rows` rows at `steps` steps; varied unless `same` is 1.
book() {
  awk -v rows="$1" -v steps="$2" -v same="${3:-0}" 'BEGIN {
    srand(11)
    print "id,iterations,stock_price,strike_price,days_to_maturity,one_plus_rate,sigma,dividend_yield,dividend_days"
    for (row = 1; row <= rows; row++) {
      if (same) { printf "%d,%d,100,100,365,1.05,.2,0,\n", row, steps; continue }
      days = 30 + int(rand() * 700)
      dividends = rand() < 0.3
      printf "%d,%d,%.2f,%d,%d,%.4f,%.3f,%s,%s\n", row, steps, 50 + rand() * 100,
        60 + 10 * int(rand() * 9), days, 1.01 + rand() * 0.08, 0.1 + rand() * 0.5,
        dividends ? "0.0125" : "0", dividends ? int(days / 3) " " int(2 * days / 3) : ""
    }
  }' >"$folder/$4"
}
book 20000 224 1 same224.csv
book 200000 2 0 steps2.csv
book 50000 150 0 steps150.csv

load() { cut -d ' ' -f 1 /proc/loadavg; }

# Microseconds of one run: book, then --jobs value or "default"; for the book
# "alone", of 20,000 valuations of its row by the benchmark instead.
run_once() {
  local start end
  local -a jobs=()
  if [[ $1 == alone ]]; then
    "$bench" --benchmark_filter='^batchRowValuation/steps:224/' --benchmark_min_time=1 2>/dev/null |
      awk '/^batchRowValuation\/steps:224\// { printf "%.0f\n", $2 * 20000 / 1000 }'
    return
  fi
  [[ $2 != default ]] && jobs=(--jobs "$2")
  start=$EPOCHREALTIME
  "$binary" --batch "$folder/$1" "${jobs[@]}" >/dev/null 2>&1 || true
  end=$EPOCHREALTIME
  echo $((${end/./} - ${start/./}))
}

# Runs every case given ("book jobs") `runs` times in a random order; prints
# "book jobs microseconds" per run.
interleaved() {
  local -a order=()
  for ((run = 0; run < runs; run++)); do
    order+=("$@")
  done
  printf '%s\n' "${order[@]}" | shuf | while read -r book jobs; do
    echo "$book $jobs $(run_once "$book" "$jobs")"
  done
}

# Best (least) and worst microseconds per case, from interleaved's lines.
summarize() {
  awk '{ key = $1 " " $2; if (!(key in best) || $3 < best[key]) best[key] = $3
         if ($3 > worst[key]) worst[key] = $3 }
       END { for (key in best) print key, best[key], worst[key] }'
}

echo "callvalue --batch on $cores cores; load average before: $(load)"

if [[ -x $bench ]]; then
  # Side by side: the benchmark's runs interleaved with the program's.
  declare -A best worst
  while read -r book _ fastest slowest; do
    best[$book]=$fastest
    worst[$book]=$slowest
  done < <(interleaved "same224.csv 1" "alone 1" | summarize)
  awk -v alone="${best[alone]}" -v aloneWorst="${worst[alone]}" -v best="${best[same224.csv]}" \
    -v worst="${worst[same224.csv]}" 'BEGIN {
    printf "1. one job: %.0f rows/s (%.0f to %.0f) against %.0f valuations/s alone (%.0f to %.0f): %.0f %%\n",
      2e10 / best, 2e10 / worst, 2e10 / best, 2e10 / alone, 2e10 / aloneWorst, 2e10 / alone,
      100 * alone / best
  }'
else
  echo "1. (build the benchmarks, make bench-build, for one job against a valuation alone)"
fi

interleaved "steps2.csv 1" "steps2.csv default" | summarize | sort | while read -r _ jobs best worst; do
  awk -v jobs="$jobs" -v best="$best" -v worst="$worst" 'BEGIN {
    printf "2. 2 steps, %s jobs: %.2f µs per row (%.2f to %.2f)\n", jobs, best / 200000, best / 200000, worst / 200000
    if (jobs == "default")
      printf "3. reading and writing: %.0f rows/s (%.0f to %.0f)\n", 200000 / (best / 1e6), 200000 / (worst / 1e6), 200000 / (best / 1e6)
  }'
done

cases=("steps150.csv default")
for jobs in 1 2 4 8 "$cores"; do
  cases+=("steps150.csv $jobs")
done
interleaved "${cases[@]}" | summarize | sort -k2,2n | while read -r _ jobs best worst; do
  awk -v jobs="$jobs" -v best="$best" -v worst="$worst" 'BEGIN {
    printf "4. 150 steps, %7s jobs: %6.0f rows/s (%.0f to %.0f)\n", jobs, 50000 / (best / 1e6), 50000 / (worst / 1e6), 50000 / (best / 1e6)
  }'
done
echo "load average after: $(load)"
