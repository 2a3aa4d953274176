// The main loop over a synthetic LEVELS.DAT with a scripted front end and scripted turns:
// matches, won, lost, restart, bonus jumps, level sequences, quit, multiplayer match end,
// the renderer per run and the renderer test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/net/net.h"
#include "engine/render/game_render.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/data/resource_table.h"
#include "engine/shell/data/spell_table.h"
#include "engine/shell/event_bus.h"
#include "engine/shell/game_main.h"
#include "engine/shell/lifecycle_calls.h"
#include "engine/shell/recorder.h"
#include "engine/shell/save_game.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/ingame/in_game_hooks.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/menus/result_screens.h"
#include "engine/ui/ui.h"
#include "tests/shell/lifecycle_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/game_tree.h"
#include "tests/support/level_record_builder.h"
#include "tests/support/levels_archive_writer.h"
#include "tests/support/lifecycle_script.h"
#include "tests/support/log_capture.h"
#include "tests/support/platform_session.h"
#include "tests/support/screen_output_hooks.h"
#include "tests/support/state_digest.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terrain_levels.h"
#include "tests/support/thing_world.h"

namespace fs = std::filesystem;

namespace {

// Levels 0 to 34, so every bonus target up to 34 exists in the archive.
constexpr int kLevels = 35;

class MainLoopTest : public ::testing::Test {
 protected:
  // The archive holds one record per level, with id 100 + level and seed level + 1, so level 3 has
  // id 103, as the restart test expects. Entry 29 must load first or the test stops.
  void SetUp() override {
    ReleaseResourceBuffers();
    ASSERT_EQ(LoadResource(ResourceTable[29]), 1);
    LevelsArchiveWriter archive;
    for (int level = 0; level < kLevels; ++level) {
      archive.AddRecord(LevelRecordBuilder()
                            .LevelId(uint16_t(100 + level))
                            .Seed(uint16_t(level + 1))
                            .Players(2)
                            .Stored(),
                        0);
    }
    archive.WriteTo(fs::path(tree_.root()) / "CD_Files" / "LEVELS");
    // The folders GameMain resolves from the tree's config.json. Left empty, the front end
    // read "/CONFIG.DAT": a run found it only where some other process had written one there
    // (a root run may), and elsewhere stayed in the language screen for ever.
    ResolvedGameFolder = (fs::path(tree_.root()) / "GLOAMRE").string();
    ResolvedCdFolder = (fs::path(tree_.root()) / "CD_Files").string();
    // Reset runs after the folders are set, so each test starts from cleared shell globals.
    Reset();
  }
  void TearDown() override {
    // The folders are put back from the copies the fixture took when it was built, before SetUp
    // changed them.
    ReleaseResourceBuffers();
    ResolvedGameFolder = gameFolder_;
    ResolvedCdFolder = cdFolder_;
  }

  // Clears what one run of the main loop leaves behind, so each case of a looped test starts
  // alike. LevelSequenceCounter 1 is the default that a LoopCase expects.
  void Reset() {
    CommandLineOptions = CommandLineOptionSet{};
    ConfigGlobals = ConfigGlobalsRecord{};
    std::memset(GameModeFlags, 0, sizeof GameModeFlags);
    std::memset(D41A0_0.array_0x2BDE, 0, sizeof D41A0_0.array_0x2BDE);
    D41A0_0.LevelIndex_0xc = 0;
    LevelChoiceFlags = 0;
    FrontEndStep = 0;
    LevelSequenceCounter = 1;
    RegressionFrameCounter = 0;
    RenderTestFinished = RenderTestPassed = false;
    CurrentLevelNumber = 0;
    ScreenMode = 0;
    log_.Clear();
  }

  PlayerRecord& Local() { return LocalPlayerRecord(); }

 public:
  // Public for the free helpers that rebuild the archive and start a fresh run.
  std::string TreeRoot() const { return tree_.root(); }
  void ResetForRun() { Reset(); }

