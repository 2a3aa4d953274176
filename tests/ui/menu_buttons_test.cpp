// The front end's buttons: a running action holds its button, Escape and disabled buttons,
// the help line's cycling and hover, the sliding panel's answers, the quit panel end to end and
// the player name field and the control-mode choice.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/ingame/external_control.h"
#include "engine/ui/menus/menu_button_list.h"
#include "engine/ui/menus/menu_panel_layout.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/ui.h"
#include "tests/support/loaded_texts.h"
#include "tests/support/sprite_book.h"
#include "tests/ui/menu_fixture.h"
#include "tests/ui/text_fixture.h"

namespace {

// Indices into MainMenuButtonList of the buttons these tests drive; the control-mode button, index
// 8, is declared further down.
constexpr int kLevelMap = 0;
constexpr int kPlayerName = 1;
constexpr int kMultiplayer = 2;
constexpr int kLoad = 5;
constexpr int kQuit = 6;

using MenuButtonsTest = MenuTest;

// Returns a reference, so the tests' writes to enabled, result or panel change the menu's own
// table, which ResetMainMenuTables puts back between cases.
MenuButton& Button(int index) { return MainMenuButtonList[index]; }

// Indices of every button whose pressed field is nonzero, in ascending order, so comparing with a
// one-element vector checks that exactly that button is pressed.
std::vector<int> Pressed() {
  std::vector<int> pressed;
  for (int i = 0; i < kMainMenuButtons; ++i) {
    if (Button(i).pressed) {
      pressed.push_back(i);
    }
  }
  return pressed;
}

// A frame with the pointer at the origin, no mouse button and a default-constructed key, so a
// frame run after it sees no input at all.
void NoInput() {
  MenuPointerX = 0;
  MenuPointerY = 0;
  MenuButtons = 0;
  MenuKey = MenuKeyPress{};
}

// Runs the pressed load button's panel open, cancels it and runs it closed: what the frame
// the panel finished on returned (-1 when it never finished).
int CancelLoadPanel() {
  // Runs frames until the panel's slide reaches its size, capped at 20 frames so a panel that
  // never opens cannot hang the test.
  for (int frame = 0; frame < 20 && Button(kLoad).panel.slide < Button(kLoad).panel.size; ++frame) {
    NoInput();
    MainMenuButtons();
  }
  NoInput();
  // Escape is set once and NoInput runs after each frame, so the key is seen on the first frame of
  // the loop only; the result returned is the one from the frame on which the button stopped being
  // pressed.
  MenuKey.scanCode = kScanEscape;
  for (int frame = 0; frame < 40; ++frame) {
    const int result = MainMenuButtons();
    NoInput();
    if (Button(kLoad).pressed == 0) {
      return result;
    }
  }
  return -1;
}

// Same scan as Pressed, over the highlighted field.
std::vector<int> Highlighted() {
  std::vector<int> lit;
  for (int i = 0; i < kMainMenuButtons; ++i) {
    if (Button(i).highlighted) {
      lit.push_back(i);
    }
  }
  return lit;
}

TEST_F(MenuButtonsTest, ARunningActionHoldsItsButtonAndLocksTheOthers) {
  // The load panel runs over many frames: it slides open, is cancelled, slides closed.
  ClickAt(Button(kLoad));
  // The press frame itself returns 0 and leaves the panel at slide 0; the action only starts
  // running on the following frame.
  EXPECT_EQ(MainMenuButtons(), 0);
  EXPECT_EQ(Pressed(), std::vector<int>{kLoad});
  EXPECT_EQ(Button(kLoad).panel.slide, 0) << "a press runs from the next frame";
  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    ClickAt(Button(kLevelMap));
    EXPECT_EQ(MainMenuButtons(), 0);
    EXPECT_GT(Button(kLoad).panel.slide, 0);
    EXPECT_EQ(Pressed(), std::vector<int>{kLoad}) << "no other button can be pressed";
  }
  // Taken just before finishing, so the later check counts only the input clear done when the
  // action ends.
  const int clears = clears_;
  EXPECT_EQ(CancelLoadPanel(), 0) << "finished without a result stays in the menu";
  EXPECT_TRUE(Pressed().empty());
  EXPECT_EQ(clears_, clears + 1) << "the input is cleared when the action finishes";
}

