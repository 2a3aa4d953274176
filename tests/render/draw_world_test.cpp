// DrawWorld of the renderers, observed through the recording world pass: where each pass
// draws and from which eye position, what the frame leaves in ViewPort, and the ghost
// image and soften filters.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/game_render.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/ui/ui.h"
#include "tests/support/recording_world_pass.h"
#include "tests/support/render_tables.h"
#include "tests/support/render_world.h"

namespace {

// yaw 100 (given as 100 + 2048: only 11 bits count) shifts the eyes by cs = 19, sn = 6.
constexpr uint16_t kYaw = 100 + 2048;
constexpr int kCs = 19;
constexpr int kSn = 6;
constexpr uint16_t kX = 0x4080;
constexpr uint16_t kY = 0x2080;

class DrawWorldTest : public ::testing::Test {
 protected:
  ScopedWorldPassRecording recording_;

  // Every pass of every mode is checked against these arguments: z 300, pitch -5, roll 7 and fov
  // 256 must reach each pass unchanged, and kYaw must arrive as 100.
  static void Draw(GameRenderInterface& renderer, uint16_t x = kX, uint16_t y = kY) {
    renderer.DrawWorld(x, y, kYaw, 300, -5, 7, 256);
  }
};

// Where a pointer lies: "screen+N", "second+N" or "elsewhere".
std::string Place(RenderWorld& world, const uint8_t* p) {
  // Half-open range: a pointer one past the buffer's end counts as outside it.
  const auto inside = [p](const GuardedBuffer& b) {
    return p >= b.data() && p < b.data() + b.size();
  };
  // The screen is tested first, so a pointer inside both buffers would be reported as the screen.
  if (inside(world.screen())) {
    return "screen+" + std::to_string(p - world.screen().data());
  }
  if (inside(world.second())) {
    return "second+" + std::to_string(p - world.second().data());
  }
  return "elsewhere";
}

// One expected world pass: the eye shift added to kX and kY, the eye offset, and the ViewPort the
// pass saw; zero pitch, width or height and the place "view" all fall back to the ViewPort as
// sized before the frame.
struct ExpectedPass {
  int dx;
  int dy;
  int32_t eyeOffset;
  std::string place;  // "view" for the sized view's own place
  int32_t pitch;
  uint16_t width;  // 0: the sized view's
  // 0: the sized view's, as for width.
  uint16_t height;
};

struct ModeCase {
  const char* name;
  uint8_t sideBySide;  // xxxx_0x2193
  uint8_t stereo;      // m_uiScreenSize
  uint32_t width;
  uint32_t height;
  // Whether the world offers a second eye buffer.
  bool second;
  std::vector<ExpectedPass> passes;
  ExpectedPass after;  // dx, dy and eyeOffset unused
};

TEST_F(DrawWorldTest, ViewModes) {
  // A pass equal in every field to the ViewPort as RenderWorld sized it, with no eye shift or
  // offset.
  const ExpectedPass sizedView{0, 0, 0, "view", 0, 0, 0};
  // Side by side on 640 x 480 draws two 312 x 200 halves with pitch 1280, skipping every other
  // screen row, the right half starting at screen+320. Two eye buffers draw the +cs eye into the
  // view and the -cs eye into the second buffer, or into the view again without one. The offsets
  // here are the width / 40: 800 gives 20 and 640 gives 16.
  const std::vector<ModeCase> cases = {
      {"side by side",
       1,
       1,
       640,
       480,
       true,
       {{-kCs, -kSn, -5, "screen+0", 1280, 312, 200}, {kCs, kSn, 5, "screen+320", 1280, 312, 200}},
       {0, 0, 0, "screen+0", 640, 640, 480}},
      {"side by side, combined output",
       1,
       2,
       640,
       480,
       false,
       {{-kCs, -kSn, -5, "screen+0", 1280, 312, 200}, {kCs, kSn, 5, "screen+320", 1280, 312, 200}},
       {0, 0, 0, "screen+0", 640, 640, 480}},
      {"side by side needs a stereo mode", 1, 0, 640, 480, true, {sizedView}, sizedView},
      {"side by side needs width 640", 1, 1, 800, 600, true, {sizedView}, sizedView},
      {"side by side needs room for two rows per line",
       1,
       1,
       640,
       80,
       true,
       {sizedView},
       sizedView},
      {"two eye buffers",
       0,
       1,
       800,
       600,
       true,
       {{kCs, kSn, 20, "view", 800, 0, 0}, {-kCs, -kSn, -20, "second+0", 800, 0, 0}},
       sizedView},
      {"two eye buffers without a second buffer",
       0,
       1,
       640,
       480,
       false,
       {{kCs, kSn, 16, "view", 640, 0, 0}, {-kCs, -kSn, -16, "view", 640, 0, 0}},
       sizedView},
      {"mono", 0, 0, 640, 480, true, {sizedView}, sizedView},
      {"combined output draws mono", 0, 2, 640, 480, true, {sizedView}, sizedView},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case, so each case counts only its own passes.
    ClearWorldPasses();
    RenderWorld world(c.width, c.height, 30);
    world.UseSecondEyeBuffer(c.second);
    D41A0_0.m_GameSettings.str_0x2192.xxxx_0x2193 = c.sideBySide;
    D41A0_0.m_GameSettings.m_Display.m_uiScreenSize = c.stereo;
    // Copied before the draw, because the passes rewrite ViewPort and "view" expectations mean the
    // place it had before the frame.
    const ViewPortRecord sized = ViewPort;
    // A fresh renderer per case, so no Pass state such as EyeOffset or the slopes carries over
    // from the case before.
    auto renderer = std::make_unique<GameRenderOriginal>();
    Draw(*renderer);

    // Places are compared as strings from Place, so a wrong pointer reports which buffer and
    // offset it hit.
    auto check = [&](const ExpectedPass& e, const ViewPortRecord& v) {
      EXPECT_EQ(Place(world, v.ViewPointer),
                e.place == "view" ? Place(world, sized.ViewPointer) : e.place);
      EXPECT_EQ(v.ViewPitch, e.pitch == 0 ? sized.ViewPitch : e.pitch);
      EXPECT_EQ(v.ViewWidth, e.width == 0 ? sized.ViewWidth : e.width);
      EXPECT_EQ(v.ViewHeight, e.height == 0 ? sized.ViewHeight : e.height);
    };
    const std::vector<WorldPassCall>& calls = RecordedWorldPasses();
    // ASSERT rather than EXPECT, so the loop below never indexes past c.passes.
    ASSERT_EQ(calls.size(), c.passes.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "pass " << i);
      // Compared after the uint16_t wrap that DrawWorld's coordinates use; for example, kX - 19 is
      // 0x406D.
      EXPECT_EQ(calls[i].view.x, static_cast<uint16_t>(kX + c.passes[i].dx));
      EXPECT_EQ(calls[i].view.y, static_cast<uint16_t>(kY + c.passes[i].dy));
      EXPECT_EQ(calls[i].view.yaw, 100);
      EXPECT_EQ(calls[i].view.z, 300);
      EXPECT_EQ(calls[i].view.pitch, -5);
      EXPECT_EQ(calls[i].view.roll, 7);
      EXPECT_EQ(calls[i].view.fov, 256);
      EXPECT_EQ(calls[i].eyeOffset, c.passes[i].eyeOffset);
      check(c.passes[i], calls[i].viewPort);
    }
    SCOPED_TRACE("after the frame");
    // After the frame, ViewPort must be back to the sized view, or to the whole 640 x 640 x 480
    // screen after side by side.
    check(c.after, ViewPort);
    // The eye offset must return to 0 once the frame ends.
    EXPECT_EQ(renderer->Pass.EyeOffset, 0);
  }
}

