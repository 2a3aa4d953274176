// The state monitor: which changes of the game-state block and of the level map's record it
// lists, with which texts, for how long and in which colour; and its window beside the
// game's (on SDL's dummy driver): the lines it draws, a missing font, its close box, and
// nothing at all while it is not open.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/platform/input_events.h"
#include "engine/platform/platform_state.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/ui/menus/level_select_map.h"
#include "regression/harness.h"
#include "regression/state_monitor.h"
#include "tests/support/log_capture.h"
#include "tests/support/platform_session.h"
#include "tests/support/temp_dir.h"

namespace {

// A game-state block and a level-map record of the test's own, zero like the monitor's
// copies at its start.
struct WatchedBlocks {
  // make_unique value-initialises the block, so it starts zero like the tracker's own copy.
  std::unique_ptr<GameStateBlock> state = std::make_unique<GameStateBlock>();
  LevelMapRecordImage menu{};

  // The tracker reads the game-state block as raw bytes, while the record goes to it as its typed
  // image.
  const uint8_t* stateBytes() const { return reinterpret_cast<const uint8_t*>(state.get()); }
};

// The returned pointer points into lines, so it is valid only while that vector lives; the callers
// below keep the lines in a local for that reason.
const StateMonitorEntry* Find(const std::vector<StateMonitorEntry>& lines,
                              const std::string& label) {
  auto at = std::find_if(lines.begin(), lines.end(),
                         [&](const StateMonitorEntry& entry) { return entry.label == label; });
  return at == lines.end() ? nullptr : &*at;
}

// Labels come back in listing order, which lets the tests check that the newest change comes
// first.
std::vector<std::string> Labels(const std::vector<StateMonitorEntry>& lines) {
  std::vector<std::string> labels;
  for (const StateMonitorEntry& entry : lines) {
    labels.push_back(entry.label);
  }
  return labels;
}

// The first step sees only zeros and lists nothing; the change is made between it and the second
// step, which counts as frame 0 of the table.
TEST(StateMonitorTracker, AChangeIsRedForItsFirst30FramesListedFor300ThenDropped) {
  WatchedBlocks blocks;
  StateMonitorTracker tracker;
  tracker.Step(blocks.stateBytes(), blocks.menu);
  ASSERT_TRUE(tracker.Lines().empty()) << "a zero block changes nothing";

  blocks.state->dword_0x4 = 0x1234;
  struct Seen {
    int frame;  // after the change's frame
    bool listed;
    int ttl;
    bool red;
  };
  // After the k-th step since the change the TTL is 300 - k, red while k < 30: frame 29 (TTL 271)
  // is the last red one, frame 30 (TTL 270) the first white one, and at frame 300 the TTL would
  // reach 0, so the entry is gone.
  const Seen seen[] = {{0, true, 300, true},   {1, true, 299, true},  {29, true, 271, true},
                       {30, true, 270, false}, {299, true, 1, false}, {300, false, 0, false},
                       {301, false, 0, false}};
  int frame = 0;
  for (const Seen& expected : seen) {
    // frame is not reset between rows, so each row adds steps only up to its own frame.
    for (; frame <= expected.frame; ++frame) {
      tracker.Step(blocks.stateBytes(), blocks.menu);
    }
    SCOPED_TRACE(expected.frame);
    // Kept in a local so that the pointer Find returns stays valid for the checks below.
    const std::vector<StateMonitorEntry> lines = tracker.Lines();
    const StateMonitorEntry* entry = Find(lines, "D41A0_0: dword_0x4");
    ASSERT_EQ(entry != nullptr, expected.listed);
    if (entry != nullptr) {
      EXPECT_EQ(lines.size(), 1u);
      EXPECT_EQ(entry->ttl, expected.ttl);
      EXPECT_EQ(StateMonitorLineIsRed(*entry), expected.red);
      EXPECT_EQ(StateMonitorLineText(*entry),
                "D41A0_0: dword_0x4: 0 -> 1234 TTL" + std::to_string(expected.ttl));
    }
  }
}

TEST(StateMonitorTracker, NewestChangesComeFirstAndAChangeAgainRenewsItsOneEntry) {
  WatchedBlocks blocks;
  StateMonitorTracker tracker;
  blocks.state->dword_0x4 = 1;
  // The tracker's copies start zero, so this first step already lists dword_0x4 as a change from 0
  // to 1.
  tracker.Step(blocks.stateBytes(), blocks.menu);
  blocks.menu.unk_17DB76_posx = 2;
  tracker.Step(blocks.stateBytes(), blocks.menu);
  blocks.state->word_0x31 = 3;
  tracker.Step(blocks.stateBytes(), blocks.menu);
  // Three steps with one change each give three entries, the newest first; the record's change
  // sits between the block's two.
  EXPECT_EQ(Labels(tracker.Lines()),
            (std::vector<std::string>{"D41A0_0: word_0x31", "x_DWORD_17DB70str: unk_17DB76_posx",
                                      "D41A0_0: dword_0x4"}));

  // A field that changes every frame stays new and red.
  for (int frame = 0; frame < 40; ++frame) {
    // Adding 1 makes even frame 0 write a non-zero value, so each of the 40 steps sees a change.
    blocks.state->word_0x33 = static_cast<uint16_t>(frame + 1);
    tracker.Step(blocks.stateBytes(), blocks.menu);
    const std::vector<StateMonitorEntry> lines = tracker.Lines();
    ASSERT_EQ(lines.front().label, "D41A0_0: word_0x33");
    ASSERT_EQ(lines.front().ttl, 300);
    ASSERT_TRUE(StateMonitorLineIsRed(lines.front()));
  }

  // The first field changes again: its entry takes the new texts and a full life.
  blocks.state->dword_0x4 = 7;
  tracker.Step(blocks.stateBytes(), blocks.menu);
  const std::vector<StateMonitorEntry> lines = tracker.Lines();
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](const StateMonitorEntry& e) { return e.label == "D41A0_0: dword_0x4"; }),
      1);
  const StateMonitorEntry* renewed = Find(lines, "D41A0_0: dword_0x4");
  ASSERT_NE(renewed, nullptr);
  // The renewed entry takes the value before this change (1) as its old value, not the 0 it was
  // first listed with.
  EXPECT_EQ(renewed->oldValue, "1");
  EXPECT_EQ(renewed->newValue, "7");
  EXPECT_EQ(renewed->ttl, 300);
  // word_0x31 was listed at the third step and has since seen 40 loop steps and this one: 300 - 41
  // = 259.
  EXPECT_EQ(Find(lines, "D41A0_0: word_0x31")->ttl, 259);
}

