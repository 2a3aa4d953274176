// Creature kind 24, the cave stalker: it lurks and prowls in caves, stalks the player things it
// sees, strikes with its claws and runs off after every strike (or every hurt) before it
// stalks again.
#include <cstdint>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/actors/creatures/late_kinds.h"
#include "engine/world/thing_table.h"

namespace {

constexpr uint8_t kBase = 192;
constexpr uint8_t kIdleState = kBase + kIdle;
constexpr uint8_t kRoamState = kBase + kRoam;
constexpr uint8_t kAttackState = kBase + kAttack;
constexpr uint8_t kFleeState = kBase + kFlee;

constexpr uint16_t kCrouchLook = 336;
constexpr uint16_t kProwlLook = 335;
constexpr int16_t kClawSound = 7;

// Speed and look by the state it is in: crouched still, or prowling, charging, running off.
void Kind24Pose(Thing& creature) {
  uint16_t speed = creature.word_0x86_134;
  uint16_t look = kProwlLook;
  switch (creature.byte_0x45_69) {
    case kIdleState:
      speed = 0;
      look = kCrouchLook;
      break;
    case kAttackState:
      speed = creature.word_0x84_132;
      break;
    case kFleeState:
      speed = static_cast<uint16_t>(2 * creature.word_0x86_134);
      break;
    default:
      break;
  }
  creature.word_0x82_130 = speed;
  ChangeLook(creature, look);
}

// Every 16th turn while awake: the nearest player thing in sight is stalked.
void Kind24Track(Thing& creature) {
  if (creature.byte_0x39_57 == 0 || (creature.byte_0x3E_62 & 15) != 0) {
    return;
  }
  Thing* nearest = NearestPlayerInSight(creature, PlayerOwners::All);
  if (nearest == nullptr) {
    return;
  }
  Thing* seen = CreatureBlinkVisibility(&creature, nearest);
  if (seen != nullptr && IsLiving(*seen)) {
    creature.byte_0x45_69 = kAttackState;
    creature.word_0x96_150 = IndexOf(*seen);
  }
}

// Idle and roam: a change the common procedure made (a hurt, a death, a player seen) sends it
// running off; otherwise every 8th turn one chance in three swaps crouching and prowling.
void StayOrProwl(Thing& creature, void (*common)(Thing*, uint8_t), uint8_t other) {
  const uint8_t state = creature.byte_0x45_69;
  common(&creature, kBase);
  if (creature.byte_0x45_69 != state) {
    creature.byte_0x45_69 = kFleeState;
  } else {
    if ((creature.byte_0x3E_62 & 7) == 0 && StepCreatureRandom(creature) % 3 == 0) {
      creature.byte_0x45_69 = other;
    }
    if (creature.byte_0x45_69 == state) {
      Kind24Track(creature);
    }
  }
  Kind24Pose(creature);
}

}  // namespace

void Kind24IdleState_209490(Thing* thing) { StayOrProwl(*thing, CreatureIdle, kRoamState); }

void Kind24RoamState_209500(Thing* thing) { StayOrProwl(*thing, CreatureRoam, kIdleState); }

void Kind24AttackState_209570(Thing* thing) {
  Thing& creature = *thing;
  CreatureSound(creature, kClawSound);
  if (CreatureAttack(creature, kBase, CreatureClawHit) != 0) {
    creature.byte_0x45_69 = kFleeState;
  }
  Kind24Pose(creature);
}

void Kind24FollowState_2095D0(Thing* thing) {
  thing->byte_0x45_69 = kRoamState;
  CreatureIdle(thing, kBase);
}

void Kind24ReleaseState_209610(Thing* thing) { CreatureReleaseTail(*thing); }

void Kind24FleeState_209630(Thing* thing) {
  CreatureFlee(thing, kBase);
  Kind24Track(*thing);
  Kind24Pose(*thing);
}

void Kind24OrderState_209660(Thing* thing) {
  CreatureRunOrder(thing, kBase);
  Kind24Pose(*thing);
}
