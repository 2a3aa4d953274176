// The sinkhole: digs a bowl 30 cells across into open land, pulls things within 13 cells
// down into it and swallows those that reach the middle, wrecks buildings and binds castles
// in its box, then fills the basin back and smooths it.
#include <algorithm>
#include <cstdint>

#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_cells.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/collisions.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/terrain_effects.h"
#include "engine/world/terrain_generator.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/world.h"

namespace {

// These are byte_0x45_69 values: FinishDigging sets 73 and an expired life sets 74. SinkholePull
// releases bound things only in 74.
constexpr uint8_t kStateHold = 73;
constexpr uint8_t kStateClose = 74;
constexpr int16_t kSoundSinkhole = 64;
// The square spans centre − 15 to centre + 14 on each axis.
constexpr int kHalfSquare = 15;
constexpr int kSquare = 2 * kHalfSquare;
// Corner distances under 0x900 follow the bowl curve, those from 0x900 to 0xF00 blend into the
// outer ground, and from 0xF00 on the height is left alone.
constexpr int kBowlEdge = 0x900;
constexpr int kRim = 0xF00;
constexpr uint8_t kWallTile = 8;
constexpr uint32_t kHidden = 0x1;
constexpr uint32_t kNoDraw = 0x20;     // flag byte 0 bit 5
constexpr uint32_t kBound = 0x100000;  // flag byte 2 bit 4

// The sinkhole's z is the bowl floor in terrain units, as SetFloor sets it from height-plane
// values.
int Floor(const Thing* sinkhole) { return sinkhole->array_0x4C_76.z; }

struct SquareCell {
  int x;
  int y;
  int cell;
  int distance;  // of the cell corner from the sinkhole
};

// The 30 x 30 cells from (cx - 15, cy - 15), row by row.
template <typename Visit>
void ForEachSquareCell(const Thing* sinkhole, Visit visit) {
  const GridPoint centre = NearestGridPoint(sinkhole);
  const Axis3D& at = sinkhole->array_0x4C_76;
  for (int j = 0; j < kSquare; ++j) {
    for (int i = 0; i < kSquare; ++i) {
      const int x = centre.x - kHalfSquare + i, y = centre.y - kHalfSquare + j;
      // This is the distance from the sinkhole to the cell's corner, with 256 world units to a
      // cell.
      const int distance = static_cast<int>(EffectDistance(x * 256 - at.x, y * 256 - at.y));
      visit(SquareCell{x & 255, y & 255, CellIndex(x, y), distance});
    }
  }
}

// Tile 8 counts with the water tiles, so both are turned to land during digging and closing.
bool InWaterSet(int cell) {
  const uint8_t tile = MapTilePlane[cell];
  return IsWaterTile(tile) || tile == kWallTile;
}

void LandWaterCells(const Thing* sinkhole) {
  ForEachSquareCell(sinkhole, [](const SquareCell& c) {
    if (InWaterSet(c.cell)) {
      MakeCellLand(c.cell);
    }
  });
}

int SquareFirstCell(const Thing* sinkhole) {
  const GridPoint centre = NearestGridPoint(sinkhole);
  // These two cells bound the rectangle handed to the retiling calls.
  return CellIndex(centre.x - kHalfSquare, centre.y - kHalfSquare);
}
int SquareLastCell(const Thing* sinkhole) {
  const GridPoint centre = NearestGridPoint(sinkhole);
  return CellIndex(centre.x + kHalfSquare, centre.y + kHalfSquare);
}

// The shade and, in caves, the closed bit of a reshaped cell.
void FinishCell(int cell) {
  RefreshShade(cell);
  if (IsCave()) {
    MarkCellClosedByHeight(cell);
  }
}

void CentreCells(const Thing* sinkhole, uint8_t shade, int32_t counter) {
  const GridPoint centre = NearestGridPoint(sinkhole);
  // These are the four cells around the centre grid point. Each non-zero counter takes height /
  // counter off, so 120 with counter 12 gives 110; FinishDigging passes 0 to set only the shade.
  for (int dy = -1; dy <= 0; ++dy) {
    for (int dx = -1; dx <= 0; ++dx) {
      const int cell = CellIndex(centre.x + dx, centre.y + dy);
      if (counter != 0) {
        MapHeightPlane[cell] = static_cast<uint8_t>(
            std::max(0, MapHeightPlane[cell] - MapHeightPlane[cell] / counter));
      }
      MapShadePlane[cell] = shade;
    }
  }
}

// The ground 0xF00 out from the sinkhole in the direction of the cell, in terrain units.
int OuterGround(const Thing* sinkhole, const SquareCell& c) {
  const Axis3D& at = sinkhole->array_0x4C_76;
  const uint16_t angle =
      VectorAngle(static_cast<int16_t>(c.x * 256 - at.x), static_cast<int16_t>(c.y * 256 - at.y));
  const Axis3D rim = StepAlong(at, angle, kRim);
  // Shifting right by 5 turns a world height into terrain units: 3200 gives 100.
  return TerrainHeightAt(rim.x, rim.y) >> 5;
}

// Adding a quarter turn (512) reads the sine table as a cosine; the callers treat its values on a
// scale of 65536.
int Cosine(int angle) { return SineTable[(angle & kAngleMask) + 512]; }

void MoveCeiling(int cell, int height, int32_t counter) {
  if (IsCave()) {
    const int ceiling = MapLimitPlane[cell];
    // In caves the ceiling moves 1/counter of the way to height + 64, capped at 254: ceiling 200,
    // height 100 and counter 4 give 191.
    MapLimitPlane[cell] =
        static_cast<uint8_t>(ceiling - (ceiling - std::min(height + 64, 254)) / counter);
  }
}

// --- Start, pull, swallow, wreck ---

bool SinkholeCanStart(const Thing* sinkhole) {
  // Only tile-0 cells are counted; 225 of them, a quarter of the 900, stop the sinkhole.
  int water = 0;
  ForEachSquareCell(sinkhole, [&](const SquareCell& c) { water += MapTilePlane[c.cell] == 0; });
  if (water >= 225) {
    return false;
  }
  const GridPoint centre = NearestGridPoint(sinkhole);
  // This scans a 54 x 54 area from centre − 27 to centre + 26. Any type-10 thing of model 45 in
  // state 48 or 51, or of model 67, stops the sinkhole.
  for (int j = 0; j < 54; ++j) {
    for (int i = 0; i < 54; ++i) {
      const int cell = CellIndex(centre.x - 27 + i, centre.y - 27 + j);
      if (FindThingInCell(cell, [&](const Thing* thing) {
            if (thing == sinkhole || thing->type_0x3F_63 != 10) {
              return false;
            }
            const uint8_t model = thing->subtype_0x40_64, state = thing->byte_0x45_69;
            return (model == 45 && (state == 48 || state == 51)) || model == 67;
          })) {
        return false;
      }
    }
  }
  return true;
}

bool Unhidden(const Thing* thing) {
  // Neither kHidden nor kNoDraw may be set.
  return (thing->struct_byte_0xc_12_15 & (kHidden | kNoDraw)) == 0;
}

bool SinkholeCanPull(const Thing* sinkhole, const Thing* thing) {
  const uint8_t model = thing->subtype_0x40_64;
  // Type 2 is always pulled. Type 3 models 0 and 1 are pulled only when their word_0x1A_26 differs
  // from the sinkhole's, and model 1 only when it is also shown. Model 2 is never pulled;
  // SinkholeWreck binds those.
  switch (thing->type_0x3F_63) {
    case 2:
      return true;
    case 3:
      switch (model) {
        case 0:
          return thing->word_0x1A_26 != sinkhole->word_0x1A_26;
        case 1:
          return thing->word_0x1A_26 != sinkhole->word_0x1A_26 && Unhidden(thing);
        case 2:
          return false;
        default:
          return true;
      }
    case 5:
      // Type 5 is pulled when shown and not in state 232, except model 22 and model 27 in state
      // 233 or 234.
      if (!Unhidden(thing) || thing->byte_0x45_69 == 232) {
        return false;
      }
      if (model == 22) {
        return false;
      }
      if (model == 27) {
        return thing->byte_0x45_69 != 233 && thing->byte_0x45_69 != 234;
      }
      return true;
    case 9:
      return model == 0 || model == 13 || model == 14;
    case 10:
      return model == 6 || model == 39 || model == 40 || model == 57;
    case 14:
      return Unhidden(thing) && model != 1;
    default:
      return false;
  }
}

void SinkholeSwallow(Thing* sinkhole, Thing* thing) {
  // Every swallowed thing is hidden and bound on each turn it is reached; ReleaseThing undoes this
  // while closing.
  thing->struct_byte_0xc_12_15 |= kHidden | kBound;
  if (IsWizardThing(thing)) {
    // Wizards get 512 in word_0x1E_30 and in their record's pitch.
    thing->word_0x1E_30 = 512;
    // mend: a model-0 thing on the record of no player (a damaged save) wrote into it.
    if (WizardRecord* record = WizardRecordOf(thing)) {
      record->pitch_0x157_343 = 512;
    }
  }
  const bool creature = thing->type_0x3F_63 == 5;
  // Type 5 model 27 is only hidden and bound, never damaged.
  if (creature && thing->subtype_0x40_64 == 27) {
    return;
  }
  // Type 5 models 12 and 18 are damaged on every turn they are swallowed; other things only when
  // the sinkhole's seed step is a multiple of 7.
  if (!(creature && (thing->subtype_0x40_64 == 12 || thing->subtype_0x40_64 == 18)) &&
      StepThingSeed(sinkhole) % 7 != 0) {
    return;
  }
  // The damage added is life + 1, enough to take the life to -1: life 40 adds 41. The sinkhole's
  // word_0x1A_26 is credited with the hit and with experience.
  if (thing->byte_0x38_56 & kAcceptsDamage) {
    thing->str_0x5E_94.dword_0x5E_94 += static_cast<uint32_t>(thing->dword_0x8) + 1;
    thing->str_0x5E_94.word_0x62_98 = sinkhole->word_0x1A_26;
    AwardEffectExperience(sinkhole->word_0x1A_26, 20, 1);
  }
}

void PullThing(Thing* sinkhole, Thing* thing) {
  const Axis3D& centre = sinkhole->array_0x4C_76;
  const Axis3D& at = thing->array_0x4C_76;
  const int dx = AsSigned(static_cast<uint16_t>(centre.x - at.x));
  const int dy = AsSigned(static_cast<uint16_t>(centre.y - at.y));
  const int distance = static_cast<int>(EffectDistance(dx, dy));
  // The 0xCFF limit keeps the pull inside the 0xD00 circle that SinkholePull scans.
  if (distance > 0xCFF) {
    return;
  }
  const int rim = AsSigned(sinkhole->word_0x2C_44);
  const int dz = at.z - rim;
  // Things 0x1000 or more above the rim value word_0x2C_44 are left alone. Those within 33 units
  // of the centre, or under 97 above the rim, are swallowed instead of moved.
  if (dz >= 0x1000) {
    return;
  }
  if (distance < 33 || dz < 97) {
    SinkholeSwallow(sinkhole, thing);
    return;
  }
  // The step grows toward the centre and never passes it: distance 0xC00 gives 9, and distance 100
  // gives 124, cut to 100.
  const int step =
      std::min(std::clamp(((0xD00 - distance) * 256 / 0xD00) * 128 >> 8, 4, 128), distance);
  Axis3D next =
      StepAlong(at, VectorAngle(static_cast<int16_t>(dx), static_cast<int16_t>(dy)), step);
  const int ground = TerrainHeightAt(next.x, next.y);
  // Wizards, and things whose dword_0xA0_160x has a sinkStep above -65, sink by a share of their
  // depth, never below ground; at the rim height they drop 48. All other things follow the ground.
  const bool sinks = IsWizardThing(thing) ||
                     (thing->dword_0xA0_160x != nullptr && thing->dword_0xA0_160x->sinkStep > -65);
  if (sinks) {
    const int sink = ((rim - at.z + 4096) * 256 / 4096) * 48 >> 8;
    next.z = static_cast<uint16_t>(std::max<int>(at.z - sink, ground));
  } else {
    next.z = static_cast<uint16_t>(ground);
  }
  MoveEffect(thing, next);
}

void ReleaseThing(Thing* thing) {
  thing->struct_byte_0xc_12_15 &= ~kBound;
  // The local player's followed thing stays hidden; every other released thing is shown.
  const Thing* local = FollowedThing(LocalPlayerRecord().playerIndex_0x00a_2BE4_11240);
  if (thing == local) {
    thing->struct_byte_0xc_12_15 |= kHidden;
  } else {
    thing->struct_byte_0xc_12_15 &= ~kHidden;
  }
}

void SinkholePull(Thing* sinkhole) {
  const GridPoint centre = NearestGridPoint(sinkhole);
  const Axis3D& at = sinkhole->array_0x4C_76;
  const bool closing = sinkhole->byte_0x45_69 == kStateClose;
  for (int j = 0; j < 26; ++j) {
    for (int i = 0; i < 26; ++i) {
      const int x = centre.x - 13 + i, y = centre.y - 13 + j;
      const int dx = AsSigned(static_cast<uint16_t>(x * 256 - at.x));
      const int dy = AsSigned(static_cast<uint16_t>(y * 256 - at.y));
      // 0xA90000 is 0xD00 squared, so within the 26 x 26 cells from centre − 13 only cells whose
      // corner lies under 0xD00 from the sinkhole are scanned.
      if (static_cast<uint32_t>(dx * dx) + static_cast<uint32_t>(dy * dy) >= 0xA90000) {
        continue;
      }
      ForEachThingInCell(CellIndex(x, y), [&](Thing* thing) {
        if (SinkholeCanPull(sinkhole, thing)) {
          PullThing(sinkhole, thing);
        }
        // While closing, each bound thing in range is released after its pull, even one swallowed
        // on this same turn.
        if (closing && (thing->struct_byte_0xc_12_15 & kBound)) {
          ReleaseThing(thing);
        }
      });
    }
  }
}

void SinkholeWreck(Thing* sinkhole) {
  // Type-10 model-45 buildings that overlap the sinkhole in x and y get life -1 and byte_0x3D_61
  // set to 0.
  ForEachInList(TurnThingLists[kTurnListBuildings], [&](Thing* building) {
    if (building->type_0x3F_63 == 10 && building->subtype_0x40_64 == 45 &&
        BoxesOverlapInXY(sinkhole, building)) {
      building->dword_0x8 = -1;
      building->byte_0x3D_61 = 0;
    }
  });
  ForEachInList(TurnThingLists[kTurnListLivingPlayers], [&](Thing* castle) {
    // Castles that overlap get kBound, 30 in word_0x30_48, and this sinkhole's index in
    // word_0x26_38, which FinishClosing matches to unbind them. They also get word_0x2A_42 added
    // as damage.
    if (castle->type_0x3F_63 == 3 && castle->subtype_0x40_64 == 2 &&
        BoxesOverlapInXY(sinkhole, castle)) {
      castle->struct_byte_0xc_12_15 |= kBound;
      castle->word_0x30_48 = 30;
      castle->word_0x26_38 = IndexOfThing(sinkhole);
      castle->str_0x5E_94.dword_0x5E_94 += sinkhole->word_0x2A_42;
      castle->str_0x5E_94.word_0x62_98 = sinkhole->word_0x1A_26;
    }
  });
  ForEachSquareCell(sinkhole, [](const SquareCell& c) {
    // Cells whose move mask has any bit of 0x7F0000 set become land.
    if (CellTileMoveMask(MapTilePlane[c.cell]) & 0x7F0000) {
      MakeCellLand(c.cell);
    }
  });
}

// --- Digging ---

constexpr uint8_t kDigStart = 0;
constexpr uint8_t kDigFloor = 1;
constexpr uint8_t kDigging = 2;
constexpr uint8_t kDigDone = 3;
// The digging case lowers the counter before stepping, so DigStep runs with 11 down to 1 and the
// dig ends on 0. Buildings are wrecked, and pulling starts, at 5.
constexpr int32_t kDigSteps = 12;
constexpr int32_t kPullFrom = 5;

void SetFloor(Thing* sinkhole) {
  const GridPoint c = NearestGridPoint(sinkhole);
  // The floor comes from the mean of four heights 9 cells out on the diagonals. Mean 100 gives
  // floor 36 and word_0x2C_44 640; mean 70 gives floor 6 and 0; mean 64 or less gives 0 and 0.
  const int mean =
      (MapHeightPlane[CellIndex(c.x + 9, c.y + 9)] + MapHeightPlane[CellIndex(c.x + 9, c.y - 9)] +
       MapHeightPlane[CellIndex(c.x - 9, c.y + 9)] + MapHeightPlane[CellIndex(c.x - 9, c.y - 9)]) /
      4;
  sinkhole->array_0x4C_76.z = 0;
  sinkhole->word_0x2C_44 = 0;
  if (mean > 64) {
    sinkhole->array_0x4C_76.z = static_cast<uint16_t>(mean - 64);
    if (mean - 64 > 16) {
      // kept: in world units, where the pull compares it; the rim below is in terrain units.
      sinkhole->word_0x2C_44 = static_cast<uint16_t>((mean - 80) * 32);
    }
  }
  sinkhole->dword_0x90_144 = 0;
  sinkhole->byte_0x46_70 = kDigging;
  SetEffectCounter(sinkhole, kDigSteps);
  RequestThingSound(IndexOfThing(sinkhole), -1, kSoundSinkhole);
}

int DigTarget(Thing* sinkhole, const SquareCell& c) {
  const int floor = Floor(sinkhole);
  // Inside the bowl edge, the target is floor + 64 less up to 64, an amount set by the cosine.
  // Outside the edge, the rim value rises to the highest outer ground seen.
  if (c.distance < kBowlEdge) {
    return floor - ((65536 - Cosine((kBowlEdge - c.distance) * 512 / kBowlEdge)) * 64 >> 16) + 64;
  }
  const int outer = OuterGround(sinkhole, c);
  sinkhole->word_0x2C_44 =
      static_cast<uint16_t>(std::max<int>(AsSigned(sinkhole->word_0x2C_44), outer));
  const int64_t weight =
      (static_cast<int64_t>(Cosine((c.distance - kBowlEdge) * 1024 / 0x600)) + 65536) >> 1;
  // The weight runs from half to full scale. With outer 120 and floor 20, full weight gives 84
  // (floor + 64) and half weight gives 102.
  return outer - static_cast<int>((weight * (outer - floor - 64)) >> 16);
}

void DigStep(Thing* sinkhole) {
  const int32_t counter = EffectCounter(sinkhole);
  const int floor = Floor(sinkhole);
  bool landed = false;
  ForEachSquareCell(sinkhole, [&](const SquareCell& c) {
    if (c.distance < kRim) {
      const int target = DigTarget(sinkhole, c);
      const int height = MapHeightPlane[c.cell];
      // Each step covers 1/counter of the gap, so counter 1 reaches the target: height 150, target
      // 60 and counter 3 give 120.
      const int dug = std::clamp(height + (target - height) / counter, 1, 255);
      MapHeightPlane[c.cell] = static_cast<uint8_t>(dug);
      MoveCeiling(c.cell, dug, counter);
      // Water or tile-8 cells whose new height lies from floor + 6 × counter up to floor + 64
      // become land and trigger a retile.
      if (floor + 6 * counter <= dug && dug <= floor + 64 && InWaterSet(c.cell)) {
        MakeCellLand(c.cell);
        landed = true;
      }
    }
    FinishCell(c.cell);
  });
  if (counter == kPullFrom) {
    SinkholeWreck(sinkhole);
  }
  if (counter == kPullFrom || landed) {
    ReTileRectProtected(SquareFirstCell(sinkhole), SquareLastCell(sinkhole));
  }
  // The centre shade moves away from 32 by 31 / counter, down when MapType is non-zero and up
  // otherwise: counter 11 gives 30 or 34, and counter 1 gives 1 or 63.
  const bool night = D41A0_0.str_2FECE.MapType != 0;
  CentreCells(sinkhole, static_cast<uint8_t>(night ? 32 - 31 / counter : 32 + 31 / counter),
              counter);
}

void FinishDigging(Thing* sinkhole) {
  // Before the first hold turn, all water in the square becomes land, the square is retiled and
  // the centre gets the brightest shade.
  LandWaterCells(sinkhole);
  ReTileRect(SquareFirstCell(sinkhole), SquareLastCell(sinkhole));
  CentreCells(sinkhole, BrightestShade(), 0);
  SinkholePull(sinkhole);
  sinkhole->byte_0x45_69 = kStateHold;
}

// --- Closing ---

constexpr uint8_t kCloseStart = 0;
constexpr uint8_t kClosing = 1;
constexpr uint8_t kCloseSmooth = 2;
constexpr int32_t kCloseSteps = 16;

void StartClosing(Thing* sinkhole) {
  SinkholePull(sinkhole);
  SinkholeWreck(sinkhole);
  // The floor rises by 64 before filling, and CloseStep fills the middle of the square toward it.
  sinkhole->array_0x4C_76.z = static_cast<uint16_t>(sinkhole->array_0x4C_76.z + 64);
  sinkhole->byte_0x46_70 = kClosing;
  // UpdateSinkholeClose lowers the counter only every fourth turn, so CloseStep runs with 15 down
  // to 1 and the smoothing comes on 0.
  SetEffectCounter(sinkhole, kCloseSteps);
  ForEachSquareCell(sinkhole, [](const SquareCell& c) {
    if (IsWaterTile(MapTilePlane[c.cell]) || MapTilePlane[c.cell] == kWallTile) {
      MakeCellLand(c.cell);
    }
  });
  ReTileRectProtected(SquareFirstCell(sinkhole), SquareLastCell(sinkhole));
  RequestThingSound(IndexOfThing(sinkhole), -1, kSoundSinkhole);
}

void CloseStep(Thing* sinkhole) {
  const int32_t counter = EffectCounter(sinkhole);
  const int floor = Floor(sinkhole);
  ForEachSquareCell(sinkhole, [&](const SquareCell& c) {
    if (c.distance < kRim) {
      const int outer = OuterGround(sinkhole, c);
      // The noise (0 to 3, less 2) nudges each cell by -2 to 1 before the division.
      const int noise = StepThingSeed(sinkhole) & 3;
      // The cosine weight, averaged with full scale, blends the target from the floor at the
      // centre toward the outer ground.
      const int64_t weight = (static_cast<int64_t>(Cosine(c.distance * 1024 / kRim)) + 65536) >> 1;
      const int target = outer - static_cast<int>(((outer - floor) * weight) >> 16);
      const int height = MapHeightPlane[c.cell];
      int filled = std::clamp(height + (noise - height - 2 + target) / counter, 1, 255);
      MapHeightPlane[c.cell] = static_cast<uint8_t>(filled);
      // On the last two steps the cell is smoothed, but the ceiling still follows the unsmoothed
      // height.
      if (counter < 3) {
        MapHeightPlane[c.cell] = SmoothCellHeight(c.cell);
      }
      MoveCeiling(c.cell, filled, counter);
    }
    FinishCell(c.cell);
  });
}

void FinishClosing(Thing* sinkhole) {
  ForEachSquareCell(sinkhole,
                    [](const SquareCell& c) { MapHeightPlane[c.cell] = SmoothCellHeight(c.cell); });
  const uint16_t self = IndexOfThing(sinkhole);
  // Only castles bound by this sinkhole, matched by index in word_0x26_38, are freed; castles
  // bound by another sinkhole stay bound.
  ForEachInList(TurnThingLists[kTurnListLivingPlayers], [&](Thing* castle) {
    if (castle->type_0x3F_63 == 3 && castle->subtype_0x40_64 == 2 &&
        (castle->struct_byte_0xc_12_15 & kBound) && castle->word_0x26_38 == self) {
      castle->struct_byte_0xc_12_15 &= ~kBound;
      castle->word_0x26_38 = 0;
    }
  });
  MarkThingDead(sinkhole);
}

}  // namespace

