// Effects that build or break ground in lines and blocks: three wall builders, the land
// painter, the ridge traveller and the earthquake.
#include <algorithm>
#include <cstdint>

#include "engine/platform/platform.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_cells.h"
#include "engine/shell/core/map_planes.h"
#include "engine/world/collisions.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/ring_scan.h"
#include "engine/world/terrain_effects.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"

namespace {

constexpr uint8_t kWallTile = 8;
constexpr uint8_t kWallRise = 48;
constexpr int kLongestWall = 256;
constexpr uint8_t kKeepAboveKindBits = 0xF0;
constexpr uint8_t kLand = 1;
constexpr int16_t kSoundQuake = 10;

// Length and thickness of a wall; none when their 16-bit sum is 0.
struct WallSize {
  int length;
  int thickness;
  int rows;  // length + thickness, the rows of the north and south walls
};

// mend: a save may hold any length and thickness; up to 65,535 of each looped billions of
// times over the same cells. Past the zero test each is at most 256 (the map's width).
bool TakeWallSize(const Thing* wall, WallSize& size) {
  const int length = static_cast<int>(wall->dword_0x10_16 & 0xFFFF);
  const int thickness = static_cast<int>(static_cast<uint32_t>(wall->dword_0x8) & 0xFFFF);
  const int rows = (length + thickness) & 0xFFFF;
  if (rows == 0) {
    return false;
  }
  size = {std::min(length, kLongestWall), std::min(thickness, kLongestWall),
          std::min(rows, kLongestWall)};
  return true;
}

// The border of a wall: its tiles marked and the cell built on.
void MarkWallCell(int x, int y) {
  const int cell = CellIndex(x, y);
  MarkGridPointTiles(cell);
  MapTerrainPlane[cell] |= kTerrainBuiltOn;
}

// A tile-8 cell beside level water of its kind keeps its height; the others rise 48 (a byte
// add: 230 becomes 22, kept).
void RaiseWallCell(int x, int y) {
  const int cell = CellIndex(x, y);
  if (MapTilePlane[cell] != kWallTile || TileEightSlopeCheck(cell)) {
    MapHeightPlane[cell] = static_cast<uint8_t>(MapHeightPlane[cell] + kWallRise);
  }
  MarkGridPointTiles(cell);
}

// One row of a north or south wall: its two border cells and the thickness between them.
void BuildWallRow(int x0, int y, int thickness) {
  MarkWallCell(x0 - 1, y);
  for (int i = 0; i < thickness; ++i) {
    RaiseWallCell(x0 + i, y);
  }
  MarkWallCell(x0 + thickness, y);
}

// --- Earthquake ---

constexpr uint8_t kQuakeStart = 0;
constexpr uint8_t kQuakeRunning = 1;
constexpr uint8_t kQuakeDoubleShake = 2;
constexpr uint8_t kQuakeFinished = 3;
constexpr int kLargestQuakeRing = 15;
constexpr uint16_t kQuakeBoxHeight = 0x800;

void StartEarthquake(Thing* quake) {
  const int32_t maximum = quake->dword_0x4;
  quake->word_0x2C_44 = static_cast<uint16_t>(maximum / 8);
  quake->dword_0x10_16 = 0;
  quake->byte_0x46_70 = kQuakeRunning;
  // mend: a maximum life of 0 (a low spell value gives it) divided by zero; it does no damage.
  quake->word_0x2A_42 = maximum == 0 ? 0 : static_cast<uint16_t>(quake->word_0x2A_42 / maximum * 4);
}

void ShakeRings(const Thing* quake, int last, int delta) {
  const GridPoint centre = NearestGridPoint(quake);
  ForEachRingOffset(0, last, [&](const RingOffsetEntry& offset) {
    const int cell = RingScanCell(centre.x, centre.y, offset);
    MapHeightPlane[cell] = static_cast<uint8_t>(std::clamp(MapHeightPlane[cell] + delta, 0, 255));
  });
}

}  // namespace

void WallState_215110(Thing* thing) {
  WallSize size;
  if (TakeWallSize(thing, size)) {
    const GridPoint centre = NearestGridPoint(thing);
    for (int row = 0; row < size.rows; ++row) {
      BuildWallRow(centre.x, centre.y + 2 - row, size.thickness);
    }
  }
  MarkThingDead(thing);
}

void WallState_215000(Thing* thing) {
  WallSize size;
  if (TakeWallSize(thing, size)) {
    const GridPoint centre = NearestGridPoint(thing);
    const int x0 = ((centre.x + 1) & ~1) - size.thickness + 1;
    for (int row = 0; row < size.rows; ++row) {
      BuildWallRow(x0, centre.y + row, size.thickness);
    }
  }
  MarkThingDead(thing);
}

