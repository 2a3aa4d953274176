// The class-5 states of the creature kinds 0-20 that add to the common substates: their
// sounds, speeds and phases around the shared procedures.
#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"

namespace {

// The state number lives in byte_0x45_69; each state procedure below reads or overwrites it to
// decide what the creature does on its next call.
bool InState(const Thing& creature, uint8_t state) { return creature.byte_0x45_69 == state; }

// word_0x82_130 is the speed in use; Run and Walk copy into it the creature's stored speeds
// word_0x84_132 and word_0x86_134.
void SetSpeed(Thing& creature, uint16_t speed) { creature.word_0x82_130 = speed; }
void Run(Thing& creature) { SetSpeed(creature, creature.word_0x84_132); }
void Walk(Thing& creature) { SetSpeed(creature, creature.word_0x86_134); }

// A sound on one generator value in `odds`.
void MaybeSound(Thing& creature, int odds, int16_t sound) {
  // StepCreatureRandom is called on every call, whether or not a sound plays, so adding or moving
  // a MaybeSound shifts every later draw for this creature. `odds` must not be zero, since it is a
  // modulo.
  if (StepCreatureRandom(creature) % odds == 0) {
    CreatureSound(creature, sound);
  }
}

void EvadeAndBob(Thing& creature) {
  CreatureEvade(creature);
  CreatureBob(creature);
}

// The archer, townie and villager die states: a timer left running means the creature
// vanishes at once.
// kept: such a creature releases no mana.
bool VanishedAtOnce(Thing& creature) {
  // dword_0x10_16 is a per-creature counter that other states reuse (the bee's back-off time, the
  // builder's 5, the bolt thrower's sting countdown); here any nonzero value counts as a running
  // timer.
  if (creature.dword_0x10_16 == 0) {
    return false;
  }
  // The dead flag is set directly, so the caller skips CreatureDie entirely.
  creature.struct_byte_0xc_12_15 |= kThingDead;
  return true;
}

// Kind 1 after a common procedure: its call now and then, and the run when it flees.
void TimidCreatureAfter(Thing& creature) {
  MaybeSound(creature, 77, 46);
  // Checked after the common procedure has run, so a switch into state 14 made by that procedure
  // is picked up on the same call.
  if (InState(creature, 14)) {
    Run(creature);
  }
}

void BeeReadyToSting(Thing& creature) {
  if (InState(creature, 18)) {
    // A nonzero dword_0x10_16 makes BeeAttack count it down; from 1 the first attack call reaches
    // zero and sets the charge speed at once.
    creature.dword_0x10_16 = 1;
  }
}

void ArcherAimWhenAttacking(Thing& creature) {
  if (InState(creature, 34)) {
    ArcherAimPose(&creature);
  }
}

void SkeletonTurnWhenAttacking(Thing& creature) {
  if (InState(creature, 74)) {
    SkeletonTurnToTarget(&creature);
  }
}

// Kinds 17 and 20 that turn to attack keep only a wizard as their target.
void KeepWizardTarget(Thing& creature, uint8_t attackState) {
  if (!InState(creature, attackState)) {
    return;
  }
  // Anything that IsWizardThing rejects, including an empty slot, loses its target index.
  if (!IsWizardThing(ThingAtIndex(creature.word_0x96_150))) {
    creature.word_0x96_150 = 0;
  }
  // Clearing byte_0x46_70 on every call in the attack state means HeavyBolterAttack starts each
  // attack in its shooting phase 0.
  creature.byte_0x46_70 = 0;
}

void ClearPhaseWhen(Thing& creature, uint8_t state) {
  if (InState(creature, state)) {
    creature.byte_0x46_70 = 0;
  }
}

// The village creatures leave a flee for their walk with no target.
void VillageFleeEnd(Thing& creature, uint8_t fleeState) {
  if (!InState(creature, fleeState)) {
    // Runs on any call where the flee procedure has already moved the creature out of fleeState.
    creature.word_0x96_150 = 0;
    Walk(creature);
  }
}

void SpeedByFlee(Thing& creature, uint8_t fleeState) {
  if (InState(creature, fleeState)) {
    Run(creature);
  } else {
    Walk(creature);
  }
}

// The nearest village building in range; no angle test.
Thing* NearestBuilding(const Thing& creature) {
  const int range = creature.dword_0xA0_160x->range;
  // Squared distances are compared, so no square root is needed: with range 10, reach is 100 and a
  // building at dx 6, dy 8 (distance 100) is still in range.
  const uint32_t reach = static_cast<uint32_t>(range * range);
  Thing* nearest = nullptr;
  uint32_t nearestDistance = 0;
  ForEachInList(TurnThingLists[kTurnListBuildings], [&](Thing* building) {
    // Only things of type 10 and subtype 45 are considered.
    if (building->type_0x3F_63 != 10 || building->subtype_0x40_64 != 45) {
      return;
    }
    // The differences are cut to signed 16 bits before squaring, so coordinates that wrap around
    // still give a short distance.
    const int dx = static_cast<int16_t>(building->array_0x4C_76.x - creature.array_0x4C_76.x);
    const int dy = static_cast<int16_t>(building->array_0x4C_76.y - creature.array_0x4C_76.y);
    const uint32_t distance = static_cast<uint32_t>(dx * dx) + static_cast<uint32_t>(dy * dy);
    // The strict less-than keeps the first building found when two lie at the same distance;
    // nullptr is returned when none is in reach.
    if (distance <= reach && (nearest == nullptr || distance < nearestDistance)) {
      nearest = building;
      nearestDistance = distance;
    }
  });
  return nearest;
}

void HeavyBolterAttack(Thing& creature) {
  // With no target, the creature leaves to state 161 and none of the phase logic runs.
  if (IsNone(ThingAtIndex(creature.word_0x96_150))) {
    creature.byte_0x45_69 = 161;
    return;
  }
  CreatureSound(creature, 32);
  if (creature.byte_0x46_70 == 0) {
    const int fired = CreatureAttack(creature, 160, CreatureShootHeavyBolt);
    const Thing& target = ThingAtIndex(creature.word_0x96_150);
    // Phase 0 ends differently by target: for a type 3, subtype 0 target it waits until that
    // target's dword_0xA4_164x record exists with a nonzero mobilizeCounter_0x14E_334; for any
    // other target, until CreatureAttack reports a shot.
    const bool wizard = target.type_0x3F_63 == 3 && target.subtype_0x40_64 == 0;
    if (wizard ? target.dword_0xA4_164x != nullptr &&
                     target.dword_0xA4_164x->mobilizeCounter_0x14E_334 != 0
               : fired != 0) {
      creature.byte_0x46_70 = 1;
    }
  } else {
    if (creature.byte_0x46_70 == 1) {
      creature.byte_0x46_70 = 2;
      // Phase 2 allows at most 32 sting calls at double run speed; for example, with a run speed
      // of 30 the creature closes in at 60.
      creature.dword_0x10_16 = 32;
      SetSpeed(creature, static_cast<uint16_t>(2 * creature.word_0x84_132));
    }
    const int hit = CreatureAttack(creature, 160, CreatureStingHit);
    --creature.dword_0x10_16;
    // Either a hit or the countdown reaching zero sends it back to phase 0 at normal run speed.
    if (hit != 0 || creature.dword_0x10_16 == 0) {
      creature.byte_0x46_70 = 0;
      Run(creature);
    }
  }
  // If CreatureAttack changed the state away from 162, the doubled sting speed is dropped here.
  if (!InState(creature, 162)) {
    Run(creature);
  }
}

}  // namespace

