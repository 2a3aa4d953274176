// The film player under libFuzzer: the input is a film file, played into a guarded 320 x 200
// screen with room for the subtitle strip, its script opening the strip and showing a text;
// no frame waits (delay 0) and presents go nowhere.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/process_exit.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/film/film_player.h"
#include "engine/ui/frontend/config_dat.h"
#include "engine/ui/output/frame_output.h"
#include "engine/ui/output/screen_output.h"
#include "tests/support/resource_tree.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/fuzz_input.h"

namespace {

constexpr MovieEvent kScript[] = {{0, 'A', 0},  {0, 'V', 0}, {0, 'W', 0},
                                  {0, 'U', 16}, {3, 'Y', 0}, {-1, 0, kMovieScriptEnd}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempDir dir;
  const std::string path = ResourceTree(dir.path()).Write("FILM.DAT", {data, data + size});
  UnderHarness = true;
  SetSleepHook([](unsigned) {});
  SetFrameOutput({[](const uint8_t*) {}, [](const char*, uint8_t*) {}});
  GuardedTarget screen(320, 260);
  ScopedDrawTarget target(screen.pixels(), screen.size(), 320, 200);
  ScreenMode = 1;
  SubtitlesEnabled = 1;
  PlayMovie(1, kScript, path.c_str());
  ClearSubtitleState();
  CheckGuards(screen, "film");
  return 0;
}
