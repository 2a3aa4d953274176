// The message lines (notifications and chat) and the objective box of the in-level frame.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/ingame/hud_drawing.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/ingame/hud_readings.h"
#include "engine/ui/ingame/map_hud.h"
#include "engine/ui/ingame/text_box.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"

namespace {

// Text numbers passed to GameText: the pause caption, and the two all-done texts, which are joined
// as "first. second.".
constexpr int kPauseCaptionText = 425;
constexpr int kAllDoneTexts[2] = {378, 379};
// The line spacing is the height of this glyph of the font in use, times the scale.
constexpr int kLineHeightGlyph = 34;
constexpr int kWhite = 3840;

// A NUL-terminated field read no further than its own size.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  // strnlen stops at N, so a field with no NUL gives all N characters and nothing past the array
  // is read.
  return std::string(field, strnlen(field, N));
}

// With no font in use this returns 0, and every line then draws at the same y.
int16_t LineHeight(uint8_t scale) {
  const SpriteDescriptor* font = ResourceFontInUse();
  return static_cast<int16_t>(font != nullptr ? font[kLineHeightGlyph].height * scale : 0);
}

// The player records in use: mend: a player count above 8 from a level file walked past the
// eight records.
int PlayersInUse() { return std::clamp<int>(D41A0_0.NumberOfPlayers_0xe, 0, kPlayerSlots); }

const ObjectiveStatus& LocalObjectives() { return D41A0_0.struct_0x3659C[LocalPlayerSlot()]; }

// Each Write draws at (x, y), then returns x to x0 and moves y down one line. An x moved past the
// pause caption therefore holds only for the first line written.
struct LinePen {
  int16_t x0;
  int16_t x;
  int16_t y;
  int16_t lineHeight;

  void Write(const std::string& text, uint8_t colour, uint8_t scale) {
    FrameDrawing().drawString(text.c_str(), x, y, colour, scale);
    x = x0;
    y = static_cast<int16_t>(y + lineHeight);
  }
};

// Ages the notification by a frame; true while it is still to be shown.
bool AgeNotification(PlayerRecord& record) {
  // The duration is counted down before the test. A duration of 0 clears the kind at once, and a
  // duration of 1 is shown for one frame.
  const auto left = static_cast<int16_t>(record.CurrentNotificationDuration_0x04d_2C2B_11307 - 1);
  record.CurrentNotificationDuration_0x04d_2C2B_11307 = static_cast<uint16_t>(left);
  if (left < 0) {
    record.word_0x04f_2C2D_11309 = 0;
    return false;
  }
  return true;
}

void DrawNotification(const PlayerRecord& record, bool local, uint8_t scale, LinePen& pen) {
  const std::string name = FieldText(record.WizardName_0x39f_2BFA_12157);
  const std::string text = FieldText(record.CurrentNotificationText_0x01c_2BFA_11258);
  const auto duration = static_cast<int16_t>(record.CurrentNotificationDuration_0x04d_2C2B_11307);
  const uint8_t white = TableColour(kWhite);
  // The kind picks the layout. Kind 2 shows colour 0 on alternate blink phases while more than 100
  // frames remain. The duration read here has already been counted down.
  switch (record.word_0x04f_2C2D_11309) {
    case 1:
      pen.Write(name + " " + text, white, scale);
      return;
    case 2:
      pen.Write("[" + name + "] " + text, duration > 100 && !BlinkPhase(2) ? TableColour(0) : white,
                scale);
      return;
    case 3:
      pen.Write(text, white, scale);
      return;
    case 4:
      // Kind 4 always draws at scale 1, but the pen still moves down by the scaled line height.
      pen.Write("[" + name + "] " + text, TableColour(BlinkPhase(2) ? 240 : 0), 1);
      return;
    default:
      // Another player's kind-5 notification only ages.
      if (local) {
        pen.Write(text, white, scale);
      }
      return;
  }
}

// --- The objective box's text

constexpr int kLevelTexts = 25;
// Both tables are indexed by level number. An unfinished objective shows the level's first text
// plus the step: level 2 at step 1 gives 60 + 1 = 61.
constexpr int kDoneTexts[kLevelTexts] = {53,  59,  65,  68,  71,  76,  78,  85,  91,
                                         96,  101, 104, 109, 114, 117, 123, 125, 130,
                                         132, 135, 139, 142, 150, 156, 158};
constexpr int kFirstStepTexts[kLevelTexts] = {48,  54,  60,  66,  69,  72,  77,  79,  86,
                                              92,  97,  102, 105, 110, 115, 118, 124, 126,
                                              131, 133, 136, 140, 143, 151, 156};
// Used while GameModeFlags[1] bit 0x02 is set. A finished objective takes entry 6, which is 78.
constexpr int kAlternativeTexts[7] = {48, 51, 63, 61, 146, 113, 78};
constexpr int kAlternativeDoneText = 6;

}  // namespace

