#!/usr/bin/env bash
# The configurator as a user meets it: the real program started from the build's programs
# folder, with the real game beside it, a temporary HOME and working folder, driven on the X
# display by keys only.
#   as_a_user_test.sh PROGRAM_DIR ARTEFACT_DIR
# The game runs without data: its log in the working folder tells how it was started.
set -euo pipefail
bin=$1 artefacts=$2
repo=$(cd "$(dirname "$0")/../.." && pwd)

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/home" "$root/work" "$artefacts"
export HOME=$root/home NO_AT_BRIDGE=1 GDK_BACKEND=x11
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# GTK and fontconfig keep caches for the process's life; they are not the program's leaks.
export LSAN_OPTIONS=suppressions=$repo/tests/lsan_suppressions.txt
config=$HOME/velkor/config.json
log=$root/work/log.txt

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts the configurator from the work folder; sets $pid.
launch() {
  (cd "$root/work" && exec "$bin/velkor-configurator") > "$root/configurator.log" 2>&1 &
  pid=$!
}

# Waits for the main frame and focuses it; sets $frame.
wait_for_frame() {
  frame=$(timeout 30 xdotool search --sync --name '^Tarnmoor HD Configurator$' | head -n1) ||
    fail "no configurator window"
  xdotool windowfocus --sync "$frame"
  sleep 0.3
}

start() {
  launch
  wait_for_frame
}

# A config.json naming a game folder that does not exist: the game logs that and ends.
write_config_without_data() {
  mkdir -p "$HOME/velkor"
  cat > "$config" <<JSON
{"settings": [{"name": "Mine", "isActive": true, "paths": {"gameFolder": "$root/no data here"}}]}
JSON
}

# Waits for the game's log to show that it looked for the game folder, then for the game
# to end (it stops without data) before the next step.
expect_game_started() {
  for _ in $(seq 300); do
    grep -qF "Sub folder $root/no data here does not exist!" "$log" 2>/dev/null && break
    sleep 0.1
  done
  grep -qF "Sub folder $root/no data here does not exist!" "$log" || fail "game log: $(cat "$log" 2>/dev/null)"
  sleep 2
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

# Closes a window as its close box does (the display has no window manager to click): the
# WM_DELETE_WINDOW message, sent through libX11.
close_window() {
  python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):  # one XEvent: 24 longs
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]
display = x.XOpenDisplay(None)
event = ClientMessage(type=33, window=int(sys.argv[1]), format=32)
event.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, event.window, 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
PY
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

[[ -x "$bin/velkor" && -d "$bin/font" ]] || fail "the game and its fonts are not beside the configurator in $bin"
# A config.json beside the programs would be the file edited here; the test leaves it alone.
[[ ! -e "$bin/config.json" ]] || fail "$bin/config.json exists; this test edits the one in HOME"

echo "-- Play starts the game beside it, without arguments, and ends the configurator"
write_config_without_data
start
check_screenshot
xdotool key space
expect_exit
expect_game_started
grep -qF "Logging Initialized with Level: Info" "$log" || fail "game log: $(cat "$log")"

echo "-- Launch Options: typed arguments and Debug saved in the game's config.json"
rm -f "$config" "$log"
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
grep -qF '"launchArguments": "-custom \"a  b\" --log_level Debug"' "$config" ||
  fail "config.json: $(cat "$config" 2>/dev/null)"
[[ ! -f "$log" ]] || fail "Save started the game"
xdotool windowfocus --sync "$frame"
xdotool key Tab Tab Tab Tab space  # from Launch Options down to Exit
expect_exit

echo "-- A config.json that does not parse: told once at start, kept as config.json.bak"
printf '{"settings": [{"name": "Mine", "isActive": true, "launchArg' > "$config"
cp "$config" "$root/broken.json"
launch
notice=$(timeout 30 xdotool search --sync --name '^Settings Not Read$' | head -n1) ||
  fail "no notice of the unreadable config.json"
xdotool windowfocus --sync "$notice"
sleep 0.3
xdotool key Return
wait_for_frame
open_launch_options
xdotool key Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space  # down to Save
sleep 0.5
cmp -s "$root/broken.json" "$config.bak" || fail "config.json.bak: $(cat "$config.bak" 2>/dev/null)"
grep -qF '"launchArguments": ""' "$config" || fail "config.json: $(cat "$config")"
xdotool windowfocus --sync "$frame"
xdotool key Tab Tab Tab Tab space  # from Launch Options down to Exit
expect_exit

echo "-- Launch Game with Debug starts the real game on the saved config.json"
write_config_without_data
start
open_launch_options
xdotool key Tab Tab Tab Tab Tab Tab  # down to the log level
choose_below 2
xdotool key Tab Tab Tab space  # in-game debug, custom arguments, Launch Game
expect_exit
expect_game_started
grep -qF "Logging Initialized with Level: Debug" "$log" || fail "game log: $(cat "$log")"
grep -qF '"launchArguments": "--log_level Debug"' "$config" || fail "config.json: $(cat "$config")"
echo "-- Settings, Speed: a new frame limit is saved on OK, and Play starts the game with it"
write_config_without_data
start
xdotool key Tab Tab Tab Tab space  # from Play down to Settings
hub=$(timeout 10 xdotool search --sync --name '^Settings$' | head -n1) || fail "no settings dialog"
xdotool windowfocus --sync "$hub"
sleep 0.3
xdotool key space  # Speed, the first button
speed=$(timeout 10 xdotool search --sync --name '^Speed Settings$' | head -n1) ||
  fail "no speed dialog"
xdotool windowfocus --sync "$speed"
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 20 45
xdotool key Tab Tab Tab space  # Skip Intro, Cancel, OK (GTK puts Cancel first)
sleep 0.5
grep -qF '"maxGameFps": 45' "$config" || fail "config.json: $(cat "$config")"
close_window "$hub"  # the hub has no buttons of its own
sleep 0.3
xdotool windowfocus --sync "$frame"
xdotool key shift+Tab shift+Tab shift+Tab shift+Tab space  # from Settings up to Play
expect_exit
expect_game_started
grep -qF "Settings: frame limit 45 fps" "$log" || fail "game log: $(cat "$log")"
echo "PASS"
