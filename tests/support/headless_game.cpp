#include "tests/support/headless_game.h"

#include <optional>

#include "engine/platform/ail_emulation.h"
#include "engine/platform/music.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/game_main.h"
#include "engine/shell/lifecycle_calls.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/ui.h"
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
// Nobody sits at the menus of a game run here: the match the command line chose passes
// through the front end, a later one ends the game as a player quitting there would.
void NobodyAtTheMenus(bool skipMenus) {
  if (skipMenus) {
    MenusAndIntros(true);
  } else {
    LocalPlayerRecord().byte_0x004_2BE0_11234 = 1;
  }
}

bool FrontEndScripted() {
  const auto* call = Lifecycle().menusAndIntros.target<void (*)(bool)>();
  return call == nullptr || *call != &MenusAndIntros;
}
}  // namespace

HeadlessGame::HeadlessGame() {
  ResetSound();
  StartupDone = 0;
  ConfigGlobals = ConfigGlobalsRecord{};
  std::vector<std::string> args = {"velkor"};
  auto argv = ArgvOf(args);
  ParseCommandLineOptions(static_cast<int>(argv.size()), argv.data());
  InitLogging(HeadlessGameLogLevel());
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
  // The front end starts as in a new process, with the test's own script when it has one.
  FrontEndStep = 0;
  FrontEndDone = 0;
  MainMenuFirstVisit = 1;
  std::optional<ScopedLifecycleCalls> menus;
  if (!FrontEndScripted()) {
    menus.emplace(LifecycleCalls{.menusAndIntros = NobodyAtTheMenus});
  }
  return GameMain(static_cast<int>(argv.size()), argv.data());
}
