// The damage check and the substates most creature kinds share: idle, roam, attack, follow a
// leader, die, release mana and flee, and the command that kills every creature.
#include <cstdlib>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/world.h"

// kept: idle creatures measure the direction from the candidate, roaming ones toward it.
void LeaderSearch(Thing& creature, uint8_t base, LeaderAngle angle) {
  // Kinds whose type record has the no-flocking flag never pick a leader, so idle and roaming
  // creatures of those kinds keep their substate here.
  if (TypeOf(creature).flags & kTypeNoFlocking) {
    return;
  }
  Thing* nearest = nullptr;
  uint32_t nearestDistance = 0;
  const uint32_t reach = RangeSquared(creature);
  // Only the creature's own kind list is scanned. Skipping itself and any candidate that already
  // holds a leader index means a creature only ever follows one that follows no one.
  ForEachInList(CreatureKindList(creature.subtype_0x40_64), [&](Thing* candidate) {
    if (candidate == &creature || candidate->word_0x32_50 != 0) {
      return;
    }
    const uint32_t distance = HorizontalDistanceSquared(creature, *candidate);
    const uint16_t direction = angle == LeaderAngle::FromCandidate
                                   ? DirectionTo(*candidate, creature)
                                   : DirectionTo(creature, *candidate);
    // Both tests use squared horizontal distance against RangeSquared. The strict `<` keeps the
    // first of two equally near candidates.
    if (distance <= reach && InViewCone(creature, direction) &&
        (nearest == nullptr || distance < nearestDistance)) {
      nearest = candidate;
      nearestDistance = distance;
    }
  });
  if (nearest != nullptr) {
    // The leader is kept as a thing index in word_0x32_50, which CreatureFollowLeader reads and
    // validates each turn.
    creature.word_0x32_50 = static_cast<uint16_t>(ThingIndex(nearest));
    SetSubstate(creature, base, kFollow);
  }
}

namespace {

// The target through the blink test, or null when it is gone.
Thing* LiveTarget(Thing& creature) {
  // Index 0 in word_0x96_150 names thing 0, which IsLiving rejects through IsNone, so a cleared
  // target reads as gone.
  Thing* target = CreatureBlinkVisibility(&creature, &ThingAtIndex(creature.word_0x96_150));
  return target != nullptr && IsLiving(*target) ? target : nullptr;
}

// The damage check of the moving substates: true when it killed or hurt the creature; a
// hurt one turns to attack or flee when `turn` (else keeps its state, the attacker now its
// target) and keeps its height.
bool StoppedByDamage(Thing& creature, uint8_t base, bool turn) {
  // Returns true for Killed as well as Hurt. On Killed, CreatureTakeDamage has already set the die
  // state, so nothing more is written here.
  const DamageOutcome outcome = CreatureTakeDamage(creature, base);
  if (outcome == DamageOutcome::Hurt) {
    if (turn) {
      SetSubstate(creature, base, HurtSubstate(creature));
    }
    CreatureKeepHeight(creature);
  }
  return outcome != DamageOutcome::None;
}

bool IsPlayerWizard(const Thing& thing) {
  // Narrower than IsWizardThing: only model 0 counts, the same test CreatureDie uses for crediting
  // kills.
  return !IsNone(thing) && thing.type_0x3F_63 == 3 && thing.subtype_0x40_64 == 0;
}

}  // namespace

// The type record comes through the pointer in dword_0xA0_160x, which a kind's set-up fills
// (Kind27Part8 uses record 38).
const ThingTypeRecord& TypeOf(const Thing& creature) { return *creature.dword_0xA0_160x; }

bool ThinkTurn(const Thing& creature) {
  // For example, with a think interval of 4, a creature decides on ages 0, 4, 8 and so on. The
  // wrap of the age byte shifts this rhythm when 256 is not a multiple of the interval.
  return creature.byte_0x3E_62 % TypeOf(creature).thinkInterval == 0;
}

uint8_t HurtSubstate(const Thing& creature) {
  return (TypeOf(creature).flags & kTypeTimid) ? kFlee : kAttack;
}

void SetSubstate(Thing& creature, uint8_t base, uint8_t substate) {
  // The sum wraps in 8 bits. For kind 27, base 216 + kDie 4 gives state 220.
  creature.byte_0x45_69 = static_cast<uint8_t>(base + substate);
}

// Taking the 16-bit difference as signed measures the short way across the coordinate wrap. For
// example, to 10 and from 65530 give 16, not -65520.
int16_t Delta(uint16_t to, uint16_t from) { return static_cast<int16_t>(to - from); }

