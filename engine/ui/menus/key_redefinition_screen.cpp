// The key screen: the player gives each of the ten controls a key, row after row, and may
// restore the defaults; the options file is written when the screen closes.
#include "engine/ui/menus/key_redefinition_screen.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/draw/title_screen.h"
#include "engine/ui/frontend/config_dat.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/menus/lobby.h"
#include "engine/ui/menus/menu_button_list.h"
#include "engine/ui/menus/menu_panel_layout.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/menus/option_screen_exit.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"

namespace {

constexpr uint8_t kMenuMode = 8;
constexpr uint8_t kKeyPictureSet = 15;
constexpr int64_t kKeyPointerSprite = 110;
constexpr int64_t kCursorSprite = 107;
constexpr int64_t kDoneSprite = 108;
constexpr int16_t kDoneX = 283;
constexpr int16_t kDoneY = 381;
constexpr int16_t kCursorX = 191;
constexpr int16_t kRowRight = 600;
constexpr int16_t kRowBandAbove = 4;
constexpr int kLabelX1 = 212;
constexpr int kLabelX2 = 359;
constexpr int kNameX1 = 372;
constexpr int kNameX2 = 410;
constexpr int16_t kFirstRowY = 50;
constexpr int16_t kRowPitch = 33;
constexpr int kFirstRowText = 444;
// Row 6 takes a key another row holds while its name is shown.
constexpr int kRowTakingUsedKeys = 6;
constexpr uint32_t kBlinkCentiseconds = 50;
constexpr uint32_t kInputEveryCentiseconds = 10;
constexpr uint8_t kFadeInSteps = 32;
constexpr int32_t kFadeStepMs = 10;
constexpr uint16_t kFullVolume = 127;

struct NamedKey {
  uint8_t scanCode;
  const char* name;
};
// The keys a control may take; any other is refused.
constexpr NamedKey kNamedKeys[] = {
    {12, "- "},    {13, "- "},   {16, "Q "},          {17, "W "},   {18, "E "}, {20, "T "},
    {21, "Y "},    {22, "U "},   {28, "ENTER"},       {29, "CTRL"}, {30, "A "}, {33, "F "},
    {34, "G "},    {35, "H "},   {36, "J "},          {37, "K "},   {39, "; "}, {42, "Left Shift"},
    {43, "# "},    {44, "Z "},   {45, "X "},          {48, "B "},   {49, "N "}, {51, ", "},
    {52, ". "},    {53, "/ "},   {54, "Right Shift"}, {56, "Alt"},  {72, "UP"}, {75, "LEFT"},
    {77, "RIGHT"}, {80, "DOWN"},
};

struct KeyScreenButton {
  int16_t x;
  int16_t y;
  int16_t w;
  int16_t h;
  uint8_t sprite;
  uint8_t result;
};
KeyScreenButton KeyButtons[] = {
    {273, 10, 0, 0, 109, kKeyScreenDefaults},
    {kDoneX, kDoneY, 0, 0, static_cast<uint8_t>(kDoneSprite), kKeyScreenDone},
};

enum RowState : int16_t { kRowIdle = 0, kRowNameShown = 1, kRowNameHidden = 2 };

int16_t RowY(int row) { return static_cast<int16_t>(kFirstRowY + kRowPitch * row); }

bool PointerInside(int16_t x, int16_t y, int16_t w, int16_t h) {
  return MenuPointerX >= x && MenuPointerX < x + w && MenuPointerY >= y && MenuPointerY < y + h;
}

// The rows while the screen runs: at most one is edited (its name blinking), and after the
// last row the done button blinks instead.
class KeyRows {
 public:
  explicit KeyRows(uint32_t now) { Edit(0, now); }

  void Edit(int row, uint32_t now) {
    for (int16_t& state : states_) {
      state = kRowIdle;
    }
    states_[row] = kRowNameShown;
    blinkTime_ = now;
  }
  bool AllDone() const { return allDone_; }

  // A click in a row's band makes it the edited row.
  void EditClickedRow(uint32_t now) {
    if ((MenuButtons & 1) == 0 || MenuPointerX < kCursorX || MenuPointerX > kRowRight) {
      return;
    }
    const int16_t bandHeight = MenuSprite(kCursorSprite).height;
    for (int row = 0; row < kKeyRows; ++row) {
      if (MenuPointerY >= RowY(row) - kRowBandAbove &&
          MenuPointerY < RowY(row) - kRowBandAbove + bandHeight) {
        Edit(row, now);
        allDone_ = false;
        return;
      }
    }
  }

  void DrawIdleNames() const {
    for (int row = 0; row < kKeyRows; ++row) {
      if (states_[row] == kRowIdle) {
        DrawKeyName(row);
      }
    }
  }

  // The edited row's blinking name and cursor, and the key pressed for it.
  void StepEditedRow(uint32_t now) {
    const int row = EditedRow();
    if (row < 0) {
      return;
    }
    if (now - blinkTime_ >= kBlinkCentiseconds) {
      states_[row] = states_[row] == kRowNameShown ? kRowNameHidden : kRowNameShown;
      blinkTime_ = now;
    }
    if (states_[row] == kRowNameShown) {
      DrawKeyName(row);
    }
    DrawSprite(kCursorX, RowY(row), MenuSprite(kCursorSprite), 1);
    TakePressedKey(row, now);
  }

  void DrawAllDoneBlink(uint32_t now) const {
    if (allDone_ && ((now - allDoneTime_) / kBlinkCentiseconds) % 2 == 0) {
      DrawSprite(kDoneX, kDoneY, MenuSprite(kDoneSprite), 1);
    }
  }

