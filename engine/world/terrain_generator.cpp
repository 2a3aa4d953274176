// The terrain generator's steps. Every pass walks the cells in index order and most change
// the plane they read, so the order of passes and of cells is part of the result.
#include "engine/world/terrain_generator.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/level_record.h"

namespace {

uint8_t* const H = MapHeightPlane;
uint8_t* const T = MapTerrainPlane;
uint8_t* const P = MapTilePlane;

// The work plane is signed; int16_t may alias the plane's uint16_t storage.
int16_t* WorkPlane() { return reinterpret_cast<int16_t*>(MapThingIndexPlane); }

uint8_t LowByte(uint16_t word) { return static_cast<uint8_t>(word); }

// --- Neighbourhoods --------------------------------------------------------------------

struct CornerCells {
  int at[4];
};

// The starts of a row and of the rows above and below it, wrapped.
struct RowsAround {
  explicit RowsAround(int y)
      : north(CellIndex(0, y - 1)), row(CellIndex(0, y)), south(CellIndex(0, y + 1)) {}
  int north, row, south;
};

// The wrapped indices of a cell's 3 x 3 neighbourhood.
class Around {
 public:
  Around(const RowsAround& rows, int x)
      : rows_{rows.north, rows.row, rows.south}, columns_{(x - 1) & 255, x, (x + 1) & 255} {}
  explicit Around(int cell) : Around(RowsAround(CellY(cell)), CellX(cell)) {}

  int At(const CellOffset& offset) const { return rows_[offset.dy + 1] + columns_[offset.dx + 1]; }
  int Centre() const { return rows_[1] + columns_[1]; }
  // The 2 x 2 block whose top-left cell this is: the cell, E, SE, S.
  CornerCells Block() const { return {{Centre(), At({1, 0}), At({1, 1}), At({0, 1})}}; }

 private:
  int rows_[3];
  int columns_[3];
};

// Calls visit(offset) for each of `offsets` in order, spelt out at compile time: every build
// level then keeps the neighbour indices in registers instead of looping over the table.
template <std::size_t N, typename Visit>
void ForEachOffset(const CellOffset (&offsets)[N], Visit&& visit) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (visit(offsets[I]), ...);
  }(std::make_index_sequence<N>{});
}

// Calls visit(const Around&) for every cell, in index order.
template <typename Visit>
void ForEachCell(Visit&& visit) {
  for (int y = 0; y < kMapSide; ++y) {
    const RowsAround rows(y);
    for (int x = 0; x < kMapSide; ++x) {
      visit(Around(rows, x));
    }
  }
}

struct HeightRange {
  int low;
  int high;
};

HeightRange BoxRange(const Around& around) {
  HeightRange range{H[around.Centre()], H[around.Centre()]};
  ForEachOffset(kCompassNeighbours, [&](const CellOffset& offset) {
    const int height = H[around.At(offset)];
    range.low = std::min(range.low, height);
    range.high = std::max(range.high, height);
  });
  return range;
}

// The lowest and highest height over every cell's neighbourhood. The passes that only read
// heights measure them for the whole plane at once, row against row, rather than cell by cell.
enum class Neighbourhood {
  kPlus,  // the cell and its N, E, S, W neighbours
  kBox,   // the cell and its eight neighbours
};

struct HeightSpans {
  uint8_t low[kMapCells];
  uint8_t high[kMapCells];
  int Span(int cell) const { return high[cell] - low[cell]; }
};

uint8_t Lowest(uint8_t a, uint8_t b, uint8_t c) { return std::min(std::min(a, b), c); }
uint8_t Highest(uint8_t a, uint8_t b, uint8_t c) { return std::max(std::max(a, b), c); }

// One row of a plane with its last cell copied before its first and its first after its
// last: cell x is at x + 1, and its W and E neighbours need no wrap.
struct PaddedRow {
  explicit PaddedRow(const uint8_t* row) {
    cells[0] = row[kMapSide - 1];
    std::memcpy(cells + 1, row, kMapSide);
    cells[kMapSide + 1] = row[0];
  }
  uint8_t cells[kMapSide + 2];
};

