// Wall following: a computer wizard that meets cells of tile 8 moves along them on axis
// headings, wall on its right (side 0) or left (side 1), until a corner opens toward a clear
// line to its target, and then flies freely for five turns before probing again.
#include <cstdlib>

#include "engine/actors/ai/computer_wizards.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/player_records.h"

namespace {

// Only cells whose tile-plane value equals this count as wall; every other value is open ground.
inline constexpr uint8_t kWallTile = 8;
inline constexpr int kTrialSteps = 40;

// Per side, indexed by the wall mask (bit 1 N, 2 E, 4 S, 8 W).
constexpr uint16_t kHeadings[2][16] = {
    {0, 1536, 0, 1536, 512, 1536, 0, 0, 1024, 1024, 1536, 1024, 512, 0, 0, 0},
    {1024, 512, 1024, 1024, 1536, 512, 1536, 1024, 0, 512, 512, 1024, 0, 0, 0, 0}};
constexpr int8_t kColumnSteps[2][16] = {{0, -1, 0, -1, 1, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0},
                                        {0, 1, 0, 0, -1, 1, -1, 0, 0, 1, 1, 0, 0, 0, 0, 0}};
constexpr int8_t kRowSteps[2][16] = {{0, 0, -1, 0, 0, 0, -1, -1, 1, 1, 0, 1, 0, 0, 0, 0},
                                     {0, 0, 1, 1, 0, 0, 0, 1, -1, 0, 0, 1, -1, 0, 0, 0}};

// The plane is 256 by 256, row-major, and masking both coordinates to 8 bits wraps the map: column
// -1 reads column 255 and column 256 reads column 0.
bool IsWall(int column, int row) {
  return MapTilePlane[(row & 0xFF) * 256 + (column & 0xFF)] == kWallTile;
}

struct CornerRule {
  uint8_t previous[2];
  int8_t column;
  int8_t row;
  uint8_t mask;
};
// Per side: the previous masks, the diagonal that must be a wall and the resulting mask.
constexpr CornerRule kCorners[2][4] = {
    {{{1, 3}, 1, -1, 2}, {{2, 6}, 1, 1, 4}, {{4, 4}, -1, 1, 8}, {{8, 9}, -1, -1, 1}},
    {{{1, 9}, -1, -1, 8}, {{2, 3}, 1, -1, 1}, {{4, 6}, 1, 1, 2}, {{8, 12}, -1, 1, 4}}};

// Mode 0 probes for walls, 1 and 2 follow a wall on side 0 or side 1, and 3 to 8 count the free
// flight down before it returns to 0.
uint8_t& Mode(Thing* wizard) { return wizard->dword_0xA4_164x->str_611_byte_0x45E_1118; }

// Only the low four bits index the tables, so a mask's kWallCorner bit is ignored; the 8-bit casts
// wrap the cell at the map edge, and a zero delta pair, as for mask 0, leaves it in place.
MapCell Step(MapCell cell, int side, uint8_t mask) {
  return {static_cast<uint8_t>(cell.column + kColumnSteps[side][mask & 15]),
          static_cast<uint8_t>(cell.row + kRowSteps[side][mask & 15])};
}

// Each step moves by the current mask and then re-reads the walls at the new cell with that mask
// as the previous one, so the walk turns corners through the same rules as the live following.
MapCell TrialWalk(MapCell cell, uint8_t mask, int side) {
  for (int step = 0; step < kTrialSteps; ++step) {
    cell = Step(cell, side, mask);
    mask = static_cast<uint8_t>(AiWallWalkStep(cell, mask, side));
  }
  return cell;
}

// The product of the row and column gaps, without wrapping: 0 when the cell shares a row or column
// with the target; end (5,9) against target (8,10) gives 1 × 3 = 3.
int Spread(MapCell a, MapCell target) {
  return std::abs(a.row - target.row) * std::abs(a.column - target.column);
}

}  // namespace

MapCell CellOf(const Axis3D& position) {
  return {static_cast<uint8_t>(position.x >> 8), static_cast<uint8_t>(position.y >> 8)};
}

// North is tested before south, so walls on both sides give bit 1; side 0 prefers the west wall
// and side 1 the east, so the two sides can report different masks at one cell.
uint16_t AiWallWalkStep(MapCell cell, uint8_t previousMask, int side) {
  const int c = cell.column, r = cell.row;
  uint16_t mask = IsWall(c, r - 1) ? 1 : (IsWall(c, r + 1) ? 4 : 0);
  const bool west = IsWall(c - 1, r), east = IsWall(c + 1, r);
  if (side == 0) {
    mask |= west ? 8 : (east ? 2 : 0);
  } else {
    mask |= east ? 2 : (west ? 8 : 0);
  }
  if (mask != 0) {
    return mask;
  }
  // Corners are consulted only when no orthogonal neighbour is wall. Example, side 0: previous
  // mask 1 and the cell at column + 1, row - 1 is wall, so the result is kWallCorner | 2.
  for (const CornerRule& rule : kCorners[side]) {
    if ((previousMask == rule.previous[0] || previousMask == rule.previous[1]) &&
        IsWall(c + rule.column, r + rule.row)) {
      return kWallCorner | rule.mask;
    }
  }
  return 0;
}

