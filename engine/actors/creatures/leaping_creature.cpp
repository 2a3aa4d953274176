// Creature kind 21, the leaper: it waits below the surface, leaps in an arc with a random rise,
// falls back and waits again; on water it settles at the surface and swims. It shoots fire at
// the player things in range.
#include <cstdint>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/create_thing.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/world.h"

namespace {

constexpr uint8_t kBase = 168;
constexpr uint8_t kRoamState = kBase + kRoam;
constexpr uint8_t kAttackState = kBase + kAttack;

// The leap phases: 0-2 waiting below the surface, 3-6 the arc, 7-9 the landing (9 draws the
// next wait), 10 swimming at the surface of water.
constexpr uint8_t kFirstArcPhase = 3;
constexpr uint8_t kRisePhase = 4;
constexpr uint8_t kFallPhase = 5;
constexpr uint8_t kLandingPhase = 6;
constexpr uint8_t kPauseDrawPhase = 9;
constexpr uint8_t kSwimPhase = 10;

constexpr int kGravity = 42;  // what the rise loses and the sink drops each turn
constexpr int kLandingHeight = 230;
constexpr int kLowestRise = 140;
constexpr int kRiseSpread = 100;
// The wait below the surface is drawn below this while roaming; 0 (one turn) while attacking.
constexpr uint8_t kRoamPauseRange = 64;
constexpr int16_t kLeapSound = 42;
constexpr unsigned kSplashEntry = 5;
constexpr uint16_t kLeapSpeed = 60, kAttackLeapSpeed = 96;
constexpr uint16_t kSwimSpeed = 40, kAttackSwimSpeed = 66;

// What a turn of each phase does: whether the height follows the rise (else it sinks), and
// whether the next move step is made. Phases above 10 rise and move.
struct PhaseRule {
  bool rises;
  bool moves;
};
constexpr PhaseRule kPhaseRules[kSwimPhase + 1] = {
    {false, false}, {false, false}, {false, false}, {true, true},   {true, true},  {true, true},
    {true, true},   {true, false},  {false, false}, {false, false}, {false, true},
};

constexpr uint16_t kPhaseAnimations[kSwimPhase + 1] = {311, 308, 308, 308, 309, 310,
                                                       305, 306, 307, 308, 312};

bool InState(const Thing& creature, uint8_t state) { return creature.byte_0x45_69 == state; }

// The damage check: 1 hurt (it now attacks the attacker and pauses only a turn between leaps),
// 2 dead, else 0.
int Kind21Damage(Thing& creature) {
  switch (CreatureTakeDamage(creature, kBase)) {
    case DamageOutcome::Killed:
      return 2;
    case DamageOutcome::Hurt:
      creature.byte_0x43_67 = 0;
      creature.byte_0x45_69 = kAttackState;
      return 1;
    case DamageOutcome::None:
      break;
  }
  return 0;
}

// The phase the turn started in only changes here; its height and move rules still apply.
void ChangePhase(Thing& creature) {
  uint8_t& phase = creature.byte_0x46_70;
  const Axis3D& at = creature.array_0x4C_76;
  switch (phase) {
    case 0:
    case 1:
      if (creature.byte_0x44_68 != 0) {
        --creature.byte_0x44_68;
      } else {
        phase = 2;
      }
      break;
    case 2:
    case kFirstArcPhase:
    case 7:
    case 8:
      ++phase;
      break;
    case kRisePhase:
      creature.word_0x2C_44 =
          static_cast<uint16_t>(kLowestRise + StepCreatureRandom(creature) % kRiseSpread);
      phase = kFallPhase;
      break;
    case kFallPhase:
      if (static_cast<int16_t>(creature.word_0x2C_44) < 0) {
        phase = kLandingPhase;
      }
      break;
    case kLandingPhase:
      if (at.z - TerrainHeightAt(at.x, at.y) < kLandingHeight) {
        phase = 7;
      }
      break;
    case kPauseDrawPhase: {
      if (StepCreatureRandom(creature) % 11 == 0) {
        CreatureSound(creature, kLeapSound);
      }
      const uint8_t range = creature.byte_0x43_67;
      const uint8_t pause = range != 0 ? StepCreatureRandom(creature) % range : 1;
      creature.byte_0x44_68 = pause;
      phase = pause % 2 == 0 ? 1 : 0;
      break;
    }
    default:
      break;
  }
}

// Rise or sink, never below the ground nor, in a cave, through the ceiling.
void ApplyHeightRule(Thing& creature, bool rises) {
  Axis3D& at = creature.array_0x4C_76;
  int z = at.z;
  auto rise = static_cast<int16_t>(creature.word_0x2C_44);
  if (rises) {
    z += rise;
    rise = static_cast<int16_t>(rise - kGravity);
  } else {
    z -= kGravity;
  }
  const int ground = TerrainHeightAt(at.x, at.y);
  if (z < ground) {
    z = ground;
  }
  if (CaveLevel) {
    const int ceiling =
        LimitHeightAt(at.x, at.y) - static_cast<int16_t>(creature.array_0x52_82.fov);
    if (z > ceiling) {
      z = ceiling;
      rise = 0;
    }
  }
  at.z = static_cast<uint16_t>(z);
  creature.word_0x2C_44 = static_cast<uint16_t>(rise);
}

// On water a creature down at the surface swims (and splashes as it settles), one above it
// leaves the swim; elsewhere it never swims.
void ApplySurfaceRule(Thing& creature) {
  uint8_t& phase = creature.byte_0x46_70;
  const Axis3D& at = creature.array_0x4C_76;
  const bool attacking = InState(creature, kAttackState);
  if (OnWaterCell(at)) {
    const int ground = TerrainHeightAt(at.x, at.y);
    if (phase == kSwimPhase) {
      if (at.z > ground) {
        phase = 0;
      }
    } else if (at.z == ground) {
      phase = kSwimPhase;
      // The splash stands where the creature is, built in the shared position.
      SpawnPosition = at;
      CreateFromCreationRow(10, kSplashEntry, SpawnPosition);
    }
    creature.word_0x82_130 = attacking ? kAttackSwimSpeed : kSwimSpeed;
  } else {
    if (phase == kSwimPhase) {
      phase = 0;
    }
    creature.word_0x82_130 = attacking ? kAttackLeapSpeed : kLeapSpeed;
  }
}

void Kind21Phase(Thing& creature) {
  const uint8_t started = creature.byte_0x46_70;
  const PhaseRule rule = started <= kSwimPhase ? kPhaseRules[started] : PhaseRule{true, true};
  ChangePhase(creature);
  ApplyHeightRule(creature, rule.rises);
  if (!rule.moves) {
    creature.struct_byte_0xc_12_15 |= kCreatureSkipStep;
  }
  ApplySurfaceRule(creature);
  Kind21Surface(&creature);
}

void Leap(Thing& creature) {
  CreatureMoveStep(creature);
  Kind21Phase(creature);
}

// Landed (and every 8th turn of a swim): a turn to a new way.
bool ChoosesWay(const Thing& creature) {
  const uint8_t phase = creature.byte_0x46_70;
  return phase == kPauseDrawPhase || (phase == kSwimPhase && (creature.byte_0x3E_62 & 7) == 0);
}

void TurnAtRandom(Thing& creature) {
  const uint16_t r1 = StepCreatureRandom(creature);
  const uint16_t r2 = StepCreatureRandom(creature);
  const int sign = r1 % 157 < 79 ? -1 : 1;
  const auto heading =
      static_cast<uint16_t>((creature.word_0x1C_28 + sign * (85 + (r2 & 255))) & kAngleMask);
  creature.word_0x1C_28 = creature.word_0x20_32 = heading;
}

}  // namespace

