// The options list of the run command's level in both screen sizes, as a player meets it: the
// list opened, its "Screen size" row chosen for the 320 x 200 screen and chosen again for the
// 640 x 480 one. Each label, drawn alone, lights pixels inside its row of the list's box (and
// the OK button's label inside the button), and at about the size the list lays it out for:
// 8 units of the 640 x 480 layout a character.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/shell/core/player_records.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/in_game_options.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/ui/ui.h"
#include "tests/shell/demo_levels_fixture.h"

namespace {

constexpr uint8_t kScreenSizeOption = 16;
constexpr int kOpenTurn = 10, kLowResTurn = 11, kLowResLook = 13, kHighResTurn = 14;
constexpr int kHighResLook = 16;
constexpr uint16_t kLowResMode = 1;
// The list's layout in 640 x 480 units.
constexpr int kListTop = 67;
constexpr int kRowHeight = 18;
constexpr int kLabelDrop = 2;
constexpr int kRows = 17;
constexpr int kOkWidth = 82;
constexpr int kOkTop = kListTop + 310;
constexpr int kLaidOutCharWidth = 8;

// The pixels `text` lights when it is drawn alone on the screen (which is put back).
ScreenArea LitBy(const char* text, int16_t x, int16_t y, uint8_t colour, uint8_t scale) {
  const int width = ScreenWidth;
  const int height = ScreenHeight;
  const std::size_t bytes = std::size_t(width) * height;
  const std::vector<uint8_t> saved(ScreenBuffer, ScreenBuffer + bytes);
  const auto background = static_cast<uint8_t>(colour ^ 0xFF);
  std::fill_n(ScreenBuffer, bytes, background);
  DrawString(text, x, y, colour, scale);
  ScreenArea lit{width, height, 0, 0};
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      if (ScreenBuffer[std::size_t(row) * width + column] != background) {
        lit = {std::min(lit.left, column), std::min(lit.top, row), std::max(lit.right, column + 1),
               std::max(lit.bottom, row + 1)};
      }
    }
  }
  std::copy(saved.begin(), saved.end(), ScreenBuffer);
  return lit;
}

// One label as the frame drew it: where its pixels lie, the box it belongs in and the width
// the list gave it, in the screen's pixels.
struct Label {
  std::string text;
  ScreenArea lit;
  ScreenArea box;
  int laidOutWidth = 0;
};

// The labels of one frame of the open list, in drawing order: the 17 rows, then OK.
std::vector<Label> LabelsOfTheList() {
  std::vector<Label> labels;
  const int halving = ScreenMode == kLowResMode ? 2 : 1;
  const int left = (640 - MenuWidth) / 2;
  const int okLeft = left + (MenuWidth - kOkWidth) / 2;
  bool inList = false;  // other layers write with the same service
  ScopedFrameCalls calls(
      {.drawOptionsMenu =
           [&](uint8_t scale) {
             inList = true;
             DrawOptionsMenu(scale);
             inList = false;
           },
       .drawString =
           [&](const char* text, int16_t x, int16_t y, uint8_t colour, uint8_t scale) {
             if (!inList) {
               DrawString(text, x, y, colour, scale);
               return;
             }
             const int row = static_cast<int>(labels.size());
             const int top = row < kRows ? kListTop + kRowHeight * row : kOkTop;
             const ScreenArea box =
                 row < kRows ? ScreenArea{left, top, left + MenuWidth, top + kRowHeight}
                             : ScreenArea{okLeft, top, okLeft + kOkWidth, top + kRowHeight};
             EXPECT_EQ(y, top + kLabelDrop) << text;
             labels.push_back({text,
                               LitBy(text, x, y, colour, scale),
                               {box.left / halving, box.top / halving, box.right / halving,
                                box.bottom / halving},
                               kLaidOutCharWidth * static_cast<int>(std::strlen(text)) / halving});
           }});
  DrawGameFrame();
  return labels;
}

TEST_F(DemoLevelsTest, TheOptionsListsLabelsLieInsideItsRowsAtBothScreenSizes) {
  struct Look {
    const char* name;
    uint16_t mode = 0;
    std::vector<Label> labels;
  };
  Look lowRes{"320 x 200", 0, {}}, highRes{"640 x 480", 0, {}};
  RunLevel(0, kHighResLook + 1, [&](int turn) {
    PlayerRecord& local = LocalPlayerRecord();
    if (turn == kOpenTurn) {
      SetPlayerMenuState(local, kMenuOptions, false, 1);
    }
    // The level has switched to the configured 640 x 480 in its first frames.
    if ((turn == kLowResTurn && ScreenMode != kLowResMode) ||
        (turn == kHighResTurn && ScreenMode == kLowResMode)) {
      ToggleGameOption(kScreenSizeOption, false, true);
      UpdateOptionFlags();
    }
    for (Look* look : {&lowRes, &highRes}) {
      if (turn == (look == &lowRes ? kLowResLook : kHighResLook)) {
        look->mode = ScreenMode;
        look->labels = LabelsOfTheList();
        return;
      }
    }
    DrawGameFrame();
  });

  EXPECT_EQ(lowRes.mode, kLowResMode);
  EXPECT_NE(highRes.mode, kLowResMode);
  for (const Look& look : {lowRes, highRes}) {
    SCOPED_TRACE(look.name);
    ASSERT_EQ(look.labels.size(), std::size_t{kRows + 1});
    for (const Label& label : look.labels) {
      SCOPED_TRACE(label.text);
      const ScreenArea& lit = label.lit;
      ASSERT_FALSE(lit.Empty());
      EXPECT_GE(lit.left, label.box.left);
      EXPECT_LE(lit.right, label.box.right);
      EXPECT_GE(lit.top, label.box.top);
      EXPECT_LE(lit.bottom, label.box.bottom);
      EXPECT_GE(4 * (lit.right - lit.left), 3 * label.laidOutWidth) << "drawn at its size";
    }
  }
}

}  // namespace
