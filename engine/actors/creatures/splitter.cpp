// Creature kind 25, the splitter: a large creature that roams and shoots fire, and when it dies
// splits into three small ones. The small ones cannot be hurt at first; then they seek out the
// castle of the wizard who killed the large one and wear it down, or wander a while and die
// when the killer was no wizard.
//
// Phases of a small one (byte_0x46_70; 0 is the large one): 1-2 the spin while it cannot be
// hurt, 3 the choice of what to do, 4 a wait before choosing again, 5 the way to the castle,
// 6-7 the wear on the castle, 8 the wander before it dies. dword_0x10_16 counts the turns of a
// phase, word_0x2A_42 its lifetime.
#include <cstdint>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/actors/creatures/late_kinds.h"
#include "engine/actors/spells/spells.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/floor_services.h"
#include "engine/world/collisions.h"
#include "engine/world/create_thing.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/world.h"

namespace {

constexpr uint8_t kKind = 25;
constexpr uint8_t kBase = 200;
constexpr uint8_t kIdleState = kBase + kIdle;
constexpr uint8_t kDieState = kBase + kDie;
constexpr uint8_t kReleaseState = kBase + kRelease;

constexpr uint8_t kLargePhase = 0;
constexpr uint8_t kBornPhase = 1, kSpinPhase = 2, kChoosePhase = 3, kWaitPhase = 4;
constexpr uint8_t kToCastlePhase = 5, kAtCastlePhase = 6, kWearPhase = 7, kWanderPhase = 8;

constexpr int kSmallOnes = 3;
constexpr uint16_t kSmallRun = 35, kSmallWalk = 60, kSmallSpeed = 85;
constexpr int32_t kSmallLife = 80;
constexpr uint16_t kSmallLifetime = 15000;
constexpr uint8_t kSmallRecord = 36;
constexpr uint16_t kSmallHalf = 32;
constexpr uint16_t kSwimLook = 314, kWalkLook = 313;
constexpr uint16_t kLandRun = 60;
constexpr int32_t kSpinTurns = 52;
constexpr int32_t kSpinWhile = 13;  // the spin turns the creature while the count is above
constexpr uint16_t kSpinStep = 256;
constexpr uint16_t kSpinSpeedUp = 50;
constexpr int32_t kWanderTurns = 100;
constexpr uint32_t kCastleWear = 60;
constexpr int16_t kShotSound = 37;
constexpr int kSwayRange = 381;

bool InPhase(const Thing& creature, uint8_t phase) { return creature.byte_0x46_70 == phase; }

// The castle of the killer when the killer is a wizard that has one; else null.
Thing* KillersCastle(const Thing& creature) {
  const Thing& killer = ThingAtIndex(creature.word_0x24_36);
  const WizardRecord* record = IsWizardThing(killer) ? WizardRecordOf(&killer) : nullptr;
  return record != nullptr ? WizardCastle(*record) : nullptr;
}

void KeepLifeFromBelowZero(Thing& creature) {
  if (creature.dword_0x8 < 0) {
    creature.dword_0x8 = 0;
  }
}

// One small creature where the large one stands, with its share of the mana; null when no
// thing is free.
Thing* MakeSmallOne(const Thing& large, uint32_t mana) {
  Thing* small = AllocThing();
  if (small == nullptr) {
    return nullptr;
  }
  small->type_0x3F_63 = 5;
  small->subtype_0x40_64 = kKind;
  small->byte_0x45_69 = kIdleState;
  small->word_0x84_132 = kSmallRun;
  small->word_0x86_134 = kSmallWalk;
  small->word_0x82_130 = kSmallSpeed;
  small->dword_0x90_144 = mana;
  const auto heading = static_cast<uint16_t>((StepCreatureRandom(*small) & kAngleMask) - 1);
  small->word_0x1C_28 = small->word_0x20_32 = heading;
  small->dword_0x4 = small->dword_0x8 = kSmallLife;
  small->word_0x2A_42 = kSmallLifetime;
  small->byte_0x38_56 = 1;
  small->byte_0x3E_62 = D41A0_0.array_0x10[kKind]++;
  small->dword_0xA0_160x = ThingTypeRecordAt(kSmallRecord);
  small->byte_0x39_57 = 64;
  small->byte_0x41_65 = 3;
  LinkThingToCell(small, &large.array_0x4C_76);
  SetThingAnimation(*small, kSwimLook);
  ViewAngles& box = small->array_0x52_82;
  box.pitch = box.roll = box.fov = kSmallHalf;
  small->byte_0x46_70 = kBornPhase;
  small->word_0x24_36 = large.word_0x26_38;
  return small;
}

// The phase rules of step 3; true when the turn's speed follows the run speed (the spin ended,
// the castle was reached, the wear ended).
bool StepPhase(Thing& creature) {
  uint8_t& phase = creature.byte_0x46_70;
  switch (phase) {
    case kBornPhase:
      SetCount(creature, kSpinTurns);
      phase = kSpinPhase;
      [[fallthrough]];
    case kSpinPhase:
      LowerCount(creature);
      // It cannot be hurt while it spins.
      creature.str_0x5E_94.word_0x62_98 = 0;
      creature.dword_0x8 = creature.dword_0x4;
      if (CountOf(creature) < 0) {
        phase = kChoosePhase;
        return true;
      }
      if (CountOf(creature) > kSpinWhile) {
        creature.word_0x20_32 = static_cast<uint16_t>(creature.word_0x20_32 + kSpinStep);
      }
      return false;
    case kChoosePhase: {
      const Thing& killer = ThingAtIndex(creature.word_0x24_36);
      if (!IsWizardThing(killer)) {
        SetCount(creature, kWanderTurns);
        phase = kWanderPhase;
      } else if (KillersCastle(creature) != nullptr) {
        creature.word_0x96_150 = creature.word_0x24_36;
        phase = kToCastlePhase;
      } else {
        SetCount(creature, kWanderTurns + StepCreatureRandom(creature) % kWanderTurns);
        phase = kWaitPhase;
      }
      return false;
    }
    case kWaitPhase:
      if (LowerCount(creature) < 0) {
        phase = kChoosePhase;
      }
      return false;
    case kToCastlePhase: {
      Thing* castle = KillersCastle(creature);
      if (castle == nullptr) {
        phase = kChoosePhase;
        return false;
      }
      if ((creature.byte_0x3E_62 & 7) == 0) {
        creature.word_0x20_32 = DirectionTo(creature, *castle);
      }
      if (BoxesOverlapInXY(&creature, castle)) {
        phase = kAtCastlePhase;
      }
      return false;
    }
    case kAtCastlePhase:
      phase = kWearPhase;
      StepPhase(creature);
      return true;
    case kWearPhase: {
      Thing* castle = KillersCastle(creature);
      if (castle == nullptr) {
        phase = kChoosePhase;
        return false;
      }
      if (!BoxesOverlapInXY(&creature, castle)) {
        phase = kToCastlePhase;
        return true;
      }
      ThingInteractionSlots& hit = castle->str_0x5E_94;
      hit.dword_0x5E_94 = hit.word_0x62_98 == 0 ? kCastleWear : hit.dword_0x5E_94 + kCastleWear;
      hit.word_0x62_98 = creature.word_0x1A_26;
      return false;
    }
    case kWanderPhase:
      if (LowerCount(creature) < 0) {
        creature.byte_0x45_69 = kDieState;
      }
      return false;
    default:
      return false;
  }
}

// Swims on water, walks elsewhere; true when the look set the run speed.
bool TakeLookOfGround(Thing& creature) {
  const Axis3D& at = creature.array_0x4C_76;
  if (OnWaterCell(at)) {
    if (creature.word_0x5A_90 == kSwimLook) {
      if (static_cast<int16_t>(at.z) > TerrainHeightAt(at.x, at.y)) {
        SetThingAnimation(creature, kWalkLook);
      }
      return false;
    }
    SetThingAnimation(creature, kSwimLook);
    creature.word_0x84_132 = kSmallRun;
    return true;
  }
  if (creature.word_0x5A_90 == kWalkLook) {
    return false;
  }
  SetThingAnimation(creature, kWalkLook);
  creature.word_0x84_132 = kLandRun;
  return true;
}

}  // namespace

