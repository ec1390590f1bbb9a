#!/usr/bin/env bash
# shellcheck disable=SC2016 # the stubs' texts expand when they run
# Checks scripts/setup.sh against stub sudo, apt-get, dpkg-query, id and
# cmake in a temporary directory; nothing is installed or built. PATH holds
# only the stubs and a few real tools, so "no sudo" means none at all.
# Usage: setup_test.sh REPOSITORY
set -uo pipefail
repo=${1:?repository}
# The logs hold this folder's path, so its name must not hold a package name
# of the stubs' lists ("klovix-setup-test-c..." held "test-c").
work=$(cd "$(mktemp -d "${TMPDIR:-/tmp}/klovix-setup.XXXXXX")" && pwd)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAILED: $case_name: $*" >&2
  failures=$((failures + 1))
}

# A copy of the script with small package lists of its own.
mkdir -p "$work/repo/scripts"
cp "$repo/scripts/setup.sh" "$work/repo/scripts/"
printf '# needed to build and run\nrun-a\n\nrun-b\n' >"$work/repo/scripts/packages.txt"
printf 'test-c\n# a comment\n' >"$work/repo/scripts/test-packages.txt"

mkdir -p "$work/tools"
for tool in bash sh env dirname mkdir cat rm grep; do
  ln -s "$(command -v "$tool")" "$work/tools/$tool"
done
stub() {
  printf '#!/bin/bash\n%s\n' "$2" >"$work/tools/$1"
  chmod +x "$work/tools/$1"
}
stub id '[ "$1" = -u ] && echo "${STUB_UID:-1000}"'
stub dpkg-query 'shift 2
for pkg in "$@"; do
  case " $STUB_INSTALLED " in *" $pkg "*) echo "ii  $pkg" ;; *) echo "un  $pkg" ;; esac
done'
stub apt-get 'echo "apt-get $* (uid ${STUB_UID:-1000}, DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-})" >>"$STUB_LOG"
[ -t 0 ] && echo "apt-get: standard input is a terminal" >>"$STUB_LOG"
[ "$1" = install ] && exit "${STUB_APT_STATUS:-0}"
exit 0'
# Like the real sudo, it resets the environment.
stub sudo 'echo "sudo" >>"$STUB_LOG"
if [ "${STUB_SUDO:-}" = refuse ]; then
  echo "user is not in the sudoers file." >&2
  exit 1
fi
exec env -u DEBIAN_FRONTEND STUB_UID=0 "$@"'
stub cmake 'echo "cmake $*" >>"$STUB_LOG"
case " $* " in
  *" --build "*)
    echo "[0/2] Re-checking globbed directories..."
    if [ -n "${STUB_BUILT:-}" ]; then
      echo "ninja: no work to do."
    else
      echo "[1/2] Building CXX object main.cpp.o"
      echo "[2/2] Linking CXX executable klovix"
    fi
    exit "${STUB_BUILD_STATUS:-0}" ;;
  *) testing=ON
     while [ $# -gt 0 ]; do
       case $1 in -B) build=$2 ;; -DBUILD_TESTING=OFF) testing=OFF ;; esac
       shift
     done
     : >"$build/build.ninja"
     echo "BUILD_TESTING:BOOL=$testing" >"$build/CMakeCache.txt" ;;
esac'

# Runs the script in a fresh build directory with the given environment
# settings; leaves its status, its output and the stubs' log behind.
run_setup() {
  rm -rf "$work/build" && mkdir -p "$work/build"
  run_again "$@"
}
# The same in the build directory as the last run left it.
run_again() {
  : >"$work/log"
  (cd "$work" && env -i PATH="$work/tools" STUB_LOG="$work/log" "$@" \
    bash "$work/repo/scripts/setup.sh" "${mode[@]}" "$work/build" </dev/null >"$work/out" 2>"$work/err")
  status=$?
}

expect_status() { [ "$status" -eq "$1" ] || fail "status $status, not $1; stderr: $(cat "$work/err")"; }
expect_log() { grep -qxF -- "$1" "$work/log" || fail "no log line \"$1\" in: $(cat "$work/log")"; }
expect_no_log() { ! grep -q -- "$1" "$work/log" || fail "log has \"$1\": $(cat "$work/log")"; }
expect_err() { grep -qxF -- "$1" "$work/err" || fail "no line \"$1\" on stderr: $(cat "$work/err")"; }
expect_sudo_calls() {
  local n
  n=$(grep -cx sudo "$work/log")
  [ "$n" -eq "$1" ] || fail "sudo called $n times, not $1"
}