// One "0 " per byte, trailing space included, matching the text arrays get.
std::string ZeroBytes(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "0 ";
  }
  return text;
}

// before sets a field before the first step and after changes it before the second; oldText and
// newText are the texts the entry must then hold.
struct ValueCase {
  const char* what;
  std::function<void(WatchedBlocks&)> before;
  std::function<void(WatchedBlocks&)> after;
  const char* label;
  std::string oldText;
  std::string newText;
};

TEST(StateMonitorTracker, ValuesAreLowerCaseHexadecimalSignedBySignedFieldsArraysByteByByte) {
  const auto nothing = [](WatchedBlocks&) {};
  // Signed fields print a minus and the magnitude in hex: 16-bit 0xFFFE gives "-2" and 8-bit 0x80
  // gives "-80"; unsigned fields print the plain hex, so 0xFFFFFFFF gives "ffffffff".
  const ValueCase cases[] = {
      {"16-bit signed 1 to -2", [](WatchedBlocks& b) { b.state->LevelIndex_0xc = 1; },
       [](WatchedBlocks& b) { b.state->LevelIndex_0xc = 0xFFFE; }, "D41A0_0: LevelIndex_0xc", "1",
       "-2"},
      {"32-bit unsigned", nothing, [](WatchedBlocks& b) { b.state->dword_0x4 = 0xFFFFFFFF; },
       "D41A0_0: dword_0x4", "0", "ffffffff"},
      {"32-bit signed", [](WatchedBlocks& b) { b.state->dword_0x35 = 0xAB; },
       [](WatchedBlocks& b) { b.state->dword_0x35 = -1; }, "D41A0_0: dword_0x35", "ab", "-1"},
      {"8-bit signed", [](WatchedBlocks& b) { b.state->byte_0x36E02 = 0x7F; },
       [](WatchedBlocks& b) { b.state->byte_0x36E02 = 0x80; }, "D41A0_0: byte_0x36E02", "7f",
       "-80"},
      {"8-bit unsigned", nothing, [](WatchedBlocks& b) { b.state->countStageVars_0x36E00 = 0xFF; },
       "D41A0_0: countStageVars_0x36E00", "0", "ff"},
      {"16-bit unsigned", nothing, [](WatchedBlocks& b) { b.state->word_0x31 = 0x8001; },
       "D41A0_0: word_0x31", "0", "8001"},
      {"one byte of an array", nothing, [](WatchedBlocks& b) { b.state->array_0x10[3] = 0xAB; },
       "D41A0_0: array_0x10", ZeroBytes(29), "0 0 0 ab " + ZeroBytes(25)},
      {"the last byte of the long array", nothing,
       [](WatchedBlocks& b) { b.state->array_0x39[507] = 1; }, "D41A0_0: array_0x39",
       ZeroBytes(508), ZeroBytes(507) + "1 "},
      {"the last field of the block", nothing,
       [](WatchedBlocks& b) { b.state->byte_0x36E0B = 0xFF; }, "D41A0_0: byte_0x36E0B", "0", "-1"},
      {"the record's clock", nothing, [](WatchedBlocks& b) { b.menu.time_17DB70 = 0x80000000; },
       "x_DWORD_17DB70str: time_17DB70", "0", "80000000"},
      {"the record's signed bytes", nothing, [](WatchedBlocks& b) { b.menu.x_BYTE_17DB8F = -3; },
       "x_DWORD_17DB70str: x_BYTE_17DB8F", "0", "-3"},
      {"the record's last field", nothing,
       [](WatchedBlocks& b) { b.menu.unk_17DB90.stateY_11 = -0x7FFF; },
       "x_DWORD_17DB70str: unk_17DB90.stateY_11", "0", "-7fff"},
  };
  // Each case starts from fresh blocks and a fresh tracker, so no entry carries over.
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    WatchedBlocks blocks;
    StateMonitorTracker tracker;
    // before runs ahead of the first step, so the tracker's old value is what it set; with nothing
    // the old value stays 0.
    c.before(blocks);
    tracker.Step(blocks.stateBytes(), blocks.menu);
    c.after(blocks);
    tracker.Step(blocks.stateBytes(), blocks.menu);
    const std::vector<StateMonitorEntry> lines = tracker.Lines();
    const StateMonitorEntry* entry = Find(lines, c.label);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->ttl, 300);
    EXPECT_EQ(entry->oldValue, c.oldText);
    EXPECT_EQ(entry->newValue, c.newText);
  }
}

