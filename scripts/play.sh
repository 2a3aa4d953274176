#!/usr/bin/env bash
# Installs the dependencies, builds the game and starts it with any options given. Without
# game data (no config.json naming a game folder that exists, no $HOME/velkor/GLOAMRE) it
# starts on a generated demo installation in $HOME/velkor-demo instead; a config.json that
# cannot be read stops it with the error. A run that names no level of its own starts level 0
# at once; when a level ends, the level map offers the next.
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
# 0: game data found; 1: none (the reason on standard error); 2: the config.json velkor would
# read cannot be read: the user's settings would be ignored, so the run stops with its error
# rather than fall back to the demo.
found=0
reason=$("$programs/velkor-demo-data" --find-game-data "${config[@]}" 2>&1 >/dev/null) || found=$?
if ((found > 1)); then
  echo "scripts/play.sh: ${reason#velkor-demo-data: }; mend it or move it away (without a config.json the generated demo installation is started)" >&2
  exit 1
fi
if ((${#level[@]})); then
  echo "Starting level 0 directly (--set_level 0); when it ends the level map offers the next. Close the window to end."
fi
if ((found == 0)); then
  exec "$programs/velkor" "${level[@]}" "$@"
fi

demo="$HOME/velkor-demo"
"$programs/velkor-demo-data" "$demo" >/dev/null
echo "No game data found: starting velkor on generated demo data in $demo (${reason#velkor-demo-data: no game data: }; to play the 1995 game, set gameFolder and cdFolder in \$HOME/velkor/config.json to your copy of GLOAMRE and CD_Files)."
exec "$programs/velkor" --config_file_path "$demo/config.json" skipscreens "${level[@]}" "$@"
