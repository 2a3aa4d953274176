#include "tests/support/headless_game.h"

#include "engine/platform/ail_emulation.h"
#include "engine/platform/music.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/game_main.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/platform_session.h"

namespace {
std::vector<char*> ArgvOf(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& a : args) {
    argv.push_back(a.data());
  }
  return argv;
}

// The sound layer starts once a process: each game here starts it afresh, from the drivers
// and banks of its own tree, at the quality the process's work block set.
void ResetSound() {
  const uint16_t quality = SoundQualityCode;
  ResetSoundForTests();
  ResetMusicForTests();
  SoundQualityCode = quality;
}
}  // namespace

HeadlessGame::HeadlessGame() {
  ResetSound();
  StartupDone = 0;
  ConfigGlobals = ConfigGlobalsRecord{};
  std::vector<std::string> args = {"velkor"};
  auto argv = ArgvOf(args);
  ParseCommandLineOptions(static_cast<int>(argv.size()), argv.data());
  InitLogging(0);
  AllocateProcessBuffers();
  // The window opens on SDL's dummy driver with debug fonts of our own.
  DefaultToDummyDrivers();
  WriteCodedDebugFonts(cwd_.str());
}

HeadlessGame::~HeadlessGame() {
  ResetSound();
  ShutdownPlatform();  // a run that ended by an exit left it started
  ResetPlatformGlobals();
  FreeProcessBuffers();
}

int HeadlessGame::Run(std::vector<std::string> args) {
  args.insert(args.begin(), "velkor");
  auto argv = ArgvOf(args);
  ParseCommandLineOptions(static_cast<int>(argv.size()), argv.data());
  return GameMain(static_cast<int>(argv.size()), argv.data());
}
