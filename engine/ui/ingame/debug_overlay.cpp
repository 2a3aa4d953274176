/*
 * Draws the developer overlay over the frame and saves debug images. DrawDebugScreen reads the
 * local player's debug byte: bit 0x08 draws an information panel and bit 0x40 draws the inspector
 * for DebugSelectedThing. The two bits are independent, so both parts can appear in the same
 * frame. Each part lays out its text through an OverlayColumn, which moves down one font line
 * after each string. DumpBufferBmp looks up or creates its output folder anew on every call, then
 * hands the palette and the buffer to the shell's bitmap writers.
 */
#include "engine/ui/ingame/debug_overlay.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/platform/platform.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/program_clock.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/resource_table.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/ui.h"
#include "engine/world/update_all_things.h"

// Zero means no thing is selected. DrawThingInspector also ignores any index at or above
// kThingCount, so a stale index can never reach ThingAt.
uint16_t DebugSelectedThing = 0;

namespace {

// These are bits of the local player's ShowDebugTextFlag byte, tested separately in
// DrawDebugScreen.
constexpr uint8_t kPanelBit = 0x08;
constexpr uint8_t kInspectorBit = 0x40;
constexpr int kFont1 = 1;
constexpr int kLineGlyph = 34;  // "!", whose height is a line's
constexpr int16_t kPanelX = 320;
constexpr int16_t kInspectorX = 10;
// The inspector begins six lines down, so its first y is 6 times the line height.
constexpr int kInspectorFirstLine = 6;
constexpr int kLabelColour = 3840;
constexpr int kPanelValueColour = 15;
constexpr int kInspectorValueColour = 255;

// The build figures the panel names, kept as the 1995 build showed them.
constexpr const char* kVersionNumber = "0.9.15.1-beta-stable";
constexpr const char* kVersionTime = "03:42:13";
constexpr const char* kVersionDate = "Sep 06 1995";
constexpr const char* kCredit = "Built by the engine's developers";
constexpr const char* kSuppliedTo = "PUBLIC";
constexpr int kThingBytes = 168;
constexpr int kLastThing = 999;
constexpr int kSkiffFigure = 224791;
constexpr int kTapeFigure = 38547;
constexpr int kHeapFigure = 0;  // no start-up measures a heap here
constexpr uint8_t kTransferRate = 0;

// The frame rate: turns counted per wall-clock second.
struct FrameRateRecord {
  // The whole second, counted from StartClock, in which turnAtSecond was taken.
  uint64_t second = 0;
  uint32_t turnAtSecond = 0;
  // The number of turns in the last completed second. It stays 0 until the clock first moves into
  // a new second.
  int32_t rate = 0;
};
FrameRateRecord FrameRate;

// Lines one under the other from (x, y), in the colours of ColourTable entries.
class OverlayColumn {
 public:
  // The start y is the line number times the line height. If no font is loaded the height is 0,
  // and every line is drawn on top of the first.
  OverlayColumn(int16_t x, int line, int16_t lineHeight)
      : x_(x), y_(static_cast<int16_t>(line * lineHeight)), lineHeight_(lineHeight) {}

  void Line(const char* text, int colourEntry) {
    FrameDrawing().drawString(text, x_, y_, ColourData[colourEntry], 1);
    y_ = static_cast<int16_t>(y_ + lineHeight_);
  }
  void Format(int colourEntry, const char* format, ...) __attribute__((format(printf, 3, 4))) {
    // vsnprintf truncates text longer than 4095 characters instead of overflowing the buffer.
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Line(text, colourEntry);
  }

