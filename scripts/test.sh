#!/usr/bin/env bash
# Builds and runs every test: the suite under AddressSanitizer + UndefinedBehaviorSanitizer,
# the threaded tests under ThreadSanitizer, and a short run of every libFuzzer target.
# FUZZ_SECONDS sets each fuzzer's run: 10 s by default, 5 s on a machine of fewer than four
# cores, where the fuzzers run two at a time and ten seconds each would take five minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
# Third-party allocations kept for the process's life are not the engine's leaks.
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan_suppressions.txt
fuzz_seconds=${FUZZ_SECONDS:-$((jobs >= 4 ? 10 : 5))}
# The test trees are built with clang: it compiles this code at -O0 with the sanitizers in
# about 60 % of gcc's time, and libFuzzer needs it anyway. The run command's release build
# stays with the system compiler a user builds with.
clang=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
# The sanitizers' reports need only file and line; full debug information costs the test
# trees about a tenth of their compile time. A tree of your own for a debugger keeps -g.
line_tables=(-DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only)
# The engine's libraries are shared in the test trees: linked statically, each of the tree's
# two hundred test programs, fuzz targets and benchmarks would carry its own 120 MB copy of the
# sanitized engine, 16 GB in all, which fills a CI machine's disk.
shared=(-DBUILD_SHARED_LIBS=ON)

# Each stage's heading with the minutes and seconds since the start, so a CI log shows where
# the time goes.
stage() { printf '== %s (at %dm%02ds)\n' "$1" $((SECONDS / 60)) $((SECONDS % 60)); }

# What the checkout holds besides the build trees, to show that no test writes into it.
checkout_files() { git status --porcelain --ignored --untracked-files=all | grep -v ' build' || true; }
checkout_before=$(checkout_files)

stage "Include directions"
scripts/check-includes.py

stage "Format (.clang-format)"
scripts/check-format.sh

stage "ASan + UBSan suite"
# The fuzz targets are built in the same tree: one compile of the engine serves both.
cmake -S . -B build/asan -G Ninja "${clang[@]}" "${line_tables[@]}" "${shared[@]}" -DCMAKE_BUILD_TYPE=Debug -DVELKOR_SANITIZE=ON -DVELKOR_FUZZ=ON \
  -DVELKOR_BENCH=ON >/dev/null
cmake --build build/asan -j "$jobs"
stage "Placeholders and built services"
scripts/check-placeholders.py build/asan
stage "Floors (what each library uses of the others)"
scripts/check-floors.py build/asan
# The configurator's window tests need an X server: without a display, one Xvfb serves the
# whole run. -noreset on every test server: an X server resets when its last client leaves
# and drops a connection that comes during the reset, as a test program's does when it checks
# the display and then opens its window.
display=()
if [[ -z "${DISPLAY:-}" ]]; then
  display=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset")
fi
# Each ctest entry is one test binary run whole (tests/CMakeLists.txt). --repeat until-pass:2:
# a binary that fails and then passes is listed in ctest.log with both runs; it keeps a
# timing-dependent multi-process test on a loaded machine from failing CI, and the summary
# names it, so that a flaky test is seen and mended rather than hidden by its retry.
if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "${display[@]}" ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 900 --repeat until-pass:2 > build/asan/ctest.log 2>&1; then
  grep -E '^\[  FAILED  \]|ERROR: |runtime error|\*\*\*(Failed|Timeout)' build/asan/ctest.log | head -n 60 || true
  tail -n 400 build/asan/ctest.log
  exit 1
fi

stage "The checkout is as the tests found it"
if [[ "$(checkout_files)" != "$checkout_before" ]]; then
  diff <(echo "$checkout_before") <(checkout_files) || true
  echo "the tests wrote into the checkout: they write under their build folder or a temporary one"
  exit 1
fi

stage "ThreadSanitizer (threaded tests)"
cmake -S . -B build/tsan -G Ninja "${clang[@]}" "${line_tables[@]}" "${shared[@]}" -DCMAKE_BUILD_TYPE=Debug -DVELKOR_TSAN=ON >/dev/null
mapfile -t tsan_targets < <(grep -v '^$' build/tsan/tsan_tests.txt)
if ((${#tsan_targets[@]})); then cmake --build build/tsan -j "$jobs" --target "${tsan_targets[@]}"; fi
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan -j "$jobs" --output-on-failure --timeout 900 --repeat until-pass:2 --no-tests=ignore \
  2>&1 | tee build/tsan/ctest.log

stage "libFuzzer targets (${fuzz_seconds} s each)"
# FUZZER: a run from a copy of its seed corpus; its stats, or its whole report when it failed.
run_fuzzer() {
  set -o pipefail
  local fuzzer=$1 bin corpus work status=0
  bin=$(realpath "$(find build/asan -type f -name "$fuzzer" -perm -u+x | head -n1)")
  corpus=tests/fuzz/corpus/$fuzzer
  work=$(mktemp -d)
  [[ -d "$corpus" ]] && cp -r "$corpus"/. "$work"/
  (cd "$work" && "$bin" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=20 \
    -print_final_stats=1 . >output.txt 2>&1) || status=$?
  # One block per fuzzer, printed whole, so the parallel runs do not interleave.
  if ((status != 0)); then
    printf -- '-- %s FAILED (exit %d)\n%s\n' "$fuzzer" "$status" "$(tail -n 60 "$work/output.txt")"
  else
    printf -- '-- %s\n%s\n' "$fuzzer" "$(tail -n 3 "$work/output.txt")"
  fi
  rm -rf "$work"
  return "$status"
}
export -f run_fuzzer
export fuzz_seconds
grep -v '^$' build/asan/fuzzers.txt | xargs -P "$jobs" -I{} bash -c 'run_fuzzer "$@"' _ {}

stage "The README's run command (scripts/play.sh in a fresh HOME)"
scripts/check-run-command.sh

# LOG: the tests of a ctest run that passed only on their retry. ctest writes a line
# "Test #N: NAME ....***Failed" (or ***Timeout, ***Exception: ...) for the failed run and
# one ending in "Passed" for the retry.
retried_tests() {
  awk '/Test +#[0-9]+: / {
         name = $0; sub(/.*Test +#[0-9]+: /, "", name); sub(/ .*/, "", name)
         if (/\*\*\*/) failed[name] = 1; else if (/ Passed /) passed[name] = 1
       }
       END { for (name in failed) if (name in passed) print name }' "$1" | sort
}

stage "Summary of the ASan + UBSan suite, and the tests that passed only on their retry"
tail -n 4 build/asan/ctest.log
for tree in asan tsan; do
  retried=$(retried_tests "build/$tree/ctest.log" | paste -sd ' ')
  echo "passed only on their retry ($tree): ${retried:-none}"
done
stage "Done"