void Kind25Idle(Thing* thing) {
  Thing& creature = *thing;
  bool died = false;
  if (!InPhase(creature, kBornPhase) && !InPhase(creature, kSpinPhase)) {
    died = CreatureTakeDamage(creature, kBase) == DamageOutcome::Killed;
  }
  const uint16_t lifetime = creature.word_0x2A_42--;
  if (lifetime == 1 || died) {
    creature.byte_0x45_69 = kDieState;
    return;
  }
  bool runs = StepPhase(creature);
  if ((creature.byte_0x3E_62 & 7) == 0) {
    const uint16_t r1 = StepCreatureRandom(creature);
    const uint16_t r2 = StepCreatureRandom(creature);
    const int sign = r1 % 157 < 79 ? -1 : 1;
    creature.word_0x20_32 =
        static_cast<uint16_t>((creature.word_0x20_32 + sign * (r2 % kSwayRange)) & kAngleMask);
  }
  CreatureMoveStep(creature);
  runs = TakeLookOfGround(creature) || runs;
  if (runs) {
    creature.word_0x82_130 = static_cast<uint16_t>(
        creature.word_0x84_132 + (InPhase(creature, kSpinPhase) ? kSpinSpeedUp : 0));
  }
}

void Kind25RoamState_209C30(Thing* thing) {
  CreatureRoam(thing, kBase);
  KeepLifeFromBelowZero(*thing);
}

