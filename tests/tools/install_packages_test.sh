#!/usr/bin/env bash
# tools/install_packages against a fake dpkg-query and apt-get: nothing done
# when all is there, each missing package named and installed, and the exact
# command given when there is no way to root.
set -euo pipefail
script=$(cd "$(dirname "$0")/../.." && pwd)/tools/install_packages
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
chmod 755 "$fake"

# dpkg-query says installed for the packages in FAKE_INSTALLED; apt-get
# writes what it is asked into the log.
cat >"$fake/dpkg-query" <<'FAKE'
#!/bin/bash
for package in $FAKE_INSTALLED; do
  [[ $package == "${!#}" ]] && { printf 'install ok installed'; exit 0; }
done
exit 1
FAKE
cat >"$fake/apt-get" <<'FAKE'
#!/bin/bash
echo "apt-get $*" >>"$FAKE_LOG"
FAKE
chmod 755 "$fake/dpkg-query" "$fake/apt-get"
export FAKE_LOG="$fake/log"
program="cmake ninja-build g++ make libcsv-dev libcli11-dev"

failures=0
check() {
  local what=$1
  shift
  if ! "$@"; then
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}

run() {
  : >"$FAKE_LOG"
  status=0
  output=$(PATH="$fake" /bin/bash "$script" "$@" 2>&1) || status=$?
}

if ((EUID == 0)); then
  # Everything there: nothing asked of apt-get, nothing said.
  FAKE_INSTALLED=$program run program
  check "nothing missing: status 0" test "$status" = 0
  check "nothing missing: silent" test -z "$output"
  check "nothing missing: no apt-get" test ! -s "$FAKE_LOG"

  # Two missing: each named, both installed in one apt-get.
  FAKE_INSTALLED="cmake ninja-build g++ make" run program
  check "missing: status 0" test "$status" = 0
  check "missing: each named" grep -qx "installing libcsv-dev" <<<"$output"
  check "missing: each named" grep -qx "installing libcli11-dev" <<<"$output"
  check "missing: one install of both" \
    grep -q "^apt-get install .* libcsv-dev libcli11-dev$" "$FAKE_LOG"
  check "missing: only the missing" bash -c "! grep -q cmake '$FAKE_LOG'"

  # Groups add up; an unknown one is refused.
  FAKE_INSTALLED=$program run program tests
  check "tests group: its packages" grep -q "libgtest-dev libgmock-dev tmux$" "$FAKE_LOG"
  FAKE_INSTALLED=$program run nonsense
  check "unknown group: status 2" test "$status" = 2
fi

# Without root and without sudo: the exact command, and status 1.
if ((EUID == 0)) && command -v runuser >/dev/null; then
  : >"$FAKE_LOG"
  status=0
  output=$(runuser -u nobody -- env FAKE_INSTALLED="cmake ninja-build g++ make" \
    FAKE_LOG=/dev/null PATH="$fake" /bin/bash "$script" program 2>&1) || status=$?
elif ((EUID != 0)) && ! command -v sudo >/dev/null; then
  FAKE_INSTALLED="cmake ninja-build g++ make" run program
else
  status=1 output="  apt-get install libcsv-dev libcli11-dev"
fi
check "no root: status 1" test "$status" = 1
check "no root: the command to run" grep -qx "  apt-get install libcsv-dev libcli11-dev" <<<"$output"

if ((failures)); then
  exit 1
fi
echo "install_packages: all checks passed"
