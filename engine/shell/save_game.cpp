#include "engine/shell/save_game.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "base/folder_lock.h"
#include "base/temporary_file.h"
#include "engine/actors/players/players.h"
#include "engine/actors/spells/spells.h"
#include "engine/render/render.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/game_folders.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/game_state_image.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/resource_table.h"
#include "engine/shell/data/save_slot_check.h"
#include "engine/shell/stored_refs.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/update_all_things.h"
#include "regression/harness.h"

FloorHook<bool(int slot, int level, const std::string& suffix)> SaveGameHook{"SaveGameHook",
                                                                             kTestStandIn};
FloorHook<bool(int slot, int16_t level, uint8_t regression)> LoadGameHook{"LoadGameHook",
                                                                          kTestStandIn};

namespace {

// The seven blocks of an SMAP file, in file order.
struct MapBlock {
  uint8_t* bytes;
  std::size_t size;
};
std::vector<MapBlock> MapBlocks() {
  return {{MapTilePlane, sizeof MapTilePlane},
          {MapHeightPlane, sizeof MapHeightPlane},
          {MapShadePlane, sizeof MapShadePlane},
          {MapTerrainPlane, sizeof MapTerrainPlane},
          {MapLimitPlane, kMapCells},
          {reinterpret_cast<uint8_t*>(MapThingIndexPlane), sizeof MapThingIndexPlane},
          {reinterpret_cast<uint8_t*>(MapGenState.firstTiles), sizeof MapGenState.firstTiles}};
}
void CopyMapBlocksTo(uint8_t* out) {
  for (const MapBlock& block : MapBlocks()) {
    std::memcpy(out, block.bytes, block.size);
    out += block.size;
  }
}
void CopyMapBlocksFrom(const uint8_t* in) {
  for (const MapBlock& block : MapBlocks()) {
    std::memcpy(block.bytes, in, block.size);
    in += block.size;
  }
}

// The display-settings span: m_GameSettings through str_0x21B6 (48 bytes).
constexpr std::size_t kDisplaySpanStart = offsetof(GameStateBlock, m_GameSettings);
constexpr std::size_t kDisplaySpanBytes =
    offsetof(GameStateBlock, stub3b) - offsetof(GameStateBlock, m_GameSettings);
static_assert(kDisplaySpanBytes == 48);
class DisplaySpanKeeper {
 public:
  DisplaySpanKeeper() { std::memcpy(kept_, Span(), sizeof kept_); }
  ~DisplaySpanKeeper() { std::memcpy(Span(), kept_, sizeof kept_); }

 private:
  static uint8_t* Span() { return reinterpret_cast<uint8_t*>(&D41A0_0) + kDisplaySpanStart; }
  uint8_t kept_[kDisplaySpanBytes];
};

// The spell set-up of the running level that survives a load.
void PutBackSpellSpans(SpellBook& book, const SpellBook& before) {
  std::memcpy(&book.array_0x263_611x, &before.array_0x263_611x, sizeof book.array_0x263_611x);
  std::memcpy(&book.array_0x3B5_949x, &before.array_0x3B5_949x, sizeof book.array_0x3B5_949x);
  std::memcpy(&book.array_0x3E9_1001x, &before.array_0x3E9_1001x, sizeof book.array_0x3E9_1001x);
  std::memcpy(&book.array_0x41D_1053z, &before.array_0x41D_1053z, sizeof book.array_0x41D_1053z);
  std::memcpy(&book.array_0x437_1079x, &before.array_0x437_1079x, sizeof book.array_0x437_1079x);
}

WizardRecord& LocalWizard(GameStateBlock& block) {
  return block.array_0x2BDE[block.LevelIndex_0xc < kPlayerSlots ? block.LevelIndex_0xc : 0]
      .dword_0x3E6_2BE4_12228;
}
// The stored form of time_393 is the level clock minus the level's start time, and the same
// formula turns it back.
void FlipLevelTime(GameStateBlock& block) {
  WizardRecord& wizard = LocalWizard(block);
  wizard.time_393 = ClockHundredths() - wizard.time_393;
}

// --- The check of a stored state before it replaces the live one ---

struct StoredState {
  std::unique_ptr<GameStateBlock> block;  // the image unpacked over a copy of the live block
  std::vector<uint8_t> map;               // the seven map blocks
};

class StateCheck {
 public:
  explicit StateCheck(const char* source) : source_(source) {}
  // False (logged once) when `value` lies outside first..last.
  bool InRange(const char* field, int64_t value, int64_t first, int64_t last) {
    if (value >= first && value <= last) {
      return true;
    }
    Log().warn("{}: {} = {} is out of range, nothing loaded", source_, field, value);
    return false;
  }

