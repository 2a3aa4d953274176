#!/usr/bin/env bash
# The configurator as a user meets it: the real program started from the build's programs
# folder, with the real game and velkor-demo-data beside it, a temporary HOME and working
# folder, driven on the X display by keys only.
#   as_a_user_test.sh PROGRAM_DIR ARTEFACT_DIR
# The game mostly runs without data: its log in the working folder tells how it was started.
# On a fresh HOME, Play offers the generated demo installation and the game starts on it,
# with the settings saved before; later starts edit the demo's config.json. Host without
# game data says so and starts nothing.
set -euo pipefail
bin=$1 artefacts=$2
repo=$(cd "$(dirname "$0")/../.." && pwd)
source "$repo/tests/configurator/window_waits.sh"

root=$(mktemp -d)
game=""  # the id of a game the configurator started that runs on
# A section that fails while the game runs on the demo leaves it running: it is ended too.
cleanup() {
  [[ -n $game ]] || game=$(demo_game_pid) || game=""
  [[ -n $game ]] && kill "$game" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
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
  frame=$(window_named '^Tarnmoor HD Configurator$') ||
    fail "no configurator window"
  xdotool windowfocus --sync "$frame"
  sleep 0.3
}

start() {
  launch
  wait_for_frame
}

# A config.json naming a game folder that holds no data: the game says so and ends.
write_config_without_data() {
  mkdir -p "$HOME/velkor" "$root/no data here"
  cat > "$config" <<JSON
{"settings": [{"name": "Mine", "isActive": true, "paths": {"gameFolder": "$root/no data here"}}]}
JSON
}

# Waits for the game's log to show $1, the line it ends on or one of a game that runs.
wait_for_game_line() {
  for _ in $(seq 600); do
    grep -qF -- "$1" "$log" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "game log: $(cat "$log" 2>/dev/null)"
}

# Waits for the game's log to show that it found no data in the game folder, then for the
# game to end (it stops without data) before the next step.
expect_game_started() {
  wait_for_game_line "No game data: the game folder \"$root/no data here\""
  for _ in $(seq 600); do
    game_in_work >/dev/null || return 0
    sleep 0.1
  done
  fail "the game without data did not end: $(cat "$log")"
}

# The id of a game running in the work folder, where the configurator starts it.
game_in_work() {
  local p
  for p in /proc/[0-9]*; do
    if [[ $(readlink "$p/exe" 2>/dev/null) == "$bin/velkor" &&
      $(readlink "$p/cwd" 2>/dev/null) == "$root/work" ]] && running "${p#/proc/}"; then
      echo "${p#/proc/}"
      return 0
    fi
  done
  return 1
}

# The id of the game started on the demo installation in HOME (its command line names it).
demo_game_pid() {
  local p
  for p in /proc/[0-9]*; do
    if [[ $(tr '\0' '\n' < "$p/cmdline" 2>/dev/null | head -n1) == "$bin/velkor" ]] &&
      tr '\0' '\n' < "$p/cmdline" 2>/dev/null | grep -qxF -- "$HOME/velkor-demo/config.json"; then
      echo "${p#/proc/}"
      return 0
    fi
  done
  return 1
}

# True while process $1 runs (a zombie that nobody reaps has ended).
running() {
  [[ -e /proc/$1/stat && $(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null) != Z ]]
}

# Ends the game that runs on the demo installation in HOME.
stop_demo_game() {
  game=$(demo_game_pid) || fail "no game running on $HOME/velkor-demo/config.json"
  kill "$game"
  for _ in $(seq 100); do
    running "$game" || break
    sleep 0.1
  done
  running "$game" && kill -KILL "$game"
  game=""
}