uint16_t DirectionTo(const Thing& from, const Thing& to) {
  return VectorAngle(Delta(to.array_0x4C_76.x, from.array_0x4C_76.x),
                     Delta(to.array_0x4C_76.y, from.array_0x4C_76.y));
}

uint32_t HorizontalDistanceSquared(const Thing& a, const Thing& b) {
  const int dx = Delta(a.array_0x4C_76.x, b.array_0x4C_76.x);
  const int dy = Delta(a.array_0x4C_76.y, b.array_0x4C_76.y);
  // Each delta is at most 32768 in size, so each square is at most 2^30 and the sum fits in 32
  // bits.
  return static_cast<uint32_t>(dx * dx) + static_cast<uint32_t>(dy * dy);
}

uint32_t RangeSquared(const Thing& creature) {
  const int range = TypeOf(creature).range;
  // Squaring the range lets the searches compare against squared distance without a root. For
  // example, range 2000 gives 4,000,000.
  return static_cast<uint32_t>(range * range);
}

bool InViewCone(const Thing& creature, uint16_t direction) {
  // The creature's current heading word_0x1C_28 is compared, not its wanted heading word_0x20_32.
  // A direction exactly at the half cone is outside.
  return AngleDifference(creature.word_0x1C_28, direction) < TypeOf(creature).halfViewCone;
}

Thing* NearestPlayerInSight(const Thing& creature, PlayerOwners owners) {
  Thing* nearest = nullptr;
  uint32_t nearestDistance = 0;
  const uint32_t reach = RangeSquared(creature);
  // Players flagged as no target are always skipped. Under Others, so are players sharing the
  // creature's owner index word_0x1A_26.
  ForEachInList(TurnThingLists[kTurnListLivingPlayers], [&](Thing* player) {
    if ((player->struct_byte_0xc_12_15 & kCreatureNotTarget) ||
        (owners == PlayerOwners::Others && player->word_0x1A_26 == creature.word_0x1A_26)) {
      return;
    }
    const uint32_t distance = HorizontalDistanceSquared(creature, *player);
    if (distance <= reach && InViewCone(creature, DirectionTo(creature, *player)) &&
        (nearest == nullptr || distance < nearestDistance)) {
      nearest = player;
      nearestDistance = distance;
    }
  });
  return nearest;
}

bool PlayerSearch(Thing& creature, uint8_t base) {
  // A zero byte_0x39_57 disables the player search altogether; Kind27Part8 sets it to the think
  // interval plus one.
  if (creature.byte_0x39_57 == 0) {
    return false;
  }
  Thing* nearest = NearestPlayerInSight(creature, PlayerOwners::All);
  if (nearest == nullptr) {
    return false;
  }
  creature.word_0x96_150 = static_cast<uint16_t>(ThingIndex(nearest));
  // The new state is attack or flee even though the creature was not hurt, so timid kinds run from
  // any player they see.
  SetSubstate(creature, base, HurtSubstate(creature));
  return true;
}

// Unlike the player search, no view cone applies here: any thing of the list within range counts,
// whichever way the creature faces.
Thing* NearestInRange(const Thing& creature, Thing* list) {
  Thing* nearest = nullptr;
  uint32_t nearestDistance = 0;
  const uint32_t reach = RangeSquared(creature);
  ForEachInList(list, [&](Thing* thing) {
    const uint32_t distance = HorizontalDistanceSquared(creature, *thing);
    if (distance <= reach && (nearest == nullptr || distance < nearestDistance)) {
      nearest = thing;
      nearestDistance = distance;
    }
  });
  return nearest;
}

// Steers away from the first creature of the kind with another owner inside the box.
void SpreadStep(Thing& creature, int box) {
  Thing* crowding = nullptr;
  ForEachInList(CreatureKindList(creature.subtype_0x40_64), [&](Thing* other) {
    // Once a crowding creature is found, the remaining list entries are skipped. Same-owner kin
    // and the creature itself never crowd it.
    if (crowding != nullptr || other == &creature || other->word_0x1A_26 == creature.word_0x1A_26) {
      return;
    }
    // The box is a square of half side `box` around the creature, tested axis by axis with
    // wrap-aware deltas, so only the sides strictly inside count.
    if (std::abs(Delta(other->array_0x4C_76.x, creature.array_0x4C_76.x)) < box &&
        std::abs(Delta(other->array_0x4C_76.y, creature.array_0x4C_76.y)) < box) {
      crowding = other;
    }
  });
  if (crowding != nullptr) {
    // The wanted heading becomes the direction from the crowding creature to this one, straight
    // away from it. Callers that set the heading just before are overridden.
    creature.word_0x20_32 = DirectionTo(*crowding, creature);
  }
}

