// The move step every walking or flying creature takes, with its height band, cell tests
// and detours, and kind 0's bobbing and dodging.
#include <algorithm>
#include <cstdlib>

#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/collisions.h"
#include "engine/world/ring_scan.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/world.h"

namespace {

// The detours turn the heading by 341 each way, then by 1024; with SineTable[angle + 512] read as
// the cosine, 512 is a quarter turn, so 1024 turns the creature around.
constexpr int kDetourAngle = 341;
constexpr int kHalfTurn = 1024;
// The hunters' cell chains of damaged saves can close on themselves.
constexpr int kCellWalkLimit = 1000;

// A coordinate's high byte is its cell: 4660 >> 8 = 18, so every coordinate from 4608 to 4863 lies
// in cell 18.
int CellOf(uint16_t coordinate) { return coordinate >> 8; }

bool SameCell(const Axis3D& a, const Axis3D& b) {
  return CellOf(a.x) == CellOf(b.x) && CellOf(a.y) == CellOf(b.y);
}

int CornerHeight(int x, int y) { return MapHeightPlane[((y & 255) << 8) | (x & 255)]; }

// Compares the larger of the two summed corner differences with the type's limit: corners h00 =
// 10, h10 = 4, h01 = 10, h11 = 4 give across = 12 and down = 0, so a limit of 12 or less refuses
// the cell.
bool TooSteep(const Axis3D& at, int slopeLimit) {
  const int cx = CellOf(at.x), cy = CellOf(at.y);
  const int h00 = CornerHeight(cx, cy), h10 = CornerHeight(cx + 1, cy);
  const int h01 = CornerHeight(cx, cy + 1), h11 = CornerHeight(cx + 1, cy + 1);
  const int across = (h00 - h10) + (h01 - h11);
  const int down = (h00 - h01) + (h10 - h11);
  return std::max(std::abs(across), std::abs(down)) >= slopeLimit;
}

bool MoveAllowed(Thing& creature, const Axis3D& at) {
  return TestThingMove(&creature, at, 1) == 0 &&
         !TooSteep(at, creature.dword_0xA0_160x->slopeLimit);
}

void Turn(Thing& creature) {
  const int16_t step = AngleStepToward(static_cast<int16_t>(creature.word_0x1C_28),
                                       static_cast<int16_t>(creature.word_0x20_32),
                                       static_cast<int16_t>(creature.dword_0xA0_160x->turnLimit));
  creature.word_0x1C_28 = static_cast<uint16_t>((creature.word_0x1C_28 + step) & kAngleMask);
}

// Runs only after every detour failed; a type flagged to die boxed in, or a tile whose move mask
// is 1, gets dword_0x8 set to -1.
void StuckDeath(Thing& creature) {
  const Axis3D& at = creature.array_0x4C_76;
  const uint8_t tile = MapTilePlane[(CellOf(at.y) << 8) | CellOf(at.x)];
  if ((creature.dword_0xA0_160x->flags & kTypeDiesBoxedIn) || CellTileMoveMask(tile) == 1) {
    creature.dword_0x8 = -1;
  }
  // kept: a creature already at -1 lowers the total again.
  const uint32_t total = D41A0_0.str_0x364D2.dword_0x364D2;
  // The total is lowered only while above 0, so it never wraps below zero.
  if (creature.dword_0x8 == -1 && total != 0) {
    D41A0_0.str_0x364D2.dword_0x364D2 = total - 1;
  }
}

// The first class-9 thing in rings 0-4 around the creature that hunts its owner; null when
// there is none or no scan slot is free.
Thing* FindHunter(const Thing& creature) {
  const int slot = BeginRingScan(0, 4);
  if (slot == 0) {
    return nullptr;
  }
  // Adding 128 before the shift picks the nearest cell: x = 4800 gives 4928 >> 8 = 19, not 18.
  const int centreX = ((creature.array_0x4C_76.x + 128) >> 8) & 255;
  const int centreY = ((creature.array_0x4C_76.y + 128) >> 8) & 255;
  RingOffsetEntry offset;
  while (StepRingScan(slot, offset)) {
    const int cell = RingScanCell(centreX, centreY, offset);
    Thing* thing = &ThingAtIndex(MapThingIndexPlane[cell]);
    for (int step = 0; !IsNone(*thing); ++step) {
      if (step == kCellWalkLimit) {
        // mend: a cell chain that closes on itself (a damaged save) made the walk endless.
        Log().warn("cell {}: its thing chain does not end; walk stopped", cell);
        break;
      }
      // A hunter is a class-9 thing whose word_0x96_150 equals this creature's owner index
      // word_0x1A_26.
      if (thing->type_0x3F_63 == 9 && thing->word_0x96_150 == creature.word_0x1A_26) {
        EndRingScan(slot);
        return thing;
      }
      thing = &ThingAtIndex(thing->word_0x16_22);
    }
  }
  return nullptr;
}

}  // namespace

// x gains distance times the sine and y loses distance times the cosine, each product taken in 64
// bits and shifted down 16; the results wrap at 65,536 through the casts.
void AdvanceAlongHeading(Axis3D& at, int distance, uint16_t heading) {
  const int angle = heading & kAngleMask;
  at.x = static_cast<uint16_t>(at.x +
                               static_cast<int32_t>(int64_t{distance} * SineTable[angle] >> 16));
  at.y = static_cast<uint16_t>(
      at.y - static_cast<int32_t>(int64_t{distance} * SineTable[angle + 512] >> 16));
}

