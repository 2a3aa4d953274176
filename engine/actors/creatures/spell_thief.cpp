// Creature kind 26, the spell thief: it follows a wizard it has taken as its target, drains
// its mana as fast as the wizard regains it and more, and now and then takes a spell out of a
// human wizard's hand.
#include <cstdint>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/actors/creatures/late_kinds.h"
#include "engine/actors/spells/spells.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/thing_table.h"

namespace {

constexpr uint8_t kBase = 208;
constexpr uint8_t kRoamState = kBase + kRoam;
constexpr uint8_t kAttackState = kBase + kAttack;

constexpr int32_t kDrain = 14;
constexpr uint32_t kTheftReach = 2048;
constexpr uint32_t kTheftOdds = 63;
constexpr uint32_t kRightHandRoll = 4, kLeftHandRoll = 5;
constexpr int16_t kHumSound = 62;

// What the common procedures add: a creature that turned to attack runs, not following.
void AttackHook(Thing& creature) {
  if (creature.byte_0x45_69 == kAttackState) {
    creature.struct_byte_0xc_12_15 &= ~kFadeHintLate;
    creature.word_0x82_130 = creature.word_0x84_132;
  }
}

// The wizard's mana goes down by the drain and by what it regains this turn, never below 0.
void DrainMana(Thing& wizard) {
  const int64_t mana = int64_t{static_cast<int32_t>(wizard.dword_0x90_144)} - kDrain -
                       static_cast<int32_t>(wizard.dword_0x88_136);
  wizard.dword_0x90_144 = mana < 0 ? 0 : static_cast<uint32_t>(static_cast<int32_t>(mana));
}

// The spell in one hand of a human wizard is taken, when the hand holds one.
void TakeSpellFromHand(Thing& thief, Thing& wizard, int16_t hand) {
  const WizardRecord* record = WizardRecordOf(&wizard);
  if (record == nullptr) {
    return;
  }
  const int kind = HandSpell(hand);
  Thing* spell = kind >= 0 ? HeldSpellObject(record->str_611, kind) : nullptr;
  if (spell != nullptr) {
    SpellObjectDrop(spell, &thief);
  }
}

// Within reach of a human wizard, the game's seed rolls for a theft from either hand.
void MaybeSteal(Thing& thief, Thing& wizard) {
  const WizardRecord* record = WizardRecordOf(&wizard);
  if (wizard.subtype_0x40_64 != 0 || record == nullptr) {
    return;  // kept: a computer wizard's hands are never robbed
  }
  D41A0_0.dword_0x8 = D41A0_0.dword_0x8 * 9377 + 9439;
  const uint32_t roll = D41A0_0.dword_0x8 % kTheftOdds;
  if (roll == kRightHandRoll) {
    TakeSpellFromHand(thief, wizard, record->str_611.SpellIndexRight_0x453_1107);
  } else if (roll == kLeftHandRoll) {
    TakeSpellFromHand(thief, wizard, record->str_611.SpellIndexLeft_0x451_1105);
  }
}

}  // namespace

void Kind26IdleState_209F90(Thing* thing) {
  CreatureIdle(thing, kBase);
  AttackHook(*thing);
}

void Kind26RoamState_209FC0(Thing* thing) {
  CreatureRoam(thing, kBase);
  AttackHook(*thing);
}

void Kind26FollowState_20A300(Thing* thing) {
  CreatureFollowLeader(thing, kBase);
  AttackHook(*thing);
}

void Kind26OrderState_20A380(Thing* thing) {
  CreatureRunOrder(thing, kBase);
  AttackHook(*thing);
}

void Kind26ReleaseState_20A350(Thing* thing) { CreatureReleaseTail(*thing); }

void Kind26Attack(Thing* thing) {
  Thing& thief = *thing;
  const uint8_t age = thief.byte_0x3E_62;
  if ((age & 31) == 0) {
    CreatureSound(thief, kHumSound);
  }
  if (CreatureTakeDamage(thief, kBase) == DamageOutcome::Killed) {
    return;
  }
  CreatureMoveStep(thief);
  Thing* wizard = LivingTarget(thief);
  if (wizard == nullptr || !IsWizardThing(*wizard)) {
    thief.byte_0x45_69 = kRoamState;
  } else {
    if ((age & 3) == 0) {
      thief.word_0x20_32 = DirectionTo(thief, *wizard);
      SpreadStep(thief, OwnBox(thief));
    }
    DrainMana(*wizard);
    if ((age & 3) == 0) {
      const uint32_t distance = Distance3D(thief.array_0x4C_76, wizard->array_0x4C_76);
      if (distance > static_cast<uint32_t>(TypeOf(thief).range)) {
        thief.byte_0x45_69 = kRoamState;
      } else if (distance < kTheftReach) {
        MaybeSteal(thief, *wizard);
      }
    }
  }
  if (thief.byte_0x45_69 != kAttackState) {
    thief.struct_byte_0xc_12_15 |= kFadeHintLate;
    thief.word_0x82_130 = thief.word_0x86_134;
    thief.word_0x96_150 = 0;
  }
}
