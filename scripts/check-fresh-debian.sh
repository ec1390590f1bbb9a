#!/usr/bin/env bash
# Tries the README's two commands on a Debian 12 as fresh as a user's: makes
# a minimal bookworm with debootstrap in a temporary folder, copies this
# clone in (what git tracks and what it would track, without build folders
# or node modules), and runs `./klovix </dev/null` and then
# `CI=true ./run-tests` inside it as root. Prints how long each took, how
# it ended and the test counts; the whole output goes to a log beside the
# folder, kept when the check fails. The mounts and the folder are removed
# however it ends.
# It downloads a whole system (with the tests' packages some 600 MB, near
# 3 GB once installed) and takes ten minutes or more, so it is not part of
# ./run-tests.
# Usage: scripts/check-fresh-debian.sh [MIRROR]   (as root)
#   MIRROR defaults to http://deb.debian.org/debian.
#   CMAKE_BUILD_PARALLEL_LEVEL, when set, is passed in.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mirror=${1:-http://deb.debian.org/debian}

say() { echo "klovix: $*" >&2; }

if [ "$(id -u)" -ne 0 ]; then
  say "this check makes a chroot, so it runs as root"
  exit 1
fi
if ! command -v debootstrap >/dev/null; then
  say "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap >&2
fi

root=$(mktemp -d "${TMPDIR:-/var/tmp}/klovix-fresh-debian.XXXXXX")
# It becomes the system's /, which every user must be able to enter: the
# printer tests' cupsd runs its filters as lp. mktemp made it root's alone.
chmod 0755 "$root"
log=$root.log