// --- Kind 0: the segmented creature dodges and bobs in its moving states.

void Kind0RoamState_1FFF40(Thing* thing) {
  CreatureRoam(thing, 0);
  EvadeAndBob(*thing);
}

void Kind0AttackState_1FFF70(Thing* thing) {
  if (CreatureAttack(*thing, 0, CreatureShootFireMissile)) {
    CreatureSound(*thing, 8);
  }
  EvadeAndBob(*thing);
}

void Kind0FollowState_1FFFD0(Thing* thing) {
  CreatureFollowLeader(thing, 0);
  EvadeAndBob(*thing);
}

void Kind0ReleaseState_200020(Thing* thing) { CreatureReleaseTail(*thing); }

void Kind0OrderState_200300(Thing* thing) {
  CreatureRunOrder(thing, 0);
  const int order = static_cast<int8_t>(thing->byte_0x49_73);
  // byte_0x49_73 is read as a signed order number: orders 1–10, 13, 14 and 16 both evade and bob,
  // order 17 only bobs, and all other orders do neither.
  if ((order >= 1 && order <= 10) || order == 13 || order == 14 || order == 16) {
    EvadeAndBob(*thing);
  } else if (order == 17) {
    CreatureBob(*thing);
  }
}

// --- Kind 1: the timid creature calls now and then and runs while it flees.