# Waits up to a minute for file $1 to hold the text $2; false when it does not.
wait_for_text() {
  for _ in $(seq 600); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Waits for a message window titled $1 and focuses it; sets $message.
wait_for_message() {
  message=$(window_named "^$1\$") || fail "no \"$1\" window"
  xdotool windowfocus --sync "$message"
  sleep 0.3
}

# A picture of window $1, kept as the artefact $2.png.
keep_screenshot() {
  xwd -id "$1" -silent | convert xwd:- "$artefacts/$2.png"
}

# Waits for the configurator to end (within $1 seconds, 60 without: a sanitized program's leak
# scan at its exit takes seconds on a loaded machine) and checks its exit code.
expect_exit() {
  local code=""
  for _ in $(seq $((${1:-60} * 10))); do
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
  dialog=$(window_named '^Launch Options$') ||
    fail "no launch options dialog"
  xdotool windowfocus --sync "$dialog"
  sleep 0.3
}

# Opens the settings window from the main frame (focus on "Play"); sets $hub.
open_settings() {
  xdotool key Tab Tab Tab Tab space  # from Play down to Settings
  hub=$(window_named '^Settings$') || fail "no settings dialog"
  xdotool windowfocus --sync "$hub"
  sleep 0.3
}

# Settings, Speed: types the frame limit $1 and confirms, then closes the settings window and
# focuses the main frame again (on "Settings").
save_speed() {
  open_settings
  xdotool key space  # Speed, the first button
  speed=$(window_named '^Speed Settings$') ||
    fail "no speed dialog"
  xdotool windowfocus --sync "$speed"
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
  xdotool key Tab Tab Tab space  # Skip Intro, Cancel, OK (GTK puts Cancel first)
  wait_until_gone "$speed"
  close_window "$hub"  # the hub has no buttons of its own
  wait_until_gone "$hub"
  xdotool windowfocus --sync "$frame"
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

# The frame's picture: kept as an artefact; the logo, each button row and the status bar
# naming the edited file must show something.
check_screenshot() {
  local shot=$artefacts/configurator-main-frame.png
  xwd -id "$frame" -silent | convert xwd:- "$shot"
  local size width height top status_bar=22
  size=$(identify -format '%w %h' "$shot")
  width=${size% *} height=${size#* }
  # The block centred above the status bar: 4 + 140 + 4 of logo, then six buttons of
  # 4 + 40 + 4.
  top=$(((height - status_bar - (148 + 6 * 48)) / 2))
  local regions=("$((width - 40))x100+20+$((top + 24))" "$((width / 2))x12+4+$((height - 17))")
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
[[ -x "$bin/velkor-demo-data" ]] || fail "velkor-demo-data is not beside the configurator in $bin"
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
wait_for_text "$config" '"launchArguments": "-custom \"a  b\" --log_level Debug"' ||
  fail "config.json: $(cat "$config" 2>/dev/null)"
[[ ! -f "$log" ]] || fail "Save started the game"
xdotool windowfocus --sync "$frame"
xdotool key Tab Tab Tab Tab space  # from Launch Options down to Exit
expect_exit

echo "-- A config.json that does not parse: told once at start, kept as config.json.bak"
printf '{"settings": [{"name": "Mine", "isActive": true, "launchArg' > "$config"
cp "$config" "$root/broken.json"
launch
notice=$(window_named '^Settings Not Read$') ||
  fail "no notice of the unreadable config.json"
xdotool windowfocus --sync "$notice"
sleep 0.3
xdotool key Return
wait_for_frame
open_launch_options
xdotool key Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space  # down to Save
wait_for_text "$config" '"launchArguments": ""' || fail "config.json: $(cat "$config")"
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

echo "-- A fresh HOME: Play says there is no game data and starts the game on the demo tree"
rm -rf "$HOME" "$log"
mkdir -p "$HOME"
start
xdotool key space
wait_for_message "No Game Data"
keep_screenshot "$message" configurator-no-game-data
xdotool key Return  # Yes: the demo installation
expect_exit 180  # velkor-demo-data writes the tree first, seconds under the sanitizers
wait_for_game_line "Original Game Data Found!"
[[ -f "$HOME/velkor-demo/.velkor-demo-tree" ]] || fail "no demo tree in $HOME/velkor-demo"
stop_demo_game

echo "-- A fresh HOME: Host says there is no game data, and nothing starts or is made"
rm -rf "$HOME" "$log"
mkdir -p "$HOME"
start
xdotool key Tab Tab space  # Multiplayer
dialog=$(window_named '^Multiplayer$') || fail "no multiplayer dialog"
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool key space  # Host
dialog=$(window_named '^Host Game$') || fail "no host dialog"
xdotool windowfocus --sync "$dialog"
sleep 0.3
xdotool key Tab Tab Tab Tab space  # port, record file, Browse, Debug Network, Host Game
wait_for_message "No Game Data"
keep_screenshot "$message" configurator-host-without-game-data
xdotool key Escape  # not the demo
sleep 1
[[ ! -e "$log" ]] || fail "the game was started: $(cat "$log")"
leftovers=$(find "$HOME" -mindepth 1 ! -path "$HOME/velkor" ! -path "$config")
[[ -z "$leftovers" ]] || fail "made in HOME: $leftovers"
xdotool windowfocus --sync "$frame"
xdotool key Tab Tab Tab space  # from Multiplayer down to Exit
expect_exit

echo "-- Settings, Speed: a new frame limit is saved on OK, and Play starts the game with it"
write_config_without_data
start
save_speed 45
grep -qF '"maxGameFps": 45' "$config" || fail "config.json: $(cat "$config")"
xdotool key shift+Tab shift+Tab shift+Tab shift+Tab space  # from Settings up to Play
expect_exit
expect_game_started
grep -qF "Settings: frame limit 45 fps" "$log" || fail "game log: $(cat "$log")"

echo "-- Settings, Controls: the dialog opens over the settings window, inside the screen, and OK is clicked"
write_config_without_data
start
open_settings
eval "$(xdotool getwindowgeometry --shell "$hub" | sed 's/^/hub_/')"
xdotool key Tab space  # Controls, below Speed
controls=$(window_named '^Controls Settings$') ||
  fail "no controls dialog"
wait_for_geometry "$controls"
read -r screen_width screen_height < <(xdotool getdisplaygeometry)
shown="${WIDTH}x$HEIGHT at $X,$Y on ${screen_width}x$screen_height"
((X >= 0 && Y >= 0 && X + WIDTH <= screen_width && Y + HEIGHT <= screen_height)) ||
  fail "the controls dialog leaves the screen: $shown"
((WIDTH >= 666 && HEIGHT >= 950)) || fail "the controls dialog is smaller than 666 x 950: $shown"
# Centred over the settings window: the two centres differ by a rounding at most.
dx=$((2 * X + WIDTH - 2 * hub_X - hub_WIDTH)) dy=$((2 * Y + HEIGHT - 2 * hub_Y - hub_HEIGHT))
((dx * dx <= 4 && dy * dy <= 4)) ||
  fail "the controls dialog ($shown) is not centred over the settings window (${hub_WIDTH}x$hub_HEIGHT at $hub_X,$hub_Y)"
# OK stands last in the button row along the bottom edge, 10 pixels in from the corner.
xdotool mousemove --window "$controls" $((WIDTH - 40)) $((HEIGHT - 27)) click 1
wait_for_text "$config" '"spellLeft": 1' || fail "OK saved no controls: $(cat "$config")"
close_window "$hub"
wait_until_gone "$hub"
xdotool windowfocus --sync "$frame"
xdotool key Tab space  # from Settings down to Exit
expect_exit

echo "-- A fresh HOME: a frame limit saved before the demo is taken reaches the game on the demo"
rm -rf "$HOME" "$log"
mkdir -p "$HOME"
demo_config=$HOME/velkor-demo/config.json
start
save_speed 45
wait_for_text "$config" '"maxGameFps": 45' || fail "config.json: $(cat "$config")"
own=$(cat "$config")
xdotool key shift+Tab shift+Tab shift+Tab shift+Tab space  # from Settings up to Play
wait_for_message "No Game Data"
xdotool key Return  # Yes: the demo installation
expect_exit 180
wait_for_game_line "Settings: frame limit 45 fps"
grep -qF "\"gameFolder\": \"$HOME/velkor-demo/GLOAMRE\"" "$demo_config" ||
  fail "demo config.json: $(cat "$demo_config")"
[[ $(cat "$config") == "$own" ]] || fail "config.json changed: $(cat "$config")"
stop_demo_game

echo "-- ... and a later start edits the demo's config.json and Play starts the game with it"
rm -f "$log"
start
save_speed 50
wait_for_text "$demo_config" '"maxGameFps": 50' || fail "demo config.json: $(cat "$demo_config")"
[[ $(cat "$config") == "$own" ]] || fail "config.json changed: $(cat "$config")"
xdotool key shift+Tab shift+Tab shift+Tab shift+Tab space  # from Settings up to Play
expect_exit
wait_for_game_line "Settings: frame limit 50 fps"
stop_demo_game
echo "PASS"
