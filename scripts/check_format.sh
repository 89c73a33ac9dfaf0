#!/usr/bin/env bash
# Fails when a C++ file of ours is not laid out as .clang-format says. Fix with:
#   clang-format -i $(git ls-files '*.cpp' '*.h')
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if clang-format --dry-run --Werror "${files[@]}"; then
  echo "format check: ${#files[@]} files as .clang-format lays them out"
else
  echo "format check failed: run clang-format -i on the files above" >&2
  exit 1
fi