void Kind21Surface(Thing* creature) {
  const uint8_t phase = creature->byte_0x46_70;
  if (phase > kSwimPhase) {
    return;  // no look of its own: the last one stays
  }
  const uint16_t animation = kPhaseAnimations[phase];
  if (creature->word_0x5A_90 != animation) {
    SetThingAnimation(*creature, animation);
  }
}

void Kind21Roam(Thing* thing) {
  Thing& creature = *thing;
  if (Kind21Damage(creature) == 2) {
    return;
  }
  Leap(creature);
  if (ChoosesWay(creature)) {
    TurnAtRandom(creature);
  }
  if ((creature.byte_0x3E_62 & 63) == 0 && creature.byte_0x39_57 != 0) {
    if (Thing* player = NearestPlayerInSight(creature, PlayerOwners::All)) {
      creature.byte_0x43_67 = 0;
      creature.byte_0x45_69 = kAttackState;
      creature.word_0x96_150 = static_cast<uint16_t>(ThingIndex(player));
    }
  }
}

void Kind21Attack(Thing* thing) {
  Thing& creature = *thing;
  if (Kind21Damage(creature) == 2) {
    return;
  }
  const uint8_t age = creature.byte_0x3E_62;
  Thing* target = CreatureBlinkVisibility(&creature, &ThingAtIndex(creature.word_0x96_150));
  if (target != nullptr && IsLiving(*target)) {
    if (ChoosesWay(creature)) {
      creature.word_0x20_32 = DirectionTo(creature, *target);
      if ((age & 3) == 0) {
        SpreadStep(creature, OwnBox(creature));
      }
    }
    if ((age & 31) != 0) {
      Leap(creature);
      return;
    }
    if (Distance3D(creature.array_0x4C_76, target->array_0x4C_76) <
        static_cast<uint32_t>(TypeOf(creature).range)) {
      CreatureShootFireMissile(creature, *target);
      Leap(creature);
      return;
    }
  }
  Leap(creature);
  creature.word_0x96_150 = 0;
  creature.byte_0x43_67 = kRoamPauseRange;
  creature.byte_0x45_69 = kRoamState;
}

void Kind21ReleaseState_207400(Thing* thing) { CreatureReleaseTail(*thing); }

void Kind21OrderState_207470(Thing* thing) {
  CreatureRunOrder(thing, kBase);
  Thing& creature = *thing;
  const int order = static_cast<int8_t>(creature.byte_0x49_73);
  if (order == 13 || order == 14 || order == 16) {
    creature.byte_0x43_67 = 0;
    Kind21Phase(creature);
  } else if (order >= 1 && order <= 10) {
    Kind21Phase(creature);
  }
  if (InState(creature, kRoamState)) {
    creature.byte_0x43_67 = kRoamPauseRange;
    creature.word_0x96_150 = 0;
  } else if (InState(creature, kAttackState)) {
    creature.byte_0x43_67 = 0;
  }
}
