// Every text of the demo reads: the front end walked as a player walks it (the main menu's
// buttons hovered for their help lines, each sliding panel opened and closed, the key and
// language screens, the level map's notes and titles), then the run command's level with its
// pause menu and tooltips, the options list, every option's message and the three confirm
// questions. Every text those screens draw is seen as it is drawn; none is a stand-in that
// names its number ("Text 12", "Option 44"), and each screen's own captions are among them.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/lifecycle_calls.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/ingame/in_game_options.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/ui/ingame/pause_menu.h"
#include "engine/ui/menus/level_select_map.h"
#include "engine/ui/menus/menu_button_list.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/ui.h"
#include "tests/shell/demo_levels_fixture.h"
#include "tests/support/headless_game.h"
#include "tests/support/lifecycle_script.h"

namespace {

constexpr uint8_t kLeftClick = 0x01;

// One step of the player at the menus: where the pointer goes and what it does there on the
// step's first frame, then `frames` frames of rest.
struct MenuStep {
  enum Kind { Hover, Click, Key, ChooseNextLevel } kind;
  int16_t x = 0, y = 0;
  uint8_t scanCode = 0;
  int frames = 30;
};

MenuStep HoverAt(int16_t x, int16_t y) { return {MenuStep::Hover, x, y, 0, 45}; }
MenuStep ClickAt(int16_t x, int16_t y, int frames = 30) {
  return {MenuStep::Click, x, y, 0, frames};
}
MenuStep Press(uint8_t scanCode) { return {MenuStep::Key, 0, 0, scanCode, 30}; }

// The main menu's buttons (their middles) and the language screen's way out.
constexpr int16_t kMapButton[2] = {246, 107}, kNameButton[2] = {321, 105};
constexpr int16_t kNetButton[2] = {402, 112}, kSaveButton[2] = {240, 197};
constexpr int16_t kKeysButton[2] = {435, 253}, kLoadButton[2] = {431, 198};
constexpr int16_t kQuitButton[2] = {320, 47}, kLanguageButton[2] = {319, 177};
constexpr int16_t kControlButton[2] = {215, 254};
constexpr int16_t kLanguageDone[2] = {318, 129};

std::vector<MenuStep> FrontEndWalk() {
  std::vector<MenuStep> steps = {{MenuStep::Hover, 320, 240, 0, 60}};
  for (const auto& button : {kMapButton, kNameButton, kNetButton, kSaveButton, kKeysButton,
                             kLoadButton, kQuitButton, kLanguageButton, kControlButton}) {
    steps.push_back(HoverAt(button[0], button[1]));
  }
  // Each sliding panel opened and, once open, closed with Escape.
  for (const auto& button : {kQuitButton, kNameButton, kNetButton, kSaveButton, kLoadButton}) {
    steps.push_back(ClickAt(button[0], button[1]));
    steps.push_back(Press(kScanEscape));
  }
  steps.push_back(ClickAt(kKeysButton[0], kKeysButton[1], 60));
  steps.push_back(Press(kScanEscape));
  steps.push_back(ClickAt(kLanguageButton[0], kLanguageButton[1], 60));
  steps.push_back(ClickAt(kLanguageDone[0], kLanguageDone[1], 60));
  steps.push_back(ClickAt(kMapButton[0], kMapButton[1], 30));
  steps.push_back({MenuStep::ChooseNextLevel});
  // The marker walks to the level; then the level runs.
  steps.push_back({MenuStep::Hover, 0, 0, 0, 600});
  return steps;
}

// After the level the player leaves the game by the quit button's panel.
std::vector<MenuStep> LeaveWalk() {
  return {{MenuStep::Hover, 320, 240, 0, 60},
          ClickAt(kQuitButton[0], kQuitButton[1]),
          Press(kScanEnter)};
}

class MenuPlayer {
 public:
  explicit MenuPlayer(std::vector<MenuStep> steps) : steps_(std::move(steps)) {}
  void Then(std::vector<MenuStep> more) { steps_.insert(steps_.end(), more.begin(), more.end()); }

  uint32_t Clock() { return ++clock_; }  // a hundredth at every look: the menus run on

  void Frame() {
    MenuButtons = 0;
    MenuKey = {};
    if (++frames_ > kMostFrames || next_ >= steps_.size()) {
      // The walk is over or stuck: the game ends (the test's checks fail if it was stuck).
      LocalPlayerRecord().byte_0x004_2BE0_11234 = 1;
      FrontEndDone = 1;
      return;
    }
    const MenuStep& step = steps_[next_];
    if (step.kind == MenuStep::ChooseNextLevel) {
      ChooseNextLevel();
      return;
    }
    MenuPointerX = step.x != 0 ? step.x : MenuPointerX;
    MenuPointerY = step.y != 0 ? step.y : MenuPointerY;
    if (stepFrame_ == 0) {
      MenuButtons = step.kind == MenuStep::Click ? kLeftClick : 0;
      MenuKey.scanCode = step.kind == MenuStep::Key ? step.scanCode : 0;
    }
    if (++stepFrame_ >= step.frames) {
      stepFrame_ = 0;
      ++next_;
    }
  }

 private:
  static constexpr int kMostFrames = 20000;

  // Once the map takes clicks, a click on the next level's icon.
  void ChooseNextLevel() {
    const LevelMapVariables& map = x_DWORD_17DB70str;
    if (map.x_BYTE_17DB8F != kMapInteractive || CurrentMapLevel() < 0) {
      return;
    }
    const LevelMapRecord& level = LevelMapRecords[CurrentMapLevel()];
    MenuPointerX = static_cast<int16_t>(level.iconX - map.unk_17DB76_posx + level.w / 2);
    MenuPointerY = static_cast<int16_t>(level.iconY - map.unk_17DB78_posy + level.h / 2);
    MenuButtons = kLeftClick;
    ++next_;
  }

