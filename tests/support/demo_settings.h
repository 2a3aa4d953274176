#pragma once
// The config.json of the demo installation: its one profile, which names the tree's folders.
// Apart from the tree's data, so that a stand-in for the demo tool writes the same file
// without the engine.
#include <filesystem>
#include <string>

#include "settings/config.h"

// The frame-rate limit of the demo profile: the game keeps to it, windowed.
inline constexpr int kDemoFrameRate = 30;
// The mouse buttons (SDL's numbers) that cast the spells of the left and the right hand.
inline constexpr int kDemoLeftHandButton = 1, kDemoRightHandButton = 3;
// The profile of a tree in `dir` (an absolute folder): "demo", whose game and CD folders are
// dir/GLOAMRE and dir/CD_Files, windowed at kDemoFrameRate, with the tree's own music, the
// hands' spells on the left and the right mouse button.
Config::Settings DemoSettings(const std::filesystem::path& dir);
// The config.json of a tree in `dir`: DemoSettings(dir) as its one active profile.
std::string DemoConfigJson(const std::filesystem::path& dir);