void Kind1IdleState_200340(Thing* thing) {
  CreatureIdle(thing, 8);
  TimidCreatureAfter(*thing);
}

void Kind1RoamState_2003C0(Thing* thing) {
  CreatureRoam(thing, 8);
  TimidCreatureAfter(*thing);
}

void Kind1AttackState_200440(Thing* thing) {
  // The attack state is replaced by state 14 at once, so this kind never stays in its attack
  // state.
  thing->byte_0x45_69 = 14;
  Run(*thing);
  TimidCreatureAttack(thing);
}

void Kind1FollowState_200470(Thing* thing) {
  CreatureFollowLeader(thing, 8);
  TimidCreatureAfter(*thing);
}

void Kind1ReleaseState_200510(Thing* thing) { CreatureReleaseTail(*thing); }

// The timid creature's attack is a flight: it runs until it feels safe, then walks.
void TimidCreatureAttack(Thing* creature) {
  CreatureFlee(creature, 8);
  // The run speed is kept only while CreatureFlee leaves the state at 14.
  if (!InState(*creature, 14)) {
    Walk(*creature);
  }
  // This draw uses 43 rather than the 77 used elsewhere, so the call is heard more often during
  // flight.
  MaybeSound(*creature, 43, 46);
}

void Kind1FleeState_200530(Thing* thing) { TimidCreatureAttack(thing); }

void Kind1OrderState_2005B0(Thing* thing) {
  CreatureRunOrder(thing, 8);
  MaybeSound(*thing, 77, 46);
  SpeedByFlee(*thing, 14);
}

// --- Kind 2: the bee readies its sting when it turns to attack.

void Kind2IdleState_200630(Thing* thing) {
  CreatureIdle(thing, 16);
  BeeReadyToSting(*thing);
}

void Kind2RoamState_200660(Thing* thing) {
  CreatureRoam(thing, 16);
  if (InState(*thing, 18)) {
    const uint16_t r = StepCreatureRandom(*thing);
    // The low bit of the draw picks sound 12 or 13.
    CreatureSound(*thing, static_cast<int16_t>(12 + (r & 1)));
    thing->dword_0x10_16 = 1;
  }
}

