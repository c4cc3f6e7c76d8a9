#!/usr/bin/env bash
# The cost of whole runs of callvalue, from process start to exit: the median
# wall time of piped runs of a typical dialogue (150 iterations, no dividend),
# and of runs that only print the version, which is what starting and ending
# the process costs. Both are fed the same pipe, so the harness costs both the
# same.
#
# Usage: bench/whole_run.sh [callvalue binary] [runs]
set -euo pipefail

binary=${1:-build/release/callvalue}
runs=${2:-200}
answers=$'150\n100\n100\n365\nN\n1.05\nN\n.2\n0\nN'

# One piped run of the binary with the arguments given; its microseconds go
# to $elapsed. The answers come through a pipe that bash fills itself (a here
# string this short is a pipe from bash 5.1 on), so no other process starts.
run_time() {
  local start end
  start=$EPOCHREALTIME
  "$binary" "$@" <<<"$answers" >/dev/null
  end=$EPOCHREALTIME
  elapsed=$((${end/./} - ${start/./}))
}

median() {
  printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"
}

# The two kinds of run take turns, so that both see the machine alike.
dialogues=()
start_ups=()
for ((i = 0; i < runs; i++)); do
  run_time
  dialogues+=("$elapsed")
  run_time --version
  start_ups+=("$elapsed")
done
dialogue=$(median "${dialogues[@]}")
start_up=$(median "${start_ups[@]}")
echo "dialogue (150 iterations): median ${dialogue} us over ${runs} runs"
echo "start and end only (--version): median ${start_up} us"
awk -v d="$dialogue" -v s="$start_up" 'BEGIN { printf "start-up share: %.0f%%\n", 100 * s / d }'
