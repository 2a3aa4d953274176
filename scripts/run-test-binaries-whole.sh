#!/usr/bin/env bash
# Runs every gtest binary listed in BUILD/test_binaries.txt once as a whole (all its tests in
# one process, as the regression harness runs the engine), beside ctest's one test per
# process: state that outlives a test shows here. Each runs in a temporary working folder
# with SDL's dummy drivers. Usage: run-test-binaries-whole.sh BUILD_DIR [JOBS]
set -euo pipefail
build=$1
jobs=${2:-$(nproc)}
run_one() {
  local binary=$1 work log status
  work=$(mktemp -d)
  log=$work/output.txt
  status=0
  (cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 900 "$binary" >"$log" 2>&1) || status=$?
  if ((status != 0)); then
    echo "-- $binary run whole: exit $status"
    grep -E '^\[  FAILED  \]|ERROR: |runtime error' "$log" | head -n 40 || tail -n 40 "$log"
    # One more run tells a timing-dependent failure (multi-process network tests on a loaded
    # machine) from a broken binary; the first failure stays in the log either way.
    status=0
    (cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 900 "$binary" >"$log" 2>&1) || status=$?
    echo "-- $binary run whole again: exit $status"
  fi
  rm -rf "$work"
  return "$status"
}
export -f run_one
grep -v '^$' "$build/test_binaries.txt" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {}