void RandomTurn(Thing& creature) {
  const uint16_t r1 = StepCreatureRandom(creature);
  const uint16_t r2 = StepCreatureRandom(creature);
  // r1 % 157 runs 0 to 156, and dividing by 79 gives 0 or 1, so the sign is -1 or +1. The swing
  // (r2 & 255) + 85 runs 85 to 340. For example, r1 = 100 gives sign +1, and r2 with low byte 52
  // gives a turn of +137.
  const int sign = 2 * ((r1 % 157) / 79) - 1;
  creature.word_0x20_32 =
      static_cast<uint16_t>((creature.word_0x20_32 + sign * ((r2 & 255) + 85)) & kAngleMask);
}

void Wobble(Thing& creature) {
  const uint16_t r = StepCreatureRandom(creature);
  // r % 113 + 142 always gives 142 to 254, added in the positive direction only, then wrapped by
  // kAngleMask.
  creature.word_0x20_32 =
      static_cast<uint16_t>((creature.word_0x20_32 + r % 113 + 142) & kAngleMask);
}

// The pitch member of array_0x52_82 is read as a signed box size; for kind 27 it is 1024.
int OwnBox(const Thing& creature) { return static_cast<int16_t>(creature.array_0x52_82.pitch); }

bool IsLiving(const Thing& thing) {
  // Life exactly 0 still counts as living. CreatureKillAll and kind 27's die state use -1 to mark
  // death.
  return !IsNone(thing) && thing.dword_0x8 >= 0 && !(thing.struct_byte_0xc_12_15 & kThingDead);
}

bool IsWizardThing(const Thing& thing) {
  return !IsNone(thing) && thing.type_0x3F_63 == 3 && thing.subtype_0x40_64 <= 1;
}

uint16_t StepCreatureRandom(Thing& creature) {
  // Each thing has its own 16-bit linear congruential state: x * 9377 + 9439 mod 65536. For
  // example, a state of 0 steps to 9439.
  creature.word_0x14_20 = static_cast<uint16_t>(creature.word_0x14_20 * 9377 + 9439);
  return creature.word_0x14_20;
}

void CreatureSound(const Thing& creature, int16_t sound) {
  RequestThingSound(static_cast<uint16_t>(ThingIndex(&creature)), -1, sound);
}

DamageOutcome CreatureTakeDamage(Thing& creature, uint8_t base, bool shareChain) {
  bool hurt = false;
  ThingInteractionSlots& pending = creature.str_0x5E_94;
  // A pending hit is marked by a nonzero attacker index word_0x62_98, with its amount in
  // dword_0x5E_94. The subtraction goes through unsigned so a large amount wraps instead of
  // overflowing signed. word_0x26_38 holds this turn's attacker, or 0.
  if (pending.word_0x62_98 != 0) {
    // kept: the amount stays; a later blow adds to it unless another is pending.
    creature.dword_0x8 =
        static_cast<int32_t>(static_cast<uint32_t>(creature.dword_0x8) - pending.dword_0x5E_94);
    creature.word_0x26_38 = pending.word_0x62_98;
    pending.word_0x62_98 = 0;
    hurt = true;
  } else {
    creature.word_0x26_38 = 0;
  }
  // With chain sharing, the first member whose life is below the creature's lowers it to that
  // value and passes its attacker, and the walk stops there. For example, creature 500 with
  // members 600, 300, 100 takes 300; the third member is never read.
  ForEachInChain(creature, [&](Thing& member) {
    if (shareChain && member.dword_0x8 < creature.dword_0x8) {
      creature.dword_0x8 = member.dword_0x8;
      creature.word_0x26_38 = member.word_0x26_38;
      hurt = true;
      return true;
    }
    return false;
  });
  // Death is tested after sharing, so a chain member's low life can kill the creature. The last
  // attacker becomes the killer in word_0x24_36, and Killed outranks Hurt.
  if (creature.dword_0x8 < 0) {
    creature.word_0x24_36 = creature.word_0x26_38;
    SetSubstate(creature, base, kDie);
    return DamageOutcome::Killed;
  }
  if (hurt) {
    // A hurt creature's target becomes the attacker even when the caller keeps its state, as
    // attack and flee do.
    creature.word_0x96_150 = creature.word_0x26_38;
    return DamageOutcome::Hurt;
  }
  return DamageOutcome::None;
}