// The checks run in a fixed order: the alternative mode, then bit 0 of byte_0x36E0B, then levels
// 30 to 34, then the 0x20 flag at step 0, then the level tables. A result of 0 means no box is
// drawn.
int ObjectiveBoxTextNumber() {
  const ObjectiveStatus& status = LocalObjectives();
  const bool done = status.substr_3659C.IsLevelEnd_0 != 0;
  const int step = status.substr_3659C.ObjectiveText_1;
  if (GameModeFlags[1] & 0x02) {
    // mend: a step of 7 or more from a save read past the seven texts; it has none.
    const int entry = done ? kAlternativeDoneText : step;
    return entry < 7 ? kAlternativeTexts[entry] : 0;
  }
  if (D41A0_0.byte_0x36E0B & 0x01) {
    return LocalPlayerRecord().byte_0x3E4_2BE4_12226 != 0 ? 285 : 284;
  }
  const int level = CurrentLevelNumber;
  if (level >= 30 && level <= 34) {
    return done ? 101 : 51;
  }
  if ((D41A0_0.str_2FECE.byte_0x2FED2 & 0x20) && step == 0) {
    // This path also resets the objective box counter each time it is taken.
    D41A0_0.byte_counter_current_objective_box_0x36E04 = 0;
    return 0;
  }
  // mend: a level number outside the 25 campaign levels read past the tables; no text.
  if (level < 0 || level >= kLevelTexts) {
    return 0;
  }
  return done ? kDoneTexts[level] : kFirstStepTexts[level] + step;
}

namespace {

// On the standard screen size the values are fixed. Otherwise they follow the screen: 1024 x 768
// gives anchor 512, 284, MaxX 984, MaxY 384 and a wrap width of 512. MinX and MinY stay at 40 and
// 80.
TextBox ObjectiveBoxAt() {
  TextBox box;
  box.AnchorX = 320;
  box.AnchorY = 300;
  box.WrapWidth = 320;
  box.HeightLimit = 400;
  box.CharWidth = 8;
  box.LineHeight = 14;
  box.MinX = 40;
  box.MaxX = 600;
  box.MinY = 80;
  box.MaxY = 260;
  box.TextColour = TableColour(kWhite);
  if (!StandardScreenSize()) {
    const auto w = static_cast<int32_t>(ScreenWidth);
    const auto h = static_cast<int32_t>(ScreenHeight);
    box.MaxX = static_cast<int16_t>(w - 40);
    box.MaxY = static_cast<int16_t>(h / 2);
    box.AnchorX = static_cast<int16_t>(w / 2);
    box.AnchorY = static_cast<int16_t>(h / 2 - 100);
    box.WrapWidth = static_cast<int16_t>(w / 2);
    box.HeightLimit = static_cast<int16_t>(h / 2);
  }
  return box;
}

}  // namespace

// The font is selected even when the lines are suppressed. The pause caption comes first, then the
// all-done line, then each player's notification in slot order.
void DrawMessageLines(int16_t x, int16_t y, uint8_t scale) {
  SelectFont(kInGameFont);
  if (MessageLinesSuppressed()) {
    return;
  }
  LinePen pen{x, x, y, LineHeight(scale)};
  if (GameModeFlags[2] & 0x01) {
    const char* caption = GameText(kPauseCaptionText);
    FrameDrawing().drawString(caption, x, y, TableColour(240), scale);
    // The pen moves past the caption by its length plus 3 columns of 8 pixels, times the scale. A
    // 6-character caption at scale 2 moves it 144 pixels.
    pen.x = static_cast<int16_t>(x + scale * (static_cast<int>(std::strlen(caption)) + 3) * 8);
  }
  if ((GameModeFlags[0] & 0x20) == 0 && LocalObjectives().substr_3659C.IsLevelEnd_0 != 0) {
    char text[160];
    std::snprintf(text, sizeof text, "%s. %s.", GameText(kAllDoneTexts[0]),
                  GameText(kAllDoneTexts[1]));
    pen.Write(text, TableColour(kWhite), scale);
  }
  const int local = LocalPlayerSlot();
  // Notifications age only here. While the lines are suppressed, or this is not called, their
  // durations stand still.
  for (int p = 0; p < PlayersInUse(); ++p) {
    PlayerRecord& record = D41A0_0.array_0x2BDE[p];
    const uint16_t kind = record.word_0x04f_2C2D_11309;
    // A kind of 0 or above 5 is skipped without aging.
    if (kind < 1 || kind > 5 || !AgeNotification(record)) {
      continue;
    }
    DrawNotification(record, p == local, scale, pen);
  }
}

void DrawObjectiveBox(uint8_t scale) {
  // Bit 0x10 or 0x20 hides the box. Bit 0x20 also hides the all-done line.
  if (GameModeFlags[0] & 0x30) {
    return;
  }
  const int number = ObjectiveBoxTextNumber();
  if (number == 0) {
    return;
  }
  const char* text = GameText(number);
  TextBox box = ObjectiveBoxAt();
  MeasureTextBox(box, text, scale);
  PlaceTextBox(box, scale);
  SizeTextBoxFrame(box, scale);
  // The backdrop is blended before the text and the frame, so both draw over it.
  BlendRect(box.FrameLeft, box.FrameTop, box.FrameWidth, box.FrameHeight, TableColour(0));
  DrawTextBoxText(box, text, scale);
  DrawTextBoxFrame(box, scale);
}
