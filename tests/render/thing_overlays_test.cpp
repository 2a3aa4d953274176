// What an upright image carries: a wizard's name label with its life bar (the 2D fills in a
// canaried screen, the name drawn with a font of solid 8 x 10 glyphs) and the help markers.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "engine/render/thing_sprite.h"
#include "engine/render/view_port.h"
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
        savedPort_(ViewPort),
        savedFlags_(GameModeFlags[0]) {
    std::memcpy(savedColours_, PlayerColourTable, sizeof savedColours_);
    ScreenMode = 8;
    FontSetKind = 0;
    for (int c = 0; c < 256; ++c) {
      font_.Solid(c + 1, 8, 10);
    }
    CurrentFont = font_.data();
    SetView(40, 30, 560, 400);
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
    ViewPort = savedPort_;
    GameModeFlags[0] = savedFlags_;
    std::memcpy(PlayerColourTable, savedColours_, sizeof savedColours_);
  }

  // The view port the frame sets, at (column, row) of the screen, in screen pixels.
  static void SetView(int column, int row, int width, int height) {
    ViewPort.ViewOffset = row * static_cast<int>(ScreenWidth) + column;
    ViewPort.ViewWidth = static_cast<uint16_t>(width);
    ViewPort.ViewHeight = static_cast<uint16_t>(height);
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
          box = {box[0] < 0 ? x : std::min(box[0], x), box[1] < 0 ? y : box[1], std::max(box[2], x),
                 y};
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
  ViewPortRecord savedPort_;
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
    int width;    // box width, 0: no label
    int lifeBar;  // pixels of the life colour in the bar's row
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

// The label's rectangle is the view port the frame has just set, in 2D drawing coordinates:
// doubled on the 320 x 200 screen, where the 2D drawing halves them again. The rectangle the
// menu states and the view-size keys kept went stale after the level start's switch from
// 320 x 200 to 640 x 480 (at view size 30 the label stood 40 pixels left of and 35 above its
// place), and on the 320 x 200 screen it was in screen pixels, so that a label showed only in
// the view's top left quarter.
TEST(NameLabels, TheViewPortIsTheLabelsRectangle) {
  struct Case {
    const char* name;
    int width, height;
    uint16_t mode;
    int viewColumn, viewRow, viewWidth, viewHeight;  // screen pixels
    int x, y;                                        // the image's corner in the view
    int left, top, right;                            // the label's, in screen pixels; -1: none
  };
  // The image is 20 wide: the label starts 10 right of its corner, 20 rows (2D) above it, and
  // its box is 86 wide (2D) unless the view's right limit cuts it. On the 320 x 200 screen the
  // rightmost pixel is the name's last: this font's glyphs are drawn at their full size there
  // and reach past the box.
  const Case cases[] = {
      {"640 x 480, view size 30", 640, 480, 8, 80, 60, 480, 360, 200, 100, 290, 140, 375},
      {"640 x 480, view size 30, past the right limit", 640, 480, 8, 80, 60, 480, 360, 470, 100, -1,
       -1, -1},
      {"640 x 480, view size 30, low in the view", 640, 480, 8, 80, 60, 480, 360, 40, 330, 130, 370,
       215},
      {"the map's narrow view at 384, cut to 4 characters", 640, 480, 8, 384, 0, 256, 480, 200, 100,
       594, 80, 637},
      {"right of the map's narrow view", 640, 480, 8, 384, 0, 256, 480, 250, 100, -1, -1, -1},
      {"320 x 200, the view's bottom right quarter", 320, 200, 1, 0, 0, 320, 200, 250, 150, 260,
       140, 305},
      {"320 x 200, view size 30", 320, 200, 1, 40, 25, 240, 150, 100, 50, 150, 65, 195},
      {"320 x 200, view size 30, past the bottom limit", 320, 200, 1, 40, 25, 240, 150, 100, 150,
       -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LabelScene s(c.width, c.height);
    ScreenMode = c.mode;
    LabelScene::SetView(c.viewColumn, c.viewRow, c.viewWidth, c.viewHeight);
    s.Draw(c.x, c.y);
    const std::array<int, 4> box = s.Box(s.screen);
    EXPECT_EQ(box[0], c.left);
    EXPECT_EQ(box[1], c.top);
    EXPECT_EQ(box[2], c.right);
    EXPECT_TRUE(s.screen.GuardsIntact());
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
      {0x10, 1, 0, 2, 170, 99, 13},     {0x10, 8, 0, kSlot, 170, 99, 13},
      {0x00, 1, 1, kSlot, 51, 17, 59},  {0x00, 1, 2, kSlot, 51, 136, 59},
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
  LabelScene::SetView(20, 15, 280, 170);
  s.Draw(50, 60);
  // The view's corner in 2D drawing coordinates is (40, 30): left = 40 + 2 x 60 = 160,
  // top = 30 + 120 - 20 = 130, halved by the 2D drawing.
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

namespace {

constexpr uint16_t kMe = 1;
constexpr uint16_t kMyOwner = 4;

// The local wizard (thing 1, owner 4) at (1000, 1000) and a help table.
struct MarkerScene {
  MarkerScene() {
    D41A0_0.LevelIndex_0xc = 2;
    D41A0_0.array_0x2BDE[2].playerIndex_0x00a_2BE4_11240 = kMe;
    Thing& me = ThingAt(kMe);
    me.word_0x1A_26 = kMyOwner;
    me.array_0x4C_76.x = 1000;
    me.array_0x4C_76.y = 1000;
  }
  ~MarkerScene() { ScreenMode = savedMode; }
  InGameHelpAccess Help() { return {1, entries, &flagsA, &flagsB}; }
  Thing& Other(uint16_t index, uint8_t cls, uint8_t model, uint16_t owner, int dx = 0, int dy = 0) {
    Thing& t = ThingAt(index);
    t.type_0x3F_63 = cls;
    t.subtype_0x40_64 = model;
    t.word_0x1A_26 = owner;
    t.array_0x4C_76.x = static_cast<uint16_t>(1000 + dx);
    t.array_0x4C_76.y = static_cast<uint16_t>(1000 + dy);
    return t;
  }
  void Mark(Thing& t, bool hd = false, uint16_t x = 10, uint16_t y = 20) {
    ThingMarkerSprite({0, hd}, Help(), t, x, y);
  }
  // Fields of a packed entry, read as values.
  Thing* Target(int topic) const { return entries[topic].target; }
  int32_t Distance(int topic) const { return entries[topic].targetWord; }
  int Flags(int topic) const { return entries[topic].flags; }
  int PointX(int topic) const { return entries[topic].pointX; }
  int PointY(int topic) const { return entries[topic].pointY; }
  // The topic whose entry took the thing, 0 for none.
  int Topic(const Thing& t) const {
    for (int i = 0; i < kHelpEntries; ++i) {
      if (entries[i].target == &t) {
        return i;
      }
    }
    return 0;
  }
  ThingWorld world;
  HelpEntry entries[kHelpEntries] = {};
  uint8_t flagsA = 0;
  uint8_t flagsB = 0;
  uint16_t savedMode = ScreenMode;
};

TEST(HelpMarkers, TopicByClassModelOwnerAndState) {
  struct Case {
    uint8_t cls, model;
    bool mine;
    uint8_t state;
    std::function<void(Thing&)> more;
    int topic, hdTopic;
  };
  const auto none = [](Thing&) {};
  const Case cases[] = {
      {2, 1, false, 0, none, 27, 27},
      {2, 2, true, 0, none, 22, 22},
      {2, 3, false, 0, none, 0, 0},
      {3, 1, false, 0, none, 28, 28},
      {3, 2, true, 0, none, 24, 24},
      {3, 2, false, 0, none, 25, 25},
      {3, 3, true, 0, none, 23, 23},
      {3, 3, false, 0, none, 26, 26},
      {3, 0, false, 0, none, 0, 0},
      {5, 7, true, 0, none, 0, 0},
      {5, 22, true, 0, none, 0, 0},  // mine comes first
      {5, 12, false, 0, none, 0, 0},
      {5, 14, false, 0, none, 0, 0},
      {5, 22, false, 0, none, 18, 18},
      {5, 22, false, 180, none, 18, 0},
      {5, 22, false, 0, [](Thing& t) { t.playerEntityIndex_0x94_148 = kMyOwner; }, 0, 0},
      {5, 7, false, 0, none, 19, 19},
      {5, 7, false, 180, none, 19, 19},
      {5, 7, false, 232, none, 0, 0},
      {5, 7, false, 234, none, 0, 0},
      {5, 7, false, 235, none, 19, 19},
      {5, 7, false, 0, [](Thing& t) { t.byte_0x49_73 = 13, t.word_0x28_40 = kMyOwner; }, 0, 0},
      {5, 7, false, 0, [](Thing& t) { t.byte_0x49_73 = 14, t.word_0x28_40 = kMyOwner; }, 0, 0},
      {5, 7, false, 0, [](Thing& t) { t.byte_0x49_73 = 14, t.word_0x28_40 = 9; }, 19, 19},
      {10, 39, false, 0, none, 18, 18},
      {10, 39, false, 0, [](Thing& t) { t.playerEntityIndex_0x94_148 = kMyOwner; }, 0, 0},
      {10, 38, false, 0, none, 0, 0},
      {15, 0, true, 0, none, 20, 20},
      {15, 0, true, 0, [](Thing& t) { t.struct_byte_0xc_12_15 = 1; }, 0, 0},
      {1, 0, false, 0, none, 0, 0},
  };
  for (const Case& c : cases) {
    for (bool hd : {false, true}) {
      MarkerScene s;
      Thing& t = s.Other(50, c.cls, c.model, c.mine ? kMyOwner : 6);
      t.byte_0x45_69 = c.state;
      c.more(t);
      s.Mark(t, hd);
      EXPECT_EQ(s.Topic(t), hd ? c.hdTopic : c.topic)
          << int{c.cls} << "/" << int{c.model} << " state " << int{c.state} << (hd ? " HD" : "");
      if (s.Topic(t) != 0) {
        EXPECT_EQ(s.Flags(s.Topic(t)), 0x08);
      }
    }
  }
}

TEST(HelpMarkers, NearestThingWhileLooking) {
  MarkerScene s;
  Thing& first = s.Other(50, 3, 1, 6, 3000, 0);
  Thing& nearer = s.Other(51, 3, 1, 6, 2000, 0);
  Thing& tooNear = s.Other(52, 3, 1, 6, 500, 0);
  Thing& tie = s.Other(53, 3, 1, 6, 0, 2000);
  s.Mark(first);  // the first is taken at any distance
  EXPECT_EQ(s.Target(28), &first);
  EXPECT_EQ(s.Distance(28), 3000);
  s.Mark(nearer);
  EXPECT_EQ(s.Target(28), &nearer);
  s.Mark(tooNear);  // within 1,024: kept out
  s.Mark(tie);      // equally near: the first stays
  EXPECT_EQ(s.Target(28), &nearer);
  EXPECT_EQ(s.Distance(28), 2000);
}

TEST(HelpMarkers, DistanceAtTheCorners) {
  MarkerScene far;  // dx = dy = -32,768: the squares sum to 2^31 unsigned
  ThingAt(kMe).array_0x4C_76.x = 32768;
  ThingAt(kMe).array_0x4C_76.y = 32768;
  Thing& corner = far.Other(50, 3, 1, 6);
  corner.array_0x4C_76.x = 0;
  corner.array_0x4C_76.y = 0;
  far.Mark(corner);
  EXPECT_EQ(far.Distance(28), 46340);
}

TEST(HelpMarkers, FollowLockAndSuspend) {
  struct Case {
    const char* name;
    uint8_t flagsA, flagsB;
    bool ownThing;
    uint16_t mode;
    int16_t x, y;
    uint8_t flagsBAfter;
  };
  const Case cases[] = {
      {"follows", 0, 0, true, 8, 10, 20, 0x02},
      {"another thing", 0, 0, false, 8, -1, -1, 0},
      {"positions held", 0, 0x01, true, 8, -1, -1, 0x01},
      {"suspended", 0x01, 0, true, 8, -1, -1, 0},
      {"low resolution doubles", 0, 0, true, 1, 20, 40, 0x02},
  };
  for (const Case& c : cases) {
    MarkerScene s;
    ScreenMode = c.mode;
    Thing& followed = s.Other(50, 3, 1, 6);
    Thing& other = s.Other(51, 3, 1, 6);
    s.entries[28].flags = 0x02;
    s.entries[28].target = &followed;
    s.entries[28].pointX = s.entries[28].pointY = -1;
    s.flagsA = c.flagsA;
    s.flagsB = c.flagsB;
    s.Mark(c.ownThing ? followed : other);
    EXPECT_EQ(s.PointX(28), c.x) << c.name;
    EXPECT_EQ(s.PointY(28), c.y) << c.name;
    EXPECT_EQ(s.Target(28), &followed) << c.name;
    EXPECT_EQ(s.Flags(28), c.x >= 0 ? 0x0A : 0x02) << c.name;
    EXPECT_EQ(s.flagsB, c.flagsBAfter) << c.name;
  }
  MarkerScene s;  // suspended while looking: nothing taken
  s.flagsA = kHelpSuspended;
  Thing& t = s.Other(50, 3, 1, 6);
  s.Mark(t);
  EXPECT_EQ(s.Topic(t), 0);
  D41A0_0.array_0x2BDE[2].playerIndex_0x00a_2BE4_11240 = 1000;  // a damaged local wizard
  s.flagsA = 0;
  s.Mark(t);
  EXPECT_EQ(s.Topic(t), 0);
}

}  // namespace