// The bee climbs or drops toward its target's middle, stings, backs off for a while and
// charges again.
void BeeAttack(Thing* thing) {
  Thing& bee = *thing;
  // The counter is tested before it is decremented, so a zero counter stays at zero; only the step
  // from 1 to 0 sets the charge speed of 2.5 times run, e.g. (5 × 40) >> 1 = 100.
  if (bee.dword_0x10_16 != 0 && --bee.dword_0x10_16 == 0) {
    SetSpeed(bee, static_cast<uint16_t>((5 * bee.word_0x84_132) >> 1));
  }
  if (bee.word_0x96_150 == 0) {
    bee.byte_0x45_69 = 17;
  } else {
    const Thing& target = ThingAtIndex(bee.word_0x96_150);
    const ThingTypeRecord& type = *bee.dword_0xA0_160x;
    // The target's middle height is its z plus array_0x52_82.yaw.
    const auto middle = static_cast<uint16_t>(target.array_0x4C_76.z + target.array_0x52_82.yaw);
    uint16_t& z = bee.array_0x4C_76.z;
    if (z != middle) {
      const auto above = static_cast<int16_t>(z - middle);
      // z moves by one sinkStep per call, in a direction picked by the sign of the signed 16-bit
      // difference; there is no clamp, so a step can pass the middle and move back on later calls.
      z = static_cast<uint16_t>(above <= 0 ? z - type.sinkStep : z + type.sinkStep);
    }
    if (CreatureAttack(bee, 16, CreatureStingHit) != 0) {
      const uint16_t r = StepCreatureRandom(bee);
      CreatureSound(bee, static_cast<int16_t>(12 + (r & 1)));
      SetSpeed(bee, static_cast<uint16_t>(-bee.word_0x86_134));
      bee.dword_0x10_16 = static_cast<uint32_t>(3 * type.thinkInterval);
    }
  }
  // Outside state 18 the normal run speed replaces any back-off or charge speed.
  if (!InState(bee, 18)) {
    Run(bee);
  }
}

void Kind2FollowState_200800(Thing* thing) {
  CreatureFollowLeader(thing, 16);
  BeeReadyToSting(*thing);
}

void Kind2ReleaseState_200850(Thing* thing) { CreatureReleaseTail(*thing); }

void Kind2OrderState_2008A0(Thing* thing) {
  CreatureRunOrder(thing, 16);
  const int order = static_cast<int8_t>(thing->byte_0x49_73);
  // (byte_0x3E_62 & 7) == 0 holds on one value in eight; the heading word_0x20_32 then changes by
  // 0–84 in either direction and wraps into 0–2047, e.g. 2040 + 20 gives 12.
  if ((thing->byte_0x3E_62 & 7) == 0 && order >= 1 && order <= 9) {
    const uint16_t r1 = StepCreatureRandom(*thing);
    const uint16_t r2 = StepCreatureRandom(*thing);
    // 79 of the 157 values of r1 % 157 turn the heading down and the other 78 turn it up.
    const int sign = (r1 % 157) < 79 ? -1 : 1;
    thing->word_0x20_32 = static_cast<uint16_t>((thing->word_0x20_32 + sign * (r2 % 85)) & 2047);
  }
  BeeReadyToSting(*thing);
}

// --- Kind 3: the worm.

void Kind3AttackState_200990(Thing* thing) {
  if (CreatureAttack(*thing, 24, CreatureShootFireMissile)) {
    CreatureSound(*thing, 8);
  }
}

void Kind3ReleaseState_200A20(Thing* thing) { CreatureReleaseTail(*thing); }

// --- Kind 4: the archer kneels to shoot and stands up when it stops.

void Kind4IdleState_200A70(Thing* thing) {
  CreatureIdle(thing, 32);
  ArcherAimWhenAttacking(*thing);
}

void Kind4FollowState_200FE0(Thing* thing) {
  CreatureFollowLeader(thing, 32);
  ArcherAimWhenAttacking(*thing);
}

void Kind4DieState_201010(Thing* thing) {
  if (!VanishedAtOnce(*thing)) {
    CreatureDie(thing, 32);
  }
}

void Kind4ReleaseState_201040(Thing* thing) { CreatureReleaseTail(*thing); }

void Kind4OrderState_201140(Thing* thing) {
  // This zeroes the counter that VanishedAtOnce tests before the order runs.
  thing->dword_0x10_16 = 0;
  CreatureRunOrder(thing, 32);
  ArcherAimWhenAttacking(*thing);
}

// --- Kind 9: the skeleton turns to face what it attacks.

void Kind9FollowState_201E50(Thing* thing) {
  CreatureFollowLeader(thing, 72);
  SkeletonTurnWhenAttacking(*thing);
}

void Kind9ReleaseState_201EA0(Thing* thing) { CreatureReleaseTail(*thing); }