void StoreCreaturePosition(Thing& creature, const Axis3D& at) {
  if (SameCell(at, creature.array_0x4C_76)) {
    creature.array_0x4C_76 = at;
  } else {
    MoveThingTo(&creature, at);
  }
}

// Example: ground 1000, minimumHeight 200, z 1100 and sinkStep -50 give 1050, which is then lifted
// to 1200; a creature at or under the ground skips the sink step.
Axis3D HeldPosition(const Thing& creature) {
  const ThingTypeRecord& type = *creature.dword_0xA0_160x;
  Axis3D at = creature.array_0x4C_76;
  const int ground = TerrainHeightAt(at.x, at.y);
  int z = at.z;
  if (z > ground) {
    z += type.sinkStep;
  }
  if (z <= ground + type.minimumHeight) {
    z = ground + type.minimumHeight;
  }
  at.z = static_cast<uint16_t>(z);
  return at;
}

void CreatureKeepHeight(Thing& creature) { creature.array_0x4C_76.z = HeldPosition(creature).z; }

// Returns 1 for a move inside the cell, 2 for a move into another cell, 3 for a move along a
// detour, and 4 when skipped or stuck; a set skip flag lasts one call.
int CreatureMoveStep(Thing& creature) {
  if (creature.struct_byte_0xc_12_15 & kCreatureSkipStep) {
    creature.struct_byte_0xc_12_15 &= ~kCreatureSkipStep;
    return 4;
  }
  if (creature.subtype_0x40_64 == 27) {
    return Kind27Part11(&creature, 1);
  }
  const int speed = static_cast<int16_t>(creature.word_0x82_130);
  const uint16_t heading = creature.word_0x1C_28;
  Axis3D scratch = HeldPosition(creature);
  if (speed != 0) {
    AdvanceAlongHeading(scratch, speed, heading);
  }
  // A move that stays inside the same cell makes no collision or slope test.
  if (SameCell(scratch, creature.array_0x4C_76)) {
    creature.array_0x4C_76 = scratch;
    Turn(creature);
    creature.struct_byte_0xc_12_15 &= ~kCreatureBlocked;
    return 1;
  }
  if (MoveAllowed(creature, scratch)) {
    MoveThingTo(&creature, scratch);
    Turn(creature);
    creature.struct_byte_0xc_12_15 &= ~kCreatureBlocked;
    return 2;
  }
  // A detour that succeeds leaves the blocked flag set, so SteerToward keeps the old wanted
  // heading; when all three detours fail, the heading is left turned by 1024.
  creature.struct_byte_0xc_12_15 |= kCreatureBlocked;
  for (const int detour : {kDetourAngle, -kDetourAngle, kHalfTurn}) {
    creature.word_0x1C_28 = static_cast<uint16_t>((heading + detour) & kAngleMask);
    scratch = HeldPosition(creature);
    if (speed != 0) {
      AdvanceAlongHeading(scratch, speed, creature.word_0x1C_28);
    }
    if (MoveAllowed(creature, scratch)) {
      MoveThingTo(&creature, scratch);
      Turn(creature);
      return 3;
    }
  }
  StuckDeath(creature);
  return 4;
}

// The low 16 bits of dword_0x10_16 are a signed vertical speed, lowered by 5 each call; near the
// ground it resets to 150, which takes 30 calls to reach 0, and near a cave's limit height it
// becomes -150.
void CreatureBob(Thing& creature) {
  Axis3D& at = creature.array_0x4C_76;
  at.z = static_cast<uint16_t>(at.z + static_cast<int16_t>(creature.dword_0x10_16 & 0xFFFF));
  const int ground = TerrainHeightAt(at.x, at.y);
  creature.dword_0x10_16 -= 5;
  if (at.z < ground + 256) {
    creature.dword_0x10_16 = 150;
  } else if (CaveLevel && at.z > LimitHeightAt(at.x, at.y) - 256) {
    creature.dword_0x10_16 = static_cast<uint32_t>(-150);
  }
}

// byte_0x3D_61 counts the evading calls left; a hunter found while no dodge runs only arms 5 steps
// and stores its index, and the moves begin on the next call.
void CreatureEvade(Thing& creature) {
  if (creature.byte_0x3D_61 == 0) {
    return;
  }
  --creature.byte_0x3D_61;
  if (creature.byte_0x46_70 == 0) {
    if (Thing* hunter = FindHunter(creature)) {
      creature.byte_0x46_70 = 1;
      creature.word_0x2C_44 = 5;
      creature.word_0x24_36 = static_cast<uint16_t>(ThingIndex(hunter));
    }
    return;
  }
  const Thing& hunter = ThingAtIndex(creature.word_0x24_36);
  if (creature.word_0x2C_44 == 0 || !IsLiving(hunter)) {
    creature.byte_0x46_70 = 0;
    creature.word_0x24_36 = 0;
    return;
  }
  // kept: the dodge makes no terrain or tile test.
  const int side = (creature.word_0x24_36 & 1) ? 512 : -512;
  // The parity of the hunter's index picks the side, a quarter turn off the hunter's heading; the
  // steps shrink from 5 * 48 = 240 down to 48.
  Axis3D at = creature.array_0x4C_76;
  AdvanceAlongHeading(at, creature.word_0x2C_44 * 48,
                      static_cast<uint16_t>(hunter.word_0x1C_28 + side));
  MoveThingTo(&creature, at);
  --creature.word_0x2C_44;
}
