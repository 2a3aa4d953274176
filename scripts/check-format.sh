#!/usr/bin/env bash
# Fails when clang-format would change a C++ source of the repository (the house style is
# .clang-format; clang-format-16 because InsertBraces needs 15 or later). With --fix, formats
# them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.cc' 2>/dev/null || find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
if [[ "${1:-}" == "--fix" ]]; then
  printf '%s\0' "${sources[@]}" | xargs -0 -P "$(nproc)" -n 20 clang-format-16 -i
else
  printf '%s\0' "${sources[@]}" | xargs -0 -P "$(nproc)" -n 20 clang-format-16 --dry-run -Werror
fi
