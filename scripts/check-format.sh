#!/usr/bin/env bash
# Checks that every C and C++ file of the project is laid out as .clang-format
# says; with --fix, lays them out so. Exits non-zero on the first check that fails.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
else
  clang-format --dry-run -Werror "${files[@]}"
  echo "check-format: ${#files[@]} files laid out as .clang-format says"
fi
