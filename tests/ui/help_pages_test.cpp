// The in-game help's frame step: the page chosen by situation, priority and age, its life on
// the screen and the wait before the next, the ageing, the reset, the objective pages raised
// when an objective is met, the level cues' objective page, the tooltips of the pause menu and
// the message panel drawn at their points (the panel's on its controls at every screen size),
// and no help over the options list the pause menu opens.
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/platform/speech.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/ui/ingame/help_cues.h"
#include "engine/ui/ingame/in_game_input.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/ui/ingame/message_panel.h"
#include "engine/ui/ingame/pause_menu.h"
#include "engine/world/objectives.h"
#include "engine/world/world.h"
#include "tests/ui/draw_fixture.h"
#include "tests/ui/help_fixture.h"

namespace {

using HelpPagesTest = HelpTest;

// The fixture's wizard (no spell, no castle, first objective of kind 0) asks for entries
// 1, 2, 4, 6, 36, 37, 72, 84, 86 to 90 and 92; after the reset none of them has waited past
// its period. Each case sets a situation and the waits, and the next choice is taken.
TEST_F(HelpPagesTest, ThePageChosenIsTheRequestedOneOfTheHighestPriorityThatWaitedLongest) {
  struct Case {
    const char* name;
    std::function<void()> situation;
    int chosen;
    uint8_t mode;
  };
  const Case cases[] = {
      {"nothing waited past its period", [] {}, 0, 0},
      {"one page waited", [] { Waited(6, 1); }, 6, kHelpPointedBox},
      {"the higher priority wins over the longer wait",
       [] {
         Waited(6, 500);  // priority 4
         Waited(72, 1);   // an objective page: 6 while help is on
       },
       72, kHelpPointedBox},
      {"at one priority the longer wait wins",
       [] {
         Waited(1, 5);
         Waited(4, 50);
       },
       4, kHelpPointedBox},
      {"a tie goes to the lower number",
       [] {
         Waited(2, 9);
         Waited(1, 9);
       },
       1, kHelpPointedBox},
      {"an unrequested page waits in vain", [] { Waited(5, 300); }, 0, 0},
      {"low life asks for its page",
       [] {
         Wizard().dword_0x4 = 400;
         Waited(5, 1);
       },
       5, kHelpPointedBox},
      {"the F1 banner is never chosen by priority",
       [] {
         Entry(92).priority = 6;
         Waited(92, 100);
       },
       0, 0},
      {"a forced page comes first",
       [] {
         Waited(72, 100);
         ForceHelpEntry(93);
       },
       93, kHelpPointedBox},
      {"a forced number outside the table shows nothing",
       [] {
         Waited(6, 100);
         ForceHelpEntry(500);
       },
       0, 0},
      {"a fallen wizard gets its banner",
       [] {
         Waited(6, 100);
         Wizard().byte_0x45_69 = 3;
       },
       91, kHelpBanner},
      {"without an objective nothing is asked for",
       [] {
         Waited(6, 100);
         D41A0_0.struct_0x3659C[0].substr_3659C.IsLevelEnd_0 = 1;
       },
       0, 0},
      {"without the mini map nothing is asked for",
       [] {
         Waited(6, 100);
         D41A0_0.m_GameSettings.m_Display.m_wMiniMap = 0;
       },
       0, 0},
      {"over the map the flight view's HUD pages are left out",
       [] {
         Waited(36, 100);
         Local().MenuState_0x3DF_2BE4_12221 = kMenuMap;
       },
       0, 0},
  };
  const std::array<HelpEntry, kHelpEntries> fresh = HelpEntryTable;
  const HelpStateRecord freshState = HelpState;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HelpEntryTable = fresh;
    HelpState = freshState;
    Wizard() = Thing{};
    Wizard().dword_0x8 = 100;
    Wizard().dword_0xA4_164x = &LocalWizard();
    D41A0_0.struct_0x3659C[0] = {};
    D41A0_0.m_GameSettings.m_Display.m_wMiniMap = 1;
    Local().MenuState_0x3DF_2BE4_12221 = kMenuFlying;
    c.situation();
    UpdateGamePanels();
    SelectHelpPage();
    EXPECT_EQ(Shown(), c.chosen);
    if (c.chosen != 0) {
      EXPECT_EQ(HelpState.HelpMode, c.mode);
      EXPECT_EQ(HelpState.HelpShownLimit, Entry(c.chosen).showFrames);
      EXPECT_EQ(Entry(c.chosen).flags & 0x03, 0x03) << "requested and shown";
    }
    EXPECT_EQ(HelpState.HelpForcedEntry, 0);
  }
}