void CreatureIdle(Thing* thing, uint8_t base) {
  Thing& creature = *thing;
  // On Killed the die state already stands, so only Hurt needs a new state. The height is kept on
  // every outcome.
  const DamageOutcome outcome = CreatureTakeDamage(creature, base);
  if (outcome == DamageOutcome::Hurt) {
    SetSubstate(creature, base, HurtSubstate(creature));
  } else if (outcome == DamageOutcome::None && ThinkTurn(creature)) {
    LeaderSearch(creature, base, LeaderAngle::FromCandidate);
  }
  CreatureKeepHeight(creature);
}

void CreatureRoam(Thing* thing, uint8_t base) {
  Thing& creature = *thing;
  // The order is fixed: damage first, then the move step every turn, then decisions only on think
  // turns. The player search comes before flocking, so a visible player wins over a leader.
  if (StoppedByDamage(creature, base, true)) {
    return;
  }
  CreatureMoveStep(creature);
  if (!ThinkTurn(creature)) {
    return;
  }
  RandomTurn(creature);
  if (PlayerSearch(creature, base)) {
    return;
  }
  LeaderSearch(creature, base, LeaderAngle::ToCandidate);
}

int CreatureAttack(Thing& creature, uint8_t base, CreatureAttackAction action) {
  // Damage here does not change state; a hurt attacker keeps attacking, but now at whoever hurt
  // it.
  if (StoppedByDamage(creature, base, false)) {
    return 0;
  }
  CreatureMoveStep(creature);
  Thing* target = LiveTarget(creature);
  if (target == nullptr) {
    SetSubstate(creature, base, kRoam);
    return 0;
  }
  // Every fourth age turn, the creature re-aims at the target and then spreads from other-owner
  // kin. The spread step may replace the aim just set.
  if ((creature.byte_0x3E_62 & 3) == 0) {
    creature.word_0x20_32 = DirectionTo(creature, *target);
    SpreadStep(creature, OwnBox(creature));
  }
  if (ThinkTurn(creature)) {
    // This check uses true 3D distance against the plain range, while the searches use squared
    // horizontal distance. The result is 1 only when the action reports a strike or shot.
    const uint32_t distance = Distance3D(creature.array_0x4C_76, target->array_0x4C_76);
    if (distance < static_cast<uint32_t>(TypeOf(creature).range)) {
      return action(creature, *target) != 0 ? 1 : 0;
    }
    // A live target out of range on a think turn sends the creature back to roaming; off think
    // turns it keeps closing in.
    SetSubstate(creature, base, kRoam);
  }
  return 0;
}

void CreatureFollowLeader(Thing* thing, uint8_t base) {
  Thing& creature = *thing;
  // With no leader index the creature roams at once, before any damage check this turn.
  if (creature.word_0x32_50 == 0) {
    SetSubstate(creature, base, kRoam);
    return;
  }
  Thing* leader = &ThingAtIndex(creature.word_0x32_50);
  // The stored index may by now name another thing, so the leader must be living and of the
  // follower's own type and subtype.
  const auto leaderValid = [&] {
    return IsLiving(*leader) && leader->type_0x3F_63 == creature.type_0x3F_63 &&
           leader->subtype_0x40_64 == creature.subtype_0x40_64;
  };
  // When the follower is hurt or killed, a still-valid leader drops its own leader, takes the
  // attacker as target and turns to attack or flee. The follower always loses its leader, and only
  // a hurt follower needs a new state here.
  const DamageOutcome outcome = CreatureTakeDamage(creature, base);
  if (outcome != DamageOutcome::None) {
    if (leaderValid()) {
      leader->word_0x96_150 = creature.word_0x26_38;
      leader->word_0x32_50 = 0;
      SetSubstate(*leader, base, HurtSubstate(*leader));
    }
    creature.word_0x32_50 = 0;
    if (outcome == DamageOutcome::Hurt) {
      SetSubstate(creature, base, HurtSubstate(creature));
      CreatureKeepHeight(creature);
    }
    return;
  }
  CreatureMoveStep(creature);
  if (!leaderValid()) {
    creature.word_0x32_50 = 0;
    SetSubstate(creature, base, kRoam);
    return;
  }
  if (!ThinkTurn(creature)) {
    return;
  }
  // The leader's substate is its state minus this base, wrapped to 8 bits. A leader in a state
  // outside this kind's eight lands in default and ends the following.
  switch (static_cast<uint8_t>(leader->byte_0x45_69 - base)) {
    case kIdle:
    case kRoam:
      break;
    case kAttack:
      creature.word_0x96_150 = leader->word_0x96_150;
      creature.word_0x32_50 = 0;
      SetSubstate(creature, base, kAttack);
      return;
    // Following a follower, the creature adopts that one's leader, so a chain of followers
    // shortens by one link per think turn, and it steers toward the new leader.
    case kFollow:
      creature.word_0x32_50 = leader->word_0x32_50;
      leader = &ThingAtIndex(creature.word_0x32_50);
      break;
    case kFlee:
      creature.word_0x96_150 = leader->word_0x96_150;
      creature.word_0x32_50 = 0;
      SetSubstate(creature, base, kFlee);
      return;
    default:
      creature.word_0x32_50 = 0;
      SetSubstate(creature, base, kRoam);
      return;
  }
  creature.word_0x20_32 = DirectionTo(creature, *leader);
  // Followers spread with a fixed box of 256 rather than their own box.
  SpreadStep(creature, 256);
  // The follower's word_0x82_130 becomes the leader's word_0x82_130 plus its word_0x86_134,
  // wrapping in 16 bits.
  creature.word_0x82_130 = static_cast<uint16_t>(leader->word_0x86_134 + leader->word_0x82_130);
}

