#!/usr/bin/env bash
# Installs the dependencies, builds the game and starts it with any options given. Without
# game data (no config.json naming a game folder that exists, no $HOME/velkor/GLOAMRE) it
# starts on a generated demo installation in $HOME/velkor-demo instead. A run that names no
# level of its own starts level 0 at once; when a level ends, the level map offers the next.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh velkor velkor-demo-data

programs=build/release/bin  # where scripts/build.sh puts the programs
config=()
level=(--set_level 0)
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case ${args[i]} in
    --config_file_path) ((i + 1 < ${#args[@]})) && config=("${args[i + 1]}") ;;
    --set_level | --custom_level) level=() ;;
  esac
done
if ((${#level[@]})); then
  echo "Starting level 0 directly (--set_level 0); when it ends the level map offers the next. Close the window to end."
fi

if "$programs/velkor-demo-data" --find-game-data "${config[@]}" >/dev/null; then
  exec "$programs/velkor" "${level[@]}" "$@"
fi

demo="$HOME/velkor-demo"
"$programs/velkor-demo-data" "$demo" >/dev/null
echo "No game data found: starting velkor on generated demo data in $demo (to play the 1995 game, set gameFolder and cdFolder in \$HOME/velkor/config.json to your copy of GLOAMRE and CD_Files)."
exec "$programs/velkor" --config_file_path "$demo/config.json" skipscreens "${level[@]}" "$@"
