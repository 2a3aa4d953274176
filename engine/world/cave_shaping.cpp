// The effects that reshape caves, between the floor (MapHeightPlane) and the ceiling
// (MapLimitPlane): the tunnel borer, the room carver, the pillar, the stalactite and
// stalagmite, and the cave-in that closes in bands round a bubble kept about each wizard.
#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_cells.h"
#include "engine/shell/core/map_planes.h"
#include "engine/world/collisions.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/terrain_effects.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"

namespace {

// Bit 3 of a terrain cell. CloseBandCell sets it where the floor has reached the ceiling and
// clears it where space remains.
constexpr uint8_t kTerrainClosed = 0x08;
constexpr uint8_t kLandTile = 1;
// Used as (terrain & this) | 1. That clears bits 1 and 2 and sets bit 0, while the other bits, the
// closed bit among them, stay as they were.
constexpr uint8_t kClearKindBits1And2 = static_cast<uint8_t>(~0x06);
constexpr uint8_t kLowFourBits = 0x0F;
// The cap on every floor and ceiling level written here, one below the byte maximum.
constexpr int kHighestLevel = 254;
constexpr int kLargestRadius = 128;

// Reads the sine table 512 entries ahead of the masked angle.
int Cosine(int angle) { return SineTable[(angle & kAngleMask) + 512]; }
bool Closed(int cell) { return (MapTerrainPlane[cell] & kTerrainClosed) != 0; }

// The distance from the thing's fine position to the top-left corner of cell (x, y), at 256 fine
// units per cell. The shape and band walks test cells by this corner distance.
uint32_t CornerDistance(const Thing* thing, int x, int y) {
  return EffectDistance(x * 256 - thing->array_0x4C_76.x, y * 256 - thing->array_0x4C_76.y);
}

// The open cells along a cave's new edge become plain ground.
void OpenBorderCell(int x, int y, bool landTile) {
  // Only closed cells change; an open cell on the border stays as it is.
  const int cell = CellIndex(x, y);
  if (!Closed(cell)) {
    return;
  }
  if (landTile) {
    MapTilePlane[cell] = kLandTile;
  }
  MapTerrainPlane[cell] = static_cast<uint8_t>((MapTerrainPlane[cell] & kClearKindBits1And2) | 1);
  ReTileRectProtected(cell, cell);
}

// Walks the edges of the w × h rectangle whose top-left is (x0, y0). The top and left edges also
// get the land tile; the bottom edge at y0 + h and the right edge at x0 + w keep their tiles.
// Callers pass a square one cell wider on each side, so this marks the ring just outside the dug
// area.
void MarkCaveBorder(int x0, int y0, int w, int h) {
  for (int i = 0; i < w; ++i) {
    OpenBorderCell(x0 + i, y0, true);
    OpenBorderCell(x0 + i, y0 + h, false);
  }
  for (int j = 0; j < h; ++j) {
    OpenBorderCell(x0, y0 + j, true);
    OpenBorderCell(x0 + w, y0 + j, false);
  }
}

// The floor only goes down here; a target at or above the current height leaves the cell alone.
void LowerFloorTo(int x, int y, int target, bool rock) {
  if (target < MapHeightPlane[CellIndex(x, y)]) {
    SetCellHeight(x, y, static_cast<int16_t>(target), rock, true);
  }
}
// The ceiling only goes up; callers cap the target at 254 before the byte store.
void RaiseCeilingTo(int cell, int target) {
  if (MapLimitPlane[cell] < target) {
    MapLimitPlane[cell] = static_cast<uint8_t>(target);
  }
}

// --- Tunnel ---

constexpr int kTunnelStep = 85;
// The ring size of the mid-level queue. The level for step k sits in slot k % 32 until step k has
// been bored, and then that slot is refilled with step k + 32.
constexpr int kSamplesAhead = 32;

// The mid level between floor and ceiling at the cells ahead of the borer, read before its
// discs reach them.
class MidLevelQueue {
 public:
  // Point(k) lies 85 × k fine units from the start along direction. Level(k) is valid only after
  // Sample(k) and before Sample(k + 32); UpdateCaveTunnel keeps this by sampling 0..31 first and
  // refilling after each disc.
  MidLevelQueue(const Axis3D& start, uint16_t direction) : start_(start), direction_(direction) {}
  void Sample(int k) { levels_[k % kSamplesAhead] = LevelAt(k); }
  int Level(int k) const { return levels_[k % kSamplesAhead]; }
  Axis3D Point(int k) const { return StepAlong(start_, direction_, kTunnelStep * k); }