  std::vector<MenuStep> steps_;
  std::size_t next_ = 0;
  int stepFrame_ = 0;
  int frames_ = 0;
  uint32_t clock_ = 0;
};

// The level's menus, turn by turn: the pause menu with each item's tooltip, the options list,
// every option's message (those that change the screen's mode or size left out), the confirm
// questions; then the player quits the level.
constexpr int kPauseTurn = 20, kOptionsTurn = 30, kFirstToggleTurn = 32, kConfirmTurn = 60;
constexpr int kQuitTurn = 70;
constexpr uint8_t kToggledOptions[] = {1,  1,  2,  2,  3,  3,  5,  5,  7,  7,  9,  9,  10,
                                       10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 17, 17};

void PlayLevelMenus(int turn) {
  PlayerRecord& local = LocalPlayerRecord();
  const int scale = PlacementScale();
  if (turn == kPauseTurn) {
    TogglePause();
  }
  if (turn >= kPauseTurn && turn < kPauseTurn + 5) {
    // The pointer on item 0 save, 1 load, 2 sound, 3 music, 4 options.
    const PauseMenuGeometry menu = PauseMenuLayout(scale);
    const int item = turn - kPauseTurn;
    const int row = item < 2 ? item : item < 4 ? 2 : 3;
    ExternalControlState.pointerX =
        static_cast<int16_t>(menu.x0 + (item == 3 ? menu.width * 3 / 4 : menu.width / 4));
    ExternalControlState.pointerY = static_cast<int16_t>(menu.y0 + menu.rowHeight * row + 2);
    HandlePauseMenuClick();
  }
  if (turn == kPauseTurn + 5) {
    TogglePause();
  }
  if (turn == kOptionsTurn) {
    SetPlayerMenuState(local, kMenuOptions, false, static_cast<uint8_t>(scale));
  }
  if (turn == kOptionsTurn + 1) {
    SetPlayerMenuState(local, kMenuFlying, false, static_cast<uint8_t>(scale));
  }
  const int toggle = turn - kFirstToggleTurn;
  if (toggle >= 0 && toggle < static_cast<int>(std::size(kToggledOptions))) {
    ToggleGameOption(kToggledOptions[toggle], false, false);
  }
  for (const uint8_t question : {kConfirmQuit, kConfirmLoad, kConfirmSave}) {
    if (turn == kConfirmTurn + 2 * (question - 1)) {
      ConfirmKind = question;
      SetPlayerMenuState(local, kMenuConfirm, false, static_cast<uint8_t>(scale));
    }
    if (turn == kConfirmTurn + 2 * (question - 1) + 1) {
      ConfirmKind = kConfirmNone;
      SetPlayerMenuState(local, kMenuFlying, false, static_cast<uint8_t>(scale));
    }
  }
  DrawGameFrame();
}

TEST_F(DemoLevelsTest, EveryScreenAndMenuOfTheDemoDrawsWrittenTextsOnly) {
  std::set<std::string> drawn;
  ScopedHook<void(const char*)> texts(TextDrawHooks.drawn, [&](const char* text) {
    if (text != nullptr && text[0] != '\0') {
      drawn.insert(text);
    }
  });
  MenuPlayer player(FrontEndWalk());
  bool levelPlayed = false;
  ScopedHook<void()> input(MenuHooks.readMenuInput, [&] { player.Frame(); });
  ScopedHook<uint32_t()> clock(MenuHooks.menuTime, [&] { return player.Clock(); });
  // The front end itself, not a script of it.
  ScopedLifecycleCalls frontEnd(
      {.menusAndIntros = [](bool skipMenus) { MenusAndIntros(skipMenus); }});
  ScriptedTurns turns({{kQuitTurn, {kQuitCommand}}}, [&](int turn) {
    if (!levelPlayed) {
      levelPlayed = true;
      player.Then(LeaveWalk());
    }
    PlayLevelMenus(turn);
  });
  HeadlessGame game;
  ScopedEnv home("HOME", tree_.parent_path().c_str());
  ASSERT_EQ(game.Run({"--config_file_path", (tree_ / "config.json").string(), "skipscreens"}), 0);
  EXPECT_GE(turns.Turns(), kQuitTurn) << "the walk reached the level and played its menus";

  // A stand-in names its number after a word or two: "Text 12", "Option 44", "Help page 14".
  const std::regex standIn(R"(^[A-Z][a-z]*( [a-z]+)* [0-9]+$)");
  for (const std::string& text : drawn) {
    EXPECT_FALSE(std::regex_match(text, standIn)) << "a stand-in: \"" << text << "\"";
  }
  // What each screen and menu says, seen on the way.
  const char* const expected[] = {
      "Choose a level on the map",  // a main-menu button's help line
      "Leave the game",             // the quit panel's caption
      "Your wizard's name",         // the name panel's
      "Empty slot",                 // the load panel's slots
      "Load which game?",           // the load panel's
      "Fly forward",                // the key screen's first row
      "Keep this language",         // the language screen's help line
      "Highlands",                  // the level map's title of level 0
      "Fly to the orb ahead",       // the objective box
      "Save the game",              // the pause menu's first tooltip
      "The options",                // its last
      "Shadows: on",                // the options list
      "Help: off",                  // an option's message
      "Wizard names: hidden",       // the last listed option's
      "Leave this level?",          // the confirm questions
      "Load the saved game?",
      "Save the game?",
  };
  for (const char* text : expected) {
    EXPECT_TRUE(drawn.contains(text)) << "not drawn: \"" << text << "\"";
  }
}

}  // namespace