# Everything still running in the chroot (a server a test left behind, a
# command cut short) holds its mounts, so it goes first.
stop_chroot_processes() {
  local proc pid link
  for proc in /proc/[0-9]*; do
    pid=${proc#/proc/}
    link=$(readlink "$proc/root" 2>/dev/null) || continue
    [ "$link" = "$root" ] || [[ $link == "$root"/* ]] || continue
    kill -KILL "$pid" 2>/dev/null || true
  done
}

# Mount points under the folder, deepest first.
mounted_under_root() {
  awk -v root="$root" '$2 == root || index($2, root "/") == 1 { print $2 }' /proc/self/mounts |
    sort -r
}

cleanup() {
  local status=$? point
  trap - EXIT INT TERM
  stop_chroot_processes
  sleep 1
  for point in $(mounted_under_root); do
    umount "$point" 2>/dev/null || umount -l "$point" || true
  done
  if [ -n "$(mounted_under_root)" ]; then
    # Removing the folder now would reach into the host's /dev or /proc.
    say "these are still mounted, so $root is left in place:"
    mounted_under_root >&2
    exit 1
  fi
  rm -rf --one-file-system "$root"
  [ "$status" -eq 0 ] || say "the whole output is kept in $log"
  [ "$status" -ne 0 ] || rm -f "$log"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

: >"$log"
seconds_since() { echo $(($(date +%s) - $1)); }
# "83 s" or "14 min 05 s".
duration() {
  local s=$1
  if [ "$s" -lt 60 ]; then echo "$s s"; else printf '%d min %02d s\n' $((s / 60)) $((s % 60)); fi
}

say "making a minimal Debian 12 in $root (debootstrap from $mirror)"
started=$(date +%s)
if ! debootstrap --variant=minbase bookworm "$root" "$mirror" >>"$log" 2>&1; then
  tail -n 30 "$log" >&2
  say "debootstrap failed (its last lines are above)"
  exit 1
fi
say "debootstrap took $(duration "$(seconds_since "$started")")"

# The clone as it stands, uncommitted changes included.
clone=$root/root/klovix
mkdir -p "$clone"
if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$here" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
      [ -e "$here/$file" ] && printf '%s\0' "$file"
    done |
    tar -C "$here" --null -T - -cf - | tar -C "$clone" -xf -
else
  tar -C "$here" --exclude=./.git --exclude='./build*' --exclude=node_modules -cf - . |
    tar -C "$clone" -xf -
fi

mount_in() {
  local point=$root$1
  shift
  mkdir -p "$point"
  mount "$@" "$point"
}
mount_in /proc -t proc proc
mount_in /sys -t sysfs sysfs
mount_in /dev --bind /dev
mount_in /dev/pts --bind /dev/pts
mount_in /dev/shm -t tmpfs -o mode=1777 shm
mount_in /run -t tmpfs -o mode=0755 run

# npm reaches its registry through whatever this host trusts.
environment=(HOME=/root TERM=dumb PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
for bundle in "${NODE_EXTRA_CA_CERTS:-}" /etc/ssl/certs/ca-certificates.crt; do
  if [ -n "$bundle" ] && [ -f "$bundle" ]; then
    cp "$bundle" "$root/root/host-ca-bundle.crt"
    environment+=(NODE_EXTRA_CA_CERTS=/root/host-ca-bundle.crt)
    break
  fi
done
[ -z "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ] ||
  environment+=(CMAKE_BUILD_PARALLEL_LEVEL="$CMAKE_BUILD_PARALLEL_LEVEL")

# Runs a command in the clone inside the chroot; its output goes to the
# terminal and to the log. Sets `took` (seconds) and `status`.
run_inside() {
  local begin
  begin=$(date +%s)
  status=0
  chroot "$root" /usr/bin/env -i "${environment[@]}" /bin/bash -c "cd /root/klovix && $1" \
    2>&1 | tee -a "$log" || status=${PIPESTATUS[0]}
  took=$(seconds_since "$begin")
}

say "running ./klovix </dev/null in the fresh system"
run_inside './klovix </dev/null'
klovix_took=$took
# With no terminal the program refuses to start, with status 2, once it has
# been built: that is as far as this command can go here.
if [ "$status" -eq 2 ] && [ -x "$clone/build/klovix" ]; then
  klovix_result="built, and the program started (status 2: no terminal)"
  klovix_ok=1
else
  klovix_result="failed (status $status)"
  klovix_ok=0
fi

tests_took=0
tests_result="not run"
tests_status=1
if [ "$klovix_ok" -eq 1 ]; then
  say "running CI=true ./run-tests in the fresh system"
  run_inside 'CI=true ./run-tests'
  tests_took=$took
  tests_status=$status
  if [ "$status" -eq 0 ]; then tests_result=passed; else tests_result="failed (status $status)"; fi
fi

echo
echo "== the fresh Debian 12 check"
echo "./klovix </dev/null:   $(duration "$klovix_took"), $klovix_result"
echo "CI=true ./run-tests:   $(duration "$tests_took"), $tests_result"
# ctest's summary of each of its runs and the tests it did not run or that
# failed, the fuzzers' verdicts, and node's totals for the web tests.
grep -E '^[0-9]+% tests passed' "$log" | sed 's/^/  ctest: /' || true
grep -E '^\s+[0-9]+ - .*\((Skipped|Not Run|Disabled)\)$' "$log" | sed 's/^\s*/  did not run: /' || true
grep -E '^\s+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess aborted|Child aborted|Exception)\)$' "$log" |
  sed 's/^\s*/  failed: /' || true
fuzz_ok=$(grep -cE '^fuzz_[a-z0-9_]+: ok,' "$log" || true)
fuzz_bad=$(grep -E '^fuzz_[a-z0-9_]+: ' "$log" | grep -cvE ': ok,' || true)
[ "$fuzz_ok$fuzz_bad" = 00 ] || echo "  fuzzers: $fuzz_ok ok, $fuzz_bad failed"
awk '/^# (tests|pass|fail|skipped|cancelled) [0-9]+$/ { sub(/^# /, ""); line = line sep $0; sep = ", " }
     END { if (line != "") print "  web tests: " line }' "$log"

[ "$klovix_ok" -eq 1 ] && [ "$tests_status" -eq 0 ]
