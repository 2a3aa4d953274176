// The guardian (creature kind 10): it sinks the ground around itself, clears the level of its
// creatures and loose mana, waits until the local player has seen it and rises, then fights
// the local wizard in a cycle of pause, side step, turn, volley and recovery. Hurt to the
// end it sinks, kills every creature and leaves its last effect. Also the catch of missiles
// near a thing, which the per-turn update runs for the guarded building too.
#include "engine/actors/creatures/guardian.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/actors/players/players.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/world/collisions.h"
#include "engine/world/create_thing.h"
#include "engine/world/ring_scan.h"
#include "engine/world/terrain_effects.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/world.h"

uint16_t GuardianRiseValue = 0;

namespace {

// The phases: 0-1 the arrival, 2-11 the fighting cycle, 12-15 the death. The even phases
// up to 12 set their phase up and go on to the next one in the same turn.
enum GuardianPhase : uint8_t {
  kAnnounce = 0,
  kArrive = 1,
  kPauseSetUp = 2,
  kPause = 3,
  kSideStepSetUp = 4,
  kSideStep = 5,
  kTurnSetUp = 6,
  kTurn = 7,
  kVolleySetUp = 8,
  kVolley = 9,
  kRecoverySetUp = 10,
  kRecovery = 11,
  kDeathSetUp = 12,
  kSinking = 13,
  kFading = 14,
  kGone = 15,
};

constexpr uint8_t kGuardianKind = 10;
constexpr uint32_t kManaFading = 0x2000;    // flag byte 1 bit 5
constexpr uint32_t kManaHintA = 0x800000;   // flag byte 2 bit 7: drawing hints of mana
constexpr uint32_t kManaHintB = 0x1000000;  // flag byte 3 bit 0
constexpr int16_t kSlowTurn = 22;
constexpr int16_t kFastTurn = 113;
constexpr int kMaximumDamage = 300;
constexpr int32_t kDyingLife = 10;
constexpr int32_t kHeldLife = 8;
constexpr uint32_t kFarWizard = 8192;
constexpr uint32_t kSeeingDistance = 2560;
constexpr int32_t kRiseStep = 30;
constexpr int32_t kRiseEffectsEnd = 600;
constexpr int32_t kRiseTop = 1200;
constexpr int32_t kClearingTurns = 70;
constexpr int kGroundRings = 15;
constexpr int kLevelRings = 7;
constexpr int kClearHalfSide = 19;
constexpr int kLaunchReach = 640;
constexpr int kLaunchRise = 768;
constexpr int kCallUpReach = 1792;
constexpr uint32_t kCatchReach = 3072;
constexpr int kMissileHalfSize = 5120;

// One turn of a phase timer; true when it has run out.
bool TimerRunsOut(Thing& guardian) {
  SetKindTimer(guardian, KindTimer(guardian) - 1);
  return KindTimer(guardian) <= 0;
}

uint8_t& Phase(Thing& guardian) { return guardian.byte_0x46_70; }
uint16_t& Flags(Thing& guardian) { return guardian.word_0x2A_42; }
// The flag word keeps only its low byte when a mode changes.
void SetFlagsLow(Thing& guardian, uint16_t flags) {
  Flags(guardian) = static_cast<uint16_t>(flags & 0xFF);
}

// The local player's wizard, whom the guardian fights (thing 0 when there is none).
Thing& LocalWizard() { return ThingAtIndex(LocalPlayerRecord().playerIndex_0x00a_2BE4_11240); }

uint32_t HorizontalDistance(const Thing& a, const Thing& b) {
  return IntegerSqrt(HorizontalDistanceSquared(a, b));
}

// The cell of the nearest grid point of the guardian's position.
int GridCell(uint16_t coordinate) { return ((coordinate + 128) >> 8) & 255; }

void SetSteering(Thing& guardian, uint8_t mode, int16_t turnRate) {
  guardian.byte_0x44_68 = mode;
  guardian.word_0x2C_44 = static_cast<uint16_t>(turnRate);
}

// The mana things of this turn's list.
template <typename Visit>
void ForEachManaThing(Visit visit) {
  ForEachInList(TurnThingLists[kTurnListMana], visit);
}

// Four clouds around the guardian at a turning angle while the ground moves.
void GroundEffects(Thing& guardian) {
  guardian.word_0x28_40 = static_cast<uint16_t>((guardian.word_0x28_40 + 96) & kAngleMask);
  const int angle = guardian.word_0x28_40;
  for (const int quarter : {0, 512, 1024, -512}) {
    Axis3D at = guardian.array_0x4C_76;
    AdvanceAlongHeading(at, 192, static_cast<uint16_t>((angle + quarter) & kAngleMask));
    if (Thing* cloud = CreateFromCreationRow(10, 14, at)) {
      cloud->dword_0x8 = 8 + (StepCreatureRandom(guardian) & 7);
    }
  }
}

// The ground mode: the rings around the guardian sink a step a turn, wider each turn, until
// the cells near it are all level ground; then the clearing begins.
void LowerGround(Thing& guardian) {
  const int cx = GridCell(guardian.array_0x4C_76.x);
  const int cy = GridCell(guardian.array_0x4C_76.y);
  if (KindTimer(guardian) >= 0) {
    CreatureSound(guardian, 10);
    ForEachRingOffset(0, kGroundRings - KindTimer(guardian), [&](const RingOffsetEntry& offset) {
      AdjustCellHeight((cx + offset.dx) & 255, (cy + offset.dy) & 255, -1, false);
    });
    SetKindTimer(guardian, KindTimer(guardian) - 1);
    return;
  }
  // No free scan slot leaves `level` true, as the sunk ground is then taken for level.
  bool level = true;
  ForEachRingOffset(0, kLevelRings, [&](const RingOffsetEntry& offset) {
    level = level && MapTilePlane[RingScanCell(cx, cy, offset)] == 0;
  });
  if (level) {
    SetFlagsLow(guardian,
                static_cast<uint16_t>((Flags(guardian) & ~kGuardianGround) | kGuardianClearing));
    SetKindTimer(guardian, kClearingTurns);
  } else {
    SetKindTimer(guardian, kGroundRings);
  }
}

// The clearing mode: 71 turns of killing every creature; the level orders stop, the loose
// mana fades and goes, and at the end the guardian shows itself.
void ClearLevel(Thing& guardian) {
  CreatureKillAll();
  const int32_t turnsLeft = KindTimer(guardian);
  if (turnsLeft == kClearingTurns) {
    D41A0_0.countStageVars_0x36E00 = 0;
  }
  if (turnsLeft == 35) {
    ForEachManaThing([](Thing* mana) {
      mana->struct_byte_0xc_12_15 = (mana->struct_byte_0xc_12_15 | kManaHintB) & ~kManaHintA;
    });
  }
  if (turnsLeft == 17) {
    ForEachManaThing([](Thing* mana) {
      mana->struct_byte_0xc_12_15 = (mana->struct_byte_0xc_12_15 | kManaHintA) & ~kManaHintB;
    });
  }
  if (turnsLeft == 1) {
    ForEachManaThing([](Thing* mana) { mana->struct_byte_0xc_12_15 |= kThingDead; });
  }
  if (turnsLeft == 0) {
    SetKindTimer(guardian, 1);
    SetFlagsLow(guardian, static_cast<uint16_t>((Flags(guardian) & ~kGuardianClearing) |
                                                kGuardianWaitingToBeSeen));
    guardian.struct_byte_0xc_12_15 &= ~kThingHidden;
  } else {
    SetKindTimer(guardian, turnsLeft - 1);
  }
}

// Waiting to be seen: the renderer's report counts only while the wizard is near.
void WaitToBeSeen(Thing& guardian) {
  if (KindTimer(guardian) == 1) {
    SetKindTimer(guardian, 0);
    Flags(guardian) &= static_cast<uint16_t>(~kGuardianDrawn);
    return;
  }
  if ((Flags(guardian) & kGuardianDrawn) == 0) {
    return;
  }
  if (HorizontalDistance(guardian, LocalWizard()) >= kSeeingDistance) {
    Flags(guardian) &= static_cast<uint16_t>(~kGuardianDrawn);
    return;
  }
  SetKindTimer(guardian, kRiseStep);
  Flags(guardian) =
      static_cast<uint16_t>((Flags(guardian) | kGuardianRising) & ~kGuardianWaitingToBeSeen);
  guardian.struct_byte_0xc_12_15 &= ~kGuardianSunk;
}

// The shots and turns of each attack 1-9.
struct AttackVolley {
  uint16_t shots;
  int32_t turns;
};
constexpr AttackVolley kVolleys[10] = {{0, 0}, {10, 10}, {8, 8},   {3, 8}, {3, 8},
                                       {3, 8}, {8, 8},   {24, 32}, {1, 5}, {1, 5}};

constexpr uint8_t kPushAttack = 7;

void ChooseAttack(Thing& guardian, uint8_t attack) {
  guardian.byte_0x43_67 = attack;
  guardian.word_0x24_36 = kVolleys[attack].shots;
  SetKindTimer(guardian, kVolleys[attack].turns);
}

// A roll of the guardian's generator, which then takes the turn number in.
uint16_t AttackRoll(Thing& guardian) {
  const uint16_t roll = StepCreatureRandom(guardian);
  guardian.word_0x14_20 = static_cast<uint16_t>(roll + GameTurnCounter);
  return roll;
}

// The first roll: mostly creatures called up (while fewer than the limit of their kind
// live) or the push; false when it chose nothing.
bool FirstAttackChoice(Thing& guardian, unsigned roll) {
  struct CallUp {
    unsigned first, last;
    uint8_t attack;
    uint16_t angleStep;
    uint16_t living;
    uint16_t limit;
  };
  const CallUp callUps[] = {
      {40, 48, 6, 256, D41A0_0.word_0x36544, 28},
      {49, 58, 3, 682, D41A0_0.word_0x3653E, 4},
      {59, 68, 5, 682, D41A0_0.word_0x36542, 6},
      {69, 69, 4, 682, D41A0_0.word_0x36540, 12},
  };
  for (const CallUp& callUp : callUps) {
    if (roll >= callUp.first && roll <= callUp.last) {
      if (callUp.living >= callUp.limit) {
        return false;
      }
      ChooseAttack(guardian, callUp.attack);
      guardian.word_0x4A_74 = callUp.angleStep;
      return true;
    }
  }
  if (roll >= 3 && roll <= 6) {
    ChooseAttack(guardian, kPushAttack);
    return true;
  }
  return false;
}

void SecondAttackChoice(Thing& guardian) {
  const unsigned roll = AttackRoll(guardian) % 29;
  const uint8_t attack = roll <= 7 ? 1 : roll <= 17 ? 2 : roll <= 25 ? 9 : roll <= 27 ? 8 : 7;
  ChooseAttack(guardian, attack);
}

// The missile attacks: class-9 creation entry, marks, type record (-1 none), damage, phase
// (-1 none) and sound.
struct MissileAttack {
  unsigned entry;
  uint8_t mark;
  int record;
  uint16_t damage;
  int phase;
  int16_t sound;
};

const MissileAttack* MissileAttackOf(uint8_t attack) {
  static constexpr MissileAttack kFireball{0, 0, 3, 800, -1, 15};
  static constexpr MissileAttack kLightning{9, 23, 3, 800, -1, 23};
  static constexpr MissileAttack kSlowing{26, 22, -1, 20, 3, 15};
  static constexpr MissileAttack kHeavy{3, 17, -1, 6000, 10, 15};
  switch (attack) {
    case 1:
      return &kFireball;
    case 2:
      return &kLightning;
    case 8:
      return &kSlowing;
    case 9:
      return &kHeavy;
    default:
      return nullptr;
  }
}

bool FireMissile(Thing& guardian, Thing& wizard, const MissileAttack& attack, Axis3D& launch) {
  Thing* missile = CreateFromCreationRow(9, attack.entry, launch);
  if (missile == nullptr) {
    return false;
  }
  missile->byte_0x43_67 = 10;
  missile->byte_0x44_68 = attack.mark;
  if (attack.record >= 0) {
    missile->dword_0xA0_160x = ThingTypeRecordAt(attack.record);
  }
  missile->word_0x2A_42 = attack.damage;
  if (attack.phase >= 0) {
    missile->byte_0x46_70 = static_cast<uint8_t>(attack.phase);
  }
  missile->word_0x1A_26 = guardian.word_0x1A_26;
  missile->word_0x1C_28 = DirectionTo(guardian, wizard);
  missile->word_0x1E_30 = PitchAngle(guardian.array_0x4C_76, wizard.array_0x4C_76);
  missile->byte_0x41_65 = wizard.type_0x3F_63;
  missile->byte_0x42_66 = wizard.subtype_0x40_64;
  WizardRecord* record = WizardRecordOf(&wizard);
  if (record != nullptr && wizard.type_0x3F_63 == 3 && wizard.subtype_0x40_64 == 0) {
    record->word_0x36_54 = 100;
  }
  return true;
}

// The creatures the guardian calls up: their maker, order state and sound.
struct CallUpKind {
  Thing* (*create)(Axis3D& position);
  uint8_t orderState;
  int16_t sound;
};

const CallUpKind* CallUpKindOf(uint8_t attack) {
  static constexpr CallUpKind kSegmented{CreateSegmentedCreature, 7, 8};
  static constexpr CallUpKind kLeaper{CreateCreatureKind21, 175, 42};
  static constexpr CallUpKind kSplitter{CreateCreatureKind25, 207, 37};
  static constexpr CallUpKind kFly{CreateFly, 159, 44};
  switch (attack) {
    case 3:
      return &kSegmented;
    case 4:
      return &kLeaper;
    case 5:
      return &kSplitter;
    case 6:
      return &kFly;
    default:
      return nullptr;
  }
}

// The creatures of a volley spread round the launch point by the volley's angle step; each
// flies in fast toward the wizard and slows down (order 17).
bool CallUpCreature(Thing& guardian, Thing& wizard, const CallUpKind& kind, const Axis3D& launch,
                    uint16_t shotsLeft) {
  const auto angle = static_cast<uint16_t>(
      (guardian.word_0x4A_74 * shotsLeft + guardian.word_0x1C_28) & kAngleMask);
  Axis3D at = launch;
  AdvanceAlongHeading(at, kCallUpReach, angle);
  Thing* creature = kind.create(at);
  if (creature == nullptr) {
    return false;
  }
  ++D41A0_0.str_0x364D2.dword_0x364D2;
  creature->word_0x96_150 = static_cast<uint16_t>(ThingIndex(&wizard));
  creature->word_0x1A_26 = guardian.word_0x1A_26;
  creature->byte_0x49_73 = 17;
  creature->word_0x2E_46 = 250;
  creature->word_0x82_130 = 320;
  creature->word_0x1C_28 = creature->word_0x20_32 = angle;
  creature->word_0x28_40 = static_cast<uint16_t>(ThingIndex(&guardian));
  creature->byte_0x45_69 = kind.orderState;
  return true;
}

// The push: a blast that drives the wizard away, weaker with every shot of the volley.
void PushWizard(Thing& guardian, Thing& wizard) {
  if (Flags(guardian) & kGuardianFirstShot) {
    PaletteEffect = 6;
    D41A0_0.word_0x36546 = 1024;
    Flags(guardian) &= static_cast<uint16_t>(~kGuardianFirstShot);
  }
  const int strength = std::clamp(static_cast<int16_t>(D41A0_0.word_0x36546) - 80, 10, 1024);
  D41A0_0.word_0x36546 = static_cast<uint16_t>(strength);
  SpawnPosition = wizard.array_0x4C_76;
  AdvanceAlongHeading(SpawnPosition, strength, DirectionTo(guardian, wizard));
  if (!SkiffTerrainStep(&wizard)) {
    return;
  }
  const int lowest =
      TerrainHeightAt(SpawnPosition.x, SpawnPosition.y) + wizard.dword_0xA0_160x->minimumHeight;
  if (SpawnPosition.z < lowest) {
    SpawnPosition.z = static_cast<uint16_t>(lowest);
  }
  StoreCreaturePosition(wizard, SpawnPosition);
}

bool IsCaughtMissileModel(uint8_t model) {
  switch (model) {
    case 2:
    case 4:
    case 5:
    case 10:
    case 22:
    case 23:
    case 25:
    case 30:
      return true;
    default:
      return false;
  }
}

constexpr uint8_t kCastleMissileModel = 10;
constexpr int kCastleSpell = 2;
constexpr int kReflectSpell = 8;

int AbsoluteDelta(uint16_t a, uint16_t b) { return std::abs(static_cast<int16_t>(a - b)); }

// The spell object of kind `kind` in the wizard's book; null when it has none.
Thing* SpellObjectOf(const WizardRecord* record, int kind) {
  if (record == nullptr) {
    return nullptr;
  }
  Thing& object = ThingAtIndex(record->str_611.array_0x333_819x.SpellEnabled[kind]);
  return IsNone(object) ? nullptr : &object;
}

}  // namespace

