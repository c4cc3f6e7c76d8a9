# Sourced by the ratio scripts beside it. paired_run BENCH REPETITIONS FILTER
# runs the benchmarks of callvalue_bench (the binary BENCH) that match FILTER
# in random order, each REPETITIONS times, so that repetitions of one index
# run side by side on a shared machine; their CSV is left in the file
# $results, removed on exit, and the machine's load is shown before and after.
paired_run() {
  local bench=$1 repetitions=$2 filter=$3
  results=$(mktemp)
  trap 'rm -f "$results"' EXIT
  echo "load before: $(uptime)"
  "$bench" --benchmark_filter="$filter" \
    --benchmark_enable_random_interleaving=true --benchmark_repetitions="$repetitions" \
    --benchmark_out="$results" --benchmark_out_format=csv >/dev/null 2>&1
  echo "load after:  $(uptime)"
}
