// What an upright image carries: a wizard's name label with its life bar (the 2D fills in a
// canaried screen, the name drawn with a font of solid 8 x 10 glyphs) and the help markers.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "engine/render/thing_sprite.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/output/level_palette.h"
#include "engine/ui/output/screen_output.h"
#include "tests/support/guarded_target.h"
#include "tests/support/sprite_book.h"
#include "tests/support/thing_world.h"

namespace {

constexpr uint8_t kBarBackground = 7;
constexpr int kSlot = 3;

// Puts back every global a label reads.
class LabelScene {
 public:
  LabelScene(int width = 640, int height = 480)
      : screen(width, height),
        second(width, height),
        scope_(screen.pixels(), screen.size(), uint32_t(width), uint32_t(height)),
        savedMode_(ScreenMode),
        savedFont_(CurrentFont),
        savedKind_(FontSetKind),
        savedWindow_(ViewWindow),
        savedFlags_(GameModeFlags[0]) {
    std::memcpy(savedColours_, PlayerColourTable, sizeof savedColours_);
    ScreenMode = 8;
    FontSetKind = 0;
    for (int c = 0; c < 256; ++c) {
      font_.Solid(c + 1, 8, 10);
    }
    CurrentFont = font_.data();
    ViewWindow = {40, 30, 560, 400};
    for (int i = 0; i < 24; ++i) {
      PlayerColourTable[i] = static_cast<uint8_t>(200 + i);
    }
    wizard_.playerColorIndex_0x38_56 = kSlot;
    thing.dword_0xA4_164x = &wizard_;
    thing.dword_0x4 = 100;
    thing.dword_0x8 = 50;
    SetName("ABCDEFGHIJ");
  }
  ~LabelScene() {
    StereoMode() = 0;
    SecondEyeBuffer = nullptr;
    SecondEyeBufferBytes = 0;
    ScreenMode = savedMode_;
    CurrentFont = savedFont_;
    FontSetKind = savedKind_;
    ViewWindow = savedWindow_;
    GameModeFlags[0] = savedFlags_;
    std::memcpy(PlayerColourTable, savedColours_, sizeof savedColours_);
  }

  void SetName(const char* name) {
    char* field = D41A0_0.array_0x2BDE[kSlot].WizardName_0x39f_2BFA_12157;
    std::memset(field, 0, 64);
    std::memcpy(field, name, std::strlen(name));
  }
  // Draws the label of an image whose corner is (x, y) in the view and whose width is 20:
  // the label's left edge lies at 40 + x + 10.
  void Draw(int x, int y, uint8_t background = kBarBackground) {
    DrawPlayerNameLabel({background, false}, thing, static_cast<uint16_t>(x),
                        static_cast<int16_t>(y), 20);
  }
  int Count(int row, uint8_t colour, const GuardedTarget& target) const {
    int n = 0;
    for (int x = 0; x < target.width(); ++x) {
      n += target.at(x, row) == colour ? 1 : 0;
    }
    return n;
  }
  // The first and last column and row that differ from 0: {x0, y0, x1, y1}; -1 for none.
  std::array<int, 4> Box(const GuardedTarget& target) const {
    std::array<int, 4> box{-1, -1, -1, -1};
    for (int y = 0; y < target.height(); ++y) {
      for (int x = 0; x < target.width(); ++x) {
        if (target.at(x, y) != 0) {
          box = {box[0] < 0 ? x : std::min(box[0], x), box[1] < 0 ? y : box[1],
                 std::max(box[2], x), y};
        }
      }
    }
    return box;
  }

  GuardedTarget screen;
  GuardedTarget second;
  Thing thing{};
  ThingWorld world_;

