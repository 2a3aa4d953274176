/*
 * Runs the pause menu: pausing and resuming, five items on four rows (save, load, sound and music
 * sharing row 2, options), the yes/no question for quit, load and save, and a screen that shows
 * any GameText by number. TogglePause flips the pause flag and calls Pause or Resume. These stop
 * or restart audio, re-enter the current menu state and pair with SuspendStereoForPause through
 * PauseStereoCount. A chosen item opens a volume slider, posts command 20 for a new menu state, or
 * sets ConfirmKind through AskQuestion. HandleConfirmDialogClick then acts on the answer and posts
 * PreviousMenuState.
 */
#include "engine/ui/ingame/pause_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/platform/platform.h"
#include "engine/render/view_port.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/save_slot_check.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/ingame/command_posting.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/ingame/help_entries.h"
#include "engine/ui/ingame/hud_drawing.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/ingame/hud_readings.h"
#include "engine/ui/ingame/in_game_hooks.h"
#include "engine/ui/ingame/in_game_input.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/map_hud.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/ui/ingame/options_list.h"
#include "engine/ui/ingame/text_box.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"
#include "engine/world/update_all_things.h"
#include "regression/harness.h"

// While nonzero the rows are not drawn and clicks choose no item; Resume clears it and
// MessageLinesHidden.
uint8_t PauseMenuHidden = 0;
uint8_t MessageLinesHidden = 0;
// Set by AskQuestion and cleared once answered; while it is set, MessageLinesSuppressed returns
// true.
uint8_t ConfirmKind = kConfirmNone;
// Refreshed on every pause toggle and after each save; it gates and darkens the load item.
uint8_t SaveSlotValid = 0;
// StepLanguageCheck keeps it within 1..470.
int16_t LanguageCheckText = 1;