// The first step compares against the tracker's zero copies, so each non-zero watched field is
// listed as a change from "0"; stub0 is not watched and gives no line.
TEST(StateMonitorTracker, TheFirstStepListsEveryWatchedFieldThatIsNotZeroAndNothingElse) {
  WatchedBlocks blocks;
  blocks.state->NumberOfPlayers_0xe = 4;
  blocks.state->word_0x3654A = 9;
  blocks.state->stub0[0] = 1;  // not watched
  blocks.menu.fill2 = 5;
  StateMonitorTracker tracker;
  tracker.Step(blocks.stateBytes(), blocks.menu);
  std::vector<std::string> labels = Labels(tracker.Lines());
  // Sorted because the order of changes found in one step is not what this test checks.
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ(labels,
            (std::vector<std::string>{"D41A0_0: NumberOfPlayers_0xe", "D41A0_0: word_0x3654A",
                                      "x_DWORD_17DB70str: fill2"}));
  EXPECT_EQ(Find(tracker.Lines(), "D41A0_0: NumberOfPlayers_0xe")->oldValue, "0");
}

TEST(StateMonitorWatchLists, EachFieldLiesInsideItsBlockAfterThePreviousOne) {
  struct List {
    std::span<const WatchedField> fields;
    size_t blockBytes;
  };
  for (const List& list : {List{GameStateWatchList(), sizeof(GameStateBlock)},
                           List{MenuStateWatchList(), sizeof(LevelMapRecordImage)}}) {
    // end is the first byte past the previous field, so offset >= end rules out overlap while
    // still allowing gaps.
    uint32_t end = 0;
    for (const WatchedField& field : list.fields) {
      SCOPED_TRACE(field.name);
      EXPECT_GE(field.offset, end);
      // Plain values must be 1, 2 or 4 bytes wide; only kBytes fields may have any size.
      EXPECT_TRUE(field.kind == WatchedKind::kBytes || field.size == 1 || field.size == 2 ||
                  field.size == 4);
      end = field.offset + field.size;
      EXPECT_LE(end, list.blockBytes);
    }
  }
  // The record's image covers its 56 bytes without a gap.
  EXPECT_EQ(MenuStateWatchList().back().offset + MenuStateWatchList().back().size,
            sizeof(LevelMapRecordImage));
}

