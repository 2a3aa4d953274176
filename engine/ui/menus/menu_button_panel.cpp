// The sliding panel some front-end buttons open: it slides open, answers OK or cancel, and
// slides closed before its answer counts.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/menus/menu_button_list.h"
#include "engine/ui/menus/menu_panel_layout.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/ui.h"

namespace {

// Each frame moves the panel edge 16 rows. For size 80, opening runs 1, 17, 33, 49, 65, then is
// capped at 80. Closing from 80 runs 64, 48, 32, 16, 0, then -16, and only at -16 does the answer
// return.
constexpr int16_t kSlideStep = 16;
constexpr int16_t kButtonWidth = 40;
constexpr int16_t kButtonHeight = 16;
// The buttons sit 6 pixels above the panel's bottom edge.
constexpr int16_t kButtonMargin = 6;

// A button's word is centred on it, this far from its sides at least.
constexpr int16_t kWordMargin = 4;
constexpr const char* kOkWord = "OK";
constexpr const char* kCancelWord = "CANCEL";

struct PanelButton {
  int16_t x = 0;
  int16_t width = kButtonWidth;
  int16_t answer = 0;  // 1 OK, 2 cancel
  const char* word = kOkWord;
};

// Glyph 65 stands for the font's cell. Without a font both sizes are 0, so button width falls back
// to 40 and the caption test passes once the slide exceeds 10.
int16_t FontLineHeight() { return MenuFont != nullptr ? MenuFont[65].height : 0; }
int16_t FontCellWidth() { return MenuFont != nullptr ? MenuFont[65].width : 0; }

// For y 78 and height 80, this gives 78 + 80 - 16 - 6 = 136.
int16_t ButtonTop(int16_t y, int16_t height) {
  return static_cast<int16_t>(y + height - kButtonHeight - kButtonMargin);
}

// As wide as the button's word needs in the menu font, and no narrower than the panel's own.
int16_t ButtonWidth(const char* word) {
  // If a cell were 8 wide, CANCEL would need 6 * 8 + 8 = 56, which is wider than 40.
  const auto needed = static_cast<int>(std::strlen(word)) * FontCellWidth() + 2 * kWordMargin;
  return static_cast<int16_t>(std::max<int>(kButtonWidth, needed));
}

PanelButton MakeButton(int16_t x, int16_t answer, const char* word) {
  return {x, ButtonWidth(word), answer, word};
}

// The panel's buttons by style: 1 and 2 one OK button, 3 OK and cancel, cancel at the right.
int PanelButtons(int16_t x, uint8_t style, PanelButton (&buttons)[2]) {
  // Style 3 and any unlisted style give OK and cancel. Cancel's right edge is kept 15 pixels
  // inside the panel's right edge, whatever its width.
  switch (style) {
    case 1:
      buttons[0] = MakeButton(static_cast<int16_t>(x + 30), 1, kOkWord);
      return 1;
    case 2:
      buttons[0] = MakeButton(static_cast<int16_t>(x + 40), 1, kOkWord);
      return 1;
    default:
      buttons[0] = MakeButton(static_cast<int16_t>(x + 15), 1, kOkWord);
      buttons[1] = MakeButton(0, 2, kCancelWord);
      buttons[1].x = static_cast<int16_t>(x + kMenuPanelWidth - 15 - buttons[1].width);
      return 2;
  }
}

// Both ranges are half-open, so the pixel just past the right or bottom edge misses the button.
bool PointerIn(const PanelButton& button, int16_t y) {
  return MenuPointerX >= button.x && MenuPointerX < button.x + button.width && MenuPointerY >= y &&
         MenuPointerY < y + kButtonHeight;
}

// mend: the buttons were bare faces, so no panel said which of its two answered OK; each
// carries its word.
void DrawPanelButton(const PanelButton& button, int16_t top, uint8_t face) {
  // The face is filled even when no font is loaded; only the word is skipped.
  FillRect(button.x, top, button.width, kButtonHeight, face);
  if (MenuFont == nullptr) {
    return;
  }
  const auto textY = static_cast<uint16_t>(top + (kButtonHeight - FontLineHeight()) / 2);
  DrawMenuStringCentred(button.word, static_cast<uint16_t>(button.x),
                        static_cast<uint16_t>(button.x + button.width), textY,
                        MenuPanelTextColour());
}

// The box is filled first, then given a one-pixel border on each of its four edges. The caption
// starts 4 rows below the top.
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

// Every button is drawn before any answer is chosen. A left click on the first button under the
// pointer wins. Enter means OK and Escape means cancel, but only when no click answered. Any
// answer plays the click sound once.
int16_t TestPanelButtons(int16_t x, int16_t y, int16_t height, uint8_t style) {
  PanelButton buttons[2];
  const int count = PanelButtons(x, style, buttons);
  const int16_t top = ButtonTop(y, height);
  const uint8_t face = NearestPaletteColour(MenuPaletteOrGame(), 42, 36, 29);
  int16_t answer = 0;
  for (int i = 0; i < count; ++i) {
    DrawPanelButton(buttons[i], top, face);
    if (answer == 0 && (MenuButtons & 1) && PointerIn(buttons[i], top)) {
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
  // While the panel is still sliding it draws no buttons, so nothing can answer it.
  if (height < panel.size) {
    return 0;
  }
  return TestPanelButtons(x, y, height, kind);
}

// This runs once per frame. With no result stored, the panel slides open and can take an answer.
// Once an answer is stored, it slides shut. The answer is returned only on the frame the slide
// goes below 0, and that same frame clears slide and result for the next opening.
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
  // The caption appears only once the panel is taller than a text line plus 10 rows.
  const bool captionFits = panel.slide > FontLineHeight() + 10 && panel.titleText >= 0;
  const char* caption = captionFits ? GameText(panel.titleText) : nullptr;
  const int16_t answer =
      DrawMenuButtonPanel(panel.x, panel.y, panel.slide, panel, caption, panel.style);
  // The first answer sticks. Panel buttons stop answering as soon as the panel starts closing,
  // because its height drops below size.
  if (answer != 0 && panel.result == 0) {
    panel.result = answer;
  }
  return 0;
}
