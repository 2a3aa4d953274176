// The menu states: the byte every player has, and the transition the local player's screen
// takes with it (pointer, Scene, stereo suspension, dialogs, the map's narrow view port,
// sound); and the closing of the open help page.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/floor_services.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/ingame/in_game_hooks.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/in_game_options.h"
#include "tests/support/sprite_book.h"
#include "tests/ui/ingame_fixture.h"

namespace {

// The widths set apart which pointer sprite ends up in PointerState2D: sprite 0 is 10 wide and
// sprite 2 is 20 wide. kUntouchedWidth is written there before each call, so a case that expects
// it shows that the call left the pointer sprite alone.
constexpr uint8_t kFlightSpriteWidth = 10;
constexpr uint8_t kMenuSpriteWidth = 20;
constexpr uint8_t kUntouchedWidth = 99;

class MenuStatesTest : public InGameTest {
 protected:
  // Each hook appends its name to calls_, so a case can compare the exact order of the steps. The
  // stereo hook also counts up PauseStereoCount. The scene hook stands in for
  // ShellServices.publishScene for as long as the fixture lives.
  MenuStatesTest()
      : hooks_({.suspendStereoForPause =
                    [this] {
                      calls_.push_back("suspend");
                      ++PauseStereoCount;
                    },
                .setupPlanarOutput = [this] { calls_.push_back("planar"); },
                .placeVolumeSliderPointer =
                    [this](uint8_t state) { calls_.push_back("slider " + std::to_string(state)); },
                .placePointerOnConfirm = [this] { calls_.push_back("confirm"); }}),
        scene_(ShellServices.publishScene,
               [this](int scene) { calls_.push_back("scene " + std::to_string(scene)); }) {
    pointers_.Solid(0, kFlightSpriteWidth, 8);
    pointers_.Solid(2, kMenuSpriteWidth, 20);
    *SpriteSetTable[kMenuSpriteList].descriptors = pointers_.data();
    // With both sound flags on, a transition can put in its sound request, so the sound column of
    // a case is decided by the transition alone.
    PointerShapeIndex = 2;
    FrontEndData.digitalSound = 1;
    FrontEndData.soundOn = 1;
  }
  // Set back so that later tests start with pointer shape 0.
  ~MenuStatesTest() override { PointerShapeIndex = 0; }

  // The ordered log of hook calls; each case clears it and compares the whole list.
  std::vector<std::string> calls_;