void UpdateSinkholeDig(Thing* thing) {
  thing->dword_0x8 = WrappingAdd(thing->dword_0x8, -1);
  // Life falls by one a turn. At 0 or less, a sinkhole that has not yet reached digging just ends,
  // and any later one turns to closing.
  if (thing->dword_0x8 < 1) {
    if (thing->byte_0x46_70 < kDigging) {
      // mend: closing before the floor was set wrecked the box undug and filled the square
      // towards the thing's world height, a mound up to 255; such a sinkhole just ends.
      MarkThingDead(thing);
      return;
    }
    thing->byte_0x45_69 = kStateClose;
    thing->byte_0x46_70 = kCloseStart;
    return;
  }
  // byte_0x46_70 steps through 0 (check), 1 (floor), 2 (dig) and 3 (finish); the first two return
  // before any pull.
  switch (thing->byte_0x46_70) {
    case kDigStart:
      if (SinkholeCanStart(thing)) {
        thing->byte_0x46_70 = kDigFloor;
      } else {
        MarkThingDead(thing);
      }
      return;
    case kDigFloor:
      SetFloor(thing);
      return;
    case kDigging:
      SetEffectCounter(thing, EffectCounter(thing) - 1);
      if (EffectCounter(thing) < 1) {
        thing->byte_0x46_70 = kDigDone;
      } else {
        DigStep(thing);
      }
      break;
    case kDigDone:
      FinishDigging(thing);
      break;
    default:
      return;
  }
  // Pulling runs from counter 5 down, including the finishing turn at counter 0.
  if (EffectCounter(thing) <= kPullFrom) {
    SinkholePull(thing);
  }
}

