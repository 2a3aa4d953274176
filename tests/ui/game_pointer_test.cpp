// The game pointer: its copies, its image, its place on the spell panel and the idle check
// that re-centres it.
#include <vector>

#include "engine/shell/core/command_line_options.h"
#include "engine/ui/ingame/game_pointer.h"
#include "tests/support/sprite_book.h"
#include "tests/ui/ingame_fixture.h"

namespace {

// Shares InGameTest's setup; the sprite placement and idle tests below build on it with their own
// sprites and flags.
class GamePointerTest : public InGameTest {};

// The eight places a pointer position is copied to, position and press for each record, in
// ReadCopies' order; the defaulted == lets one EXPECT_EQ check all eight.
struct Copies {
  int layerX, layerY, layerPressX, layerPressY, x, y, pressX, pressY;
  bool operator==(const Copies&) const = default;
};

Copies ReadCopies() {
  const ExternalControlStateRecord& s = ExternalControlState;
  return {PointerState2D.x,
          PointerState2D.y,
          PointerState2D.pressX,
          PointerState2D.pressY,
          s.pointerX,
          s.pointerY,
          s.pressX,
          s.pressY};
}

// Negatives clamp to 0, but nothing clamps from above: 700 stays 700 on a 480-line screen. 70000
// is stored in 16 bits, so 70000 − 65536 = 4464.
TEST_F(GamePointerTest, EveryCopyTakesThePositionAndOnlyNegativesAreClamped) {
  struct Case {
    int x, y, wantX, wantY;
  };
  for (const Case& c : std::vector<Case>{{-5, 700, 0, 700},
                                         {100, -1, 100, 0},
                                         {639, 479, 639, 479},
                                         {70000, 3, 4464, 3}}) {  // 16-bit: 70000 wraps
    // Every case has a different x, so x alone names the failing case.
    SCOPED_TRACE(c.x);
    SetPointerPosition(c.x, c.y);
    EXPECT_EQ(ReadCopies(),
              (Copies{c.wantX, c.wantY, c.wantX, c.wantY, c.wantX, c.wantY, c.wantX, c.wantY}));
  }
}

// Width and height follow the sprite, halved in the 320 x 200 mode (10 x 8 gives 5 x 4). The
// pixels drawn stop at 64 columns and rows, while the stored size stays 100 x 100.
TEST_F(GamePointerTest, TheImageIsTheSpriteOverTransparency) {
  SpriteBook sprites;
  sprites.Solid(1, 10, 8);
  sprites.Solid(2, 100, 100);
  struct Case {
    const char* name;
    int sprite;
    uint8_t screenMode;
    uint16_t width, height;
    int drawnColumns, drawnRows;  // the part of the image the sprite covers
  };
  const std::vector<Case> cases = {
      {"empty", 0, 8, 0, 0, 0, 0},
      {"10 x 8", 1, 8, 10, 8, 10, 8},
      {"10 x 8 in the 320 x 200 mode", 1, 1, 5, 4, -1, -1},
      {"100 x 100 is cut to the image", 2, 8, 100, 100, 64, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenMode = c.screenMode;
    // Fills the image with a marker first, so a pixel outside the sprite only passes if
    // SetPointerSprite rewrote it.
    std::memset(PointerState2D.image, 0x11, sizeof PointerState2D.image);
    SetPointerSprite(sprites[c.sprite]);
    EXPECT_EQ(PointerState2D.width, c.width);
    EXPECT_EQ(PointerState2D.height, c.height);
    if (c.drawnColumns < 0) {
      continue;  // the size is what this case is about
    }
    int covered = 0;
    for (int y = 0; y < kPointerImageSide; ++y) {
      for (int x = 0; x < kPointerImageSide; ++x) {
        const uint8_t pixel = PointerState2D.image[y * kPointerImageSide + x];
        const bool inside = x < c.drawnColumns && y < c.drawnRows;
        ASSERT_EQ(pixel != kPointerTransparent, inside) << x << ", " << y;
        covered += inside;
      }
    }
    EXPECT_EQ(covered, c.drawnColumns * c.drawnRows);
  }
  ScreenMode = 8;
}

// Puts sprites 88, 89 and 163 into the map-type sprite set; spell placement reads their sizes. The
// table points into hud_, so it is only valid while the fixture lives.
class SpellPlacementTest : public GamePointerTest {
 protected:
  SpellPlacementTest() {
    hud_.Solid(88, 20, 10);
    hud_.Solid(89, 30, 40);
    hud_.Solid(163, 40, 12);
    *SpriteSetTable[kMapTypeSpriteSet].descriptors = hud_.data();
  }
  SpriteBook hud_;
};

// Worked numbers: slot columns step by sprite 89's width, 35 + 30 × 12 = 395, with 13 slots per
// row. The second row sits sprite 89's height lower, 420 + 40 = 460. Slot 200 lands in column 200
// % 13 = 5, x 185, still on the second row. The base y is the height less 60 (400 stands for the
// 320 x 200 mode). At scale 2 on 1920 wide, x = (1920 − 1280) / 2 + 2 × 35 = 390 and y = 1080 −
// 120 + 80 = 1040.
TEST_F(SpellPlacementTest, ThePointerGoesToTheSlotOrToTheLevelInThePopUp) {
  struct Case {
    const char* name;
    uint8_t pick;
    uint8_t slot;
    uint8_t level;  // of the slot's kind
    int width, height;
    uint8_t screenMode, uiScale;
    int wantX, wantY;  // -1: nothing placed
  };
  // w88 20, w89 30, h89 40, w163 40, h163 12.
  const std::vector<Case> cases = {
      {"slot 0", 0, 0, 0, 640, 480, 8, 1, 35, 420},
      {"slot 12", 0, 12, 0, 640, 480, 8, 1, 395, 420},
      {"slot 13, second row", 0, 13, 0, 640, 480, 8, 1, 35, 460},
      {"slot 25", 0, 25, 0, 640, 480, 8, 1, 395, 460},
      {"slot 200 stays on the grid", 0, 200, 0, 640, 480, 8, 1, 185, 460},
      {"320 x 200: base 400", 0, 0, 0, 320, 200, 1, 1, 35, 340},
      {"1920 x 1080 at scale 2 is scaled and centred", 0, 13, 0, 1920, 1080, 8, 2, 390, 1040},
      {"512 x 384 keeps the reference columns", 0, 0, 0, 512, 384, 8, 1, 35, 324},
      {"pop-up of slot 0 level 2 starts at the left edge", 1, 0, 2, 640, 480, 8, 1, 108, 406},
      {"pop-up of slot 12", 2, 12, 0, 640, 480, 8, 1, 363, 406},
      {"pop-up at scale 2", 1, 0, 1, 1920, 1080, 8, 2, 456, 932},
      {"pop-up of slot 26 places nothing", 1, 26, 0, 640, 480, 8, 1, -1, -1},
      {"pick state 3 places nothing", 3, 0, 0, 640, 480, 8, 1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenWidth = c.width;
    ScreenHeight = c.height;
    ScreenMode = c.screenMode;
    ConfigGlobals.gameUiScale = c.uiScale;
    // Control mode 7 with menu state 5 is the combination under which the cases expect placement.
    ExternalControlMode = 7;
    Local().MenuState_0x3DF_2BE4_12221 = 5;
    SpellBook& book = LocalWizard().str_611;
    book.byte_0x457_1111 = c.pick;
    book.spellIndex_0x458_1112 = c.slot;
    // The level is written only for slots below 26; slot 200 has no level entry to set.
    if (c.slot < 26) {
      book.array_0x437_1079x.SpellIndex[c.slot] = c.level;
    }
    // Resets every copy to 0, the clamped −1, so a case that places nothing expects 0.
    SetPointerPosition(-1, -1);
    PlacePointerOnSpell(Local());
    const int wantX = c.wantX < 0 ? 0 : c.wantX;
    const int wantY = c.wantY < 0 ? 0 : c.wantY;
    EXPECT_EQ(ExternalControlState.pointerX, wantX);
    EXPECT_EQ(ExternalControlState.pointerY, wantY);
    // The game pointer's copy moving too shows the placement went through SetPointerPosition.
    EXPECT_EQ(PointerState2D.x, wantX) << "placed through SetPointerPosition";
  }
}

// Mode 4 with menu state 8 updates only the external pointer (35), not PointerState2D. Menu state
// 0 leaves pointerX at the planted 1, and so does another player's record.
TEST_F(SpellPlacementTest, AKeyboardModeSetsOnlyTheGamePointerAndOtherStatesNothing) {
  ExternalControlMode = 4;
  Local().MenuState_0x3DF_2BE4_12221 = 8;
  PlacePointerOnSpell(Local());
  EXPECT_EQ(ExternalControlState.pointerX, 35);
  EXPECT_EQ(PointerState2D.x, 0);
  Local().MenuState_0x3DF_2BE4_12221 = 0;
  ExternalControlState.pointerX = 1;
  PlacePointerOnSpell(Local());
  EXPECT_EQ(ExternalControlState.pointerX, 1);
  D41A0_0.array_0x2BDE[1].MenuState_0x3DF_2BE4_12221 = 5;
  D41A0_0.array_0x2BDE[1].word_0x007_2BE4_11237 = 1;
  PlacePointerOnSpell(D41A0_0.array_0x2BDE[1]);
  EXPECT_EQ(ExternalControlState.pointerX, 1);
}

class PointerIdleTest : public GamePointerTest {
 protected:
  // The idle check is tested with the fly assistant on; the last test turns it off.
  PointerIdleTest() { D41A0_0.byte_0x36DEA_fly_asistant = 1; }
  // Frames of a still pointer; the count of command 39 postings.
  int StillFrames(int frames) {
    int posted = 0;
    for (int i = 0; i < frames; ++i) {
      Packet() = {};
      CheckPointerIdle();
      posted += Packet().PlayerAction_byte0 == 39;
    }
    return posted;
  }
};

// One frame stores the position; the 49th still frame after it posts command 39 and clears the
// counter to 0. A change of pressX restarts the count.
TEST_F(PointerIdleTest, FortyNineStillFramesCentreThePointerOnce) {
  ExternalControlState.pressX = 200;
  ExternalControlState.pressY = 100;
  EXPECT_EQ(StillFrames(1), 0);  // the first frame stores the position
  EXPECT_EQ(StillFrames(48), 0);
  EXPECT_EQ(StillFrames(1), 1);
  EXPECT_EQ(D41A0_0.word_0x36DF0_mousexx, 0);
  EXPECT_EQ(StillFrames(48), 0);
  ExternalControlState.pressX = 201;  // a move at the 48th
  EXPECT_EQ(StillFrames(1), 0);
  EXPECT_EQ(StillFrames(48), 0);
  EXPECT_EQ(StillFrames(1), 1);
}

TEST_F(PointerIdleTest, AQueuedCommandOrButtonRestartsTheCount) {
  StillFrames(40);
  Packet() = {};
  // A non-zero byte in the packet counts as pending input and clears the idle counter.
  Packet().entityIndex_0x6E3E_byte5 = 0x10;
  CheckPointerIdle();
  EXPECT_EQ(D41A0_0.word_0x36DF0_mousexx, 0);
}

// Menu states 3, 5, 8 and 15, menu navigation, and pause with fix_flyasistant each block the
// posting. Paused without the flag it posts twice in 100 frames; with the assistant off it never
// posts.
TEST_F(PointerIdleTest, ThePanelsTheNavigationAndTheAssistantOffNeverFire) {
  for (uint8_t state : {3, 5, 8, 15}) {
    SCOPED_TRACE(int(state));
    Local().MenuState_0x3DF_2BE4_12221 = state;
    EXPECT_EQ(StillFrames(100), 0);
  }
  Local().MenuState_0x3DF_2BE4_12221 = 0;
  MenuNavigation = 1;
  EXPECT_EQ(StillFrames(100), 0);
  MenuNavigation = 0;
  GameModeFlags[2] = 1;
  CommandLineOptions.fix_flyasistant = 1;
  EXPECT_EQ(StillFrames(100), 0);
  CommandLineOptions.fix_flyasistant = 0;
  EXPECT_EQ(StillFrames(100), 2) << "paused without --fix_flyasistant it fires";
  D41A0_0.byte_0x36DEA_fly_asistant = 0;
  EXPECT_EQ(StillFrames(100), 0);
}

// Under a regression test with fix_mouse, calls 998 and 999 force the press to (296, 126). The
// call that reaches 1000 leaves the press as set and clears InputFlags and leftHeld.
TEST_F(PointerIdleTest, FixMouseHoldsThePressForAThousandCallsUnderARegressionTest) {
  D41A0_0.byte_0x36DEA_fly_asistant = 0;
  CommandLineOptions.fix_mouse = 1;
  CommandLineOptions.test_regression = 1;
  PointerIdleCallCount = 998;
  ExternalControlState.InputFlags = 5;
  PointerState2D.leftHeld = 1;
  for (int i = 0; i < 3; ++i) {
    ExternalControlState.pressX = 7;
    ExternalControlState.pressY = 8;
    CheckPointerIdle();
    const bool held = i < 2;
    EXPECT_EQ(ExternalControlState.pressX, held ? 296 : 7);
    EXPECT_EQ(ExternalControlState.pressY, held ? 126 : 8);
  }
  EXPECT_EQ(PointerIdleCallCount, 1001);
  EXPECT_EQ(ExternalControlState.InputFlags, 0u);
  EXPECT_EQ(PointerState2D.leftHeld, 0);
  CommandLineOptions.test_regression = 0;
  // With the regression options off, the same call leaves pressX untouched.
  CommandLineOptions.mode_test_regressions = -1;
  PointerIdleCallCount = 0;
  ExternalControlState.pressX = 7;
  CheckPointerIdle();
  EXPECT_EQ(ExternalControlState.pressX, 7) << "outside a regression test";
}

}  // namespace