 private:
  int LevelAt(int k) const {
    const int cell = PositionCell(Point(k));
    // Example: floor 40 and ceiling 100 give 70; any sum above 509 is capped at 254.
    return std::min((MapLimitPlane[cell] + MapHeightPlane[cell]) / 2, kHighestLevel);
  }
  Axis3D start_;
  uint16_t direction_;
  std::array<int, kSamplesAhead> levels_{};
};

// Folds a cell difference into −128..127, so a disc that crosses the map's edge still measures
// short distances: 2 − 250 = −248 becomes 8.
int Wrapped(int d) { return static_cast<int8_t>(static_cast<uint8_t>(d)); }

// The radius is in fine units, and the square walked is extent cells wide: radius 512 gives (1024
// + 128) >> 8 = 4 cells. Each cell within the radius gets a vertical half-chord sqrt(r² − d²),
// divided by 32 to make height levels. The floor then drops to mid − chord and the ceiling rises
// to mid + chord. At the centre of a 512 disc with mid 70, that is floor 54 and ceiling 86.
void BoreDisc(int centreX, int centreY, int radius, int mid) {
  const int extent = (2 * radius + 128) >> 8;
  const int x0 = centreX - extent / 2, y0 = centreY - extent / 2;
  const int64_t r2 = static_cast<int64_t>(radius) * radius;
  for (int j = 0; j < extent; ++j) {
    for (int i = 0; i < extent; ++i) {
      const int x = x0 + i, y = y0 + j;
      const int64_t dx = 256 * Wrapped(x - centreX), dy = 256 * Wrapped(y - centreY);
      if (dx * dx + dy * dy > r2) {
        continue;
      }
      // The test above keeps r² − d² non-negative, so the unsigned square root is well formed.
      const int half = static_cast<int>(IntegerSqrt(static_cast<uint32_t>(r2 - dx * dx - dy * dy)));
      LowerFloorTo(x, y, std::clamp(mid - half / 32, 0, kHighestLevel), false);
      RaiseCeilingTo(CellIndex(x, y), std::min(mid + half / 32, kHighestLevel));
    }
  }
  // The clearance rule runs as a second pass, after every cell of the square has its new floor and
  // ceiling.
  for (int j = 0; j < extent; ++j) {
    for (int i = 0; i < extent; ++i) {
      CeilingClearanceRule(CellIndex(x0 + i, y0 + j));
    }
  }
  MarkCaveBorder(x0 - 1, y0 - 1, extent + 1, extent + 1);
}

// --- Pillar and formations ---

constexpr uint8_t kShapeStart = 0;
// The states of the pillar and formation updates, kept in byte_0x46_70. Start measures the site,
// growing moves the rock one step each turn, and done zeroes the life so that the next turn ends
// the thing.
constexpr uint8_t kShapeGrowing = 1;
constexpr uint8_t kShapeDone = 2;
// A formation of this model hangs from the ceiling; any other model grows up from the floor.
constexpr uint8_t kStalactite = 84;

struct ShapeSquare {
  GridPoint centre;
  int radius;  // cells
};

// mend: a save may hold any radius; up to 65,535 walked billions of cells. At most 128.
ShapeSquare SquareOfShape(const Thing* thing) {
  return {NearestGridPoint(thing), std::min<int>(thing->axis_0x9A_154x.x, kLargestRadius)};
}

template <typename Visit>
void ForEachShapeCell(const Thing* thing, const ShapeSquare& s, Visit visit) {
  // Walks the 2r × 2r square that starts r cells above and to the left of the centre. It visits
  // the cells whose corner lies closer than r × 256 fine units; with r = 2, that is a 4 × 4 square
  // cut to a disc of 512.
  for (int j = 0; j < 2 * s.radius; ++j) {
    for (int i = 0; i < 2 * s.radius; ++i) {
      const int x = s.centre.x - s.radius + i, y = s.centre.y - s.radius + j;
      const int distance = static_cast<int>(CornerDistance(thing, x, y));
      if (distance < s.radius * 256) {
        visit(x, y, CellIndex(x, y), distance);
      }
    }
  }
}

uint8_t BorderMin(const ShapeSquare& s, const uint8_t* plane) {
  return RectBorderMin(s.centre.x - s.radius, s.centre.y - s.radius, 2 * s.radius, 2 * s.radius,
                       plane);
}
uint8_t BorderMax(const ShapeSquare& s, const uint8_t* plane) {
  return RectBorderMax(s.centre.x - s.radius, s.centre.y - s.radius, 2 * s.radius, 2 * s.radius,
                       plane);
}

// Moves the floor 1/life of the way to the target, so as life counts down, the last turn (life 1)
// closes the whole gap: height 40, target 100, life 4 gives 55. A target below the current height
// changes nothing.
void RaiseFloorStep(int x, int y, int target, int32_t life, bool rock) {
  const int height = MapHeightPlane[CellIndex(x, y)];
  const int next = height + (target - height) / life;
  if (next > height) {
    SetCellHeight(x, y, static_cast<int16_t>(next), rock, true);
  }
}
// The ceiling's mirror of RaiseFloorStep: ceiling 120, target 60, life 3 gives 100. A ceiling at
// or below the target stays put.
void LowerCeilingStep(int cell, int target, int32_t life) {
  const int ceiling = MapLimitPlane[cell];
  if (ceiling > target) {
    MapLimitPlane[cell] = static_cast<uint8_t>(ceiling - (ceiling - target) / life);
  }
}

// Life := life - 1; true (and dead) at 0 or less.
bool ShapeLifeOver(Thing* thing) {
  thing->dword_0x8 = WrappingAdd(thing->dword_0x8, -1);
  // Callers return as soon as this is true, so the life they then divide by is never below 1.
  if (thing->dword_0x8 <= 0) {
    MarkThingDead(thing);
    return true;
  }
  return false;
}

// --- Cave-in ---

constexpr uint8_t kCaveInStart = 0;
// The cave-in states, kept in byte_0x46_70. Start measures the site, bands closes the bands one
// step per turn, and over ends the thing on its next update.
constexpr uint8_t kCaveInBands = 2;
constexpr uint8_t kCaveInOver = 3;
// Band k reaches size + 2k cells from the centre, and starts 68 progress units after band k − 1.
constexpr int kBands = 6;
constexpr uint32_t kBubble = 409600;  // 640 squared
constexpr unsigned kPuffState = 13;

// The half size in cells of the first band, chosen by dword_0x4: 1 gives 5, 2 gives 7, and any
// other value gives 3.
int CaveInSize(const Thing* caveIn) {
  switch (caveIn->dword_0x4) {
    case 1:
      return 5;
    case 2:
      return 7;
    default:
      return 3;
  }
}

// Keeps a bubble of space round each living wizard within 640 of the cell's corner.
void KeepWizardBubbles(int x, int y, int cell) {
  // Only things of class 3, model 0 in the living players list count. The bubble's vertical half
  // size is sqrt(640² − d²)/32 levels, which is 20 at the wizard's own spot. So a wizard at level
  // 50 keeps the floor there at or below 30 and the ceiling at or above 70.
  ForEachInList(TurnThingLists[kTurnListLivingPlayers], [&](const Thing* wizard) {
    if (wizard->type_0x3F_63 != 3 || wizard->subtype_0x40_64 != 0) {
      return;
    }
    const int dx = AsSigned(static_cast<uint16_t>(wizard->array_0x4C_76.x - x * 256));
    const int dy = AsSigned(static_cast<uint16_t>(wizard->array_0x4C_76.y - y * 256));
    const uint32_t d2 = static_cast<uint32_t>(dx * dx) + static_cast<uint32_t>(dy * dy);
    if (d2 > kBubble) {
      return;
    }
    const int half = static_cast<int>(IntegerSqrt(kBubble - d2)) / 32;
    const int level = wizard->array_0x4C_76.z >> 5;
    LowerFloorTo(x, y, std::clamp(level - half, 0, kHighestLevel), false);
    RaiseCeilingTo(cell, std::clamp(level + half, 0, kHighestLevel));
  });
}

// Inside the band [inner, outer), f is the product of three parts: the amplitude, (top − base) >>
// 1 plus top − base, a weight from the cosine of the distance scaled so outer maps to 1024, and
// the band's fold. The floor rises by f >> 18, while the ceiling drops by f >> 16, four times as
// much. Every visited cell, inside the band or not, then stays open while its floor is below its
// ceiling; otherwise its ceiling is set to the floor and it is closed.
void CloseBandCell(const Thing* caveIn, int x, int y, int inner, int outer, int64_t fold) {
  const int cell = CellIndex(x, y);
  const int distance = static_cast<int>(CornerDistance(caveIn, x, y));
  if (distance >= inner && distance < outer) {
    const int top = caveIn->array_0x4C_76.z, base = caveIn->axis_0x9A_154x.z;
    const int amplitude = ((top - base) >> 1) - base + top;
    const int64_t weight = (static_cast<int64_t>(Cosine(distance * 1024 / outer)) + 65536) >> 1;
    const int64_t f = ((weight * amplitude) >> 16) * fold;
    const int64_t ground = base + (f >> 18);
    if (MapHeightPlane[cell] < ground) {
      SetCellHeight(x, y, static_cast<int16_t>(ground), true, true);
    }
    const int64_t ceiling = std::max<int64_t>(top - (f >> 16), 0);
    if (MapLimitPlane[cell] > ceiling) {
      MapLimitPlane[cell] = static_cast<uint8_t>(ceiling);
    }
    KeepWizardBubbles(x, y, cell);
  }
  if (MapHeightPlane[cell] < MapLimitPlane[cell]) {
    MapTerrainPlane[cell] &= static_cast<uint8_t>(~kTerrainClosed);
  } else {
    MapLimitPlane[cell] = MapHeightPlane[cell];
    MapTerrainPlane[cell] |= kTerrainClosed;
  }
}

void ThrowDust(Thing* caveIn, int size, int lastCell) {
  // The dust ring's radius follows the size: size 3 gives 0, lifted to 256; size 5 gives 512; size
  // 7 gives 1024.
  const int reach = std::clamp((size - 3) * 256, 256, 8192);
  // Angles 0, 28, ..., 2044 make 74 puffs; a failed creation only skips that one puff.
  for (int angle = 0; angle <= 2044; angle += 28) {
    SpawnPosition = StepAlong(caveIn->array_0x4C_76, static_cast<uint16_t>(angle), reach);
    Thing* puff = CreateFromCreationRow(10, kPuffState, SpawnPosition);
    if (puff == nullptr) {
      continue;
    }
    puff->word_0x1C_28 = static_cast<uint16_t>(angle);
    puff->word_0x86_134 = 512;
    Axis3D at = puff->array_0x4C_76;
    // The puff is placed at the floor height of the last cell the band walk visited.
    at.z = static_cast<uint16_t>(32 * MapHeightPlane[lastCell]);
    MoveEffect(puff, at);
  }
}

void CloseBands(Thing* caveIn) {
  const int size = CaveInSize(caveIn), square = size + 12;
  const GridPoint centre = NearestGridPoint(caveIn);
  const int progress = AsSigned(caveIn->word_0x2C_44);
  int previous = 0;
  int lastCell = CellIndex(centre.x, centre.y);
  for (int k = 0; k < kBands; ++k) {
    const int f = size + 2 * k;
    // Each band's inner edge is four cells inside the previous band's outer edge, clamped to
    // 0..square × 256. Size 3 gives bands of 0–768, 0–1280, 256–1792 and so on.
    const int inner = std::min(std::max(previous - 1024, 0), square * 256);
    const int outer = f * 256;
    // Band k runs while q is within 0..511, and fold follows q through the cosine. Example: on the
    // first call, at progress 227, band 0 is at q 226, band 3 at q 22, and band 4 at −46, so it
    // has not started yet.
    const int q = progress - 1 - 68 * k;
    previous = outer;
    if (q < 0 || q > 511) {
      continue;
    }
    const int64_t fold = 65536 - Cosine(q);
    for (int j = 0; j < 2 * f; ++j) {
      for (int i = 0; i < 2 * f; ++i) {
        const int x = centre.x - f + i, y = centre.y - f + j;
        CloseBandCell(caveIn, x, y, inner, outer, fold);
        lastCell = CellIndex(x, y);
      }
    }
  }
  // The word_0x36_54 flag makes the dust fly only once, on the first call past progress 455. From
  // a start of 227, that is the twelfth call, at 469.
  if (caveIn->word_0x36_54 == 0 && progress > 455) {
    caveIn->word_0x36_54 = 1;
    ThrowDust(caveIn, size, lastCell);
  }
  caveIn->dword_0x8 = WrappingAdd(caveIn->dword_0x8, 4);
  // Progress climbs 22 per call. From 227, the call at 1019 is the 37th and last, after which the
  // next update removes the cave-in.
  caveIn->word_0x2C_44 = static_cast<uint16_t>(progress + 22);
  if (progress + 22 > 1024) {
    caveIn->byte_0x46_70 = kCaveInOver;
  }
}

}  // namespace