// The eye x and y of the world passes, one frame after another, on flat ground.
std::vector<std::pair<int, int>> EyeDriftOnFlatGround(int32_t slopeX, int32_t slopeY, int frames) {
  RenderWorld world(16, 12);
  auto renderer = std::make_unique<GameRenderOriginal>();
  // The slopes are seeded directly; each DrawWorld moves them toward the ground's slope and shifts
  // the eye by them.
  renderer->Pass.SlopeX = slopeX;
  renderer->Pass.SlopeY = slopeY;
  ClearWorldPasses();
  std::vector<std::pair<int, int>> drift;
  // The same renderer draws every frame, so the slopes carry from one frame to the next.
  for (int i = 0; i < frames; ++i) {
    renderer->DrawWorld(kX, kY, 0, 128, 0, 0, 256);
    // The recording is cleared only once, so back() is the pass of the frame just drawn.
    const WorldPassView& v = RecordedWorldPasses().back().view;
    // Read back as int16_t so that eyes below kX or kY come out negative instead of wrapped.
    drift.emplace_back(static_cast<int16_t>(v.x - kX), static_cast<int16_t>(v.y - kY));
  }
  return drift;
}

TEST_F(DrawWorldTest, SlopesDecayWithArithmeticShifts) {
  const auto down = EyeDriftOnFlatGround(100, -100, 40);
  // Each frame adds (0 - s) >> 3: 100 + (-100 >> 3) = 100 - 13 = 87, and -100 + (100 >> 3) = -88;
  // then 87 + (-87 >> 3) = 87 - 11 = 76.
  const std::vector<std::pair<int, int>> start = {
      {87, -88}, {76, -77}, {66, -68}, {57, -60}, {49, -53}};
  EXPECT_EQ(std::vector(down.begin(), down.begin() + 5), start);
  // (0 - (-7)) >> 3 is 0 while (0 - 7) >> 3 is -1: the negative side never reaches 0.
  EXPECT_EQ(down.back(), std::make_pair(0, -7));
  const auto up = EyeDriftOnFlatGround(-100, 100, 40);
  // Mirrored: the negative start on x now sticks at -7, while y comes down to 0.
  EXPECT_EQ(up.back(), std::make_pair(-7, 0));
}

