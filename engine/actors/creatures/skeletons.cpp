// Kind 9, the skeleton: it rises from the ground, walks toward the nearest castle of another
// owner, throws at what it attacks, collapses and lies still when no player is near, rises
// again when one comes, and turns the archers, builders and townies it reaches into new
// skeletons.
#include <cstdint>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/angles.h"
#include "engine/world/create_thing.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"

namespace {

constexpr uint8_t kBase = 72;
constexpr uint8_t kRoamState = kBase + kRoam;
constexpr uint8_t kAttackState = kBase + kAttack;
constexpr uint16_t kWalking = 201;
constexpr uint16_t kThrowing = 202;
// Phases of the roam state.
constexpr uint8_t kPhaseWalking = 0;
constexpr uint8_t kPhaseCollapsed = 1;
// Turns a walking skeleton lasts without a player near, and after it stops attacking.
constexpr int32_t kWalkTurns = 400;
constexpr int32_t kAfterAttackTurns = 50;
// A collapsed skeleton stands up this many turns after a player came near.
constexpr int32_t kRiseTurns = 50;
// A victim this near (3-D distance) becomes a skeleton.
constexpr uint32_t kConvertReach = 1536;
// The lists of the victims, taken in turn: archers, builders, townies.
constexpr uint8_t kVictimKinds[3] = {4, 12, 13};
constexpr unsigned kSkeletonCreation = 9;

int32_t Countdown(const Thing& skeleton) { return static_cast<int32_t>(skeleton.dword_0x10_16); }
void SetCountdown(Thing& skeleton, int32_t turns) {
  skeleton.dword_0x10_16 = static_cast<uint32_t>(turns);
}

bool IsCastle(const Thing& thing) { return thing.type_0x3F_63 == 3 && thing.subtype_0x40_64 == 2; }

bool OfOwnSide(const Thing& skeleton, const Thing& thing) {
  return thing.word_0x1A_26 == skeleton.word_0x1A_26;
}

// Walking again: the plain drawing bytes of a creature.
void Walk(Thing& skeleton) {
  SetThingAnimation(skeleton, kWalking);
  skeleton.byte_0x41_65 = 3;
  skeleton.byte_0x42_66 = 255;
}

// The damage check of the roaming phases: true when it killed or hurt the skeleton (hurt:
// it attacks whoever hit it).
bool StoppedByDamage(Thing& skeleton) {
  const DamageOutcome outcome = CreatureTakeDamage(skeleton, kBase);
  if (outcome == DamageOutcome::Hurt) {
    skeleton.byte_0x45_69 = kAttackState;
  }
  return outcome != DamageOutcome::None;
}

// The nearest castle of another owner, at any distance; null when there is none.
Thing* NearestForeignCastle(const Thing& skeleton) {
  Thing* nearest = nullptr;
  uint32_t nearestDistance = 0;
  ForEachInList(TurnThingLists[kTurnListLivingPlayers], [&](Thing* player) {
    if (player->subtype_0x40_64 != 2 || player->word_0x1A_26 == skeleton.word_0x1A_26) {
      return;
    }
    const uint32_t distance = HorizontalDistanceSquared(skeleton, *player);
    if (nearest == nullptr || distance < nearestDistance) {
      nearest = player;
      nearestDistance = distance;
    }
  });
  return nearest;
}

// The castle search: true when the castle is within reach and now the target.
bool MarchOnCastle(Thing& skeleton) {
  Thing* castle = NearestForeignCastle(skeleton);
  if (castle == nullptr) {
    RandomTurn(skeleton);
    return false;
  }
  skeleton.word_0x20_32 = DirectionTo(skeleton, *castle);
  const uint32_t reach = static_cast<uint32_t>(static_cast<int16_t>(castle->array_0x52_82.pitch) +
                                               TypeOf(skeleton).range);
  if (Distance3D(skeleton.array_0x4C_76, castle->array_0x4C_76) > reach) {
    return false;
  }
  skeleton.word_0x96_150 = static_cast<uint16_t>(ThingIndex(castle));
  skeleton.byte_0x45_69 = kAttackState;
  return true;
}

// The player search of a walking skeleton, for things of other owners only; whatever its
// record says, it attacks.
bool AttackPlayerInSight(Thing& skeleton) {
  if (skeleton.byte_0x39_57 == 0) {
    return false;
  }
  Thing* player = NearestPlayerInSight(skeleton, PlayerOwners::Others);
  if (player == nullptr) {
    return false;
  }
  skeleton.word_0x96_150 = static_cast<uint16_t>(ThingIndex(player));
  skeleton.byte_0x45_69 = kAttackState;
  return true;
}

enum class NewOwner { OfAWizard, Always };

// The nearest victim of this turn's list within range, when near enough, vanishes (no death,
// no mana) and a new skeleton rises in its place.
void ConvertVictim(Thing& skeleton, NewOwner owner) {
  const int interval = TypeOf(skeleton).thinkInterval;
  const uint8_t kind = kVictimKinds[skeleton.byte_0x3E_62 / interval % 3];
  Thing* victim = NearestInRange(skeleton, CreatureKindList(kind));
  if (victim == nullptr ||
      Distance3D(skeleton.array_0x4C_76, victim->array_0x4C_76) > kConvertReach) {
    return;
  }
  victim->struct_byte_0xc_12_15 |= kThingDead;
  Axis3D at = victim->array_0x4C_76;
  Thing* risen = CreateFromCreationRow(5, kSkeletonCreation, at);
  if (risen == nullptr) {
    return;
  }
  // kept: a walking skeleton hands on only a wizard's (class-3) owner index; a collapsed one
  // always hands on its own.
  if (owner == NewOwner::Always || ThingAtIndex(skeleton.word_0x1A_26).type_0x3F_63 == 3) {
    risen->word_0x1A_26 = skeleton.word_0x1A_26;
  }
}

// A collapsed skeleton lies still: a player near makes it stand up after a while; alone it
// still takes the victims that come near.
void SkeletonCollapse(Thing& skeleton) {
  if (StoppedByDamage(skeleton)) {
    return;
  }
  if (Countdown(skeleton) < 0) {
    const int32_t was = Countdown(skeleton);
    SetCountdown(skeleton, was + 1);
    if (was == -1) {
      skeleton.byte_0x46_70 = kPhaseWalking;
      SetCountdown(skeleton, kWalkTurns);
      SetThingAnimation(skeleton, kWalking);
    }
    return;
  }
  if (skeleton.byte_0x39_57 != 0) {
    SetCountdown(skeleton, -kRiseTurns);
    return;
  }
  if (ThinkTurn(skeleton)) {
    ConvertVictim(skeleton, NewOwner::Always);
  }
}

void WalkingThink(Thing& skeleton) {
  if (MarchOnCastle(skeleton) || AttackPlayerInSight(skeleton)) {
    return;
  }
  ConvertVictim(skeleton, NewOwner::OfAWizard);
}

}  // namespace

