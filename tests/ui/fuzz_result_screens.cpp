// The end credits' and the multiplayer result's pieces of the menu screen data under
// libFuzzer: the input's first bytes stand for the two fonts (their DATs and TABs back to
// back), the rest is the result text; both screens draw a few frames into a guarded screen
// and end on a key.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_exit.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/menus/result_screens.h"
#include "engine/ui/output/screen_output.h"
#include "tests/support/guarded_target.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/fuzz_input.h"

namespace {

// Where the two fonts lie in the menu screen data, and the data's size (up to the palette's
// end).
constexpr uint32_t kFontsAt = 1458684;
constexpr std::size_t kFontsBytes = 1214 + 589 + 1191 + 543;
constexpr std::size_t kScreenDataBytes = 1543007 + 768;

uint32_t Clock = 0;
int Reads = 0;

std::string WriteScreenData(const TempDir& dir) {
  const std::string path = dir.MakeDir("CD/DATA/SCREENS") + "/HSCREEN0.DAT";
  std::ofstream(path, std::ios::binary)
      .write(std::string(kScreenDataBytes, '\1').data(),
             static_cast<std::streamsize>(kScreenDataBytes));
  return path;
}

void SetUp(const TempDir& dir) {
  Log().set_level(spdlog::level::off);
  UnderHarness = true;
  SetSleepHook([](unsigned) {});
  ResolvedCdFolder = dir.str() + "/CD";
  MenuHooks.menuTime.Set([] { return Clock += 50; });
  MenuHooks.clearMenuInput.Set([] { MenuButtons = 0; });
  // A key on every third read: the drains end, the screens show a frame or two.
  MenuHooks.readMenuInput.Set([] {
    MenuButtons = 0;
    MenuKey = MenuKeyPress{++Reads % 3 == 0 ? uint8_t{57} : uint8_t{0}, 0};
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempDir dir;
  static const std::string path = [] {
    SetUp(dir);
    return WriteScreenData(dir);
  }();
  const std::size_t fontBytes = std::min(size, kFontsBytes);
  std::string fonts(kFontsBytes, '\0');
  std::copy(data, data + fontBytes, fonts.begin());
  {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(kFontsAt);
    file.write(fonts.data(), static_cast<std::streamsize>(fonts.size()));
  }
  MatchResultText.assign(reinterpret_cast<const char*>(data) + fontBytes, size - fontBytes);

  ScreenMode = size % 2 == 0 ? 8 : 1;
  GuardedTarget screen(640, 480);
  {
    ScopedDrawTarget target(screen.pixels(), screen.size(), 640, 480);
    Reads = 0;
    EndCreditsScreen();
    Reads = 0;
    NetworkResultScreen();
  }
  CheckGuards(screen, "result screens");
  return 0;
}
