#include "engine/ui/ingame/message_panel.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "engine/platform/platform_state.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/ingame/help_entries.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/ingame/hud_readings.h"
#include "engine/ui/ingame/in_game_input.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/in_game_options.h"
#include "engine/ui/ui.h"

namespace {

// The commands the panel queues.
constexpr int16_t kTypeCharacter = 17;
constexpr int16_t kCancel = 18;
constexpr int16_t kSend = 19;
constexpr int16_t kChooseSlot = 35;
constexpr int16_t kChooseMode = 36;
constexpr int16_t kTogglePlayer = 37;
constexpr int16_t kClear = 44;

constexpr uint8_t kKeyEscape = 1;
constexpr uint8_t kKeyEnter = 28;
constexpr uint8_t kKeyLeftShift = 42;
constexpr uint8_t kKeyRightShift = 54;
constexpr uint8_t kKeyF1 = 59;
constexpr uint8_t kKeyF8 = 66;
constexpr uint8_t kKeyF9 = 67;
constexpr uint8_t kBackspaceChar = 8;
constexpr uint8_t kHelpOption = 1;

constexpr int kPanelHeight = 72;
constexpr int kPanelWidth = 640;
constexpr int kEdge = 2;
constexpr int kStoredMessages = 8;
constexpr std::size_t kMessageBytes = 48;
constexpr std::size_t kNameBytes = 32;
constexpr uint8_t kChosenPlayersMode = 3;  // the recipient mode that sends to the chosen players

// Slot buttons: 4 columns 16 apart from x 4, 2 rows 20 apart from T + 28.
constexpr int kSlotLeft = 4;
constexpr int kSlotRight = 65;
constexpr int kSlotColumnStep = 16;
constexpr int kSlotRowStep = 20;
constexpr int kSlotRowsTop = 28;
constexpr int kSlotRowsBottom = 66;
constexpr int kSlotColumns = 4;
// Recipient buttons at T + 32, each 68 wide; the hit test's spans (right ends included).
constexpr int kModeButtonX[4] = {82, 152, 222, 310};
constexpr int kModeSpans[4][2] = {{INT_MIN, 149}, {152, 219}, {222, 289}, {310, 377}};
constexpr int kModeRowTop = 32;
constexpr int kModeRowBottom = 60;
// Player buttons from x 384, 34 apart, 32 x 22, at T + 26.
constexpr int kPlayerLeft = 384;
constexpr int kPlayerRight = 653;
constexpr int kPlayerStep = 34;
constexpr int kPlayerButtonWidth = 32;
constexpr int kPlayerRowTop = 26;
constexpr int kPlayerRowBottom = 48;
// Send, clear and cancel at T + 4, 56 wide and 18 high.
struct ActionButton {
  int x;
  int sprite;
  int16_t command;
};
constexpr ActionButton kActionButtons[3] = {
    {384, 259, kSend}, {474, 261, kClear}, {564, 260, kCancel}};
constexpr int kActionWidth = 56;
constexpr int kActionTop = 4;
constexpr int kActionBottom = 22;

// Sprites of the HUD set.
constexpr int kSlotChosenSprite = 155;
constexpr int kSlotSprite = 158;
constexpr int kModeChosenSprite = 156;
constexpr int kModeSprite = 159;
constexpr int kFirstModeIcon = 154;  // minus the mode
constexpr int kPlayerChosenSprite = 157;
constexpr int kPlayerSprite = 160;
constexpr int kFirstPlayerIcon = 74;  // plus the player

// Shades of the colour table.
constexpr int kTextShade = 4095;
constexpr int kCursorShade = 3840;
constexpr int kNumberShade = 0;
constexpr int kNameShade = 240;
constexpr int kPanelScene = 2;

// Tooltips: the help entries of the slot buttons, the first recipient mode and the players.
constexpr int8_t kSlotTooltip = 97;
constexpr int8_t kModeTooltip = 98;
constexpr int8_t kPlayerTooltip = 102;

bool Inside(int value, int low, int high) { return value >= low && value < high; }

// mend: the player count comes from level records and peers; the buttons stop at the eight
// slots.
int PlayersInMatch() { return std::clamp<int>(D41A0_0.NumberOfPlayers_0xe, 0, kPlayerSlots); }

// The player of the n-th button: the local player has none.
int PlayerOfButton(int n) { return n >= LocalPlayerSlot() ? n + 1 : n; }

bool OverSlotButtons(int x, int y) {
  const int t = MessagePanelTop();
  return Inside(x, kSlotLeft, kSlotRight + 1) && Inside(y, t + kSlotRowsTop, t + kSlotRowsBottom);
}

int SlotAt(int x, int y) {
  return (x - kSlotLeft) / kSlotColumnStep +
         kSlotColumns * ((y - MessagePanelTop() - kSlotRowsTop) / kSlotRowStep);
}

// The recipient mode whose span holds x; -1 between them.
int ModeAt(int x) {
  for (int mode = 0; mode < 4; ++mode) {
    if (Inside(x, kModeSpans[mode][0], kModeSpans[mode][1] + 1)) {
      return mode;
    }
  }
  return -1;
}

bool ShiftHeld() { return KeyHeld(kKeyLeftShift) || KeyHeld(kKeyRightShift); }

bool Typeable(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == kBackspaceChar || c == ' ';
}

// kept: F9 writes the new mode into the sender's record at once, before the command that sets
// it on every machine.
void StepRecipientMode() {
  uint8_t& mode = LocalPlayerRecord().byte_0x3E1_2BE4_12223;
  mode = mode >= kChosenPlayersMode ? 0 : static_cast<uint8_t>(mode + 1);
  PostPlayerCommand(kChooseMode, mode);
}

void HandlePanelKey() {
  const uint8_t key = LastKeyScan;
  if (key == 0 || key >= 128) {
    return;
  }
  LastKeyScan = 0;
  if (key == kKeyEscape) {
    PostPlayerCommand(kCancel, 0);
  } else if (key == kKeyEnter) {
    PostPlayerCommand(kSend, 0);
  } else if (key >= kKeyF1 && key <= kKeyF8) {
    if (ShiftHeld()) {
      PostPlayerCommand(kChooseSlot, static_cast<uint8_t>(key - kKeyF1));
    } else if (key == kKeyF1) {
      ToggleGameOption(kHelpOption, false, false);
    }
  } else if (key == kKeyF9) {
    StepRecipientMode();
  } else if (const uint8_t c = ScanChar(key); Typeable(c)) {
    PostPlayerCommand(kTypeCharacter, c);
  }
}

void HandlePanelPointer() {
  const MessagePanelHit hit =
      MessagePanelHitAt(ExternalControlState.pointerX, ExternalControlState.pointerY);
  if (GameOptions.help != 0) {
    HelpState.PanelTooltipEntry = hit.tooltip;
  }
  if ((ExternalControlState.InputFlags & kLeftClick) != 0 && hit.command != 0) {
    PostPlayerCommand(hit.command, hit.arg);
  }
}

// --- Drawing ----------------------------------------------------------------------------------

void Sprite(int x, int y, int index) {
  DrawHudSprite(static_cast<int16_t>(x), static_cast<int16_t>(y), HudSprite(index), 1);
}

void Text(const char* text, int x, int y, int shade) {
  FrameDrawing().drawString(text, static_cast<int16_t>(x), static_cast<int16_t>(y),
                            TableColour(shade), 1);
}

// A text of a record, cut at its field's end (records come from saves and peers).
template <std::size_t N>
void CopyField(char (&out)[N], const char* field, std::size_t fieldBytes) {
  const std::size_t length = strnlen(field, std::min(fieldBytes, N - 1));
  std::memcpy(out, field, length);
  out[length] = 0;
}

// The slot the text field shows: the one under the pointer, else the one being edited.
int ShownSlot(const PlayerRecord& sender, int x, int y) {
  return OverSlotButtons(x, y) ? SlotAt(x, y) : sender.byte_0x3E0_2BE4_12222;
}

void DrawTextField(const PlayerRecord& sender, int slot, int t, const PanelColourSet& c) {
  DrawPanelBox(4, t + 4, 372, 20, kEdge, false, c.secondFill);
  char text[kMessageBytes + 1] = {};
  // mend: a slot number past the eight stored messages (saves and peers fill it) read past
  // the record's messages; the field shows an empty text.
  if (slot >= 0 && slot < kStoredMessages) {
    CopyField(text, sender.names_81[slot], kMessageBytes);
  }
  Text(text, 10, t + 6, kTextShade);
  const int cursorX = 10 + 8 * int(std::strlen(text));
  FillRect(static_cast<int16_t>(cursorX), static_cast<int16_t>(t + 8), 6, 12,
           BlinkPhase(8) ? TableColour(kCursorShade) : c.secondFill);
}

void DrawSlotButtons(const PlayerRecord& sender, int t) {
  for (int slot = 0; slot < kStoredMessages; ++slot) {
    const int x = kSlotLeft + kSlotColumnStep * (slot % kSlotColumns);
    const int y = t + kSlotRowsTop + kSlotRowStep * (slot / kSlotColumns);
    Sprite(x, y, slot == sender.byte_0x3E0_2BE4_12222 ? kSlotChosenSprite : kSlotSprite);
    char number[4];
    std::snprintf(number, sizeof number, "%d", slot + 1);
    Text(number, x + 4, y + 2, kNumberShade);
  }
}

void DrawModeButtons(const PlayerRecord& sender, int t) {
  for (int mode = 0; mode < 4; ++mode) {
    const int x = kModeButtonX[mode];
    Sprite(x, t + kModeRowTop,
           mode == sender.byte_0x3E1_2BE4_12223 ? kModeChosenSprite : kModeSprite);
    Sprite(x + 2, t + kModeRowTop + 2, kFirstModeIcon - mode);
  }
}

// The players' buttons; the player whose button the pointer is on, -1 for none.
int DrawPlayerButtons(const PlayerRecord& sender, int t, int px, int py) {
  int hovered = -1;
  const int players = PlayersInMatch();
  for (int n = 0;; ++n) {
    const int player = PlayerOfButton(n);
    if (player >= players) {
      break;
    }
    const int x = kPlayerLeft + kPlayerStep * n;
    const bool chosen = sender.byte_0x3E1_2BE4_12223 == kChosenPlayersMode &&
                        (sender.byte_0x3E3_2BE4_12225 & (1u << player)) != 0;
    Sprite(x, t + kPlayerRowTop, chosen ? kPlayerChosenSprite : kPlayerSprite);
    Sprite(x + 2, t + kPlayerRowTop + 2, kFirstPlayerIcon + player);
    if (Inside(px, x, x + kPlayerButtonWidth) &&
        Inside(py, t + kPlayerRowTop, t + kPlayerRowBottom)) {
      hovered = player;
    }
  }
  return hovered;
}

void DrawNameBox(int hovered, int t, const PanelColourSet& c) {
  DrawPanelBox(384, t + 50, 236, 18, kEdge, false, c.secondFill);
  if (hovered < 0) {
    return;
  }
  char name[kNameBytes + 1] = {};
  CopyField(name, D41A0_0.array_0x2BDE[hovered].WizardName_0x39f_2BFA_12157, kNameBytes);
  Text(name, 390, t + 52, kNameShade);
}

}  // namespace