// The rising from the ground: the last 16 turns show its frames, one every second turn.
void Kind9IdleState_201370(Thing* thing) {
  Thing& skeleton = *thing;
  const int32_t left = Countdown(skeleton);
  SetCountdown(skeleton, left - 1);
  if (left != 0) {
    if (left - 1 < 16 && (left - 1) % 2 == 0 && skeleton.byte_0x5C_92 < skeleton.byte_0x5D_93) {
      ++skeleton.byte_0x5C_92;
    }
    return;
  }
  skeleton.word_0x82_130 = skeleton.word_0x84_132;
  Walk(skeleton);
  skeleton.byte_0x46_70 = kPhaseWalking;
  skeleton.byte_0x45_69 = kRoamState;
  SetCountdown(skeleton, kWalkTurns);
  if (skeleton.word_0x4A_74 != 0) {
    // The level order waited until the skeleton stood.
    CreatureApplyLevelOrder(&skeleton, static_cast<int16_t>(skeleton.word_0x4A_74));
  }
}

void SkeletonRoam(Thing* thing) {
  Thing& skeleton = *thing;
  if (Countdown(skeleton) > 0) {
    SetCountdown(skeleton, Countdown(skeleton) - 1);
    if (Countdown(skeleton) == 0) {
      SetThingAnimation(skeleton, kWalking);
      skeleton.byte_0x46_70 = kPhaseCollapsed;
    }
  }
  if (skeleton.byte_0x46_70 == kPhaseCollapsed) {
    SkeletonCollapse(skeleton);
  } else if (skeleton.byte_0x46_70 == kPhaseWalking) {
    if (skeleton.byte_0x39_57 != 0) {
      SetCountdown(skeleton, kWalkTurns);  // a skeleton near a player never collapses
    }
    if (!StoppedByDamage(skeleton)) {
      CreatureMoveStep(skeleton);
      if (ThinkTurn(skeleton)) {
        WalkingThink(skeleton);
      }
    }
  }
  if (skeleton.byte_0x45_69 == kAttackState) {
    SkeletonTurnToTarget(&skeleton);
  }
}

