// The terrain generator's steps. Every pass walks the cells in index order and most change
// the plane they read, so the order of passes and of cells is part of the result.
#include "engine/world/terrain_generator.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "engine/shell/game_state.h"
#include "engine/shell/level_record.h"

namespace {

uint8_t* const H = MapHeightPlane;
uint8_t* const T = MapTerrainPlane;
uint8_t* const P = MapTilePlane;

// The work plane is signed; int16_t may alias the plane's uint16_t storage.
int16_t* WorkPlane() { return reinterpret_cast<int16_t*>(MapThingIndexPlane); }

int Neighbour(int cell, const CellOffset& offset) { return CellStep(cell, offset.dx, offset.dy); }

uint8_t LowByte(uint16_t word) { return static_cast<uint8_t>(word); }

// The four edge neighbours N, E, S, W.
constexpr CellOffset kEdgeNeighbours[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
// The four cells whose tiles touch a cell's top-left corner: itself, N, W, NW.
constexpr CellOffset kCornerSharers[4] = {{0, 0}, {0, -1}, {-1, 0}, {-1, -1}};

struct HeightRange {
  int low;
  int high;
  int Span() const { return high - low; }
};

// The heights of the cell and of its neighbours at `offsets`.
template <std::size_t N>
HeightRange RangeAround(int cell, const CellOffset (&offsets)[N]) {
  HeightRange range{H[cell], H[cell]};
  for (const CellOffset& offset : offsets) {
    const int height = H[Neighbour(cell, offset)];
    range.low = std::min(range.low, height);
    range.high = std::max(range.high, height);
  }
  return range;
}

HeightRange PlusRange(int cell) { return RangeAround(cell, kEdgeNeighbours); }
HeightRange BoxRange(int cell) { return RangeAround(cell, kCompassNeighbours); }

// How many of some cells have each terrain kind.
struct KindCounts {
  int of[8] = {};
};

KindCounts NeighbourKinds(int cell) {
  KindCounts counts;
  for (const CellOffset& offset : kCompassNeighbours) ++counts.of[TerrainKind(T[Neighbour(cell, offset)])];
  return counts;
}

struct CornerCells {
  int at[4];
};

// The 2 x 2 block whose top-left cell is `cell`: the cell, E, SE, S.
CornerCells BlockCells(int cell) {
  CornerCells block;
  for (int i = 0; i < 4; ++i) block.at[i] = Neighbour(cell, kCellCorners[i]);
  return block;
}

KindCounts BlockKinds(const CornerCells& block) {
  KindCounts counts;
  for (int cell : block.at) ++counts.of[TerrainKind(T[cell])];
  return counts;
}

void ChangeBlockKind(const CornerCells& block, int from, uint8_t to) {
  for (int cell : block.at) {
    if (TerrainKind(T[cell]) == from) T[cell] = to;
  }
}

// One displaced fractal value: two draws from the same state, plus a quarter of the sum
// of four known values. Everything wraps at 16 bits; the sum is shifted as a signed word.
int16_t FractalValue(uint16_t state, int16_t w1, int16_t w2, int16_t w3, int16_t w4, int step,
                     uint16_t gnarl) {
  const uint16_t stepRange = static_cast<uint16_t>(64 * step + 1);
  const uint16_t gnarlRange = static_cast<uint16_t>(2 * gnarl + 1);  // odd, so never 0
  const int16_t sum = static_cast<int16_t>(w1 + w2 + w3 + w4);
  return static_cast<int16_t>(state % stepRange + state % gnarlRange + (sum >> 2) - 32 * step - gnarl);
}

// The cells a river has passed. The 1995 code marked them in the tile plane, refilled
// for every river; stamping them with the river's number costs only the river's length.
class RiverCells {
 public:
  void Start() {
    if (++stamp_ == 0) {
      std::fill(std::begin(stamps_), std::end(stamps_), 0u);
      stamp_ = 1;
    }
    count_ = 0;
  }
  bool Passed(int cell) const { return stamps_[cell] == stamp_; }
  void Pass(int cell) {
    stamps_[cell] = stamp_;
    path_[count_++] = static_cast<uint16_t>(cell);
  }
  void TurnIntoWater() const {
    for (int i = 0; i < count_; ++i) T[path_[i]] = 0;
  }

 private:
  uint32_t stamps_[kMapCells] = {};
  uint32_t stamp_ = 0;
  uint16_t path_[kMapCells] = {};
  int count_ = 0;
};

RiverCells riverCells;

bool FlattenWaterBlock(int cell) {
  const CornerCells block = BlockCells(cell);
  int low = 255;
  for (int corner : block.at) {
    if (T[corner] != 0) return false;
    low = std::min<int>(low, H[corner]);
  }
  bool changed = false;
  for (int corner : block.at) {
    if (H[corner] != low) {
      H[corner] = static_cast<uint8_t>(low);
      changed = true;
    }
  }
  return changed;
}

bool AllNeighboursHaveKinds(int cell, int kind1, int kind2) {
  for (const CellOffset& offset : kCompassNeighbours) {
    const int kind = TerrainKind(T[Neighbour(cell, offset)]);
    if (kind != kind1 && kind != kind2) return false;
  }
  return true;
}

// Whether a kind-6 cell turns into steep ground, by the kinds around it.
bool SourceCellTurnsSteep(int cell) {
  const KindCounts around = NeighbourKinds(cell);
  const bool nextToKind5 = around.of[5] > 0, nextToKind4 = around.of[4] > 0;
  if (around.of[2] > 0) return true;
  if (around.of[3] == 0) return nextToKind5 && nextToKind4;
  return nextToKind5 || nextToKind4;
}

bool SurroundedByNorthKind(int cell) {
  const int kind = TerrainKind(T[CellStep(cell, 0, -1)]);
  if (kind == 0) return false;
  for (const CellOffset& offset : kCompassNeighbours) {
    if (TerrainKind(T[Neighbour(cell, offset)]) != kind) return false;
  }
  return true;
}

void SinkWaterEdge(int cell) {
  const CornerCells block = BlockCells(cell);
  int banks = 0, waters = 0, lowest = H[cell];
  for (int i = 1; i < 4; ++i) {
    const int kind = TerrainKind(T[block.at[i]]);
    if (kind == 4) ++banks;
    if (kind == 0) {
      ++waters;
      lowest = std::min<int>(lowest, H[block.at[i]]);
    }
  }
  if (banks > 0 && waters > 0 && lowest == 0) {
    for (int corner : block.at) H[corner] = 0;
  }
}

void ChooseTile(int cell) {
  const CornerCells block = BlockCells(cell);
  const TileSlot& slot = TileSlotFor(TerrainKind(T[block.at[0]]), TerrainKind(T[block.at[1]]),
                                     TerrainKind(T[block.at[2]]), TerrainKind(T[block.at[3]]));
  if (slot.count == 0) {
    P[cell] = kNoFittingTile.tileType;
    return;
  }
  // kept: state mod (n + 1) folds n back onto 0, so the first fitting tile is drawn twice as often.
  int pick = AdvanceGeneratorLcg() % (slot.count + 1);
  if (pick == slot.count) pick = 0;
  P[cell] = slot.tileTypes[pick];
  T[cell] = static_cast<uint8_t>(TerrainKind(T[cell]) + slot.orientations[pick]);
}

bool IsOpenWater(int cell) {
  if (H[cell] != 0) return false;
  for (const CellOffset& offset : kCompassNeighbours) {
    if (H[Neighbour(cell, offset)] != 0) return false;
  }
  for (const CellOffset& offset : kCornerSharers) {
    if (P[Neighbour(cell, offset)] != 0) return false;
  }
  return true;
}

// Ceiling noise of caves: its own 32-bit generator, the same recurrence as the game's.
void RoughenCeilings() {
  uint32_t noise = 37487429;
  for (int cell = 0; cell < kMapCells; ++cell) {
    if (T[cell] & kTerrainLimitFlag) continue;
    noise = noise * 9377u + 9439u;
    const int roughened = MapLimitPlane[cell] + static_cast<int>(noise % 7) - 3;
    MapLimitPlane[cell] = static_cast<uint8_t>(std::clamp(roughened, 0, 254));
  }
}

}  // namespace

uint16_t AdvanceGeneratorLcg() {
  MapGenState.GeneratorLcg = NextGeneratorState(MapGenState.GeneratorLcg);
  return MapGenState.GeneratorLcg;
}

void GenerateMap(const LevelRecord& level, bool caveLevel) {
  const TerrainGenParams& params = level.terrainGenParams;
  const uint16_t seed = params.word_0x2FEE5;
  SeedMapGenerator(seed);
  ClearWorkPlane();
  BuildFractalHeights(params.word_0x2FEE9, params.word_0x2FEED, params.word_0x2FEF1, seed);
  NormaliseHeights();
  ClearWorkPlane();
  PlaceRivers(seed, params.word_0x2FEF5, LowByte(params.word_0x2FEF9));
  FlattenWaterBlocks();
  MarkLowReliefCells(params.word_0x2FF01);
  MarkLowFlats(LowByte(params.word_0x2FF05), LowByte(params.word_0x2FF09));
  SpreadKindBorders();
  RefineLowFlats(LowByte(params.word_0x2FF05), LowByte(params.word_0x2FF09));
  MarkSourceCells(LowByte(params.word_0x2FEFD), LowByte(params.word_0x2FF11));
  MarkSteepCells(LowByte(params.word_0x2FF0D));
  UnifyCellKinds();
  SmoothAllHeights();
  FixWaterEdges();
  ChooseCellTiles();
  BuildLimitPlane(caveLevel, level.byte_0x2FED3);
  ShadeCells(level.MapType);
}

void SeedMapGenerator(uint16_t seed) {
  MapGenState.GeneratorLcg = seed;
  D41A0_0.dword_0x8 = seed;
}

void ClearWorkPlane() { std::memset(MapThingIndexPlane, 0, sizeof MapThingIndexPlane); }

void BuildFractalHeights(uint16_t startCell, uint16_t raise, uint16_t gnarl, uint16_t seed) {
  int16_t* const w = WorkPlane();
  const auto at = [w](int x, int y) -> int16_t& { return w[CellIndex(x, y)]; };
  w[startCell] = static_cast<int16_t>(raise);
  uint16_t state = seed;
  const int x0 = CellX(startCell), y0 = CellY(startCell);
  for (int octave = 0; octave < 8; ++octave) {
    const int d = 1 << (7 - octave), squares = 1 << octave;
    for (int row = 0; row < squares; ++row) {
      for (int column = 0; column < squares; ++column) {
        const int x = x0 + column * 2 * d, y = y0 + row * 2 * d;
        state = NextGeneratorState(state);
        if (at(x + d, y + d) == 0) {
          at(x + d, y + d) = FractalValue(state, at(x, y), at(x, y + 2 * d), at(x + 2 * d, y + 2 * d),
                                          at(x + 2 * d, y), d, gnarl);
        }
      }
    }
    for (int row = 0; row < squares; ++row) {
      for (int column = 0; column < squares; ++column) {
        const int x = x0 + column * 2 * d, y = y0 + row * 2 * d;
        state = NextGeneratorState(state);
        if (at(x + d, y) == 0) {
          at(x + d, y) =
              FractalValue(state, at(x, y), at(x + d, y - d), at(x + 2 * d, y), at(x + d, y + d), d, gnarl);
        }
        state = NextGeneratorState(state);
        if (at(x, y + d) == 0) {
          at(x, y + d) =
              FractalValue(state, at(x, y), at(x + d, y + d), at(x - d, y + d), at(x, y + 2 * d), d, gnarl);
        }
      }
    }
  }
}

void NormaliseHeights() {
  int16_t* const w = WorkPlane();
  int32_t highest = -32000;
  for (int cell = 0; cell < kMapCells; ++cell) highest = std::max<int32_t>(highest, w[cell]);
  const int32_t scale = highest == 0 ? 0 : 12845056 / highest;
  for (int cell = 0; cell < kMapCells; ++cell) {
    // kept: the product wraps as 32-bit two's complement (the build uses -fwrapv), so a
    // large scale times a deep negative value can come out positive.
    const int32_t scaled = scale * w[cell];
    H[cell] = scaled < 0 ? 0 : scaled > 12910591 ? 196 : static_cast<uint8_t>(scaled >> 16);
    w[cell] = 0;
  }
}

void PlaceRivers(uint16_t seed, int32_t riverCount, uint8_t sourceAbove) {
  for (int cell = 0; cell < kMapCells; ++cell) T[cell] = H[cell] != 0 ? 5 : 0;
  uint16_t state = seed;
  for (int32_t left = riverCount; left > 0; --left) {
    bool placed = false;
    for (int attempt = 0; attempt < 1000 && !placed; ++attempt) {
      state = NextGeneratorState(state);
      MapGenState.GeneratorLcg = state;
      const int start = state % 65535;  // kept: cell 65,535 is never a source
      if (H[start] > sourceAbove && T[start] != 0) {
        TraceRiver(start);
        placed = true;
      }
    }
    if (!placed) break;
    state = MapGenState.GeneratorLcg;
  }
  std::memset(P, 255, kMapCells);
}

void TraceRiver(int startCell) {
  riverCells.Start();
  int cell = startCell & (kMapCells - 1);
  int level = H[cell];
  for (;;) {
    riverCells.Pass(cell);
    int next = -1, lowest = 255;
    for (const CellOffset& offset : kCompassNeighbours) {
      const int candidate = Neighbour(cell, offset);
      if (!riverCells.Passed(candidate) && H[candidate] < lowest) {
        lowest = H[candidate];
        next = candidate;
      }
    }
    if (next < 0 || T[next] == 0) break;
    if (level < H[next]) H[next] = static_cast<uint8_t>(level);
    level = H[next];
    cell = next;
    if (level == 0) break;  // the cell it ends on stays land
  }
  riverCells.TurnIntoWater();
}

void FlattenWaterBlocks() {
  bool changed;
  do {
    changed = false;
    for (int cell = 0; cell < kMapCells; ++cell) changed |= FlattenWaterBlock(cell);
  } while (changed);
}

void MarkLowReliefCells(uint16_t snLin) {
  for (int cell = 0; cell < kMapCells; ++cell) {
    if (T[cell] != 5) continue;
    const int span = PlusRange(cell).Span();
    if (span < snLin)
      T[cell] = 3;
    else if (span == snLin)
      T[cell] = 4;
  }
  for (int cell = 0; cell < kMapCells; ++cell) {
    const CornerCells block = BlockCells(cell);
    const KindCounts kinds = BlockKinds(block);
    if (kinds.of[2] == 0 && kinds.of[3] > 0 && kinds.of[5] > 0) ChangeBlockKind(block, 3, 4);
  }
}

void MarkLowFlats(uint8_t snFlt, uint8_t bhLin) {
  for (int cell = 0; cell < kMapCells; ++cell) {
    if (T[cell] == 0) continue;
    const HeightRange range = BoxRange(cell);
    if (range.high < snFlt && range.Span() <= bhLin) T[cell] = 5;
  }
}

void SpreadKindBorders() {
  for (int cell = 0; cell < kMapCells; ++cell) {
    const CornerCells block = BlockCells(cell);
    const KindCounts kinds = BlockKinds(block);
    const int water = kinds.of[0], flats = kinds.of[5], lows = kinds.of[3];
    if (lows > 0 && flats > 0) ChangeBlockKind(block, 5, 4);
    if (water == 0) continue;
    if (lows > 0) ChangeBlockKind(block, 3, 4);
    if (flats > 0) {
      for (int corner : block.at) {
        if (TerrainKind(T[corner]) != 0) T[corner] = 4;
      }
    }
  }
}

void RefineLowFlats(uint8_t snFlt, uint8_t bhLin) {
  for (int cell = 0; cell < kMapCells; ++cell) {
    if (TerrainKind(T[cell]) != 5) continue;
    const HeightRange range = BoxRange(cell);
    if (range.high < snFlt && range.Span() <= bhLin && AllNeighboursHaveKinds(cell, 5, 2)) T[cell] = 2;
  }
}

void MarkSourceCells(uint8_t source, uint8_t rkSte) {
  for (int cell = 0; cell < kMapCells; ++cell) {
    if (H[cell] > source && T[cell] != 0 && PlusRange(cell).Span() < rkSte) T[cell] = 6;
  }
}

void MarkSteepCells(uint8_t bhFlt) {
  for (int cell = 0; cell < kMapCells; ++cell) {
    if (T[cell] != 0 && PlusRange(cell).Span() >= bhFlt) T[cell] = 1;
  }
  for (int cell = 0; cell < kMapCells; ++cell) {
    if (TerrainKind(T[cell]) == 6 && SourceCellTurnsSteep(cell)) T[cell] = 1;
  }
}

void UnifyCellKinds() {
  for (int cell = 0; cell < kMapCells; ++cell) {
    if (SurroundedByNorthKind(cell)) T[cell] = static_cast<uint8_t>(TerrainKind(T[CellStep(cell, 0, -1)]));
  }
}

void SmoothAllHeights() {
  std::memset(P, 0, kMapCells);
  for (int cell = 0; cell < kMapCells; ++cell) H[cell] = SmoothCellHeight(cell);
}

uint8_t SmoothCellHeight(int cell) {
  const int height = H[cell];
  if (TerrainKind(T[cell]) == 0) return static_cast<uint8_t>(height);
  int sum = 0;
  for (const CellOffset& offset : kCompassNeighbours) sum += H[Neighbour(cell, offset)];
  const int mean = sum >> 3;
  const int halfway = (height + mean) >> 1;
  const HeightRange range = BoxRange(cell);
  const int drop = height - range.low;
  if (drop > 10) return static_cast<uint8_t>(mean);
  if (drop >= 5) return static_cast<uint8_t>(halfway);
  const int rise = range.high - height;
  if (rise > 10) return static_cast<uint8_t>(mean);
  if (rise >= 5) return static_cast<uint8_t>(halfway);
  return static_cast<uint8_t>(height);
}

void FixWaterEdges() {
  for (int cell = 0; cell < kMapCells; ++cell) SinkWaterEdge(cell);
}

void ChooseCellTiles() {
  BuildFirstTileTable();
  for (int cell = 0; cell < kMapCells; ++cell) {
    if (P[cell] == 0) ChooseTile(cell);
  }
}

void BuildLimitPlane(bool caveLevel, uint8_t ceiling) {
  if (!caveLevel) {
    MarkOpenWater();  // kept: the limit plane itself is left as it was
    return;
  }
  for (int cell = 0; cell < kMapCells; ++cell) {
    MapLimitPlane[cell] = static_cast<uint8_t>(ceiling - std::min(H[cell], ceiling));
    ApplyLimitFlagRule(cell);
  }
  RoughenCeilings();
  for (int cell = 0; cell < kMapCells; ++cell) ApplyLimitFlagRule(cell);
}

void MarkOpenWater() {
  for (int cell = 0; cell < kMapCells; ++cell) {
    T[cell] = static_cast<uint8_t>(T[cell] & ~kTerrainLimitFlag);
    if (IsOpenWater(cell)) T[cell] |= kTerrainLimitFlag;
  }
}

void ShadeCells(uint8_t mapType) {
  MapGenState.GeneratorLcg = 0;
  uint16_t flatNoise = 0;
  for (int cell = 0; cell < kMapCells; ++cell) {
    const uint8_t northWest = H[CellStep(cell, -1, -1)], southEast = H[CellStep(cell, 1, 1)];
    uint8_t light;
    if (northWest == southEast) {
      flatNoise = NextGeneratorState(flatNoise);
      MapGenState.GeneratorLcg = flatNoise;
      light = static_cast<uint8_t>(28 + flatNoise % 9);
    } else {
      light = SlopeLight(northWest, southEast);
    }
    MapShadePlane[cell] = ShadeForMapType(light, mapType);
  }
}

uint8_t SlopeLight(uint8_t northWestHeight, uint8_t southEastHeight) {
  // The slope is taken as a signed byte: a drop of 100 reads as -124 and lights as 28.
  const int8_t slope = static_cast<int8_t>(northWestHeight - southEastHeight + 32);
  if (slope < 28) return static_cast<uint8_t>(28 + (slope & 3));
  if (slope > 40) return static_cast<uint8_t>(40 + (slope & 7));
  return static_cast<uint8_t>(slope);
}

void ApplyLimitFlagRule(int cell) {
  if (MapLimitPlane[cell] > H[cell]) {
    T[cell] = static_cast<uint8_t>(T[cell] & ~kTerrainLimitFlag);
  } else {
    MapLimitPlane[cell] = static_cast<uint8_t>(H[cell] - 1);
    T[cell] |= kTerrainLimitFlag;
  }
}