void CountCreatures() {
  const auto count = [](uint8_t kind, auto counts) {
    uint16_t total = 0;
    ForEachInList(CreatureKindLists[kind], [&](Thing* creature) { total += counts(*creature); });
    return total;
  };
  const auto every = [](const Thing&) { return true; };
  D41A0_0.word_0x3653E = count(0, every);
  D41A0_0.word_0x36540 = count(21, every);
  // The large splitters only: a split one waits in state 200.
  D41A0_0.word_0x36542 =
      count(25, [](const Thing& creature) { return creature.byte_0x45_69 != 200; });
  D41A0_0.word_0x36544 = count(19, every);
}

void GuardianClearArea(Thing* guardian) {
  const int cx = GridCell(guardian->array_0x4C_76.x);
  const int cy = GridCell(guardian->array_0x4C_76.y);
  for (int j = -kClearHalfSide; j < kClearHalfSide; ++j) {
    for (int i = -kClearHalfSide; i < kClearHalfSide; ++i) {
      KillCreaturesOnCell((((cy + j) & 255) << 8) | ((cx + i) & 255), guardian->word_0x1A_26);
    }
  }
}

bool GuardianApproach(Thing* thing) {
  Thing& guardian = *thing;
  bool arrived = false;
  const uint16_t flags = Flags(guardian);
  if (flags & kGuardianGround) {
    LowerGround(guardian);
  } else if (flags & kGuardianClearing) {
    ClearLevel(guardian);
  } else if (flags & kGuardianWaitingToBeSeen) {
    WaitToBeSeen(guardian);
  } else if (flags & kGuardianRising) {
    const int32_t risen = KindTimer(guardian);
    int32_t next = risen + kRiseStep;
    if (next >= kRiseTop) {
      next = kRiseTop;
      Flags(guardian) &= static_cast<uint16_t>(~kGuardianRising);
    }
    SetKindTimer(guardian, next);
    GuardianRiseValue = static_cast<uint16_t>(next);
    if (risen >= kRiseEffectsEnd) {
      return false;
    }
  } else {
    arrived = true;
  }
  GroundEffects(guardian);
  return arrived;
}

