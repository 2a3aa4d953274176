#!/usr/bin/env bash
# The configurator as a user meets it: the real program installed in a temporary folder with
# its logo and a game program, a temporary HOME, driven on the X display by keys only.
#   as_a_user_test.sh CONFIGURATOR LOGO STUB_GAME REAL_GAME ARTEFACT_DIR
# The stub game writes its argv to $VELKOR_STUB_ARGV_FILE; the real game runs without data.
set -euo pipefail
configurator=$1 logo=$2 stub=$3 game=$4 artefacts=$5
repo=$(cd "$(dirname "$0")/../.." && pwd)

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/inst" "$root/home" "$root/work" "$artefacts"
cp "$configurator" "$root/inst/velkor-configurator"
cp "$logo" "$root/inst/kvx_hd_logo.png"
export HOME=$root/home NO_AT_BRIDGE=1 GDK_BACKEND=x11
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export VELKOR_STUB_ARGV_FILE=$root/argv.txt
# GTK and fontconfig keep caches for the process's life; they are not the program's leaks.
export LSAN_OPTIONS=suppressions=$repo/tests/lsan_suppressions.txt

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts the configurator from the work folder; sets $pid and $frame (its window).
start() {
  (cd "$root/work" && exec "$root/inst/velkor-configurator") > "$root/configurator.log" 2>&1 &
  pid=$!
  frame=$(timeout 30 xdotool search --sync --name '^Tarnmoor HD Configurator$' | head -n1) ||
    fail "no configurator window"
  xdotool windowfocus --sync "$frame"
  sleep 0.3
}

# Waits for the configurator to end and checks its exit code.
expect_exit() {
  local code=""
  for _ in $(seq 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" && code=0 || code=$?
      break
    fi
    sleep 0.1
  done
  [[ -n "$code" ]] || { kill "$pid"; fail "the configurator did not end"; }
  [[ "$code" == 0 ]] || { cat "$root/configurator.log" >&2; fail "configurator exit code $code"; }
}

# Opens the launch options dialog from the main frame (focus starts on "Play").
open_launch_options() {
  xdotool key Tab space
  dialog=$(timeout 10 xdotool search --sync --name '^Launch Options$' | head -n1) ||
    fail "no launch options dialog"
  xdotool windowfocus --sync "$dialog"
  sleep 0.3
}

# Picks the n-th item below "Info" in the focused choice.
choose_below() {
  xdotool key space
  sleep 0.3
  for _ in $(seq "$1"); do xdotool key Down; done
  xdotool key Return
  sleep 0.2
}

# The frame's picture: kept as an artefact; the logo and each button row must show something.
check_screenshot() {
  local shot=$artefacts/configurator-main-frame.png
  xwd -id "$frame" -silent | convert xwd:- "$shot"
  local size width height top
  size=$(identify -format '%w %h' "$shot")
  width=${size% *} height=${size#* }
  # The centred block: 4 + 140 + 4 of logo, then six buttons of 4 + 40 + 4.
  top=$(((height - (148 + 6 * 48)) / 2))
  local regions=("$((width - 40))x100+20+$((top + 24))")
  for i in 0 1 2 3 4 5; do
    regions+=("$((width - 40))x20+20+$((top + 148 + i * 48 + 14))")
  done
  for region in "${regions[@]}"; do
    local spread
    spread=$(convert "$shot" -crop "$region" +repage -format '%[fx:standard_deviation]' info:)
    awk -v s="$spread" 'BEGIN { exit !(s > 0.01) }' || fail "blank region $region in $shot"
  done
}

echo "-- Play starts the game alone and ends the configurator"
cp "$stub" "$root/inst/velkor"
start
check_screenshot
xdotool key space
expect_exit
for _ in $(seq 100); do [[ -f "$VELKOR_STUB_ARGV_FILE" ]] && break; sleep 0.1; done
[[ "$(cat "$VELKOR_STUB_ARGV_FILE")" == "$root/inst/velkor" ]] ||
  fail "game argv: $(cat "$VELKOR_STUB_ARGV_FILE" 2>/dev/null)"

echo "-- Launch Options: typed arguments and Debug saved in the game's config.json"
rm -f "$VELKOR_STUB_ARGV_FILE"
start
open_launch_options
# Set Level, custom map, Browse, Record, recording file, Browse, log level, in-game debug,
# custom arguments.
xdotool key Tab Tab Tab Tab Tab Tab Tab Tab
# ASCII only: xdotool types other letters through a changed key map, which races the
# program (the in-process tests cover UTF-8 text).
xdotool type --delay 20 -- '-custom "a  b"'
xdotool key shift+Tab shift+Tab
choose_below 2
xdotool key Tab Tab Tab Tab space  # in-game debug, custom arguments, Launch Game, Save
sleep 0.5
grep -qF '"launchArguments": "-custom \"a  b\" --log_level Debug"' "$HOME/velkor/config.json" ||
  fail "config.json: $(cat "$HOME/velkor/config.json" 2>/dev/null)"
[[ ! -f "$VELKOR_STUB_ARGV_FILE" ]] || fail "Save started the game"
xdotool windowfocus --sync "$frame"
xdotool key Tab Tab Tab Tab space  # from Launch Options down to Exit
expect_exit

echo "-- Launch Game with Debug starts the real game on the saved config.json"
mkdir -p "$HOME/velkor"
cat > "$HOME/velkor/config.json" <<JSON
{"settings": [{"name": "Mine", "isActive": true, "paths": {"gameFolder": "$root/no data here"}}]}
JSON
cp "$game" "$root/inst/velkor"
cp -r "$(dirname "$game")/font" "$root/inst/"  # the debug fonts the game ships beside it
start
open_launch_options
xdotool key Tab Tab Tab Tab Tab Tab  # down to the log level
choose_below 2
xdotool key Tab Tab Tab space  # in-game debug, custom arguments, Launch Game
expect_exit
log=$root/work/log.txt
for _ in $(seq 300); do
  grep -qF "Sub folder $root/no data here does not exist!" "$log" 2>/dev/null && break
  sleep 0.1
done
grep -qF "Logging Initialized with Level: Debug" "$log" || fail "game log: $(cat "$log")"
grep -qF "Sub folder $root/no data here does not exist!" "$log" || fail "game log: $(cat "$log")"
grep -qF '"launchArguments": "--log_level Debug"' "$HOME/velkor/config.json" ||
  fail "config.json: $(cat "$HOME/velkor/config.json")"
# The game waits 5 s before it exits without data; let it end before the folder goes.
sleep 6
echo "PASS"
