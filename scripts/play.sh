#!/usr/bin/env bash
# Installs the dependencies, builds the game and starts it with any options given.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec build/release/programs/velkor "$@"