 private:
  ScopedDrawTarget scope_;
  SpriteBook font_;
  WizardRecord wizard_{};
  uint16_t savedMode_;
  SpriteDescriptor* savedFont_;
  uint32_t savedKind_;
  ViewWindowRecord savedWindow_;
  uint8_t savedFlags_;
  uint8_t savedColours_[24];
};

TEST(NameLabels, TenCharactersAtHalfLife) {
  LabelScene s;
  s.Draw(100, 100);
  const int left = 40 + 110;
  const int top = 30 + 100 - 20;
  // W = 84: the box 86 x 18, the bar 82 x 2 at row 14, half of it in the life colour.
  EXPECT_EQ(s.Box(s.screen), (std::array<int, 4>{left, top, left + 85, top + 17}));
  const uint8_t text = PlayerColourTable[kSlot * 3];
  EXPECT_EQ(s.Count(top + 14, text, s.screen), 41);
  EXPECT_EQ(s.Count(top + 14, kBarBackground, s.screen), 41);
  EXPECT_EQ(s.screen.at(left + 2, top + 14), text);
  // Frame: box 170, top and left edges 99, bottom and right edges 13 on a day level.
  EXPECT_EQ(s.screen.at(left + 2, top + 1), 99);
  EXPECT_EQ(s.screen.at(left, top + 8), 99);
  EXPECT_EQ(s.screen.at(left + 40, top + 17), 13);
  EXPECT_EQ(s.screen.at(left + 85, top + 8), 13);
  EXPECT_EQ(s.screen.at(left + 3, top + 12), 170);
  // The ten glyphs from 4 pixels right of the box's edge.
  EXPECT_EQ(s.Count(top + 5, text, s.screen), 80);
  EXPECT_EQ(s.screen.at(left + 4, top + 5), text);
  EXPECT_EQ(s.screen.at(left + 83, top + 5), text);
  EXPECT_TRUE(s.screen.GuardsIntact());
}

TEST(NameLabels, PlaceWidthAndLife) {
  struct Case {
    const char* name;
    int x;
    int32_t life, maxLife;
    int width;     // box width, 0: no label
    int lifeBar;   // pixels of the life colour in the bar's row
  };
  // XLimit = 40 + 560 - 4 = 596; the left edge is 50 + x.
  const Case cases[] = {
      {"20 before the limit: two characters", 526, 50, 100, 22, 9},
      {"no room for a character", 542, 50, 100, 0, 0},
      {"at the limit", 546, 50, 100, 0, 0},
      {"left of the view", -60, 50, 100, 0, 0},
      {"life above the maximum", 100, 400, 100, 86, 328},
      {"far above: up to the limit", 100, 1000, 100, 86, 596 - 150 - 4},
      {"maximum life 0: no life bar", 100, 50, 0, 86, 0},
      {"maximum -1 with life INT_MIN: no trap", 100, INT_MIN, -1, 86, 0},
      {"no life", 100, 0, 100, 86, 0},
  };
  for (const Case& c : cases) {
    LabelScene s;
    s.thing.dword_0x8 = c.life;
    s.thing.dword_0x4 = c.maxLife;
    s.Draw(c.x, 100);
    const std::array<int, 4> box = s.Box(s.screen);
    if (c.width == 0) {
      EXPECT_EQ(box[0], -1) << c.name;
      continue;
    }
    const int left = 50 + c.x;
    const int top = 110;
    EXPECT_EQ(box[0], left) << c.name;
    // The life bar may run past the box; the box's right edge is at W.
    EXPECT_EQ(s.screen.at(left + c.width - 1, top + 8), 13) << c.name;
    EXPECT_EQ(s.Count(top + 14, PlayerColourTable[kSlot * 3], s.screen), c.lifeBar) << c.name;
    EXPECT_TRUE(s.screen.GuardsIntact()) << c.name;
  }
}

TEST(NameLabels, ColoursByGameAndMapType) {
  struct Case {
    uint8_t multiplayer;
    uint8_t chosen;
    uint8_t mapType;
    int entry;
    uint8_t box, light, dark;
  };
  const Case cases[] = {
      {0x10, 1, 0, 2, 170, 99, 13}, {0x10, 8, 0, kSlot, 170, 99, 13},
      {0x00, 1, 1, kSlot, 51, 17, 59}, {0x00, 1, 2, kSlot, 51, 136, 59},
      {0x00, 1, 7, kSlot, 51, 136, 59},  // a map type past the records: the cave's colours
  };
  for (const Case& c : cases) {
    LabelScene s;
    GameModeFlags[0] = c.multiplayer;
    D41A0_0.array_0x2BDE[kSlot].dword_0x3E6_2BE4_12228.byte_0x1C0_448 = c.chosen;
    D41A0_0.str_2FECE.MapType = c.mapType;
    s.Draw(100, 100);
    EXPECT_EQ(s.screen.at(154, 115), PlayerColourTable[c.entry * 3]) << int{c.chosen};
    EXPECT_EQ(s.screen.at(153, 122), c.box) << int{c.mapType};
    EXPECT_EQ(s.screen.at(152, 111), c.light) << int{c.mapType};
    EXPECT_EQ(s.screen.at(190, 127), c.dark) << int{c.mapType};
  }
}

TEST(NameLabels, LowResolutionDoublesTheViewPoint) {
  LabelScene s(320, 200);
  ScreenMode = 1;
  ViewWindow = {40, 30, 560, 340};
  s.Draw(50, 60);
  // left = 40 + 2 x 60 = 160, top = 30 + 120 - 20 = 130, halved by the 2D drawing.
  const std::array<int, 4> box = s.Box(s.screen);
  EXPECT_EQ(box[0], 80);
  EXPECT_EQ(box[1], 65);
  EXPECT_TRUE(s.screen.GuardsIntact());
}

TEST(NameLabels, StereoLongNamesAndTheBarBackground) {
  {
    LabelScene s;  // stereo: the name again in the second eye, the fills only in the first
    StereoMode() = 1;
    SecondEyeBuffer = s.second.pixels();
    SecondEyeBufferBytes = s.second.size();
    s.Draw(100, 100);
    EXPECT_EQ(s.Count(115, PlayerColourTable[kSlot * 3], s.second), 80);
    EXPECT_TRUE(s.second.GuardsIntact());
  }
  {
    LabelScene s;  // stereo without a second buffer: drawn once
    StereoMode() = 1;
    s.Draw(100, 100);
    EXPECT_EQ(s.Count(115, PlayerColourTable[kSlot * 3], s.screen), 80);
  }
  {
    LabelScene s;  // a name filling its 64 bytes without an end: 31 characters
    std::memset(D41A0_0.array_0x2BDE[kSlot].WizardName_0x39f_2BFA_12157, 'N', 64);
    s.Draw(100, 100);
    EXPECT_EQ(s.Box(s.screen)[2], 150 + 8 * 31 + 4 + 1);
  }
  {
    LabelScene s;  // the HD renderer's bar background
    s.Draw(100, 100, 42);
    EXPECT_EQ(s.Count(124, 42, s.screen), 41);
  }
}

}  // namespace
