/*
 * Sets the engine's global game-state block and map planes to a known empty world for tests, and
 * checks them afterwards. The constructor allows one ThingWorld at a time. It zeroes the block and
 * planes, points ThingPointerTable into the block, swaps in the world's own limit plane, and
 * rebuilds the free-thing stack, ring offsets and first-tile table; the destructor puts back the
 * limit plane pointer and clears the cave globals. Tests spawn things and paint planes through the
 * setters. CheckInvariants walks every cell list and both thing stacks and returns the first
 * problem found, or "" when all hold, and StateHash folds the same globals into one number for
 * comparing runs.
 */
#include "tests/support/thing_world.h"

#include <cstring>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/shell/core/map_cells.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/ring_scan.h"
#include "engine/world/thing_table.h"
#include "engine/world/tile_patterns.h"
#include "regression/harness.h"
#include "tests/support/search_dat_writer.h"

namespace {

// Set for the life of a ThingWorld; the constructor throws while it is set.
bool worldExists = false;
// File-wide, so RecordCall works from hooks that hold no ThingWorld; each constructor empties it.
std::vector<std::string> recordedCalls;

constexpr int kNoCell = -1;

// A null entry maps to -1, which CheckThingStack reports as out of range.
int IndexOfStackEntry(const Thing* thing) { return thing ? ThingIndex(thing) : -1; }

// Walks the list of one cell and notes where each thing was met.
std::string CheckCellList(int cell, std::vector<int>& cellOfThing) {
  // previous starts at 0, so the head must link back to 0; with head 7 whose next is 12, thing 12
  // must link back to 7.
  uint16_t previous = 0;
  for (uint16_t index = MapThingIndexPlane[cell]; index != 0;) {
    if (index >= kThingCount) {
      return fmt::format("cell {} lists thing {}, outside the table", cell, index);
    }
    // A cycle, or a thing in two lists, reaches an index already noted, so the walk ends with this
    // message instead of looping.
    if (cellOfThing[index] != kNoCell) {
      return fmt::format("thing {} is met twice, in cell {} and cell {}", index, cellOfThing[index],
                         cell);
    }
    cellOfThing[index] = cell;
    const Thing& thing = ThingAt(index);
    if (!(thing.struct_byte_0xc_12_15 & kThingInCell)) {
      return fmt::format("thing {} is in the list of cell {} without the in-cell flag", index,
                         cell);
    }
    if (PositionCell(thing.array_0x4C_76) != cell) {
      return fmt::format("thing {} stands in cell {} but is listed in cell {}", index,
                         PositionCell(thing.array_0x4C_76), cell);
    }
    if (thing.word_0x18_24_next_entity != previous) {
      return fmt::format("thing {} in cell {} links back to {}, not {}", index, cell,
                         +thing.word_0x18_24_next_entity, previous);
    }
    previous = index;
    index = thing.word_0x16_22;
  }
  return "";
}

// Every cell list, then every flagged thing met in one.
std::string CheckCellLists(std::vector<int>& cellOfThing) {
  // Most of the map is empty: blocks of cells without a head are skipped whole.
  constexpr int kBlockCells = 512;
  static const uint16_t kEmptyBlock[kBlockCells] = {};
  // A block of 512 head entries is compared against zeros with one memcmp before any cell in it is
  // walked.
  for (int block = 0; block < kMapCells; block += kBlockCells) {
    if (std::memcmp(&MapThingIndexPlane[block], kEmptyBlock, sizeof kEmptyBlock) == 0) {
      continue;
    }
    for (int cell = block; cell < block + kBlockCells; ++cell) {
      if (MapThingIndexPlane[cell] == 0) {
        continue;  // an empty list has nothing to check, and the walk's string costs
      }
      std::string problem = CheckCellList(cell, cellOfThing);
      if (!problem.empty()) {
        return problem;
      }
    }
  }
  // Once all lists are walked, cellOfThing shows which flagged things no list reached; index 0 is
  // checked too.
  for (int index = 0; index < static_cast<int>(kThingCount); ++index) {
    if ((ThingAt(index).struct_byte_0xc_12_15 & kThingInCell) && cellOfThing[index] == kNoCell) {
      return fmt::format("thing {} has the in-cell flag but is in no cell list", index);
    }
  }
  return "";
}

// Entries 0..top of a thing-pointer array of the packed block (copied out: a pointer into
// it would be misaligned): things 1..999, each once, each passing `fits`.
template <typename Fits>
std::string CheckThingStack(const char* name, const void* packedEntries, int32_t top, Fits fits) {
  // top -1 means empty; the upper bound keeps entries 0..top inside the kThingCount pointers
  // copied below.
  if (top < -1 || top >= static_cast<int32_t>(kThingCount) - 1) {
    return fmt::format("{} top index {}", name, top);
  }
  std::vector<const Thing*> entries(kThingCount);
  // kThingCount whole pointers are copied whatever top is, so the packed bytes are never read
  // through a pointer to a misaligned entry.
  std::memcpy(entries.data(), packedEntries, kThingCount * sizeof(Thing*));
  // Not vector<bool>: its bit proxies dominate an unoptimised run.
  std::vector<char> seen(kThingCount);
  for (int32_t i = 0; i <= top; ++i) {
    const int index = IndexOfStackEntry(entries[i]);
    // Entries must name things 1..kThingCount-1; null and thing 0 both fail here.
    if (index < 1 || index >= static_cast<int>(kThingCount)) {
      return fmt::format("{} entry {} is thing {}", name, i, index);
    }
    if (seen[index]) {
      return fmt::format("{} holds thing {} twice", name, index);
    }
    seen[index] = true;
    if (!fits(ThingAt(index))) {
      return fmt::format("{} entry {} (thing {}) does not belong there", name, i, index);
    }
  }
  return "";
}

// Each byte is xored in and the hash then multiplied by the constant, so the result depends on
// byte order as well as content.
uint64_t HashBytes(uint64_t hash, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hash = (hash ^ bytes[i]) * 1099511628211ull;
  }
  return hash;
}

}  // namespace