 private:
  int16_t x_;
  int16_t y_;
  int16_t lineHeight_;
};

// The height of glyph 34 in the font in use gives the line spacing. It is 0 when no font is
// loaded.
int16_t LineHeight() {
  const SpriteDescriptor* font = ResourceFontInUse();
  return font != nullptr ? font[kLineGlyph].height : 0;
}

// The rate is recomputed only when the whole-second count changes. Example: turn 500 was recorded
// at second 3, and the clock is now in second 4 at turn 530, so the rate becomes 30. If several
// seconds pass between calls, the turns from all of them are counted in one rate.
int32_t CurrentFrameRate(uint32_t turn) {
  const uint64_t second = (ProgramMillis() - StartClock) / 1000;
  if (second != FrameRate.second) {
    FrameRate.rate = static_cast<int32_t>(turn - FrameRate.turnAtSecond);
    FrameRate.second = second;
    FrameRate.turnAtSecond = turn;
  }
  return FrameRate.rate;
}

void DrawInformationPanel(const PlayerRecord& local) {
  // The font is selected before LineHeight is measured, so the spacing comes from font 1.
  FrameDrawing().selectFont(kFont1);
  OverlayColumn c(kPanelX, 0, LineHeight());
  const int value = kPanelValueColour;
  c.Line("Product name", kLabelColour);
  c.Line(kTitleLine, value);
  c.Line("Version number", kLabelColour);
  c.Line(kVersionNumber, value);
  c.Line("Version date", kLabelColour);
  c.Format(value, "%s %s", kVersionTime, kVersionDate);
  c.Line("Programmer", kLabelColour);
  c.Line(kCredit, value);
  c.Line("Supplied to", kLabelColour);
  c.Line(kSuppliedTo, value);
  c.Line("Level Number", kLabelColour);
  c.Format(value, "%d", CurrentLevelNumber);
  // The transfer-rate pair appears only in multiplayer, and it pushes every later line down by two
  // lines.
  if (GameModeFlags[kMultiplayerFlagByte] & kMultiplayerFlag) {
    c.Line("Transfer rate:", kLabelColour);
    c.Format(value, "%d", kTransferRate);
  }
  c.Line("FPS", kLabelColour);
  c.Format(value, "%d", CurrentFrameRate(local.Turn_2BE0_11248));
  c.Line("Sound Number", kLabelColour);
  c.Format(value, "%d", SoundQualityCode);
  c.Line("Game turn", kLabelColour);
  c.Format(value, "%d %d", static_cast<int>(local.Turn_2BE0_11248),
           static_cast<int>(GameTicks.load()));
  c.Line("Thing", kLabelColour);
  // The Active figure is kLastThing minus the game-state block's dword_0x35.
  c.Format(value, "Thing %d, Active %d", kThingBytes, kLastThing - D41A0_0.dword_0x35);
  c.Format(value, "Skiff %d", kSkiffFigure);
  c.Format(value, "Tape %d", kTapeFigure);
  c.Format(value, "Heap %d", kHeapFigure);
  c.Line("Memory (Used/Free)", kLabelColour);
  c.Format(value, "%d/%d", 0, 0);
}

void DrawThingInspector() {
  // The range is checked before ThingAt is called, so ThingAt only ever sees an index from 1 to
  // kThingCount - 1.
  if (DebugSelectedThing == 0 || DebugSelectedThing >= kThingCount) {
    return;
  }
  const Thing& t = ThingAt(DebugSelectedThing);
  OverlayColumn c(kInspectorX, kInspectorFirstLine, LineHeight());
  const int value = kInspectorValueColour;
  // The record's place in the game-state block stands for its address.
  const auto at = reinterpret_cast<const uint8_t*>(&t) - reinterpret_cast<const uint8_t*>(&D41A0_0);
  c.Line("THING", kLabelColour);
  c.Format(value, "%ld / %ld", static_cast<long>(at), static_cast<long>(DebugSelectedThing));
  c.Line("CLASS / MODEL / STATE", kLabelColour);
  // The casts print class and model as signed bytes and state as unsigned.
  c.Format(value, "%hhd / %hhd / %hhu", static_cast<signed char>(t.type_0x3F_63),
           static_cast<signed char>(t.subtype_0x40_64), t.byte_0x45_69);
  c.Line("LIFE / MAX LIFE", kLabelColour);
  c.Format(value, "%d / %d", t.dword_0x8, t.dword_0x4);
  c.Line("SPEED ACTUAL / MINIMUM / MAXIMUM", kLabelColour);
  c.Format(value, "%hd / %hd / %hd", static_cast<int16_t>(t.word_0x82_130),
           static_cast<int16_t>(t.word_0x84_132), static_cast<int16_t>(t.word_0x86_134));
  c.Line("ACTUAL X / Y / Z", kLabelColour);
  c.Format(value, "%hu / %hu / %hu", t.array_0x4C_76.x, t.array_0x4C_76.y, t.array_0x4C_76.z);
  c.Line("ID / WHO OWNS ME", kLabelColour);
  c.Format(value, "%hu / %hu", t.word_0x1A_26, t.word_0x28_40);
  c.Line("MANA ACTUAL / MAXIMUM", kLabelColour);
  c.Format(value, "%d / %d", static_cast<int>(t.dword_0x90_144),
           static_cast<int>(t.dword_0x8C_140));
}

// The folder the images go to, made when missing; "" when none can be made.
std::string DebugImageFolder() {
  // The folder is tried in this order: an existing BufferOut found as a data file, then a new
  // folder beside the program, then one under $HOME. Creating a folder counts as done when mymkdir
  // returns 0.
  const std::string found = FindDataFile("BufferOut");
  if (!found.empty()) {
    return found;
  }
  const std::string besideProgram = GetExeDirectory() + "/BufferOut";
  if (mymkdir(besideProgram.c_str()) == 0) {
    return besideProgram;
  }
  std::string underHome;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0) {
    const std::string velkor = std::string(home) + "/velkor";
    // The result is ignored. This call only has to make the parent folder exist for the next
    // mymkdir.
    mymkdir(velkor.c_str());
    underHome = velkor + "/BufferOut";
    if (mymkdir(underHome.c_str()) == 0) {
      return underHome;
    }
  }
  // When HOME is unset or empty, the message shows the literal $HOME path in place of a real one.
  Log().error("No folder for the debug images: {} and {} cannot be made", besideProgram,
              underHome.empty() ? std::string("$HOME/velkor/BufferOut") : underHome);
  return {};
}

}  // namespace

void DrawDebugScreen() {
  // Without a screen buffer nothing is drawn, whatever the debug bits say.
  if (ScreenBuffer == nullptr) {
    return;
  }
  const PlayerRecord& local = LocalPlayerRecord();
  const uint8_t bits = local.ShowDebugTextFlag_0x005_2BE0_11235;
  if (bits & kPanelBit) {
    DrawInformationPanel(local);
  }
  if (bits & kInspectorBit) {
    DrawThingInspector();
  }
}

void DumpBufferBmp(int width, int height, const uint8_t* palette, const uint8_t* buffer,
                   const std::string& name) {
  // The folder is found or created again on every dump. An empty result stops the dump before
  // anything is written.
  const std::string folder = DebugImageFolder();
  if (folder.empty()) {
    return;
  }
  // kept: the writers report their own failures; nothing is reported here.
  ShellServices.writePaletteBmp(folder + "/PaletteOut.bmp", palette);
  ShellServices.writeBufferBmp(folder + "/" + name, width, height, palette, buffer);
}