TEST(StateMonitorRecord, TheLevelMapShowsItsMembersAtTheir1995Places) {
  // The test changes the live level-map variables, so it keeps a copy and puts them back right
  // after taking the image, before any check runs.
  const LevelMapVariables kept = x_DWORD_17DB70str;
  x_DWORD_17DB70str.unk_17DB76_posx = -3;
  x_DWORD_17DB70str.x_BYTE_17DB8F = 5;
  // The image uses its own member names: ax lands in absDiffX2_2 and yDirection in stateY_11.
  x_DWORD_17DB70str.unk_17DB90.ax = 40;
  x_DWORD_17DB70str.unk_17DB90.yDirection = 1;
  const LevelMapRecordImage image = UiServices.levelMapRecordImage();
  x_DWORD_17DB70str = kept;
  EXPECT_EQ(image.unk_17DB76_posx, -3);
  EXPECT_EQ(image.x_BYTE_17DB8F, 5);
  EXPECT_EQ(image.unk_17DB90.absDiffX2_2, 40);
  EXPECT_EQ(image.unk_17DB90.stateY_11, 1);
  EXPECT_EQ(image.time_17DB70, 0u) << "a member the front end does not keep";
}

// The monitor's window on the dummy driver beside the started platform, with the game
// state zero and the font found (or not) under $HOME.
class StateMonitorWindow : public testing::Test {
 protected:
  // Members are initialised before this body, so keptState_ and keptRecord_ hold the values from
  // before these lines zero the globals.
  StateMonitorWindow() {
    D41A0_0 = GameStateBlock{};
    x_DWORD_17DB70str = LevelMapVariables{};
    // With this member at 0 the whole record matches the tracker's zero copy, so it adds no line
    // of its own.
    x_DWORD_17DB70str.x_WORD_17DB8A = 0;  // the record's one member that starts at -1
  }
  // The monitor is closed here, in the body, before the members are destroyed, so platform_ is
  // still running while its window goes.
  ~StateMonitorWindow() override {
    CloseStateMonitor();
    D41A0_0 = *keptState_;
    x_DWORD_17DB70str = keptRecord_;
  }