namespace {

constexpr uint8_t kPauseRefused = 0x02;  // D41A0_0.byte_0x36E0B
constexpr int16_t kMenuStateCommand = 20;
constexpr int kSaveSprite = 174;
constexpr int kLoadSprite = 175;
constexpr int kSoundSprite = 176;
constexpr int kMusicSprite = 177;
constexpr int kOptionsSprite = 178;
constexpr int kNoItem = -1;
// Rows 0 and 1 are items 0 and 1; row 2 holds two items, so row 3 is item 4.
constexpr int kSaveItem = 0, kLoadItem = 1, kSoundItem = 2, kMusicItem = 3, kOptionsItem = 4;
constexpr int kDialogButtonWidth = 50;
constexpr int kDialogButtonHeight = 32;
constexpr std::size_t kMessageCharacters = 48;
constexpr int kYesSprite = 257;
constexpr int kNoSprite = 258;
constexpr int kDialogScene = 2;
constexpr uint8_t kLanguageCheckFlag = 0x10;  // GameModeFlags[3]
constexpr int kQuestionColour = 3840;
constexpr int kLanguageCheckColour = 4095;
constexpr int16_t kFirstGameText = 1;
constexpr int16_t kLastGameText = 470;

PlayerRecord& Record() { return LocalPlayerRecord(); }
uint8_t MenuStateNow() { return Record().MenuState_0x3DF_2BE4_12221; }
// Clears the lowest bit: 153 gives 152, −3 gives −4.
int EvenDown(int value) { return value & ~1; }

void RefreshSaveSlotValid() { SaveSlotValid = CheckSaveSlot(0, CurrentLevelNumber, false) ? 1 : 0; }

void ReenterMenuState() {
  PlayerRecord& record = Record();
  SetPlayerMenuState(record, record.MenuState_0x3DF_2BE4_12221, false, UiScale());
}

void ShowMenuPointer() { SetPointerSprite(PointerSprite(PointerShapeIndex)); }

void Pause() {
  D41A0_0.byte_counter_current_objective_box_0x36E04 = 0;
  HelpState.PauseMenuHover = kNoItem;
  // The pointer sprite is set on both sides of SuspendStereoForPause, which can draw and present a
  // frame.
  const bool pointerImages = !(PauseMenuHidden != 0 && PointerDrivenControl());
  if (pointerImages) {
    ShowMenuPointer();
  }
  SuspendStereoForPause();
  if (pointerImages) {
    ShowMenuPointer();
  }
  ReenterMenuState();
  if (FrontEndData.soundOn != 0) {
    StopAllSamples();
  }
  if (FrontEndData.musicOn != 0) {
    StopMusic();
  }
  // Navigation becomes 2 while paused and 1 after Resume; 0 stays 0.
  if (MenuNavigation != 0) {
    MenuNavigation = 2;
  }
}

void Resume() {
  // Only the resume matching the first suspension restores the saved stereo mode, turning planar
  // output back on for mode 1. The count never drops below 0.
  if (PauseStereoCount == 1) {
    StereoMode() = SavedStereoMode;
    if (SavedStereoMode == 1) {
      SetupPlanarOutput();
    }
    SavedStereoMode = 0;
  }
  if (PauseStereoCount != 0) {
    --PauseStereoCount;
  }
  PauseMenuHidden = 0;
  MessageLinesHidden = 0;
  SetPointerSprite(PointerSprite(0));
  ReenterMenuState();
  if (FrontEndData.musicOn != 0) {
    StartMusic(uint32_t(D41A0_0.maptypeMusic_0x235), 127);
  }
  if (MenuNavigation != 0) {
    MenuNavigation = 1;
  }
}

// The pause menu's item under (x, y), kNoItem when none.
int PauseMenuItemAt(int x, int y) {
  const PauseMenuGeometry g = PauseMenuLayout(UiScale());
  // A row height of 0 leaves no rows to hit. Row 2 splits at half the width: with x0 200 and width
  // 100, x 249 is sound and 250 is music.
  if (x < g.x0 || x >= g.x0 + g.width || g.rowHeight <= 0) {
    return kNoItem;
  }
  for (int row = 0; row < 4; ++row) {
    if (y >= g.y0 + row * g.rowHeight && y < g.y0 + (row + 1) * g.rowHeight) {
      switch (row) {
        case 2:
          return x < g.x0 + g.width / 2 ? kSoundItem : kMusicItem;
        case 3:
          return kOptionsItem;
        default:
          return row;
      }
    }
  }
  return kNoItem;
}

void AskQuestion(uint8_t kind) {
  // The menu state goes out as a command, but ConfirmKind is set locally at once.
  PostPlayerCommand(kMenuStateCommand, LocalStateOverMap() ? kMenuMapConfirm : kMenuConfirm);
  ConfirmKind = kind;
}

void ChooseItem(int item) {
  // Each item is refused under the same condition DrawPauseRows darkens it; kNoItem does nothing.
  switch (item) {
    case kSaveItem:
      AskQuestion(kConfirmSave);
      break;
    case kLoadItem:
      if (SaveSlotValid != 0) {
        AskQuestion(kConfirmLoad);
      }
      break;
    case kSoundItem:
      if (FrontEndData.digitalSound != 0) {
        OpenVolumeSlider(kSliderSound);
      }
      break;
    case kMusicItem:
      if (FrontEndData.musicDevice != 0) {
        OpenVolumeSlider(kSliderMusic);
      }
      break;
    case kOptionsItem:
      PostPlayerCommand(kMenuStateCommand, LocalStateOverMap() ? kMenuMapOptions : kMenuOptions);
      break;
    default:
      break;
  }
}

// kept: the outcome goes to the message line of player record 0, whoever the local player
// is.
void ShowOutcome(int question, bool ok) {
  char text[128];
  // On failure GameText 429 takes the place of OK; the line is given duration 100.
  std::snprintf(text, sizeof text, "%s:%s.", GameText(question), ok ? "OK" : GameText(429));
  PlayerRecord& record = D41A0_0.array_0x2BDE[0];
  // mend: the formatted text was copied whole into the 49-byte line; it is cut to 48
  // characters.
  const std::size_t length = strnlen(text, kMessageCharacters);
  std::memcpy(record.CurrentNotificationText_0x01c_2BFA_11258, text, length);
  record.CurrentNotificationText_0x01c_2BFA_11258[length] = '\0';
  record.CurrentNotificationDuration_0x04d_2C2B_11307 = 100;
  record.word_0x04f_2C2D_11309 = 1;
}

enum class Answer { kNone, kYes, kNo };

Answer DialogAnswer() {
  // A pending key decides first and is always consumed: Escape (1) is No, Enter (28) is Yes, and
  // any other key gives no answer. Clicks are read only when no key is pending.
  if (LastKeyScan != 0) {
    const uint8_t key = LastKeyScan;
    LastKeyScan = 0;
    return key == 1 ? Answer::kNo : key == 28 ? Answer::kYes : Answer::kNone;
  }
  if (!ClickPending()) {
    return Answer::kNone;
  }
  ClearClicks();
  const int s = UiScale();
  const DialogOrigin o = ConfirmDialogOrigin(s);
  const int x = ExternalControlState.pointerX;
  const int y = ExternalControlState.pointerY;
  // Yes and No lie side by side from the origin, each 50·s wide and 32·s high. At scale 2 with
  // origin x 270, x 270..369 is Yes and 370..469 is No. A click elsewhere is consumed with no
  // answer.
  if (y < o.y || y >= o.y + kDialogButtonHeight * s || x < o.x) {
    return Answer::kNone;
  }
  if (x < o.x + kDialogButtonWidth * s) {
    return Answer::kYes;
  }
  return x < o.x + 2 * kDialogButtonWidth * s ? Answer::kNo : Answer::kNone;
}

// The GameText number of the dialog's question; 0 for none.
int QuestionText(uint8_t kind) {
  switch (kind) {
    case kConfirmQuit:
      return 2;
    case kConfirmLoad:
      return 423;
    case kConfirmSave:
      return 424;
    default:
      return 0;
  }
}

void DrawMenuSprite(int x, int y, int index, int scale) {
  DrawHudSprite(static_cast<int16_t>(x), static_cast<int16_t>(y), HudSprite(index),
                static_cast<uint8_t>(scale));
}

// An item that cannot be chosen: the dark box, twice.
void Darken(int x, int y, int width, int height) {
  // The same blend is applied twice over the box.
  for (int pass = 0; pass < 2; ++pass) {
    BlendRect(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(width),
              static_cast<int16_t>(height), TableColour(0));
  }
}

void DrawPauseRows(int s) {
  const PauseMenuGeometry g = PauseMenuLayout(s);
  const SpriteDescriptor& sound = HudSprite(kSoundSprite);
  const SpriteDescriptor& music = HudSprite(kMusicSprite);
  const int rowTwo = g.y0 + 2 * g.rowHeight;
  // kept: the music half stands one music-sprite width in, whatever the sound half's width.
  const int musicX = g.x0 + music.width * s;
  DrawMenuSprite(g.x0, g.y0, kSaveSprite, s);
  DrawMenuSprite(g.x0, g.y0 + g.rowHeight, kLoadSprite, s);
  DrawMenuSprite(g.x0, rowTwo, kSoundSprite, s);
  DrawMenuSprite(musicX, rowTwo, kMusicSprite, s);
  DrawMenuSprite(g.x0, g.y0 + 3 * g.rowHeight, kOptionsSprite, s);
  // The load row darkens across the row when no save is valid; sound and music darken only over
  // their own sprites when their device is missing.
  if (SaveSlotValid == 0) {
    Darken(g.x0, g.y0 + g.rowHeight, g.width - 2, g.rowHeight);
  }
  if (FrontEndData.digitalSound == 0) {
    Darken(g.x0, rowTwo, sound.width * s, sound.height * s);
  }
  if (FrontEndData.musicDevice == 0) {
    Darken(musicX, rowTwo, music.width * s, music.height * s);
  }
}

// Up and down step through the texts, left and right jump to the ends.
void StepLanguageCheck() {
  int number = LanguageCheckText;
  // 72 and 80 step by one, 75 and 77 jump to 1 and 470. Clamping keeps a step past either end in
  // range. Other keys return before LastKeyScan is cleared, so they stay pending.
  switch (LastKeyScan) {
    case 72:
      ++number;
      break;
    case 80:
      --number;
      break;
    case 75:
      number = kFirstGameText;
      break;
    case 77:
      number = kLastGameText;
      break;
    default:
      return;
  }
  LastKeyScan = 0;
  LanguageCheckText = static_cast<int16_t>(std::clamp<int>(number, kFirstGameText, kLastGameText));
}

TextBox LanguageCheckBox() {
  TextBox box;
  box.AnchorX = 320;
  box.AnchorY = 310;
  // Off the standard size the anchor moves to 90 above the centre, but the clip limits 10..630 and
  // 290..470 stay fixed.
  if (!StandardScreenSize()) {
    box.AnchorX = static_cast<int16_t>(int(ScreenWidth) / 2);
    box.AnchorY = static_cast<int16_t>(int(ScreenHeight) / 2 - 90);
  }
  box.WrapWidth = 600;
  box.CharWidth = 8;
  box.LineHeight = 14;
  box.MinX = 10;
  box.MaxX = 630;
  box.MinY = 290;
  box.MaxY = 470;
  box.TextColour = TableColour(kLanguageCheckColour);
  return box;
}

}  // namespace