 protected:
  // Declared first, so it is built before every other member and destroyed after them, restoring
  // the globals once the hooks below are gone.
  ScopedShellState saved_;
  const std::string gameFolder_ = ResolvedGameFolder;
  const std::string cdFolder_ = ResolvedCdFolder;
  ThingWorld world_;
  GameTree tree_;
  // HOME points into the tree, where the custom-level tests write user.lev.
  ScopedEnv home_{"HOME", tree_.home().c_str()};
  CallLog log_;
  // The screens around a level: the title recorded, no fades, no palette steps.
  ScopedLifecycleCalls screens_{{
      .showTitleScreen =
          [this](uint8_t second) {
            NoteStatistics();
            log_.Add(second ? "title 2" : "title 1");
          },
      .fadePalette = [](const uint8_t*, uint8_t steps, uint8_t, int32_t) -> int16_t {
        return steps;
      },
      .clearMatchScore =
          [this] {
            NoteStatistics();
            log_.Add("init");
          },
  }};
  ScopedLevelPaletteHook palette_;
  // The end-of-level statistics are seen by their end-speech count, which each run of them
  // raises while the level-state byte's bit 0 is set (MarkLevelStateBit0 every turn); a
  // level's start clears the count.
  uint8_t statisticsSeen_ = 0;
  // Adds one "stats" for each rise in the count: with 2 seen and a count of 4 it logs two. A count
  // below the seen value means fresh player records, so counting restarts from 0.
  void NoteStatistics() {
    if (Local().byte_0x3E4_2BE4_12226 < statisticsSeen_) {
      statisticsSeen_ = 0;  // a new level's player records
    }
    for (; statisticsSeen_ != Local().byte_0x3E4_2BE4_12226; ++statisticsSeen_) {
      log_.Add("stats");
    }
  }
  static void MarkLevelStateBit0() { D41A0_0.byte_0x36E0B |= 0x01; }
  // Each hang-up goes into the call log with its slot, so the multiplayer test finds "hang up 1"
  // last.
  ScopedHook<void(int32_t)> hangUp_{NetSessionOverrides.hangUpSlot, [this](int32_t slot) {
                                      log_.Add("hang up " + std::to_string(slot));
                                    }};
};

// turns maps a turn number to the command given on that turn, and frontEndCalls counts the front
// end's calls. sequence is what LevelSequenceCounter should end as, and choiceFlags is read only
// for its 0x20 bit, the max-experience choice.
struct LoopCase {
  const char* name;
  std::vector<FrontEndChoice> frontEnd;
  std::map<int, TurnAction> turns;
  std::vector<int16_t> levels;  // CurrentLevelNumber at each turn
  std::vector<std::string> calls;
  int sequence = 1;
  int frontEndCalls = 2;
  uint8_t choiceFlags = 0;
};

TEST_F(MainLoopTest, MatchesAndLevelsByTheLevelEnd) {
  const TurnAction won{kWinCommand}, lost{kLeaveCommand}, restart{kRestartCommand},
      wonInSequence{kWinCommand, 0x10}, lostInSequence{kLeaveCommand, 0x10};
  // The rows show how a run ends. A win logs "stats" and a loss does not. A win carrying 0x10 on
  // level 4 jumps to 30, shown by "title 2" and sequence 2; on level 5 no jump follows; and the
  // same win on level 24 logs "stats" twice.
  const std::vector<LoopCase> cases = {
      {"won", {{2}}, {{2, won}}, {2, 2}, {"title 1", "init", "stats"}},
      {"won with max experience",
       {{2, false, 0x20}},
       {{1, won}},
       {2},
       {"title 1", "init", "stats"},
       1,
       2,
       0x20},
      {"lost", {{3}}, {{2, lost}}, {3, 3}, {"title 1", "init"}},
      {"restart, then won",
       {{2}},
       {{2, restart}, {4, won}},
       {2, 2, 2, 2},
       {"title 1", "init", "stats"}},
      {"quit inside the level",
       {{2}, {3}},
       {{2, {kQuitCommand}}},
       {2, 2},
       {"title 1", "init"},
       1,
       1},
      {"quit in the menus", {{0, true}}, {}, {}, {}, 1, 1},
      {"bonus jump 4 to 30",
       {{4}},
       {{1, wonInSequence}, {3, won}},
       {4, 30, 30},
       {"title 1", "init", "stats", "title 2", "init", "stats"},
       2},
      {"last level in a sequence",
       {{24}},
       {{1, wonInSequence}},
       {24},
       {"title 1", "init", "stats", "stats"}},
      {"sequence without a bonus level",
       {{5}},
       {{2, wonInSequence}},
       {5, 5},
       {"title 1", "init", "stats"}},
      {"lost in a sequence", {{4}}, {{2, lostInSequence}}, {4, 4}, {"title 1", "init"}},
      {"two matches",
       {{2}, {26}},
       {{1, won}, {2, lost}},
       {2, 26},
       {"title 1", "init", "stats", "title 2", "init"},
       1,
       3},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each case, since one run's globals would steer the next.
    Reset();
    // Every turn the local wizard knows spell 9 with 10 gained and nothing stored, so that
    // each level-end merge leaves 10 stored for the next turn (or the end) to see.
    int merges = 0;
    // Fetches the book on every call, so it reads the live record.
    const auto book = [] { return &LocalPlayerRecord().dword_0x3E6_2BE4_12228.str_611; };
    // Each turn sets spell 9's stored value to 0, so a nonzero value seen at the next turn, or
    // after the loop, counts one merge in between.
    const auto seeMerge = [&] { merges += book()->array_0x263_611x.dword[9] != 0; };
    *book() = SpellBook{};
    ScriptedFrontEnd frontEnd(c.frontEnd);
    // Starts from the current count, so statistics from earlier cases are not logged again.
    statisticsSeen_ = Local().byte_0x3E4_2BE4_12226;
    // Runs on every turn: the notes come first, then the wizard and spell set-up that the merge
    // check relies on.
    ScriptedTurns turns(c.turns, [&](int) {
      NoteStatistics();
      MarkLevelStateBit0();
      seeMerge();
      // The local wizard: thing 1 owned by the local record (no wizard is made here).
      LocalPlayerRecord().playerIndex_0x00a_2BE4_11240 = 1;
      ThingAt(1).dword_0xA4_164x = &LocalPlayerRecord().dword_0x3E6_2BE4_12228;
      book()->array_0x3E9_1001x.SpellIndex[9] = 1;
      book()->spellsExperience_0x2CB_715x[9] = 10;
      book()->array_0x263_611x.dword[9] = 0;
    });
    sub_46830_main_loop();
    NoteStatistics();
    EXPECT_EQ(turns.Levels(), c.levels);
    EXPECT_EQ(log_.Calls(), c.calls);
    EXPECT_EQ(LevelSequenceCounter, c.sequence);
    // The front end records one SkipMenus entry per call.
    EXPECT_EQ(frontEnd.SkipMenus().size(), static_cast<std::size_t>(c.frontEndCalls));
    EXPECT_EQ(ActiveGameRender, nullptr);
    // After a second front-end call the step is 4.
    if (c.frontEndCalls > 1) {
      EXPECT_EQ(FrontEndStep, 4u);
    }
    // Each won level of a single-player game merges the gained experience of the known
    // spells into the stored (a won last level of a sequence gets the statistics twice, the
    // spell update once); the max-experience choice takes every spell to its top.
    int wonLevels = 0;
    // Counts runs of consecutive "stats". {"title 1", "init", "stats", "stats"} gives 1, while the
    // bonus-jump row, with two separate "stats", gives 2.
    for (std::size_t i = 0; i < c.calls.size(); ++i) {
      wonLevels += c.calls[i] == "stats" && (i == 0 || c.calls[i - 1] != "stats");
    }
    const bool maxed = c.choiceFlags & 0x20;
    if (maxed) {
      // With the max-experience choice, the stored value is this threshold rather than the 10
      // gained.
      EXPECT_EQ(+book()->array_0x263_611x.dword[9],
                static_cast<uint32_t>(SpellLevel(9, 2).singlePlayerThreshold));
    }
    // Catches the merge of the last level, which no later turn sees.
    seeMerge();
    EXPECT_EQ(merges, wonLevels);
    // Spell 3 ends up known only in the max-experience row.
    EXPECT_EQ(+book()->array_0x3E9_1001x.SpellIndex[3], maxed ? 1 : 0);
  }
}

TEST_F(MainLoopTest, AClosedWindowEndsTheLevelTheMatchAndTheGame) {
  struct Case {
    const char* name;
    int closeAtTurn;  // 0: closed before the main loop (at a "Press return" of the start-up)
    int turns;
    std::vector<std::string> calls;
    std::size_t frontEndCalls;
  };
  const Case cases[] = {
      {"in the level", 3, 3, {"title 1", "init"}, 1},
      {"before the first match", 0, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    // A close flagged before the loop starts means no turn and no front-end call at all.
    WindowCloseRequested = c.closeAtTurn == 0 ? 1 : 0;
    // Without the close the level is lost in turn 5 and the front end asked again.
    ScriptedFrontEnd frontEnd(FrontEndScript{{2}});
    // Turn 5's leave command is never reached when the close comes at turn 3.
    ScriptedTurns turns(TurnScript{{5, {kLeaveCommand}}}, [&](int turn) {
      if (turn == c.closeAtTurn) {
        WindowCloseRequested = 1;
      }
    });
    sub_46830_main_loop();
    // The close at turn 3 ends the level on that turn, and the front end is not called again.
    EXPECT_EQ(turns.Turns(), c.turns);
    EXPECT_EQ(log_.Calls(), c.calls);
    EXPECT_EQ(frontEnd.SkipMenus().size(), c.frontEndCalls);
    // Either way, the close marks the local player as quit.
    EXPECT_NE(Local().byte_0x004_2BE0_11234, 0) << "the local player quit";
  }
}

TEST_F(MainLoopTest, BonusJumpsGoToTheirLevelInLowResolution) {
  const std::pair<int16_t, int16_t> jumps[] = {{4, 30}, {7, 31}, {11, 32}, {17, 33}, {19, 34}};
  for (const auto& [from, to] : jumps) {
    SCOPED_TRACE(from);
    Reset();
    // With 0, the first level's turns are counted and the bonus level's are not.
    CommandLineOptions.mode_test_regressions = 0;  // counts the frames of the first level
    ScriptedFrontEnd frontEnd(FrontEndScript{{from}});
    std::vector<uint16_t> screenModes;
    // The 0x10 win on turn 2 takes each from-level to its bonus level, where turn 5 quits, so the
    // levels read from, from, to, to, to.
    ScriptedTurns turns(TurnScript{{2, {kWinCommand, 0x10}}, {5, {kQuitCommand}}},
                        [&](int) { screenModes.push_back(ScreenMode); });
    sub_46830_main_loop();
    EXPECT_EQ(turns.Levels(), (std::vector<int16_t>{from, from, to, to, to}));
    EXPECT_EQ(LevelSequenceCounter, 2);
    EXPECT_EQ(RegressionFrameCounter, 2u);  // the bonus level's frames are not counted
    // The bonus level's last turn runs in screen mode 1, the 320 × 200 mode named below.
    EXPECT_EQ(screenModes.back(), 1);
  }
}

TEST_F(MainLoopTest, TheFrontEndsLevelMapChoosesTheNextMatchesLevel) {
  // The front end itself on a started platform, with the level map it reaches after the
  // first match faked: it chooses level 4, then the player quits there.
  ScopedPlatform platform;
  // set_level 1 gives the first match. MainMenuFirstVisit is set to 1 so the test can see the loop
  // clear it before the map is reached.
  CommandLineOptions.set_level = 1;
  MainMenuFirstVisit = 1;
  std::vector<bool> firstVisits;
  // The first visit picks level 4 for the next match, and the second marks the player quit. Both
  // end the front end and return 1.
  ScopedHook<int(MenuButton*)> levelMap(MenuHooks.levelSelectScreen, [&](MenuButton*) {
    firstVisits.push_back(MainMenuFirstVisit != 0);
    if (firstVisits.size() == 1) {
      CurrentLevelNumber = 4;
    } else {
      Local().byte_0x004_2BE0_11234 = 1;
    }
    FrontEndDone = 1;
    return 1;
  });
  ScriptedTurns turns(TurnScript{{1, {kWinCommand}}, {2, {kWinCommand}}});
  sub_46830_main_loop();
  EXPECT_EQ(turns.Levels(), (std::vector<int16_t>{1, 4}));
  // Both visits find MainMenuFirstVisit already cleared.
  EXPECT_EQ(firstVisits, (std::vector<bool>{false, false}));
  EXPECT_EQ(ScreenMode, 1) << "each match leaves the menus at 320 x 200";
  // ScopedShellState does not restore these two globals, so they are put back by hand.
  MainMenuFirstVisit = 1;
  FrontEndDone = 0;
}

TEST_F(MainLoopTest, SkipMenusAndTheLevelGivenBitOnTheFirstMatchOnly) {
  struct Case {
    int16_t setLevel;
    bool customLevel;
    int32_t regressions;
    std::vector<bool> skip;
    bool levelGiven;
  };
  // Menus are skipped on the first match only, when a level is set, a custom level is given, or
  // regressions is 0 or more. The level-given bit is set only for a set or custom level outside a
  // regression run, so set_level 6 with regressions 0 skips the menus yet leaves the bit clear.
  for (const Case& c :
       {Case{-1, false, -1, {false, false}, false}, Case{6, false, -1, {true, false}, true},
        Case{-1, true, -1, {true, false}, true}, Case{6, false, 0, {true, false}, false},
        Case{-1, false, 1, {true, false}, false}}) {
    SCOPED_TRACE(testing::Message() << c.setLevel << " " << c.customLevel << " " << c.regressions);
    Reset();
    CommandLineOptions.set_level = c.setLevel;
    CommandLineOptions.mode_test_regressions = c.regressions;
    if (c.customLevel) {
      const fs::path user = fs::path(tree_.home()) / "user.lev";
      // One stored record of kStoredBytes with id 777, read instead of the archive.
      std::ofstream(user, std::ios::binary)
          .write(reinterpret_cast<const char*>(
                     LevelRecordBuilder().LevelId(777).Players(2).Stored().data()),
                 LevelRecordBuilder::kStoredBytes);
      CommandLineOptions.custom_level = user.string();
    }
    // The scripted front end asks for the set level, or for 2 when none is set.
    ScriptedFrontEnd frontEnd(FrontEndScript{{c.setLevel >= 0 ? c.setLevel : int16_t(2)}});
    ScriptedTurns turns(TurnScript{{1, {kWinCommand}}});
    sub_46830_main_loop();
    EXPECT_EQ(frontEnd.SkipMenus(), c.skip);
    EXPECT_EQ((GameModeFlags[2] & 0x80) != 0, c.levelGiven);
    if (c.customLevel) {
      // The custom level plays a single turn, on which the win ends it.
      EXPECT_EQ(turns.Levels().size(), 1u);
    }
  }
}

TEST_F(MainLoopTest, RestartKeepsSpellsAndReloadsTheLevelFromItsOwnSource) {
  const fs::path user = fs::path(tree_.home()) / "user.lev";
  std::ofstream(user, std::ios::binary)
      .write(reinterpret_cast<const char*>(
                 LevelRecordBuilder().LevelId(777).Players(2).Stored().data()),
             LevelRecordBuilder::kStoredBytes);
  // Runs once from the archive and once from user.lev.
  for (bool custom : {false, true}) {
    SCOPED_TRACE(custom);
    Reset();
    if (custom) {
      CommandLineOptions.custom_level = user.string();
    }
    std::vector<uint16_t> levelIds;
    ScriptedFrontEnd frontEnd(FrontEndScript{{3}});
    statisticsSeen_ = Local().byte_0x3E4_2BE4_12226;
    ScriptedTurns turns(TurnScript{{1, {kRestartCommand}}, {2, {kWinCommand}}}, [&](int turn) {
      NoteStatistics();
      MarkLevelStateBit0();
      levelIds.push_back(D41A0_0.str_2FECE.levelID_2FED0);
      if (turn == 1) {
        // A spell owned in this level's run stays owned after the restart.
        Local().dword_0x3E6_2BE4_12228.str_611.array_0x3E9_1001x.SpellIndex[20] = 1;
      }
    });
    sub_46830_main_loop();
    NoteStatistics();
    // Level 3 from the archive has id 100 + 3 = 103, and the custom file carries 777. Both runs of
    // the level report the same id, so the restart reloads from the source the level came from.
    const uint16_t id = custom ? 777 : 103;
    EXPECT_EQ(levelIds, (std::vector<uint16_t>{id, id}));
    // There is a single "init", so the restart does not clear the match score again.
    EXPECT_EQ(log_.Calls(), (std::vector<std::string>{"title 1", "init", "stats"}));  // one init
    // Spell 20, made known in the first run, stays enabled after the restart and the win.
    EXPECT_EQ(+Local().dword_0x3E6_2BE4_12228.str_611.array_0x333_819x.SpellEnabled[20], 1);
  }
}

TEST_F(MainLoopTest, GameStateBracketsEveryRun) {
  CreateGameEventBus();
  std::vector<int> states;
  RegisterEvent(new Event<GameState>(kGameStateEvent,
                                     [&](GameState s) { states.push_back(static_cast<int>(s)); }));
  ScriptedFrontEnd frontEnd(FrontEndScript{{2}});
  ScriptedTurns turns(TurnScript{{1, {kRestartCommand}}, {2, {kWinCommand}}});
  sub_46830_main_loop();
  DestroyGameEventBus();
  // Two runs, restarted and then won, give two brackets of 0 then 3.
  EXPECT_EQ(states, (std::vector<int>{0, 3, 0, 3}));
}

TEST_F(MainLoopTest, MultiplayerMatchEndHangsUpTheOwnSlotAndKeepsTheResultForTheMenu) {
  TempDir logs;
  const fs::path netLog = logs.path() / "net.txt";
  NCB ncb{};
  struct Case {
    uint8_t debug;
    bool lines;
  };
  // With network_debug 0 the four MATCHEND lines are absent, and with 1 all four are present.
  for (const Case& c : {Case{0, false}, Case{1, true}}) {
    SCOPED_TRACE(int{c.debug});
    Reset();
    SetNetworkLogName(netLog.string());
    GameModeFlags[0] = 0x10;
    D41A0_0.LevelIndex_0xc = 1;
    // NetNcbsReady and mainNcb below point the net code at this test's ncb.
    D41A0_0.NumberOfPlayers_0xe = 2;  // the lobby's count: a network game keeps it
    CommandLineOptions.network_debug = c.debug;
    NetNcbsReady = 1;
    NetworkBlocks.mainNcb = &ncb;
    PlayerScore = {};
    ScriptedFrontEnd frontEnd(FrontEndScript{{2}});
    ScriptedTurns turns(TurnScript{{1, {kLeaveCommand}}});
    sub_46830_main_loop();
    // Cleared right after the run, so no global keeps a pointer to ncb.
    NetworkBlocks = NetworkBlocksRecord{};
    NetNcbsReady = 0;
    EXPECT_EQ(log_.Calls().back(), "hang up 1");
    // Each of the two players is listed with 0 kills.
    EXPECT_EQ(MatchResultText, "Player 1 (killed 0)\nPlayer 2 (killed 0)\n");
    MatchResultText.clear();
    // Flushed so the file holds every line before it is read.
    FlushNetworkLog();
    std::stringstream text;
    text << std::ifstream(netLog).rdbuf();
    const std::string lines = text.str();
    for (const char* line :
         {"MATCHEND: leaving the network session (index 1)", "MATCHEND: session released",
          "MATCHEND: level torn down, heading for the menu",
          "MATCHEND: result Player 1 (killed 0)\nPlayer 2 (killed 0)\n"}) {
      EXPECT_EQ(lines.find(line) != std::string::npos, c.lines) << line;
    }
    // Removed so the second case does not see the first case's lines.
    fs::remove(netLog);
  }
  // Puts back the default log name that other tests use.
  SetNetworkLogName(kDefaultNetworkLogName);
}

TEST_F(MainLoopTest, OneRendererPerRunChosenByNameAndResolution) {
  struct Case {
    const char* name;
    int width, height;
    const char* kind;
  };
  // An empty choice gives Original only at exactly 640 × 480, and HD when either side is larger.
  // Named choices are taken as given, and an unknown name falls back to Original.
  const std::vector<Case> cases = {
      {"", 640, 480, "Original"},
      {"", 641, 480, "HD"},
      {"", 640, 481, "HD"},
      {"NG", 640, 480, "NG"},
      {"Original", 640, 480, "Original"},
      {"HD", 640, 480, "HD"},
      {"xyz", 640, 480, "Original"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.width << "x" << c.height);
    Reset();
    ConfigGlobals.RendererChoice = c.name;
    ConfigGlobals.gameResWidth = c.width;
    ConfigGlobals.gameResHeight = c.height;
    std::vector<std::string> kinds;
    std::vector<const GameRenderInterface*> objects;
    ScriptedFrontEnd frontEnd(FrontEndScript{{2}});
    ScriptedTurns turns(TurnScript{{1, {kRestartCommand}}, {2, {kWinCommand}}}, [&](int) {
      GameRenderInterface* r = ActiveGameRender.get();
      objects.push_back(r);
      // Checked on each turn. The restart makes two runs, and each must build the same kind.
      kinds.push_back(dynamic_cast<GameRenderHD*>(r)         ? "HD"
                      : dynamic_cast<GameRenderNG*>(r)       ? "NG"
                      : dynamic_cast<GameRenderOriginal*>(r) ? "Original"
                                                             : "none");
    });
    sub_46830_main_loop();
    EXPECT_EQ(kinds, (std::vector<std::string>{c.kind, c.kind}));
    // The renderer is deleted when the loop ends.
    EXPECT_EQ(ActiveGameRender, nullptr);
  }
}

TEST_F(MainLoopTest, RenderTestPassesWarnsOrThrows) {
  struct Case {
    int16_t setLevel;
    int32_t differences;
    bool throws;
    const char* line;
  };
  const std::vector<Case> cases = {
      {2, 0, false, "No differences between HD and Original renderer and all checkpoints hit"},
      {2, 2, false, "Differences between HD and Original renderer: 2"},
      {2, 5, true, "Too many differences between HD and Original renderer"},
      {-1, 0, true, "No renderer test entry for level -1"},
      {24, 0, true, "No renderer test entry for level 24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.setLevel << " " << c.differences);
    Reset();
    CommandLineOptions.test_renderers = 1;
    CommandLineOptions.set_level = c.setLevel;
    // Only an index inside the table is written.
    if (c.setLevel >= 0 && c.setLevel < kRenderTestLevels) {
      // The record's 3 and 100, 50 come back as the run's three turns and the last pointer
      // position. Its last field is the count of differences: 0 passes, 2 only warns, and 5
      // throws.
      RenderTestTable[c.setLevel] = RenderTestRecord{{}, 3, 100, 50, 1, c.differences};
    }
    ScriptedFrontEnd frontEnd(FrontEndScript{{2}});
    ScriptedTurns turns(TurnScript{});
    std::vector<std::pair<int, int>> pointer;
    ScopedInGameHooks inGame({
        .setPointerPosition = [&](int x, int y) { pointer.emplace_back(x, y); },
        .drawnFrameCount = [&] { return turns.Turns(); },
    });
    ScopedLogCapture capture;
    if (c.throws) {
      // A throwing case must end in runtime_error with this message. Finishing normally is a
      // failure.
      try {
        sub_46830_main_loop();
        ADD_FAILURE() << "no throw";
      } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Render tests failed, Exiting!");
      }
    } else {
      sub_46830_main_loop();
      EXPECT_EQ(turns.Turns(), 3);
      EXPECT_EQ(FrontEndStep, 5u);
      EXPECT_EQ(pointer.back(), (std::pair<int, int>{100, 50}));
      EXPECT_EQ(D41A0_0.m_GameSettings.str_0x2196.flat_0x2199, 1);
    }
    EXPECT_TRUE(capture.sink().Contains(c.line));
    EXPECT_EQ(ActiveGameRender, nullptr);  // deleted after the throw too
  }
}

TEST_F(MainLoopTest, InLevelLoopStepsMusicAndTheSimulatedRightButton) {
  CommandLineOptions.right_button = 1;
  // debugafterload makes the loop count: 7 before, and 20 after the twelve turns, as checked
  // below.
  CommandLineOptions.debugafterload = 1;
  DebugFrameCounter = 7;
  std::vector<std::string> music;
  // The pointer buttons are taken out and cleared, then put back at the end, because
  // ScopedShellState does not save them.
  const PointerButtonsRecord buttons = std::exchange(PointerButtons, PointerButtonsRecord{});
  ScopedLifecycleCalls musicCalls({
      .startMusic =
          [&](uint32_t track, int volume) {
            music.push_back("start " + std::to_string(track) + "/" + std::to_string(volume));
          },
      .stopMusic = [&] { music.push_back("stop"); },
      .levelMusicAvailable = [] { return true; },
  });
  ScriptedFrontEnd frontEnd(FrontEndScript{{2}});
  ScriptedTurns turns(TurnScript{{12, {kQuitCommand}}});
  sub_46830_main_loop();
  // Two stops come first; then the day level's music starts on track 2 at volume 127.
  EXPECT_EQ(music, (std::vector<std::string>{"stop", "stop", "start 2/127"}));  // day level: 2
  // Pressed at counts 8 and 18: held, and clicked once, since nothing read the click.
  EXPECT_EQ(PointerButtons.rightHeld, 1);
  EXPECT_EQ(PointerButtons.rightLatch, 1);
  EXPECT_EQ(DebugFrameCounter, 20u);  // the loop counts, not the frame
  PointerButtons = buttons;
}

// Levels 4 and 30 with real terrain (the seed of level 4 given); 4 is won in a level
// sequence, which jumps to 30, which is won; then the menu and quit. The digest of every turn.
std::vector<uint64_t> PlayFourThenThirty(MainLoopTest& test, uint16_t seed) {
  // The archive is rebuilt with levels 0 to 30. Only levels 4 and 30 get terrain, 30 with map type
  // 1, and only level 4's terrain takes the given seed.
  LevelsArchiveWriter archive;
  for (int level = 0; level <= 30; ++level) {
    LevelRecordBuilder record;
    record.LevelId(uint16_t(100 + level)).Players(2);
    if (level == 4) {
      TerrainParams params = kTypicalDayTerrain.params;
      params.seed = seed;
      record.Terrain(params);
    } else if (level == 30) {
      record.Terrain(kRoughNightTerrain.params).MapType(1);
    }
    archive.AddRecord(record.Stored(), 0);
  }
  archive.WriteTo(fs::path(test.TreeRoot()) / "CD_Files" / "LEVELS");
  // Reset after the archive is written, then one run whose turns are digested.
  test.ResetForRun();
  std::vector<uint64_t> digests;
  ScriptedFrontEnd frontEnd(FrontEndScript{{4}});
  // Turn 3's 0x10 win moves to level 30, where turn 6's win ends the match, giving six digests.
  ScriptedTurns turns(TurnScript{{3, {kWinCommand, 0x10}}, {6, {kWinCommand}}},
                      [&](int) { digests.push_back(LevelStateDigest()); });
  sub_46830_main_loop();
  EXPECT_EQ(turns.Levels(), (std::vector<int16_t>{4, 4, 4, 30, 30, 30}));
  return digests;
}

// Set only for the child run. Its presence switches the test into writing the digests out.
constexpr const char* kDigestFileVariable = "VELKOR_TEST_DIGEST_FILE";

TEST_F(MainLoopTest, SameLevelsAndSeedGiveTheSameDigestsInEveryProcess) {
  if (const char* out = std::getenv(kDigestFileVariable)) {
    // The child run: write the digests for the parent to compare.
    std::ofstream file(out);
    for (uint64_t digest : PlayFourThenThirty(*this, 0x1234)) {
      file << digest << "\n";
    }
    return;
  }
  // Two runs with seed 0x1234 must agree digest for digest, and seed 0x1235 must change the very
  // first turn's digest.
  const std::vector<uint64_t> first = PlayFourThenThirty(*this, 0x1234);
  EXPECT_EQ(PlayFourThenThirty(*this, 0x1234), first);
  const std::vector<uint64_t> otherSeed = PlayFourThenThirty(*this, 0x1235);
  ASSERT_EQ(otherSeed.size(), first.size());
  EXPECT_NE(otherSeed[0], first[0]);

  TempDir work;
  const fs::path out = work.path() / "digests.txt";
  // The child inherits this variable and writes its digests to out.
  ScopedEnv digestFile(kDigestFileVariable, out.c_str());
  // The child is this same test binary, run from the work folder and filtered to this test.
  ChildProcess child(
      fs::read_symlink("/proc/self/exe").string(),
      {"--gtest_filter=MainLoopTest.SameLevelsAndSeedGiveTheSameDigestsInEveryProcess"}, work.str(),
      ChildProcess::Stderr::IntoOutput);
  child.CloseStdin();  // the missing sprite files' reports wait for a line
  // The output is read to its end before the wait.
  while (child.ReadLine(120000)) {
  }
  // The child must exit with 0. A crash or a failed test in the child stops here.
  ASSERT_EQ(child.Wait(120000), std::optional<int>(0));
  std::ifstream file(out);
  std::vector<uint64_t> fromChild;
  for (uint64_t digest; file >> digest;) {
    fromChild.push_back(digest);
  }
  EXPECT_EQ(fromChild, first);
}

// --- Recorded games ------------------------------------------------------------------------

// The level's digest without the local player's message line: a recording shows "Recording
// Turn: n" there and a playback "Playing Turn: n", by design.
uint64_t DigestWithoutTurnBanner() {
  // The record is copied whole; the message text, its duration and word_0x04f_2C2D_11309 are
  // blanked for the digest; then the copy is put back, so play continues unchanged.
  PlayerRecord& local = LocalPlayerRecord();
  const PlayerRecord shown = local;
  std::memset(local.CurrentNotificationText_0x01c_2BFA_11258, 0,
              sizeof local.CurrentNotificationText_0x01c_2BFA_11258);
  local.CurrentNotificationDuration_0x04d_2C2B_11307 = 0;
  local.word_0x04f_2C2D_11309 = 0;
  const uint64_t digest = LevelStateDigest();
  local = shown;
  return digest;
}

// Matches on levels 4, 30 and 4 again, each won on its third turn, recording into `record`
// and playing `play` as the options name them; the digest of every turn. (A level's turns are
// stored by turn number, so a second visit's turns replace the first's: both play alike.)
std::vector<uint64_t> PlayRecordedGame(MainLoopTest& test, const std::string& play,
                                       const std::string& record) {
  // The same archive as PlayFourThenThirty, with level 4's default seed.
  LevelsArchiveWriter archive;
  for (int level = 0; level <= 30; ++level) {
    LevelRecordBuilder builder;
    builder.LevelId(uint16_t(100 + level)).Players(2);
    if (level == 4) {
      builder.Terrain(kTypicalDayTerrain.params);
    } else if (level == 30) {
      builder.Terrain(kRoughNightTerrain.params).MapType(1);
    }
    archive.AddRecord(builder.Stored(), 0);
  }
  archive.WriteTo(fs::path(test.TreeRoot()) / "CD_Files" / "LEVELS");
  test.ResetForRun();
  // The options must be set before SetUpRecording reads them. EndRecording after the loop finishes
  // the recording before anyone reads the file back.
  CommandLineOptions.play_file = play;
  CommandLineOptions.record_file = record;
  SetUpRecording();
  std::vector<uint64_t> digests;
  // Three matches come from three front-end choices, and the wins on turns 3, 6 and 9 give nine
  // digests.
  ScriptedFrontEnd frontEnd(FrontEndScript{{4}, {30}, {4}});
  ScriptedTurns turns(TurnScript{{3, {kWinCommand}}, {6, {kWinCommand}}, {9, {kWinCommand}}},
                      [&](int) { digests.push_back(DigestWithoutTurnBanner()); });
  sub_46830_main_loop();
  EndRecording();
  EXPECT_EQ(turns.Levels(), (std::vector<int16_t>{4, 4, 4, 30, 30, 30, 4, 4, 4}));
  return digests;
}

constexpr const char* kPlayFileVariable = "VELKOR_TEST_PLAY_FILE";

std::vector<std::string> PlaybackWarnings(LogCaptureSink& log) {
  std::vector<std::string> warnings;
  // Keeps only the warnings about a divergence or about the recording file itself.
  for (const std::string& line : log.LinesAtOrAbove(spdlog::level::warn)) {
    if (line.find("Playback differs") != std::string::npos ||
        line.find("Recording") != std::string::npos) {
      warnings.push_back(line);
    }
  }
  return warnings;
}

TEST_F(MainLoopTest, ARecordedGameReplaysWithTheSameDigests) {
  if (const char* out = std::getenv(kDigestFileVariable)) {
    // The child: replay the parent's recording.
    std::ofstream file(out);
    for (uint64_t digest : PlayRecordedGame(*this, std::getenv(kPlayFileVariable), "")) {
      file << digest << "\n";
    }
    return;
  }
  TempDir work;
  const std::string path = (work.path() / "game.rec").string();
  const std::vector<uint64_t> recorded = PlayRecordedGame(*this, "", path);
  Recording file;
  ASSERT_TRUE(ReadRecording(file, path));
  // Level 4 is visited twice and keeps two snapshots, and level 30 is visited once. Each snapshot
  // is kSnapshotBytes long, and player 0 of level 4 carries its setup.
  EXPECT_EQ(file.levels.at(4).snapshots.size(), 2u);
  EXPECT_EQ(file.levels.at(30).snapshots.size(), 1u);
  EXPECT_EQ(file.levels.at(30).snapshots[0].size(), kSnapshotBytes);
  EXPECT_TRUE(file.levels.at(4).players.at(0).setup.has_value());

  // Replayed in another process: the same state every turn, and no divergence reported.
  const fs::path digestsOut = work.path() / "digests.txt";
  // Both variables reach the child, which replays the file in the parent's work folder.
  ScopedEnv digestFile(kDigestFileVariable, digestsOut.c_str());
  ScopedEnv playFile(kPlayFileVariable, path.c_str());
  ChildProcess child(fs::read_symlink("/proc/self/exe").string(),
                     {"--gtest_filter=MainLoopTest.ARecordedGameReplaysWithTheSameDigests"},
                     work.str(), ChildProcess::Stderr::IntoOutput);
  child.CloseStdin();
  std::vector<std::string> childLines;
  // The lines are kept, so any "Playback differs" from the child fails the test.
  while (auto line = child.ReadLine(120000)) {
    childLines.push_back(*line);
  }
  ASSERT_EQ(child.Wait(120000), std::optional<int>(0));
  std::ifstream digests(digestsOut);
  std::vector<uint64_t> replayed;
  for (uint64_t digest; digests >> digest;) {
    replayed.push_back(digest);
  }
  EXPECT_EQ(replayed, recorded);
  for (const std::string& line : childLines) {
    EXPECT_EQ(line.find("Playback differs"), std::string::npos) << line;
  }
}

TEST_F(MainLoopTest, ADivergentReplayIsReportedOnceForItsLevel) {
  TempDir work;
  const std::string path = (work.path() / "game.rec").string();
  PlayRecordedGame(*this, "", path);
  Recording file;
  ASSERT_TRUE(ReadRecording(file, path));
  // Level 30's last recorded turn for player 0 is rewritten with bit 0x100 of its seed flipped and
  // the same packet.
  RecordedTurns& turns = file.levels.at(30).players.at(0).turns;
  const RecordedTurns::Turn last = turns[turns.size() - 1];
  const std::vector<uint8_t> packet(last.packet.begin(), last.packet.end());
  turns.Set(last.turn, last.seed ^ 0x100, packet);
  ASSERT_TRUE(WriteRecording(file, path));
  ScopedLogCapture log;
  PlayRecordedGame(*this, path, "");
  const std::vector<std::string> warnings = PlaybackWarnings(log.sink());
  // Exactly one warning, and it names level 30.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("level 30 turn"), std::string::npos) << warnings[0];
}

// The harness's resave: the same file played and recorded gets new snapshots and keeps
// its turns.
TEST_F(MainLoopTest, AResaveRenewsTheSnapshotsAndKeepsTheTurns) {
  TempDir work;
  const std::string path = (work.path() / "game.rec").string();
  const std::vector<uint64_t> recorded = PlayRecordedGame(*this, "", path);
  Recording before;
  ASSERT_TRUE(ReadRecording(before, path));
  Recording stale = before;
  // Every snapshot becomes three bytes, so only a fresh recording can bring back the original
  // snapshots.
  for (auto& [number, level] : stale.levels) {
    for (std::vector<uint8_t>& snapshot : level.snapshots) {
      snapshot = {1, 2, 3};
    }
  }
  ASSERT_TRUE(WriteRecording(stale, path));
  ScopedLogCapture log;
  // Playing and recording the same path gives the recorded digests and no warning.
  EXPECT_EQ(PlayRecordedGame(*this, path, path), recorded);
  EXPECT_TRUE(PlaybackWarnings(log.sink()).empty());
  Recording after;
  ASSERT_TRUE(ReadRecording(after, path));
  // The snapshots return to their first values, and each player's turns stay the same.
  for (const auto& [number, level] : before.levels) {
    SCOPED_TRACE(number);
    EXPECT_EQ(after.levels.at(number).snapshots, level.snapshots);
    for (const auto& [slot, player] : level.players) {
      const RecordedPlayer& kept = after.levels.at(number).players.at(slot);
      EXPECT_EQ(kept.turns.size(), player.turns.size());
      EXPECT_TRUE(kept.turns == player.turns);
    }
  }
}

TEST_F(MainLoopTest, AnUnreadablePlayFileIsPlayedWithoutAndReported) {
  TempDir work;
  // ReadRecording cannot read this file, yet the game still plays all nine turns and one line
  // reports it.
  const std::string path = work.Write("game.rec", std::string("KVX-HD-RecordV03\x04"));
  ScopedLogCapture log;
  EXPECT_EQ(PlayRecordedGame(*this, path, "").size(), 9u);
  EXPECT_TRUE(log.sink().Contains("Recording " + path + " is not played: it could not be read"));
}

}  // namespace