uint16_t AiWallMask(Thing* wizard, int side) {
  return AiWallWalkStep(CellOf(wizard->array_0x4C_76),
                        wizard->dword_0xA4_164x->str_611_byte_0x45E_1119, side);
}

// Returns 0 for a clear line, 1 when the start cell is wall, and otherwise the number of moves to
// the first wall plus one, so a wall on the first move gives 2.
int AiWallOnLine(MapCell from, MapCell to) {
  if (IsWall(from.column, from.row)) {
    return 1;
  }
  // The map wraps: the line runs the shorter way round.
  const int columns = static_cast<int8_t>(to.column - from.column);
  // Rows wrap like columns: the 8-bit cast takes the shorter way round, so going from row 250 to
  // row 4 gives +10, not -246.
  const int rows = static_cast<int8_t>(to.row - from.row);
  const bool alongColumns = 2 * std::abs(rows) < 2 * std::abs(columns);
  uint8_t& major = alongColumns ? from.column : from.row;
  uint8_t& minor = alongColumns ? from.row : from.column;
  const uint8_t end = alongColumns ? to.column : to.row;
  const int majorDelta = alongColumns ? columns : rows, minorDelta = alongColumns ? rows : columns;
  const int a = std::abs(majorDelta), b = std::abs(minorDelta);
  const int majorSign = majorDelta < 0 ? -1 : 1, minorSign = minorDelta < 0 ? -1 : 1;
  // Bresenham stepping over the aliased copy of `from`: the major coordinate moves on every step,
  // the minor one only while error is non-negative. From (10,10) to (13,11): a = 3, b = 1, error
  // starts at -1, and the cells checked are (11,10), (12,11) and (13,11), the target cell
  // included.
  int16_t error = static_cast<int16_t>(2 * b - a);
  for (int steps = 1; major != end; ++steps) {
    if (error >= 0) {
      minor = static_cast<uint8_t>(minor + minorSign);
      error = static_cast<int16_t>(error + 2 * b - 2 * a);
    } else {
      error = static_cast<int16_t>(error + 2 * b);
    }
    major = static_cast<uint8_t>(major + majorSign);
    if (IsWall(from.column, from.row)) {
      return steps + 1;
    }
  }
  return 0;
}

int AiProbePath(Thing* wizard) {
  uint8_t& mode = Mode(wizard);
  const MapCell at = CellOf(wizard->array_0x4C_76);
  const MapCell target = CellOf(ThingAtIndex(wizard->word_0x96_150).array_0x4C_76);
  if (mode == 1 || mode == 2) {
    if (!(AiWallMask(wizard, mode - 1) & kWallCorner) || AiWallOnLine(at, target) != 0) {
      return mode;
    }
    mode = 3;
    return 3;
  }
  if (mode != 0) {
    return 0;
  }
  const uint8_t right = static_cast<uint8_t>(AiWallMask(wizard, 0));
  const uint8_t left = static_cast<uint8_t>(AiWallMask(wizard, 1));
  if (right == 0 && left == 0) {
    return 0;
  }
  if (left == 0) {
    mode = 1;
  } else if (right == 0) {
    mode = 2;
  } else {
    // Both sides report a wall: each is walked 40 steps, and the side whose end cell has the
    // smaller Spread to the target wins; a tie keeps side 0.
    const MapCell endRight = TrialWalk(at, right, 0), endLeft = TrialWalk(at, left, 1);
    mode = Spread(endLeft, target) < Spread(endRight, target) ? 2 : 1;
  }
  return mode;
}

bool AiAvoidObstacles(Thing* wizard) {
  WizardRecord& record = *wizard->dword_0xA4_164x;
  uint8_t& mode = Mode(wizard);
  // The free flight runs from 4 to 8 and then resets to 0, so five calls pass without steering
  // before probing resumes.
  if (mode >= 3) {
    mode = mode <= 7 ? mode + 1 : 0;
    return false;
  }
  const int probe = AiProbePath(wizard);
  if (probe == 0) {
    mode = 0;
    return false;
  }
  if (probe == 3) {
    mode = 4;
    return false;
  }
  const int side = probe - 1;
  const uint8_t index = static_cast<uint8_t>(AiWallMask(wizard, side)) & 15;
  if (index == 0) {
    return false;
  }
  const uint16_t heading = kHeadings[side][index];
  const uint16_t previous = wizard->word_0x1C_28;
  wizard->word_0x1C_28 = heading;
  // This becomes the previous mask for the next AiWallMask, and through it for the corner rules.
  record.str_611_byte_0x45E_1119 = index;
  if (heading != previous) {
    wizard->word_0x82_130 = 0;
    record.speed_0xc_12 = 0;
    record.word_0xe_14 = 1;
  }
  wizard->word_0x20_32 = heading;
  return true;
}
