#!/usr/bin/env bash
# Makes the README's picture, docs/demo-level.png (or the file named): the run command's demo
# level a few seconds after it starts, as its window shows it on a private X server. A person
# runs this when the picture should change; no test does.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/demo-level.png}")
settle_seconds=${SETTLE_SECONDS:-6}
scripts/build.sh velkor velkor-demo-data
programs=$PWD/build/release/bin

work=$(mktemp -d)
xvfb=""
velkor=""
cleanup() {
  [[ -n "$velkor" ]] && kill "$velkor" 2>/dev/null
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The game window opens at the screen's top left at the demo profile's 640 x 480.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
display=:$(head -n1 "$work/display")

"$programs/velkor-demo-data" "$work/demo" >/dev/null
(cd "$work" && HOME=$work DISPLAY=$display SDL_AUDIODRIVER=dummy \
  exec "$programs/velkor" --config_file_path "$work/demo/config.json" skipscreens --set_level 0) \
  >"$work/velkor.out" 2>&1 &
velkor=$!
sleep "$settle_seconds"
if ! kill -0 "$velkor" 2>/dev/null; then
  echo "velkor ended before the picture was taken:" >&2
  cat "$work/velkor.out" >&2
  exit 1
fi
mkdir -p "$(dirname "$out")"
xwd -root -silent -display "$display" | convert xwd:- -strip "$out"
echo "wrote $out"
