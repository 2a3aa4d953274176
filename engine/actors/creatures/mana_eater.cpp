// Creature kind 23, the mana eater: it flies high looking for mana orbs, comes down over the
// nearest one, draws it in and eats its mana. It strikes wizards and mana-carrying balloons
// away from their castles with lightning, and whoever hurts it.
//
// Its phase (byte_0x46_70) and countdown (dword_0x10_16) are written with its state; while it
// searches, word_0x2C_44 is the height it wants, and while it draws an orb in, the orb's climb.
#include <cstdint>
#include <cstdlib>

#include "engine/actors/actors.h"
#include "engine/actors/ai/computer_wizards.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/collisions.h"
#include "engine/world/mana_balls.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"

namespace {

constexpr uint8_t kSearchState = 184;
constexpr uint8_t kApproachState = 185;
constexpr uint8_t kAttackState = 186;
constexpr uint8_t kDrawState = 187;
constexpr uint8_t kDieState = 188;

// Phases of the search (184), the approach (185) and the draw (187).
constexpr uint8_t kWaitPhase = 0, kLookPhase = 1, kFlyToOrbPhase = 2;
constexpr uint8_t kDescendPhase = 0, kClimbAwayPhase = 1;
constexpr uint8_t kStartDrawPhase = 0, kDrawPhase = 1, kSearchAgainPhase = 3;

constexpr int kHighFlight = 8192;
constexpr int kLowFlight = 1792;  // above the ground, with no orb in sight
constexpr int kHeightSlack = 256;
constexpr int kHeightStep = 32;
constexpr uint32_t kSearchWait = 80;
constexpr int kApproachReach = 768;
constexpr uint32_t kApproachTurns = 500;
constexpr int kOrbReach = 128;
constexpr int kAboveOrb = 640;
constexpr int kHeightReach = 64;
constexpr int kClimbOverStep = 16;
constexpr uint32_t kDrawTurns = 64;
constexpr uint16_t kFirstDrawClimb = 18, kDrawClimbStep = 10;
constexpr int kSearchAgainReach = 0xE00;
constexpr int16_t kHumSound = 59;

uint16_t Index(const Thing& thing) { return static_cast<uint16_t>(ThingIndex(&thing)); }
uint8_t Phase(const Thing& creature) { return creature.byte_0x46_70; }

void SetState(Thing& creature, uint8_t state, uint8_t phase, uint32_t countdown) {
  creature.byte_0x45_69 = state;
  creature.byte_0x46_70 = phase;
  creature.dword_0x10_16 = countdown;
}

uint32_t Distance2D(const Thing& a, const Thing& b) {
  return IntegerSqrt(HorizontalDistanceSquared(a, b));
}

bool IsManaOrb(const Thing& thing) {
  return IsLiving(thing) && thing.type_0x3F_63 == 10 && thing.subtype_0x40_64 == 39;
}

Thing& Target(const Thing& creature) { return ThingAtIndex(creature.word_0x96_150); }

// An orb it draws in is let go: the orb stops following it.
void ReleaseClaim(const Thing& creature) {
  Thing& orb = Target(creature);
  if (IsManaOrb(orb) && (orb.struct_byte_0xc_12_15 & kManaCarried) &&
      orb.word_0x96_150 == Index(creature)) {
    orb.struct_byte_0xc_12_15 &= ~kManaCarried;
    orb.word_0x96_150 = 0;
  }
}

// The nearest orb of the mana list, claimed or not; null when there is none.
Thing* NearestOrb(const Thing& creature) {
  Thing* nearest = nullptr;
  uint32_t nearestDistance = 0;
  ForEachInList(TurnThingLists[kTurnListMana], [&](Thing* thing) {
    if (thing->type_0x3F_63 != 10 || thing->subtype_0x40_64 != 39) {
      return;
    }
    const uint32_t distance = HorizontalDistanceSquared(creature, *thing);
    if (nearest == nullptr || distance < nearestDistance) {
      nearest = thing;
      nearestDistance = distance;
    }
  });
  return nearest;
}

// Inside the box of its player's own castle, a wizard or balloon is safe from it.
bool AtOwnCastle(const Thing& victim) {
  const WizardRecord* record = PlayerRecordOf(victim);
  if (record == nullptr || record->CastleEntityIndex_0x3A_58 == 0) {
    return false;
  }
  const Thing& castle = ThingAtIndex(record->CastleEntityIndex_0x3A_58);
  return !IsNone(castle) && BoxesOverlapInXY(&victim, &castle);
}

// The nearest wizard or mana-carrying balloon away from its castle; null when there is none.
Thing* NearestVictim(const Thing& creature) {
  Thing* nearest = nullptr;
  uint32_t nearestDistance = 0;
  ForEachInList(TurnThingLists[kTurnListLivingPlayers], [&](Thing* thing) {
    const uint8_t model = thing->subtype_0x40_64;
    const bool carriesMana = model == 3 && static_cast<int32_t>(thing->dword_0x90_144) > 0;
    if ((model > 1 && !carriesMana) || AtOwnCastle(*thing)) {
      return;
    }
    const uint32_t distance = HorizontalDistanceSquared(creature, *thing);
    if (nearest == nullptr || distance < nearestDistance) {
      nearest = thing;
      nearestDistance = distance;
    }
  });
  return nearest;
}

bool InRange(const Thing& creature, const Thing& target) {
  return Distance3D(creature.array_0x4C_76, target.array_0x4C_76) <
         static_cast<uint32_t>(TypeOf(creature).range);
}

// Damage, death and the look for a victim, at the end of most turns.
void Kind23SetPose(Thing& creature) {
  bool turned = false;
  ThingInteractionSlots& hit = creature.str_0x5E_94;
  if (creature.byte_0x39_57 != 0 && hit.word_0x62_98 != 0) {
    creature.dword_0x8 =
        static_cast<int32_t>(static_cast<uint32_t>(creature.dword_0x8) - hit.dword_0x5E_94);
    creature.word_0x26_38 = hit.word_0x62_98;
    hit.word_0x62_98 = 0;
    if (ThingAtIndex(creature.word_0x26_38).type_0x3F_63 == 3) {
      ReleaseClaim(creature);
      creature.word_0x96_150 = creature.word_0x26_38;
      SetState(creature, kAttackState, 0, 0);
      turned = true;
    }
  }
  if (creature.dword_0x8 < 0) {
    creature.word_0x24_36 = creature.word_0x26_38;
    SetState(creature, kDieState, 0, 0);
    return;
  }
  if (turned || (creature.byte_0x3E_62 & 31) != 0) {
    return;
  }
  Thing* victim = NearestVictim(creature);
  if (victim != nullptr && InRange(creature, *victim)) {
    ReleaseClaim(creature);
    SetState(creature, kAttackState, 0, 0);
    creature.word_0x96_150 = Index(*victim);
  }
}

void SteerAwayFromNeighbour(Thing& creature) { SpreadStep(creature, OwnBox(creature)); }

// A step of 32 toward `height` when the creature is more than `slack` away from it.
void ClimbToward(Thing& creature, int height, int slack) {
  const int difference = height - creature.array_0x4C_76.z;
  if (std::abs(difference) > slack) {
    creature.array_0x4C_76.z = static_cast<uint16_t>(creature.array_0x4C_76.z +
                                                     (difference > 0 ? kHeightStep : -kHeightStep));
  }
}

// Another eater whose box overlaps this one's from below.
bool AboveNeighbour(const Thing& creature) {
  bool found = false;
  ForEachInList(CreatureKindList(23), [&](Thing* other) {
    if (!found && other != &creature && BoxesOverlap(&creature, other) &&
        static_cast<int16_t>(other->array_0x4C_76.z - creature.array_0x4C_76.z) < 0) {
      found = true;
    }
  });
  return found;
}

// Over the orb, 640 above it: true when it is there.
bool Kind23Reach(Thing& creature, const Thing& orb) {
  if (Distance2D(creature, orb) > kOrbReach) {
    creature.word_0x20_32 = DirectionTo(creature, orb);
    CreatureMoveStep(creature);
  }
  const int hover = orb.array_0x4C_76.z + kAboveOrb;
  ClimbToward(creature, hover, kHeightReach);
  return Distance2D(creature, orb) <= kOrbReach &&
         std::abs(hover - creature.array_0x4C_76.z) <= kHeightReach;
}

// Starting the draw is refused for an orb another holds; the claim is still written over
// theirs for this one turn.
void DrawOrb(Thing& creature) {
  Thing& orb = Target(creature);
  bool refused = false;
  if (Phase(creature) == kStartDrawPhase) {
    if (IsManaOrb(orb) && !(orb.struct_byte_0xc_12_15 & kManaCarried)) {
      creature.word_0x2C_44 = kFirstDrawClimb;
      SetState(creature, kDrawState, kDrawPhase, kDrawTurns);
    } else {
      refused = true;
    }
  }
  if (creature.word_0x96_150 == 0) {
    SetState(creature, kApproachState, kClimbAwayPhase, 0);
    return;
  }
  if (!IsManaOrb(orb) || --creature.dword_0x10_16 == 0) {
    SetState(creature, kDrawState, kSearchAgainPhase, 0);
    return;
  }
  orb.struct_byte_0xc_12_15 |= kManaCarried;
  orb.word_0x96_150 = Index(creature);
  creature.word_0x2C_44 = static_cast<uint16_t>(creature.word_0x2C_44 + kDrawClimbStep);
  if (BoxesOverlap(&creature, &orb) ||
      static_cast<int16_t>(creature.array_0x4C_76.z) < static_cast<int16_t>(orb.array_0x4C_76.z)) {
    creature.dword_0x90_144 += orb.dword_0x90_144;
    orb.struct_byte_0xc_12_15 |= kThingDead;
    SetState(creature, kDrawState, kSearchAgainPhase, 0);
  } else if (refused) {
    SetState(creature, kDrawState, kSearchAgainPhase, 0);
  }
}

void SearchAgain(Thing& creature) {
  creature.word_0x96_150 = 0;
  Thing* orb = NearestOrb(creature);
  if (orb != nullptr) {
    creature.word_0x96_150 = Index(*orb);
  }
  if (orb != nullptr && Distance2D(creature, *orb) <= kSearchAgainReach) {
    SetState(creature, kApproachState, kDescendPhase, kApproachTurns);
  } else {
    SetState(creature, kApproachState, kClimbAwayPhase, 0);
  }
}

}  // namespace