TEST_F(HelpPagesTest,
       OverTheScoreListTheMessagePanelsHelpAlternatesWithThePlayersWhenThereAreOthers) {
  struct Case {
    int16_t players;
    std::vector<int> shown;
  };
  const Case cases[] = {{2, {95, 96, 95, 96}}, {1, {95, 95, 95, 95}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.players);
    ResetGamePanels();
    D41A0_0.NumberOfPlayers_0xe = c.players;
    Local().MenuState_0x3DF_2BE4_12221 = kMenuMapScores;
    const int16_t points[8] = {0, 0, 0, 0, 100, 200, 300, 250};
    std::copy(std::begin(points), std::end(points), HelpState.HelpTexts);
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
      HelpState.ChatHelpPlayer = 1;  // the score list picks a player every frame
      std::copy(std::begin(points), std::end(points), HelpState.HelpTexts);
      UpdateGamePanels();
      SelectHelpPage();
      shown.push_back(Shown());
      const HelpEntry& page = Entry(Shown());
      EXPECT_EQ(page.pointX, Shown() == 95 ? 100 : 300);
      EXPECT_EQ(page.pointY, Shown() == 95 ? 200 : 250);
      CloseGamePanel();
    }
    EXPECT_EQ(shown, c.shown);
  }
}

// A page stays for its entry's frames, or until its request lapses; then the next choice
// waits HelpIdleWait frames (20 in flight). While the objective box is up no page is chosen.
TEST_F(HelpPagesTest, APageStaysItsFramesOrUntilItsRequestLapsesAndTheNextWaitsItsTurn) {
  Waited(6, 100);
  HelpState.HelpWaitCounter = 1;
  UpdateHelpAndPanels();
  ASSERT_EQ(Shown(), 6);
  const int limit = Entry(6).showFrames;
  for (int frame = 1; frame < limit; ++frame) {
    UpdateHelpAndPanels();
  }
  EXPECT_EQ(Shown(), 6) << "drawn " << limit - 1 << " frames";
  UpdateHelpAndPanels();
  EXPECT_EQ(Shown(), 0) << "closed after its " << limit << " frames";
  EXPECT_EQ(Entry(6).flags & 0x02, 0);
  EXPECT_EQ(Entry(6).priority, Entry(6).basePriority);
  EXPECT_EQ(int32_t{Entry(6).age}, 1) << "answered: its age starts again";
  EXPECT_EQ(HelpState.HelpWaitCounter, 20);

  Waited(72, 1000);
  for (int frame = 1; frame < 20; ++frame) {
    UpdateHelpAndPanels();
  }
  EXPECT_EQ(Shown(), 0) << "19 frames of the wait";
  UpdateHelpAndPanels();
  EXPECT_EQ(Shown(), 72) << "chosen on the 20th";

  Entry(72).flags &= 0xFFFE;  // its request lapsed
  UpdateHelpAndPanels();
  EXPECT_EQ(Shown(), 0);

  D41A0_0.byte_counter_current_objective_box_0x36E04 = 2;
  for (int frame = 0; frame < 30; ++frame) {
    UpdateHelpAndPanels();
  }
  EXPECT_EQ(Shown(), 0) << "held back while the objective box is up";
  EXPECT_EQ(HelpState.HelpWaitCounter, 20);

  GameOptions.help = 0;
  HelpState.HelpWaitCounter = 1;
  D41A0_0.byte_counter_current_objective_box_0x36E04 = 0;
  UpdateHelpAndPanels();
  EXPECT_EQ(HelpState.HelpWaitCounter, 1) << "with help off nothing runs";
}