  // Puts the system's DejaVu mono face where the monitor looks for its own font under the
  // temporary HOME; the test needs that system font to be installed.
  void ProvideFont() {
    const std::filesystem::path font = home_.path() / "velkor" / kStateMonitorFontPath;
    std::filesystem::create_directories(font.parent_path());
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", font);
  }

  // The height of one drawn line.
  static int LineHeight(const std::filesystem::path& font) {
    // Opens its own TTF session at 18 points and returns 0 when the font cannot be opened, which
    // the tests' ASSERT_GT catches.
    TTF_Init();
    TTF_Font* opened = TTF_OpenFont(font.c_str(), 18);
    const int height = opened != nullptr ? TTF_FontHeight(opened) : 0;
    TTF_CloseFont(opened);
    TTF_Quit();
    return height;
  }

  // Runs InitLogging as a member initialiser, so it happens before the home folder, HOME and the
  // platform are set up.
  static bool StartLogging() {
    InitLogging(0);  // in the test's own folder, before the platform's moves there
    return true;
  }

  // Declaration order is initialisation order: logging, then the copies of the globals, then the
  // temporary home, HOME pointing at it, and last the platform that starts with that HOME.
  const bool logging_ = StartLogging();
  const std::unique_ptr<GameStateBlock> keptState_ = std::make_unique<GameStateBlock>(D41A0_0);
  const LevelMapVariables keptRecord_ = x_DWORD_17DB70str;
  TempDir home_;
  ScopedEnv homeVariable_{"HOME", home_.str().c_str()};
  ScopedPlatform platform_;
};

// The colours of the drawn picture in rows [top, bottom).
std::set<uint32_t> Colours(const SDL_Surface* surface, int top, int bottom) {
  std::set<uint32_t> colours;
  // Rows are clamped to the picture: a top of -5 starts at 0, and a bottom past h stops at h.
  for (int y = std::max(top, 0); y < std::min(bottom, surface->h); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < surface->w; ++x) {
      colours.insert(row[x] & 0xFFFFFF);
    }
  }
  return colours;
}

// Tries window IDs 1 to 255 and returns the first whose title matches; IDs with no window give
// null and are skipped.
SDL_Window* WindowTitled(const char* title) {
  for (uint32_t id = 1; id < 256; ++id) {
    SDL_Window* window = SDL_GetWindowFromID(id);
    if (window != nullptr && std::string(SDL_GetWindowTitle(window)) == title) {
      return window;
    }
  }
  return nullptr;
}

// Values in 0xRRGGBB form, as Colours gives them after masking.
constexpr uint32_t kBlack = 0x000000, kRed = 0xFF0000, kWhite = 0xFFFFFF;

TEST_F(StateMonitorWindow, ANewChangeIsWrittenInRedThenInWhite) {
  ProvideFont();
  OpenStateMonitor();
  ASSERT_TRUE(StateMonitorOpen());
  const int line = LineHeight(home_.path() / "velkor" / kStateMonitorFontPath);
  ASSERT_GT(line, 0);

  D41A0_0.dword_0x4 = 0x1234;
  x_DWORD_17DB70str.unk_17DB76_posx = -3;  // reaches the monitor through the menus' slot
  UpdateStateMonitor();
  const std::vector<StateMonitorEntry> lines = StateMonitorLines();
  // Two changes give two lines, the block's first, so only the top two line heights may hold red
  // text.
  ASSERT_EQ(Labels(lines),
            (std::vector<std::string>{"D41A0_0: dword_0x4", "x_DWORD_17DB70str: unk_17DB76_posx"}));
  EXPECT_EQ(lines[1].newValue, "-3");
  const SDL_Surface* picture = StateMonitorSurface();
  ASSERT_NE(picture, nullptr);
  // The picture is 1600 by 800 pixels, whatever the game's window size is.
  EXPECT_EQ(picture->w, 1600);
  EXPECT_EQ(picture->h, 800);
  EXPECT_EQ(Colours(picture, 0, 2 * line), (std::set<uint32_t>{kBlack, kRed}));
  EXPECT_EQ(Colours(picture, 2 * line, 800), std::set<uint32_t>{kBlack});

  // Thirty more steps take both entries to their frame 30, the first one drawn white.
  for (int frame = 0; frame < 30; ++frame) {
    UpdateStateMonitor();
  }
  EXPECT_EQ(Colours(picture, 0, 2 * line), (std::set<uint32_t>{kBlack, kWhite}));
}