int MessagePanelBottom() { return (ScreenMode & 1) != 0 ? 400 : int(ScreenHeight); }

int MessagePanelTop() { return MessagePanelBottom() - kPanelHeight; }

MessagePanelHit MessagePanelHitAt(int x, int y) {
  const int t = MessagePanelTop();
  if (OverSlotButtons(x, y)) {
    return {kChooseSlot, static_cast<uint8_t>(SlotAt(x, y)), kSlotTooltip};
  }
  if (Inside(x, kPlayerLeft, kPlayerRight + 1) &&
      Inside(y, t + kPlayerRowTop, t + kPlayerRowBottom)) {
    // kept: the buttons past the last player answer too; the shell ignores a player past the
    // eight slots.
    const int player = PlayerOfButton((x - kPlayerLeft) / kPlayerStep);
    return {kTogglePlayer, static_cast<uint8_t>(player), kPlayerTooltip};
  }
  if (Inside(y, t + kModeRowTop, t + kModeRowBottom)) {
    const int mode = ModeAt(x);
    if (mode < 0) {
      return {};
    }
    return {kChooseMode, static_cast<uint8_t>(mode), static_cast<int8_t>(kModeTooltip + mode)};
  }
  if (Inside(y, t + kActionTop, t + kActionBottom)) {
    for (const ActionButton& button : kActionButtons) {
      if (Inside(x, button.x, button.x + kActionWidth)) {
        return {button.command, 0, 0};
      }
    }
  }
  return {};
}

void HandleMessagePanelInput() {
  HandlePanelKey();
  HandlePanelPointer();
  ClearClicks();
}

void DrawMessagePanel() {
  const PlayerRecord& sender = LocalPlayerRecord();
  const PanelColourSet c = PanelColours();
  const int t = MessagePanelTop();
  const int px = ExternalControlState.pointerX;
  const int py = ExternalControlState.pointerY;
  DrawPanelBox(0, t, kPanelWidth, kPanelHeight, kEdge, true, c.fill);
  DrawTextField(sender, ShownSlot(sender, px, py), t, c);
  DrawSlotButtons(sender, t);
  DrawModeButtons(sender, t);
  const int hovered = DrawPlayerButtons(sender, t, px, py);
  for (const ActionButton& button : kActionButtons) {
    Sprite(button.x, t + kActionTop, button.sprite);
  }
  DrawNameBox(hovered, t, c);
  DrawDevicePointer();
  ShellServices.publishScene(kPanelScene);
}
