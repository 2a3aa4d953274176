// The in-level message panel (key I) of the run command's level, drawn from the demo's HUD sets
// as the frame draws it over the view, at 640 x 480 and at 320 x 200: every button shows its
// picture, a face and what stands on it, the clear and cancel buttons among them (the sets once
// ended before those two, whose places showed the panel's plain fill).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/in_game_options.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/ui/ingame/message_panel.h"
#include "engine/ui/ui.h"
#include "tests/shell/demo_levels_fixture.h"

namespace {

constexpr uint8_t kScreenSizeOption = 16;
constexpr uint16_t kLowResMode = 1;
constexpr int kOpenTurn = 10, kLowResTurn = 11, kLowResLook = 13, kHighResTurn = 14;
constexpr int kHighResLook = 16;

// A button of the panel: where the panel takes its clicks, in the 640 x 480 units of its
// layout, y from the panel's top.
struct Button {
  std::string name;
  int x, y, width, height;
};

std::vector<Button> PanelButtons() {
  std::vector<Button> buttons;
  for (int slot = 0; slot < 8; ++slot) {
    buttons.push_back({"stored message " + std::to_string(slot + 1), 4 + 16 * (slot % 4),
                       28 + 20 * (slot / 4), 14, 18});
  }
  const int modeX[] = {82, 152, 222, 310};
  for (int mode = 0; mode < 4; ++mode) {
    buttons.push_back({"recipient mode " + std::to_string(mode), modeX[mode], 32, 68, 28});
  }
  for (int n = 0; n + 1 < D41A0_0.NumberOfPlayers_0xe; ++n) {
    buttons.push_back({"player button " + std::to_string(n + 1), 384 + 34 * n, 26, 32, 22});
  }
  buttons.push_back({"send", 384, 4, 56, 18});
  buttons.push_back({"clear", 474, 4, 56, 18});
  buttons.push_back({"cancel", 564, 4, 56, 18});
  return buttons;
}

// What the player saw of the panel in one screen mode: how many colours each button shows.
struct Look {
  uint16_t mode = 0;
  std::vector<std::pair<std::string, std::size_t>> colours;
};

Look LookAtThePanel() {
  Look look{ScreenMode, {}};
  const int halving = ScreenMode == kLowResMode ? 2 : 1;
  ScopedFrameCalls calls({.drawMessagePanel = [&] {
    DrawMessagePanel();
    const int top = MessagePanelTop();
    for (const Button& button : PanelButtons()) {
      std::set<uint8_t> colours;
      for (int y = (top + button.y) / halving; y < (top + button.y + button.height) / halving;
           ++y) {
        for (int x = button.x / halving; x < (button.x + button.width) / halving; ++x) {
          colours.insert(ScreenBuffer[std::size_t(y) * ScreenWidth + std::size_t(x)]);
        }
      }
      look.colours.emplace_back(button.name, colours.size());
    }
  }});
  DrawGameFrame();
  return look;
}

TEST_F(DemoLevelsTest, TheMessagePanelsButtonsShowTheirPicturesAtBothScreenSizes) {
  Look highRes, lowRes;
  RunLevel(0, kHighResLook + 1, [&](int turn) {
    if (turn == kOpenTurn) {
      SetPlayerMenuState(LocalPlayerRecord(), kMenuMessagePanel, false, 1);
    }
    // The screen size option chosen for 320 x 200, then for 640 x 480.
    if ((turn == kLowResTurn && ScreenMode != kLowResMode) ||
        (turn == kHighResTurn && ScreenMode == kLowResMode)) {
      ToggleGameOption(kScreenSizeOption, false, true);
      UpdateOptionFlags();
    }
    // The pointer above the panel, off its buttons.
    ExternalControlState.pointerX = 320;
    ExternalControlState.pointerY = 100;
    if (turn == kLowResLook) {
      lowRes = LookAtThePanel();
    } else if (turn == kHighResLook) {
      highRes = LookAtThePanel();
    } else {
      DrawGameFrame();
    }
  });

  EXPECT_EQ(lowRes.mode, kLowResMode);
  EXPECT_NE(highRes.mode, kLowResMode);
  for (const Look& look : {lowRes, highRes}) {
    SCOPED_TRACE(look.mode == kLowResMode ? "320 x 200" : "640 x 480");
    EXPECT_GE(look.colours.size(), std::size_t{8 + 4 + 1 + 3}) << "a player's button or more";
    for (const auto& [name, colours] : look.colours) {
      EXPECT_GE(colours, 3u) << name << ": a face and what stands on it";
    }
  }
}

}  // namespace
