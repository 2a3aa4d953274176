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

struct Piece {
  uint32_t offset;
  uint32_t bytes;
};
constexpr Piece kFontDat = {1458684, 1214};
constexpr Piece kFontTab = {1459898, 589};
constexpr Piece kSecondFontDat = {1460487, 1191};
constexpr Piece kSecondFontTab = {1461678, 543};
constexpr Piece kPalette = {1543007, 768};
constexpr Piece kBackground = {1463629, 79378};
// The background unpacks to a whole 640 x 480 screen.
constexpr std::size_t kBackgroundRoom = std::size_t{640} * 480;
constexpr int kTextLeft = 10;
constexpr int kTextRight = 620;
constexpr uint8_t kFadeInSteps = 32;
constexpr int32_t kFadeStepMs = 10;
// A drain gives up after this many reads, so input that never stops cannot hold the screen.
constexpr int kMaxDrainReads = 1000;

void ReadPiece(const std::string& path, std::vector<uint8_t>& into, Piece piece, std::size_t room) {
  into.assign(std::max<std::size_t>(room, piece.bytes), 0);
  ReadScreenChunk(path.c_str(), into.data(), piece.offset, piece.bytes);
}

void ClearScreen() {
  if (ScreenBuffer != nullptr) {
    std::memset(ScreenBuffer, 0, ScreenTargetBytes());
  }
}

}  // namespace

CreditsScreenData::CreditsScreenData() : savedFont_(MenuFont), savedSecondFont_(MenuSecondFont) {
  MenuPalette = GamePalette;
  ReadScreenChunk(nullptr, nullptr, 0, 0);
  ClearScreen();
  PresentMenuFrame();
  ReadPieces();
  // The credits font's glyph of character c is its TAB's entry c + 1.
  BuildGlyphs(font_, 1);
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

void CreditsScreenData::ReadPieces() {
  const std::string path = MenuScreenFilePath();
  ReadPiece(path, font_.dat, kFontDat, 0);
  ReadPiece(path, font_.tab, kFontTab, 0);
  ReadPiece(path, secondFont_.dat, kSecondFontDat, 0);
  ReadPiece(path, secondFont_.tab, kSecondFontTab, 0);
  ReadScreenChunk(path.c_str(), MenuPalette, kPalette.offset, kPalette.bytes);
  ReadPiece(path, background_, kBackground, kBackgroundRoom);
  ReadScreenChunk(nullptr, nullptr, 0, 0);
}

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

void CreditsScreenData::DrawBackground() const {
  if (ScreenBuffer != nullptr) {
    std::memcpy(ScreenBuffer, background_.data(),
                std::min(background_.size(), ScreenTargetBytes()));
  }
}

int CreditsScreenData::LineStep() const { return MenuFont[65].height + 2; }

void CreditsScreenData::DrawLine(const char* text, int y) const {
  DrawTextBox(text, kTextLeft, kTextRight, y, kShadedMenuBox,
              NearestPaletteColour(MenuPalette, 63, 63, 63), 0);
}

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