// Each cell with its W and E neighbours.
void MeasureAlongRows(const uint8_t* plane, HeightSpans& along) {
  for (int row = 0; row < kMapCells; row += kMapSide) {
    const PaddedRow h(plane + row);
    for (int x = 0; x < kMapSide; ++x) {
      along.low[row + x] = Lowest(h.cells[x], h.cells[x + 1], h.cells[x + 2]);
      along.high[row + x] = Highest(h.cells[x], h.cells[x + 1], h.cells[x + 2]);
    }
  }
}

// Combines each row's values with those of the rows above and below it. (__restrict: the
// sources are never the result, which lets the compiler work on whole vectors.)
void CombineWithRowsAround(const uint8_t* __restrict low, const uint8_t* __restrict high,
                           const HeightSpans& along, HeightSpans& __restrict spans) {
  for (int y = 0; y < kMapSide; ++y) {
    const RowsAround rows(y);
    for (int x = 0; x < kMapSide; ++x) {
      spans.low[rows.row + x] =
          Lowest(low[rows.north + x], along.low[rows.row + x], low[rows.south + x]);
      spans.high[rows.row + x] =
          Highest(high[rows.north + x], along.high[rows.row + x], high[rows.south + x]);
    }
  }
}

const HeightSpans& MeasureHeightSpans(Neighbourhood shape) {
  static HeightSpans along, spans;
  MeasureAlongRows(H, along);
  if (shape == Neighbourhood::kPlus) {
    CombineWithRowsAround(H, H, along, spans);
  } else {
    CombineWithRowsAround(along.low, along.high, along, spans);
  }
  return spans;
}

// For every cell, op over its 3 x 3 neighbourhood of values, row against row like the
// spans above. op is an and or an or of bytes, so the loops vectorise; out is never values.
template <typename Op>
void CombineBox(const uint8_t* values, uint8_t* __restrict out, Op op) {
  static uint8_t along[kMapCells];
  for (int row = 0; row < kMapCells; row += kMapSide) {
    const PaddedRow cells(values + row);
    for (int x = 0; x < kMapSide; ++x) {
      along[row + x] = op(op(cells.cells[x], cells.cells[x + 1]), cells.cells[x + 2]);
    }
  }
  for (int y = 0; y < kMapSide; ++y) {
    const RowsAround rows(y);
    for (int x = 0; x < kMapSide; ++x) {
      out[rows.row + x] = op(op(along[rows.north + x], along[rows.row + x]), along[rows.south + x]);
    }
  }
}

// The 2 x 2 squares that hold a cell: with its N, W and NW neighbours (for a per-block
// value, the four blocks that hold the cell), or with its E, S and SE ones (its own block).
enum class Square { kUpLeft, kDownRight };

// For every cell, op over values of its square, row against row.
template <typename Op>
void CombineSquare(const uint8_t* values, uint8_t* __restrict out, Square square, Op op) {
  const int left = square == Square::kUpLeft ? 0 : 1;  // the square's first padded column
  for (int y = 0; y < kMapSide; ++y) {
    const RowsAround rows(y);
    const PaddedRow own(values + rows.row);
    const PaddedRow other(values + (square == Square::kUpLeft ? rows.north : rows.south));
    for (int x = 0; x < kMapSide; ++x) {
      const int at = x + left;
      out[rows.row + x] =
          op(op(own.cells[at], own.cells[at + 1]), op(other.cells[at], other.cells[at + 1]));
    }
  }
}

uint8_t AndBytes(uint8_t a, uint8_t b) { return a & b; }
uint8_t OrBytes(uint8_t a, uint8_t b) { return a | b; }

// Which terrain kinds occur among some cells; every rule asks only whether a kind is there.
class KindSet {
 public:
  KindSet() = default;
  explicit KindSet(uint8_t bits) : bits_(bits) {}
  void Add(uint8_t terrain) { bits_ |= 1u << TerrainKind(terrain); }
  bool Has(int kind) const { return (bits_ >> kind) & 1u; }
  bool HasWithout(int kind, int absent) const {
    return (bits_ & (1u << kind | 1u << absent)) == 1u << kind;
  }