PauseMenuGeometry PauseMenuLayout(int scale) {
  // Row height and width come from the options sprite, with the width 2 units wider; both origins
  // are rounded down to even.
  const SpriteDescriptor& rowSprite = HudSprite(kOptionsSprite);
  const int rowHeight = rowSprite.height * scale;
  const int width = (rowSprite.width + 2) * scale;
  if (ReferenceLayout()) {
    // The reference layout centres the four rows on y 140.
    return {EvenDown((640 - width) / 2), EvenDown(140 - 2 * rowHeight), rowHeight, width};
  }
  const int screenWidth = int(ScreenWidth);
  const int screenHeight = int(ScreenHeight);
  // With 30-high rows at scale 1 on a 480-high screen, y0 = (480 − 120) / 2 − 60 = 120.
  return {EvenDown((screenWidth - width) / 2),
          EvenDown((screenHeight - 4 * rowHeight) / 2 - 60 * scale), rowHeight, width};
}

DialogOrigin ConfirmDialogOrigin(int scale) {
  if (ReferenceLayout()) {
    // The reference origin ignores scale. Otherwise Yes ends and No starts at the screen's centre,
    // one button height above the middle.
    return {270, 104};
  }
  return {int(ScreenWidth) / 2 - kDialogButtonWidth * scale,
          int(ScreenHeight) / 2 - kDialogButtonHeight * scale};
}