void GuardianPickAttack(Thing* thing) {
  Thing& guardian = *thing;
  const auto flags = static_cast<uint16_t>(Flags(guardian) & 0xFF & ~kGuardianFirstShot);
  if (flags & kGuardianUnderFire) {
    // Fired at, it answers with the push; asleep, it keeps the spent volley.
    Flags(guardian) = static_cast<uint16_t>(flags & ~kGuardianUnderFire);
    if (guardian.byte_0x39_57 == 0) {
      return;
    }
    Flags(guardian) |= kGuardianFirstShot;
    ChooseAttack(guardian, kPushAttack);
    return;
  }
  Flags(guardian) = static_cast<uint16_t>(flags | kGuardianFirstShot);
  const unsigned roll = AttackRoll(guardian) % 70;
  if (flags & kGuardianFirstChoice) {
    // The first choice after the arrival never calls creatures up.
    Flags(guardian) &= static_cast<uint16_t>(~kGuardianFirstChoice);
  } else if (FirstAttackChoice(guardian, roll)) {
    return;
  }
  SecondAttackChoice(guardian);
}

void GuardianFireAttack(Thing* thing) {
  Thing& guardian = *thing;
  Thing& wizard = LocalWizard();
  if (!IsLiving(wizard) || guardian.word_0x24_36 == 0) {
    return;
  }
  const uint16_t shotsLeft = --guardian.word_0x24_36;
  Axis3D launch = guardian.array_0x4C_76;
  AdvanceAlongHeading(launch, kLaunchReach, guardian.word_0x1C_28);
  launch.z = static_cast<uint16_t>(launch.z + kLaunchRise);
  const uint8_t attack = guardian.byte_0x43_67;
  int16_t sound = 0;
  if (const MissileAttack* missile = MissileAttackOf(attack)) {
    if (FireMissile(guardian, wizard, *missile, launch)) {
      sound = missile->sound;
    }
  } else if (const CallUpKind* kind = CallUpKindOf(attack)) {
    if (CallUpCreature(guardian, wizard, *kind, launch, shotsLeft)) {
      sound = kind->sound;
    }
  } else if (attack == kPushAttack) {
    const bool firstShot = Flags(guardian) & kGuardianFirstShot;
    PushWizard(guardian, wizard);
    sound = firstShot ? 19 : 0;
  }
  if (sound != 0) {
    RequestThingSound(guardian.word_0x1A_26, -1, sound);
  }
}