// Bores from the position toward axis_0x9A_154x, one disc per 85 fine units, and dies the same
// turn; a distance under 85 bores nothing. The code's bits above the low four set the start
// radius, 16 × ((code & ~0xF) + 32), and its low four set the end radius, (low + 2) × 256: code
// 0x23 gives 1024 and 1280. Disc k gets start + k × ((end − start) / steps), so the last disc, k =
// steps − 1, stays one step short of the end radius.
void UpdateCaveTunnel(Thing* thing) {
  const Axis3D& at = thing->array_0x4C_76;
  const int dx = AsSigned(static_cast<uint16_t>(thing->axis_0x9A_154x.x - at.x));
  const int dy = AsSigned(static_cast<uint16_t>(thing->axis_0x9A_154x.y - at.y));
  const int steps = static_cast<int>(EffectDistance(dx, dy)) / kTunnelStep;
  if (steps > 0) {
    const int code = static_cast<int8_t>(thing->byte_0x46_70);
    const int startRadius = 16 * ((code & ~0xF) + 32);
    const int endRadius = ((code & 0x0F) + 2) * 256;
    MidLevelQueue queue(at, VectorAngle(static_cast<int16_t>(dx), static_cast<int16_t>(dy)));
    for (int k = 0; k < kSamplesAhead; ++k) {
      queue.Sample(k);
    }
    for (int k = 0; k < steps; ++k) {
      const Axis3D point = queue.Point(k);
      BoreDisc(point.x >> 8, point.y >> 8, (endRadius - startRadius) / steps * k + startRadius,
               queue.Level(k));
      queue.Sample(k + kSamplesAhead);
    }
  }
  MarkThingDead(thing);
}