void Kind23Idle(Thing* thing) {
  Thing& creature = *thing;
  CreatureMoveStep(creature);
  SteerAwayFromNeighbour(creature);
  ClimbToward(creature, creature.word_0x2C_44, kHeightSlack - 1);
  switch (Phase(creature)) {
    case kWaitPhase: {
      creature.word_0x82_130 = creature.word_0x86_134;
      const uint32_t left = creature.dword_0x10_16--;
      if (left == 0) {
        creature.byte_0x46_70 = kLookPhase;
      }
      break;
    }
    case kLookPhase:
      if (Thing* orb = NearestOrb(creature)) {
        creature.word_0x96_150 = Index(*orb);
        creature.word_0x2C_44 = kHighFlight;
        creature.byte_0x46_70 = kFlyToOrbPhase;
      } else {
        const Axis3D& at = creature.array_0x4C_76;
        creature.word_0x2C_44 = static_cast<uint16_t>(TerrainHeightAt(at.x, at.y) + kLowFlight);
        creature.dword_0x10_16 = kSearchWait;
        creature.byte_0x46_70 = kWaitPhase;
      }
      break;
    case kFlyToOrbPhase: {
      const Thing& orb = Target(creature);
      if (!IsManaOrb(orb)) {
        creature.byte_0x46_70 = kLookPhase;
      } else if ((creature.byte_0x3E_62 & 3) == 0) {
        creature.word_0x20_32 = DirectionTo(creature, orb);
        if (Distance2D(creature, orb) < kApproachReach) {
          SetState(creature, kApproachState, kDescendPhase, kApproachTurns);
        }
      }
      break;
    }
    default:
      break;
  }
  Kind23SetPose(creature);
}