 private:
  unsigned bits_ = 0;
};

// For every cell, the KindSet of its 2 x 2 block (the cell, E, SE, S) as the terrain plane
// stands, gathered row against row. A block pass uses it to pass over the blocks none of its
// rules can touch, which holds for the whole pass when its own changes can only take away
// what its rules look for.
const uint8_t* MeasureBlockKinds() {
  static uint8_t kinds[kMapCells], blocks[kMapCells];
  for (int cell = 0; cell < kMapCells; ++cell) {
    kinds[cell] = static_cast<uint8_t>(1u << TerrainKind(T[cell]));
  }
  for (int y = 0; y < kMapSide; ++y) {
    const RowsAround rows(y);
    const PaddedRow top(kinds + rows.row), bottom(kinds + rows.south);
    for (int x = 0; x < kMapSide; ++x) {
      blocks[rows.row + x] =
          top.cells[x + 1] | top.cells[x + 2] | bottom.cells[x + 1] | bottom.cells[x + 2];
    }
  }
  return blocks;
}

KindSet BlockKinds(const CornerCells& block) {
  KindSet kinds;
  for (int cell : block.at) {
    kinds.Add(T[cell]);
  }
  return kinds;
}

void ChangeBlockKind(const CornerCells& block, int from, uint8_t to) {
  for (int cell : block.at) {
    if (TerrainKind(T[cell]) == from) {
      T[cell] = to;
    }
  }
}

// --- The rules of the steps --------------------------------------------------------------

// One displaced fractal value: two draws from the same state, plus a quarter of the sum
// of four known values. Everything wraps at 16 bits; the sum is shifted as a signed word.
int16_t FractalValue(uint16_t state, int16_t w1, int16_t w2, int16_t w3, int16_t w4, int step,
                     uint16_t gnarl) {
  const uint16_t stepRange = static_cast<uint16_t>(64 * step + 1);
  const uint16_t gnarlRange = static_cast<uint16_t>(2 * gnarl + 1);  // odd, so never 0
  const int16_t sum = static_cast<int16_t>(w1 + w2 + w3 + w4);
  return static_cast<int16_t>(state % stepRange + state % gnarlRange + (sum >> 2) - 32 * step -
                              gnarl);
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
    for (int i = 0; i < count_; ++i) {
      T[path_[i]] = 0;
    }
  }

 private:
  uint32_t stamps_[kMapCells] = {};
  uint32_t stamp_ = 0;
  uint16_t path_[kMapCells] = {};
  int count_ = 0;
};

RiverCells riverCells;

bool BlockTurnsKind3(const KindSet& kinds) { return kinds.HasWithout(5, 2); }

bool BordersToSpread(const KindSet& kinds) {
  return (kinds.Has(3) && kinds.Has(5)) || (kinds.Has(0) && (kinds.Has(3) || kinds.Has(5)));
}

