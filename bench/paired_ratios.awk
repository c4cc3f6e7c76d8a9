# The statistics of one run of callvalue_bench with random interleaving and
# repetitions, read from its CSV output (--benchmark_out_format=csv): the
# time in microseconds of each repetition (CPU time, or the wall clock's with
# -v clock=real), by benchmark name and repetition index, in elapsed[name,
# index], and count[name] repetitions of each. The END block of the script
# beside it fills v[1..n] with one figure per round (repetitions of the same
# index ran side by side) by the functions below and calls report, which
# prints their median and range.
$1 ~ /^"/ && $1 !~ /_(mean|median|stddev|cv)"$/ {
  name = $1
  gsub(/"/, "", name)
  scale = $5 == "ns" ? 0.001 : $5 == "ms" ? 1000 : $5 == "s" ? 1000000 : 1
  elapsed[name, ++count[name]] = (clock == "real" ? $3 : $4) * scale
}

# The median of v[1..n] and, in brackets, its range.
function report(label, n,   i, j, t) {
  for (i = 1; i <= n; i++) {
    for (j = i + 1; j <= n; j++) {
      if (v[j] < v[i]) {
        t = v[i]
        v[i] = v[j]
        v[j] = t
      }
    }
  }
  printf "%-60s %10.2f (%.2f-%.2f)\n", label, n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2, v[1], v[n]
}

# v[i] = the time of a, times share (the part of it per row or valuation).
function times(a, share,   i) {
  for (i = 1; i <= count[a]; i++) {
    v[i] = elapsed[a, i] * share
  }
  return count[a]
}

# v[i] = the time of a over the time of b.
function ratios(a, b,   i) {
  for (i = 1; i <= count[a]; i++) {
    v[i] = elapsed[a, i] / elapsed[b, i]
  }
  return count[a]
}

# v[i] = the time of a less the time of b, each times its share.
function differences(a, shareA, b, shareB,   i) {
  for (i = 1; i <= count[a]; i++) {
    v[i] = elapsed[a, i] * shareA - elapsed[b, i] * shareB
  }
  return count[a]
}

# v[i] = how many of the parts (time times share each) a second holds.
function rates(a, share,   i) {
  for (i = 1; i <= count[a]; i++) {
    v[i] = 1000000 / (elapsed[a, i] * share)
  }
  return count[a]
}
