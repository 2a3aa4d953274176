#pragma once
// The level lifecycle: the main loop's matches and levels (sub_46830_main_loop, in
// shell_services.h), the level start, the in-level loop, one game frame, the reset of the
// level globals and of the player records, and the test save of --mode_test_save_index.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/shell_services.h"

// --- Counters and per-level state of the frame --------------------------------------------

// Frames for --debugafterload and --right_button (the harness's SaveLoadTestStep).
extern uint32_t DebugFrameCounter;
extern uint32_t IntervalSaveCounter;
// 1 at process start; the bonus jump adds 1. The frame counts RegressionFrameCounter only
// while it is 1.
extern int32_t LevelSequenceCounter;
// 0 at the level start, then 1, 2, 3: the resolution key goes down in frame 2, up in 3.
extern int32_t AutoResSwitchState;
// The low byte of GameTicks at the last frame (during the debug screen: the ticks the frame
// took).
extern uint8_t TickDeltaByte;
// 1995 per-level state cleared at each level start: LevelTurnState (core) and 14 further
// bytes.
extern uint8_t LevelTurnStateMore[14];
// 1 while the in-level loop runs.
extern uint8_t InLevelFlag;
// The sound option flag the level start clears while it loads.
extern uint8_t SoundOptionFlag;
// The renderer test of the running level has finished / passed.
extern bool RenderTestFinished;
extern bool RenderTestPassed;

// --- The lifecycle ------------------------------------------------------------------------

// One turn of a running level (called by RunLevel with the current GameTicks).
void GameFrame(uint16_t ticks);
// Runs the level until it ends: quit flag, or LevelStateFlags 0x08.
void RunLevel();
// Prepares level `level` (negative keeps CurrentLevelNumber), from `customLevelPath` when
// not empty.
void LevelInitGame_56A30(int16_t level, std::string customLevelPath);
// Zeroes the per-level globals, the things and the map planes.
void ResetLevelGlobals();
// The feature pre-pass and GenerateFeatures between their checkpoints.
void GenerateFeaturesChecked(LevelRecord& level);
// The start-of-level spells (--all_spells) and the recorder's level snapshot.
void SyncLevelStartSnapshot();
// Resets the eight player records for a level start (and a restart in place).
void ResetPlayerRecords();
// Rebuilds record `recordSlot`'s spell book from the level's wizard settings `settingsSlot`.
void InitPlayerRecord(int32_t settingsSlot, int32_t recordSlot);
// The spell-book arrays of a level start that the recorder keeps.
RecordedPlayerSetup SpellBookSetup(const SpellBook& book);
// Centres the pointer: (320, 240) in the 320 x 200 mode, else the middle of the game
// resolution.
void CentrePointer();

// --- The test save ------------------------------------------------------------------------

struct CampaignSaveImage;
// Applies a campaign save's image as save slot n (1-8).
void ApplyTestSave(const CampaignSaveImage& image, int n);
// Reads save n from RegressionTestFolder and applies it; false when nothing was loaded.
bool LoadTestSave(int n);