// All four heights := the block's lowest; true when one changed.
bool LevelWaterBlock(const CornerCells& block) {
  int low = 255;
  for (int corner : block.at) {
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

uint8_t LowReliefKind(uint8_t terrain, int span, uint16_t snLin) {
  if (terrain != 5) {
    return terrain;
  }
  return span < snLin ? 3 : span == snLin ? 4 : 5;
}

// Tests all eight without stopping early: the answer is rarely yes, and a loop that stops at
// the first other kind costs more in mispredicted branches than the reads it saves.
bool AllNeighboursHaveKinds(const Around& around, int kind1, int kind2) {
  bool all = true;
  ForEachOffset(kCompassNeighbours, [&](const CellOffset& offset) {
    const int kind = TerrainKind(T[around.At(offset)]);
    all &= (kind == kind1) | (kind == kind2);
  });
  return all;
}

// Whether a kind-6 cell turns into steep ground, by the kinds around it.
bool SourceTurnsSteep(const KindSet& kinds) {
  if (kinds.Has(2)) {
    return true;
  }
  if (!kinds.Has(3)) {
    return kinds.Has(5) && kinds.Has(4);
  }
  return kinds.Has(5) || kinds.Has(4);
}

// The kind all eight neighbours share, or 0 when they share none.
int SharedNeighbourKind(const Around& around) {
  const int kind = TerrainKind(T[around.At({0, -1})]);
  return AllNeighboursHaveKinds(around, kind, kind) ? kind : 0;
}

// The smoothing rule, from the cell's height, the sum of its eight neighbours' heights and
// the range of its 3 x 3 neighbourhood. The drop below the cell decides first; only a small
// drop lets the rise above it decide. Written as selects: the thresholds follow the terrain
// too loosely for branches to guess.
uint8_t SmoothedHeight(int height, int neighbourSum, const HeightRange& range) {
  const int mean = neighbourSum >> 3;
  const int halfway = (height + mean) >> 1;
  const int drop = height - range.low, rise = range.high - height;
  const int byRise = rise > 10 ? mean : rise >= 5 ? halfway : height;
  return static_cast<uint8_t>(drop > 10 ? mean : drop >= 5 ? halfway : byRise);
}

// SmoothCellHeight along one row, in place. The rows above and below do not change while
// it runs (the one above is done, the one below not begun; across the seam the other way
// round), so their share of every neighbourhood is gathered for the whole row first. The
// row's own neighbours are read as they stand: W already smoothed, E not yet.
void SmoothRow(int y) {
  const RowsAround rows(y);
  const uint8_t* const north = H + rows.north;
  const uint8_t* const south = H + rows.south;
  uint8_t* const row = H + rows.row;
  const uint8_t* const kinds = T + rows.row;
  // Column x at x + 1, with the wrapped columns beside the row's ends, so that the second
  // loop needs no wrap and vectorises.
  uint16_t pairSum[kMapSide + 2];
  uint8_t pairLow[kMapSide + 2], pairHigh[kMapSide + 2];
  for (int x = 0; x < kMapSide; ++x) {
    pairSum[x + 1] = static_cast<uint16_t>(north[x] + south[x]);
    pairLow[x + 1] = std::min(north[x], south[x]);
    pairHigh[x + 1] = std::max(north[x], south[x]);
  }
  for (auto* pairs : {pairLow, pairHigh}) {
    pairs[0] = pairs[kMapSide];
    pairs[kMapSide + 1] = pairs[1];
  }
  pairSum[0] = pairSum[kMapSide];
  pairSum[kMapSide + 1] = pairSum[1];
  uint16_t outerSum[kMapSide];  // the six cells above and below x - 1, x, x + 1
  uint8_t outerLow[kMapSide], outerHigh[kMapSide];
  for (int x = 0; x < kMapSide; ++x) {
    outerSum[x] = static_cast<uint16_t>(pairSum[x] + pairSum[x + 1] + pairSum[x + 2]);
    outerLow[x] = Lowest(pairLow[x], pairLow[x + 1], pairLow[x + 2]);
    outerHigh[x] = Highest(pairHigh[x], pairHigh[x + 1], pairHigh[x + 2]);
  }
  for (int x = 0; x < kMapSide; ++x) {
    const int west = (x - 1) & 255, east = (x + 1) & 255;
    const uint8_t own = row[x];
    const HeightRange range{std::min(outerLow[x], Lowest(row[west], own, row[east])),
                            std::max(outerHigh[x], Highest(row[west], own, row[east]))};
    const uint8_t smoothed = SmoothedHeight(own, outerSum[x] + row[west] + row[east], range);
    row[x] = TerrainKind(kinds[x]) == 0 ? own : smoothed;  // water keeps its height
  }
}

void SinkWaterEdge(const CornerCells& block) {
  KindSet others;  // E, SE and S
  for (int i = 1; i < 4; ++i) {
    others.Add(T[block.at[i]]);
  }
  if (!others.Has(4) || !others.Has(0)) {
    return;
  }
  int lowest = H[block.at[0]];
  for (int i = 1; i < 4; ++i) {
    if (TerrainKind(T[block.at[i]]) == 0) {
      lowest = std::min<int>(lowest, H[block.at[i]]);
    }
  }
  if (lowest == 0) {
    for (int corner : block.at) {
      H[corner] = 0;
    }
  }
}

// The slot of every four corner kinds (three bits each, the cell's highest), looked up once.
const TileSlot& SlotForKinds(int kinds) {
  static const auto* const slots = [] {
    static const TileSlot* table[1 << 12];
    for (int kinds = 0; kinds < (1 << 12); ++kinds) {
      table[kinds] = &TileSlotFor(kinds >> 9, (kinds >> 6) & 7, (kinds >> 3) & 7, kinds & 7);
    }
    return table;
  }();
  return *slots[kinds];
}

// state % divisor for divisors up to 16, by a multiply: a division by a number known only at
// run time costs as much as the rest of choosing the tile. ceil(2^32 / divisor) gives the
// exact quotient for every 16-bit state (its error stays below 2^16 / 2^32).
int RemainderOfState(uint16_t state, int divisor) {
  static constexpr auto kInverses = [] {
    std::array<uint64_t, 17> inverses{};
    for (uint64_t d = 1; d < inverses.size(); ++d) {
      inverses[d] = ((uint64_t{1} << 32) + d - 1) / d;
    }
    return inverses;
  }();
  const auto quotient = static_cast<int>((state * kInverses[divisor]) >> 32);
  return state - quotient * divisor;
}

// `state` is the generator's, stepped once for every cell that gets a tile from a slot.
void ChooseTile(const CornerCells& block, uint16_t& state) {
  const int cell = block.at[0];
  const TileSlot& slot =
      SlotForKinds(TerrainKind(T[block.at[0]]) << 9 | TerrainKind(T[block.at[1]]) << 6 |
                   TerrainKind(T[block.at[2]]) << 3 | TerrainKind(T[block.at[3]]));
  if (slot.count == 0) {
    P[cell] = kNoFittingTile.tileType;
    return;
  }
  state = NextGeneratorState(state);
  // kept: state mod (n + 1) folds n back onto 0, so the first fitting tile is drawn twice as often.
  int pick = RemainderOfState(state, slot.count + 1);
  if (pick == slot.count) {
    pick = 0;
  }
  P[cell] = slot.tileTypes[pick];
  T[cell] = static_cast<uint8_t>(TerrainKind(T[cell]) + slot.orientations[pick]);
}

// Ceiling noise of caves: its own 32-bit generator, the same recurrence as the game's.
void RoughenCeilings() {
  uint32_t noise = 37487429;
  for (int cell = 0; cell < kMapCells; ++cell) {
    if (T[cell] & kTerrainLimitFlag) {
      continue;
    }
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
          at(x + d, y + d) = FractalValue(state, at(x, y), at(x, y + 2 * d),
                                          at(x + 2 * d, y + 2 * d), at(x + 2 * d, y), d, gnarl);
        }
      }
    }
    for (int row = 0; row < squares; ++row) {
      for (int column = 0; column < squares; ++column) {
        const int x = x0 + column * 2 * d, y = y0 + row * 2 * d;
        state = NextGeneratorState(state);
        if (at(x + d, y) == 0) {
          at(x + d, y) = FractalValue(state, at(x, y), at(x + d, y - d), at(x + 2 * d, y),
                                      at(x + d, y + d), d, gnarl);
        }
        state = NextGeneratorState(state);
        if (at(x, y + d) == 0) {
          at(x, y + d) = FractalValue(state, at(x, y), at(x + d, y + d), at(x - d, y + d),
                                      at(x, y + 2 * d), d, gnarl);
        }
      }
    }
  }
}