void GuardianSetAnimation(Thing* guardian, uint16_t animation) {
  guardian->word_0x5A_90 = animation;
  guardian->byte_0x5C_92 = 0;
  guardian->byte_0x5D_93 = RenderServices.thingAnimationShape(animation).frames;
  if (animation < 343 || animation > 345) {
    return;
  }
  // mend: the pose's length is the frame count of its texture's animation record, read by
  // name; the record's raw 16-bit offset reads another field in this system's layout.
  if (const std::optional<uint16_t> length = RenderServices.fastForwardThingAnimation(animation)) {
    SetKindTimer(*guardian, static_cast<int16_t>(*length));
  }
}

void GuardianSteer(Thing* thing) {
  Thing& guardian = *thing;
  const Thing& wizard = LocalWizard();
  const int heading = guardian.word_0x1C_28;
  const int wizardHeading = wizard.word_0x1C_28;
  const int side = ((heading - wizardHeading) & kAngleMask) / 128;
  int next = heading;
  const auto stepToward = [&](int wanted) {
    return heading + AngleStepToward(static_cast<int16_t>(heading), static_cast<int16_t>(wanted),
                                     static_cast<int16_t>(guardian.word_0x2C_44));
  };
  if (side <= 2) {
    next = wizardHeading + 384;
  } else if (side >= 13) {
    next = wizardHeading - 512;
  } else {
    switch (guardian.byte_0x44_68) {
      case kFaceWizard:
        guardian.word_0x20_32 = DirectionTo(guardian, wizard);
        next = stepToward(guardian.word_0x20_32);
        break;
      case kPickSide:
        guardian.byte_0x44_68 = kTurnToWanted;
        guardian.word_0x20_32 =
            static_cast<uint16_t>((wizardHeading + 512 + 1024 * (TurnTick & 1)) & kAngleMask);
        next = stepToward(guardian.word_0x20_32);
        break;
      case kTurnToWanted:
        next = stepToward(guardian.word_0x20_32);
        break;
      default:
        break;  // kHoldHeading, and any mode a damaged save holds
    }
  }
  guardian.word_0x1C_28 = static_cast<uint16_t>(next & kAngleMask);
}

