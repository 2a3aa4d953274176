#!/usr/bin/env bash
# The level editor as a user meets it: the real velkor-editor and velkor, copied from the
# build's programs folder into an install folder whose name holds a space, started as the README
# opens the demo's levels (--config_file_path naming the demo's config.json, on a HOME that
# holds only the demo installation), driven on the X display by the mouse: level 1, the first
# entity opened, five entities added with the plus brush, SAVE, a screenshot, RUN! (the game
# plays the saved level on the editor's config.json and its window is closed; the level file it
# ran is gone), then level 0 saved and loaded as a user level, a row of its entities dragged
# over and deleted with D_SEL (the stage list must show the stage renumbered as the saved file
# holds it), then EXIT.
#   as_a_user_test.sh PROGRAM_DIR ARTEFACT_DIR
set -euo pipefail
bin=$1 artefacts=$2
repo=$(cd "$(dirname "$0")/../.." && pwd)

root=$(mktemp -d)
editor_pid=""
cleanup() {
  [[ -n "$editor_pid" ]] && kill "$editor_pid" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
install="$root/my editor"
mkdir -p "$root/home" "$root/work" "$install" "$artefacts"
export HOME=$root/home SDL_AUDIODRIVER=dummy
# SDL's X11 start-up loads libraries that keep allocations of their own and are unloaded at
# SDL_Quit, where the leak checker can no longer name them; the programs' own leaks are checked
# in their runs on the dummy driver (test_editor_program, the game's tests).
export ASAN_OPTIONS=detect_leaks=0
editor_log=$root/work/log-editor.txt
game_log=$root/work/log.txt

fail() {
  echo "FAIL: $*" >&2
  [[ -f "$editor_log" ]] && { echo "--- editor log" >&2; cat "$editor_log" >&2; }
  [[ -f "$root/editor.out" ]] && { echo "--- editor output" >&2; tail -n 40 "$root/editor.out" >&2; }
  [[ -f "$game_log" ]] && { echo "--- game log" >&2; tail -n 40 "$game_log" >&2; }
  exit 1
}

# Waits up to $1 tenths of a second for a line holding $3 in the file $2.
wait_for_line() {
  for _ in $(seq "$1"); do
    grep -qF -- "$3" "$2" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# The first visible window named by the pattern $1 other than the window $2, once the same one
# has been found for a second, waiting up to 120 s. SDL makes a window anew when the renderer it
# starts needs another visual, so the first one seen may be gone a moment later; and a window
# made or dropped while xdotool walks the tree makes one search fail.
find_window() {
  local found previous=""
  for _ in $(seq 240); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vx "${2:-none}" |
      head -n1) || true
    [[ -n "$found" && "$found" == "$previous" ]] && { echo "$found"; return 0; }
    previous=$found
    sleep 0.5
  done
  return 1
}

# The windows shown on the display, with their names.
shown_windows() {
  local shown
  for shown in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    echo -n "$shown \"$(xdotool getwindowname "$shown" 2>/dev/null)\"; "
  done
}

# The picture of the editor's pointer label, the pointer's place in the window drawn at
# (900, 760), as a hash; none while the window cannot be read.
pointer_label() {
  { xwd -id "$window" -silent | convert xwd:- -crop 96x24+900+756 +repage rgb:- | md5sum; } ||
    true
}

# Moves the pointer to (x, y) of the editor window and waits, up to a minute, until the editor
# shows the label of a new place: it has then taken, and drawn, every event sent before the
# move. The place must differ from the last one moved to.
point() {
  local before
  before=$(pointer_label)
  xdotool mousemove --window "$window" "$1" "$2"
  for _ in $(seq 600); do
    [[ $(pointer_label) != "$before" ]] && return 0
    sleep 0.1
  done
  fail "the editor took no pointer move to $1, $2 within a minute"
}

# Clicks the editor window at (x, y) of the window, and waits until the editor has taken the
# click: a pointer move a pixel on is taken after it.
click() {
  point "$1" "$2"
  xdotool click 1
  point $(($1 + 1)) "$2"
}

# Drags with the left button from (x0, y0) to (x1, y1) of the editor window, each step taken
# by the editor before the next.
drag() {
  point "$1" "$2"
  xdotool mousedown 1
  point $((($1 + $3) / 2)) $((($2 + $4) / 2))
  point "$3" "$4"
  xdotool mouseup 1
  point $(($3 + 1)) "$4"
}

# The pixels of the stage list (the list box at (530, 540), 200 x 156), as a hash; the
# picture is kept as $artefacts/$1.png.
stage_list() {
  xwd -id "$window" -silent | convert xwd:- -crop 200x156+530+540 +repage "$artefacts/$1.png"
  convert "$artefacts/$1.png" rgb:- | md5sum
}

# The entity index of stage $2 in the user level file $1 (stage records of 7 bytes at 25972:
# kind, then the entity index).
stage_entity() {
  od -An -tu2 -j $((25972 + 7 * $2 + 1)) -N2 "$1" | tr -d ' '
}
stage_kind() {
  od -An -tu1 -j $((25972 + 7 * $2)) -N1 "$1" | tr -d ' '
}

for program in velkor-editor velkor velkor-demo-data; do
  [[ -x "$bin/$program" ]] || fail "$bin/$program is not built"
done
cp "$bin/velkor-editor" "$bin/velkor" "$install/"
cp -r "$bin/kiss" "$bin/font" "$install/"
demo_config=$HOME/velkor-demo/config.json
"$bin/velkor-demo-data" "$HOME/velkor-demo" >/dev/null

echo "-- the editor opens on level 0 of the demo, as the README starts it"
(cd "$root/work" && exec "$install/velkor-editor" --config_file_path "$demo_config") \
  >"$root/editor.out" 2>&1 &
editor_pid=$!
window=$(find_window '^VELKOR Editor$') || fail "no editor window"
# Its first picture, label and all, before the pointer's moves are told by the label.
for _ in $(seq 600); do
  spread=$(xwd -id "$window" -silent 2>/dev/null |
    convert xwd:- -crop 96x24+900+756 +repage -format '%[fx:standard_deviation]' info: 2>/dev/null) ||
    spread=0
  awk -v s="$spread" 'BEGIN { exit !(s > 0) }' && break
  sleep 0.1
done

echo "-- level 1, its first entity, five more with the plus brush, SAVE"
click 363 238  # the level selector's right arrow: level 1
click 560 61   # the entity list's first line: entity 1 in the entity editor
click 692 88   # the brush button
click 796 97   # brush 1, the plus of five
click 672 88   # add
click 698 169  # OK
click 564 729  # SAVE: user-level1 in user-levels
[[ -f "$install/user-levels/user-level1.kvx" ]] || fail "SAVE wrote no user-levels/user-level1.kvx"
[[ $(stat -c %s "$install/user-levels/user-level1.kvx") == 26160 ]] || fail "the saved level is not 26,160 bytes"

shot=$artefacts/editor-as-a-user.png
xwd -id "$window" -silent | convert xwd:- "$shot"
spread=$(convert "$shot" -crop 512x512+6+282 +repage -format '%[fx:standard_deviation]' info:)
awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' || fail "the large map view is blank in $shot"

echo "-- RUN! plays the level in the game on the editor's config.json; closing its window"
echo "   returns to the editor"
point 704 749  # RUN!: the editor waits for the game, so the click is told by the game's start
xdotool click 1
started="Starting the game: \"$install/velkor\" --custom_level \"$install//user-levels/.run-level.kvx."
wait_for_line 1200 "$editor_log" "$started" || fail "RUN! started no game"
line=$(grep -F -- "$started" "$editor_log" | tail -n1)
level=${line#*--custom_level \"}
level=${level%%\"*}
[[ $level == *.tmp && $line == *"\" --config_file_path \"$demo_config\"" ]] ||
  fail "RUN! started no game on a level file of its own and the editor's config.json: $line"
wait_for_line 1200 "$game_log" "User level $level loaded" || fail "the game did not load the level"
game_window=$(find_window '^Tarnmoor 2 HD') || fail "the game showed no window"
sleep 3
"$repo/scripts/close-window.py" "$game_window" || fail "the game's window could not be closed"
wait_for_line 1200 "$editor_log" "The game ended with exit status 0" ||
  fail "the game did not end; windows shown: $(shown_windows)"
[[ ! -e "$level" ]] || fail "the level file RUN! played stayed behind"

echo "-- D_SEL on a user level: the stage list shows what the saved file holds"
level_file="$install/user-levels/user-level1.kvx"
click 325 238  # the level selector's left arrow: level 0
click 564 729  # SAVE
click 564 709  # LOAD: level 0 as a user level
[[ $(stage_kind "$level_file" 1) == 7 ]] || fail "level 0's stage 1 names no entity"
named_before=$(stage_entity "$level_file" 1)
before=$(stage_list stages-before-d-sel)
# Level 0's first row of orbs, cells (112 ... 154, 144): pixels (6 + 2x, 282 + 2y) of the
# large view at zoom 1; the stage names an entity further down the table.
drag 226 568 318 572
click 634 709  # D_SEL
after=$(stage_list stages-after-d-sel)
click 564 729  # SAVE
named_after=$(stage_entity "$level_file" 1)
((named_after < named_before)) || fail "D_SEL renumbered no stage ($named_before, then $named_after)"
click 564 709  # LOAD: the stage list as the file holds it
reloaded=$(stage_list stages-reloaded)
[[ "$after" != "$before" ]] || fail "the stage list kept stage 1 naming entity $named_before after D_SEL"
[[ "$after" == "$reloaded" ]] || fail "the stage list after D_SEL differs from the saved level's"

echo "-- the editor goes on: EXIT"
point 564 749  # EXIT: the editor ends, which its process tells
xdotool click 1
code=""
for _ in $(seq 600); do
  if ! kill -0 "$editor_pid" 2>/dev/null; then
    wait "$editor_pid" && code=0 || code=$?
    break
  fi
  sleep 0.1
done
editor_pid_done=$editor_pid
editor_pid=""
[[ -n "$code" ]] || { kill "$editor_pid_done"; fail "the editor did not end"; }
[[ "$code" == 0 ]] || fail "the editor's exit code was $code"
grep -qF "Exited Game" "$editor_log" || fail "no Exited Game in the editor's log"
echo "PASS (screenshot: $shot)"
