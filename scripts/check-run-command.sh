#!/usr/bin/env bash
# Runs the README's run command as a user meets it: scripts/play.sh in a fresh HOME. With no
# game data it must write the demo tree and start level 0 of it in a window (on a private X
# server), keep the level's frames to the demo's frame-rate limit and show them in the window
# (the counts the level run logs at debug level), start its sound and music without a warning,
# and end in order with exit code 0 when the window's close box is used. With a HOME holding a
# game folder it must start velkor on that folder and write no demo tree; that folder lacks
# the resource files, and with no window or terminal to answer the "Press return" of each the
# start-up goes on to its stop. With a config.json that does not parse it must stop with the
# JSON error and start nothing. Never a shell error.
set -euo pipefail
cd "$(dirname "$0")/.."

# The release build keeps the caller's compiler cache: with the fresh HOME alone it would
# start an empty one and recompile every file on every run, which the program a user meets
# does not depend on.
if command -v ccache >/dev/null; then
  CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir)}
  export CCACHE_DIR
  ccache_config=${XDG_CONFIG_HOME:-$HOME/.config}/ccache/ccache.conf
  if [[ -z ${CCACHE_CONFIGPATH:-} && -f $ccache_config ]]; then
    export CCACHE_CONFIGPATH=$ccache_config
  fi
fi

level_seconds=3  # how long the level runs before the window is closed

work=$(mktemp -d)
xvfb_pid=""
velkor_pid=""
cleanup() {
  [[ -n $velkor_pid ]] && kill "$velkor_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "check-run-command: $1 (exit code ${code:-none}); output:" >&2
  tail -n 40 "$out" >&2
  exit 1
}

expect_line() {
  grep -qF -- "$1" "$out" || fail "missing in the output: $1"
}

started_velkor() {
  [[ $code -ne 127 && $code -ne 126 ]] || fail "velkor did not start"
  expect_line "Initializing logger..."
  expect_line "Reading config.json file"
  expect_line "Finding Game Data..."
}

# A private X server; $display names it.
start_x() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
  done
  [[ -s "$work/display" ]] || { echo "check-run-command: Xvfb did not start" >&2; exit 1; }
  display=":$(head -n 1 "$work/display")"
}