void GuardianTakeDamage(Thing* thing) {
  Thing& guardian = *thing;
  ThingInteractionSlots& pending = guardian.str_0x5E_94;
  if (pending.word_0x62_98 != 0) {
    const int32_t damage =
        std::clamp(static_cast<int32_t>(pending.dword_0x5E_94), 1, kMaximumDamage);
    guardian.dword_0x8 = guardian.dword_0x8 - damage;
    guardian.word_0x26_38 = pending.word_0x62_98;
    pending.word_0x62_98 = 0;
  } else {
    guardian.word_0x26_38 = 0;
  }
  // It never dies of damage: held at 8, it goes into its death on its next pause.
  if (guardian.dword_0x8 < kDyingLife) {
    guardian.dword_0x8 = kHeldLife;
  }
}

void GuardianEndStep(Thing* guardian) {
  Axis3D& at = guardian->array_0x4C_76;
  at.z = static_cast<uint16_t>(TerrainHeightAt(at.x, at.y));
  if (guardian->dword_0x8 >= kDyingLife) {
    GuardianSteer(guardian);
  }
}

void GuardianUpdate(Thing* thing) {
  Thing& guardian = *thing;
  CountCreatures();
  if (DestroyMissilesNear(&guardian) == 1) {
    Flags(guardian) |= kGuardianUnderFire;
  }
  if (Phase(guardian) >= kPauseSetUp && Phase(guardian) <= kRecovery &&
      guardian.dword_0x8 >= kDyingLife && guardian.byte_0x39_57 != 0) {
    GuardianTakeDamage(&guardian);
  }
  Thing& wizard = LocalWizard();
  switch (Phase(guardian)) {
    case kAnnounce:
      D41A0_0.word_0x36548 = 1;
      Flags(guardian) = kGuardianGround;
      guardian.word_0x2C_44 = kSlowTurn;
      SetKindTimer(guardian, kGroundRings);
      guardian.word_0x96_150 = static_cast<uint16_t>(ThingIndex(&wizard));
      GuardianRiseValue = 60;
      GuardianClearArea(&guardian);
      Phase(guardian) = kArrive;
      [[fallthrough]];
    case kArrive:
      if (GuardianApproach(&guardian)) {
        Phase(guardian) = kSideStepSetUp;
        SetFlagsLow(guardian, Flags(guardian) | kGuardianFirstChoice);
      }
      break;
    case kPauseSetUp: {
      // Longer pauses while it is strong.
      const uint16_t roll = StepCreatureRandom(guardian);
      const int64_t maximum = guardian.dword_0x4;
      // mend: a maximum life of 0 (a damaged save) divided by zero; it counts as full life.
      const int64_t share = maximum != 0 ? int64_t{guardian.dword_0x8} * 26 / maximum : 26;
      SetKindTimer(guardian, static_cast<int32_t>(std::clamp<int64_t>(share - (roll & 7), 3, 26)));
      SetSteering(guardian, kFaceWizard, kSlowTurn);
      GuardianSetAnimation(&guardian, 341);
      Phase(guardian) = kPause;
      [[fallthrough]];
    }
    case kPause:
      if (guardian.dword_0x8 < kDyingLife) {
        Phase(guardian) = kDeathSetUp;
      } else if (Flags(guardian) & kGuardianUnderFire) {
        Phase(guardian) = kTurnSetUp;
      } else {
        SetKindTimer(guardian, KindTimer(guardian) - 1);
        if (HorizontalDistance(guardian, wizard) < kFarWizard && KindTimer(guardian) <= 0) {
          Phase(guardian) = StepCreatureRandom(guardian) % 12 < 9 ? kSideStepSetUp : kTurnSetUp;
        }
      }
      break;
    case kSideStepSetUp:
      SetKindTimer(guardian, 6);
      SetSteering(guardian, kPickSide, kFastTurn);
      Phase(guardian) = kSideStep;
      [[fallthrough]];
    case kSideStep:
      if (TimerRunsOut(guardian)) {
        Phase(guardian) = kTurnSetUp;
      }
      break;
    case kTurnSetUp:
      SetKindTimer(guardian, 16);
      SetSteering(guardian, kFaceWizard, kFastTurn);
      GuardianSetAnimation(&guardian, 343);
      Phase(guardian) = kTurn;
      [[fallthrough]];
    case kTurn:
      if (TimerRunsOut(guardian)) {
        Phase(guardian) = kVolleySetUp;
      }
      break;
    case kVolleySetUp:
      SetKindTimer(guardian, 0);
      SetSteering(guardian, kHoldHeading, kSlowTurn);
      GuardianSetAnimation(&guardian, 342);
      GuardianPickAttack(&guardian);
      Phase(guardian) = kVolley;
      [[fallthrough]];
    case kVolley:
      GuardianFireAttack(&guardian);
      if (TimerRunsOut(guardian)) {
        Phase(guardian) = kRecoverySetUp;
      }
      break;
    case kRecoverySetUp:
      SetKindTimer(guardian, 16);
      guardian.word_0x2C_44 = kSlowTurn;
      GuardianSetAnimation(&guardian, 344);
      Phase(guardian) = kRecovery;
      [[fallthrough]];
    case kRecovery:
      if (TimerRunsOut(guardian)) {
        Phase(guardian) = kPauseSetUp;
      }
      break;
    case kDeathSetUp: {
      SetKindTimer(guardian, 32);
      Axis3D at = guardian.array_0x4C_76;
      if (Thing* ring = CreateFromCreationRow(10, 17, at)) {
        ring->word_0x1A_26 = wizard.word_0x1A_26;
        ring->array_0x4C_76.z = 0;
        ring->dword_0x4 = ring->dword_0x8 = 70;
      }
      Phase(guardian) = kSinking;
      [[fallthrough]];
    }
    case kSinking:
      if (TimerRunsOut(guardian)) {
        // As in every pose of its own, the pose's length replaces the phase's 32 turns.
        SetKindTimer(guardian, 32);
        GuardianSetAnimation(&guardian, 345);
        Phase(guardian) = kFading;
      }
      break;
    case kFading:
      CreatureSound(guardian, 10);
      if (TimerRunsOut(guardian)) {
        SetKindTimer(guardian, 60);
        guardian.struct_byte_0xc_12_15 |= kThingHidden;
        guardian.dword_0x8 = -1;
        CreatureKillAll();
        ForEachManaThing([](Thing* mana) {
          mana->struct_byte_0xc_12_15 |= kManaFading;
          mana->dword_0x4 = mana->dword_0x8 = 140;
        });
        Phase(guardian) = kGone;
      }
      break;
    case kGone:
      CreatureKillAll();
      if (TimerRunsOut(guardian)) {
        Axis3D at = guardian.array_0x4C_76;
        if (Thing* volcano = CreateFromCreationRow(10, 9, at)) {
          volcano->word_0x1A_26 = wizard.word_0x1A_26;
          volcano->dword_0x8 = 32;
          volcano->dword_0x4 = 11;
          D41A0_0.byte_0x36E03 = 1;
        }
        D41A0_0.word_0x36548 = 0;
        guardian.struct_byte_0xc_12_15 |= kThingDead;
      }
      break;
    default:
      // mend: a phase past 15 (a damaged save) jumped outside the phase steps; it runs none.
      break;
  }
  if (Phase(guardian) >= kDeathSetUp && Phase(guardian) <= kGone &&
      (guardian.byte_0x3E_62 & 3) == 0) {
    CreatureSound(guardian, 63);
  }
  GuardianEndStep(&guardian);
}