// The eye position, the one raised cell (column, row), and the slopes expected after one frame
// from zero.
struct CornerCase {
  uint16_t x;
  uint16_t y;
  int raisedX;
  int raisedY;
  int slopeX;
  int slopeY;
};

TEST_F(DrawWorldTest, SlopeSamplesFourCornersAroundTheNearestCell) {
  // One raised cell of height 10: in the top-left sample it pulls +20 >> 3 = 2 on both
  // axes, in a sample two cells further on an axis -20 >> 3 = -3 on that axis.
  const CornerCase cases[] = {
      {0x0080, 0x0080, 0, 0, 2, 2},  {0x007F, 0x0080, 255, 0, 2, 2}, {0x007F, 0x0080, 1, 0, -3, 2},
      {0xFF80, 0x0080, 1, 0, -3, 2}, {0x0080, 0x007F, 0, 1, 2, -3},  {0x0180, 0x0180, 3, 3, -3, -3},
      {0x0180, 0x0180, 2, 2, 0, 0},  {0x017F, 0x017F, 2, 2, -3, -3}, {0xFFFF, 0xFFFF, 1, 1, -3, -3},
  };
  for (const CornerCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.x << ", " << c.y << std::dec << ", raised "
                                      << c.raisedX << ", " << c.raisedY);
    RenderWorld world(16, 12);
    // Row-major with 256 cells per row: y picks the row and x the column.
    MapHeightPlane[c.raisedY * 256 + c.raisedX] = 10;
    auto renderer = std::make_unique<GameRenderOriginal>();
    ClearWorldPasses();
    // One frame from zero slopes, so each slope equals the first step, such as +20 >> 3 = 2.
    renderer->DrawWorld(c.x, c.y, 0, 128, 0, 0, 256);
    EXPECT_EQ(renderer->Pass.SlopeX, c.slopeX);
    EXPECT_EQ(renderer->Pass.SlopeY, c.slopeY);
    // The eye already moves by the new slopes in the same frame.
    EXPECT_EQ(RecordedWorldPasses().back().view.x, static_cast<uint16_t>(c.x + c.slopeX));
    EXPECT_EQ(RecordedWorldPasses().back().view.y, static_cast<uint16_t>(c.y + c.slopeY));
  }
}