# Waits up to $2 seconds for a line holding $1 in $out while velkor runs; false otherwise.
wait_for_line() {
  local deadline=$((SECONDS + $2))
  while ((SECONDS < deadline)); do
    grep -qF -- "$1" "$out" && return 0
    kill -0 "$velkor_pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

# The game window's id, asked for again for up to ten seconds: a search that meets no window
# (one being made or renamed as the level starts) fails the whole pipeline, and set -e would
# end the check there without a word.
find_game_window() {
  local window
  for _ in $(seq 50); do
    window=$(DISPLAY="$display" xdotool search --name '^Tarnmoor 2 HD' 2>/dev/null | tail -n 1) || true
    [[ -n $window ]] && { echo "$window"; return 0; }
    kill -0 "$velkor_pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

# play_in_window HOME: scripts/play.sh in a window on the X server; once the level runs it
# runs $level_seconds more, then the window's close box is used. Output in $out, exit code
# in $code.
play_in_window() {
  out="$1/play.out"
  code=""
  HOME="$1" DISPLAY="$display" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    scripts/play.sh --log_level debug </dev/null >"$out" 2>&1 &
  velkor_pid=$!  # play.sh ends in exec velkor
  wait_for_line "sub_46830_main_loop:init game level passed" 1800 || fail "no level started"
  sleep "$level_seconds"
  local window
  window=$(find_game_window) || fail "no game window on the X server"
  DISPLAY="$display" scripts/close-window.py "$window" || fail "the close box could not be used"
  for _ in $(seq 300); do
    kill -0 "$velkor_pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$velkor_pid" 2>/dev/null && fail "velkor did not end when its window was closed"
  set +e
  wait "$velkor_pid"
  code=$?
  set -e
  velkor_pid=""
}

# play_headless HOME: scripts/play.sh with SDL's dummy drivers; output in $out, exit code in
# $code.
play_headless() {
  out="$1/play.out"
  set +e
  HOME="$1" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 1800 scripts/play.sh </dev/null \
    >"$out" 2>&1
  code=$?
  set -e
  [[ $code -ne 124 ]] || fail "velkor did not end by itself"
}

# 1. No game data: the demo tree, level 0 in a window until the window is closed.
start_x
mkdir "$work/fresh"
play_in_window "$work/fresh"
started_velkor
expect_line "No game data found: starting velkor on generated demo data in $work/fresh/velkor-demo"
expect_line "Starting level 0 directly (--set_level 0)"
expect_line "Original Game Data Found!"
expect_line "Exited Game"
[[ -f "$work/fresh/velkor-demo/.velkor-demo-tree" ]] || fail "no demo tree was written"
[[ -f "$work/fresh/velkor-demo/CD_Files/DATA/PALD-0.DAT" ]] || fail "the demo tree is incomplete"
[[ $code -eq 0 ]] || fail "closing the window should end velkor with exit code 0"
[[ $(grep -F "Level run ended after" "$out" | tail -n 1) =~ after\ ([0-9]+)\ frames\ in\ ([0-9]+)\ ms ]] ||
  fail "no level run ended"
frames=${BASH_REMATCH[1]} ms=${BASH_REMATCH[2]}
limit=$(grep -o '"maxGameFps": *[0-9]*' "$work/fresh/velkor-demo/config.json" | grep -o '[0-9]*$')
((frames >= level_seconds * limit / 2)) || fail "the level ran only $frames frames in $ms ms"
# A frame's sleep is cut to whole milliseconds: up to 15 % over the limit.
((frames * 1000 * 100 <= ms * limit * 115)) ||
  fail "frames not paced: $frames frames in $ms ms, the limit is $limit a second"
# The frames reached the window: a run that only counts turns while the screen stays still
# would pass the checks above.
[[ $(grep -F "Level run presented" "$out" | tail -n 1) =~ presented\ ([0-9]+)\ frames ]] ||
  fail "no count of the level's presented frames"
presented=${BASH_REMATCH[1]}
((presented >= frames / 2)) ||
  fail "the window was shown $presented of the level's $frames frames"
# The demo tree's own sound: the effects and the music start on its drivers and banks, the
# level's tune plays, and neither logs a warning or an error.
expect_line "Sound effects started: SOUND.DAT bank 0"
expect_line "Music started: a MUSIC.DAT bank of"
grep -qE "Music track [0-9]+ started" "$out" || fail "the level's music did not start"
! grep -iE '\[(warning|error|critical) *\].*(sound|music|mix_)' "$out" ||
  fail "a warning or an error about the sound or the music"
echo "check-run-command: no game data: demo tree written, level 0 ran $frames frames in $ms ms (limit $limit a second, $presented presented), the close box ended it (exit code $code)"

# 2. A HOME with a (synthetic) game folder and its config.json: that data, no demo tree.
mkdir -p "$work/owner/velkor/GLOAMRE/CDATA" "$work/owner/velkor/CD_Files/DATA"
printf 'synthetic' >"$work/owner/velkor/GLOAMRE/CDATA/TMAPS0-0.DAT"
cat >"$work/owner/velkor/config.json" <<JSON
{"settings": [{"name": "mine", "isActive": true,
  "paths": {"gameFolder": "GLOAMRE", "cdFolder": "CD_Files"}}]}
JSON
play_headless "$work/owner"
started_velkor
expect_line "Original Game Data Found!"
! grep -qF "generated demo data" "$out" || fail "play.sh fell back to the demo data"
[[ ! -e "$work/owner/velkor-demo" ]] || fail "a demo tree was written beside real game data"
expect_line "Nothing can answer \"Press return\""
# The synthetic folder holds no resource files: the start-up stops on them with -1 (255).
[[ $code -eq 255 ]] || fail "expected velkor's exit code 255 for the missing resource files"
echo "check-run-command: game folder present: velkor started on it, no demo tree (exit code $code)"

# 3. A HOME whose config.json does not parse: play.sh names the JSON error and stops with exit
# code 1, without starting velkor and without falling back to the demo tree.
mkdir -p "$work/broken/velkor"
printf '{"settings": [{"name": "mine", "isActive": true,' >"$work/broken/velkor/config.json"
out="$work/broken/play.out"
set +e
HOME="$work/broken" scripts/play.sh </dev/null >"$out" 2>&1
code=$?
set -e
[[ $code -eq 1 ]] || fail "a config.json that does not parse should stop play.sh with exit code 1"
expect_line "scripts/play.sh: $work/broken/velkor/config.json could not be read: "
! grep -qF "Initializing logger" "$out" || fail "velkor was started"
[[ ! -e "$work/broken/velkor-demo" ]] || fail "a demo tree was written"
echo "check-run-command: unreadable config.json: play.sh named it and stopped (exit code $code)"
