#pragma once
// Save games (the SLEV, SMAP and SVER files of a slot) and in-memory snapshots of the
// running level, with the reference conversions they share: live pointers into the thing
// array, the level record and the thing-kind table become stored numbers for writing and
// come back after reading.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/shell/core/floor_hook.h"

// A snapshot: the packed image, then the seven map blocks of an SMAP file.
inline constexpr std::size_t kSnapshotBytes = 688345;

// A complete save of slot `slot` (0-255, file number slot + 1) under `level`, `suffix` in
// the file names; false in a multiplayer game or when a file could not be written whole,
// and then the slot keeps its previous save.
bool SaveGame(int slot, int level, const std::string& suffix);
// Loads slot `slot` of `level`; `regression` reads the regression folder. False, with
// nothing changed, when the slot is incomplete, of another level or damaged.
bool LoadGame(int slot, int16_t level, uint8_t regression);
// The running level as a snapshot vector; the live state stays as it was.
std::vector<uint8_t> SnapshotGameState();
// Puts a snapshot back; false, with nothing changed, when it is not a sound snapshot.
bool RestoreGameState(const std::vector<uint8_t>& snapshot);

// A demo movie's start: the packed image (time_393 as it runs, not the elapsed form of a save)
// into `statePath` and the seven map blocks into `mapPath`; false when either could not be
// written whole. The live state is as before, its free lists rebuilt as after a save.
bool SaveMovieStart(const std::string& statePath, const std::string& mapPath);
// Loads a demo movie's start, checked as a save is before anything changes; false, with
// nothing changed, when the state file is missing, not whole or not sound. A map file that is
// missing leaves the planes; one that is not whole is taken as missing (with a warning).
bool LoadMovieStart(const std::string& statePath, const std::string& mapPath);

// The to-stored and to-live conversions of the objectives', level orders' and lights'
// references in `D41A0_0`.
void ConvertRefsToStored();
void ConvertRefsToLive();
// Packs `D41A0_0` into `out` with the owner and thing-kind pointers in their stored forms;
// the live owners are as before on return.
void MakeSavePointersPortable(uint8_t* out);
// Repairs the things' pointers after an image was unpacked.
void FixThingPointersAfterLoad();

// Tests stand in for the whole save or load the game's callers reach: while set, SaveGame
// and LoadGame call it instead.
extern FloorHook<bool(int slot, int level, const std::string& suffix)> SaveGameHook;
extern FloorHook<bool(int slot, int16_t level, uint8_t regression)> LoadGameHook;