TEST_F(StateMonitorWindow, MoreChangesThanTheWindowHoldsFillItToItsBottom) {
  ProvideFont();
  OpenStateMonitor();
  ASSERT_TRUE(StateMonitorOpen());
  const int line = LineHeight(home_.path() / "velkor" / kStateMonitorFontPath);
  ASSERT_GT(line, 0);
  // Every watched field of the block at once: 41 lines, more than 800 pixels hold at 18 points.
  std::memset(&D41A0_0, 0x11, sizeof(D41A0_0));
  UpdateStateMonitor();
  EXPECT_EQ(StateMonitorLines().size(), 41u);
  const SDL_Surface* picture = StateMonitorSurface();
  ASSERT_NE(picture, nullptr);
  // The lowest half line still holds red text, so drawing goes on down to the bottom rows instead
  // of stopping at the last whole line.
  EXPECT_EQ(Colours(picture, 800 - line / 2, 800), (std::set<uint32_t>{kBlack, kRed}));
}

// The font the build ships beside the programs writes the text when the monitor's own font is
// missing; the own font, where a user put one, still wins.
TEST_F(StateMonitorWindow, TheShippedFontWritesTheTextWhenItsOwnFontIsMissing) {
  struct Case {
    const char* name;
    bool ownFont;
    const char* used;
  };
  const Case cases[] = {
      {"only the shipped font", false, kStateMonitorShippedFontPath},
      {"both", true, kStateMonitorFontPath},
  };
  // Creates the font folder that the copies below go into.
  const std::filesystem::path fonts = home_.path() / "velkor";
  std::filesystem::create_directories(fonts / "font");
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                             fonts / kStateMonitorShippedFontPath);
  // Another face as the own font, so that the two draw differently.
  std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                             fonts / "own.ttf");
  std::vector<uint32_t> drawn[2];
  // Both cases share one fixture and run in order: first only the shipped font exists, then the
  // own font is added and must win.
  for (int i = 0; i < 2; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    if (c.ownFont) {
      std::filesystem::copy_file(fonts / "own.ttf", fonts / kStateMonitorFontPath);
    }
    // The previous case left 0x1234 here, so it is set back to zero before opening, which makes
    // the write below a change in both cases.
    D41A0_0.dword_0x4 = 0;
    // The capture starts before opening, so it catches the line naming the font in use.
    ScopedLogCapture log;
    OpenStateMonitor();
    ASSERT_TRUE(StateMonitorOpen());
    const std::vector<std::string> lines = log.sink().Lines();
    EXPECT_TRUE(log.sink().LinesAtOrAbove(spdlog::level::err).empty())
        << testing::PrintToString(lines);
    const std::string usedName = std::filesystem::path(c.used).filename().string();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      // The log must have a line that starts with "State monitor: text in " and ends with the used
      // font's file name.
      return line.rfind("State monitor: text in ", 0) == 0 && line.ends_with(usedName);
    })) << testing::PrintToString(lines);
    D41A0_0.dword_0x4 = 0x1234;
    UpdateStateMonitor();
    const SDL_Surface* picture = StateMonitorSurface();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(Colours(picture, 0, 800), (std::set<uint32_t>{kBlack, kRed})) << "text is drawn";
    const auto* pixels = static_cast<const uint32_t*>(picture->pixels);
    // Copies pitch / 4 * h words, the whole picture with any row padding, for the comparison after
    // the loop.
    drawn[i].assign(pixels, pixels + picture->pitch / 4 * picture->h);
    CloseStateMonitor();
  }
  EXPECT_NE(drawn[0], drawn[1]) << "the own font, not the shipped one, drew the second";
}

