#!/usr/bin/env bash
# The bytes callvalue writes to a real terminal for one typical valuation
# typed key by key (150 iterations, no dividend, then N), against the
# characters the dialogue shows: the piped transcript of the same answers
# without its line ends. Each key waits for the program's answer to it, so
# every key is one write of its own, as when a person types.
#
# Needs tmux. Usage: bench/terminal_bytes.sh [callvalue binary] [columns] [lines]
set -euo pipefail

binary=$(realpath "${1:-build/release/callvalue}")
columns=${2:-80}
lines=${3:-25}
answers=(150 100 100 365 N 1.05 N .2 0 N)

dir=$(mktemp -d)
socket=$dir/tmux
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT

tmux_() { tmux -S "$socket" -f /dev/null "$@"; }

# What the pane shows and where its cursor stands.
pane_state() {
  tmux_ display-message -p '#{cursor_x},#{cursor_y}'
  tmux_ capture-pane -p
}

# Sends one key and waits until the pane has changed because of it.
press() {
  local before
  before=$(pane_state)
  tmux_ send-keys "$@"
  for ((tries = 0; tries < 500; tries++)); do
    [[ $(pane_state) != "$before" ]] && return
    sleep 0.01
  done
  echo "no answer to the key $*" >&2
  exit 1
}

tmux_ new-session -d -x "$columns" -y "$lines" \
  "tmux -S '$socket' wait-for go; '$binary'; tmux -S '$socket' wait-for -S ended; sleep 60"
tmux_ pipe-pane -o "cat > '$dir/bytes'"
tmux_ wait-for -S go
for ((tries = 0; tries < 500; tries++)); do
  tmux_ capture-pane -p | grep -q '^?' && break
  sleep 0.01
done

for ((i = 0; i < ${#answers[@]}; i++)); do
  answer=${answers[i]}
  for ((c = 0; c < ${#answer}; c++)); do
    press -l "${answer:c:1}"
  done
  if ((i + 1 < ${#answers[@]})); then
    press Enter
  else
    tmux_ send-keys Enter
    tmux_ wait-for ended
  fi
done
tmux_ pipe-pane
sleep 0.2

written=$(wc -c < "$dir/bytes")
visible=$(printf '%s\n' "${answers[@]}" | "$binary" | tr -d '\n' | wc -c)
echo "window ${columns}x${lines}: ${written} bytes written for ${visible} visible characters"
awk -v w="$written" -v v="$visible" 'BEGIN { printf "bytes per visible character: %.2f\n", w / v }'