 private:
  const char* source_;
};

bool ListsAreSound(StateCheck& check, const GameStateBlock& block, bool snapshot) {
  if (!check.InRange("dword_0x35", block.dword_0x35, -1, kThingCount - 1) ||
      !check.InRange("dword_0x11e6", block.dword_0x11e6, -1, kThingCount - 1)) {
    return false;
  }
  if (!snapshot) {
    return true;  // a save's lists are rebuilt from the things
  }
  for (int32_t i = 0; i <= block.dword_0x35; ++i) {
    if (!check.InRange("pointers_0x246 entry",
                       reinterpret_cast<std::uintptr_t>(block.pointers_0x246[i]), 1,
                       kThingCount - 1)) {
      return false;
    }
  }
  for (int32_t i = 0; i <= block.dword_0x11e6; ++i) {
    if (!check.InRange("dword_0x11EA entry",
                       reinterpret_cast<std::uintptr_t>(block.dword_0x11EA[i]), 1,
                       kThingCount - 1)) {
      return false;
    }
  }
  return true;
}

bool RefsAreSound(StateCheck& check, const GameStateBlock& block) {
  for (int i = 0; i < block.stageIndex_0x36E01; ++i) {
    const Objective& objective = block.struct_0x3654C[i];
    const uint8_t kind = objective.str_3654C_byte0;
    const uint32_t stored = objective.str_36552_un.dword;
    if (kind < 1 || kind > 4 || stored == 0) {
      continue;
    }
    if (objective.str_3654D_byte1 & kObjectiveBound) {
      if (!check.InRange("objective thing", stored, 0, kStoredThingLimit - 1)) {
        return false;
      }
    } else if (kind != 3 && !check.InRange("objective entry", stored, 0, kStoredEntryLimit - 1)) {
      return false;
    }
  }
  for (int i = 1; i < kDynamicLightCount; ++i) {
    const DynamicLight& light = block.str_0x3664C[i];
    if (light.byte_0 != 0 &&
        !check.InRange("light thing",
                       static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(light.dword_A)), 0,
                       kStoredThingLimit - 1)) {
      return false;
    }
  }
  return true;
}

bool ThingsAreSound(StateCheck& check, const GameStateBlock& block) {
  for (int i = 0; i < std::min<int>(block.NumberOfPlayers_0xe, kPlayerSlots); ++i) {
    if (!check.InRange("wizard index", block.array_0x2BDE[i].playerIndex_0x00a_2BE4_11240, 0,
                       kThingCount - 1)) {
      return false;
    }
  }
  for (const Thing& thing : block.struct_0x6E8E) {
    if (thing.type_0x3F_63 == 0) {
      continue;
    }
    if (!check.InRange("thing kind record", StoredThingKindRecord(thing, block.dword_0x36DF6), 0,
                       kThingTypeCount - 1)) {
      return false;
    }
    if ((thing.struct_byte_0xc_12_15 & kThingInCell) &&
        (!check.InRange("cell link", thing.word_0x16_22, 0, kThingCount - 1) ||
         !check.InRange("cell link", thing.word_0x18_24_next_entity, 0, kThingCount - 1))) {
      return false;
    }
  }
  return true;
}

bool MapIsSound(StateCheck& check, const uint8_t* map) {
  // The thing-index plane is the sixth block, after five planes of a byte per cell.
  auto plane = std::make_unique<uint16_t[]>(kMapCells);
  std::memcpy(plane.get(), map + 5 * kMapCells, sizeof MapThingIndexPlane);
  const uint16_t highest = *std::max_element(plane.get(), plane.get() + kMapCells);
  return check.InRange("MapThingIndexPlane entry", highest, 0, kThingCount - 1);
}