// Digs a 2·hx × 2·hy box around the position in a single turn. Floors above low are cut to low,
// and ceilings below high are raised to high. Low and high are the floor's border minimum and
// maximum, pushed apart by depth = 3 × byte_0x46_70. Example: border floors of 60 to 90 with byte
// 5 give a floor of 45 and a ceiling of at least 105.
void UpdateCaveRoom(Thing* thing) {
  const int hx = thing->byte_0x43_67, hy = thing->byte_0x44_68;
  const int depth = 3 * static_cast<int8_t>(thing->byte_0x46_70);
  const int x0 = (thing->array_0x4C_76.x >> 8) - hx, y0 = (thing->array_0x4C_76.y >> 8) - hy;
  const int low = std::min(
      std::max(RectBorderMin(x0, y0, 2 * hy, 2 * hx, MapHeightPlane) - depth, 0), kHighestLevel);
  const int high =
      std::min(RectBorderMax(x0, y0, 2 * hy, 2 * hx, MapHeightPlane) + depth, kHighestLevel);
  for (int j = 0; j < 2 * hy; ++j) {
    for (int i = 0; i < 2 * hx; ++i) {
      const int cell = CellIndex(x0 + i, y0 + j);
      // A cut cell showing water gets terrain kind 1, and a cell cut to 0 loses its low four
      // terrain bits, before its tiles are redrawn.
      if (MapHeightPlane[cell] > low) {
        MapHeightPlane[cell] = static_cast<uint8_t>(low);
        if (IsWaterTile(MapTilePlane[cell])) {
          MapTerrainPlane[cell] =
              static_cast<uint8_t>((MapTerrainPlane[cell] & kClearKindBits1And2) | 1);
        }
        if (low == 0) {
          MapTerrainPlane[cell] &= static_cast<uint8_t>(~kLowFourBits);
        }
        ReTileRect(cell, cell);
      }
      RaiseCeilingTo(cell, high);
      CeilingClearanceRule(cell);
    }
  }
  MarkCaveBorder(x0 - 1, y0 - 1, 2 * hx + 1, 2 * hy + 1);
  RoughenLimitRect(x0, y0, 2 * hx, 2 * hy);
  MarkThingDead(thing);
}