void SinkholeHoldState_21A6A0(Thing* thing) {
  thing->dword_0x8 = WrappingAdd(thing->dword_0x8, -1);
  // Each turn with life left pulls; when the life is spent, the sinkhole turns to closing from its
  // first phase.
  if (thing->dword_0x8 > 0) {
    SinkholePull(thing);
  } else {
    thing->byte_0x45_69 = kStateClose;
    thing->byte_0x46_70 = kCloseStart;
  }
}

void UpdateSinkholeClose(Thing* thing) {
  const int32_t life = thing->dword_0x8;
  // kept: the pace test reads the life, which this state lowers by one a turn.
  thing->dword_0x8 = WrappingAdd(life, -1);
  switch (thing->byte_0x46_70) {
    case kCloseStart:
      StartClosing(thing);
      break;
    case kClosing:
      // This uses the life before this turn's decrement, so steps run only when it is a multiple
      // of 4.
      if ((life & 3) != 0) {
        break;
      }
      SetEffectCounter(thing, EffectCounter(thing) - 1);
      if (EffectCounter(thing) < 1) {
        thing->byte_0x46_70 = kCloseSmooth;
      } else {
        CloseStep(thing);
      }
      break;
    case kCloseSmooth:
      FinishClosing(thing);
      break;
    default:
      break;
  }
}