TEST_F(DrawWorldTest, SteepSlopesSaturate) {
  RenderWorld world(16, 12);
  // Cell 5, 5 is the top-left sample for the eye at 0x0580, so the pull is capped at 100.
  MapHeightPlane[5 * 256 + 5] = 255;  // 2 x 255 far above the limit of 100
  auto renderer = std::make_unique<GameRenderOriginal>();
  // Enough frames for the slopes to stop changing.
  for (int i = 0; i < 60; ++i) {
    renderer->DrawWorld(0x0580, 0x0580, 0, 128, 0, 0, 256);
  }
  EXPECT_EQ(renderer->Pass.SlopeX, 93);  // settles where (100 - s) >> 3 becomes 0
  EXPECT_EQ(renderer->Pass.SlopeY, 93);
}

struct SpeedGhostCase {
  const char* name;
  // The defaults make up a case that gets the ghost; each other case changes one field from them.
  int16_t speed = 81;
  uint16_t screenMode = 1;
  uint8_t menuState = 0;
  bool second = true;
  uint8_t viewSize = 40;
  uint16_t localSlot = 2;
  uint16_t wizard = 17;
  bool ghost = true;
};

TEST_F(DrawWorldTest, FastWizardGetsTheSpeedGhost) {
  // The ghost needs a speed beyond ±80, ScreenMode 1, menu state 0, a second buffer, a view size
  // of 40, a local slot below kPlayerSlots and a wizard index no higher than 999; -32768 covers
  // the most negative speed.
  const SpeedGhostCase cases[] = {
      {"fast", 81},
      {"80 is not fast", 80, 1, 0, true, 40, 2, 17, false},
      {"fast backwards", -81},
      {"fastest backwards", -32768},
      {"not in the 320 x 200 mode", 81, 0, 0, true, 40, 2, 17, false},
      {"in a menu", 81, 1, 1, true, 40, 2, 17, false},
      {"no second buffer", 81, 1, 0, false, 40, 2, 17, false},
      {"a smaller view", 81, 1, 0, true, 39, 2, 17, false},
      {"local slot outside the players", 81, 1, 0, true, 40, 8, 17, false},
      {"wizard outside the things", 81, 1, 0, true, 40, 2, 1000, false},
      {"last thing", 81, 1, 0, true, 40, 2, 999, true},
  };
  for (const SpeedGhostCase& c : cases) {
    SCOPED_TRACE(c.name);
    RenderWorld world(16, 12);
    world.UseSecondEyeBuffer(c.second);
    ScreenMode = c.screenMode;
    D41A0_0.m_GameSettings.m_Graphics.m_wViewPortSize = c.viewSize;
    D41A0_0.str_0x21AE.xxxx_0x21B1 = 1;
    D41A0_0.LevelIndex_0xc = c.localSlot;
    // The player record is written only for a slot inside array_0x2BDE.
    if (c.localSlot < kPlayerSlots) {
      D41A0_0.array_0x2BDE[c.localSlot].MenuState_0x3DF_2BE4_12221 = c.menuState;
      D41A0_0.array_0x2BDE[c.localSlot].playerIndex_0x00a_2BE4_11240 = c.wizard;
    }
    // Every thing gets the speed, so whichever index the wizard names has it.
    for (Thing& thing : D41A0_0.struct_0x6E8E) {
      thing.word_0x82_130 = static_cast<uint16_t>(c.speed);
    }
    // 0xFF remains if the painter never runs, so a missing pass cannot pass as mode 0.
    uint8_t ghostModeDuringPass = 0xFF;
    // Reads the ghost mode while the pass draws: it is 1 only during a ghost frame.
    SetWorldPassPainter([&](const WorldPassCall&) {
      ghostModeDuringPass = D41A0_0.m_GameSettings.m_Display.xxxx_0x2191;
    });
    Draw(*std::make_unique<GameRenderOriginal>());
    ASSERT_EQ(RecordedWorldPasses().size(), 1u);
    // A ghost pass draws into the second buffer instead of the view.
    EXPECT_EQ(RecordedWorldPasses()[0].viewPort.ViewPointer == world.second().data(), c.ghost);
    EXPECT_EQ(ghostModeDuringPass, c.ghost ? 1 : 0);
    // After the frame the ghost mode is 0 again, whether or not the ghost ran.
    EXPECT_EQ(D41A0_0.m_GameSettings.m_Display.xxxx_0x2191, 0);
    ClearWorldPasses();
  }
}