void TogglePause() {
  GameModeFlags[kPauseFlagByte] ^= kPauseFlag;
  if (GamePaused()) {
    // A refused pause clears the flag again without calling Pause; SaveSlotValid is refreshed
    // either way.
    if (D41A0_0.byte_0x36E0B & kPauseRefused) {
      GameModeFlags[kPauseFlagByte] &= static_cast<uint8_t>(~kPauseFlag);
    } else {
      Pause();
    }
  } else {
    Resume();
  }
  RefreshSaveSlotValid();
}

void SuspendStereoForPause() {
  if (const auto& hook = InGameHooksInUse().suspendStereoForPause) {
    return hook();
  }
  // Only the first suspension with stereo on does the work, but every call increments
  // PauseStereoCount, which Resume decrements.
  if (PauseStereoCount == 0 && StereoMode() != 0) {
    if (D41A0_0.m_GameSettings.str_0x2192.xxxx_0x2193 != 0 && ViewPort.ViewPitch == 640) {
      if (CommandLineOptions.show_debug_show_perifery) {
        UnknownPeripheralWarning();
      }
      if (ScreenBuffer != nullptr) {
        // Clears the whole ScreenWidth × ScreenHeight buffer. It then draws the pointer and,
        // outside low resolution, the messages before presenting.
        std::memset(ScreenBuffer, 0, std::size_t(ScreenWidth) * ScreenHeight);
      }
      DrawPointerWhenShown();
      if (!LowResolutionMode()) {
        DrawScreenMessages();
      }
      PresentFrame(ScreenBuffer);
    }
    // The palette is set both before and after stereo mode goes to 0.
    SavedStereoMode = StereoMode();
    SetPalette(GamePalette);
    StereoMode() = 0;
    SetPalette(GamePalette);
  }
  ++PauseStereoCount;
}

void HandlePauseMenuClick() {
  if (!GamePaused()) {
    return;
  }
  // The hover is reset on every paused call. Nothing else happens while menu navigation is active
  // or a slider is open.
  HelpState.PauseMenuHover = kNoItem;
  if (MenuNavigation != 0 || VolumeSliderKind != kSliderNone) {
    return;
  }
  if (MenuStateNow() == kMenuMapScores) {
    SetPointerSprite(PointerSprite(0));
  } else if (PointerDrivenControl()) {
    ShowMenuPointer();
  }
  int item = kNoItem;
  // With the menu hidden the item stays kNoItem, so a click is consumed without choosing anything.
  if (PauseMenuHidden == 0) {
    item = PauseMenuItemAt(ExternalControlState.pointerX, ExternalControlState.pointerY);
    HelpState.PauseMenuHover = static_cast<int8_t>(item);
  }
  if (ClickPending()) {
    ChooseItem(item);
    ClearClicks();
  }
}

