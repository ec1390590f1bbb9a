#!/usr/bin/env bash
# Fails when the project's JavaScript breaks a rule of eslint.config.mjs:
# ESLint's recommended rules and the layout every file keeps. It takes the
# page's files, the service worker's template (its build-time placeholders
# read as a number), the web tests, their servers and the web benches.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/web-node-modules.sh"
cd "$here"
eslint=tests/web/node_modules/.bin/eslint

shopt -s nullglob
files=(eslint.config.mjs src/present/web/static/*.js tests/web/*.js tests/servers/*.js bench/*.js)
templates=(src/present/web/static/*.js.in)
status=0
"$eslint" --max-warnings 0 "${files[@]}" || status=1
for template in "${templates[@]}"; do
  # @NAME@ becomes 0, which parses as a value and inside a string.
  sed 's/@[A-Z_]*@/0/g' "$template" |
    "$eslint" --max-warnings 0 --stdin --stdin-filename "${template%.in}" || status=1
done
if [ "$status" -ne 0 ]; then
  echo "check-js: the files above break the rules of eslint.config.mjs" >&2
  exit 1
fi
echo "check-js: $((${#files[@]} + ${#templates[@]})) files keep the rules of eslint.config.mjs"