// Different byte patterns for the old and new images, wrapping mod 256, so any misplaced or
// unblended pixel shows.
uint8_t OldPixel(uint32_t c, uint32_t r) { return static_cast<uint8_t>(c * 7 + r * 13 + 100); }
uint8_t NewPixel(uint32_t c, uint32_t r) { return static_cast<uint8_t>(c * 5 + r * 11 + 3); }

void PaintOldImage(RenderWorld& world) {
  for (uint32_t r = 0; r < world.height(); ++r) {
    for (uint32_t c = 0; c < world.width(); ++c) {
      world.At(c, r) = OldPixel(c, r);
    }
  }
}

// A screen, the ghost mode, and the view: the whole screen, or a rectangle narrower and
// lower than the screen, so that rows of the view lie a screen width (the pitch), not a
// view width, apart in the screen and in the second buffer.
struct FilterCase {
  uint32_t width;
  uint32_t height;
  uint8_t ghostMode;
  ViewRect view{};  // width 0: the whole screen
};

// Widths 10, 5 and a view 9 wide leave tails of 2, 1 and 1 pixels past the last multiple of four.
// The rectangle {3, 1, 9, 4} is column 3, row 1, 9 wide and 4 high.
const FilterCase kGhostCases[] = {
    {10, 3, 1},
    {10, 3, 2},
    {5, 4, 1},
    {5, 4, 2},
    {16, 6, 1, {3, 1, 9, 4}},
    {16, 6, 2, {3, 1, 9, 4}},
};
// The same screens and view for the soften filter, with ghost mode 0.
const FilterCase kSoftenCases[] = {{10, 3, 0}, {5, 4, 0}, {16, 6, 0, {3, 1, 9, 4}}};

// Places the case's view in the world and returns it.
ViewRect PlaceView(RenderWorld& world, const FilterCase& c) {
  // The whole screen needs no SetView; only a rectangle is placed.
  if (c.view.width == 0) {
    return ViewRect{0, 0, c.width, c.height};
  }
  world.SetView(c.view);
  return c.view;
}

::testing::Message Describe(const FilterCase& c) {
  ::testing::Message message;
  message << c.width << " x " << c.height << ", mode " << int{c.ghostMode};
  if (c.view.width != 0) {
    message << ", view " << c.view.width << " x " << c.view.height << " at " << c.view.column
            << ", " << c.view.row;
  }
  return message;
}