void SkeletonAttack(Thing* thing) {
  Thing& skeleton = *thing;
  const DamageOutcome outcome = CreatureTakeDamage(skeleton, kBase);
  if (outcome == DamageOutcome::Hurt && OfOwnSide(skeleton, ThingAtIndex(skeleton.word_0x96_150))) {
    // mend: a hit from its own side (its owner, or a thing crediting the skeleton itself)
    // made the attacker its target, and it threw at its own side or at itself; it walks on.
    skeleton.byte_0x45_69 = kRoamState;
  } else if (outcome == DamageOutcome::None) {
    CreatureMoveStep(skeleton);
    Thing* target = CreatureBlinkVisibility(&skeleton, &ThingAtIndex(skeleton.word_0x96_150));
    if (target == nullptr || !IsLiving(*target)) {
      skeleton.byte_0x45_69 = kRoamState;
    } else {
      if (skeleton.byte_0x3E_62 % 10 == 0) {
        skeleton.word_0x20_32 = DirectionTo(skeleton, *target);
      }
      if (ThinkTurn(skeleton)) {
        int reach = TypeOf(skeleton).range;
        if (IsCastle(*target)) {
          reach += static_cast<int16_t>(target->array_0x52_82.pitch);
        }
        if (Distance3D(skeleton.array_0x4C_76, target->array_0x4C_76) <
            static_cast<uint32_t>(reach)) {
          SkeletonThrow(skeleton, *target);
        } else {
          skeleton.byte_0x45_69 = kRoamState;
        }
      }
    }
  }
  if (skeleton.byte_0x45_69 != kAttackState) {
    // It stops attacking: unless a player is near it collapses after a while.
    skeleton.word_0x82_130 = skeleton.word_0x84_132;
    Walk(skeleton);
    SetCountdown(skeleton, kAfterAttackTurns);
    skeleton.byte_0x46_70 = kPhaseWalking;
  }
}

// kept: a skeleton never attacks its own side; the turn to a target of its own owner index
// sends it back to roaming at once.
void SkeletonTurnToTarget(Thing* thing) {
  Thing& skeleton = *thing;
  const Thing& target = ThingAtIndex(skeleton.word_0x96_150);
  if (OfOwnSide(skeleton, target)) {
    skeleton.byte_0x45_69 = kRoamState;
    return;
  }
  skeleton.word_0x82_130 = 0;
  SetThingAnimation(skeleton, kThrowing);
  skeleton.byte_0x41_65 = target.type_0x3F_63;
  skeleton.byte_0x42_66 = target.subtype_0x40_64;
}