void NormaliseHeights() {
  int16_t* const w = WorkPlane();
  int32_t highest = -32000;
  for (int cell = 0; cell < kMapCells; ++cell) {
    highest = std::max<int32_t>(highest, w[cell]);
  }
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
  for (int cell = 0; cell < kMapCells; ++cell) {
    T[cell] = H[cell] != 0 ? 5 : 0;
  }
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
    if (!placed) {
      break;
    }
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
    const Around around(cell);
    for (const CellOffset& offset : kCompassNeighbours) {
      const int candidate = around.At(offset);
      if (!riverCells.Passed(candidate) && H[candidate] < lowest) {
        lowest = H[candidate];
        next = candidate;
      }
    }
    if (next < 0 || T[next] == 0) {
      break;
    }
    if (level < H[next]) {
      H[next] = static_cast<uint8_t>(level);
    }
    level = H[next];
    cell = next;
    if (level == 0) {
      break;  // the cell it ends on stays land
    }
  }
  riverCells.TurnIntoWater();
}

void FlattenWaterBlocks() {
  // Only blocks of four water cells take part, and no terrain changes here: they are listed
  // once, in index order, and each sweep walks the list.
  static uint16_t waterBlocks[kMapCells];
  static uint8_t blockTerrain[kMapCells];
  CombineSquare(T, blockTerrain, Square::kDownRight, OrBytes);
  int count = 0;
  for (int cell = 0; cell < kMapCells; ++cell) {
    if (blockTerrain[cell] == 0) {
      waterBlocks[count++] = static_cast<uint16_t>(cell);
    }
  }
  bool changed;
  do {
    changed = false;
    for (int i = 0; i < count; ++i) {
      changed |= LevelWaterBlock(Around(waterBlocks[i]).Block());
    }
  } while (changed);
}

