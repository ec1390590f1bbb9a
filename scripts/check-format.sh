#!/usr/bin/env bash
# Fails when a C++ file of the project is not in the committed .clang-format
# style; `clang-format -i FILE` puts one right.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"

mapfile -t files < <(find src tests tools bench fuzz -name '*.cpp' -o -name '*.hpp' | sort)
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "check-format: the files above differ from .clang-format; run clang-format -i on them" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files in the committed style"
