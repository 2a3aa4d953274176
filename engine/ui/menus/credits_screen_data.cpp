// What the end credits and the multiplayer result share: their pieces of the menu screen data
// (two fonts, a palette, a background), the frame's presentation and the wait for input.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/shell/core/process_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/menus/front_end.h"
#include "engine/ui/menus/level_select_map.h"
#include "engine/ui/menus/menu_picture_sets.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/menus/result_screens.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"

namespace {

// The background unpacks to a whole 640 x 480 screen.
constexpr std::size_t kBackgroundRoom = std::size_t{640} * 480;
// DrawLine hands these to DrawTextBox as the left and right edges of every credit line.
constexpr int kTextLeft = 10;
constexpr int kTextRight = 620;
// Used only by the first Present, which fades MenuPalette in with them before setting it.
constexpr uint8_t kFadeInSteps = 32;
constexpr int32_t kFadeStepMs = 10;
// A drain gives up after this many reads, so input that never stops cannot hold the screen.
constexpr int kMaxDrainReads = 1000;

// Zeroes ScreenTargetBytes bytes, so the screen shows palette index 0; without a screen buffer
// nothing happens.
void ClearScreen() {
  if (ScreenBuffer != nullptr) {
    std::memset(ScreenBuffer, 0, ScreenTargetBytes());
  }
}

}  // namespace

// The global font pointers are saved first because they are then pointed into this object's glyph
// vectors; the destructor puts them back. Input is drained and cleared last so a press made before
// the screen does not count.
CreditsScreenData::CreditsScreenData() : savedFont_(MenuFont), savedSecondFont_(MenuSecondFont) {
  MenuPalette = GamePalette;
  CloseScreenDataFile();
  ClearScreen();
  PresentMenuFrame();
  ReadPieces();
  // The credits font's glyph of character c is its TAB's entry c + 1.
  BuildGlyphs(font_, 1);
  // The second font's glyph c is its TAB's entry c.
  BuildGlyphs(secondFont_, 0);
  MenuFont = font_.glyphs.data();
  MenuSecondFont = secondFont_.glyphs.data();
  DrainMenuInput();
  SetPointerSprite(PointerSprite(0));
  MenuKey = MenuKeyPress{};
  MenuButtons = 0;
}

CreditsScreenData::~CreditsScreenData() {
  MenuFont = savedFont_;
  MenuSecondFont = savedSecondFont_;
}

// All six pieces come from the one menu screen file; the palette is read as a raw chunk of
// kEndScreenPalette's offset and length into MenuPalette, bounded by kGamePaletteBytes, and the
// background is given kBackgroundRoom bytes of room.
void CreditsScreenData::ReadPieces() {
  namespace P = MenuPieces;
  const std::string path = MenuScreenFilePath();
  ReadScreenPiece(path.c_str(), font_.dat, P::kMapFontDat);
  ReadScreenPiece(path.c_str(), font_.tab, P::kMapFontTab);
  ReadScreenPiece(path.c_str(), secondFont_.dat, P::kMapSecondFontDat);
  ReadScreenPiece(path.c_str(), secondFont_.tab, P::kMapSecondFontTab);
  ReadScreenChunk(path.c_str(), {MenuPalette, kGamePaletteBytes}, P::kEndScreenPalette.offset,
                  P::kEndScreenPalette.length);
  ReadScreenPiece(path.c_str(), background_, P::kEndScreenPicture, kBackgroundRoom);
  CloseScreenDataFile();
}

// Refills the glyph table with kMenuSpriteCapacity empty descriptors and reads the TAB from entry
// firstEntry on: with 1, entry 0 is skipped, so TAB entry c + 1 lands in glyph c. The clamp turns
// a short TAB into an empty range rather than a pointer past its end.
void CreditsScreenData::BuildGlyphs(Font& font, std::size_t firstEntry) {
  font.glyphs.assign(kMenuSpriteCapacity, SpriteDescriptor{});
  const std::size_t skip = std::min(firstEntry * kTabEntryBytes, font.tab.size());
  uint8_t* tabBegin = font.tab.data() + skip;
  uint8_t* tabEnd = font.tab.data() + font.tab.size();
  uint8_t* dat = font.dat.data();
  SpriteDescriptor* glyphs = font.glyphs.data();
  const std::size_t datBytes = font.dat.size();
  SpriteSetEntry list[2] = {
      {&tabBegin, &tabEnd, &dat, &glyphs, &datBytes, kMenuSpriteCapacity},
      {&SpriteListEnd, nullptr, nullptr, nullptr, nullptr, 0},
  };
  sub_6EB90(list);
}

// Copies the smaller of the picture and the screen, so a short picture leaves the rest of the
// screen as it was.
void CreditsScreenData::DrawBackground() const {
  if (ScreenBuffer != nullptr) {
    std::memcpy(ScreenBuffer, background_.data(),
                std::min(background_.size(), ScreenTargetBytes()));
  }
}

// Glyph 65's height plus two, read through MenuFont, so it follows whichever font the globals
// point at.
int CreditsScreenData::LineStep() const { return MenuFont[65].height + 2; }

void CreditsScreenData::DrawLine(const char* text, int y) const {
  DrawTextBox(text, kTextLeft, kTextRight, y, kShadedMenuBox,
              NearestPaletteColour(MenuPalette, 63, 63, 63), 0);
}

// Only the first call fades in and sets MenuPalette; later calls just present.
void CreditsScreenData::Present() {
  if (firstFrame_) {
    firstFrame_ = false;
    FadePalette(MenuPalette, kFadeInSteps, 0, kFadeStepMs);
    SetPalette(MenuPalette);
  }
  PresentMenuFrame();
}

bool MenuInputGiven() { return MenuKey.scanCode != 0 || MenuButtons != 0; }

void DrainMenuInput() {
  for (int i = 0; i < kMaxDrainReads; ++i) {
    ReadMenuInput();
    if (!MenuInputGiven()) {
      return;
    }
  }
}

void CloseCreditsScreen() {
  ClearScreen();
  PresentMenuFrame();
  DrainMenuInput();
  MenuKey = MenuKeyPress{};
}