void Kind9OrderState_201FC0(Thing* thing) {
  CreatureRunOrder(thing, 72);
  SkeletonTurnWhenAttacking(*thing);
}

// --- Kind 10: the guardian runs only its own state; the others send it back there.

void Kind10RoamState_203530(Thing* thing) { thing->byte_0x45_69 = 80; }
// Each of these states writes state 80 back, so only the release state keeps its own behaviour.
void Kind10AttackState_203540(Thing* thing) { thing->byte_0x45_69 = 80; }
void Kind10FollowState_203550(Thing* thing) { thing->byte_0x45_69 = 80; }
void Kind10ReleaseState_203580(Thing* thing) { CreatureReleaseTail(*thing); }
void Kind10FleeState_2035A0(Thing* thing) { thing->byte_0x45_69 = 80; }
void Kind10OrderState_2035B0(Thing* thing) { thing->byte_0x45_69 = 80; }

// --- Kind 12: the builder.

void Kind12ReleaseState_204200(Thing* thing) {
  MarkWizardKiller(*thing);
  CreatureReleaseTail(*thing);
}

void Kind12FleeState_204260(Thing* thing) {
  CreatureFlee(thing, 96);
  if (!InState(*thing, 102)) {
    // When the flee ends, the creature is sent to state 97 with dword_0x10_16 set to 5, no target
    // and walking speed; the order state sets the same counter and state.
    thing->dword_0x10_16 = 5;
    thing->word_0x96_150 = 0;
    thing->byte_0x45_69 = 97;
    Walk(*thing);
  }
}

// Builders ignore orders.
void Kind12OrderState_2042A0(Thing* thing) {
  thing->dword_0x10_16 = 5;
  thing->byte_0x45_69 = 97;
  BuilderRoam(thing);
}

// --- Kinds 13 and 14: the townie and the villager live in their update state.

void Kind13IdleState_204320(Thing* thing) {
  // State 105 is forced on every call, so the idle, attack and follow entries all end up in
  // TownieUpdate.
  thing->byte_0x45_69 = 105;
  TownieUpdate(thing);
}
void Kind13AttackState_204640(Thing* thing) { Kind13IdleState_204320(thing); }
void Kind13FollowState_204660(Thing* thing) { Kind13IdleState_204320(thing); }

void Kind13DieState_204680(Thing* thing) {
  if (!VanishedAtOnce(*thing)) {
    MarkWizardKiller(*thing);
    CreatureDie(thing, 104);
  }
}

void Kind13ReleaseState_2046F0(Thing* thing) { CreatureReleaseTail(*thing); }

void Kind13FleeState_204710(Thing* thing) {
  CreatureFlee(thing, 104);
  VillageFleeEnd(*thing, 110);
}

void Kind13OrderState_204750(Thing* thing) {
  CreatureRunOrder(thing, 104);
  SpeedByFlee(*thing, 110);
}

void Kind14IdleState_204790(Thing* thing) {
  // State 113 is forced in the same way for VillagerUpdate.
  thing->byte_0x45_69 = 113;
  VillagerUpdate(thing);
}
void Kind14AttackState_204AC0(Thing* thing) { Kind14IdleState_204790(thing); }
void Kind14FollowState_204AE0(Thing* thing) { Kind14IdleState_204790(thing); }

void Kind14DieState_204B00(Thing* thing) {
  if (!VanishedAtOnce(*thing)) {
    CreatureDie(thing, 112);
  }
}

void Kind14ReleaseState_204B30(Thing* thing) {
  MarkWizardKiller(*thing);
  CreatureReleaseTail(*thing);
}

void Kind14FleeState_204B90(Thing* thing) {
  CreatureFlee(thing, 112);
  VillageFleeEnd(*thing, 118);
}

void Kind14OrderState_204BD0(Thing* thing) {
  CreatureRunOrder(thing, 112);
  SpeedByFlee(*thing, 118);
}

// --- Kinds 15 and 16.

