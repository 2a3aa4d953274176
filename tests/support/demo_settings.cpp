#include "tests/support/demo_settings.h"

#include "tests/support/config_file_builder.h"

namespace fs = std::filesystem;

Config::Settings DemoSettings(const fs::path& dir) {
  Config::Settings settings;
  settings.name = "demo";
  settings.paths.gameFolder = (dir / "GLOAMRE").string();
  settings.paths.cdFolder = (dir / "CD_Files").string();
  settings.graphics.startWindowed = true;
  settings.game.maxGameFps = kDemoFrameRate;
  // The music is the MUSIC.DAT bank's; the tree has no folder of OGG tracks.
  settings.sound.oggMusic = false;
  // The hands cast on the left and the right button (the profile's own choice is the middle
  // one for the right hand, which a two-button mouse lacks).
  settings.controls.mouse.spellLeft = kDemoLeftHandButton;
  settings.controls.mouse.spellRight = kDemoRightHandButton;
  return settings;
}

std::string DemoConfigJson(const fs::path& dir) {
  return ConfigFileBuilder().Profile(DemoSettings(dir)).Text();
}
