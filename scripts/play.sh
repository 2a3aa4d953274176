#!/usr/bin/env bash
# Installs the dependencies, builds the game and starts it with any options given. Without
# game data (no config.json naming a game folder that exists, no $HOME/velkor/GLOAMRE) it
# starts on a generated demo installation in $HOME/velkor-demo instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

programs=build/release/bin
config=()
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  [[ ${args[i]} == --config_file_path ]] && ((i + 1 < ${#args[@]})) && config=("${args[i + 1]}")
done
if "$programs/velkor-demo-data" --find-game-data "${config[@]}" >/dev/null; then
  exec "$programs/velkor" "$@"
fi

demo="$HOME/velkor-demo"
"$programs/velkor-demo-data" "$demo" >/dev/null
echo "No game data found: starting velkor on generated demo data in $demo (to play the 1995 game, set gameFolder and cdFolder in \$HOME/velkor/config.json to your copy of GLOAMRE and CD_Files)."
# The front end and the main loop are not built yet: skip the intro screens, start level 1.
exec "$programs/velkor" --config_file_path "$demo/config.json" skipscreens level 1 "$@"
