#!/usr/bin/env bash
# Installs the Debian packages that are missing, then configures and builds
# into the given build directory.
# Usage: scripts/setup.sh [--tests] BUILD_DIR [extra cmake arguments...]
#   without --tests: the packages of scripts/packages.txt, which building and
#     running need, and only the program is built;
#   with --tests: those of scripts/test-packages.txt as well, and everything.
# The extra arguments apply when BUILD_DIR is configured: the first time, and
# again when a build made without the tests is asked for them (unless the
# arguments set BUILD_TESTING themselves).
# KLOVIX_BUILD_TARGETS (space-separated) builds just those targets.
# Everything it says goes to standard error.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tests=OFF
if [ "${1:-}" = --tests ]; then
  tests=ON
  shift
fi
build=${1:?build directory}
shift
# Without this, a Ctrl+C that only sudo's password prompt saw would read as
# a refusal.
trap 'echo >&2; exit 130' INT

say() { echo "klovix: $*" >&2; }

lists=("$here/scripts/packages.txt")
[ "$tests" = ON ] && lists+=("$here/scripts/test-packages.txt")
wanted=()
for list in "${lists[@]}"; do
  while read -r pkg _; do
    case "$pkg" in '' | '#'*) continue ;; esac
    wanted+=("$pkg")
  done <"$list"
done

declare -A installed=()
while read -r status pkg; do
  # The second letter of the status is the package's state: i for installed.
  [ "${status:1:1}" = i ] && installed[$pkg]=1
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for pkg in "${wanted[@]}"; do
  [ -n "${installed[$pkg]:-}" ] || missing+=("$pkg")
done

# An account that cannot install: one message with what an administrator
# types, and status 1.
needs_administrator() {
  say "$1; these Debian packages are needed and not installed:"
  echo "    ${missing[*]}" >&2
  say "an administrator installs them with:"
  echo "    sudo apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
}

if [ ${#missing[@]} -gt 0 ]; then
  # No package may ask a question: nobody would see it. One sudo for both
  # steps, so that the password is asked once.
  install='apt-get update -q || true
exec apt-get install -y -q --no-install-recommends -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "$@"'
  as_root=(env DEBIAN_FRONTEND=noninteractive sh -c "$install" sh "${missing[@]}")
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || needs_administrator "this account cannot install packages (there is no sudo)"
    as_root=(sudo "${as_root[@]}")
  fi
  noun=packages
  [ ${#missing[@]} -gt 1 ] || noun=package
  say "installing ${#missing[@]} $noun: ${missing[*]}"
  status=0
  "${as_root[@]}" </dev/null >&2 || status=$?
  case $status in
    0) ;;
    100)
      say "apt-get could not install the packages (its messages are above)"
      exit 1
      ;;
    *) needs_administrator "sudo did not let this account install packages" ;;
  esac
fi

# CMake's own lines are kept in the build directory and shown only when
# configuring fails.
configure() {
  say "configuring the build in $build"
  mkdir -p "$build"
  if ! cmake "$@" >"$build/configure.log" 2>&1; then
    cat "$build/configure.log" >&2
    say "configuring the build failed (the messages are above)"
    exit 1
  fi
}

if [ ! -f "$build/build.ninja" ]; then
  configure -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBUILD_TESTING="$tests" -DKLOVIX_BENCH="$tests" "$@"
elif [ "$tests" = ON ] && [[ " $* " != *" -DBUILD_TESTING="* ]] &&
  grep -q '^BUILD_TESTING:BOOL=OFF$' "$build/CMakeCache.txt"; then
  # Made by ./klovix, which leaves the tests out.
  configure -S "$here" -B "$build" -DBUILD_TESTING=ON -DKLOVIX_BENCH=ON "$@"
fi

# The program's modules are dependencies of its target, so building it
# builds everything ./klovix runs.
targets=()
if [ -n "${KLOVIX_BUILD_TARGETS:-}" ]; then
  read -r -a targets <<<"$KLOVIX_BUILD_TARGETS"
elif [ "$tests" = OFF ]; then
  targets=(klovix)
fi
target_args=()
[ ${#targets[@]} -eq 0 ] || target_args=(--target "${targets[@]}")

# Shows the build's output on standard error, less what a build with
# nothing to do says, so that such a start stays silent. On a terminal the
# progress lines overwrite each other, as ninja's own do there.
show_build() {
  local line announced="" progress="" cols=80
  if [ -t 2 ]; then
    read -r _ cols < <(stty size <&2 2>/dev/null || echo 25 80)
  fi
  while IFS= read -r line; do
    case $line in
      'ninja: no work to do.' | *'Re-checking globbed directories'*) continue ;;
    esac
    if [ -z "$announced" ]; then
      say "building ${targets[*]:-everything} in $build"
      announced=1
    fi
    if [ -t 2 ] && [[ $line == '['*/*']'* ]]; then
      # Cut to the width, or the next line would overwrite only the last row.
      printf '\r\033[K%s' "${line:0:cols-1}" >&2
      progress=1
    else
      [ -z "$progress" ] || echo >&2
      progress=""
      printf '%s\n' "$line" >&2
    fi
  done
  [ -z "$progress" ] || echo >&2
}

# Ninja rebuilds only what changed.
status=0
cmake --build "$build" "${target_args[@]}" 2>&1 | show_build || status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  say "the build failed (the messages are above)"
  exit 1
fi
