#!/usr/bin/env bash
# Compares two builds of callvalue byte for byte: the output and exit status
# of every transcript's input, then of random piped dialogues (valuations
# that aim at the edges of the tree: whole, fractional, tiny and largest
# iteration counts, prices up to the largest Real, rates and volatilities
# that take the up probability outside 0..1, dividend yields near 1, several
# valuations in a run). Any difference is shown with its input, and the
# script fails.
#
# Usage: bench/compare_outputs.sh OLD_BINARY NEW_BINARY [dialogues [seed]]
set -euo pipefail

old=${1:?usage: $0 OLD_BINARY NEW_BINARY [dialogues [seed]]}
new=${2:?usage: $0 OLD_BINARY NEW_BINARY [dialogues [seed]]}
dialogues=${3:-3000}
seed=${4:-1}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Both builds on one input; prints the difference and returns 1 if any.
compare() {
  local input=$1 status_old=0 status_new=0
  "$old" <"$input" >"$work/old.out" 2>&1 || status_old=$?
  "$new" <"$input" >"$work/new.out" 2>&1 || status_new=$?
  echo "status $status_old" >>"$work/old.out"
  echo "status $status_new" >>"$work/new.out"
  if ! cmp -s "$work/old.out" "$work/new.out"; then
    echo "outputs differ for input $input:"
    cat "$input"
    diff "$work/old.out" "$work/new.out" | head -20
    return 1
  fi
}

differences=0
transcripts=0
for transcript in "$here"/../tests/valuation/transcripts/*.txt; do
  sed -n '/^<<< input$/,/^>>> output$/{/^<<< input$/d;/^>>> output$/d;p}' "$transcript" \
    >"$work/input"
  compare "$work/input" || differences=$((differences + 1))
  transcripts=$((transcripts + 1))
done

# One file of answers per dialogue, drawn by awk from pools of entries.
mkdir "$work/dialogues"
awk -v count="$dialogues" -v seed="$seed" -v dir="$work/dialogues" '
function pick(list,   items, n) { n = split(list, items, " "); return items[int(rand() * n) + 1] }
function whole(low, high) { return low + int(rand() * (high - low + 1)) }
function steps() {
  if (rand() < 0.4) return whole(1, 224)
  return pick("1 2 3 2.5 0.5 1.5 7.49 223 224 224 224 100 150 0 -2 10.75")
}
function price() {
  if (rand() < 0.5) return sprintf("%.2f", rand() * 200)
  return pick("100 0 .01 1E-30 1E30 1.7E38 3E38 -50 1E-38 1E20 90 110")
}
function days() { return rand() < 0.5 ? whole(1, 1000) : pick("365 30 1 0 -30 3650 100000 .5") }
function rate(   r) {
  if (rand() < 0.1) return "Y\n" pick("14.61 0 5 99 -3") "\n" pick("14.55 0 5 100") "\n" pick("90 0 365 1")
  r = rand() < 0.5 ? sprintf("%.4f", 1 + rand() * 0.2) : pick("1.05 1.5 0 -1.05 100 .5 1 1E10 1.0001")
  return "N\n" r
}
function sigma(   n, text, i) {
  if (rand() < 0.05) {
    n = whole(2, 5); text = "Y\n" n "\nHPY"
    for (i = 1; i <= n; i++) text = text "\n" sprintf("%.3f", 0.8 + rand() * 0.4)
    return text "\n" pick("12 52 252 1")
  }
  if (rand() < 0.5) return "N\n" sprintf("%.3f", rand())
  return "N\n" pick(".2 0 2 50 -.3 1E-6 20 1E-3 5 90")
}
function dividends(maturity,   yield, n, text, i) {
  yield = rand() < 0.4 ? "0" : pick(".0125 .5 1 1.5 -.3 .999999 .05 1E-7 2")
  if (yield == "0") return yield
  n = whole(1, 6); text = yield "\n" n
  for (i = 1; i <= n; i++) text = text "\n" (maturity > 1 ? whole(0, maturity) : pick("0 1 5"))
  return text
}
BEGIN {
  srand(seed)
  for (d = 1; d <= count; d++) {
    file = sprintf("%s/%05d.txt", dir, d)
    valuations = whole(1, 3)
    for (v = 1; v <= valuations; v++) {
      maturity = days()
      printf "%s\n%s\n%s\n%s\n%s\n%s\n%s\n%s\n", steps(), price(), price(), maturity, rate(),
        sigma(), dividends(maturity), (v < valuations ? "Y" : "N") > file
    }
    close(file)
  }
}'
for input in "$work"/dialogues/*.txt; do
  compare "$input" || differences=$((differences + 1))
done

echo "$transcripts transcripts and $dialogues random dialogues: $differences differ"
((differences == 0))
