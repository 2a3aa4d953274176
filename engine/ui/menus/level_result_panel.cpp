// The result panel of a finished level on the level map: its name, four percentages and the
// time taken, in a frame of menu sprites over a darkened band.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/level_results.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/frontend/config_dat.h"
#include "engine/ui/menus/level_select_map.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"

namespace {

constexpr int kMenuScene = 0;
constexpr int kTileSprite = 275;
constexpr int kSideSprite = 274;
// The shade table holds 256 bytes per row, one for each palette index. Row 18 gives the
// replacement index for each pixel.
constexpr int kShadeRow = 18;
constexpr int kPanelTop = 50;
constexpr int kPanelRows = 12;
// Screen rows are 640 bytes apart. DarkenRows clips its columns to this width.
constexpr int kRowPitch = 640;
constexpr int kCellGlyph = 65;
constexpr int kRows = 4;
constexpr int kTimeRow = 6;

struct PanelTexts {
  std::string title;
  const char* labels[kRows];
  const char* timeLabel;
};

// When LanguageNumber is 2, two labels use fixed strings instead of game text.
PanelTexts TextsOf(int level) {
  PanelTexts texts;
  // mend: a level number past the name table read beyond it; such a level has no name.
  texts.title = level < kLevelNames ? LevelNames[level] : "";
  const bool fixedLabels = LanguageNumber() == 2;
  texts.labels[0] = GameText(386);
  texts.labels[1] = fixedLabels ? "Hit Accuracy" : GameText(385);
  texts.labels[2] = GameText(384);
  texts.labels[3] = fixedLabels ? "Mana Collected" : GameText(377);
  texts.timeLabel = GameText(394);
  return texts;
}

// Campaign levels read LevelResultTable directly. A bonus level uses the result at the same index
// as its BonusLevelTable entry. An unmatched level gets an all-zero record, so it shows 0% and
// 00:00:00.
LevelResultRecord ResultsOf(int level) {
  if (level < kCampaignLevels) {
    return LevelResultTable[level];
  }
  for (int i = 0; i < kBonusLevels && BonusLevelTable[i].state != 0; ++i) {
    if (BonusLevelTable[i].bonusLevel == level) {
      return BonusLevelResults[i];
    }
  }
  return LevelResultRecord{};
}

// Counts characters, not pixels, across the title, the four labels and the time label.
std::size_t LongestText(const PanelTexts& texts) {
  std::size_t longest = std::max(texts.title.size(), std::strlen(texts.timeLabel));
  for (const char* label : texts.labels) {
    longest = std::max(longest, std::strlen(label));
  }
  return longest;
}

// Darkens `width` pixels of each of `rows` rows from (x, y) through the shade table's row 18.
void DarkenRows(int x, int y, int width, int rows) {
  if (MenuShadeTable == nullptr || ScreenBuffer == nullptr || width <= 0) {
    return;
  }
  const uint8_t* shade = MenuShadeTable + kShadeRow * 256;
  // Each pixel offset is checked against the target's size, so rows below the screen are skipped.
  // Rows above 0 and columns outside 0 to 639 are also skipped.
  const auto limit = static_cast<int64_t>(ScreenTargetBytes());
  const int left = std::max(x, 0);
  const int right = std::min(x + width, kRowPitch);
  for (int row = std::max(y, 0); row < y + rows; ++row) {
    for (int column = left; column < right; ++column) {
      const int64_t at = int64_t{row} * kRowPitch + column;
      if (at < limit) {
        ScreenBuffer[at] = shade[ScreenBuffer[at]];
      }
    }
  }
}

// Draws whole tiles until width is covered, so the last tile can overrun unless width is a
// multiple of the tile width.
void TileRow(int x0, int width, int y, const SpriteDescriptor& tile) {
  for (int x = 0; x < width; x += tile.width) {
    DrawSprite(static_cast<int16_t>(x0 + x), static_cast<int16_t>(y), tile, 1);
  }
}

// Draws a top tile row, then twelve rows with side pieces and a darkened inside, then a bottom
// tile row. A zero tile width returns early, since TileRow would never advance with it.
void DrawFrame(int x0, int width) {
  const SpriteDescriptor& tile = MenuSprite(kTileSprite);
  const SpriteDescriptor& side = MenuSprite(kSideSprite);
  if (tile.width == 0) {
    return;
  }
  TileRow(x0, width, kPanelTop, tile);
  int y = kPanelTop + tile.height;
  for (int row = 0; row < kPanelRows; ++row, y += side.height) {
    DrawSprite(static_cast<int16_t>(x0), static_cast<int16_t>(y), side, 1);
    DarkenRows(x0 + side.width, y, width - 2 * side.width, side.height);
    DrawSprite(static_cast<int16_t>(x0 + width - side.width), static_cast<int16_t>(y), side, 1);
  }
  TileRow(x0, width, y, tile);
}

void DrawLine(const char* label, const std::string& value, int x0, int width, int valueColumns,
              int y) {
  // The label is indented two glyphs. The value starts valueColumns glyphs before the right edge:
  // 8 for a percentage and 14 for the clock.
  const int glyph = MenuFont[kCellGlyph].width;
  DrawMenuString(label, static_cast<uint16_t>(x0 + 2 * glyph), static_cast<uint16_t>(y), 0);
  DrawMenuString(value.c_str(), static_cast<uint16_t>(x0 + width - valueColumns * glyph),
                 static_cast<uint16_t>(y), 0);
}

// Pads to three digits, so 7 becomes "  7%".
std::string Percent(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%3d%%", value);
  return text;
}

// For example, 3725 seconds gives "01:02:05".
std::string Clock(int32_t seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

}  // namespace

void DrawLevelResultPanel(int16_t level) {
  ShellServices.publishScene(kMenuScene);
  if (level < 0 || MenuFont == nullptr) {
    return;
  }
  const PanelTexts texts = TextsOf(level);
  const LevelResultRecord results = ResultsOf(level);
  const SpriteDescriptor& cell = MenuFont[kCellGlyph];
  // The width is twice the longest text measured in cells. For 20 characters in an 8-pixel cell,
  // that is 320, so x0 is 160. x0 is fixed before rounding up to whole tiles, so the panel grows
  // to the right; with a 48-pixel tile, 320 becomes 336.
  int width = static_cast<int>(LongestText(texts)) * cell.width * 2;
  const int x0 = 320 - width / 2;
  const int tileWidth = MenuSprite(kTileSprite).width;
  if (tileWidth != 0 && width % tileWidth != 0) {
    width = (width / tileWidth + 1) * tileWidth;
  }
  DrawFrame(x0, width);

  const int sideWidth = MenuSprite(kSideSprite).width;
  const int top = 2 * sideWidth + kPanelTop;
  DrawMenuStringCentred(texts.title.c_str(), static_cast<uint16_t>(x0 + cell.width),
                        static_cast<uint16_t>(x0 + width), static_cast<uint16_t>(top), 0);
  const int32_t values[kRows] = {results.spellsCollected, results.hitAccuracy,
                                 results.creaturesKilled, results.manaCollected};
  for (int i = 0; i < kRows; ++i) {
    // Row i sits at top + 7 + (i+1) cell heights, and the time sits at row 6, which leaves row 5
    // blank.
    DrawLine(texts.labels[i], Percent(values[i]), x0, width, 8, top + 7 + (i + 1) * cell.height);
  }
  DrawLine(texts.timeLabel, Clock(results.seconds), x0, width, 14,
           top + 7 + kTimeRow * cell.height);
}