void MarkLowReliefCells(uint16_t snLin) {
  const HeightSpans& spans = MeasureHeightSpans(Neighbourhood::kPlus);
  for (int cell = 0; cell < kMapCells; ++cell) {
    T[cell] = LowReliefKind(T[cell], spans.Span(cell), snLin);
  }
  // Blocks in index order turn their 3s into 4 when they hold a 5 and no 2. Neither kind
  // changes here, and a 3 is either still there when its block comes or already 4; so a 3
  // ends as 4 exactly when one of the four blocks that hold it has a 5 and no 2.
  static uint8_t blockTurns[kMapCells], turns[kMapCells];
  const uint8_t* const blockKinds = MeasureBlockKinds();
  for (int cell = 0; cell < kMapCells; ++cell) {
    blockTurns[cell] = BlockTurnsKind3(KindSet(blockKinds[cell]));
  }
  CombineSquare(blockTurns, turns, Square::kUpLeft, OrBytes);
  for (int cell = 0; cell < kMapCells; ++cell) {
    T[cell] = turns[cell] && TerrainKind(T[cell]) == 3 ? 4 : T[cell];
  }
}

void MarkLowFlats(uint8_t snFlt, uint8_t bhLin) {
  const HeightSpans& spans = MeasureHeightSpans(Neighbourhood::kBox);
  for (int cell = 0; cell < kMapCells; ++cell) {
    const bool lowFlat = T[cell] != 0 && spans.high[cell] < snFlt && spans.Span(cell) <= bhLin;
    T[cell] = lowFlat ? 5 : T[cell];
  }
}

void SpreadKindBorders() {
  // Every change turns a cell into 4, which no rule counts: a block without work stays so.
  const uint8_t* const blockKinds = MeasureBlockKinds();
  ForEachCell([blockKinds](const Around& cell) {
    if (!BordersToSpread(KindSet(blockKinds[cell.Centre()]))) {
      return;
    }
    const CornerCells block = cell.Block();
    const KindSet kinds = BlockKinds(block);  // as the block was before any change
    if (kinds.Has(3) && kinds.Has(5)) {
      ChangeBlockKind(block, 5, 4);
    }
    if (!kinds.Has(0)) {
      return;
    }
    if (kinds.Has(3)) {
      ChangeBlockKind(block, 3, 4);
    }
    if (kinds.Has(5)) {
      for (int corner : block.at) {
        if (TerrainKind(T[corner]) != 0) {
          T[corner] = 4;
        }
      }
    }
  });
}