void HandleConfirmDialogClick() {
  const Answer answer = DialogAnswer();
  if (answer == Answer::kNone) {
    return;
  }
  if (answer == Answer::kYes) {
    // Yes to quit returns without posting PreviousMenuState. Every other answer clears the
    // question and goes back to the previous state.
    switch (ConfirmKind) {
      case kConfirmQuit:
        RequestQuitDialog();
        ConfirmKind = kConfirmNone;
        return;
      case kConfirmLoad:
        if (SaveSlotValid != 0) {
          // Load runs only if the slot is still valid. Save re-checks validity afterwards, as the
          // slot may now hold a game.
          ShowOutcome(QuestionText(kConfirmLoad), ShellServices.loadGame(0, CurrentLevelNumber, 0));
        }
        break;
      case kConfirmSave:
        ShowOutcome(QuestionText(kConfirmSave), ShellServices.saveGame(0, CurrentLevelNumber, ""));
        RefreshSaveSlotValid();
        break;
      default:
        break;
    }
  }
  ConfirmKind = kConfirmNone;
  PostPlayerCommand(kMenuStateCommand, PreviousMenuState);
}

bool MessageLinesSuppressed() { return MessageLinesHidden != 0 || ConfirmKind != kConfirmNone; }

int PlacementScale() { return StandardScreenSize() ? 1 : int(ConfigGlobals.gameUiScale); }

void PlacePointerOnConfirm() {
  if (const auto& hook = InGameHooksInUse().placePointerOnConfirm) {
    return hook();
  }
  const int s = PlacementScale();
  const DialogOrigin o = ConfirmDialogOrigin(s);
  // 87·s falls inside No (50·s to 100·s) and 24·s inside its 32·s height, so the pointer starts on
  // No.
  SetPointerPosition(o.x + 87 * s, o.y + 24 * s);
}

void DrawPauseMenu(uint8_t scale) {
  if (!GamePaused()) {
    return;
  }
  if (PauseMenuHidden == 0) {
    DrawPauseRows(scale);
  }
  ShellServices.publishScene(kDialogScene);
  DrawDevicePointer();
  if (GameModeFlags[3] & kLanguageCheckFlag) {
    ShowLanguageCheck();
  }
}

void DrawConfirmDialog(int16_t x, int16_t y, uint8_t scale) {
  const int question = QuestionText(ConfirmKind);
  if (question == 0) {
    return;
  }
  const int s = scale;
  char text[128];
  // x and y are scaled here. The question blinks between colour 0 and the question colour, and a
  // kind with no question draws nothing.
  std::snprintf(text, sizeof text, "%s?", GameText(question));
  const uint8_t colour = TableColour(BlinkPhase(4) ? 0 : kQuestionColour);
  FrameDrawing().drawString(text, static_cast<int16_t>(x * s), static_cast<int16_t>(y * s), colour,
                            scale);
  const DialogOrigin o = ConfirmDialogOrigin(s);
  DrawMenuSprite(o.x, o.y, kYesSprite, s);
  DrawMenuSprite(o.x + kDialogButtonWidth * s, o.y, kNoSprite, s);
  DrawDevicePointer();
  ShellServices.publishScene(kDialogScene);
}

void ShowLanguageCheck() {
  // Clears a fixed area and shows the number above the text. Keys are handled after drawing, so a
  // step shows on the next frame.
  FillRect(4, 286, 632, 190, 0);
  char number[16];
  std::snprintf(number, sizeof number, "%d", LanguageCheckText);
  FrameDrawing().drawString(number, 10, 300, TableColour(kLanguageCheckColour), 1);
  const char* text = GameText(LanguageCheckText);
  TextBox box = LanguageCheckBox();
  MeasureTextBox(box, text, 1);
  PlaceTextBox(box, 1);
  DrawTextBoxText(box, text, 1);
  StepLanguageCheck();
}