// The stored fields the load follows as indexes, each within what it indexes.
bool StoredStateIsSound(const StoredState& state, const char* imageSource, const char* mapSource,
                        bool snapshot) {
  StateCheck check(imageSource);
  const GameStateBlock& block = *state.block;
  StateCheck mapCheck(mapSource);
  return check.InRange("LevelIndex_0xc", block.LevelIndex_0xc, 0, kPlayerSlots - 1) &&
         check.InRange("NumberOfPlayers_0xe", block.NumberOfPlayers_0xe, INT16_MIN, kPlayerSlots) &&
         check.InRange("stageIndex_0x36E01", block.stageIndex_0x36E01, 0, 8) &&
         check.InRange("countStageVars_0x36E00", block.countStageVars_0x36E00, 0, 10) &&
         ListsAreSound(check, block, snapshot) && RefsAreSound(check, block) &&
         ThingsAreSound(check, block) && MapIsSound(mapCheck, state.map.data());
}

// The image unpacked over a copy of the live block, thing 0's owner kept.
std::unique_ptr<GameStateBlock> UnpackedCopy(const uint8_t* image) {
  auto block = std::make_unique<GameStateBlock>(D41A0_0);
  UnpackGameStateInto(image, *block);
  block->struct_0x6E8E[0].dword_0xA4_164x = D41A0_0.struct_0x6E8E[0].dword_0xA4_164x;
  return block;
}

// --- Files ---

std::string SlotFileName(const std::string& folder, const char* kind, int slot,
                         const std::string& suffix) {
  char name[4096];
  std::snprintf(name, sizeof name, "%s/%s%d%s.DAT", folder.c_str(), kind, slot + 1, suffix.c_str());
  return name;
}

