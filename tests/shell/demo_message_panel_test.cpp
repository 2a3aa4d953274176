// The in-level message panel (key I) of the run command's level, drawn from the demo's HUD sets
// as the frame draws it over the view, at 640 x 480 and at 320 x 200: every button shows its
// picture, a face and what stands on it, the clear and cancel buttons among them (the sets once
// ended before those two, whose places showed the panel's plain fill), pixel for pixel as the
// panel shows the demo writer's pictures of what the buttons do (where numbered boxes once
// stood).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/in_game_options.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/ui/ingame/message_panel.h"
#include "engine/ui/ui.h"
#include "tests/shell/demo_levels_fixture.h"
#include "tests/support/demo_canvas.h"
#include "tests/support/demo_things.h"
#include "tests/support/sprite_book.h"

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

// What the player saw of the panel in one screen mode: how many colours each button shows, and
// what shows other pixels than the panel drawn from the demo writer's pictures does.
struct Look {
  uint16_t mode = 0;
  std::vector<std::pair<std::string, std::size_t>> colours;
  std::vector<std::string> unlike;
};

// The sprites of the panel: the players' badges, the recipient modes' pictures and the buttons.
constexpr std::pair<int, int> kPanelSprites[] = {{74, 81}, {151, 160}, {259, 261}};

// Each button's pixels on the screen, row by row.
std::vector<std::vector<uint8_t>> ButtonsOnScreen(const std::vector<Button>& buttons) {
  const int halving = ScreenMode == kLowResMode ? 2 : 1;
  const int top = MessagePanelTop();
  std::vector<std::vector<uint8_t>> shown;
  for (const Button& button : buttons) {
    std::vector<uint8_t>& pixels = shown.emplace_back();
    for (int y = (top + button.y) / halving; y < (top + button.y + button.height) / halving; ++y) {
      for (int x = button.x / halving; x < (button.x + button.width) / halving; ++x) {
        pixels.push_back(ScreenBuffer[std::size_t(y) * ScreenWidth + std::size_t(x)]);
      }
    }
  }
  return shown;
}

// The panel drawn once more with the HUD set's panel sprites as the demo's writer draws them
// (the set of 16-pixel icons at 320 x 200, of 32 at 640 x 480), the screen put back after;
// each button's pixels then, or the sprites that have no picture.
std::vector<std::vector<uint8_t>> ButtonsFromThePictures(const std::vector<Button>& buttons,
                                                         std::vector<std::string>& missing) {
  const int halving = ScreenMode == kLowResMode ? 2 : 1;
  SpriteBook pictures;
  for (const auto& [first, last] : kPanelSprites) {
    for (int sprite = first; sprite <= last; ++sprite) {
      if (const std::optional<SpriteImage> picture =
              DemoMessagePanelPicture(sprite, 32 / halving)) {
        pictures.Put(sprite, ToBitmap(*picture), halving);
      } else {
        missing.push_back("sprite " + std::to_string(sprite) + " has no picture");
      }
    }
  }
  SpriteDescriptor*& set = *SpriteSetTable[kMapTypeSpriteSet].descriptors;
  SpriteDescriptor* const loaded = set;
  const std::vector<uint8_t> screen(ScreenBuffer,
                                    ScreenBuffer + std::size_t(ScreenWidth) * ScreenHeight);
  set = pictures.data();
  DrawMessagePanel();
  const std::vector<std::vector<uint8_t>> shown = ButtonsOnScreen(buttons);
  set = loaded;
  std::copy(screen.begin(), screen.end(), ScreenBuffer);
  return shown;
}

Look LookAtThePanel() {
  Look look{ScreenMode, {}, {}};
  ScopedFrameCalls calls({.drawMessagePanel = [&] {
    DrawMessagePanel();
    const std::vector<Button> buttons = PanelButtons();
    const std::vector<std::vector<uint8_t>> shown = ButtonsOnScreen(buttons);
    const std::vector<std::vector<uint8_t>> drawn = ButtonsFromThePictures(buttons, look.unlike);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      look.colours.emplace_back(buttons[i].name,
                                std::set<uint8_t>(shown[i].begin(), shown[i].end()).size());
      if (shown[i] != drawn[i]) {
        look.unlike.push_back(buttons[i].name);
      }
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
    EXPECT_EQ(look.unlike, std::vector<std::string>{}) << "not the pictures of what they do";
  }
}

}  // namespace