void CreatureDie(Thing* thing, uint8_t base) {
  Thing& creature = *thing;
  // Every chain member goes to the release state. Each nonzero killer index overwrites the head's,
  // so the last member with a killer decides who is credited.
  ForEachInChain(creature, [&](Thing& member) {
    SetSubstate(member, base, kRelease);
    if (member.word_0x24_36 != 0) {
      creature.word_0x24_36 = member.word_0x24_36;
    }
    return false;
  });
  const Thing& killer = ThingAtIndex(creature.word_0x24_36);
  const uint8_t kind = creature.subtype_0x40_64;
  // Kinds 9 and 12 to 15 never count toward the kill record.
  const bool creditedKind = kind != 9 && kind != 12 && kind != 13 && kind != 14 && kind != 15;
  WizardRecord* record = WizardRecordOf(&killer);
  // Credit requires a player wizard of model 0, an owner index different from the creature's, and
  // a record for that killer. Kills by the creature's own owner never count.
  if (IsPlayerWizard(killer) && killer.word_0x1A_26 != creature.word_0x1A_26 && creditedKind &&
      record != nullptr) {
    record->creaturesKilledPercent_373 += 1;
  }
  SetSubstate(creature, base, kRelease);
}

void CreatureReleaseMana(Thing* thing, bool split) {
  Thing& source = *thing;
  // Mana is read as signed, so a value of 2^31 or more counts as nothing to release.
  const int32_t mana = static_cast<int32_t>(source.dword_0x90_144);
  if (mana <= 0) {
    return;
  }
  int32_t count = 1;
  if (split) {
    // Split releases one orb per 1000 mana, at least 1 and at most 16. For example, 3500 gives 3
    // orbs of 1166, and the last orb gets 3500 - 2332 = 1168, so the full amount is shared out.
    count = mana < 1000 ? 1 : mana / 1000;
    if (count > 16) {
      count = 16;
    }
  }
  const int32_t share = mana / count;
  // This advances the source's own random state once per release, before any orb is made.
  StepCreatureRandom(source);
  const int ground = TerrainHeightAt(source.array_0x4C_76.x, source.array_0x4C_76.y);
  const int height = source.array_0x4C_76.z - ground;
  for (int32_t i = 0; i < count; ++i) {
    Axis3D at = source.array_0x4C_76;
    // A failed creation skips that orb, and its share is not given to the others.
    Thing* orb = CreateFromCreationRow(10, 39, at);
    if (orb == nullptr) {
      continue;
    }
    orb->dword_0x90_144 =
        static_cast<uint32_t>(i == count - 1 ? mana - share * (count - 1) : share);
    orb->playerEntityIndex_0x94_148 = source.playerEntityIndex_0x94_148;
    const uint16_t r = StepCreatureRandom(*orb);
    // r % 113 - 56 spreads each orb's heading from -56 to +56 around the source's heading.
    orb->word_0x1C_28 = static_cast<uint16_t>((source.word_0x1C_28 + r % 113 - 56) & kAngleMask);
    orb->axis_0x9A_154x.x = 0;
    orb->axis_0x9A_154x.y = 0;
    // Speed runs 16 to 63.
    const int speed = StepCreatureRandom(*orb) % 48 + 16;
    // Height above ground sets word_0x2C_44. For example, 200 above ground gives (1024 - 200) / 8
    // = 103.
    orb->word_0x2C_44 = static_cast<uint16_t>((1024 - height) / 8);
    const int heading = orb->word_0x1C_28;
    // The velocity is speed times a table entry, shifted down 16. The y component uses the entry
    // 512 further on, negated.
    orb->axis_0x9A_154x.x = static_cast<uint16_t>(speed * SineTable[heading] >> 16);
    orb->axis_0x9A_154x.y = static_cast<uint16_t>(-(speed * SineTable[heading + 512] >> 16));
  }
  // The orbs have already copied the source's player entity index, so clearing it here does not
  // affect them. An early return for no mana leaves it set.
  source.playerEntityIndex_0x94_148 = 0;
}