TEST_F(MenuButtonsTest, EscapePressesTheQuitButtonWhereverThePointerIs) {
  struct Case {
    const char* name;
    int16_t x, y;
    uint8_t buttons;
  };
  const Case cases[] = {
      {"pointer nowhere", 5, 5, 0},
      {"pointer on the map button", 210, 70, 0},
      {"click on the map button", 210, 70, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets the table each case so the quit press from the previous case does not carry over into
    // Pressed().
    ResetMainMenuTables();
    Input(c.x, c.y, c.buttons, kScanEscape);
    MainMenuButtons();
    EXPECT_EQ(Pressed(), std::vector<int>{kQuit});
  }
}

TEST_F(MenuButtonsTest, ADisabledButtonDoesNotReact) {
  // With enabled at 0 neither a click nor the pointer marks the button; re-enabled, a pointer one
  // pixel inside its top-left corner highlights it without a click pressing it.
  Button(kMultiplayer).enabled = 0;  // no network
  ClickAt(Button(kMultiplayer));
  MainMenuButtons();
  EXPECT_TRUE(Pressed().empty());
  EXPECT_TRUE(Highlighted().empty());
  Button(kMultiplayer).enabled = 1;
  Input(static_cast<int16_t>(Button(kMultiplayer).x + 1),
        static_cast<int16_t>(Button(kMultiplayer).y + 1));
  MainMenuButtons();
  EXPECT_EQ(Highlighted(), std::vector<int>{kMultiplayer}) << "enabled, the pointer lights it";
  EXPECT_TRUE(Pressed().empty()) << "without a click";
}

// The button of a help record's kind.
int ButtonOfHelpLine(int line) {
  // Linear search for the first button whose kind matches the record's buttonKind; -1 when no
  // button has that kind.
  for (int i = 0; i < kMainMenuButtons; ++i) {
    if (Button(i).kind == MainMenuHelpLines[line].buttonKind) {
      return i;
    }
  }
  return -1;
}

TEST_F(MenuButtonsTest, TheHelpLineCyclesEveryTwoSecondsAndFollowsTheHoveredButton) {
  GameOptions.help = 1;
  ResetMenuHelpLine();
  // Each simulated frame sets the fixture clock first, then the pointer, so the menu sees the new
  // time and position together.
  auto frame = [&](uint32_t at, int16_t x = 0, int16_t y = 0) {
    now_ = at;
    Input(x, y);
    MainMenuButtons();
  };
  frame(1000);
  EXPECT_EQ(MainMenuHelpLine.current, 0);
  EXPECT_EQ(Highlighted(), std::vector<int>{ButtonOfHelpLine(0)});
  frame(1199);
  EXPECT_EQ(MainMenuHelpLine.current, 0);
  // The record advances once the clock is 200 past the frame that showed it: 1199 keeps record 0,
  // 1200 moves to record 1.
  frame(1200);
  EXPECT_EQ(MainMenuHelpLine.current, 1);
  EXPECT_EQ(Highlighted(), std::vector<int>{ButtonOfHelpLine(1)});
  // Frames at 1400 up to 2800 step through records 2 to 8 and then wrap, so the table cycles
  // through nine records.
  for (int step = 2; step <= 9; ++step) {
    frame(1000 + 200 * step);
  }
  EXPECT_EQ(MainMenuHelpLine.current, 0) << "wraps after the ninth record";

  // Hovering the load button shows its own record as long as the pointer stays.
  const MenuButton& load = Button(kLoad);
  // Each hover frame is 400 apart, longer than a cycling step, yet the load button's record stays
  // shown because the pointer never left.
  for (uint32_t at : {3000u, 3400u, 3800u}) {
    frame(at, static_cast<int16_t>(load.x + 1), static_cast<int16_t>(load.y + 1));
    EXPECT_EQ(MainMenuHelpLine.mode, HelpLineMode::kHovered);
    EXPECT_EQ(MainMenuHelpLines[MainMenuHelpLine.current].buttonKind, load.kind);
    EXPECT_EQ(Highlighted(), std::vector<int>{kLoad});
  }
  const int shown = MainMenuHelpLine.current;
  // The first frame off the button lights nothing; cycling returns only at 4000, 200 after the
  // last hovered frame at 3800, with the record after the hovered one.
  frame(3801);
  EXPECT_TRUE(Highlighted().empty()) << "no help line for two seconds after leaving";
  frame(3999);
  EXPECT_TRUE(Highlighted().empty());
  frame(4000);
  EXPECT_EQ(MainMenuHelpLine.current, shown + 1) << "cycling resumes after the last shown";
  EXPECT_EQ(Highlighted(), std::vector<int>{ButtonOfHelpLine(shown + 1)});

  GameOptions.help = 0;
  frame(5000);
  EXPECT_TRUE(Highlighted().empty()) << "help off: no line";
}

TEST_F(MenuButtonsTest, AnActionBackToTheMenuReloadsTheMenuAndClearsResultTwo) {
  struct Case {
    const char* name;
    int32_t result;
    int expected;
    int32_t resultAfter;
  };
  // The load button's result picks what the finished action returns: 0 stays in the menu, 1 and 2
  // both return 1, and 2 is reset to 0 while 1 is kept.
  const Case cases[] = {
      {"finished, stays in the menu", 0, 0, 0},
      {"back to the menu", 1, 1, 1},
      {"back to the menu, reset when seen", 2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMainMenuTables();
    // Cleared so the size check counts only this case's loads: one picture set is loaded exactly
    // when the action returns 1.
    pictureSets_.clear();
    // A cancelled load leaves the button's result as it was.
    Button(kLoad).result = c.result;
    ClickAt(Button(kLoad));
    MainMenuButtons();
    EXPECT_EQ(CancelLoadPanel(), c.expected);
    EXPECT_EQ(Button(kLoad).result, c.resultAfter);
    EXPECT_EQ(pictureSets_.size(), static_cast<std::size_t>(c.expected));
  }
}

TEST_F(MenuButtonsTest, RegressionModeZeroGoesStraightToTheMap) {
  // The map then chooses the "reglevel" level at once.
  CommandLineOptions.mode_test_regressions = 0;
  const int32_t savedRegLevel = RegLevelNumber;
  RegLevelNumber = 3;
  FrontEndDone = 0;
  MainMenuButtons();
  EXPECT_EQ(FrontEndDone, 1);
  EXPECT_EQ(CurrentLevelNumber, 3);
  RegLevelNumber = savedRegLevel;
}

// --- The sliding panel.

class MenuPanelTest : public MenuTest {
 protected:
  // A panel at (100, 50) that opens to 80; every test in this fixture starts from these values.
  MenuPanelTest() {
    panel_.x = 100;
    panel_.y = 50;
    panel_.size = 80;
    panel_.titleText = -1;
  }
  // The top row of the open panel's buttons: 50 + 80 - 16 - 6 = 108.
  int16_t ButtonTop() const { return static_cast<int16_t>(panel_.y + panel_.size - 16 - 6); }
  MenuButtonPanel panel_;
};

TEST_F(MenuPanelTest, ItOpensBySixteenAnswersOnceOpenAndReportsWhenClosed) {
  const int16_t top = ButtonTop();
  // The OK button starts 15 pixels in from the panel's left edge; the cancel button, 40 wide here,
  // ends 15 pixels in from the right edge; both are clicked one pixel inside.
  const int16_t ok = static_cast<int16_t>(panel_.x + 15 + 1);
  const int16_t cancel = static_cast<int16_t>(panel_.x + kMenuPanelWidth - 15 - 40 + 1);
  struct Case {
    const char* name;
    int16_t x, y;
    uint8_t buttons, scan;
    int16_t result;
  };
  const Case cases[] = {
      {"click on OK", ok, top, 1, 0, 1},
      {"Enter", 0, 0, 0, kScanEnter, 1},
      {"click on cancel", cancel, top, 1, 0, 2},
      {"Escape", 0, 0, 0, kScanEscape, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int16_t> slides;
    // The same input is held for six frames; the first five open the panel and ignore it, and only
    // the sixth, on which the slide reaches 80, records the answer in panel_.result while the call
    // still returns 0.
    for (int frame = 0; frame < 6; ++frame) {
      Input(c.x, c.y, c.buttons, c.scan);
      if (frame < 5) {
        // Until it is fully open the same input does nothing.
        EXPECT_EQ(UpdateMenuButton(panel_), 0);
        EXPECT_EQ(panel_.result, 0);
      } else {
        EXPECT_EQ(UpdateMenuButton(panel_), 0);
      }
      slides.push_back(panel_.slide);
    }
    // The first frame opens to 1, each later one adds 16, and the last is clamped to the size: 65
    // + 16 = 81 becomes 80.
    EXPECT_EQ(slides, (std::vector<int16_t>{1, 17, 33, 49, 65, 80}));
    EXPECT_EQ(panel_.result, c.result) << "the answer of the fully open panel";
    std::vector<int16_t> closing;
    int16_t answer = 0;
    for (int frame = 0; frame < 10 && answer == 0; ++frame) {
      Input(0, 0);
      answer = UpdateMenuButton(panel_);
      closing.push_back(panel_.slide);
    }
    // Closing subtracts 16 per frame down to 0; the answer is returned one frame after the slide
    // reaches 0, and that frame also clears panel_.result.
    EXPECT_EQ(closing, (std::vector<int16_t>{64, 48, 32, 16, 0, 0}));
    EXPECT_EQ(answer, c.result);
    EXPECT_EQ(panel_.result, 0);
  }
}

// The open panel's buttons say what they answer, the cancel button at the right edge as wide
// as its word needs (here a 10-pixel font: 68 pixels), and a click on the word answers.
TEST_F(MenuPanelTest, ItsButtonsCarryTheirWordsOnceOpen) {
  ScopedTextState text;
  SpriteBook font(kMenuSpriteCapacity);
  PutMenuFont(font, 10, 8);
  MenuFont = font.data();
  std::vector<std::string> drawn;
  // Records every string the text drawer draws while the hook is in scope, so the test sees which
  // button words appear and on which frame.
  ScopedHook<void(const char*)> texts(TextDrawHooks.drawn,
                                      [&](const char* t) { drawn.emplace_back(t); });
  const struct {
    uint8_t style;
    std::vector<std::string> words;
  } cases[] = {{1, {"OK"}}, {2, {"OK"}}, {3, {"OK", "CANCEL"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.style});
    // Reset to a default panel each case so it opens again from slide 0 with the new style.
    panel_ = MenuButtonPanel{};
    panel_.x = 100;
    panel_.y = 50;
    panel_.size = 80;
    panel_.titleText = -1;
    panel_.style = c.style;
    drawn.clear();
    // Styles 1 and 2 draw only "OK" and style 3 adds "CANCEL", and nothing is drawn until the
    // sixth update, when the panel is fully open.
    Repeat(5, [&] { UpdateMenuButton(panel_); });
    EXPECT_TRUE(drawn.empty()) << "not yet open";
    Repeat(1, [&] { UpdateMenuButton(panel_); });
    EXPECT_EQ(drawn, c.words);
  }
  const int16_t cancelLeft = static_cast<int16_t>(panel_.x + kMenuPanelWidth - 15 - 68);
  // Clicks the cancel button's leftmost column on the style 3 panel; the answer 2 shows the button
  // spans the full width of its word.
  Input(cancelLeft, ButtonTop(), 1);
  UpdateMenuButton(panel_);
  EXPECT_EQ(panel_.result, 2);
}

TEST_F(MenuPanelTest, APanelWithoutPlaceDoesNothing) {
  // With x at 0 even Enter leaves the panel closed and unanswered.
  panel_.x = 0;
  Key(kScanEnter);
  EXPECT_EQ(UpdateMenuButton(panel_), 0);
  EXPECT_EQ(panel_.slide, 0);
}

// --- The quit button end to end.

TEST_F(MenuButtonsTest, QuitOkEndsTheFrontEndWithTheLocalPlayerLeaving) {
  // The quit marks the record at LevelIndex_0xc, index 2 here; the flag is cleared first and again
  // at the end because D41A0_0 outlives the test.
  D41A0_0.LevelIndex_0xc = 2;
  D41A0_0.array_0x2BDE[2].byte_0x004_2BE0_11234 = 0;
  Key(kScanEscape);
  MainMenuButtons();
  int frames = 0;
  while (Button(kQuit).panel.slide < Button(kQuit).panel.size && frames < 20) {
    Input(0, 0);
    MainMenuButtons();
    ++frames;
  }
  // One Escape frame presses quit, then six frames open its panel, the same count as the sliding
  // panel tests.
  EXPECT_EQ(frames, 6);
  Key(kScanEnter);
  MainMenuButtons();
  // Capped at 40 frames in total; every closing frame must return 0, since the front end ends
  // through FrontEndDone and not through the return value.
  while (FrontEndDone == 0 && frames < 40) {
    Input(0, 0);
    EXPECT_EQ(MainMenuButtons(), 0);
    ++frames;
  }
  EXPECT_EQ(FrontEndDone, 1);
  EXPECT_EQ(D41A0_0.array_0x2BDE[2].byte_0x004_2BE0_11234, 1);
  EXPECT_TRUE(Pressed().empty());
  D41A0_0.array_0x2BDE[2].byte_0x004_2BE0_11234 = 0;
}

TEST_F(MenuButtonsTest, QuitCancelOnlyClosesThePanel) {
  Key(kScanEscape);
  MainMenuButtons();
  // The panel needs six frames to open fully before the second Escape is taken as cancel, and six
  // more to close and release the button.
  Repeat(6, [] { MainMenuButtons(); });
  Key(kScanEscape);
  MainMenuButtons();
  Repeat(6, [] { MainMenuButtons(); });
  EXPECT_EQ(FrontEndDone, 0);
  EXPECT_EQ(LocalPlayerRecord().byte_0x004_2BE0_11234, 0);
  EXPECT_TRUE(Pressed().empty());
  EXPECT_EQ(Button(kQuit).panel.slide, 0);
}

// --- The player name.

class PlayerNameTest : public MenuTest {
 protected:
  // Frames until the panel is more than half open (41 of 80).
  void OpenHalf() {
    // Has no frame cap; it relies on EnterPlayerName opening the panel a step every frame.
    MenuButton& button = MainMenuButtonList[kPlayerName];
    while (button.panel.slide <= button.panel.size / 2) {
      Input(0, 0);
      EnterPlayerName(button);
    }
  }
  // One frame carrying a scan code and a character, returning what EnterPlayerName returned:
  // nonzero once the field has finished closing.
  int Type(uint8_t scan, uint8_t character) {
    Input(0, 0, 0, scan, character);
    return EnterPlayerName(MainMenuButtonList[kPlayerName]);
  }
  // Stops at the first frame that finishes, so the result is 1 if closing completed within
  // `frames` frames and 0 otherwise.
  int Run(int frames) {
    int finished = 0;
    for (int i = 0; i < frames && finished == 0; ++i) {
      Input(0, 0);
      finished = EnterPlayerName(MainMenuButtonList[kPlayerName]);
    }
    return finished;
  }
};

TEST_F(PlayerNameTest, TheFieldTakesElevenLettersDigitsAndBlanksUpperCased) {
  // Selects record 1 as the one that receives the entered name.
  D41A0_0.LevelIndex_0xc = 1;
  // The first frame only starts the panel at slide 1; its 'x' is not typed.
  Type(0, 'x');
  EXPECT_EQ(MainMenuButtonList[kPlayerName].panel.slide, 1);
  OpenHalf();
  const std::string typed = "ab!-.c d9,efghijkl";
  for (char c : typed) {
    Type(0, static_cast<uint8_t>(c));
  }
  Type(kScanBackspace, 8);
  Type(0, 'z');
  Run(3);  // fully open
  // Enter's own frame returns 0; the finish comes only after the panel has slid closed.
  EXPECT_EQ(Type(kScanEnter, 13), 0);
  EXPECT_EQ(Run(10), 1);
  EXPECT_STREQ(D41A0_0.array_0x2BDE[1].WizardName_0x39f_2BFA_12157, "ABC D9EFGHZ");
  EXPECT_STREQ(LocalPlayerName, "ABC D9EFGHZ");
  // Clears the record's 64 name bytes so later tests see an empty name.
  std::memset(D41A0_0.array_0x2BDE[1].WizardName_0x39f_2BFA_12157, 0, 64);
}

TEST_F(PlayerNameTest, NothingIsTypedBeforeTheFieldIsHalfOpenAndCancelClearsThePendingName) {
  std::strcpy(LocalPlayerName, "merlin");
  // Both 'q's arrive before the panel is half open, so neither changes the pending name.
  Type(0, 'q');
  Type(0, 'q');
  OpenHalf();
  Run(3);
  // Escape clears both the local name and the local record's name, not just the typed letters.
  Type(kScanEscape, 27);
  EXPECT_EQ(Run(10), 1);
  EXPECT_STREQ(LocalPlayerName, "");
  EXPECT_STREQ(LocalPlayerRecord().WizardName_0x39f_2BFA_12157, "");

  std::strcpy(LocalPlayerName, "merlin");
  Type(0, 'q');
  OpenHalf();
  Run(3);
  // Enter with nothing typed keeps the name as it was, upper-cased.
  Type(kScanEnter, 13);
  EXPECT_EQ(Run(10), 1);
  EXPECT_STREQ(LocalPlayerName, "MERLIN") << "the pending name is kept, upper-cased";
}

// --- The control-mode choice.

constexpr int kControlMode = 8;

class ControlModeTest : public MenuTest {
 protected:
  ControlModeTest() {
    // The panel's colours, the line colour and the chosen line's colour each nearest to an
    // entry of their own.
    const uint8_t colours[][3] = {{0, 0, 0}, {22, 16, 9}, {63, 63, 63}, {37, 31, 25}, {42, 36, 29}};
    // Every palette entry starts as (0, 0, 40) and the first five are then overwritten, so entries
    // 0 to 4 are the only ones that differ from the rest.
    for (std::size_t i = 0; i < sizeof palette_; ++i) {
      palette_[i] = i % 3 == 2 ? 40 : 0;
    }
    for (std::size_t i = 0; i < sizeof colours / sizeof colours[0]; ++i) {
      std::memcpy(palette_ + 3 * i, colours[i], 3);
    }
    MenuPalette = palette_;
    PutMenuFont(font_, 6, 8);
    MenuFont = font_.data();
    ScreenMode = 8;
    ExternalControlMode = 7;
    ExternalControlSetUp = 7;
    ExternalPollReady = 1;
  }
  // Restores the globals captured by the member initializers, which run before the constructor
  // body overwrote them; TrackerState and ExternalDeviceReports are reset to defaults instead.
  ~ControlModeTest() override {
    ExternalControlMode = mode_;
    ExternalControlSetUp = setUp_;
    ExternalPollReady = pollReady_;
    TrackerState = {};
    ExternalDeviceReports = {};
    MenuPalette = menuPalette_;
    MenuFont = menuFont_;
    ScreenMode = screenMode_;
  }

  static MenuButton& Control() { return Button(kControlMode); }
  // One frame of the button's action with this input; 1 when it finished.
  static int Frame(int16_t x = 0, int16_t y = 0, uint8_t buttons = 0, uint8_t scan = 0) {
    Input(x, y, buttons, scan);
    return ChooseControlMode(Control());
  }
  static void OpenFully() {
    for (int i = 0; i < 20 && Control().panel.slide < Control().panel.size; ++i) {
      Frame();
    }
  }
  // Where line `line` (two columns of five) is drawn.
  static int16_t LineX(int line) {
    return static_cast<int16_t>(Control().panel.x + 8 + line / 5 * 86);
  }
  static int16_t LineY(int line) {
    return static_cast<int16_t>(Control().panel.y + 18 + line % 5 * 11);
  }
  // Clicks line `line`, then OK, and runs the panel closed: the frames it took to finish.
  static int ChooseAndConfirm(int line) {
    // Clicks two pixels inside the line's box, confirms with Enter on the next frame, then counts
    // frames from 1 until the action returns nonzero, giving -1 after 20 frames.
    OpenFully();
    Frame(static_cast<int16_t>(LineX(line) + 2), static_cast<int16_t>(LineY(line) + 2), 1);
    Frame(0, 0, 0, kScanEnter);
    for (int frame = 1; frame <= 20; ++frame) {
      if (Frame() != 0) {
        return frame;
      }
    }
    return -1;
  }
  // The pixels of colour `colour` in line `line`'s box.
  int PixelsOfLine(int line, uint8_t colour) const {
    // Counts over the line's 86 by 11 box on a screen 640 pixels wide.
    int count = 0;
    for (int y = LineY(line); y < LineY(line) + 11; ++y) {
      for (int x = LineX(line); x < LineX(line) + 86; ++x) {
        count += ScreenBuffer[y * 640 + x] == colour ? 1 : 0;
      }
    }
    return count;
  }

  LoadedTexts texts_{{{456, "MOUSE"}, {457, "HEAD"}, {459, "EXTERN"}, {461, "TRACKER"}}};

 private:
  uint8_t palette_[768] = {};
  SpriteBook font_;
  uint16_t mode_ = ExternalControlMode;
  uint8_t setUp_ = ExternalControlSetUp;
  uint8_t pollReady_ = ExternalPollReady;
  uint8_t* menuPalette_ = MenuPalette;
  SpriteDescriptor* menuFont_ = MenuFont;
  uint16_t screenMode_ = ScreenMode;
};

TEST_F(ControlModeTest, ThePanelMarksTheModeInUseAndAClickMarksAnotherLine) {
  constexpr uint8_t kLineColour = 1, kChosenColour = 2;
  ExternalControlMode = 1;  // the head tracker, line 1
  OpenFully();
  EXPECT_GT(PixelsOfLine(1, kChosenColour), 0);
  EXPECT_EQ(PixelsOfLine(1, kLineColour), 0);
  EXPECT_GT(PixelsOfLine(0, kLineColour), 0);
  EXPECT_EQ(PixelsOfLine(0, kChosenColour), 0);

  Frame(static_cast<int16_t>(LineX(5) + 2), static_cast<int16_t>(LineY(5) + 2), 1);
  EXPECT_GT(PixelsOfLine(5, kChosenColour), 0) << "the second column's first line";
  EXPECT_EQ(PixelsOfLine(1, kChosenColour), 0);
  EXPECT_EQ(ExternalControlMode, 1) << "nothing applies before OK";
}

TEST_F(ControlModeTest, OkAppliesTheChosenModeAndCancelKeepsTheOldOne) {
  struct Case {
    const char* name;
    int line;
    bool cancel;
    uint16_t mode;
    uint8_t setUp;
  };
  const Case cases[] = {
      {"the head tracker: written, the mouse's device still polled", 1, false, 1, 7},
      {"the display: written without a set-up", 2, false, 2, 7},
      {"the extern controller", 3, false, 6, 7},
      {"the mouse", 0, false, 7, 7},
      {"cancelled", 3, true, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case restarts from a closed, unpressed button and mode 7, so one case's choice cannot
    // leak into the next.
    ResetMainMenuTables();
    ExternalControlMode = 7;
    ExternalControlSetUp = 7;
    if (c.cancel) {
      OpenFully();
      Frame(static_cast<int16_t>(LineX(c.line) + 2), static_cast<int16_t>(LineY(c.line) + 2), 1);
      Frame(0, 0, 0, kScanEscape);
      int finished = 0;
      for (int frame = 0; frame < 20 && finished == 0; ++frame) {
        finished = Frame();
      }
      EXPECT_EQ(finished, 1);
    } else {
      EXPECT_GT(ChooseAndConfirm(c.line), 0);
    }
    EXPECT_EQ(ExternalControlMode, c.mode);
    EXPECT_EQ(ExternalControlSetUp, c.setUp);
    EXPECT_EQ(Control().mapFlag, 0);
  }
}

TEST_F(ControlModeTest, ATrackerModeWaitsForItsButtonToBePressedAndReleased) {
  const int closing = ChooseAndConfirm(5);  // the tracker, direct (mode 11)
  EXPECT_EQ(closing, -1) << "the action keeps running through the wait";
  EXPECT_EQ(ExternalControlMode, 11);
  EXPECT_EQ(TrackerState.calibration, 2) << "the tracker's set-up ran";
  EXPECT_EQ(Control().mapFlag, 1);
  std::vector<uint8_t> steps;
  std::vector<int> finished;
  // The tracker button goes up, up, down, down, up, up; mapFlag waits at 1 until the press, holds
  // 2 while it lasts, shows 3 on the release frame, and returns to 0 when the action finishes on
  // the sixth frame.
  for (uint8_t buttons : {0, 0, 1, 1, 0, 0}) {
    ExternalDeviceReports.trackerButtons = buttons;
    finished.push_back(Frame());
    steps.push_back(Control().mapFlag);
  }
  EXPECT_EQ(steps, (std::vector<uint8_t>{1, 1, 2, 2, 3, 0}));
  EXPECT_EQ(finished, (std::vector<int>{0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(ExternalControlMode, 11) << "a wait that ends with the button keeps the mode";
}

TEST_F(ControlModeTest, EscapeEndsTheWaitAndLeavesADirectTrackerModeForItsDevice) {
  struct Case {
    int line;
    uint16_t chosen, after;
  };
  // Escape in the wait sends direct modes 11, 12 and 13 back to 7, 1 and 2, while modes 4, 8 and 9
  // stay as chosen.
  const Case cases[] = {
      {5, 11, 7}, {7, 12, 1}, {9, 13, 2},  // direct: back to the device it extends
      {4, 4, 4},  {6, 8, 8},  {8, 9, 9},   // smoothed: kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    ResetMainMenuTables();
    ExternalControlMode = 7;
    ChooseAndConfirm(c.line);
    EXPECT_EQ(ExternalControlMode, c.chosen);
    ExternalDeviceReports.trackerButtons = 1;  // pressed, never released
    // With the button held and never released the wait keeps running; only the Escape frame
    // returns 1 and clears mapFlag.
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(Frame(0, 0, 0, kScanEscape), 1);
    EXPECT_EQ(ExternalControlMode, c.after);
    EXPECT_EQ(Control().mapFlag, 0);
    ExternalDeviceReports = {};
  }
}

TEST_F(ControlModeTest, TheMainMenuButtonRunsTheChoiceUntilItFinishes) {
  ClickAt(Control());
  MainMenuButtons();
  ASSERT_EQ(Control().pressed, 1);
  for (int frame = 0; frame < 20 && Control().panel.slide < Control().panel.size; ++frame) {
    Input(0, 0);
    MainMenuButtons();
  }
  Input(static_cast<int16_t>(LineX(3) + 2), static_cast<int16_t>(LineY(3) + 2), 1);
  MainMenuButtons();
  Input(0, 0, 0, kScanEnter);
  MainMenuButtons();
  for (int frame = 0; frame < 20 && Control().pressed != 0; ++frame) {
    Input(0, 0);
    EXPECT_EQ(MainMenuButtons(), 0) << "the choice stays in the main menu";
  }
  EXPECT_EQ(Control().pressed, 0);
  EXPECT_EQ(ExternalControlMode, 6);
}

}  // namespace
