#!/usr/bin/env bash
# Installs the node modules of tests/web (the browser tests' driver and the
# JavaScript linter) by its lockfile, again only when the lockfile has
# changed since; installs npm first when it is missing.
# Everything it says goes to standard error.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if ! command -v npm >/dev/null; then
  echo "klovix: installing npm" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends npm >&2
fi

cd "$here/tests/web"
if ! cmp -s package-lock.json node_modules/.klovix-lock.json 2>/dev/null; then
  npm ci --no-audit --no-fund --loglevel=error >&2
  cp package-lock.json node_modules/.klovix-lock.json
fi
