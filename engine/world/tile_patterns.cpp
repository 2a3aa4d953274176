// The tile pattern table and the lookups built from it.
#include "engine/world/tile_patterns.h"

#include <initializer_list>

#include "engine/shell/core/map_planes.h"

// clang-format off
const int8_t TilePatternTable[kTilePatternRows][4] = {
    {0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}, {5, 5, 5, 5}, {6, 6, 6, 6},
    // 7-34 are feature tiles, painted by world effects, never chosen by corner kinds.
    {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1},
    {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1},
    {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1},
    {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1},
    {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1},
    {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1},
    {6, 0, 1, 4}, {1, 1, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {0, 1, 1, 1}, {6, 6, 4, 4},  // 35-40
    {6, 4, 6, 4}, {6, 4, 6, 6}, {4, 6, 4, 4}, {4, 4, 0, 0}, {4, 0, 0, 0}, {0, 4, 4, 4},  // 41-46
    {0, 4, 0, 4}, {1, 3, 3, 3}, {1, 3, 1, 3}, {3, 1, 1, 1}, {1, 1, 3, 3}, {5, 1, 1, 1},  // 47-52
    {1, 1, 5, 5}, {1, 5, 1, 5}, {1, 5, 5, 5}, {2, 5, 2, 5}, {5, 2, 2, 2}, {2, 5, 5, 5},  // 53-58
    {5, 5, 2, 2}, {4, 4, 3, 3}, {4, 3, 3, 3}, {3, 4, 3, 4}, {3, 4, 4, 4}, {4, 5, 5, 5},  // 59-64
    {5, 4, 4, 4}, {5, 4, 5, 4}, {4, 4, 5, 5}, {1, 2, 1, 2}, {2, 1, 1, 1}, {1, 2, 2, 2},  // 65-70
    {1, 1, 2, 2}, {4, 1, 1, 1}, {1, 4, 1, 4}, {1, 4, 4, 4}, {1, 1, 4, 4}, {1, 6, 1, 1},  // 71-76
    {6, 6, 1, 1}, {6, 1, 6, 1}, {6, 1, 6, 6}, {6, 6, 0, 0}, {6, 0, 6, 0}, {6, 0, 6, 6},  // 77-82
    {0, 6, 0, 0}, {2, 1, 5, 1}, {1, 1, 5, 2}, {5, 1, 5, 2}, {2, 1, 2, 5}, {2, 2, 1, 5},  // 83-88
    {5, 5, 1, 2}, {3, 3, 4, 1}, {4, 3, 4, 1}, {1, 1, 4, 3}, {1, 4, 4, 3}, {3, 4, 3, 1},  // 89-94
    {1, 3, 1, 4}, {1, 6, 4, 6}, {1, 6, 1, 4}, {1, 6, 6, 4}, {1, 4, 6, 4}, {1, 6, 4, 1},  // 95-100
    {1, 6, 4, 4}, {6, 4, 0, 4}, {0, 4, 6, 6}, {0, 4, 0, 6}, {0, 0, 4, 6}, {0, 6, 4, 4},  // 101-106
    {6, 0, 6, 4}, {6, 0, 6, 1}, {1, 0, 6, 0}, {1, 6, 0, 0}, {1, 6, 6, 0}, {1, 6, 1, 0},  // 107-112
    {1, 1, 0, 6}, {1, 0, 4, 0}, {1, 4, 0, 4}, {1, 4, 0, 0}, {1, 1, 4, 0}, {4, 1, 0, 4},  // 113-118
    {1, 4, 1, 0}, {1, 5, 5, 4}, {4, 5, 4, 1}, {1, 1, 4, 5}, {1, 5, 4, 5}, {1, 4, 1, 5},  // 119-124
    {1, 4, 4, 5}, {1, 6, 0, 4}, {6, 1, 0, 4}, {6, 6, 5, 5}, {6, 5, 6, 5}, {6, 5, 6, 6},  // 125-130
    {5, 6, 5, 5}, {6, 6, 3, 3}, {6, 3, 6, 3}, {6, 3, 6, 6}, {3, 6, 3, 3}, {1, 5, 5, 6},  // 131-136
    {6, 5, 6, 1}, {1, 1, 6, 5}, {1, 5, 6, 5}, {1, 6, 1, 5}, {1, 6, 6, 5}, {1, 3, 3, 6},  // 137-142
    {6, 3, 6, 1}, {1, 1, 6, 3}, {1, 3, 6, 3}, {1, 6, 1, 3}, {1, 6, 6, 3},  // 143-147
};
// clang-format on

namespace {

// The eight ways a pattern lies on a cell: which pattern corner lands on each cell corner,
// and the orientation that records it. The order is the order slots are filled in.
struct PatternTurn {
  int corner[4];
  uint8_t orientation;
};
// The list order matters because the first entry of a slot is the one the first-tile table keeps.
// For example, pattern 36 {1,1,0,0} under the turn {1,2,3,0} gives the corner key (1,0,0,1).
constexpr PatternTurn kPatternTurns[8] = {
    {{0, 1, 2, 3}, 0},  {{1, 0, 3, 2}, 16},  {{2, 3, 0, 1}, 48}, {{3, 2, 1, 0}, 32},
    {{1, 2, 3, 0}, 96}, {{2, 1, 0, 3}, 112}, {{3, 0, 1, 2}, 80}, {{0, 3, 2, 1}, 64}};

// There are 7^4 = 2401 slots, one for each ordered combination of four corner kinds.
constexpr int kSlotCount = kPatternKinds * kPatternKinds * kPatternKinds * kPatternKinds;

constexpr int SlotIndex(int a, int b, int c, int d) {
  // The result is a base-7 number with corner a as the highest digit; for example, (1,0,0,1) gives
  // ((1*7+0)*7+0)*7+1 = 344.
  return ((a * kPatternKinds + b) * kPatternKinds + c) * kPatternKinds + d;
}

struct TileLookup {
  TileSlot slots[kSlotCount];
};
// 2401 packed slots of 25 bytes each make 60,025 bytes with no padding, which matches the
// generator's storage size.
static_assert(sizeof(TileLookup) == 60025);

// Rows 7-34 are all -1 and fail this test, so feature tiles never enter any slot.
bool IsTerrainPattern(const int8_t (&row)[4]) {
  for (int8_t kind : row) {
    if (kind < 0) {
      return false;
    }
  }
  return true;
}

const TileLookup& BuiltTileLookup() {
  // The lookup is built on the first call only, since a function-local static is initialised once.
  // It lives on the heap and is never freed, so every returned reference stays valid.
  static const TileLookup* const lookup = [] {
    auto* built = new TileLookup{};
    for (int tile = 0; tile < kTilePatternRows; ++tile) {
      const auto& row = TilePatternTable[tile];
      if (!IsTerrainPattern(row)) {
        continue;
      }
      // A symmetric pattern gives the same key under several turns, and each turn is appended. Row
      // 1 {1,1,1,1}, for example, puts tile 1 into slot (1,1,1,1) eight times with eight
      // orientations. Entries past TileSlot::kCapacity are dropped without notice.
      for (const PatternTurn& turn : kPatternTurns) {
        const int slot = SlotIndex(row[turn.corner[0]], row[turn.corner[1]], row[turn.corner[2]],
                                   row[turn.corner[3]]);
        built->slots[slot].Append(static_cast<uint8_t>(tile), turn.orientation);
      }
    }
    return built;
  }();
  return *lookup;
}

bool ArePatternKinds(int a, int b, int c, int d) {
  // Kind 7 or any negative kind would index outside the 2401 slots, so both callers reject it
  // before computing SlotIndex.
  for (int kind : {a, b, c, d}) {
    if (kind < 0 || kind >= kPatternKinds) {
      return false;
    }
  }
  return true;
}

}  // namespace

const TileSlot& TileSlotFor(int a, int b, int c, int d) {
  // This slot is zero-initialised, so its count of 0 tells callers that no tile fits.
  static constexpr TileSlot kEmptySlot{};
  if (!ArePatternKinds(a, b, c, d)) {
    return kEmptySlot;
  }
  return BuiltTileLookup().slots[SlotIndex(a, b, c, d)];
}

// The records are indexed by the first three kinds (343 records), and each holds seven (tile,
// orientation) pairs, one per fourth kind d. The first TileSlotFor call here also forces the
// lookup to be built.
void BuildFirstTileTable() {
  for (int a = 0; a < kPatternKinds; ++a) {
    for (int b = 0; b < kPatternKinds; ++b) {
      for (int c = 0; c < kPatternKinds; ++c) {
        FirstTileRecord& record =
            MapGenState.firstTiles[(a * kPatternKinds + b) * kPatternKinds + c];
        for (int d = 0; d < kPatternKinds; ++d) {
          const TileSlot& slot = TileSlotFor(a, b, c, d);
          // A combination that no terrain row produces under any turn has an empty slot, so it
          // falls back to kNoFittingTile (tile 1, orientation 0).
          const TileChoice first =
              slot.count > 0 ? TileChoice{slot.tileTypes[0], slot.orientations[0]} : kNoFittingTile;
          record.pairs[d][0] = first.tileType;
          record.pairs[d][1] = first.orientation;
        }
      }
    }
  }
}

// This reads only the stored table in MapGenState, never TileSlotFor, so its answers are only as
// current as the last BuildFirstTileTable run.
TileChoice FirstTileFor(int a, int b, int c, int d) {
  if (!ArePatternKinds(a, b, c, d)) {
    return kNoFittingTile;
  }
  // The record index uses the same base-7 order as SlotIndex without the last digit; d then picks
  // the pair inside the record.
  const FirstTileRecord& record =
      MapGenState.firstTiles[(a * kPatternKinds + b) * kPatternKinds + c];
  return {record.pairs[d][0], record.pairs[d][1]};
}