void Kind23RoamState_208B20(Thing* thing) {
  Thing& creature = *thing;
  if (Phase(creature) == kDescendPhase) {
    creature.word_0x82_130 = creature.word_0x84_132;
    const Thing& orb = Target(creature);
    if (--creature.dword_0x10_16 == 0 || !IsManaOrb(orb)) {
      creature.byte_0x46_70 = kClimbAwayPhase;
    } else if (AboveNeighbour(creature)) {
      creature.array_0x4C_76.z = static_cast<uint16_t>(creature.array_0x4C_76.z + kClimbOverStep);
      creature.byte_0x46_70 = kClimbAwayPhase;
    } else if (Kind23Reach(creature, orb)) {
      SetState(creature, kDrawState, kStartDrawPhase, 0);
    }
  } else if (Phase(creature) == kClimbAwayPhase) {
    if (static_cast<int16_t>(creature.array_0x4C_76.z) < kHighFlight) {
      creature.array_0x4C_76.z = static_cast<uint16_t>(creature.array_0x4C_76.z + kHeightStep);
    } else {
      SetState(creature, kSearchState, kWaitPhase, kSearchWait);
    }
  }
  Kind23SetPose(creature);
}

void Kind23Follow(Thing* thing) {
  Thing& creature = *thing;
  CreatureSound(creature, kHumSound);
  switch (Phase(creature)) {
    case kStartDrawPhase:
    case kDrawPhase:
      DrawOrb(creature);
      break;
    case kSearchAgainPhase:
      SearchAgain(creature);
      break;
    default:
      break;
  }
  Kind23SetPose(creature);
}

void Kind23Attack(Thing* thing) {
  Thing& creature = *thing;
  CreatureSound(creature, kHumSound);
  creature.word_0x82_130 = creature.word_0x84_132;
  CreatureMoveStep(creature);
  const uint8_t age = creature.byte_0x3E_62;
  Thing* target = CreatureBlinkVisibility(&creature, &Target(creature));
  bool lost = target == nullptr || !IsLiving(*target);
  if (!lost) {
    if ((age & 3) == 0) {
      creature.word_0x20_32 = DirectionTo(creature, *target);
      SteerAwayFromNeighbour(creature);
    }
    // kept: the interval's low byte masks the age; it is not the remainder of a division.
    if ((age & (TypeOf(creature).thinkInterval & 0xFF)) == 0) {
      if (InRange(creature, *target)) {
        CreatureShootLightning(creature, *target);
      } else {
        lost = true;
      }
    }
  }
  Kind23SetPose(creature);
  if (lost) {
    creature.word_0x96_150 = 0;
    SetState(creature, kDrawState, kSearchAgainPhase, 0);
  }
}

void Kind23ReleaseState_208FC0(Thing* thing) { CreatureReleaseTail(*thing); }