void RefineLowFlats(uint8_t snFlt, uint8_t bhLin) {
  // A change turns a 5 into a 2, and the rule asks only whether every neighbour is one of
  // the two: no change alters another cell's answer, so they are all taken from the plane
  // as it was, for the 3 x 3 box at once (the cell itself is a 5 whenever it matters).
  static uint8_t flat[kMapCells], amongFlats[kMapCells];
  const HeightSpans& spans = MeasureHeightSpans(Neighbourhood::kBox);
  for (int cell = 0; cell < kMapCells; ++cell) {
    const int kind = TerrainKind(T[cell]);
    flat[cell] = (kind == 5) | (kind == 2);
  }
  CombineBox(flat, amongFlats, AndBytes);
  for (int cell = 0; cell < kMapCells; ++cell) {
    const bool lowFlat = spans.high[cell] < snFlt && spans.Span(cell) <= bhLin;
    T[cell] = TerrainKind(T[cell]) == 5 && lowFlat && amongFlats[cell] ? 2 : T[cell];
  }
}

void MarkSourceCells(uint8_t source, uint8_t rkSte) {
  const HeightSpans& spans = MeasureHeightSpans(Neighbourhood::kPlus);
  for (int cell = 0; cell < kMapCells; ++cell) {
    const bool source6 = H[cell] > source && T[cell] != 0 && spans.Span(cell) < rkSte;
    T[cell] = source6 ? 6 : T[cell];
  }
}

void MarkSteepCells(uint8_t bhFlt) {
  const HeightSpans& spans = MeasureHeightSpans(Neighbourhood::kPlus);
  for (int cell = 0; cell < kMapCells; ++cell) {
    const bool steep = T[cell] != 0 && spans.Span(cell) >= bhFlt;
    T[cell] = steep ? 1 : T[cell];
  }
  // A source cell turning steep goes from 6 to 1, kinds the rule never counts: every cell's
  // neighbour kinds are taken from the plane as it stands, for the whole plane at once (the
  // cell's own kind, 6 when it matters, does not count either).
  static uint8_t kindBits[kMapCells], aroundKinds[kMapCells];
  for (int cell = 0; cell < kMapCells; ++cell) {
    kindBits[cell] = static_cast<uint8_t>(1u << TerrainKind(T[cell]));
  }
  CombineBox(kindBits, aroundKinds, OrBytes);
  for (int cell = 0; cell < kMapCells; ++cell) {
    if (TerrainKind(T[cell]) == 6 && SourceTurnsSteep(KindSet(aroundKinds[cell]))) {
      T[cell] = 1;
    }
  }
}

void UnifyCellKinds() {
  // A cell changes only when its eight neighbours share one kind. E, SW, S and SE come after
  // it in index order (but across the right and the bottom seams), so at its turn they still
  // hold what they held before the pass: where those four differ it cannot change, which is
  // found for the whole plane at once.
  static uint8_t kinds[kMapCells], mayChange[kMapCells];
  for (int cell = 0; cell < kMapCells; ++cell) {
    kinds[cell] = static_cast<uint8_t>(TerrainKind(T[cell]));
  }
  for (int y = 0; y < kMapSide - 1; ++y) {
    const RowsAround rows(y);
    const uint8_t* const own = kinds + rows.row;
    const PaddedRow south(kinds + rows.south);
    for (int x = 0; x < kMapSide - 1; ++x) {
      const uint8_t below = south.cells[x + 1];
      mayChange[rows.row + x] =
          (own[x + 1] == below) & (south.cells[x] == below) & (south.cells[x + 2] == below);
    }
    mayChange[rows.row + kMapSide - 1] = 1;
  }
  std::memset(mayChange + CellIndex(0, kMapSide - 1), 1, kMapSide);
  ForEachCell([](const Around& cell) {
    const int at = cell.Centre();
    if (!mayChange[at] || T[at] == TerrainKind(T[cell.At({0, -1})])) {
      return;  // it would take what it holds
    }
    const int kind = SharedNeighbourKind(cell);
    if (kind != 0) {
      T[at] = static_cast<uint8_t>(kind);
    }
  });
}

void SmoothAllHeights() {
  std::memset(P, 0, kMapCells);
  for (int y = 0; y < kMapSide; ++y) {
    SmoothRow(y);
  }
}