 private:
  int EditedRow() const {
    for (int row = 0; row < kKeyRows; ++row) {
      if (states_[row] != kRowIdle) {
        return row;
      }
    }
    return -1;
  }

  static void DrawKeyName(int row) {
    std::string name;
    KeyName(name, GameOptionKeys[row]);
    DrawTextBox(name.c_str(), kNameX1, kNameX2, RowY(row), kPlainMenuBox, 0, 0);
  }

  static bool HeldByAnotherRow(int row, uint8_t key) {
    for (int other = 0; other < kKeyRows; ++other) {
      if (other != row && GameOptionKeys[other] == key) {
        return true;
      }
    }
    return false;
  }

  void TakePressedKey(int row, uint32_t now) {
    const uint8_t key = MenuKey.scanCode;
    std::string name;
    if (key == 0 || KeyName(name, key) == 0) {
      return;
    }
    // kept: row 6 takes a key another row holds while its name is shown, so two controls
    // can share a key.
    const bool takesUsedKeys = row == kRowTakingUsedKeys && states_[row] == kRowNameShown;
    if (HeldByAnotherRow(row, key) && !takesUsedKeys) {
      return;
    }
    ConfigDirty = 1;
    GameOptionKeys[row] = key;
    states_[row] = kRowIdle;
    MenuKey = MenuKeyPress{};
    if (row + 1 < kKeyRows) {
      Edit(row + 1, now);
    } else {
      allDone_ = true;
      allDoneTime_ = now;
    }
  }

  int16_t states_[kKeyRows] = {};
  uint32_t blinkTime_ = 0;
  bool allDone_ = false;
  uint32_t allDoneTime_ = 0;
};

// The row labels belong to the screen's picture: drawn once, copied every frame.
void DrawRowLabelsIntoMenuPicture() {
  if (TitlePicture == nullptr || TitlePictureBytes < std::size_t{640} * 480) {
    return;
  }
  ScopedDrawTarget picture(TitlePicture, TitlePictureBytes, 640, 480);
  for (int row = 0; row < kKeyRows; ++row) {
    DrawTextBox(GameText(kFirstRowText + row), kLabelX1, kLabelX2, RowY(row), kPlainMenuBox, 0, 0);
  }
}

// The defaults button: the keys and the other options CONFIG.DAT keeps, except the night
// levels' brightness; the volumes are not handed to the sound layer.
void RestoreDefaultOptions() {
  ConfigDirty = 1;
  std::memcpy(GameOptionKeys, kDefaultKeyBindings, sizeof GameOptionKeys);
  GameOptions.wordBeforeVolumes = 0;
  GameOptions.soundVolume = kFullVolume;
  GameOptions.musicVolume = kFullVolume;
  GameOptions.help = 1;
  GameOptions.dayBrightness = 0;
  GameOptions.caveBrightness = 0;
  // kept: the defaults also make the local player slot 0.
  D41A0_0.LevelIndex_0xc = 0;
}

bool LeaveRequested(const KeyRows& rows, int button) {
  return MenuKey.scanCode == kScanEscape || (MenuKey.scanCode == kScanEnter && rows.AllDone()) ||
         button == kKeyScreenDone;
}

}  // namespace

int KeyName(std::string& name, uint8_t scanCode) {
  for (const NamedKey& key : kNamedKeys) {
    if (key.scanCode == scanCode) {
      name = key.name;
      return 1;
    }
  }
  name.clear();
  return 0;
}

int KeyScreenButtons() {
  for (KeyScreenButton& button : KeyButtons) {
    const SpriteDescriptor& sprite = MenuSprite(button.sprite);
    button.w = sprite.width;
    button.h = sprite.height;
    if (!PointerInside(button.x, button.y, button.w, button.h)) {
      continue;
    }
    DrawSprite(button.x, button.y, sprite, 1);
    if ((MenuButtons & 1) != 0) {
      PlayMenuClickSound();
      return button.result;
    }
  }
  return 0;
}

int KeyRedefinitionScreen() {
  LoadMenuPictureSet(kMenuMode, kKeyPictureSet);
  DrawRowLabelsIntoMenuPicture();
  uint32_t now = MenuTime();
  KeyRows rows(now);
  SetPointerSprite(MenuSprite(kKeyPointerSprite));
  uint32_t lastRead = now;
  bool firstFrame = true;
  for (;;) {
    NoteFrameStart();
    now = MenuTime();
    CopyMenuPictureToScreen();
    rows.EditClickedRow(now);
    const int button = KeyScreenButtons();
    if (button == kKeyScreenDefaults) {
      RestoreDefaultOptions();
      rows.Edit(0, now);
    }
    rows.DrawIdleNames();
    rows.StepEditedRow(now);
    rows.DrawAllDoneBlink(now);
    if (firstFrame) {
      firstFrame = false;
      FadePalette(MenuPaletteOrGame(), kFadeInSteps, 0, kFadeStepMs);
    }
    PaceAndPresentFrameWithMessages(0, MenuFrameRateLimit);
    if (MenuTime() - lastRead >= kInputEveryCentiseconds) {
      lastRead = MenuTime();
      ReadMenuInput();
    }
    if (LeaveRequested(rows, button)) {
      break;
    }
  }
  WriteConfigDat();
  FadeOutAndClearMenuScreen();
  RestoreMainMenuPicture();
  CloseScreenDataFile();
  return 1;
}
