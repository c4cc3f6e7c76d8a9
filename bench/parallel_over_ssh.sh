#!/usr/bin/env bash
# The README's GNU parallel split run for real over ssh: a second login on
# this machine through an ssh server of its own on 127.0.0.1 (a host key and
# a client key made for the purpose, in a scratch folder; nothing of the
# user's ssh set-up is used or changed). The program is sent to the remote
# side with --basefile, as to a host that does not have it, and the parts
# are shared between the remote login and local jobs. Checks that the
# joined results equal one run's, byte for byte, and that a part whose row
# fails makes parallel's status say so.
#
# Needs sshd (Debian's openssh-server), GNU parallel (Debian's parallel) and
# rsync, which parallel sends --basefile with;
# run from the source folder after `make build`, as a user that may log in
# with a key (root included). Not run by CI:
#
#   bench/parallel_over_ssh.sh [callvalue binary] [port]
set -euo pipefail

binary=${1:-build/release/callvalue}
port=${2:-2222}
command -v sshd >/dev/null || PATH=$PATH:/usr/sbin
command -v sshd parallel rsync >/dev/null

scratch=$(mktemp -d)
cleanup() {
  [[ -f $scratch/sshd.pid ]] && kill "$(cat "$scratch/sshd.pid")" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

ssh-keygen -q -t ed25519 -N '' -f "$scratch/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$scratch/client_key"
cp "$scratch/client_key.pub" "$scratch/authorized_keys"
cat >"$scratch/sshd_config" <<CONFIG
ListenAddress 127.0.0.1
Port $port
HostKey $scratch/host_key
AuthorizedKeysFile $scratch/authorized_keys
PidFile $scratch/sshd.pid
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
StrictModes no
UsePAM no
CONFIG
cat >"$scratch/ssh_config" <<CONFIG
Host callvalue-remote
  HostName 127.0.0.1
  Port $port
  User $(id -un)
  IdentityFile $scratch/client_key
  IdentitiesOnly yes
  UserKnownHostsFile $scratch/known_hosts
  StrictHostKeyChecking accept-new
  BatchMode yes
CONFIG
mkdir -p /run/sshd
"$(command -v sshd)" -f "$scratch/sshd_config"
for _ in $(seq 50); do
  ssh -F "$scratch/ssh_config" callvalue-remote true 2>/dev/null && break
  sleep 0.1
done
echo "+ ssh to callvalue-remote: $(ssh -F "$scratch/ssh_config" callvalue-remote 'echo logged in as $(id -un) in $PWD')"

# The program goes to the remote side's home as callvalue-remote-bin (named
# relative to the scratch folder, where the local jobs run).
cp "$binary" "$scratch/callvalue-remote-bin"
ssh_options=(--ssh "ssh -F $scratch/ssh_config" --sshlogin 2/callvalue-remote,2/:
  --basefile callvalue-remote-bin --cleanup)
join_parts() { awk 'NR == 1 { header = $0 } NR == 1 || $0 != header'; }

source=$PWD
binary=$(realpath "$binary")
book=$scratch/book.csv
(head -n 1 doc/options.csv; for i in $(seq 2000); do sed -n '2,5p' doc/options.csv; done) >"$book"
"$binary" --batch "$book" >"$scratch/whole.csv"
cd "$scratch"
parallel "${ssh_options[@]}" --joblog "$scratch/jobs.log" --pipe -N 2000 --header : \
  --keep-order ./callvalue-remote-bin --batch - --jobs 1 <"$book" | join_parts >"$scratch/split.csv"
cmp "$scratch/whole.csv" "$scratch/split.csv"
# Some pieces of the book ran remotely and some locally.
awk 'NR > 1 { print $2 }' "$scratch/jobs.log" | sort | uniq -c
grep -q callvalue-remote "$scratch/jobs.log"
awk 'NR > 1 && $2 != "callvalue-remote" { local = 1 } END { exit !local }' "$scratch/jobs.log"
echo "+ 8,000 options in 4 parts over ssh and locally: the same file as one run"

# With the failing row of the example file, every part exits with status 1,
# and parallel's status counts the parts that failed.
(head -n 1 "$source/doc/options.csv"; for i in $(seq 1000); do sed -n '2,6p' "$source/doc/options.csv"; done) >"$book"
"$binary" --batch "$book" >"$scratch/whole.csv" && fail=0 || fail=$?
status=0
parallel "${ssh_options[@]}" --pipe -N 1000 --header : --keep-order \
  ./callvalue-remote-bin --batch - --jobs 1 <"$book" | join_parts >"$scratch/split.csv" ||
  status=$?
cmp "$scratch/whole.csv" "$scratch/split.csv"
[[ $fail == 1 && $status == 5 ]]
echo "+ 5 parts with a failing row each: one run's status $fail, parallel's $status (parts failed)"
