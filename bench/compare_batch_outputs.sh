#!/usr/bin/env bash
# Compares the batch of two builds of callvalue byte for byte: results,
# messages and exit status, on books of varied rows (failures of every kind,
# dividends, the bill's quotes, market prices, quoted fields with delimiters,
# quotes and line breaks, a byte order mark, CR LF line ends, other
# delimiters), with --greeks and without, at one job and at several. Any
# difference is shown, and the script fails.
#
# Usage: bench/compare_batch_outputs.sh OLD_BINARY NEW_BINARY [rows [seed]]
set -euo pipefail

old=${1:?usage: $0 OLD_BINARY NEW_BINARY [rows [seed]]}
new=${2:?usage: $0 OLD_BINARY NEW_BINARY [rows [seed]]}
rows=${3:-20000}
seed=${4:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A book of `rows` varied rows, fields separated by `delimiter`; with
# `priced` 1 a market_price column, with `bill` 1 the bill's quotes.
book() {
  awk -v rows="$rows" -v seed="$1" -v delimiter="$2" -v priced="$3" -v bill="$4" 'BEGIN {
    srand(seed)
    d = delimiter
    header = "id" d "iterations" d "stock_price" d "strike_price" d "days_to_maturity" d "one_plus_rate"
    if (bill) header = header d "bill_days" d "bill_bid_discount" d "bill_asked_discount"
    header = header d "sigma" d "dividend_yield" d "dividend_days"
    if (priced) header = header d "market_price"
    print header d "note"
    split("abc|20%|&H64|1E2|2D-1|365!|1.05#| 1 5 0 |-5|0|1E39|.|+|\t", odd, "|")
    for (row = 1; row <= rows; row++) {
      steps = int(rand() * 230)
      if (rand() < 0.05) steps = rand() < 0.5 ? 0 : 1
      days = 1 + int(rand() * 800)
      cells[1] = (rand() < 0.05 ? "\"quoted " d " id \"\"" row "\"\"\"" : "r" row)
      cells[2] = steps
      cells[3] = sprintf("%.2f", 1 + rand() * 300)
      cells[4] = sprintf("%d", 10 + int(rand() * 300))
      cells[5] = days
      cells[6] = sprintf("%.4f", 0.9 + rand() * 0.3)
      n = 6
      if (bill) {
        if (rand() < 0.5) { cells[6] = ""; cells[7] = 1 + int(rand() * 360)
          cells[8] = sprintf("%.2f", rand() * 20); cells[9] = sprintf("%.2f", rand() * 20) }
        else { cells[7] = ""; cells[8] = ""; cells[9] = "" }
        n = 9
      }
      cells[++n] = sprintf("%.3f", rand() * 0.9)
      dividends = rand() < 0.3
      cells[++n] = dividends ? sprintf("%.4f", rand() * 0.05) : (rand() < 0.5 ? "0" : "")
      dates = ""
      if (dividends) {
        count = rand() < 0.05 ? 55 : 1 + int(rand() * 6)
        for (k = 1; k <= count; k++) dates = dates (k > 1 ? " " : "") int(rand() * days * 1.2)
      }
      cells[++n] = dates
      if (priced) {
        cells[++n] = rand() < 0.7 ? sprintf("%.2f", rand() * 60) : ""
        if (cells[n] != "" && rand() < 0.3) cells[n - 3] = ""
      }
      cells[++n] = rand() < 0.02 ? "\"two\nlines\"" : "n" row
      # A cell of another form or none, a row of the wrong width.
      if (rand() < 0.08) cells[2 + int(rand() * (n - 2))] = odd[1 + int(rand() * 14)]
      line = cells[1]
      width = rand() < 0.02 ? n - 1 : n
      for (k = 2; k <= width; k++) line = line d cells[k]
      if (rand() < 0.01) print ""
      print line
    }
  }'
}

differences=0
cases=0
# Runs both builds on one book with the options given.
compare() {
  local input=$1 status_old=0 status_new=0
  shift
  "$old" --batch "$input" "$@" >"$work/old.out" 2>"$work/old.err" || status_old=$?
  "$new" --batch "$input" "$@" >"$work/new.out" 2>"$work/new.err" || status_new=$?
  cases=$((cases + 1))
  if [[ $status_old != "$status_new" ]] || ! cmp -s "$work/old.out" "$work/new.out" ||
    ! cmp -s "$work/old.err" "$work/new.err"; then
    echo "outputs differ for $(basename "$input") $*: status $status_old and $status_new"
    diff "$work/old.out" "$work/new.out" | head -10 || true
    diff "$work/old.err" "$work/new.err" | head -10 || true
    differences=$((differences + 1))
  fi
}

book "$seed" , 0 0 >"$work/plain.csv"
book $((seed + 1)) , 1 0 >"$work/priced.csv"
book $((seed + 2)) , 0 1 >"$work/bill.csv"
book $((seed + 3)) ';' 1 1 >"$work/semicolons.csv"
book $((seed + 4)) $'\t' 0 0 >"$work/tabs.csv"
{ printf '\xEF\xBB\xBF'; book $((seed + 5)) , 1 1 | sed 's/$/\r/'; } >"$work/bom_crlf.csv"
# A stray quote half way: the rows before it are written.
awk -v half=$((rows / 2)) '{ print } NR == half { print "x,2,100,100,365,1.05,.2,0,\"\",no\"te" }' \
  "$work/plain.csv" >"$work/stray_quote.csv"
for input in "$work"/*.csv; do
  delimiter=()
  case $(basename "$input") in
    semicolons.csv) delimiter=(--delimiter ';') ;;
    tabs.csv) delimiter=(--delimiter '\t') ;;
  esac
  for jobs in 1 3 16; do
    compare "$input" --jobs "$jobs" "${delimiter[@]}"
    compare "$input" --jobs "$jobs" --greeks "${delimiter[@]}"
  done
  compare "$input" --quiet "${delimiter[@]}"
done
echo "$cases cases of $rows rows, $differences with differences"
[[ $differences == 0 ]]