// Writes `size` bytes to a new file; true only when all were written and the close worked.
bool WriteFileWhole(const std::string& path, const uint8_t* bytes, std::size_t size) {
  FILE* file = myopen(path.c_str(), kOpenCreateRW);
  if (!file) {
    return false;
  }
  const bool written = std::fwrite(bytes, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

void RemoveQuietly(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
}

// mend: a failed save left the old SVER beside a new SLEV and an old SMAP, which the slot
// check passed: a mixed load. The files go to temporary files first, and all three are
// written out and synced to the disk (the steps a full disk fails, and the long ones a kill
// meets) before the old SVER is removed: a save that fails until then leaves the slot's
// previous save as it was. After the removal only renames are left: SLEV, SMAP, and the new
// SVER last.
// mend: two games saving one slot at once (two players on one installation) both wrote into
// "<name>.tmp", each truncating the other's, and put their files in place by turns, so the
// slot held files of both saves; each one's clean-up also removed the other's files. Each save
// writes temporary files of its own (base/temporary_file.h) and puts them in place while it
// holds the save folder's lock: the slot holds the three files of one save, the last one's.
bool WriteSlot(const std::string& folder, int slot, int level, const std::string& suffix,
               const uint8_t* image, const uint8_t* map) {
  const std::string sver = SlotFileName(folder, "SVER", slot, suffix);
  TemporaryFile slev(SlotFileName(folder, "SLEV", slot, suffix));
  TemporaryFile smap(SlotFileName(folder, "SMAP", slot, suffix));
  TemporaryFile version(sver);
  const uint32_t versionRecord[2] = {kSaveVersion, static_cast<uint32_t>(level)};
  Log().debug("InGameSave-begin");
  const bool written = slev.Write(image, kPackedGameStateBytes) && smap.Write(map, kSaveMapBytes);
  Log().debug("InGameSave-end-{}", written ? 0 : 1);
  if (!written || !version.Write(versionRecord, sizeof versionRecord) || !slev.Sync() ||
      !smap.Sync() || !version.Sync()) {
    return false;
  }
  const FolderLock lock(folder);
  RemoveQuietly(sver);
  return slev.Commit() && smap.Commit() && version.Commit();
}

// The SMAP and SLEV files of a slot read whole; false when either is not.
bool ReadSlot(int slot, bool regression, std::vector<uint8_t>& map, std::vector<uint8_t>& image) {
  const std::string folder = SaveSlotReadFolder(regression);
  Log().debug("InGameLoad-begin");
  const bool mapRead =
      ReadWholeFile(SaveSlotFilePath(folder, "SMAP", slot).c_str(), map, kSaveMapBytes) &&
      map.size() == kSaveMapBytes;
  Log().debug(mapRead ? "InGameLoad-end-ok" : "InGameLoad-end-error");
  if (!mapRead) {
    return false;
  }
  image.assign(kPackedGameStateBytes, 0);
  return LoadPackedFile(SaveSlotFilePath(folder, "SLEV", slot).c_str(), image.data(),
                        image.size()) == static_cast<int32_t>(kPackedGameStateBytes);
}

// kept: what the 1995 map load set beside the planes: the first per-turn list starts at
// thing 1 until the next rebuild, the generator's state and the turn counter's low byte.
void SetLoadGlobals() {
  TurnThingLists[0] = &ThingAt(1);
  MapGenState.GeneratorLcg = 8685;
  GameTurnCounter = (GameTurnCounter & ~0xFFu) | 61;
}

}  // namespace

bool SaveGame(int slot, int level, const std::string& suffix) {
  if (SaveGameHook.IsSet()) {
    return SaveGameHook(slot, level, suffix);
  }
  if (MultiplayerGame()) {
    return false;
  }
  // mend: without a game folder the names began at the root of the file system ("/SLEV1.DAT");
  // such a save fails before anything changes.
  const std::string folder = SaveFolder();
  if (folder.empty()) {
    return false;
  }
  MarkTmapsInUse();
  ConvertRefsToStored();
  auto image = AllocPackedStateImage();
  const uint32_t startTime = LocalWizard(D41A0_0).time_393;
  FlipLevelTime(D41A0_0);
  MakeSavePointersPortable(image.get());
  LocalWizard(D41A0_0).time_393 = startTime;
  std::vector<uint8_t> map(kSaveMapBytes);
  CopyMapBlocksTo(map.data());
  const bool ok = WriteSlot(folder, slot & 0xFF, level, suffix, image.get(), map.data());
  ConvertRefsToLive();
  // kept: a save frees the dead things and empties the expendable list.
  RebuildThingFreeLists();
  D41A0_0.dword_0x11e6 = -1;
  return ok;
}

bool LoadGame(int slot, int16_t level, uint8_t regression) {
  if (LoadGameHook.IsSet()) {
    return LoadGameHook(slot, level, regression);
  }
  // kept: the comparison is switched on even when the load is refused.
  CheckpointEnabled = 1;
  if (MultiplayerGame()) {
    return false;
  }
  DisplaySpanKeeper display;
  const uint8_t slotNumber = static_cast<uint8_t>(slot);
  if (!CheckSaveSlot(slotNumber, level, regression != 0)) {
    return false;
  }
  // mend: both files are read whole and checked before anything changes; a short SMAP or a
  // failing SLEV used to leave a new map under the old block, and a damaged one sent the
  // passes outside the block.
  StoredState state;
  std::vector<uint8_t> image;
  if (!ReadSlot(slotNumber, regression != 0, state.map, image)) {
    return false;
  }
  state.block = UnpackedCopy(image.data());
  if (!StoredStateIsSound(state, "SLEV", "SMAP", false)) {
    return false;
  }
  SetLoadGlobals();
  CopyMapBlocksFrom(state.map.data());
  const SpellBook spellsBefore = LocalPlayerRecord().dword_0x3E6_2BE4_12228.str_611;
  D41A0_0 = *state.block;
  FlipLevelTime(D41A0_0);
  ConvertRefsToLive();
  FixThingPointersAfterLoad();
  PutBackSpellSpans(LocalPlayerRecord().dword_0x3E6_2BE4_12228.str_611, spellsBefore);
  RebuildThingFreeLists();
  D41A0_0.dword_0x11e6 = -1;
  RestoreSpellThingsAfterLoad(LocalPlayerRecord());
  ReloadLevelTmaps();
  // A key held through the load is not taken for a request to skip a demo.
  RearmMenuKeyLatch();
  return true;
}

bool SaveMovieStart(const std::string& statePath, const std::string& mapPath) {
  MarkTmapsInUse();
  ConvertRefsToStored();
  auto image = AllocPackedStateImage();
  MakeSavePointersPortable(image.get());
  std::vector<uint8_t> map(kSaveMapBytes);
  CopyMapBlocksTo(map.data());
  // mend: a start file that could not be made was skipped without a word, and the demo then
  // recorded a stream that can never play.
  const bool ok = WriteFileWhole(statePath, image.get(), kPackedGameStateBytes) &&
                  WriteFileWhole(mapPath, map.data(), kSaveMapBytes);
  ConvertRefsToLive();
  RebuildThingFreeLists();
  D41A0_0.dword_0x11e6 = -1;
  return ok;
}

bool LoadMovieStart(const std::string& statePath, const std::string& mapPath) {
  DisplaySpanKeeper display;
  std::vector<uint8_t> image(kPackedGameStateBytes);
  if (LoadPackedFile(statePath.c_str(), image.data(), image.size()) !=
      static_cast<int32_t>(kPackedGameStateBytes)) {
    return false;
  }
  // mend: the map was read into the planes before the state was known to load, so a refused
  // start left a new map under the old block; and a short map file was read as far as it went.
  StoredState state;
  const bool mapRead =
      ReadWholeFile(mapPath.c_str(), state.map, kSaveMapBytes) && state.map.size() == kSaveMapBytes;
  if (!mapRead) {
    if (GetFileSize(mapPath.c_str()) != 0xFFFFFFFFu) {
      Log().warn("Demo start map {} is not {} bytes; the map stays as it is", mapPath,
                 kSaveMapBytes);
    }
    state.map.assign(kSaveMapBytes, 0);
    CopyMapBlocksTo(state.map.data());
  }
  state.block = UnpackedCopy(image.data());
  if (!StoredStateIsSound(state, "demo start", "demo start map", false)) {
    return false;
  }
  // kept: a missing start map leaves the planes as they are.
  if (mapRead) {
    CopyMapBlocksFrom(state.map.data());
  }
  D41A0_0 = *state.block;
  ConvertRefsToLive();
  FixThingPointersAfterLoad();
  RebuildThingFreeLists();
  D41A0_0.dword_0x11e6 = -1;
  ReloadLevelTmaps();
  RearmMenuKeyLatch();
  return true;
}

std::vector<uint8_t> SnapshotGameState() {
  // kept: time_393 stays a start time in a snapshot, as stored recordings hold it.
  std::vector<uint8_t> snapshot(kSnapshotBytes);
  const auto live = std::make_unique<GameStateBlock>(D41A0_0);
  ConvertRefsToStored();
  // A snapshot keeps the free lists as thing indexes, 0 for none.
  for (std::size_t i = 0; i < kThingCount; ++i) {
    int index = 0;
    PointsIntoThingArray(live->pointers_0x246[i], index);
    D41A0_0.pointers_0x246[i] = reinterpret_cast<Thing*>(static_cast<std::uintptr_t>(index));
    index = 0;
    PointsIntoThingArray(live->dword_0x11EA[i], index);
    D41A0_0.dword_0x11EA[i] = reinterpret_cast<Thing*>(static_cast<std::uintptr_t>(index));
  }
  MakeSavePointersPortable(snapshot.data());
  D41A0_0 = *live;
  CopyMapBlocksTo(snapshot.data() + kPackedGameStateBytes);
  return snapshot;
}

bool RestoreGameState(const std::vector<uint8_t>& snapshot) {
  if (snapshot.size() != kSnapshotBytes) {
    Log().warn("snapshot: {} bytes instead of {}, nothing restored", snapshot.size(),
               kSnapshotBytes);
    return false;
  }
  StoredState state;
  state.map.assign(snapshot.begin() + kPackedGameStateBytes, snapshot.end());
  state.block = UnpackedCopy(snapshot.data());
  if (!StoredStateIsSound(state, "snapshot", "snapshot", true)) {
    return false;
  }
  const auto before = std::make_unique<GameStateBlock>(D41A0_0);
  CopyMapBlocksFrom(state.map.data());
  D41A0_0 = *state.block;
  for (std::size_t i = 0; i < kThingCount; ++i) {
    const auto free = reinterpret_cast<std::uintptr_t>(D41A0_0.pointers_0x246[i]);
    const auto expendable = reinterpret_cast<std::uintptr_t>(D41A0_0.dword_0x11EA[i]);
    D41A0_0.pointers_0x246[i] = free >= 1 && free < kThingCount ? &ThingAt(free) : nullptr;
    D41A0_0.dword_0x11EA[i] =
        expendable >= 1 && expendable < kThingCount ? &ThingAt(expendable) : nullptr;
  }
  ConvertRefsToLive();
  FixThingPointersAfterLoad();
  D41A0_0.struct_0x6E8E[0].dword_0xA4_164x = before->struct_0x6E8E[0].dword_0xA4_164x;
  D41A0_0.str_0x3664C[0].dword_A = before->str_0x3664C[0].dword_A;
  D41A0_0.dword_0x36DF6 = before->dword_0x36DF6;
  std::memcpy(reinterpret_cast<uint8_t*>(&D41A0_0) + kDisplaySpanStart,
              reinterpret_cast<const uint8_t*>(before.get()) + kDisplaySpanStart,
              kDisplaySpanBytes);
  return true;
}