void Kind25AttackState_209C60(Thing* thing) {
  CreatureSound(*thing, kShotSound);
  CreatureAttack(*thing, kBase, CreatureShootFireMissile);
  KeepLifeFromBelowZero(*thing);
}

void Kind25Die(Thing* thing) {
  Thing& large = *thing;
  if (!InPhase(large, kLargePhase)) {
    CreatureDie(thing, kBase);
    return;
  }
  if (FreeThingCount() > 1) {
    const uint32_t mana = large.dword_0x90_144;
    const uint32_t share = static_cast<uint32_t>(static_cast<int32_t>(mana) / kSmallOnes);
    uint32_t given = 0;
    for (int i = 0; i < kSmallOnes; ++i) {
      const uint32_t part = i == kSmallOnes - 1 ? mana - given : share;
      if (MakeSmallOne(large, part) != nullptr) {
        given += part;
      }
    }
  } else {
    CreatureReleaseMana(thing, true);
  }
  Axis3D at = large.array_0x4C_76;
  if (Thing* flash = CreateFromCreationRow(10, 1, at)) {
    flash->word_0x1A_26 = large.word_0x1A_26;
  }
  large.byte_0x45_69 = kReleaseState;
  // kept: three more to count against the kill share even when fewer small ones were made.
  D41A0_0.str_0x364D2.dword_0x364D2 += kSmallOnes;
}

void Kind25ReleaseState_209EC0(Thing* thing) {
  // mend: the large one's mana went to its small ones (or was released) as it split; releasing
  // it again here made that mana twice.
  if (InPhase(*thing, kLargePhase)) {
    thing->dword_0x90_144 = 0;
  }
  CreatureReleaseTail(*thing);
}

void Kind25OrderState_209F50(Thing* thing) {
  Thing& creature = *thing;
  // mend: this state ran nothing, so a splitter given an order stood there for ever and could
  // not die; a small one drops its order and goes back to choosing, a large one runs it.
  if (!InPhase(creature, kLargePhase)) {
    creature.byte_0x48_72 = 0;
    creature.byte_0x49_73 = 0;
    creature.word_0x4A_74 = 0;
    creature.byte_0x45_69 = kIdleState;
    creature.byte_0x46_70 = kChoosePhase;
    return;
  }
  CreatureRunOrder(thing, kBase);
}
