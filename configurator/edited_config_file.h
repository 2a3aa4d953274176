#pragma once
// Which config.json the configurator edits: the one the game it starts reads. That is the
// file the game finds by itself (in HOME, else beside the programs) until the user has taken
// the generated demo installation in its place, when it is the demo's own config.json, which
// the game is then started with.
#include <string>

#include "configurator/game_launch.h"
#include "settings/config.h"

// `$HOME/velkor-demo`, where the demo installation is written; "" without HOME.
std::string DemoInstallationFolder();
// Its config.json; "" without HOME.
std::string DemoConfigFile();

// Asks velkor-demo-data in `folder` whether the game finds its data with `config` (its own
// choice of config.json when empty). Code 0: found; 1: no data; 2: the config.json cannot be
// read; anything else: the check could not run.
ProgramRun CheckGameData(const std::string& folder, const std::string& config);

// The file to edit at start-up, the configurator's own folder being `folder`: the demo's
// config.json where it exists and the game's own choice finds no data (the user took the demo
// before), else the game's own choice, or where the first save creates it.
std::string EditedConfigFile(const std::string& folder);

// The settings saved in `from`'s active profile go into `into`'s: every member but the
// profile's name and activity and its game and CD folders, which stay `into`'s. Nothing
// without an active profile in `from`. Throws the JSON library's type errors as the writers do.
void CarrySettings(Config& from, Config& into);
