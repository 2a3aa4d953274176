#pragma once
// The state a test of the front end's buttons and lobby starts from: a 640 x 480 screen, the
// menu input set by the test, the menu clock moved by hand, the picture-set loader and the
// input sampling of the menu screens recorded, sleeps answered at once, the platform left
// unstarted (as under the harness), and the button tables,
// options and the local player's record as the front end starts them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/ui/menus/lobby.h"
#include "engine/ui/menus/menu_button_list.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/ui.h"
#include "tests/support/process_hooks.h"
#include "tests/ui/ui_test_fixture.h"

class MenuTest : public UiTest {
 protected:
  MenuTest() {
    // The palette fades then leave the platform unstarted: no window is needed.
    UnderHarness = true;
    ScreenBuffer = screen_.data();
    Start();
  }
  ~MenuTest() override {
    Start();
    ScreenBuffer = nullptr;
    UnderHarness = harness_;
  }

  // Sets the menu input as ReadMenuInput leaves it.
  static void Input(int16_t x, int16_t y, uint8_t buttons = 0, uint8_t scan = 0,
                    uint8_t character = 0) {
    MenuPointerX = x;
    MenuPointerY = y;
    MenuButtons = buttons;
    MenuKey = {scan, character};
  }
  static void Key(uint8_t scan, uint8_t character = 0) { MenuKey = {scan, character}; }
  static void ClickAt(const MenuButton& button) {
    Input(static_cast<int16_t>(button.x + 1), static_cast<int16_t>(button.y + 1), 1);
  }
  // Menu frames with no input.
  template <typename Frame>
  static void Repeat(int frames, Frame frame) {
    for (int i = 0; i < frames; ++i) {
      Input(0, 0);
      frame();
    }
  }

  uint32_t now_ = 1000;
  int clears_ = 0;
  std::vector<std::pair<int, int>> pictureSets_;
  ScopedProcessHooks process_;

 private:
  void Start() {
    ResetMainMenuTables();
    ResetLobbyButtons();
    MainMenuHelpLine = HelpLineState{};
    Input(0, 0);
    FrontEndDone = 0;
    FrontEndMatchNumber = 0;
    MenuFrameRateLimit = 0;
    GameOptions.help = 0;
    ConfigDirty = 0;
    CommandLineOptions = CommandLineOptionSet{};
    D41A0_0.LevelIndex_0xc = 0;
    D41A0_0.array_0x2BDE[0].byte_0x004_2BE0_11234 = 0;
    std::memset(D41A0_0.array_0x2BDE[0].WizardName_0x39f_2BFA_12157, 0,
                sizeof D41A0_0.array_0x2BDE[0].WizardName_0x39f_2BFA_12157);
    std::memset(LocalPlayerName, 0, sizeof LocalPlayerName);
  }

  bool harness_ = UnderHarness;
  std::vector<uint8_t> screen_ = std::vector<uint8_t>(640 * 480, 0);
  ScopedHook<uint32_t()> time_{MenuHooks.menuTime, [this] { return now_; }};
  ScopedHook<void()> clear_{MenuHooks.clearMenuInput, [this] {
                              ++clears_;
                              MenuButtons = 0;
                            }};
  ScopedHook<void()> read_{MenuHooks.readMenuInput, [] { Input(0, 0); }};
  ScopedHook<void(uint8_t, uint8_t)> pictures_{
      MenuHooks.loadMenuPictureSet,
      [this](uint8_t mode, uint8_t screen) { pictureSets_.emplace_back(mode, screen); }};
};