uint8_t DestroyMissilesNear(Thing* thing) {
  const Thing& near = *thing;
  const bool guardian = near.type_0x3F_63 == 5 && near.subtype_0x40_64 == kGuardianKind;
  const WizardRecord* record = WizardRecordOf(&LocalWizard());
  const Thing* castle = record != nullptr && record->CastleEntityIndex_0x3A_58 != 0
                            ? &ThingAtIndex(record->CastleEntityIndex_0x3A_58)
                            : nullptr;
  uint8_t caughtAny = 0;
  ForEachInList(TurnThingLists[kTurnListMissiles], [&](Thing* missile) {
    const uint8_t model = missile->subtype_0x40_64;
    if (!IsCaughtMissileModel(model)) {
      return;
    }
    // A castle-building missile is judged by where the wizard's castle stands.
    const bool castleMissile = model == kCastleMissileModel;
    const Thing& judged = castleMissile && castle != nullptr ? *castle : *missile;
    const int halfX = castleMissile && castle != nullptr
                          ? static_cast<int16_t>(castle->array_0x52_82.pitch)
                          : kMissileHalfSize;
    const int halfY = castleMissile && castle != nullptr
                          ? static_cast<int16_t>(castle->array_0x52_82.roll)
                          : kMissileHalfSize;
    const int dx = AbsoluteDelta(judged.array_0x4C_76.x, near.array_0x4C_76.x);
    const int dy = AbsoluteDelta(judged.array_0x4C_76.y, near.array_0x4C_76.y);
    bool caught;
    if (!guardian) {
      caught = dx < static_cast<int16_t>(near.array_0x52_82.pitch) + halfX &&
               dy < static_cast<int16_t>(near.array_0x52_82.roll) + halfY;
    } else if (castleMissile) {
      caught = dx < halfX + kMissileHalfSize && dy < halfY + kMissileHalfSize;
    } else {
      caught = HorizontalDistance(judged, near) <= kCatchReach;
    }
    if (!caught) {
      return;
    }
    if (guardian) {
      caughtAny = 1;
    }
    if (castleMissile) {
      if (Thing* castleSpell = SpellObjectOf(record, kCastleSpell)) {
        castleSpell->word_0x2E_46 = 0;
      }
    }
    Axis3D at = missile->array_0x4C_76;
    if (Thing* flash = CreateFromCreationRow(10, 0, at)) {
      flash->word_0x1A_26 = near.word_0x1A_26;
    }
    missile->struct_byte_0xc_12_15 |= kThingDead;
  });
  // While the wizard casts its reflecting spell (kind 8) the guardian counts itself fired at.
  const Thing* shield = SpellObjectOf(record, kReflectSpell);
  if (shield != nullptr && static_cast<int16_t>(shield->word_0x2E_46) > 0) {
    return 1;
  }
  return caughtAny;
}
