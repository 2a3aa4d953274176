// Language-file bytes under libFuzzer: the file goes through the load by number and the
// language screen's two loaders, all 471 texts are read, and the two pictures are drawn
// into a guarded target. The picture buffer is exactly 4,785 bytes, so a read or write
// past it is reported.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/frontend/language_file.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"
#include "tests/support/guarded_target.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/fuzz_input.h"

namespace {

std::size_t ReadAllTexts() {
  std::size_t total = 0;
  for (int n = 0; n < kGameTextCount; ++n) {
    total += std::strlen(GameText(n));
  }
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempDir dir;
  dir.Write("LANGUAGE/L5.TXT", std::vector<uint8_t>(data, data + size));
  ResolvedCdFolder = dir.str();
  ConfigGlobals.cdFolder = dir.str();
  ScreenMode = (size & 1) ? 1 : 8;

  LoadLanguageTexts(5);
  ReadAllTexts();
  auto pictures = std::make_unique<uint8_t[]>(kLanguageTextOffset);
  uint8_t* tabStart = nullptr;
  uint8_t* tabEnd = nullptr;
  SpriteDescriptor descriptors[kLanguagePictures] = {};
  LoadLanguageFile(tabStart, tabEnd, pictures.get(), "L5.TXT", descriptors);
  ReadAllTexts();
  LoadNextLanguageFile(tabStart, tabEnd, pictures.get(), "L5.TXT", descriptors);
  ReadAllTexts();

  GuardedTarget screen(640, 480);
  {
    ScopedDrawTarget target(screen.pixels(), screen.size(), 640, 480);
    DrawSprite(263, 134, descriptors[0], 1);
    DrawSprite(10, 10, descriptors[1], 2);
  }
  CheckGuards(screen, "language picture");
  ClearGameTexts();
  return 0;
}
