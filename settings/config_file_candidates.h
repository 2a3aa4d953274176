#pragma once
// Where config.json is looked for. The game, the harness and the editor take the first
// candidate that exists; the configurator edits that same file, so it changes what the game
// reads.
#include <string>
#include <vector>

// An explicit path (the --config_file_path option) is the only candidate when not empty.
// Otherwise: "$HOME/velkor/config.json" when HOME is set and not empty, then
// "<exeDir>/config.json".
std::vector<std::string> ConfigFileCandidates(const std::string& explicitPath,
                                              const std::string& exeDir);

// The first candidate that exists (as a file or a folder), or "" when none does. An
// existence test that fails for a reason other than "not found" throws
// std::filesystem::filesystem_error.
std::string FirstExistingConfigFile(const std::vector<std::string>& candidates);

// The file the configurator edits (unless the user took the demo installation in place of
// game data): the first existing candidate, else the first candidate (the home file, or the
// one beside the executable when HOME is unset), which a save then creates.
std::string ConfigFileToEdit(const std::string& exeDir);