 private:
  SpriteBook pointers_;
  // Scoped: the lambdas replace the real hooks only until the fixture is destroyed.
  ScopedInGameHooks hooks_;
  ScopedHook<void(int)> scene_;
};

// The defaulted == lets EXPECT_EQ compare a pointer, a saved position or a view port size in one
// check.
struct Point {
  int x, y;
  bool operator==(const Point&) const = default;
};

// The fields before the comment are the inputs to the call; the ones after it are what the call
// must leave behind.
struct TransitionCase {
  const char* name;
  uint8_t previous, next;
  bool withSound, paused;
  uint16_t controlMode;
  int width, height;
  // What follows.
  std::vector<std::string> calls;
  // Whether SoundRequests[14] holds a request after the call.
  bool sound;
  // PointerState2D.width afterwards: 10 for sprite 0, 20 for sprite 2, 99 if untouched. In the 320
  // x 200 case it is 10 / 2 = 5.
  uint8_t spriteWidth;
  Point pointer;   // ExternalControlState's pointer
  Point saved;     // position_backup_20
  Point viewPort;  // the view port's width and height, 500 x 300 before the call
  // Whether the objective box counter, set to 5 beforehand, has dropped to 0.
  bool objectiveBoxCleared;
};

// For example, the 800 x 600 map case centres the pointer at half the screen (400, 300), saves
// that spot, and narrows the view port to 416 x 520.
TEST_F(MenuStatesTest, TheLocalTransitionTakesItsStepsInOrder) {
  constexpr Point kSaved{100, 50};
  constexpr Point kAt{30, 40};
  constexpr Point kPanelSlot{0, 480};  // slot 0 with no HUD sprites loaded
  // kSaved and kAt: the saved position and where the pointer is before the call.
  const std::vector<TransitionCase> cases = {
      {"flying again unpaused restores the pointer",
       0,
       0,
       true,
       false,
       7,
       640,
       480,
       {"scene 1"},
       true,
       kFlightSpriteWidth,
       kSaved,
       kSaved,
       {500, 300},
       false},
      {"flying again paused centres and saves",
       0,
       0,
       true,
       true,
       7,
       640,
       480,
       {},
       true,
       kMenuSpriteWidth,
       {320, 240},
       {320, 240},
       {500, 300},
       false},
      {"flying again paused in 320 x 200 uses 320, 240",
       0,
       0,
       false,
       true,
       4,
       320,
       200,
       {},
       false,
       kFlightSpriteWidth / 2,
       {320, 240},
       {320, 240},
       {500, 300},
       false},
      {"the map again paused at 800 x 600",
       6,
       6,
       false,
       true,
       0,
       800,
       600,
       {"suspend"},
       false,
       kFlightSpriteWidth,
       {400, 300},
       {400, 300},
       {416, 520},
       false},
      {"0 to 5 saves, places and sounds",
       0,
       5,
       true,
       false,
       7,
       640,
       480,
       {"suspend"},
       true,
       kFlightSpriteWidth,
       kPanelSlot,
       kAt,
       {500, 300},
       false},
      {"0 to 8 opens in silence",
       0,
       8,
       true,
       false,
       7,
       640,
       480,
       {"suspend"},
       false,
       kFlightSpriteWidth,
       kPanelSlot,
       kAt,
       {256, 400},
       false},
      {"5 to 0 restores without sound",
       5,
       0,
       true,
       false,
       7,
       640,
       480,
       {"scene 1"},
       false,
       kFlightSpriteWidth,
       kSaved,
       kSaved,
       {500, 300},
       false},
      {"9 to 13 restores, then asks",
       9,
       13,
       true,
       false,
       7,
       640,
       480,
       {"suspend", "scene 1", "confirm"},
       true,
       kFlightSpriteWidth,
       kSaved,
       kSaved,
       {500, 300},
       true},
      {"paused 3 to 9 publishes nothing",
       3,
       9,
       true,
       true,
       7,
       640,
       480,
       {"suspend"},
       true,
       kMenuSpriteWidth,
       kSaved,
       kSaved,
       {500, 300},
       true},
      {"a keyboard mode leaves the sprite",
       0,
       9,
       true,
       false,
       4,
       640,
       480,
       {"suspend"},
       true,
       kUntouchedWidth,
       kAt,
       kAt,
       {500, 300},
       true},
      {"12 from flying at 1920 x 1080, scale 2",
       0,
       12,
       true,
       false,
       7,
       1920,
       1080,
       {"suspend", "slider 12"},
       true,
       kFlightSpriteWidth,
       kAt,
       kAt,
       {1536, 1000},
       true},
      {"a value above 14 takes the common steps",
       0,
       200,
       true,
       false,
       7,
       640,
       480,
       {"suspend"},
       true,
       kFlightSpriteWidth,
       kAt,
       kSaved,
       {500, 300},
       false},
  };
  // Every case first resets each piece of state the call reads or writes, so no case depends on
  // the one before it.
  for (const TransitionCase& c : cases) {
    SCOPED_TRACE(c.name);
    calls_.clear();
    ScreenWidth = c.width;
    ScreenHeight = c.height;
    // Mode 1 goes only with the 320-wide case. UI scale 2 starts at a width of 1280, so only the
    // 1920 x 1080 case runs at scale 2.
    ScreenMode = c.width == 320 ? 1 : 8;
    ConfigGlobals.gameUiScale = c.width >= 1280 ? 2 : 1;
    ExternalControlMode = c.controlMode;
    // This flag is the pause that the paused column sets.
    GameModeFlags[2] = c.paused ? 1 : 0;
    PauseStereoCount = 0;
    std::fill(std::begin(SoundRequests), std::end(SoundRequests), SoundRequest{});
    D41A0_0.byte_counter_current_objective_box_0x36E04 = 5;
    ViewPort.ViewWidth = 500;
    ViewPort.ViewHeight = 300;
    PointerState2D.width = kUntouchedWidth;
    ExternalControlState.pointerX = kAt.x;
    ExternalControlState.pointerY = kAt.y;
    LocalWizard().position_backup_20 = {uint16_t(kSaved.x), uint16_t(kSaved.y)};
    Local().MenuState_0x3DF_2BE4_12221 = c.previous;
    // The options list counts as open only when leaving state 9, so a case can show that leaving 9
    // closes it.
    OptionsMenuOpen = c.previous == 9 ? 1 : 0;

    SetPlayerMenuState(Local(), c.next, c.withSound, UiScale());

    EXPECT_EQ(Local().MenuState_0x3DF_2BE4_12221, c.next);
    // The call keeps the old byte here; the remote-player test shows that only the local player's
    // call does so.
    EXPECT_EQ(PreviousMenuState, c.previous);
    EXPECT_EQ(calls_, c.calls);
    EXPECT_EQ(SoundRequests[14].kind != 0, c.sound);
    EXPECT_EQ(PointerState2D.width, c.spriteWidth);
    EXPECT_EQ((Point{ExternalControlState.pointerX, ExternalControlState.pointerY}), c.pointer);
    const Axis2D& saved = LocalWizard().position_backup_20;
    EXPECT_EQ((Point{saved.x, saved.y}), c.saved);
    EXPECT_EQ((Point{ViewPort.ViewWidth, ViewPort.ViewHeight}), c.viewPort);
    EXPECT_EQ(D41A0_0.byte_counter_current_objective_box_0x36E04 == 0, c.objectiveBoxCleared);
    if (c.next == 9) {  // the options list opens at the width of its labels
      EXPECT_EQ(MenuWidth, OptionsMenuWidth());
    }
    EXPECT_EQ(OptionsMenuOpen, c.next == 9 ? 1 : 0) << "the list is open while it is shown";
  }
}

// The latch starts as latched and the key state starts non-zero, so the test can see that entering
// state 5 resets both. The key scan 0x1C is remembered with a hold-off of 64.
TEST_F(MenuStatesTest, TheSpellPanelsStartPickingAndArmTheKeyLatch) {
  LastKeyScan = 0x1C;
  MenuKeyLatch = {0, 0, 1};
  LocalWizard().str_611.byte_0x457_1111 = 2;
  SetPlayerMenuState(Local(), 5, true, 1);
  EXPECT_EQ(LocalWizard().str_611.byte_0x457_1111, 0);
  EXPECT_EQ(MenuKeyLatch.rememberedKey, 0x1C);
  EXPECT_EQ(MenuKeyLatch.holdOff, 64);
  EXPECT_EQ(MenuKeyLatch.latched, 0);
}

// The suspend hook counts up on each visit to a menu state. Going 5, 8 and then 0 leaves the count
// at 2 - 1 = 1, and stereo stays off while any suspension remains.
TEST_F(MenuStatesTest, OnlyTheWayBackToFlyingLowersTheStereoSuspension) {
  StereoMode() = 0;
  SavedStereoMode = 1;
  PauseStereoCount = 0;
  for (uint8_t next : {5, 8, 0}) {
    SetPlayerMenuState(Local(), next, false, 1);
  }
  // kept: two visits up, one down.
  EXPECT_EQ(PauseStereoCount, 1);
  EXPECT_EQ(StereoMode(), 0);
  SetPlayerMenuState(Local(), 5, false, 1);
  // The count is forced to 1, so the next way back to 0 brings it to zero. That restores the saved
  // stereo mode, clears it and sets up planar output again.
  PauseStereoCount = 1;
  SetPlayerMenuState(Local(), 0, false, 1);
  EXPECT_EQ(PauseStereoCount, 0);
  EXPECT_EQ(StereoMode(), 1);
  EXPECT_EQ(SavedStereoMode, 0);
  EXPECT_NE(std::find(calls_.begin(), calls_.end(), "planar"), calls_.end());
  // Turned off again so that stereo does not carry into other tests.
  StereoMode() = 0;
}

// Only the remote record's byte may change: there is no hook call, no PreviousMenuState update, no
// view port change and no sound.
TEST_F(MenuStatesTest, ARemotePlayersChangeIsItsByteAlone) {
  PlayerRecord& remote = D41A0_0.array_0x2BDE[2];
  remote.word_0x007_2BE4_11237 = 2;
  PreviousMenuState = 9;
  ViewPort.ViewWidth = 500;
  SetPlayerMenuState(remote, 6, true, 1);
  EXPECT_EQ(remote.MenuState_0x3DF_2BE4_12221, 6);
  EXPECT_EQ(PreviousMenuState, 9);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(ViewPort.ViewWidth, 500);
  EXPECT_EQ(SoundRequests[14].kind, 0);
}

// --- Closing the open help page

struct CloseCase {
  const char* name;
  int16_t page;
  bool castle;
  uint8_t objectiveKind;
  // Both fixed bits start cleared in every case because the test starts the flags at 0x20; the
  // page decides which bit, if any, is set.
  uint8_t flagsA;       // HelpFlagsA after (bits 0x40, 0x80)
  int16_t forcedEntry;  // HelpForcedEntry after
  // The priorities of pages 16, 2 and 76 afterwards; each starts at 1 and ends at 6 when the page
  // raises it.
  uint8_t priority16, priority2, priority76;
};

class CloseGamePanelTest : public MenuStatesTest {};

// The table is copied once and put back before each case, so a page raised in one case does not
// carry into the next.
TEST_F(CloseGamePanelTest, ThePageClosesAndArmsItsFollowUp) {
  const std::array<HelpEntry, kHelpEntries> starting = HelpEntryTable;
  const std::vector<CloseCase> cases = {
      {"15 raises page 16", 15, false, 0, 0, 0, 6, 1, 1},
      {"18 arms 0x40", 18, false, 0, 0x40, 0, 1, 1, 1},
      {"19 arms 0x80", 19, false, 0, 0x80, 0, 1, 1, 1},
      {"93 without a castle", 93, false, 0, 0, 0, 1, 1, 1},
      {"93 with a castle shows 94 next", 93, true, 0, 0, 94, 1, 1, 1},
      {"an objective page, objective kind 0", 72, false, 0, 0x40, 0, 1, 1, 1},
      {"an objective page, objective kind 3", 72, false, 3, 0x80, 0, 1, 1, 1},
      {"an objective page, objective kind 5", 72, false, 5, 0, 0, 1, 1, 1},
      {"79 also raises pages 2 and 76", 79, false, 5, 0, 0, 1, 6, 6},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    HelpEntryTable = starting;
    for (int page : {2, 16, 76}) {
      HelpEntryTable[size_t(page)].priority = 1;
    }
    HelpState = {};
    GameOptions.help = 1;
    // The idle wait of 33 must come back as the wait counter, and flags B must go from 0x03 to
    // 0x02.
    HelpState.HelpIdleWait = 33;
    HelpState.HelpFlagsA = 0x20;
    HelpState.HelpFlagsB = 0x03;
    HelpState.HelpCurrentEntry = c.page;
    HelpEntry& open = HelpEntryTable[size_t(c.page)];
    // The open page's state before closing. Closing must leave flags 0x0001, age 0 and no target,
    // with its priority taken back from basePriority (4).
    open.flags = 0x0003;
    open.age = 12;
    open.target = &Wizard();
    open.basePriority = 4;
    open.priority = 0;
    // Any non-zero index counts as owning a castle; it is what lets page 93 force page 94 next.
    LocalWizard().CastleEntityIndex_0x3A_58 = c.castle ? 5 : 0;
    D41A0_0.struct_0x3654C[0].str_3654C_byte0 = c.objectiveKind;

    CloseGamePanel();

    EXPECT_EQ(HelpState.HelpWaitCounter, 33);
    EXPECT_EQ(HelpState.HelpFlagsB, 0x02);
    EXPECT_EQ(HelpState.HelpFlagsA, c.flagsA);
    EXPECT_EQ(HelpState.HelpCurrentEntry, 0);
    EXPECT_EQ(HelpState.HelpForcedEntry, c.forcedEntry);
    EXPECT_EQ(+open.flags, 0x0001);
    EXPECT_EQ(+open.age, 0);
    EXPECT_EQ(static_cast<Thing*>(open.target), nullptr);
    EXPECT_EQ(open.priority, 4);
    EXPECT_EQ(HelpEntryTable[16].priority, c.priority16);
    EXPECT_EQ(HelpEntryTable[2].priority, c.priority2);
    EXPECT_EQ(HelpEntryTable[76].priority, c.priority76);
  }
}

// Called through UiServices, so the hook's path is covered too; with the help option off, neither
// the entry nor the flags move.
TEST_F(CloseGamePanelTest, WithTheHelpOffNothingChanges) {
  HelpState.HelpCurrentEntry = 18;
  HelpState.HelpFlagsB = 0x01;
  GameOptions.help = 0;
  UiServices.closeGamePanel();
  EXPECT_EQ(HelpState.HelpCurrentEntry, 18);
  EXPECT_EQ(HelpState.HelpFlagsB, 0x01);
}

}  // namespace
