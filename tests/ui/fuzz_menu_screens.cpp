// The menu screen data file under libFuzzer: fuzzed bytes go into chosen pieces of an
// otherwise empty HSCREEN0.DAT (plain or RNC-packed as they come), every menu screen is
// loaded from it, and its sprites and font glyphs are drawn into a guarded screen.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/process_exit.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/menus/menu_picture_sets.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/output/frame_output.h"
#include "engine/ui/output/screen_output.h"
#include "tests/support/menu_screen_file_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/fuzz_input.h"

namespace {

namespace P = MenuPieces;
// The pieces an input may fill; each is picked by one byte modulo the table's 25 entries and
// placed at its own offset in the file.
constexpr MenuScreenPiece kPieces[] = {
    P::kMainPalette,     P::kMainPicture,   P::kMainSpriteDat,      P::kMainSpriteTab,
    P::kSetupPalette,    P::kSetupPicture,  P::kSetupSpriteDat,     P::kSetupSpriteTab,
    P::kMapSpriteDat,    P::kMapSpriteTab,  P::kPanelPicture,       P::kPanelPalette,
    P::kLevelMapPicture, P::kMapPalette,    P::kMenuFontDat,        P::kMenuFontTab,
    P::kShadeTable,      P::kLevelMapPiece, P::kMirrorFramePicture, P::kCreditsPicture,
    P::kCreditsPalette,  P::kMapFontDat,    P::kMapFontTab,         P::kMapSecondFontDat,
    P::kMapSecondFontTab};
constexpr uint8_t kScreens[] = {kMainMenuScreen, kLevelMapScreen, kSetupScreen,
                                kPanelScreen,    kSaveScreen,     kCreditsScreen};

// Draws 320 menu sprites at positions that wrap at 600 and 440, then 128 font glyphs along row 200
// four pixels apart, and aborts if any write left the guarded screen.
void DrawLoadedSet(GuardedTarget& screen) {
  for (int i = 0; i < 320; ++i) {
    DrawSprite(static_cast<int16_t>(i % 600), static_cast<int16_t>(i % 440), MenuSprite(i), 1);
  }
  for (int c = 0; c < 128; ++c) {
    DrawSprite(static_cast<int16_t>(c * 4), 200, MenuFont[c], 1);
  }
  CheckGuards(screen, "menu picture set");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempDir dir;
  FuzzReader in{data, size};
  MenuScreenFileWriter file;
  // The file is padded to this piece's end, so every listed offset lies inside it even when no
  // piece gets bytes.
  file.PadTo(P::kMapSecondFontTab.offset + P::kMapSecondFontTab.length);
  // From 0 to 5 pieces, the count taken from one byte modulo 6.
  for (int pieces = in.Byte() % 6; pieces > 0; --pieces) {
    const MenuScreenPiece& piece = kPieces[in.Byte() % std::size(kPieces)];
    // The length is the smallest of a word from the input, the piece's length and the bytes left
    // after that word; for example a word of 1000, a piece of 600 and 300 bytes left give 300.
    const size_t length = std::min<size_t>({in.Word(), piece.length, size - in.pos});
    file.Place(piece.offset, std::vector<uint8_t>(data + in.pos, data + in.pos + length));
    // Skipping the placed bytes keeps the next piece's choice byte after them and keeps pos at or
    // below size.
    in.pos += length;
  }
  file.WriteTo(dir.str() + "/" + kMenuScreenFile);

  UnderHarness = true;
  SetSleepHook([](unsigned) {});
  SetFrameOutput({[](const uint8_t*) {}, [](const char*, uint8_t*) {}});
  ResolvedCdFolder = dir.str();
  GuardedTarget screen(640, 480);
  ScopedDrawTarget target(screen.pixels(), screen.size(), 640, 480);
  ScreenMode = 8;
  // Each screen is loaded from the same file and drawn before the next load.
  for (uint8_t menu : kScreens) {
    LoadMenuPictureSet(kMenuScreenMode, menu);
    DrawLoadedSet(screen);
  }
  ForgetMenuPictureSet();
  return 0;
}