void CreatureReleaseTail(Thing& creature) {
  // Releasing only on ages divisible by 8 delays the vanish by up to seven turns after the
  // creature enters this substate.
  if ((creature.byte_0x3E_62 & 7) != 0) {
    return;
  }
  CreatureReleaseMana(&creature, false);
  // A creature carrying the no-release-flash bit vanishes without the flash, and the flash, when
  // made, takes the creature's owner index.
  if (!(creature.struct_byte_0xc_12_15 & kCreatureNoReleaseFlash)) {
    Axis3D at = creature.array_0x4C_76;
    if (Thing* flash = CreateFromCreationRow(10, 1, at)) {
      flash->word_0x1A_26 = creature.word_0x1A_26;
    }
  }
  // Setting the remove flag here is what makes IsLiving reject the creature from now on.
  creature.struct_byte_0xc_12_15 |= kThingDead;
}

void MarkWizardKiller(const Thing& creature) {
  // IsWizardThing also accepts model 1, unlike the kill credit. The notice word is written again
  // on every call, so it stays at 200 while the dying lasts.
  const Thing& killer = ThingAtIndex(creature.word_0x24_36);
  WizardRecord* record = WizardRecordOf(&killer);
  if (IsWizardThing(killer) && record != nullptr) {
    record->word_0x248_584 = 200;
  }
}

void CreatureFlee(Thing* thing, uint8_t base) {
  Thing& creature = *thing;
  if (StoppedByDamage(creature, base, false)) {
    return;
  }
  CreatureMoveStep(creature);
  Thing* target = LiveTarget(creature);
  if (target == nullptr) {
    SetSubstate(creature, base, kRoam);
    return;
  }
  if ((creature.byte_0x3E_62 & 3) == 0) {
    // Adding 1024, half of the 11-bit circle, points the wanted heading straight away from the
    // target.
    creature.word_0x20_32 =
        static_cast<uint16_t>((DirectionTo(creature, *target) + 1024) & kAngleMask);
    SpreadStep(creature, OwnBox(creature));
  }
  // Fleeing ends only on a think turn with the target at or beyond range. A hurt fleer keeps
  // fleeing, now from its attacker.
  if (ThinkTurn(creature) && Distance3D(creature.array_0x4C_76, target->array_0x4C_76) >=
                                 static_cast<uint32_t>(TypeOf(creature).range)) {
    SetSubstate(creature, base, kRoam);
  }
}

void CreatureKillAll() {
  const uint16_t slot = D41A0_0.LevelIndex_0xc;
  // mend: a local slot of 8 or more (a damaged save) read past the player records.
  const uint16_t killer =
      slot < kPlayerSlots ? D41A0_0.array_0x2BDE[slot].playerIndex_0x00a_2BE4_11240 : 0;
  // List 10 is never touched.
  for (uint8_t kind = 0; kind < kCreatureKindLists; ++kind) {
    if (kind == 10) {
      continue;
    }
    ForEachInList(CreatureKindLists[kind], [&](Thing* creature) {
      // Kind 27 heads ignore their life value in their hit handling, so they are put directly into
      // state 221 (base 216 + kRelease). Every other creature gets life -1, so its next damage
      // check kills it and credits the killer set here.
      if (kind == 27) {
        creature->byte_0x45_69 = 221;
      } else {
        creature->dword_0x8 = -1;
      }
      creature->word_0x24_36 = killer;
    });
  }
}
