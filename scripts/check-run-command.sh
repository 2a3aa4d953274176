#!/usr/bin/env bash
# Runs the README's run command as a user meets it: scripts/play.sh in a fresh HOME holding
# no game data, with SDL's dummy drivers, and checks that velkor's own start-up ran (its
# first log lines and the exit code of a missing config.json), not a shell error.
set -euo pipefail
cd "$(dirname "$0")/.."

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
out="$home/play.out"

set +e
HOME="$home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 scripts/play.sh </dev/null >"$out" 2>&1
code=$?
set -e

fail() {
  echo "check-run-command: $1 (exit code $code); output:" >&2
  tail -n 40 "$out" >&2
  exit 1
}

# No config.json anywhere: GameMain returns -1, the process exit code 255.
[[ $code -ne 127 && $code -ne 126 ]] || fail "velkor did not start"
[[ $code -ne 124 ]] || fail "velkor did not end by itself"
grep -q "Initializing logger..." "$out" || fail "velkor's first line is missing"
grep -q "Reading config.json file" "$out" || fail "velkor did not read its configuration"
grep -q "Config.json not found!" "$out" || fail "the missing config.json was not reported"
[[ $code -eq 255 ]] || fail "expected exit code 255 for a missing config.json"
echo "check-run-command: scripts/play.sh started velkor (exit code $code as documented)"
