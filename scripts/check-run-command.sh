#!/usr/bin/env bash
# Runs the README's run command as a user meets it: scripts/play.sh in a fresh HOME, with
# SDL's dummy drivers. With no game data it must write the demo tree and start velkor on it
# (its start-up log lines, exit code 0 as today's start-up ends); with a HOME holding a game
# folder it must start velkor on that folder and write no demo tree. Never a shell error.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# play HOME: runs scripts/play.sh; its output in $out, its exit code in $code.
play() {
  out="$1/play.out"
  set +e
  HOME="$1" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 600 scripts/play.sh </dev/null >"$out" 2>&1
  code=$?
  set -e
}

fail() {
  echo "check-run-command: $1 (exit code $code); output:" >&2
  tail -n 40 "$out" >&2
  exit 1
}

expect_line() {
  grep -qF -- "$1" "$out" || fail "missing in the output: $1"
}

started_velkor() {
  [[ $code -ne 127 && $code -ne 126 ]] || fail "velkor did not start"
  [[ $code -ne 124 ]] || fail "velkor did not end by itself"
  expect_line "Initializing logger..."
  expect_line "Reading config.json file"
  expect_line "Finding Game Data..."
}

# 1. No game data: the demo tree.
mkdir "$work/fresh"
play "$work/fresh"
started_velkor
expect_line "No game data found: starting velkor on generated demo data in $work/fresh/velkor-demo"
expect_line "Original Game Data Found!"
expect_line "Exited Game"
[[ -f "$work/fresh/velkor-demo/.velkor-demo-tree" ]] || fail "no demo tree was written"
[[ -f "$work/fresh/velkor-demo/CD_Files/DATA/PALD-0.DAT" ]] || fail "the demo tree is incomplete"
[[ $code -eq 0 ]] || fail "velkor on the demo tree should end with exit code 0"
echo "check-run-command: no game data: demo tree written, velkor ran its start-up on it (exit code $code)"

# 2. A HOME with a (synthetic) game folder and its config.json: that data, no demo tree.
mkdir -p "$work/owner/velkor/GLOAMRE/CDATA" "$work/owner/velkor/CD_Files/DATA"
printf 'synthetic' >"$work/owner/velkor/GLOAMRE/CDATA/TMAPS0-0.DAT"
cat >"$work/owner/velkor/config.json" <<JSON
{"settings": [{"name": "mine", "isActive": true,
  "paths": {"gameFolder": "GLOAMRE", "cdFolder": "CD_Files"}}]}
JSON
play "$work/owner"
started_velkor
expect_line "Original Game Data Found!"
! grep -qF "generated demo data" "$out" || fail "play.sh fell back to the demo data"
[[ ! -e "$work/owner/velkor-demo" ]] || fail "a demo tree was written beside real game data"
# The synthetic folder holds no resource files: the start-up stops on them with -1 (255).
[[ $code -eq 255 ]] || fail "expected velkor's exit code 255 for the missing resource files"
echo "check-run-command: game folder present: velkor started on it, no demo tree (exit code $code)"