// A page about a thing in view or on the map closes when no position of its thing was stored
// this frame, when its thing is gone or out of reach, or when its period carries 0x400; a
// flags word with its top bit set keeps it.
TEST_F(HelpPagesTest, APageAboutAThingClosesWhenItsThingIsNoLongerFollowed) {
  struct Case {
    const char* name;
    bool stored;
    uint16_t flags;
    bool target;
    int32_t targetWord, period;
    bool open;
  };
  const Case cases[] = {
      {"followed", true, 0x03, true, 500, 600, true},
      {"no position stored", false, 0x03, true, 500, 600, false},
      {"its thing gone", true, 0x03, false, 500, 600, false},
      {"out of reach", true, 0x03, true, -1, 600, false},
      {"period bit 0x400", true, 0x03, true, 500, 0x400, false},
      {"held by its flags", true, 0x8003, false, -1, 0x400, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetGamePanels();
    HelpEntry& page = Entry(18);
    page.flags = c.flags;
    page.target = c.target ? &Wizard() : nullptr;
    page.targetWord = c.targetWord;
    page.period = c.period;
    HelpState.HelpCurrentEntry = 18;
    HelpState.HelpFlagsB = c.stored ? kHelpPositionStored : 0;
    UpdateGamePanels();
    EXPECT_EQ(Shown(), c.open ? 18 : 0);
  }
}

// A banner stands centred in the upper part of the screen: at (320, 80) with lines of up to
// 320 pixels in the 640 x 480 layout, at half the width and a sixth of it down elsewhere.
TEST_F(HelpPagesTest, ABannerStandsCentredInTheUpperPartOfTheScreen) {
  struct Case {
    int width, height;
    int16_t wrap, left, top;  // 10 characters: 80 x 14 around the anchor, below MinY 80
  };
  for (const Case& c : {Case{640, 480, 320, 280, 80}, Case{800, 600, 400, 360, 126}}) {
    SCOPED_TRACE(c.width);
    InstalledScreen screen(c.width, c.height);
    ConfigGlobals.gameUiScale = 1;
    ResetGamePanels();
    const int16_t text = 424;  // "Go on here"
    ShowHelpEntry(91, 1, &text, kHelpBanner, 0);
    DrawHelpText();
    const TextBox& box = HelpState.HelpBox;
    EXPECT_EQ(box.WrapWidth, c.wrap);
    EXPECT_EQ(box.TextLeft, c.left);
    EXPECT_EQ(box.TextTop, c.top);
    EXPECT_EQ(BoxWhere(screen.target, [](uint8_t p) { return p == kBoxPixel; }),
              (std::array<int, 4>{c.left, c.top, c.left + 79, c.top + 13}));
    EXPECT_EQ(HelpState.HelpFlagsA & kHelpLayOutPage, 0) << "laid out once";
  }
}

// The message panel's page about a player names it: the language's text with the player's
// wizard name in place of its first "%s"; any other "%" of the text stands as it is, never
// read as a format.
TEST_F(HelpPagesTest, ThePlayersPageNamesItsWizardInTheLanguagesText) {
  struct Case {
    const char* pattern;
    int16_t width;  // 8 per character of the built text
  };
  for (const Case& c : {Case{"To %s", 8 * 9}, Case{"%n%s %d", 8 * 11}, Case{"Nobody", 8 * 6}}) {
    SCOPED_TRACE(c.pattern);
    LoadedTexts texts({{353, c.pattern}});
    ResetGamePanels();
    HelpState.ChatHelpPlayer = 1;  // "Tessik"
    ShowHelpEntry(96, 1, &Entry(96).text, kHelpPointedBox, 0);
    DrawHelpText();
    EXPECT_EQ(HelpState.HelpBox.TextWidth, c.width);
  }
}

// Every frame each entry grows one frame older; past three periods its age falls back to the
// period and its priority rises by one, kept within 0 to 5.
TEST_F(HelpPagesTest, AgeingRaisesThePriorityOfEntriesLeftWaitingThreePeriodsWithinZeroToFive) {
  struct Case {
    int32_t period, age;
    uint8_t priority;
    int32_t ageAfter;
    uint8_t priorityAfter;
  };
  const Case cases[] = {
      {10, 29, 2, 30, 2},    // 20 past the period: not yet more than twice it
      {10, 30, 2, 10, 3},    // 21 past it
      {10, 30, 5, 10, 5},    // stays at the top
      {10, 30, 6, 10, 5},    // an objective page's 6 comes down to 5
      {10, 30, 127, 10, 0},  // wraps past 127 to 0
      {0, 0, 0, 0, 1},       // period 0: every frame
      {400, 5, 1, 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.period << " " << c.age << " " << int(c.priority));
    HelpEntry& e = Entry(18);
    e.period = c.period;
    e.age = c.age;
    e.priority = c.priority;
    AgeHelpEntries();
    EXPECT_EQ(int32_t{e.age}, c.ageAfter);
    EXPECT_EQ(e.priority, c.priorityAfter);
  }
}

TEST_F(HelpPagesTest, TheResetStartsTheHelpAfreshWithItsBoxesAndEveryEntryAtItsPeriod) {
  HelpState.HelpCurrentEntry = 40;
  HelpState.HelpForcedEntry = 93;
  HelpState.HelpWaitCounter = 77;
  HelpState.HelpFlagsA = 0xFF;
  HelpState.HelpReady = 0;
  Entry(6).age = 999;
  Entry(6).priority = 0;
  Entry(29).priority = 5;
  Entry(20).target = &Wizard();
  Entry(20).targetWord = 300;
  D41A0_0.dword_0x8 = 0x12345678;
  struct Case {
    uint8_t help;
    uint8_t objectivePriority;
  };
  for (const Case c : {Case{1, 6}, Case{0, 4}}) {
    SCOPED_TRACE(int(c.help));
    GameOptions.help = c.help;
    Entry(72).priority = 0;
    ResetGamePanels();
    EXPECT_EQ(HelpState.HelpCurrentEntry, 0);
    EXPECT_EQ(HelpState.HelpForcedEntry, 0);
    EXPECT_EQ(HelpState.HelpWaitCounter, 0);
    EXPECT_EQ(HelpState.HelpFlagsA, 0);
    EXPECT_EQ(HelpState.HelpReady, 1);
    EXPECT_EQ(PanelHelpOnDefault, 1);
    EXPECT_EQ(HelpState.HelpEntryCount, 102);
    EXPECT_EQ(HelpState.HelpSeed, 0x12345678);
    const TextBox& help = HelpState.HelpBox;
    EXPECT_EQ((std::array{help.MinX, help.MaxX, help.MinY, help.MaxY, help.HeightLimit,
                          help.CharWidth, help.LineHeight}),
              (std::array<int16_t, 7>{40, 600, 80, 260, 400, 8, 14}));
    const TextBox& tip = HelpState.TooltipBox;
    EXPECT_EQ((std::array{tip.MinX, tip.MaxX, tip.MinY, tip.MaxY, tip.CharWidth}),
              (std::array<int16_t, 5>{30, 610, 30, 370, 8}));
    EXPECT_EQ(int32_t{Entry(6).age}, int32_t{Entry(6).period});
    EXPECT_EQ(Entry(6).priority, Entry(6).basePriority) << "an unset priority starts at the base";
    EXPECT_EQ(Entry(29).priority, 5) << "a priority set stays";
    EXPECT_TRUE(Entry(20).target == nullptr);
    EXPECT_EQ(int32_t{Entry(20).targetWord}, 0);
    EXPECT_EQ(Entry(72).priority, c.objectivePriority);
  }
}

// An objective met in the frame's pass brings the objective pages (kind 7, entries 72-80) to
// the top priority while help is on, so that the next page chosen tells what is to do now; the
// other pages keep theirs, and nothing changes when help is off or nothing was met.
TEST_F(HelpPagesTest, AMetObjectiveBringsTheObjectivePagesToTheTopWhileHelpIsOn) {
  struct Case {
    const char* name;
    uint8_t help;
    bool met;
    uint8_t objectivePages;  // their priority afterwards
  };
  constexpr uint8_t kBefore = 1;
  const Case cases[] = {{"met, help on", 1, true, 6},
                        {"met, help off", 0, true, kBefore},
                        {"nothing met", 1, false, kBefore}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (HelpEntry& e : HelpEntryTable) {
      e.priority = kBefore;
    }
    GameOptions.help = c.help;
    // The local player's one objective, of a kind its own test never meets: a trigger met it
    // this frame, or not.
    D41A0_0.stageIndex_0x36E01 = 1;
    D41A0_0.struct_0x3654C[0].str_3654C_byte0 = 12;
    D41A0_0.struct_0x3654C[0].str_3654D_byte1 = c.met ? kObjectiveOutsideEvent : 0;
    D41A0_0.struct_0x3659C[0] = {};
    D41A0_0.struct_0x3659C[0].substr_3659C.stage_0x3659F[0] = kObjectivePending;
    UpdateObjectives();
    ASSERT_EQ(D41A0_0.struct_0x3659C[0].substr_3659C.stage_0x3659F[0],
              c.met ? kObjectiveMet : kObjectivePending);
    for (int i = 1; i <= HelpState.HelpEntryCount; ++i) {
      EXPECT_EQ(Entry(i).priority, Entry(i).kind == kHelpKindObjective ? c.objectivePages : kBefore)
          << "entry " << i;
    }
  }
}

// The level's sound cues announce the current objective when the objective box's countdown
// runs out: its page (72 for a kind 0 objective, 80 once all are met) comes up next.
TEST_F(HelpPagesTest, TheObjectivesPageComesUpWhenTheObjectiveBoxsCountdownRunsOut) {
  ResetLevelSoundCuesForTests();
  struct Case {
    const char* name;
    uint8_t switchOn, levelEnd;
    int shown;
  };
  const Case cases[] = {{"the current objective", 1, 0, 72},
                        {"every objective met", 1, 1, 80},
                        {"announcements off", 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetGamePanels();
    for (HelpEntry& e : HelpEntryTable) {
      e.age = 0;  // no page waits past its period in this test's frames
    }
    AnnouncementSwitch = c.switchOn;
    D41A0_0.struct_0x3659C[0].substr_3659C.IsLevelEnd_0 = c.levelEnd;
    D41A0_0.byte_counter_current_objective_box_0x36E04 = 2;
    LevelSoundCues();
    UpdateHelpAndPanels();
    EXPECT_EQ(Shown(), 0) << "the box is still up";
    LevelSoundCues();
    EXPECT_EQ(D41A0_0.byte_counter_current_objective_box_0x36E04, 0);
    EXPECT_EQ(HelpState.HelpForcedEntry, c.shown) << "the next page";
    int frames = 0;
    while (Shown() == 0 && frames < 40) {
      UpdateHelpAndPanels();
      ++frames;
    }
    EXPECT_EQ(Shown(), c.shown);
  }
  AnnouncementSwitch = 1;
}

// The tooltips stand beside the item they explain, their pointer line from the item's point
// to the box: the pause menu's first item (its point at the right of row 0 of a menu of
// 100 x 20 rows, (358, 106)) opens up and right, clamped below the tooltip box's top; the
// message panel's slot buttons (60, 440 on the panel at the foot of the 640 x 480 screen) open
// above. Ten-character texts are 80 x 14.
TEST_F(HelpPagesTest, TheTooltipsOfThePauseMenuAndTheMessagePanelStandAtTheirItems) {
  hud_.Solid(178, 100, 20);
  struct Case {
    const char* name;
    std::function<void()> hover;
    std::array<int, 4> box;  // the blended box: left, top, right, bottom
    int lineX, lineY;        // the highlight line's first pixel
    int endX, endY;          // and its last
  };
  const Case cases[] = {
      {"pause menu",
       [] {
         GameModeFlags[2] |= 0x01;
         HelpState.PauseMenuHover = 0;
       },
       {343, 30, 422, 43},
       359,
       106,
       384,
       44},
      {"message panel",
       [] {
         Local().MenuState_0x3DF_2BE4_12221 = kMenuMessagePanel;
         HelpState.PanelTooltipEntry = 97;
       },
       {45, 339, 124, 352},
       61,
       440,
       86,
       353},
      {"help off",
       [] {
         GameModeFlags[2] |= 0x01;
         HelpState.PauseMenuHover = 0;
         GameOptions.help = 0;
       },
       {-1, -1, -1, -1},
       -1,
       -1,
       -1,
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_.target.Fill(kBackground);
    GameOptions.help = 1;
    GameModeFlags[2] = 0;
    Local().MenuState_0x3DF_2BE4_12221 = kMenuFlying;
    ResetGamePanels();
    c.hover();
    UpdateHelpAndPanels();
    EXPECT_EQ(BoxWhere(screen_.target, [](uint8_t p) { return p == kBoxPixel; }), c.box);
    const auto line = BoxWhere(screen_.target, [](uint8_t p) { return p == kHighlight; });
    if (c.lineX < 0) {
      EXPECT_EQ(line[0], -1) << "nothing drawn";
      continue;
    }
    EXPECT_EQ(screen_.target.at(c.lineX, c.lineY), kHighlight);
    EXPECT_EQ(screen_.target.at(c.endX, c.endY), kHighlight);
    EXPECT_EQ(line[1], c.endY);
    EXPECT_EQ(line[3], c.lineY);
  }
}

// The message panel's tooltip points at the control under the pointer wherever the panel
// stands: at the foot of the 400 rows of the 320 x 200 screen, of the 640 x 480 screen and of a
// large screen. The pointer line starts on that control and runs up to the box above it.
TEST_F(HelpPagesTest, TheMessagePanelsTooltipsPointAtTheControlUnderThePointerAtEveryScreenSize) {
  struct Screen {
    uint16_t mode;
    int width, height;
  };
  const Screen screens[] = {{1, 320, 200}, {8, 640, 480}, {8, 1024, 768}};
  struct Control {
    const char* name;
    int x, dy;  // a spot on it, dy below the panel's top
  };
  const Control controls[] = {{"a stored message", 20, 50}, {"the first recipient mode", 100, 40},
                              {"the second", 180, 40},      {"the third", 250, 40},
                              {"the fourth", 340, 40},      {"a player's button", 400, 30}};
  Local().MenuState_0x3DF_2BE4_12221 = kMenuMessagePanel;
  for (const Screen& s : screens) {
    InstalledScreen screen(s.width, s.height, kBackground);
    ScreenMode = s.mode;
    const int halving = s.mode == 1 ? 2 : 1;
    for (const Control& c : controls) {
      SCOPED_TRACE(testing::Message() << s.width << " x " << s.height << ", " << c.name);
      screen.target.Fill(kBackground);
      ResetGamePanels();
      const int top = MessagePanelTop();
      ExternalControlState.pointerX = c.x;
      ExternalControlState.pointerY = top + c.dy;
      HandleMessagePanelInput();
      const int hovered = HelpState.PanelTooltipEntry;
      ASSERT_GE(hovered, 97) << "the control has a tooltip";
      UpdateHelpAndPanels();
      const TextBox& tip = HelpState.TooltipBox;
      EXPECT_EQ(MessagePanelHitAt(tip.PointX, tip.PointY).tooltip, hovered)
          << "the point (" << tip.PointX << ", " << tip.PointY << ") is on the control";
      // The line's lowest pixel, where it starts, on the control too; the box above the panel.
      const auto line = BoxWhere(screen.target, [](uint8_t p) { return p == kHighlight; });
      ASSERT_GE(line[3], 0) << "a pointer line";
      int startX = line[0];
      while (screen.target.at(startX, line[3]) != kHighlight) {
        ++startX;
      }
      EXPECT_EQ(MessagePanelHitAt(startX * halving, line[3] * halving).tooltip, hovered)
          << "the line starts at (" << startX << ", " << line[3] << ")";
      const auto box = BoxWhere(screen.target, [](uint8_t p) { return p == kBoxPixel; });
      EXPECT_GE(box[1], 0) << "a box";
      EXPECT_LT(box[3] * halving, top) << "the box stands above the panel";
    }
  }
}

// The pause menu's tooltip tells what the item under the pointer does. Once OPTIONS is clicked
// the options list stands in front, and no help is drawn while it is open: not when it opens,
// not after the pointer left the pause menu's place, not after the screen switched to
// 320 x 200. The sound's and the music's labels with their values stay clear to read.
TEST_F(HelpPagesTest, NothingOfTheHelpCoversTheOptionsListThePauseMenuOpened) {
  LoadedTexts texts{{{428, "The options"},
                     {390, "Sound effects: on"},
                     {391, "Sound effects: off"},
                     {392, "Music tracks: on"},
                     {393, "Music tracks: off"}}};
  // Labels long enough that their values stand where the pointer line of OPTIONS' tooltip runs.
  hud_.Solid(178, 100, 20);
  hud_.Solid(168, 6, 18);
  hud_.Solid(169, 10, 18);
  hud_.Solid(170, 6, 18);
  GameModeFlags[2] |= 0x01;  // paused
  const PauseMenuGeometry menu = PauseMenuLayout(1);
  ExternalControlState.pointerX = menu.x0 + 10;
  ExternalControlState.pointerY = menu.y0 + 3 * menu.rowHeight + 5;
  const auto boxPixels = [](const GuardedTarget& t) {
    return BoxWhere(t, [](uint8_t p) { return p == kBoxPixel; });
  };
  const auto linePixels = [](const GuardedTarget& t) {
    return BoxWhere(t, [](uint8_t p) { return p == kHighlight; });
  };
  HandlePauseMenuClick();
  ASSERT_EQ(HelpState.PauseMenuHover, 4) << "over OPTIONS";
  UpdateHelpAndPanels();
  ASSERT_GE(boxPixels(screen_.target)[0], 0) << "its tooltip before the click";
  ExternalControlState.InputFlags = kLeftClick;
  HandlePauseMenuClick();
  ASSERT_EQ(Packet().PlayerAction_byte0, 20);
  ASSERT_EQ(Packet().str_0x6E3E_byte1, kMenuOptions);
  SetPlayerMenuState(Local(), kMenuOptions, true, 1);  // as the shell applies the command
  Packet() = {};

  std::optional<InstalledScreen> lowResolution;
  struct Step {
    const char* name;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"the list opened", [] {}},
      {"the pointer left",
       [] {
         ExternalControlState.pointerX = 10;
         ExternalControlState.pointerY = 10;
       }},
      {"the screen switched to 320 x 200",
       [&] {
         lowResolution.emplace(320, 200, kBackground);
         ScreenMode = 1;
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    GuardedTarget& target = lowResolution ? lowResolution->target : screen_.target;
    const int halving = lowResolution ? 2 : 1;
    target.Fill(kBackground);
    drawn_.clear();
    HandleInGameInput(0);
    DrawOptionsMenu(1);
    UpdateHelpAndPanels();
    EXPECT_EQ(boxPixels(target)[0], -1) << "no tooltip box";
    EXPECT_EQ(linePixels(target)[0], -1) << "no pointer line";
    for (const std::string label : {"text Sound effects: ", "text Music tracks: "}) {
      SCOPED_TRACE(label);
      const auto at = std::find_if(drawn_.begin(), drawn_.end(),
                                   [&](const Drawn& d) { return d.what.starts_with(label); });
      ASSERT_NE(at, drawn_.end()) << "the list shows it";
      const int width = 8 * int(at->what.size() - std::strlen("text "));
      int covered = 0;
      for (int y = at->y / halving; y < (at->y + 14) / halving; ++y) {
        for (int x = at->x / halving; x < (at->x + width) / halving; ++x) {
          const uint8_t p = target.at(x, y);
          covered += p == kBoxPixel || p == kHighlight;
        }
      }
      EXPECT_EQ(covered, 0) << "pixels of the label covered";
    }
  }
}

}  // namespace