uint8_t SmoothCellHeight(int cell) {
  const int height = H[cell];
  if (TerrainKind(T[cell]) == 0) {
    return static_cast<uint8_t>(height);
  }
  const Around around(cell);
  int sum = 0;
  ForEachOffset(kCompassNeighbours, [&](const CellOffset& offset) { sum += H[around.At(offset)]; });
  return SmoothedHeight(height, sum, BoxRange(around));
}

void FixWaterEdges() {
  const uint8_t* const blockKinds = MeasureBlockKinds();  // only heights change here
  constexpr uint8_t kWaterAndEdge = 1u << 4 | 1u << 0;
  for (int cell = 0; cell < kMapCells; ++cell) {
    if ((blockKinds[cell] & kWaterAndEdge) == kWaterAndEdge) {
      SinkWaterEdge(Around(cell).Block());
    }
  }
}

void ChooseCellTiles() {
  BuildFirstTileTable();
  uint16_t state = MapGenState.GeneratorLcg;
  ForEachCell([&state](const Around& cell) {
    if (P[cell.Centre()] == 0) {
      ChooseTile(cell.Block(), state);
    }
  });
  MapGenState.GeneratorLcg = state;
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
  for (int cell = 0; cell < kMapCells; ++cell) {
    ApplyLimitFlagRule(cell);
  }
}

// Reads only heights and tiles and writes only the flag: the neighbourhoods are taken for
// the whole plane at once.
void MarkOpenWater() {
  static uint8_t heights[kMapCells], tiles[kMapCells];
  CombineBox(H, heights, OrBytes);
  CombineSquare(P, tiles, Square::kUpLeft, OrBytes);
  for (int cell = 0; cell < kMapCells; ++cell) {
    const uint8_t flag = (heights[cell] | tiles[cell]) == 0 ? kTerrainLimitFlag : 0;
    T[cell] = static_cast<uint8_t>((T[cell] & ~kTerrainLimitFlag) | flag);
  }
}

void ShadeCells(uint8_t mapType) {
  // The slopes first, row against row (0 marks a flat cell: a slope lights 28 at least);
  // then the flat cells in index order, which step the generator.
  static uint8_t slopeLights[kMapCells];
  for (int y = 0; y < kMapSide; ++y) {
    const RowsAround rows(y);
    const PaddedRow north(H + rows.north), south(H + rows.south);
    for (int x = 0; x < kMapSide; ++x) {
      const uint8_t northWest = north.cells[x], southEast = south.cells[x + 2];
      slopeLights[rows.row + x] = northWest == southEast ? 0 : SlopeLight(northWest, southEast);
    }
  }
  uint16_t flatNoise = 0;  // the generator's state, restarted from 0 and stepped on flat cells
  for (int cell = 0; cell < kMapCells; ++cell) {
    uint8_t light = slopeLights[cell];
    if (light == 0) {
      flatNoise = NextGeneratorState(flatNoise);
      light = static_cast<uint8_t>(28 + flatNoise % 9);
    }
    MapShadePlane[cell] = ShadeForMapType(light, mapType);
  }
  MapGenState.GeneratorLcg = flatNoise;
}

uint8_t SlopeLight(uint8_t northWestHeight, uint8_t southEastHeight) {
  // The slope is taken as a signed byte: a drop of 100 reads as -124 and lights as 28.
  const int8_t slope = static_cast<int8_t>(northWestHeight - southEastHeight + 32);
  return static_cast<uint8_t>(slope < 28   ? 28 + (slope & 3)
                              : slope > 40 ? 40 + (slope & 7)
                                           : slope);
}

void ApplyLimitFlagRule(int cell) {
  if (MapLimitPlane[cell] > H[cell]) {
    T[cell] = static_cast<uint8_t>(T[cell] & ~kTerrainLimitFlag);
  } else {
    MapLimitPlane[cell] = static_cast<uint8_t>(H[cell] - 1);
    T[cell] |= kTerrainLimitFlag;
  }
}