TEST_F(DrawWorldTest, GhostImageBlendsTheNewImageOverTheOld) {
  for (const FilterCase& c : kGhostCases) {
    SCOPED_TRACE(Describe(c));
    RenderWorld world(c.width, c.height);
    world.UseSecondEyeBuffer(true);
    PaintOldImage(world);
    const ViewRect v = PlaceView(world, c);
    D41A0_0.str_0x21AE.xxxx_0x21B1 = 1;
    D41A0_0.m_GameSettings.m_Display.xxxx_0x2191 = c.ghostMode;
    D41A0_0.m_GameSettings.str_0x2192.xxxx_0x2192 = 1;  // the ghost image leaves no soften pass
    // Writes through Row(r), so each row of the new image lands a pitch apart, not a view width
    // apart.
    SetWorldPassPainter([&](const WorldPassCall& call) {
      for (uint32_t r = 0; r < call.viewPort.ViewHeight; ++r) {
        for (uint32_t col = 0; col < call.viewPort.ViewWidth; ++col) {
          call.viewPort.Row(r)[col] = NewPixel(col, r);
        }
      }
    });
    Draw(*std::make_unique<GameRenderNG>());
    ASSERT_EQ(RecordedWorldPasses().size(), 1u);
    // The ghost pass draws the new image into the second buffer, which the blend then merges over
    // the old screen.
    EXPECT_EQ(RecordedWorldPasses()[0].viewPort.ViewPointer, world.second().data());
    for (uint32_t r = 0; r < c.height; ++r) {
      for (uint32_t col = 0; col < c.width; ++col) {
        const uint8_t old = OldPixel(col, r);
        uint8_t expected = old;
        if (r >= v.row && r < v.row + v.height && col >= v.column && col < v.column + v.width) {
          // View coordinates: the pass drew the new image from the second buffer's start.
          const uint32_t vr = r - v.row;
          const uint32_t vc = col - v.column;
          const uint8_t fresh = NewPixel(vc, vr);
          // Kept: the ViewWidth & 3 tail is not blended; mode 1 swaps the first four pixels.
          expected = AsymmetricBlend(fresh, old);
          // With a width of 10, width & ~3 is 8, so columns 8 and 9 of the view keep the old
          // image.
          if (vc >= (v.width & ~3u)) {
            expected = old;
          } else if (c.ghostMode == 1 && vr == 0 && vc < 4) {
            expected = AsymmetricBlend(old, fresh);
          }
        }
        EXPECT_EQ(world.At(col, r), expected) << "column " << col << ", row " << r;
      }
    }
    // Unlike the speed ghost, the ghost mode set here is left unchanged after the frame.
    EXPECT_EQ(D41A0_0.m_GameSettings.m_Display.xxxx_0x2191, c.ghostMode);
    ClearWorldPasses();
  }
}

TEST_F(DrawWorldTest, SoftenBlendsEachPixelWithItsBlockBeforeTheFilter) {
  for (const FilterCase& c : kSoftenCases) {
    SCOPED_TRACE(Describe(c));
    RenderWorld world(c.width, c.height);
    PaintOldImage(world);
    const ViewRect v = PlaceView(world, c);
    D41A0_0.m_GameSettings.str_0x2192.xxxx_0x2192 = 1;
    Draw(*std::make_unique<GameRenderOriginal>());
    for (uint32_t r = 0; r < c.height; ++r) {
      for (uint32_t col = 0; col < c.width; ++col) {
        uint8_t expected = OldPixel(col, r);
        // Every pixel of the view but its last row and column; the screen around it stays.
        if (r >= v.row && r + 1 < v.row + v.height && col >= v.column &&
            col + 1 < v.column + v.width) {
          // Every operand is an old pixel, so the filter reads the image as it was before any
          // pixel was rewritten.
          expected =
              AsymmetricBlend(AsymmetricBlend(OldPixel(col + 1, r + 1), OldPixel(col + 1, r)),
                              AsymmetricBlend(OldPixel(col, r + 1), OldPixel(col, r)));
        }
        EXPECT_EQ(world.At(col, r), expected) << "column " << col << ", row " << r;
      }
    }
  }
}