// The start turn keeps the lowest border floor in array_0x4C_76.z and the highest border ceiling
// in axis_0x9A_154x.z; from then on, those fields hold levels, not a position. While growing,
// floor and ceiling close toward each other by the profile's bulge, set as rock only within three
// quarters of the radius. The growing state ends only when the life runs out.
void UpdateCavePillar(Thing* thing) {
  if (ShapeLifeOver(thing)) {
    return;
  }
  const ShapeSquare square = SquareOfShape(thing);
  switch (thing->byte_0x46_70) {
    case kShapeStart: {
      const int floor = BorderMin(square, MapHeightPlane);
      const int ceiling = BorderMax(square, MapLimitPlane);
      thing->array_0x4C_76.z = static_cast<uint16_t>(floor);
      thing->axis_0x9A_154x.z = static_cast<uint16_t>(ceiling);
      thing->byte_0x46_70 = ceiling - floor >= 1 ? kShapeGrowing : kShapeDone;
      break;
    }
    case kShapeGrowing: {
      const int floor = thing->array_0x4C_76.z, ceiling = thing->axis_0x9A_154x.z;
      const int32_t life = thing->dword_0x8;
      ForEachShapeCell(thing, square, [&](int x, int y, int cell, int distance) {
        const int bulge = RaisedCosineProfile(ceiling - floor, distance, square.radius * 256);
        RaiseFloorStep(x, y, std::min(floor + bulge, kHighestLevel), life,
                       distance <= square.radius * 192);
        LowerCeilingStep(cell, std::max(ceiling - bulge, 0), life);
        MarkCellClosedByHeight(cell);
      });
      break;
    }
    case kShapeDone:
      thing->dword_0x8 = 0;
      break;
    default:
      break;
  }
}