// No font is provided and the temporary HOME is empty, so the monitor logs exactly one error
// naming the missing path; it still opens and tracks changes but draws only black.
TEST_F(StateMonitorWindow, WithoutItsFontItSaysWhereToPutOneAndListsWithoutText) {
  ScopedLogCapture log;
  OpenStateMonitor();
  ASSERT_TRUE(StateMonitorOpen());
  const std::vector<std::string> errors = log.sink().LinesAtOrAbove(spdlog::level::err);
  ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
  EXPECT_NE(errors[0].find("font \"font/UbuntuMono-B.ttf\" not found"), std::string::npos)
      << errors[0];
  EXPECT_NE(errors[0].find("put a TrueType font there"), std::string::npos) << errors[0];

  D41A0_0.dword_0x4 = 1;
  UpdateStateMonitor();
  // The change is still listed even though no text can be drawn.
  EXPECT_EQ(StateMonitorLines().size(), 1u);
  EXPECT_EQ(Colours(StateMonitorSurface(), 0, 800), std::set<uint32_t>{kBlack});
}

TEST_F(StateMonitorWindow, ItsCloseBoxClosesTheMonitorAndNotTheGame) {
  OpenStateMonitor();
  ASSERT_TRUE(StateMonitorOpen());
  OpenStateMonitor();  // opened once: a second call keeps the first window
  SDL_Window* monitor = WindowTitled("StateMonitor");
  ASSERT_NE(monitor, nullptr);
  // The monitor has a window of its own, apart from the game's.
  EXPECT_NE(monitor, PlatformState.window);

  // A close event for the monitor's window ID, pushed onto SDL's queue and handled by PumpEvents.
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = SDL_GetWindowID(monitor);
  ASSERT_EQ(SDL_PushEvent(&close), 1);
  PumpEvents();
  // The close names the monitor's window, so the game's close flag stays 0.
  EXPECT_EQ(WindowCloseRequested, 0) << "the game goes on";
  // Whether the monitor closed is checked only after its next update.
  UpdateStateMonitor();
  EXPECT_FALSE(StateMonitorOpen());
  EXPECT_EQ(StateMonitorSurface(), nullptr);
  UpdateStateMonitor();  // a closed monitor's step does nothing
}

}  // namespace

// Apart from the fixture's platform: without --state_monitor nothing opens, and a step
// starts nothing of SDL and lists nothing.
TEST(StateMonitorClosed, AStepDoesNothingAndOpeningWithoutTheGamesWindowKeepsItClosed) {
  // This test stands outside the fixture, so SDL video is not started.
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "no platform is started here";
  const std::unique_ptr<GameStateBlock> kept = std::make_unique<GameStateBlock>(D41A0_0);
  D41A0_0.dword_0x4 = 5;
  // Without an open monitor, an update lists nothing, and SDL_WasInit(0) shows it started no SDL
  // subsystem.
  UpdateStateMonitor();
  EXPECT_FALSE(StateMonitorOpen());
  EXPECT_TRUE(StateMonitorLines().empty());
  EXPECT_EQ(SDL_WasInit(0), 0u) << "the step called into SDL";

  // Logging is started here so that the capture can see the monitor's message.
  InitLogging(0);
  ScopedLogCapture log;
  OpenStateMonitor();
  EXPECT_FALSE(StateMonitorOpen());
  EXPECT_TRUE(
      log.sink().Contains("State monitor: the game has no window; the monitor stays closed"));
  EXPECT_EQ(SDL_WasInit(0), 0u);
  // The game-state block is restored from the copy on the heap.
  D41A0_0 = *kept;
}
