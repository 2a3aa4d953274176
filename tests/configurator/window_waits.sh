# shellcheck shell=bash
# Waits on what a program's windows do, for the scripts that drive them on an X display; each
# wait is bounded and calls the script's `fail` when the program did not do it in time.

# The id of a shown window whose name matches the pattern $1, waiting up to a minute for one. A
# window made or dropped while xdotool walks the window tree fails that search, so it is asked
# again.
window_named() {
  local found
  for _ in $(seq 300); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || found=""
    [[ -n "$found" ]] && { echo "$found"; return 0; }
    sleep 0.2
  done
  return 1
}

# Waits up to a minute until window $1 is no longer shown (closed or hidden).
wait_until_gone() {
  for _ in $(seq 600); do
    [[ $(xwininfo -id "$1" 2>/dev/null || true) == *IsViewable* ]] || return 0
    sleep 0.1
  done
  fail "window $1 stayed open"
}

# Waits up to a minute until window $1 is shown and keeps its place and size for half a
# second; sets X, Y, WIDTH and HEIGHT to them.
wait_for_geometry() {
  local shown previous=""
  for _ in $(seq 120); do
    shown=""
    if [[ $(xwininfo -id "$1" 2>/dev/null || true) == *IsViewable* ]]; then
      shown=$(xdotool getwindowgeometry --shell "$1" 2>/dev/null) || shown=""
    fi
    [[ -n "$previous" && "$shown" == "$previous" ]] && { eval "$shown"; return 0; }
    previous=$shown
    sleep 0.5
  done
  fail "window $1 kept no place"
}