ThingWorld::ThingWorld(LevelKind kind, uint8_t caveCeiling)
    : limitPlane_(kMapCells), savedLimitPlane_(MapLimitPlane) {
  // A second world would share the same globals as the first.
  if (worldExists) {
    throw std::logic_error("one ThingWorld at a time");
  }
  worldExists = true;
  std::memset(&D41A0_0, 0, sizeof D41A0_0);
  // kThingCount + 1 pointers, entry i pointing at element i of the block's thing array.
  for (std::size_t i = 0; i <= kThingCount; ++i) {
    ThingPointerTable[i] = D41A0_0.struct_0x6E8E + i;
  }
  // The shade plane is zeroed here although FillTerrain never writes it.
  for (uint8_t* plane : {MapHeightPlane, MapTerrainPlane, MapTilePlane, MapShadePlane}) {
    std::memset(plane, 0, kMapCells);
  }
  std::memset(MapThingIndexPlane, 0, sizeof MapThingIndexPlane);
  std::memset(&MapGenState, 0, sizeof MapGenState);
  // The limit plane is the world's own buffer; the old pointer, saved in the initialiser, goes
  // back in the destructor.
  MapLimitPlane = limitPlane_.data();
  std::memset(ThingCompareMask, 0, sizeof ThingCompareMask);
  ClearPerTurnThingLists();
  RefillFreeThingStack();
  BuildRingOffsetTable(SearchDatBytes().data(), kSearchDatBytes);
  BuildFirstTileTable();
  // Day gives 0, Night 1 and any other kind 2; only caves get CaveLevel 1 and the given ceiling
  // height.
  D41A0_0.str_2FECE.MapType = kind == LevelKind::Day ? 0 : kind == LevelKind::Night ? 1 : 2;
  CaveLevel = kind == LevelKind::Cave ? 1 : 0;
  CaveCeilingHeight = kind == LevelKind::Cave ? caveCeiling : 0;
  recordedCalls.clear();
}

ThingWorld::~ThingWorld() {
  // Only the limit pointer and the cave globals are put back; the block and the other planes keep
  // whatever the test left in them.
  MapLimitPlane = savedLimitPlane_;
  CaveLevel = 0;
  CaveCeilingHeight = 0;
  worldExists = false;
}

Thing* ThingWorld::Spawn(uint8_t thingClass, uint8_t model, uint8_t state, Axis3D position) {
  // When AllocThing gives none, null is returned and nothing is changed; otherwise class, model
  // and state are set before LinkThingToCell places the thing at `position`.
  Thing* thing = AllocThing();
  if (!thing) {
    return nullptr;
  }
  thing->type_0x3F_63 = thingClass;
  thing->subtype_0x40_64 = model;
  thing->byte_0x45_69 = state;
  LinkThingToCell(thing, &position);
  return thing;
}

void ThingWorld::FillTerrain(uint8_t height, uint8_t kind, uint8_t tile) {
  // The kind is masked to three bits; the shade and limit planes are left as they are.
  std::memset(MapHeightPlane, height, kMapCells);
  std::memset(MapTerrainPlane, kind & 7, kMapCells);
  std::memset(MapTilePlane, tile, kMapCells);
}

