#!/usr/bin/env bash
# The controls dialog as a user meets it: a real program opens it on a config.json in a
# temporary folder, as the settings window does, and it is driven by keys on the X display,
# and by a click on a screen too small for its minimum size.
#   controls_as_a_user_test.sh ENTRY_PROGRAM
set -euo pipefail
entry=$1
repo=$(cd "$(dirname "$0")/../.." && pwd)
source "$repo/tests/configurator/window_waits.sh"

root=$(mktemp -d)
small_screen=""  # the id of a private X server this test started
trap '[[ -n $small_screen ]] && kill "$small_screen"; rm -rf "$root"' EXIT
export HOME=$root NO_AT_BRIDGE=1 GDK_BACKEND=x11
export LSAN_OPTIONS=suppressions=$repo/tests/lsan_suppressions.txt
config=$root/config.json

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Opens the dialog on config.json, focuses it, clicks the "Keyboard" tab when the first
# argument is "keyboard", and types the keys given (xdotool key names).
run_dialog() {
  "$entry" "$config" > "$root/entry.log" 2>&1 &
  local pid=$!
  local dialog
  dialog=$(window_named '^Controls Settings$') ||
    fail "no controls dialog"
  xdotool windowfocus --sync "$dialog"
  sleep 0.5
  if [[ ${1:-} == keyboard ]]; then
    shift
    xdotool mousemove --window "$dialog" 130 23 click 1
    sleep 0.5
  fi
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.2
  done
  # A minute at the most: the sanitized program's leak scan at its exit takes seconds on a
  # loaded machine.
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    fail "the dialog did not close"
  fi
  wait "$pid" || { cat "$root/entry.log" >&2; fail "exit code $?"; }
}

echo "-- no config.json: OK writes the controls into a new default profile"
run_dialog Return
grep -qF '"name": "Default"' "$config" || fail "no default profile: $(cat "$config")"
grep -qF '"spellLeft": 1' "$config" || fail "no controls: $(cat "$config")"

echo "-- a key changed on the Keyboard page is all that changes in config.json"
# A forward key, an unknown key name and an out-of-range button, as a hand edit leaves them.
sed -i -e 's/"forward": ""/"forward": "W"/' -e 's/"map": ""/"map": "F13X"/' \
  -e 's/"buttonMiniMap": 0/"buttonMiniMap": 500/' "$config"
cp "$config" "$root/before.json"
sed 's/"forward": "W"/"forward": "X"/' "$root/before.json" > "$root/expected.json"
# The page opens with "Modern" focused: past "Classic" to "Forward:", one key further down
# the list, then Return for the default button, OK.
run_dialog keyboard Tab Tab Down Return
cmp -s "$config" "$root/expected.json" ||
  fail "config.json: $(diff "$root/expected.json" "$config")"

echo "-- Cancel after a change leaves config.json as it was"
cp "$config" "$root/before.json"
run_dialog keyboard space Escape  # "Modern", then Cancel
cmp -s "$config" "$root/before.json" || fail "config.json changed: $(diff "$root/before.json" "$config")"
echo "-- on a 1024 x 768 screen the dialog keeps inside it, and OK is clicked where it shows"
# A private X server of that size; it writes the number of the display it took.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$root/display" 2> /dev/null &
small_screen=$!
for _ in $(seq 100); do
  [[ -s $root/display ]] && break
  sleep 0.1
done
[[ -s $root/display ]] || fail "no private X server"
export DISPLAY=:$(cat "$root/display")
cp "$config" "$root/before.json"
"$entry" "$config" > "$root/entry.log" 2>&1 &
pid=$!
dialog=$(window_named '^Controls Settings$') ||
  fail "no controls dialog"
wait_for_geometry "$dialog"
shown="${WIDTH}x$HEIGHT at $X,$Y"
((X >= 0 && Y >= 0 && X + WIDTH <= 1024 && Y + HEIGHT <= 768)) ||
  fail "the dialog leaves the screen: $shown"
# OK stands last in the button row along the bottom edge, 10 pixels in from the corner; with
# no change, OK writes the file as it was.
rm "$config"
xdotool mousemove --window "$dialog" $((WIDTH - 40)) $((HEIGHT - 27)) click 1
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "OK was not clicked: the dialog ($shown) is still open"; }
wait "$pid" || { cat "$root/entry.log" >&2; fail "exit code $?"; }
cmp -s "$config" "$root/before.json" || fail "config.json after OK: $(cat "$config" 2>/dev/null)"
echo "PASS"
