#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that are missing,
# then configures and builds into the given build directory.
# Usage: scripts/setup.sh BUILD_DIR [extra cmake arguments...]
# The extra arguments apply when BUILD_DIR is configured for the first time.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:?build directory}
shift

missing=()
while read -r pkg; do
  case "$pkg" in ''|'#'*) continue ;; esac
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done <"$here/scripts/packages.txt"

if [ ${#missing[@]} -gt 0 ]; then
  echo "klovix: installing ${missing[*]}" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq >&2 || true
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >&2
fi
# Ninja rebuilds only what changed, so this is quick when nothing did.
# KLOVIX_BUILD_TARGETS (space-separated) builds just those targets.
if [ -n "${KLOVIX_BUILD_TARGETS:-}" ]; then
  # shellcheck disable=SC2086 # a list of target names
  cmake --build "$build" --target $KLOVIX_BUILD_TARGETS >&2
else
  cmake --build "$build" >&2
fi
