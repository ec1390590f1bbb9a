#!/usr/bin/env bash
# Fails when a web bench command that the README gives does not run: each
# `node bench/...` command quoted there runs from the top of the tree with
# --check (one short round of each figure), so it needs the site that
# scripts/build-web.sh leaves in build-web/site and the tests' node modules.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"

# The README's commands in backquotes, a line break inside one read as a
# blank.
mapfile -t commands < <(tr '\n' ' ' <README.md | grep -o '`node  *bench/[^`]*`' | tr -d '`' |
  tr -s ' ' | sort -u)
if [ ${#commands[@]} -eq 0 ]; then
  echo "check-bench-commands: the README names no web bench command" >&2
  exit 1
fi
failed=0
for command in "${commands[@]}"; do
  read -r -a words <<<"$command"
  if ! out=$("${words[@]}" --check 2>&1); then
    printf '%s\n' "$out" >&2
    echo "check-bench-commands: \`$command\` failed (its output is above)" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "check-bench-commands: the README's ${#commands[@]} web bench commands run"