void WallState_215210(Thing* thing) {
  WallSize size;
  if (TakeWallSize(thing, size) && size.length != 0) {
    GridPoint centre = NearestGridPoint(thing);
    if ((centre.x + centre.y) & 1) {
      centre.x += 1;
    }
    for (int i = 0; i < size.length; ++i) {
      MarkWallCell(centre.x + i, centre.y - 1);
    }
    for (int row = 0; row < size.thickness; ++row) {
      for (int i = 0; i < size.length; ++i) {
        RaiseWallCell(centre.x + i, centre.y + row);
      }
    }
    for (int i = 0; i < size.length; ++i) {
      MarkWallCell(centre.x + i, centre.y + size.thickness);
    }
  }
  MarkThingDead(thing);
}

void LandLineState_2153F0(Thing* thing) {
  const int count = static_cast<int>(thing->dword_0x10_16 & 0xFFFF);
  GridPoint at = NearestGridPoint(thing);
  const int stepX = static_cast<int8_t>(thing->word_0x1C_28 & 0xFF);
  const int stepY = static_cast<int8_t>(thing->word_0x1E_30 & 0xFF);
  for (int k = 0; k < count; ++k) {
    const int cell = CellIndex(at.x, at.y);
    MapTerrainPlane[cell] =
        static_cast<uint8_t>((MapTerrainPlane[cell] & kKeepAboveKindBits) | kLand);
    ReTileRectProtected(cell, cell);
    at = {(at.x + stepX) & 255, (at.y + stepY) & 255};
  }
  MarkThingDead(thing);
}

void RidgeTravellerState_2162C0(Thing* thing) {
  if (LifeRanOut(thing)) {
    return;
  }
  if (OverOpenWater(thing)) {
    MarkThingDead(thing);
    return;
  }
  const uint16_t seed = StepThingSeed(thing);
  if (!AdjustHeightsAroundThing(thing, 1024, static_cast<int16_t>(seed % 15 + 10), false)) {
    ApplyAreaEffect(thing, 0, thing->word_0x2A_42);
    RequestThingSound(static_cast<uint16_t>(ThingIndex(thing)), -1, kSoundQuake);
  }
  if (thing->word_0x82_130 != 0) {
    MoveUnlinkedEffect(thing, StepAlong(thing->array_0x4C_76, thing->word_0x1C_28,
                                        static_cast<int16_t>(thing->word_0x82_130)));
  }
}

void UpdateEarthquake(Thing* thing) {
  const int32_t life = thing->dword_0x8;
  if (life < 0) {
    MarkThingDead(thing);
    return;
  }
  if (thing->byte_0x46_70 > kQuakeFinished) {
    thing->dword_0x8 = WrappingAdd(life, -1);
    return;
  }
  if (thing->byte_0x46_70 == kQuakeStart) {
    StartEarthquake(thing);
  }
  const int32_t maximum = thing->dword_0x4;
  const int phase = static_cast<int16_t>(thing->word_0x2C_44);
  const int widest = 3 * phase;
  int32_t radius = static_cast<int32_t>(thing->dword_0x10_16);
  if (life > WrappingAdd(maximum, -widest)) {
    radius += 1;
    thing->dword_0x10_16 = static_cast<uint32_t>(radius);
  } else if (life < WrappingAdd(maximum, -5 * phase)) {
    radius -= 1;
    thing->dword_0x10_16 = static_cast<uint32_t>(radius);
  } else {
    if (StepThingSeed(thing) % 5 == 0) {
      thing->byte_0x46_70 += 2;
    }
    radius = widest;
  }
  const int rings = std::max(0, std::min(radius, std::min(widest, kLargestQuakeRing)));
  bool twice = false;
  if (thing->byte_0x46_70 >= kQuakeDoubleShake) {
    thing->byte_0x46_70 -= 1;
    twice = true;
  }
  if (rings != 0) {
    const int delta = -1 + 2 * (life & 1);
    ShakeRings(thing, rings, delta);
    if (twice) {
      ShakeRings(thing, rings / 2, delta);
    }
    if ((life & 3) == 0) {
      thing->array_0x52_82.pitch = thing->array_0x52_82.roll = static_cast<uint16_t>(rings << 8);
      thing->array_0x52_82.fov = kQuakeBoxHeight;
      RequestThingSound(static_cast<uint16_t>(ThingIndex(thing)), -1, kSoundQuake);
      AwardEffectExperience(thing->word_0x1A_26, 15,
                            ApplyAreaEffect(thing, 0, thing->word_0x2A_42));
    }
  }
  thing->dword_0x8 = WrappingAdd(life, -1);
}
