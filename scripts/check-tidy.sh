#!/usr/bin/env bash
# Runs clang-tidy with the committed .clang-tidy over every source file of
# src/ in the given build's compile_commands.json, one process per core, and
# fails on any finding. The generated font data lives in the build directory
# and is not looked at.
# Usage: scripts/check-tidy.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:?build directory}" && pwd)
database=$build/compile_commands.json
[ -f "$database" ] || { echo "check-tidy: no $database; configure the build first" >&2; exit 1; }

# A source built into two targets appears twice in the database.
mapfile -t files < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$database" | grep "^$here/src/" | sort -u)
[ ${#files[@]} -gt 0 ] || { echo "check-tidy: no source of src/ in $database" >&2; exit 1; }

logs=$(mktemp -d "${TMPDIR:-/tmp}/klovix-tidy.XXXXXX")
trap 'rm -rf "$logs"' EXIT
start=$SECONDS
# Each file's findings go to a log of its own and are shown whole once that
# file is done, so that the outputs of the parallel runs do not interleave.
status=0
printf '%s\n' "${files[@]}" |
  xargs -P "$(nproc)" -I{} sh -c '
    log="$2/$(echo "$1" | tr / _).log"
    clang-tidy -p "$3" --quiet "$1" >"$log" 2>&1 || { grep -v " generated\.$" "$log"; exit 1; }
  ' _ {} "$logs" "$build" || status=$?
if [ $status -ne 0 ]; then
  echo "check-tidy: findings above (.clang-tidy says which checks run)" >&2
  exit 1
fi
echo "check-tidy: ${#files[@]} files, no findings ($((SECONDS - start)) s)"