void Kind15ReleaseState_2050E0(Thing* thing) { CreatureReleaseTail(*thing); }

void Kind16RoamState_205440(Thing* thing) {
  CreatureRoam(thing, 128);
  // Adding 1 keeps the modulo away from zero when thinkInterval is 0; with a thinkInterval of 3,
  // the search runs on every fourth value of byte_0x3E_62.
  const int interval = thing->dword_0xA0_160x->thinkInterval + 1;
  if (!InState(*thing, 129) || thing->byte_0x3E_62 % interval != 0) {
    return;
  }
  if (Thing* building = NearestBuilding(*thing)) {
    // The building becomes the target by its index, and state 130 is entered only when
    // NearestBuilding returned a building.
    thing->word_0x96_150 = static_cast<uint16_t>(ThingIndex(building));
    thing->byte_0x45_69 = 130;
  }
}

void Kind16ReleaseState_205810(Thing* thing) { CreatureReleaseTail(*thing); }

// --- Kind 17.

void Kind17IdleState_205860(Thing* thing) {
  CreatureIdle(thing, 136);
  KeepWizardTarget(*thing, 138);
}

void Kind17RoamState_2058C0(Thing* thing) {
  CreatureRoam(thing, 136);
  KeepWizardTarget(*thing, 138);
}

void Kind17FollowState_205D40(Thing* thing) {
  CreatureFollowLeader(thing, 136);
  if (!InState(*thing, 138)) {
    return;
  }
  // kept: this test takes any class-3 thing, or any thing of model 1.
  const Thing& target = ThingAtIndex(thing->word_0x96_150);
  if (IsNone(target) || (target.type_0x3F_63 != 3 && target.subtype_0x40_64 != 1)) {
    thing->word_0x96_150 = 0;
  }
  // The phase is cleared even when the target was kept.
  thing->byte_0x46_70 = 0;
}

void Kind17ReleaseState_205DC0(Thing* thing) { CreatureReleaseTail(*thing); }

void Kind17OrderState_205DF0(Thing* thing) {
  CreatureRunOrder(thing, 136);
  ClearPhaseWhen(*thing, 138);
}

// --- Kind 19: the fly.

void Kind19IdleState_206590(Thing* thing) {
  CreatureIdle(thing, 152);
  // For kinds 17, 19 and 20 after an order, only the phase is cleared; the target is not checked.
  ClearPhaseWhen(*thing, 154);
}

void Kind19RoamState_2065C0(Thing* thing) {
  CreatureRoam(thing, 152);
  ClearPhaseWhen(*thing, 154);
}

void Kind19FollowState_206CD0(Thing* thing) {
  CreatureFollowLeader(thing, 152);
  ClearPhaseWhen(*thing, 154);
}

void Kind19ReleaseState_206D20(Thing* thing) { CreatureReleaseTail(*thing); }

void Kind19OrderState_206D50(Thing* thing) {
  CreatureRunOrder(thing, 152);
  ClearPhaseWhen(*thing, 154);
}

// --- Kind 20: the stinging bolt thrower shoots, then closes in to sting.

void Kind20IdleState_206D80(Thing* thing) {
  CreatureIdle(thing, 160);
  KeepWizardTarget(*thing, 162);
}

void Kind20RoamState_206DE0(Thing* thing) {
  CreatureRoam(thing, 160);
  KeepWizardTarget(*thing, 162);
}

void Kind20AttackState_206E40(Thing* thing) { HeavyBolterAttack(*thing); }

void Kind20FollowState_206F70(Thing* thing) {
  CreatureFollowLeader(thing, 160);
  KeepWizardTarget(*thing, 162);
}

void Kind20ReleaseState_206FF0(Thing* thing) { CreatureReleaseTail(*thing); }

void Kind20OrderState_207020(Thing* thing) {
  // Unlike the idle, roam and follow states, this order state leaves any target in place and only
  // clears the phase.
  CreatureRunOrder(thing, 160);
  ClearPhaseWhen(*thing, 162);
}
