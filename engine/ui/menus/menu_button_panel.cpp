// The sliding panel some front-end buttons open: it slides open, answers OK or cancel, and
// slides closed before its answer counts.
#include <algorithm>
#include <cstdint>

#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/menus/menu_button_list.h"
#include "engine/ui/menus/menu_panel_layout.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/ui.h"

namespace {

constexpr int16_t kSlideStep = 16;
constexpr int16_t kButtonWidth = 40;
constexpr int16_t kButtonHeight = 16;
constexpr int16_t kButtonMargin = 6;

struct PanelButton {
  int16_t x = 0;
  int16_t answer = 0;  // 1 OK, 2 cancel
};

int16_t FontLineHeight() { return MenuFont != nullptr ? MenuFont[65].height : 0; }

int16_t ButtonTop(int16_t y, int16_t height) {
  return static_cast<int16_t>(y + height - kButtonHeight - kButtonMargin);
}

// The panel's buttons by style: 1 and 2 one OK button, 3 OK and cancel.
int PanelButtons(int16_t x, uint8_t style, PanelButton (&buttons)[2]) {
  switch (style) {
    case 1:
      buttons[0] = {static_cast<int16_t>(x + 30), 1};
      return 1;
    case 2:
      buttons[0] = {static_cast<int16_t>(x + 40), 1};
      return 1;
    default:
      buttons[0] = {static_cast<int16_t>(x + 15), 1};
      buttons[1] = {static_cast<int16_t>(x + kMenuPanelWidth - 15 - kButtonWidth), 2};
      return 2;
  }
}

bool PointerIn(int16_t x, int16_t y) {
  return MenuPointerX >= x && MenuPointerX < x + kButtonWidth && MenuPointerY >= y &&
         MenuPointerY < y + kButtonHeight;
}

void DrawPanelBox(int16_t x, int16_t y, int16_t height, const char* caption) {
  const uint8_t* palette = MenuPaletteOrGame();
  FillRect(x, y, kMenuPanelWidth, height, NearestPaletteColour(palette, 37, 31, 25));
  const uint8_t border = NearestPaletteColour(palette, 42, 36, 29);
  FillRect(x, y, kMenuPanelWidth, 1, border);
  FillRect(x, static_cast<int16_t>(y + height - 1), kMenuPanelWidth, 1, border);
  FillRect(x, y, 1, height, border);
  FillRect(static_cast<int16_t>(x + kMenuPanelWidth - 1), y, 1, height, border);
  if (caption != nullptr) {
    DrawTextBox(caption, x, x + kMenuPanelWidth, y + 4, kShadedMenuBox, MenuPanelTextColour(), 0);
  }
}

int16_t TestPanelButtons(int16_t x, int16_t y, int16_t height, uint8_t style) {
  PanelButton buttons[2];
  const int count = PanelButtons(x, style, buttons);
  const int16_t top = ButtonTop(y, height);
  const uint8_t face = NearestPaletteColour(MenuPaletteOrGame(), 42, 36, 29);
  int16_t answer = 0;
  for (int i = 0; i < count; ++i) {
    FillRect(buttons[i].x, top, kButtonWidth, kButtonHeight, face);
    if (answer == 0 && (MenuButtons & 1) && PointerIn(buttons[i].x, top)) {
      answer = buttons[i].answer;
    }
  }
  if (answer == 0 && MenuKey.scanCode == kScanEnter) {
    answer = 1;
  } else if (answer == 0 && MenuKey.scanCode == kScanEscape) {
    answer = 2;
  }
  if (answer != 0) {
    PlayMenuClickSound();
  }
  return answer;
}

}  // namespace

const uint8_t* MenuPaletteOrGame() { return MenuPalette != nullptr ? MenuPalette : GamePalette; }

uint8_t MenuPanelTextColour() { return NearestPaletteColour(MenuPaletteOrGame(), 22, 16, 9); }

int16_t DrawMenuButtonPanel(int16_t x, int16_t y, int16_t height, MenuButtonPanel& panel,
                            const char* caption, uint8_t kind) {
  DrawPanelBox(x, y, height, caption);
  if (height < panel.size) {
    return 0;
  }
  return TestPanelButtons(x, y, height, kind);
}

int16_t UpdateMenuButton(MenuButtonPanel& panel) {
  if (panel.x == 0) {
    return 0;
  }
  if (panel.result == 0) {
    panel.slide =
        panel.slide == 0 ? int16_t{1} : std::min<int16_t>(panel.slide + kSlideStep, panel.size);
  } else {
    panel.slide = static_cast<int16_t>(panel.slide - kSlideStep);
    if (panel.slide < 0) {
      const int16_t result = panel.result;
      panel.slide = 0;
      panel.result = 0;
      return result;
    }
  }
  const bool captionFits = panel.slide > FontLineHeight() + 10 && panel.titleText >= 0;
  const char* caption = captionFits ? GameText(panel.titleText) : nullptr;
  const int16_t answer =
      DrawMenuButtonPanel(panel.x, panel.y, panel.slide, panel, caption, panel.style);
  if (answer != 0 && panel.result == 0) {
    panel.result = answer;
  }
  return 0;
}