// The start turn picks the base (the ceiling for a stalactite, the floor otherwise) and the free
// room beyond it, less one level. The tip's distance comes from array_0x4C_76.z as percent × room
// × 51 / 256, or, when that field is 0, a seeded value below room: percent 3 with room 40 gives
// 23. The base is then kept in axis_0x9A_154x.z and the tip in array_0x4C_76.z.
void UpdateCaveFormation(Thing* thing) {
  if (ShapeLifeOver(thing)) {
    return;
  }
  const ShapeSquare square = SquareOfShape(thing);
  const bool hanging = thing->subtype_0x40_64 == kStalactite;
  switch (thing->byte_0x46_70) {
    case kShapeStart: {
      const int from =
          hanging ? BorderMax(square, MapLimitPlane) : BorderMin(square, MapHeightPlane);
      const int room = hanging ? from - BorderMax(square, MapHeightPlane) - 1
                               : BorderMin(square, MapLimitPlane) - from - 1;
      if (room < 1) {
        thing->byte_0x46_70 = kShapeDone;
        break;
      }
      const int percent = thing->array_0x4C_76.z;
      const int amount = percent != 0 ? percent * room * 51 / 256 : StepThingSeed(thing) % room;
      thing->axis_0x9A_154x.z = static_cast<uint16_t>(from);
      thing->array_0x4C_76.z = static_cast<uint16_t>(hanging ? from - amount : from + amount);
      thing->byte_0x46_70 = kShapeGrowing;
      break;
    }
    case kShapeGrowing: {
      const int tip = thing->array_0x4C_76.z, base = thing->axis_0x9A_154x.z;
      const int32_t life = thing->dword_0x8;
      ForEachShapeCell(thing, square, [&](int x, int y, int cell, int distance) {
        const int bulge = RaisedCosineProfile(std::abs(tip - base), distance, square.radius * 256);
        if (hanging) {
          LowerCeilingStep(cell, std::max(base - bulge, 0), life);
        } else {
          RaiseFloorStep(x, y, std::min(base + bulge, kHighestLevel), life,
                         distance <= square.radius * 192);
        }
        CeilingClearanceRule(cell);
      });
      break;
    }
    case kShapeDone:
      // Only the hanging form roughens the ceiling when it is done.
      if (hanging) {
        RoughenLimitRect(square.centre.x - square.radius, square.centre.y - square.radius,
                         2 * square.radius, 2 * square.radius);
      }
      thing->dword_0x8 = 0;
      break;
    default:
      break;
  }
}

// The start turn measures a box reaching size + 12 cells each way. It stores the highest border
// ceiling as top in array_0x4C_76.z and the lowest border floor as base in axis_0x9A_154x.z. It
// then sets life 40 and progress 227, clears the dust flag, and closes the first bands in that
// same turn.
void UpdateCaveIn(Thing* thing) {
  switch (thing->byte_0x46_70) {
    case kCaveInStart: {
      const int size = CaveInSize(thing), square = size + 12;
      const GridPoint centre = NearestGridPoint(thing);
      const int x0 = centre.x - square, y0 = centre.y - square;
      thing->array_0x4C_76.z = RectBorderMax(x0, y0, 2 * square, 2 * square, MapLimitPlane);
      thing->axis_0x9A_154x.z = RectBorderMin(x0, y0, 2 * square, 2 * square, MapHeightPlane);
      thing->dword_0x8 = 40;
      thing->word_0x2C_44 = 227;
      thing->word_0x36_54 = 0;
      thing->byte_0x46_70 = kCaveInBands;
      CloseBands(thing);
      break;
    }
    case kCaveInBands:
      CloseBands(thing);
      break;
    case kCaveInOver:
      MarkThingDead(thing);
      break;
    default:
      break;
  }
}
