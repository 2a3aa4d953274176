// The whirlwind: a head that wanders and circles its path point with a column of segments
// dragged after it, lifting, spinning and carrying things, battering buildings and castles,
// and dropping everything when it ends.
#include <algorithm>
#include <cstdint>

#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/collisions.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/terrain_effects.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/world.h"

namespace {

// Drives a whirlwind for one turn at a time: the head's counter dword_0x8 falls by one each turn,
// and the whirlwind ends once it drops below zero. Otherwise MoveHead advances a wandering path
// point, sets the head on a circle around it and drags the segments after it. LiftThings then runs
// CarryThing on each liftable thing in reach, and BatterBuildings damages what the head overlaps.
// MoveHead must run first, because it writes the path point (axis_0x9A_154x) and the head's
// previous height (word_0x30_48) that CarryThing reads.
constexpr int16_t kSoundWhirlwind = 49;
constexpr int kReachRings = 12;
constexpr uint32_t kHeldThisTurn = 0x800;  // flag byte 1 bit 3
constexpr uint32_t kCaught = 0x10000000;   // flag byte 3 bit 4
constexpr int kLongestChain = kThingCount - 1;
constexpr int kPathStep = 32;
constexpr int kCircleRadius = 120;
constexpr uint16_t kCircleTurn = 341;
constexpr int kWanderTurn = 11;

// The whirlwind's segments in chain order; the chain ends at index 0.
// mend: a link of 1,000 or more (a save) named memory past the things and a cycle never
// ended; the first ends the chain and a chain stops after 999 links.
template <typename Visit>
void ForEachSegment(const Thing* head, Visit visit) {
  uint16_t index = head->word_0x34_52;
  for (int links = 0; index != 0 && links < kLongestChain; ++links) {
    Thing* segment = FollowedThing(index);
    if (segment == nullptr) {
      return;
    }
    // The next link is read before the visit, so the walk does not depend on what the visit does
    // to the segment, such as marking it dead.
    index = segment->word_0x34_52;
    visit(segment);
  }
}

// Every thing in the cells of rings 0..12 around the head's nearest grid point.
template <typename Visit>
void ForEachThingInReach(const Thing* head, Visit visit) {
  const GridPoint centre = NearestGridPoint(head);
  ForEachRingOffset(0, kReachRings, [&](const RingOffsetEntry& offset) {
    ForEachThingInCell(RingScanCell(centre.x, centre.y, offset), visit);
  });
}

void MoveHead(Thing* head) {
  // Keeps the head's height from before the move; CarryThing measures a lifted thing's rise
  // against it.
  head->word_0x30_48 = head->array_0x4C_76.z;
  // When the low four bits of byte_0x3E_62 are zero and the seed step is even, the turn rate flips
  // sign, so the wander swings the other way.
  if ((head->byte_0x3E_62 & 15) == 0 && (StepThingSeed(head) & 1) == 0) {
    head->word_0x2E_46 = static_cast<uint16_t>(-AsSigned(head->word_0x2E_46));
  }
  // The heading advances by eleven times the signed turn rate, so a rate of 3 adds 33 per turn.
  head->word_0x20_32 = static_cast<uint16_t>(
      (AsSigned(head->word_0x2E_46) * kWanderTurn + head->word_0x20_32) & kAngleMask);
  const Axis3D path = StepAlong(head->array_0x4C_76, head->word_0x20_32, kPathStep);
  head->axis_0x9A_154x = path;
  // The head sits 120 units from the path point, at a circle angle that advances 341 each turn,
  // with its height set from the terrain.
  head->word_0x1C_28 = static_cast<uint16_t>((head->word_0x1C_28 + kCircleTurn) & kAngleMask);
  Axis3D next = StepAlong(path, head->word_0x1C_28, kCircleRadius);
  next.z = static_cast<uint16_t>(TerrainHeightAt(next.x, next.y));
  MoveEffect(head, next);
  const Thing* front = head;
  ForEachSegment(head, [&](Thing* segment) {
    const Axis3D& at = segment->array_0x4C_76;
    // The differences are taken in 16 bits, so positions on either side of the map's wrap come out
    // close.
    const int dx = AsSigned(static_cast<uint16_t>(front->array_0x4C_76.x - at.x));
    const int dy = AsSigned(static_cast<uint16_t>(front->array_0x4C_76.y - at.y));
    segment->word_0x1C_28 = VectorAngle(static_cast<int16_t>(dx), static_cast<int16_t>(dy));
    const int distance = static_cast<int>(EffectDistance(dx, dy));
    // A segment moves only when it is farther than its gap from the thing ahead, and then exactly
    // to the gap; word_0x2C_44 of 10 gives a gap of 64.
    const int gap = 4 * AsSigned(segment->word_0x2C_44) + 24;
    Axis3D moved = distance > gap ? StepAlong(at, segment->word_0x1C_28, distance - gap) : at;
    moved.z = static_cast<uint16_t>(segment->word_0x36_54 + head->array_0x4C_76.z);
    MoveEffect(segment, moved);
    front = segment;
  });
}

bool LiftableCreature(const Thing* creature) {
  if (creature->byte_0x45_69 == 180 || creature->byte_0x45_69 == 232) {
    return false;
  }
  const uint8_t kind = creature->subtype_0x40_64;
  if (kind == 10 || kind == 15 || kind == 18 || kind == 27 || kind == 28) {
    return false;
  }
  return true;
}

uint32_t SquaredDistance(const Axis3D& a, const Axis3D& b) {
  const int dx = AsSigned(static_cast<uint16_t>(a.x - b.x));
  const int dy = AsSigned(static_cast<uint16_t>(a.y - b.y));
  // Each difference fits in 16 signed bits, so each square is at most 2^30 and the sum fits in 32
  // unsigned bits.
  return static_cast<uint32_t>(dx * dx) + static_cast<uint32_t>(dy * dy);
}

int FallSpeed(const Thing* thing) {
  // A thing with no record falls 0 per turn.
  return thing->dword_0xA0_160x != nullptr ? thing->dword_0xA0_160x->sinkStep : 0;
}

// One lifted thing's turn; true when it counts as a hit.
bool CarryThing(Thing* head, Thing* thing) {
  const bool wizard = IsWizardThing(thing);
  // Wizards spin more slowly and need half the rise before they are caught.
  const int spin = wizard ? 56 : 204;
  const int threshold = wizard ? 0x180 : 0x300;
  const Axis3D& path = head->axis_0x9A_154x;
  Axis3D at = thing->array_0x4C_76;
  const uint32_t d2 = SquaredDistance(at, path);
  const bool caught = (thing->struct_byte_0xc_12_15 & kCaught) != 0;
  bool hit = false;
  int fall = 0;
  // Things closer than 1,792 units to the path point are pulled; inside 512 they are held at the
  // point itself. Caught things keep flying until they are 2,304 or more away.
  if (d2 < 0x310000) {
    if (!caught) {
      if (wizard && thing->dword_0xA4_164x != nullptr) {
        WizardRecord& record = *thing->dword_0xA4_164x;
        // The roll grows by 28 while it is below 256, so it can reach 283.
        if (record.roll_0x155_341 < 256) {
          record.roll_0x155_341 += 28;
        }
        thing->word_0x82_130 = 80;
      }
      if (d2 < 0x40000) {
        thing->struct_byte_0xc_12_15 |= kHeldThisTurn;
        const int ground = TerrainHeightAt(path.x, path.y);
        // A thing at the head's previous height rises by 57; its new height never goes below the
        // ground at the path point.
        const int rise = at.z - head->word_0x30_48 + 57;
        at = {path.x, path.y, static_cast<uint16_t>(std::max(ground + rise, ground))};
        thing->word_0x1C_28 = static_cast<uint16_t>((thing->word_0x1C_28 + spin) & kAngleMask);
        // For a non-wizard, no rise under 768 can catch it, and any rise of 1,535 or more always
        // does.
        if (StepThingSeed(thing) % threshold + threshold <= rise) {
          thing->struct_byte_0xc_12_15 |= kCaught;
          thing->word_0x30_48 = thing->word_0x1C_28;
        }
      } else {
        const int dx = AsSigned(static_cast<uint16_t>(at.x - path.x));
        const int dy = AsSigned(static_cast<uint16_t>(at.y - path.y));
        const uint16_t inward = static_cast<uint16_t>(
            (VectorAngle(static_cast<int16_t>(dx), static_cast<int16_t>(dy)) + 591) & kAngleMask);
        thing->word_0x30_48 = thing->word_0x1C_28 = inward;
        at = StepAlong(at, inward, 96);
      }
    } else {
      thing->struct_byte_0xc_12_15 |= kHeldThisTurn;
      // Caught things near the path climb 114 per turn and fly 128 along the heading stored when
      // they were caught.
      at.z = static_cast<uint16_t>(at.z + 114);
      thing->word_0x1C_28 = static_cast<uint16_t>((thing->word_0x1C_28 + spin) & kAngleMask);
      at = StepAlong(at, thing->word_0x30_48, 128);
      hit = true;
    }
  } else if (caught) {
    thing->struct_byte_0xc_12_15 |= kHeldThisTurn;
    fall = FallSpeed(thing);
    thing->word_0x1C_28 = static_cast<uint16_t>(thing->word_0x1C_28 + spin);
    at = StepAlong(at, thing->word_0x30_48, 64);
    hit = true;
    if (d2 > 0x50FFFF) {
      thing->struct_byte_0xc_12_15 &= ~kCaught;
    }
  } else {
    return false;
  }
  int z = at.z;
  // In caves the height is capped below the ceiling limit, less the thing's fov field.
  if (IsCave()) {
    z = std::min(z, LimitHeightAt(at.x, at.y) - AsSigned(thing->array_0x52_82.fov));
  }
  const int ground = TerrainHeightAt(at.x, at.y);
  // The fall applies only in the air, and the result never sinks below ground plus the thing's
  // rest height.
  if (z > ground) {
    z += fall;
  }
  at.z = static_cast<uint16_t>(std::max(z, ground + RestHeightOf(*thing)));
  MoveEffect(thing, at);
  return hit;
}

void LiftThings(Thing* head) {
  int count = 0;
  ForEachThingInReach(head, [&](Thing* thing) {
    // Only hits are counted and damaged; CarryThing is not called for things the whirlwind cannot
    // lift.
    if (WhirlwindCanLift(head, thing) && CarryThing(head, thing)) {
      count += 1;
      WriteDamageSlot(thing, head->word_0x2A_42, head->word_0x1A_26);
    }
  });
  AwardEffectExperience(head->word_0x1A_26, 21, count);
}

void BatterBuildings(Thing* head) {
  // Runs only when the low three bits of byte_0x3E_62 are zero.
  if ((head->byte_0x3E_62 & 7) != 0) {
    return;
  }
  ForEachInList(TurnThingLists[kTurnListBuildings], [&](Thing* building) {
    if (BoxesOverlapInXY(head, building)) {
      WriteDamageSlot(building, head->word_0x2A_42, head->word_0x1A_26);
    }
  });
  int count = 0;
  ForEachInList(TurnThingLists[kTurnListLivingPlayers], [&](Thing* castle) {
    if (castle->type_0x3F_63 == 3 && castle->subtype_0x40_64 == 2 &&
        BoxesOverlapInXY(head, castle)) {
      castle->word_0x30_48 = 30;
      castle->word_0x26_38 = IndexOfThing(head);
      castle->str_0x5E_94.dword_0x5E_94 += head->word_0x2A_42;
      castle->str_0x5E_94.word_0x62_98 = head->word_0x1A_26;
      // Each castle struck counts twice toward the experience.
      count += 2;
    }
  });
  AwardEffectExperience(head->word_0x1A_26, 21, count);
}

bool SoundOn() { return FrontEndData.digitalSound != 0 && FrontEndData.soundOn != 0; }

}  // namespace