void ThingWorld::SetHeight(int x, int y, uint8_t height) {
  MapHeightPlane[CellIndex(x, y)] = height;
}

void ThingWorld::PaintHeights(int x, int y,
                              std::initializer_list<std::initializer_list<int>> rows) {
  // Row r of `rows` goes to y + r and item k to x + k, and rows may differ in length:
  // PaintHeights(2, 3, {{1, 2}, {3}}) sets (2,3) to 1, (3,3) to 2 and (2,4) to 3.
  int row = 0;
  for (const auto& heights : rows) {
    int column = 0;
    for (int height : heights) {
      SetHeight(x + column++, y + row, static_cast<uint8_t>(height));
    }
    ++row;
  }
}

void ThingWorld::SetKind(int x, int y, uint8_t kind) {
  uint8_t& terrain = MapTerrainPlane[CellIndex(x, y)];
  // Only the low three bits change: a terrain byte of 0x29 given kind 4 becomes 0x2C.
  terrain = static_cast<uint8_t>((terrain & ~7) | (kind & 7));
}

void ThingWorld::SetTile(int x, int y, uint8_t tile) { MapTilePlane[CellIndex(x, y)] = tile; }
void ThingWorld::SetLimit(int x, int y, uint8_t limit) { MapLimitPlane[CellIndex(x, y)] = limit; }
uint8_t ThingWorld::Height(int x, int y) const { return MapHeightPlane[CellIndex(x, y)]; }
uint8_t ThingWorld::Terrain(int x, int y) const { return MapTerrainPlane[CellIndex(x, y)]; }
uint8_t ThingWorld::Tile(int x, int y) const { return MapTilePlane[CellIndex(x, y)]; }
uint8_t ThingWorld::Shade(int x, int y) const { return MapShadePlane[CellIndex(x, y)]; }
uint8_t ThingWorld::Limit(int x, int y) const { return MapLimitPlane[CellIndex(x, y)]; }

std::string ThingWorld::CheckInvariants() const {
  // Every thing starts unplaced; the cell walk fills in where each was met.
  std::vector<int> cellOfThing(kThingCount, kNoCell);
  std::string problem = CheckCellLists(cellOfThing);
  if (problem.empty()) {
    // The checks run in order and stop at the first failure; things on the free stack must have
    // class 0, and things on the expendable list must carry kThingExpendable.
    problem = CheckThingStack("the free-thing stack",
                              static_cast<const void*>(D41A0_0.pointers_0x246), D41A0_0.dword_0x35,
                              [](const Thing& thing) { return thing.type_0x3F_63 == 0; });
  }
  if (problem.empty()) {
    problem = CheckThingStack(
        "the expendable list", static_cast<const void*>(D41A0_0.dword_0x11EA), D41A0_0.dword_0x11e6,
        [](const Thing& thing) { return (thing.struct_byte_0xc_12_15 & kThingExpendable) != 0; });
  }
  return problem;
}

uint64_t ThingWorld::StateHash() const {
  // Covers the game-state block, the five byte planes (the limit plane through its current
  // pointer), the thing index plane and MapGenState, so two runs that leave the same bytes give
  // the same hash.
  uint64_t hash = 14695981039346656037ull;
  hash = HashBytes(hash, &D41A0_0, sizeof D41A0_0);
  const uint8_t* const planes[] = {MapHeightPlane, MapTerrainPlane, MapTilePlane, MapShadePlane,
                                   MapLimitPlane};
  for (const uint8_t* plane : planes) {
    hash = HashBytes(hash, plane, kMapCells);
  }
  hash = HashBytes(hash, MapThingIndexPlane, sizeof MapThingIndexPlane);
  return HashBytes(hash, &MapGenState, sizeof MapGenState);
}

void ThingWorld::RecordCall(const std::string& call) { recordedCalls.push_back(call); }
const std::vector<std::string>& ThingWorld::Calls() const { return recordedCalls; }
const std::vector<int>& ThingWorld::ExitCodes() const { return hooks_.ExitCodes(); }
const std::vector<unsigned>& ThingWorld::Sleeps() const { return hooks_.Sleeps(); }

std::vector<Thing*> ThingWorld::ThingsOf(uint8_t thingClass, int model) {
  std::vector<Thing*> things;
  // Index 0 is skipped, and a negative model matches every model of the class.
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    Thing& thing = ThingAt(index);
    if (thing.type_0x3F_63 == thingClass && (model < 0 || thing.subtype_0x40_64 == model)) {
      things.push_back(&thing);
    }
  }
  return things;
}
