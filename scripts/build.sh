#!/usr/bin/env bash
# Builds the programs (release) into build/release/bin: all of them, or the targets named
# (scripts/play.sh builds only what it starts).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELKOR_TESTS=OFF >/dev/null
if (($#)); then
  cmake --build build/release --target "$@"
else
  cmake --build build/release
fi
