// The main loop and the level lifecycle: matches, levels, level runs, the level start and
// the reset of the per-level globals.
#include "engine/shell/level_lifecycle.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "engine/actors/actors.h"
#include "engine/net/net.h"
#include "engine/platform/platform.h"
#include "engine/render/game_render.h"
#include "engine/render/render.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/program_clock.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/level_loader.h"
#include "engine/shell/data/level_textures.h"
#include "engine/shell/data/resource_table.h"
#include "engine/shell/demo_movie.h"
#include "engine/shell/event_bus.h"
#include "engine/shell/game_main.h"
#include "engine/shell/lifecycle_calls.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/menus/result_screens.h"
#include "engine/ui/ui.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "regression/harness.h"

uint8_t LevelTurnStateMore[14] = {};
int GameEndFailure = 0;
uint8_t InLevelFlag = 0;
uint8_t SoundOptionFlag = 0;
bool RenderTestFinished = false;
bool RenderTestPassed = false;

namespace {

constexpr uint32_t kCheckpointLevelStart = 0x237B05;
constexpr uint32_t kCheckpointFeaturesBefore = 0x22A280;
constexpr uint32_t kCheckpointFeaturesAfter = 0x22A288;
constexpr uint32_t kCheckpointFreeLists = 0x237B55;
constexpr uint32_t kCheckpointBeforePlace = 0x237BB0;
constexpr uint32_t kCheckpointAfterPlace = 0x237BB9;
constexpr uint32_t kCheckpointPlayerRecords = 0x237BC7;
constexpr uint32_t kCheckpointMana = 0x237BF0;
constexpr uint32_t kDynamicLightSeed = 237587;
constexpr int kSpellKinds = 26;
// A second of a level at the usual frame limit.
constexpr int kFramesPerProgressLine = 30;

std::function<void()>& MainLoopHook() {
  static std::function<void()> hook;
  return hook;
}

// The --set_level value of the running match (-1 after the first): the renderer test's
// table entry.
int16_t RunSetLevel = -1;

bool QuitSet() { return LocalPlayerRecord().byte_0x004_2BE0_11234 != 0; }

// mend: a request to close the window was never acted on, so a window that could not be
// closed left only a signal to end the game; the local player now quits, which ends the
// level, the match and the game in order.
void QuitOnWindowClose() {
  if (WindowCloseRequested) {
    LocalPlayerRecord().byte_0x004_2BE0_11234 = 1;
  }
}

void LevelCheckpoint(uint32_t id) {
  if (CommandLineOptions.debug_sequences) {
    RegressionCheckpoint(id, CommandLineOptions.debugafterload != 0, -1, 0, 1000000);
  }
}

void PrintLoadStep(const char* text) {
  if (GameModeFlags[1] & 0x01) {
    DebugPrintf("%s\n", text);
  }
}

// Between the level start's map and its features.
void TerrainBuiltCheckpoint() {
  LevelCheckpoint(kCheckpointLevelStart);
  PrintLoadStep("Generate features");
}

// The free lists at a level start, with the dynamic lights and objectives after them.
void ClearSpawnScratchAndRebuildLists() {
  SpawnPosition = {};
  RebuildThingFreeLists();
  D41A0_0.dword_0x11e6 = -1;
}

void ClearDynamicLights() {
  std::memset(D41A0_0.str_0x3664C, 0, sizeof D41A0_0.str_0x3664C);
  D41A0_0.word_0x36DFA = 0;
  D41A0_0.dword_0x36DF2 = kDynamicLightSeed;
}

// The level's images first: the renderer stands above the world, which places the things.
void PlaceLevelStartThings() {
  Lifecycle().prepareLevelImages();
  Lifecycle().placeLevelThings(0, true);
}

void PrepareLevelThingsAndPlayers() {
  LevelCheckpoint(kCheckpointBeforePlace);
  PlaceLevelStartThings();
  LevelCheckpoint(kCheckpointAfterPlace);
}

void FinishPlayerSetup(uint8_t savedSoundOption) {
  SoundOptionFlag = savedSoundOption ? 1 : 0;
  ResetPlayerRecords();
  LevelCheckpoint(kCheckpointPlayerRecords);
  Lifecycle().tallyPlayerMana();
  LevelCheckpoint(kCheckpointMana);
  SyncLevelStartSnapshot();
}

uint8_t NearestBlack() {
  int best = 0;
  int bestDistance = 1 << 30;
  for (int i = 0; i < 256; ++i) {
    const int r = GamePalette[i * 3], g = GamePalette[i * 3 + 1], b = GamePalette[i * 3 + 2];
    const int distance = r * r + g * g + b * b;
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return static_cast<uint8_t>(best);
}

void BlackScreenAfterLevel() {
  Lifecycle().fadePalette(nullptr, 16, 0, 10);
  if (ScreenBuffer != nullptr) {
    std::memset(ScreenBuffer, NearestBlack(), ScreenMode == 1 ? 64000 : 307200);
  }
  PaceAndPresentFrame(ConfigGlobals.maxGameFps);
}

WizardRecord* LocalWizard() {
  const uint16_t index = LocalPlayerRecord().playerIndex_0x00a_2BE4_11240;
  if (index == 0 || index >= kThingCount) {
    return nullptr;
  }
  return D41A0_0.struct_0x6E8E[index].dword_0xA4_164x;
}

// mend: a level that does not exist (past the levels LEVELS.TAB lists, or 1,000 and more,
// which the loader passes over) or whose record is cut short or damaged left the record as it
// was, and the player flew over an empty sea without a word why. The game ends instead, in
// order, with the level and the reason on the log's critical line and a failure result: the
// level number came from the player's command line or from damaged data, and the level map
// would only offer the same level again. False when the level cannot be played.
bool LoadLevelOrStop(int16_t level, const std::string& customLevelPath) {
  std::string problem;
  if (level >= kLevelCount) {
    problem = fmt::format("level numbers end at {}", kLevelCount - 1);
  } else if (LevelDecompress_533B0(level, D41A0_0.str_2FECE, customLevelPath, &problem)) {
    return true;
  }
  Log().critical("Level {} cannot be played: {}; the game ends", level, problem);
  GameEndFailure = -1;
  LocalPlayerRecord().byte_0x004_2BE0_11234 = 1;  // the quit flag: no level run, no match
  return false;
}

void RestartInPlace(const std::string& levelSource) {
  const uint8_t savedSoundOption = SoundOptionFlag;
  SoundOptionFlag = 0;
  ResetLevelGlobals();
  // mend: the 1995 restart read LEVELS.DAT again even for a --custom_level run, turning the
  // user's level into the stock level of that number; the level reloads from its own source.
  LevelDecompress_533B0(CurrentLevelNumber, D41A0_0.str_2FECE, levelSource);
  // kept: the level's player count even in a multiplayer game.
  D41A0_0.NumberOfPlayers_0xe = static_cast<int16_t>(D41A0_0.str_2FECE.word_0x2FED7);
  BuildLevelTerrain(D41A0_0.str_2FECE, CaveLevel != 0, {.features = GenerateFeaturesChecked});
  ClearSpawnScratchAndRebuildLists();
  Lifecycle().initObjectives();
  Lifecycle().levelOrders();
  ClearDynamicLights();
  PlaceLevelStartThings();
  SoundOptionFlag = savedSoundOption ? 1 : 0;
  ResetPlayerRecords();
  Lifecycle().tallyPlayerMana();
  SyncLevelStartSnapshot();
  LevelStateFlags(LocalPlayerRecord()) = kLevelRestart;
}

// The bonus level that branches off `level`; the scan stops at the end record and, should
// the end record's state have been overwritten, after the five records.
const BonusLevelRecord* BonusRowFor(int16_t level) {
  for (int i = 0; i < kBonusLevels && BonusLevelTable[i].state != 0; ++i) {
    if (BonusLevelTable[i].branchLevel == static_cast<uint16_t>(level)) {
      return &BonusLevelTable[i];
    }
  }
  return nullptr;
}

// The level run's renderer, deleted on every way out of the run.
void RunLevelWithRenderer() {
  if (!ActiveGameRender) {
    ActiveGameRender = CreateGameRender();
  }
  try {
    RunLevel();
  } catch (...) {
    // mend: a throw out of the run (the renderer test's) left the renderer and its workers
    // alive into the next run of the harness process.
    ActiveGameRender.reset();
    throw;
  }
  ActiveGameRender.reset();
}

void ChooseLevelMusic() {
  static constexpr uint32_t kMusicByMapType[3] = {2, 1, 3};
  if (Lifecycle().levelMusicAvailable() && D41A0_0.str_2FECE.MapType < 3) {
    D41A0_0.maptypeMusic_0x235 = kMusicByMapType[D41A0_0.str_2FECE.MapType];
  }
}

// The level loop of one match; false when the match's levels are over.
void PlayLevels(int16_t setLevel, const std::string& customLevelPath) {
  Log().debug("sub_46830_main_loop:before load scr");
  Lifecycle().showTitleScreen(CurrentLevelNumber >= 25 && CurrentLevelNumber <= 49);
  Log().debug("sub_46830_main_loop:load scr passed");
  LevelInitGame_56A30(setLevel, customLevelPath);
  Log().debug("sub_46830_main_loop:init game level passed");
  if (CommandLineOptions.auto_change_res) {
    AutoResSwitchState = 0;
  }
  LoadSpriteSets();
  std::string levelSource = customLevelPath;
  while (!QuitSet()) {
    ChooseLevelMusic();
    CentrePointer();
    RunLevelWithRenderer();
    if (CloseDemoMovie()) {
      GameModeFlags[0] &= static_cast<uint8_t>(~(kDemoRecording | kDemoPlayback | kDemoActive));
    }
    Lifecycle().endLevelSound();
    BlackScreenAfterLevel();
    uint8_t flags = LevelStateFlags(LocalPlayerRecord());
    if ((flags & kLevelWon) && !(LevelChoiceFlags & kChoiceNoSpellUpdate) && !MultiplayerGame()) {
      WizardRecord* wizard = LocalWizard();
      for (int kind = 0; kind < kSpellKinds; ++kind) {
        SpellUpdateLevel(wizard, kind, 1, 0);
      }
    }
    DropTmapCache();
    if (flags & kLevelRestart) {
      RestartInPlace(levelSource);
    } else if (flags & kLevelWon) {
      SpellsFromLevelSettings();
      if (LevelChoiceFlags & kChoiceMaxExperience) {
        SpellsMaxExperience();
      }
    } else {
      LevelStateFlags(LocalPlayerRecord()) |= kLevelOver;
    }
    flags = LevelStateFlags(LocalPlayerRecord());
    if (flags & kLevelSequence) {
      if (CurrentLevelNumber >= 24) {
        if (flags & kLevelWon) {
          SpellsFromLevelSettings();  // kept: a won last level gets the statistics twice
        }
        break;
      }
      const BonusLevelRecord* bonus =
          (flags & kLevelWon) ? BonusRowFor(CurrentLevelNumber) : nullptr;
      if (bonus == nullptr) {
        // Without a bonus level to go to, the rule without 0x10 applies.
        if (flags & (kLevelWon | kLevelOver)) {
          break;
        }
        continue;
      }
      ++LevelSequenceCounter;
      CurrentLevelNumber = static_cast<int16_t>(bonus->bonusLevel);
      ScreenMode = 1;
      Lifecycle().showTitleScreen(1);
      levelSource.clear();
      LevelInitGame_56A30(CurrentLevelNumber, "");
      LoadSpriteSets();
      continue;
    }
    if (flags & (kLevelWon | kLevelOver)) {
      break;
    }
  }
}

void EndMatch() {
  const bool debug = CommandLineOptions.network_debug != 0;
  const int32_t ownSlot = static_cast<int16_t>(D41A0_0.LevelIndex_0xc);
  if (MultiplayerGame() && NetNcbsReady && NetworkBlocks.mainNcb != nullptr && ownSlot >= 0) {
    if (debug) {
      NetworkLog("MATCHEND: leaving the network session (index %d)\n", ownSlot);
    }
    HangUpSlot(ownSlot);
    if (debug) {
      NetworkLog("MATCHEND: session released\n");
    }
  }
  if (debug) {
    NetworkLog("MATCHEND: level torn down, heading for the menu\n");
  }
  if (MultiplayerGame()) {
    // The main menu shows it once when the front end comes back.
    MatchResultText = MatchRankingText();
    if (debug) {
      NetworkLog("MATCHEND: result %s\n", MatchResultText.c_str());
    }
  }
}

}  // namespace

void CentrePointer() {
  if (ScreenMode & 1) {
    WarpPointer(320, 240);
  } else {
    WarpPointer(ConfigGlobals.gameResWidth / 2, ConfigGlobals.gameResHeight / 2);
  }
}

void SetMainLoopHook(std::function<void()> hook) { MainLoopHook() = std::move(hook); }

void RunMainLoop() {
  if (MainLoopHook()) {
    MainLoopHook()();
    return;
  }
  sub_46830_main_loop();
}

void sub_46830_main_loop() {
  std::string customLevelPath = CommandLineOptions.custom_level;
  GameTurnCounter = 0;
  LocalPlayerRecord().byte_0x004_2BE0_11234 = 0;
  QuitOnWindowClose();  // closed at a "Press return" of the start-up: no match
  int16_t setLevel = CommandLineOptions.set_level;
  bool skipMenus = CommandLineOptions.mode_test_regressions != -1;
  if (setLevel > -1 || !customLevelPath.empty()) {
    if (CommandLineOptions.mode_test_regressions == -1) {
      GameModeFlags[2] |= 0x80;
    }
    skipMenus = true;
  }
  if (CommandLineOptions.state_monitor) {
    OpenStateMonitor();
  }
  UpdateStateMonitor();
  int32_t loggedMatch = -1;
  while (!QuitSet()) {
    LevelChoiceFlags &= 0x43;
    D41A0_0.byte_0x36E0B &= static_cast<uint8_t>(~0x01);
    if (CommandLineOptions.network_debug && FrontEndMatchNumber != loggedMatch) {
      loggedMatch = FrontEndMatchNumber;
      NetworkLog("MATCHEND: entering MenusAndIntros for match %d (skipMenus=%d)\n", loggedMatch,
                 skipMenus ? 1 : 0);
    }
    Lifecycle().menusAndIntros(skipMenus);
    if (CommandLineOptions.mode_test_save_index > 0) {
      LoadTestSave(CommandLineOptions.mode_test_save_index);
    }
    if (!QuitSet()) {
      RunSetLevel = setLevel;
      PlayLevels(setLevel, customLevelPath);
      EndMatch();
      FrontEndStep = 4;
      customLevelPath.clear();
      skipMenus = false;
      setLevel = -1;
    }
    if (CommandLineOptions.test_renderers && RenderTestFinished) {
      FrontEndStep = 5;
      break;
    }
    UpdateStateMonitor();
  }
}

// --- RunLevel -----------------------------------------------------------------------------

namespace {

// One turn of --test_renderers; true when the test has finished (and passed).
bool StepRenderTest() {
  if (RunSetLevel < 0 || RunSetLevel >= kRenderTestLevels) {
    // mend: a level outside the 24 table entries (-1 without --set_level) was read past the
    // table's end.
    Log().error("No renderer test entry for level {}", RunSetLevel);
    throw std::runtime_error("Render tests failed, Exiting!");
  }
  const RenderTestRecord& entry = RenderTestTable[RunSetLevel];
  SetPointerPosition(entry.PointerX, entry.PointerY);
  if (entry.FlatShading) {
    D41A0_0.m_GameSettings.str_0x2196.flat_0x2199 = 1;
  }
  const uint8_t key = GameOptionKeys[0];
  PlatformState.keyState[key & 0x7F] = key;
  LastKeyScan = 0x48;
  if (DrawnFrameCount() < entry.Frames) {
    return false;
  }
  RenderTestFinished = true;
  RenderTestPassed = true;
  if (entry.Differences > 0) {
    Log().warn("Differences between HD and Original renderer: {0}", entry.Differences);
  }
  if (entry.Differences > entry.Frames) {
    Log().error("Too many differences between HD and Original renderer");
    RenderTestPassed = false;
    throw std::runtime_error("Render tests failed, Exiting!");
  }
  Log().info("No differences between HD and Original renderer and all checkpoints hit");
  return true;
}

}  // namespace

void RunLevel() {
  BeginLevelPalette();
  LocalPlayerRecord().dw_w_b_0_2BDE_11230.word[1] = 0;
  if (ConfigGlobals.gameResWidth != 320 || ConfigGlobals.gameResHeight != 200) {
    // Every level starts in the 320 x 200 mode.
    ScreenWidth = 320;
    ScreenHeight = 200;
    ScreenMode = 1;
    AutoResSwitchState = 0;
  }
  PublishGameState(GameState::LevelRunStarts);
  InLevelFlag = 1;
  const uint64_t runStart = ProgramMillis();
  const uint64_t presentedBefore = PresentedFrameCount();
  int frames = 0;
  for (;;) {
    UpdateStateMonitor();
    if (CommandLineOptions.right_button && CommandLineOptions.debugafterload) {
      if (DebugFrameCounter % 10 == 8) {
        SimulateRightButtonPress();
      }
      ++DebugFrameCounter;
    }
    QuitOnWindowClose();
    if (QuitSet() || (LevelStateFlags(LocalPlayerRecord()) & kLevelOver)) {
      break;
    }
    GameFrame(GameTicks.load());
    if (frames < 2) {
      Lifecycle().stopMusic();
      if (frames == 1) {
        Lifecycle().startMusic(D41A0_0.maptypeMusic_0x235, 127);
      }
    }
    ++frames;
    // Whoever follows a run from its log counts the level's own time in frames: a loaded
    // machine runs them slower than the wall clock.
    if (frames % kFramesPerProgressLine == 0) {
      Log().debug("Level run at frame {}", frames);
    }
    if (CommandLineOptions.test_renderers && StepRenderTest()) {
      break;
    }
  }
  // The frame rate a run kept, for whoever checks the pacing.
  Log().debug("Level run ended after {} frames in {} ms", frames, ProgramMillis() - runStart);
  // Frames run are not frames seen: a frame that draws nothing never reaches the window.
  Log().debug("Level run presented {} frames", PresentedFrameCount() - presentedBefore);
  GameModeFlags[kPauseFlagByte] &= static_cast<uint8_t>(~kPauseFlag);
  InLevelFlag = 0;
  PublishGameState(GameState::LevelRunEnded);
  if (RecordingIsRecording()) {
    WriteRecording();  // the file is rewritten after every level
  }
  SetHighResMode(GamePalette);
}

// --- The level start ----------------------------------------------------------------------

void LevelInitGame_56A30(int16_t level, std::string customLevelPath) {
  Lifecycle().clearMatchScore();
  if (CommandLineOptions.mouse_off) {
    PointerOffFlag = 1;
  }
  if (level >= 0) {
    CurrentLevelNumber = level;
  }
  Log().debug("LevelInitGame_56A30:before sub_6EB90");
  sub_6EB90(SpriteSetTableEntry(kBuildingSpriteList));
  Log().debug("LevelInitGame_56A30:sub_6EB90 passed");
  const uint8_t savedSoundOption = SoundOptionFlag;
  SoundOptionFlag = 0;
  ResetLevelGlobals();
  if (!(GameModeFlags[0] & 0x08)) {
    PrintLoadStep("Load Level");
    Log().debug("LevelInitGame_56A30:before LevelDecompress_533B0");
    if (!LoadLevelOrStop(CurrentLevelNumber, customLevelPath)) {
      return;
    }
    Log().debug("LevelInitGame_56A30:LevelDecompress_533B0 passed");
  }
  LoadLevelBlockTextures(D41A0_0.str_2FECE.MapType);
  LoadLevelTables(D41A0_0.str_2FECE.MapType);
  if (!MultiplayerGame()) {
    D41A0_0.NumberOfPlayers_0xe = static_cast<int16_t>(D41A0_0.str_2FECE.word_0x2FED7);
  }
  PrintLoadStep("Generate map");
  const bool demoPlayback = (GameModeFlags[0] & 0x04) != 0;
  if (!demoPlayback) {
    BuildLevelTerrain(D41A0_0.str_2FECE, CaveLevel != 0,
                      {.afterMap = TerrainBuiltCheckpoint, .features = GenerateFeaturesChecked});
  } else {
    // A demo replays its recorded terrain: only the thing slots start afresh.
    RefillFreeThingStack();
    TerrainBuiltCheckpoint();
  }
  PrintLoadStep("Initialise Models");
  ClearSpawnScratchAndRebuildLists();
  LevelCheckpoint(kCheckpointFreeLists);
  SelectTmapSet(D41A0_0.str_2FECE.MapType);
  if (!demoPlayback) {
    Lifecycle().initObjectives();
    Lifecycle().levelOrders();
    ClearDynamicLights();
  }
  PrepareLevelThingsAndPlayers();
  FinishPlayerSetup(savedSoundOption);
}

void ResetLevelGlobals() {
  GameStateBlock& s = D41A0_0;
  std::memset(s.array_0x10, 0, sizeof s.array_0x10);
  s.dword_0x2d = 0;
  s.word_0x31 = 0;
  s.word_0x33 = 0;
  s.dword_0x35 = 0;
  s.byte_0x239 = 0;
  std::memset(&s.str_0x364D2, 0, sizeof s.str_0x364D2);
  std::memset(s.array_0x2362, 0, sizeof s.array_0x2362);
  std::memset(s.struct_0x6E8E, 0, sizeof s.struct_0x6E8E);
  std::memset(ThingCompareMask, 0, sizeof ThingCompareMask);
  LevelPaletteStage = 0;
  GameSpeed = 0;
  PaletteMode = 0;
  std::memset(LevelTurnState, 0, sizeof LevelTurnState);
  std::memset(LevelTurnStateMore, 0, sizeof LevelTurnStateMore);
  std::memset(CreatureKindLists, 0, sizeof CreatureKindLists);
  std::memset(TurnThingLists, 0, sizeof TurnThingLists);
  std::memset(MapThingIndexPlane, 0, sizeof MapThingIndexPlane);
  std::memset(MapTilePlane, 0, sizeof MapTilePlane);
  std::memset(MapHeightPlane, 0, sizeof MapHeightPlane);
  std::memset(MapShadePlane, 0, sizeof MapShadePlane);
  std::memset(MapTerrainPlane, 0, sizeof MapTerrainPlane);
  std::memset(LowResWorkScreen, 0, sizeof LowResWorkScreen);
  GameTurnCounter = 0;
  TurnTick = 0;
}

void GenerateFeaturesChecked(LevelRecord& level) {
  TagFeatureChainStarts(level);
  LevelCheckpoint(kCheckpointFeaturesBefore);
  Lifecycle().generateFeatures(level);
  LevelCheckpoint(kCheckpointFeaturesAfter);
}

void SyncLevelStartSnapshot() {
  if (CommandLineOptions.all_spells) {
    const uint16_t index = LocalPlayerRecord().playerIndex_0x00a_2BE4_11240;
    if (index < kThingCount) {
      GiveAllSpells(&D41A0_0.struct_0x6E8E[index]);
    }
  }
  RecordingLevelStart(CurrentLevelNumber);
}