bool WhirlwindCanLift(const Thing* whirlwind, const Thing* thing) {
  switch (thing->type_0x3F_63) {
    case 2:
      return thing->subtype_0x40_64 == 7 || thing->subtype_0x40_64 == 8;
    case 3:
      // Class 3 things are liftable only when their owner differs from the whirlwind's and their
      // subtype is not 2.
      return thing->word_0x1A_26 != whirlwind->word_0x1A_26 && thing->subtype_0x40_64 != 2;
    case 5:
      return LiftableCreature(thing);
    case 10:
      switch (thing->subtype_0x40_64) {
        case 13:
        case 14:
        case 39:
        case 57:
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

void WhirlwindEnd(Thing* whirlwind) {
  // kept: the ring scan leaves out its last cell, whose things stay caught.
  ForEachThingInReach(
      whirlwind, [](Thing* thing) { thing->struct_byte_0xc_12_15 &= ~(kHeldThisTurn | kCaught); });
  // The flags are cleared first, so the things in reach fall free before the head and then its
  // segments are marked dead.
  MarkThingDead(whirlwind);
  ForEachSegment(whirlwind, [](Thing* segment) { MarkThingDead(segment); });
}

void WhirlwindState_214110(Thing* thing) {
  // The counter runs one turn past zero: at 0 it becomes -1 and the whirlwind ends.
  thing->dword_0x8 = WrappingAdd(thing->dword_0x8, -1);
  if (thing->dword_0x8 < 0) {
    if (SoundOn()) {
      RampSampleVolume(kSoundWhirlwind, 0, 4, 0);
    }
    WhirlwindEnd(thing);
    return;
  }
  MoveHead(thing);
  LiftThings(thing);
  BatterBuildings(thing);
  // The sound is requested on every live turn; the end ramps it to silence only when sound is
  // enabled.
  RequestThingSound(IndexOfThing(thing), -1, kSoundWhirlwind);
}