TEST_F(DrawWorldTest, HdDrawsIntoItsOwnBuffers) {
  RenderWorld world(640, 480, 30);
  const uint8_t palette[768] = {};
  // An all-zero palette; the test looks only at where the passes draw.
  auto hd = std::make_unique<GameRenderHD>(palette, 0, 10.0f, 1);
  auto original = std::make_unique<GameRenderOriginal>();
  // 2D drawing may point ScreenBuffer elsewhere for a moment; the HD renderer keeps the
  // screen it was built with for its half views.
  GuardedBuffer elsewhere(640 * 480);
  // The screen is moved away before either draw; the original renderer follows ScreenBuffer, and
  // the HD renderer does not.
  ScreenBuffer = elsewhere.data();
  D41A0_0.m_GameSettings.str_0x2192.xxxx_0x2193 = 1;
  D41A0_0.m_GameSettings.m_Display.m_uiScreenSize = 1;
  Draw(*hd);
  Draw(*original);
  // Side by side gives two passes per renderer: 0 and 1 are the HD renderer's, 2 and 3 the
  // original's.
  ASSERT_EQ(RecordedWorldPasses().size(), 4u);
  EXPECT_EQ(RecordedWorldPasses()[0].viewPort.ViewPointer, world.screen().data());
  // The original renderer's first half view starts at whatever ScreenBuffer points to.
  EXPECT_EQ(RecordedWorldPasses()[2].viewPort.ViewPointer, elsewhere.data());

  // The ghost image: the HD renderer has a second buffer of its own, never null.
  ClearWorldPasses();
  ScreenBuffer = world.screen().data();
  // Mono with view size 30, so the view starts at a ViewOffset into the screen.
  SetViewPortSize(30);
  D41A0_0.m_GameSettings.str_0x2192.xxxx_0x2193 = 0;
  D41A0_0.m_GameSettings.m_Display.m_uiScreenSize = 0;
  D41A0_0.str_0x21AE.xxxx_0x21B1 = 1;
  D41A0_0.m_GameSettings.m_Display.xxxx_0x2191 = 2;
  Draw(*hd);
  Draw(*original);
  ASSERT_EQ(RecordedWorldPasses().size(), 2u);
  EXPECT_EQ(RecordedWorldPasses()[0].viewPort.ViewPointer, hd->SecondBuffer);
  // The original renderer does not get the ghost here and draws at the view's place in the screen.
  EXPECT_EQ(RecordedWorldPasses()[1].viewPort.ViewPointer,
            world.screen().data() + ViewPort.ViewOffset);
}

// The two-view stereo mode: the HD renderer's second eye lands in SecondEyeBuffer where the
// stereo output shows it (a 320 x 200 screen), else in its own second buffer.
TEST_F(DrawWorldTest, HdSecondEyeGoesWhereTheStereoOutputReadsIt) {
  struct Case {
    uint32_t width, height;
    bool secondEyeBuffer;
    bool inSecondEyeBuffer;
  };
  // Only a 320 x 200 screen with a second eye buffer sends the second eye there.
  for (const Case& c :
       {Case{320, 200, true, true}, Case{320, 200, false, false}, Case{640, 480, true, false}}) {
    RenderWorld world(c.width, c.height);
    world.UseSecondEyeBuffer(c.secondEyeBuffer);
    ClearWorldPasses();
    auto hd = std::make_unique<GameRenderHD>(nullptr, 0, 10.0f, 1);
    // Two eye buffers: stereo on, side by side off.
    D41A0_0.m_GameSettings.str_0x2192.xxxx_0x2193 = 0;
    D41A0_0.m_GameSettings.m_Display.m_uiScreenSize = 1;
    Draw(*hd);
    ASSERT_EQ(RecordedWorldPasses().size(), 2u);
    // Pass 1 is the second eye.
    EXPECT_EQ(RecordedWorldPasses()[1].viewPort.ViewPointer,
              c.inSecondEyeBuffer ? world.second().data() : hd->SecondBuffer)
        << c.width << " " << c.secondEyeBuffer;
    // Set back to mono after each case.
    D41A0_0.m_GameSettings.m_Display.m_uiScreenSize = 0;
  }
}

}  // namespace