install_flags="-y -q --no-install-recommends -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold"

case_name="as root: the missing packages of the program's list, no sudo, no question"
mode=()
run_setup STUB_UID=0 STUB_INSTALLED="run-b"
expect_status 0
expect_err "klovix: installing 1 package: run-a"
expect_log "apt-get update -q (uid 0, DEBIAN_FRONTEND=noninteractive)"
expect_log "apt-get install $install_flags run-a (uid 0, DEBIAN_FRONTEND=noninteractive)"
expect_sudo_calls 0
expect_no_log "test-c"
expect_no_log "standard input is a terminal"

case_name="the program alone is configured without the tests and built with its progress shown"
expect_log "cmake -S $work/repo -B $work/build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DKLOVIX_BENCH=OFF"
expect_log "cmake --build $work/build --target klovix"
expect_err "klovix: building klovix in $work/build"
expect_err "[2/2] Linking CXX executable klovix"
[ ! -s "$work/out" ] || fail "standard output is not empty: $(cat "$work/out")"

case_name="a sudo user: one sudo for update and install, the setting passed through it"
run_setup STUB_INSTALLED=""
expect_status 0
expect_err "klovix: installing 2 packages: run-a run-b"
expect_sudo_calls 1
expect_log "apt-get install $install_flags run-a run-b (uid 0, DEBIAN_FRONTEND=noninteractive)"

for refusal in no-sudo not-a-sudoer; do
  case_name="$refusal: one message naming the packages and the administrator's command"
  if [ "$refusal" = no-sudo ]; then
    rm -f "$work/tools/sudo.off"
    mv "$work/tools/sudo" "$work/tools/sudo.off"
    run_setup STUB_INSTALLED="run-b"
    mv "$work/tools/sudo.off" "$work/tools/sudo"
    expect_err "klovix: this account cannot install packages (there is no sudo); these Debian packages are needed and not installed:"
  else
    run_setup STUB_INSTALLED="run-b" STUB_SUDO=refuse
    expect_sudo_calls 1
    expect_err "klovix: sudo did not let this account install packages; these Debian packages are needed and not installed:"
  fi
  expect_status 1
  expect_err "    run-a"
  expect_err "    sudo apt-get install --no-install-recommends run-a"
  expect_no_log "apt-get"
  expect_no_log "cmake"
  ! grep -q 'command not found' "$work/err" || fail "stderr: $(cat "$work/err")"
done

case_name="apt-get fails: said so, status 1"
run_setup STUB_UID=0 STUB_APT_STATUS=100
expect_status 1
expect_err "klovix: apt-get could not install the packages (its messages are above)"
expect_no_log "cmake"

case_name="--tests: both lists installed, everything built"
mode=(--tests)
run_setup STUB_UID=0
expect_status 0
expect_err "klovix: installing 3 packages: run-a run-b test-c"
expect_log "cmake -S $work/repo -B $work/build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DKLOVIX_BENCH=ON"
expect_log "cmake --build $work/build"

case_name="--tests on a build made by ./klovix turns the tests on"
mode=()
run_setup STUB_INSTALLED="run-a run-b test-c"
mode=(--tests)
run_again STUB_INSTALLED="run-a run-b test-c"
expect_status 0
expect_log "cmake -S $work/repo -B $work/build -DBUILD_TESTING=ON -DKLOVIX_BENCH=ON"

case_name="nothing missing and nothing to build: silent"
mode=()
run_setup STUB_INSTALLED="run-a run-b" STUB_BUILT=1
run_again STUB_INSTALLED="run-a run-b" STUB_BUILT=1
expect_status 0
[ ! -s "$work/err" ] || fail "stderr: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "stdout: $(cat "$work/out")"
expect_no_log "apt-get"

case_name="a failed build: said so, status 1"
run_again STUB_INSTALLED="run-a run-b" STUB_BUILD_STATUS=1
expect_status 1
expect_err "klovix: the build failed (the messages are above)"

case_name="the program's list leaves the developer tools to the tests' list"
for tool in cups tmux clang libgtest-dev libbenchmark-dev lintian; do
  ! grep -qx "$tool" "$repo/scripts/packages.txt" || fail "$tool is in scripts/packages.txt"
  grep -qx "$tool" "$repo/scripts/test-packages.txt" || fail "$tool is not in scripts/test-packages.txt"
done

[ "$failures" -eq 0 ] || exit 1
echo "setup script: all cases passed"
