// The cast protocol of a held spell object and the spells that launch missiles: the guard,
// the launch on the first cast turn, the mana debit, the count-down, the put-off level change
// and the take-over cool-down.
#include <algorithm>

#include "engine/actors/actors.h"
#include "engine/actors/spells/cast_protocol.h"
#include "engine/actors/spells/spells.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/world/create_thing.h"
#include "engine/world/terrain_generator.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/world.h"

namespace {

// The creation class every missile in this file is made from.
constexpr int kMissileClass = 9;
constexpr int16_t kNoSound = -1;

// Which point the missile flies to: the far aim point, the near one, or the ground 4,096 ahead.
enum class Target : uint8_t { Aim16384, Aim10240, Ground };
// What the missile's byte_0x46_70 receives.
enum class ByteValue : uint8_t { Untouched, Parameter, Level };
// What the missile's word_0x2A_42 receives; StrengthPerParameter divides the level's strength by
// its parameter.
enum class Damage : uint8_t { Untouched, Strength, StrengthPerParameter, Level };

// One row of the missile table.
struct MissileRow {
  // Matched against the spell's subtype_0x40_64.
  int kind;
  // The creation entry in class 9; impactClass and impactEntry go to the missile's bytes 0x43 and
  // 0x44.
  uint8_t entry;
  uint8_t impactClass;
  uint8_t impactEntry;
  Damage damage;
  ByteValue byteValue;
  // When set, the summed speed is held to 384..8192.
  bool clampSpeed;
  bool chargeFromRecord;  // else the record's charge stays untouched
  Target target;
  // Requested at the missile when soundAtMissile is set, else at the caster.
  int16_t sound;
  bool soundAtMissile;
};

// Searched linearly by kind. Each kind sent to RunTableMissileCast needs a row, because its launch
// uses the row without a check; kind 22 has none and throws orbs instead, and kinds 19 and 24 are
// also singled out by number in LaunchTableMissile.
constexpr MissileRow kMissileRows[] = {
    {9, 3, 10, 17, Damage::Strength, ByteValue::Parameter, true, true, Target::Aim10240, 15, false},
    {13, 8, 10, 25, Damage::Untouched, ByteValue::Level, true, true, Target::Aim16384, 15, false},
    {14, 7, 10, 26, Damage::Strength, ByteValue::Level, false, false, Target::Aim10240, 9, true},
    {15, 23, 10, 71, Damage::Strength, ByteValue::Parameter, true, true, Target::Ground, 15, false},
    {16, 5, 10, 11, Damage::Strength, ByteValue::Parameter, true, true, Target::Ground, 15, false},
    {17, 2, 10, 15, Damage::Strength, ByteValue::Parameter, true, true, Target::Ground, 15, false},
    {18, 4, 10, 9, Damage::Strength, ByteValue::Parameter, true, true, Target::Ground, 15, false},
    {19, 24, 10, 72, Damage::Untouched, ByteValue::Parameter, false, true, Target::Aim16384, 9,
     true},
    {20, 22, 10, 67, Damage::Strength, ByteValue::Parameter, true, true, Target::Ground, 15, false},
    {21, 26, 10, 22, Damage::StrengthPerParameter, ByteValue::Parameter, true, true, Target::Ground,
     15, false},
    {23, 29, 10, 78, Damage::Level, ByteValue::Untouched, false, true, Target::Ground, 15, true},
    {24, 25, 10, 74, Damage::Strength, ByteValue::Parameter, false, true, Target::Aim16384, 9,
     true},
    {25, 30, 10, 89, Damage::StrengthPerParameter, ByteValue::Parameter, true, true, Target::Ground,
     15, false},
};

// The first row with the kind, or null.
const MissileRow* MissileRowOf(int kind) {
  for (const MissileRow& row : kMissileRows) {
    if (row.kind == kind) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace

namespace {

// A sum of 9000 gives 8192; 100, or any negative sum, gives 384.
int16_t ClampedSpeed(int speed) { return static_cast<int16_t>(std::clamp(speed, 384, 8192)); }

// The common part of a missile's launch: made at the caster, the impact, the speed, the sound,
// the casting hand, the spell's and caster's marks, z and mana, heading and pitch; null when
// the creation entry makes nothing.
struct MissileShape {
  uint8_t entry;
  uint8_t impactClass;
  uint8_t impactEntry;
  bool keepImpactEntry = false;
  bool clampSpeed = true;
  int16_t sound = kNoSound;
  bool soundAtMissile = false;
  bool raiseAndMana = true;  // z by the caster's half height, the mana value
  uint16_t heading = 0;
  uint16_t pitch = 0;
};

// The missile starts at the owner's position; its speed is its creation speed plus the owner's,
// both read as signed: 2000 and 500 give 2500, while 2000 and -3000 give -1000, which the clamp
// raises to 384 and an unclamped shape stores as 64536.
Thing* LaunchMissile(Thing& spell, const Caster& caster, const MissileShape& shape) {
  Thing& owner = *caster.thing;
  Axis3D at = owner.array_0x4C_76;
  Thing* missile = CreateFromCreationRow(kMissileClass, shape.entry, at);
  if (missile == nullptr) {
    return nullptr;
  }
  missile->byte_0x43_67 = shape.impactClass;
  if (!shape.keepImpactEntry) {
    missile->byte_0x44_68 = shape.impactEntry;
  }
  const int speed =
      static_cast<int16_t>(missile->word_0x82_130) + static_cast<int16_t>(owner.word_0x82_130);
  missile->word_0x82_130 = static_cast<uint16_t>(shape.clampSpeed ? ClampedSpeed(speed) : speed);
  if (shape.sound != kNoSound) {
    const Thing& source = shape.soundAtMissile ? *missile : owner;
    RequestThingSound(static_cast<uint16_t>(ThingIndex(&source)), -1, shape.sound);
  }
  SpellLaunchEffect(&owner, missile, &spell);
  // word_0x26_38 links the missile back to the spell object; word_0x1A_26 is copied from the
  // owner.
  missile->word_0x26_38 = static_cast<uint16_t>(ThingIndex(&spell));
  missile->word_0x1A_26 = owner.word_0x1A_26;
  // Shapes with raiseAndMana off keep the z and mana that creation gave.
  if (shape.raiseAndMana) {
    missile->array_0x4C_76.z =
        static_cast<uint16_t>(missile->array_0x4C_76.z + owner.array_0x52_82.fov);
    missile->dword_0x90_144 = spell.dword_0x90_144;
  }
  // Heading and pitch are written last, over whatever creation set.
  missile->word_0x1C_28 = shape.heading;
  missile->word_0x1E_30 = shape.pitch;
  return missile;
}

// Moves the record's charge into the missile and zeroes it, so only the first missile made gets
// it: of kind 7's pair the second receives 0.
void TakeCharge(Thing& missile, WizardRecord& record) {
  missile.dword_0x10_16 = record.byte_0x154_340;
  record.byte_0x154_340 = 0;
}

// Parameter 0 keeps the whole strength instead of dividing: 900 with parameter 3 gives 300, with
// parameter 0 gives 900; the result is cut to 16 bits.
uint16_t SpellStrengthPerParameter(const SpellLevelValues& level) {
  const uint32_t strength = level.Strength32();
  return static_cast<uint16_t>(level.parameter == 0 ? strength : strength / level.parameter);
}

SpellLevelValues LevelOf(const Thing& spell) {
  return SpellLevel(spell.subtype_0x40_64, spell.byte_0x46_70);
}

void LaunchTableMissile(Thing& spell, const Caster& caster, const MissileRow& row) {
  const SpellLevelValues level = LevelOf(spell);
  MissileShape shape{row.entry, row.impactClass, row.impactEntry};
  shape.clampSpeed = row.clampSpeed;
  shape.sound = row.sound;
  shape.soundAtMissile = row.soundAtMissile;
  // Kinds 19 and 24 skip the raise and the mana copy and get the caster's index in word_0x28_40
  // below instead.
  shape.raiseAndMana = row.kind != 19 && row.kind != 24;
  shape.heading = caster.AimYaw();
  shape.pitch = caster.AimPitch();
  Thing* missile = LaunchMissile(spell, caster, shape);
  if (missile == nullptr) {
    return;
  }
  switch (row.damage) {
    case Damage::Strength:
      missile->word_0x2A_42 = static_cast<uint16_t>(level.strength);
      break;
    case Damage::StrengthPerParameter:
      missile->word_0x2A_42 = SpellStrengthPerParameter(level);
      break;
    // Level damage stores the spell's level byte, not a strength.
    case Damage::Level:
      missile->word_0x2A_42 = spell.byte_0x46_70;
      break;
    case Damage::Untouched:
      break;
  }
  if (row.byteValue == ByteValue::Parameter) {
    missile->byte_0x46_70 = level.parameter;
  } else if (row.byteValue == ByteValue::Level) {
    missile->byte_0x46_70 = spell.byte_0x46_70;
  }
  // Only kind 14's row leaves the record's charge in place.
  if (row.chargeFromRecord) {
    TakeCharge(*missile, *caster.record);
  }
  if (!shape.raiseAndMana) {
    missile->word_0x28_40 = static_cast<uint16_t>(ThingIndex(caster.thing));
  }
  const uint16_t yaw = caster.AimYaw(), pitch = caster.AimPitch();
  // Ground rows aim 4,096 ahead on the terrain; the others aim 16,384 or 10,240 along yaw and
  // pitch.
  missile->axis_0x9A_154x = row.target == Target::Ground ? GroundPoint(*caster.thing, yaw)
                                                         : AimPoint(*caster.thing, yaw, pitch,
                                                                    row.target == Target::Aim16384);
}

void LaunchKind0(Thing& spell, const Caster& caster) {
  const SpellLevelValues level = LevelOf(spell);
  // Parameter 2 and up switch to entry 28 with impact entry 76; lower parameters use entry 0 and
  // impact entry 0.
  const bool strong = level.parameter >= 2;
  MissileShape shape{static_cast<uint8_t>(strong ? 28 : 0), 10,
                     static_cast<uint8_t>(strong ? 76 : 0)};
  shape.sound = 9;
  shape.heading = caster.AimYaw();
  shape.pitch = caster.AimPitch();
  Thing* missile = LaunchMissile(spell, caster, shape);
  if (missile == nullptr) {
    return;
  }
  missile->word_0x2A_42 = static_cast<uint16_t>(level.strength);
  TakeCharge(*missile, *caster.record);
  missile->axis_0x9A_154x = AimPoint(*caster.thing, shape.heading, shape.pitch, true);
  // For a local wizard the animation becomes 42, restarted at frame 0 with that animation's frame
  // count.
  if (IsLocalWizard(*caster.record)) {
    // kept: the animation changes, the box of the first one stays.
    const ThingAnimationShape sprite = RenderServices.thingAnimationShape(42);
    missile->word_0x5A_90 = 42;
    missile->byte_0x5C_92 = 0;
    missile->byte_0x5D_93 = sprite.frames;
  }
}

// The extra missile: entry 1, impact entry 12, no clamp, a fixed dword_0x10_16 of 200 in place of
// the record's charge, which is still zeroed; it aims at the near point.
void LaunchKind1Extra(Thing& spell, const Caster& caster) {
  MissileShape shape{1, 10, 12};
  shape.clampSpeed = false;
  shape.sound = 40;
  shape.soundAtMissile = true;
  shape.heading = shape.pitch = 0;
  const uint16_t yaw = caster.AimYaw(), pitch = caster.AimPitch();
  shape.heading = yaw;
  shape.pitch = pitch;
  Thing* missile = LaunchMissile(spell, caster, shape);
  if (missile == nullptr) {
    return;
  }
  missile->dword_0x10_16 = 200;
  caster.record->byte_0x154_340 = 0;
  missile->axis_0x9A_154x = AimPoint(*caster.thing, yaw, pitch, false);
}

void LaunchKind1(Thing& spell, const Caster& caster) {
  const SpellLevelValues level = LevelOf(spell);
  // Parameter 0 launches only the extra missile; above 3 nothing is made, though RunMissileCast
  // still charges.
  if (level.parameter == 0) {
    LaunchKind1Extra(spell, caster);
    return;
  }
  if (level.parameter > 3) {
    return;
  }
  // Indexed by parameter 1..3 to give 54 or 69; for parameter 3 keepImpactEntry leaves the
  // creation entry's own impact entry, so its 0 is never written.
  constexpr uint8_t kImpacts[] = {0, 54, 69, 0};
  MissileShape shape{17, 10, kImpacts[level.parameter]};
  shape.keepImpactEntry = level.parameter == 3;
  shape.clampSpeed = false;
  shape.sound = 40;
  shape.soundAtMissile = true;
  shape.heading = caster.AimYaw();
  shape.pitch = caster.AimPitch();
  Thing* missile = LaunchMissile(spell, caster, shape);
  if (missile == nullptr) {
    return;
  }
  // s*s keeps the low 32 bits: strength 10 gives 2560 squared, 6,553,600; strength 256 gives
  // 65,536 squared, which wraps to 0.
  const uint32_t s = static_cast<uint32_t>(level.strength) * 256;
  missile->dword_0x10_16 = s * s;  // the low 32 bits
  caster.record->byte_0x154_340 = 0;
  missile->axis_0x9A_154x = AimPoint(*caster.thing, shape.heading, shape.pitch, true);
}

// Between the launch and the end: a second press at levels 1 and 2 fires one extra missile.
void Kind1Burst(Thing& spell, const Caster& caster) {
  // A counter of 0 means no burst is pending; at level byte 0 the counter is cleared without a
  // shot.
  if (spell.byte_0x3C_60 == 0) {
    return;
  }
  if (spell.byte_0x46_70 == 0) {
    spell.byte_0x3C_60 = 0;
    return;
  }
  // Only a count of 1 fires; each call then steps the counter, and the step past 3 drops it to 0,
  // so it runs 1, 2, 3, 0 over three calls.
  if (spell.byte_0x3C_60 == 1) {
    LaunchKind1Extra(spell, caster);
  }
  spell.byte_0x3C_60 = static_cast<uint8_t>(spell.byte_0x3C_60 + 1);
  if (spell.byte_0x3C_60 > 3) {
    spell.byte_0x3C_60 = 0;
  }
}

void LaunchKind7(Thing& spell, const Caster& caster) {
  const SpellLevelValues level = LevelOf(spell);
  if (level.parameter > 2) {
    return;  // kept: nothing launched, the cost still charged
  }
  const uint16_t yaw = caster.AimYaw(), pitch = caster.AimPitch();
  // Both missiles share one far target computed before either launch.
  const Axis3D target = AimPoint(*caster.thing, yaw, pitch, true);
  const bool single = level.parameter == 0;
  // Parameter 0 makes one missile of entry 9, impact 10/23, sound 23; parameter 1 one of entry 12,
  // impact 9/9, sound 9; parameter 2 two of the second.
  const int count = level.parameter == 2 ? 2 : 1;
  Thing* made[2] = {};
  for (int i = 0; i < count; ++i) {
    MissileShape shape{static_cast<uint8_t>(single ? 9 : 12), static_cast<uint8_t>(single ? 10 : 9),
                       static_cast<uint8_t>(single ? 23 : 9)};
    shape.sound = single ? 23 : 9;
    // The pair spreads 113 angle units either side of the aim; a single missile keeps the raw,
    // unmasked yaw.
    const int spread = count == 2 ? (i == 0 ? 113 : -113) : 0;
    shape.heading = static_cast<uint16_t>((yaw + spread) & kAngleMask);
    if (count == 1) {
      shape.heading = yaw;
    }
    shape.pitch = pitch;
    Thing* missile = LaunchMissile(spell, caster, shape);
    if (missile == nullptr) {
      // A failed creation leaves its slot null, so the linking below needs both missiles.
      continue;
    }
    missile->word_0x2A_42 = static_cast<uint16_t>(level.strength);
    TakeCharge(*missile, *caster.record);
    missile->axis_0x9A_154x = target;
    made[i] = missile;
  }
  // Each of a full pair names the other in word_0x34_52.
  if (made[0] && made[1]) {
    made[0]->word_0x34_52 = static_cast<uint16_t>(ThingIndex(made[1]));
    made[1]->word_0x34_52 = static_cast<uint16_t>(ThingIndex(made[0]));
  }
}

// The protocol of the missile kinds around the kind's launch and in-between work.
template <typename Launch, typename Between>
void RunMissileCast(Thing& spell, Launch launch, Between between) {
  // An abort sets the timer to 1 so the count-down below ends the cast. The launch runs only on
  // the launch tick, between on every other turn, and DebitCast after either; a missing caster
  // only counts down, and CoolDownCast runs on every call.
  if (static_cast<int16_t>(spell.word_0x2E_46) > 0) {
    const Caster caster = CasterOf(spell);
    if (caster.thing != nullptr) {
      const bool launchTick = AtLaunchTick(spell);
      if (CastGuardFails(spell, caster) || (launchTick && CastManaShort(spell, caster))) {
        spell.word_0x2E_46 = 1;
      } else {
        if (launchTick) {
          launch(spell, caster);
        } else {
          between(spell, caster);
        }
        DebitCast(spell, *caster.thing, launchTick);
      }
    }
    CountDownCast(spell);
  }
  CoolDownCast(spell);
}

void NothingBetween(Thing&, const Caster&) {}

// The castle spell's launch: the level it builds to in the caster's record, and the missile
// that grows the castle or founds one; true when the missile was made.
bool LaunchCastleMissile(Thing& spell, const Caster& caster) {
  const SpellLevelValues level = LevelOf(spell);
  Thing* castle = WizardCastle(*caster.record);
  // The level the castle will reach: its dword_0x10_16 plus 1, or 1 with no castle. A castle at
  // level 2 gives n 3, so the strength goes to entry 3 and the parameter to entry 12.
  const uint32_t n = castle ? castle->dword_0x10_16 + 1 : 1;
  // mend: a castle of level 9 or more wrote past the 19 entries.
  if (n < 10) {
    caster.record->array_0x24E_590[n] = static_cast<uint8_t>(level.strength);
    caster.record->array_0x24E_590[n + 9] = level.parameter;
  }
  // With a castle the missile takes impact 10/43 and flies to it, keeping its index in
  // word_0x96_150; without one it takes class 3, entry 2, the pair BuildStartingCastle passes to
  // CreateFromCreationRow, and lands on the ground 4,096 ahead.
  MissileShape shape{10, static_cast<uint8_t>(castle ? 10 : 3),
                     static_cast<uint8_t>(castle ? 43 : 2)};
  shape.clampSpeed = false;
  shape.sound = 15;
  shape.soundAtMissile = true;
  shape.heading = caster.AimYaw();
  shape.pitch = caster.AimPitch();
  Thing* missile = LaunchMissile(spell, caster, shape);
  if (missile == nullptr) {
    return false;
  }
  missile->word_0x2A_42 = static_cast<uint16_t>(level.strength);
  TakeCharge(*missile, *caster.record);
  if (castle) {
    missile->word_0x96_150 = static_cast<uint16_t>(ThingIndex(castle));
    missile->axis_0x9A_154x = castle->array_0x4C_76;
  } else {
    missile->axis_0x9A_154x = GroundPoint(*caster.thing, shape.heading);
  }
  return true;
}

// Each call uses a step of the spell's own generator, the same state RandomJump steps.
uint16_t StepSpellGenerator(Thing& spell) {
  spell.word_0x14_20 = NextGeneratorState(spell.word_0x14_20);
  return spell.word_0x14_20;
}

// Six mana orbs fanned out along the aim, when more than six things are free.
void ThrowManaOrbs(Thing& spell, const Caster& caster) {
  if (FreeThingCount() <= 6) {
    return;
  }
  Thing& owner = *caster.thing;
  const SpellLevelValues level = LevelOf(spell);
  for (int orb = 0; orb < 6; ++orb) {
    Axis3D at = owner.array_0x4C_76;
    Thing* ball = CreateFromCreationRow(10, 57, at);
    if (ball == nullptr) {
      continue;
    }
    // Four times the owner's speed, held to 140..280, plus 0..127 from the generator: an owner
    // speed of 50 gives 200 to 327, a still owner 140 to 267.
    const int base = std::clamp(4 * static_cast<int16_t>(owner.word_0x82_130), 140, 280);
    ball->word_0x82_130 = static_cast<uint16_t>(base + (StepSpellGenerator(spell) & 127));
    SpellLaunchEffect(&owner, ball, &spell);
    // word_0x28_40 gets the owner's word_0x1A_26, not its thing index.
    ball->word_0x28_40 = owner.word_0x1A_26;
    ball->word_0x2A_42 = static_cast<uint16_t>(level.strength);
    ball->byte_0x46_70 = level.parameter;
    ball->playerEntityIndex_0x94_148 = 0;
    // Parameter 3 and up also put the owner's word_0x1A_26 in playerEntityIndex_0x94_148 and
    // update the ball's look; lower parameters leave it 0.
    if (level.parameter >= 3) {
      ball->playerEntityIndex_0x94_148 = owner.word_0x1A_26;
      UpdateManaBallLook(ball);
    }
    const uint16_t r = StepSpellGenerator(spell);
    // r % 170 - 85 spreads the orbs from 85 units left to 84 right of the aim, masked.
    ball->word_0x1C_28 = static_cast<uint16_t>((caster.AimYaw() + r % 170 - 85) & kAngleMask);
    ball->word_0x1E_30 = caster.AimPitch();
    // Only the sixth orb requests the sound, so none plays when that one is not made.
    if (orb == 5) {
      RequestThingSound(static_cast<uint16_t>(ThingIndex(ball)), -1, 11);
    }
  }
}

void RunTableMissileCast(Thing* spell) {
  // The row is found on every call but used only at launch.
  const MissileRow* row = MissileRowOf(spell->subtype_0x40_64);
  RunMissileCast(
      *spell, [row](Thing& s, const Caster& c) { LaunchTableMissile(s, c, *row); }, NothingBetween);
}

}  // namespace

void CastSpell0(Thing* spell) { RunMissileCast(*spell, LaunchKind0, NothingBetween); }
void CastSpell1(Thing* spell) { RunMissileCast(*spell, LaunchKind1, Kind1Burst); }
// The castle spell: aborts end at 0, the timer never counts down; a made missile leaves it one
// below the duration until the castle's growth sets it back to 0.
void CastSpell2(Thing* spell) {
  const Caster caster = CasterOf(*spell);
  if (static_cast<int16_t>(spell->word_0x2E_46) > 0 && caster.thing != nullptr) {
    const bool launchTick = AtLaunchTick(*spell);
    if (CastGuardFails(*spell, caster) || (launchTick && CastManaShort(*spell, caster))) {
      // An abort sets the timer to 0 directly, since this cast never counts down.
      spell->word_0x2E_46 = 0;
    } else {
      // kept: a missile that cannot be made leaves the timer at the duration, so the launch
      // and its charge come again next turn.
      if (launchTick && LaunchCastleMissile(*spell, caster)) {
        // One below the duration ends the launch tick: a duration of 40 leaves 39, so later turns
        // pay nothing and only stop a positive regeneration.
        spell->word_0x2E_46 = static_cast<uint16_t>(spell->word_0x30_48 - 1);
      }
      DebitCast(*spell, *caster.thing, launchTick);
    }
  }
  // These run on every call, even with the timer spent or no caster.
  ApplyPendingSpellLevel(*spell);
  CoolDownCast(*spell);
}

void CastSpell7(Thing* spell) { RunMissileCast(*spell, LaunchKind7, NothingBetween); }
void CastSpell9(Thing* spell) { RunTableMissileCast(spell); }
void CastSpell13(Thing* spell) { RunTableMissileCast(spell); }
void CastSpell14(Thing* spell) { RunTableMissileCast(spell); }
void CastSpell15(Thing* spell) { RunTableMissileCast(spell); }
void CastSpell16(Thing* spell) { RunTableMissileCast(spell); }
void CastSpell17(Thing* spell) { RunTableMissileCast(spell); }
void CastSpell18(Thing* spell) { RunTableMissileCast(spell); }
void CastSpell19(Thing* spell) { RunTableMissileCast(spell); }
void CastVortexSpell(Thing* spell) { RunTableMissileCast(spell); }
void CastSpell21(Thing* spell) { RunTableMissileCast(spell); }
// Kind 22 has no table row; its launch throws the mana orbs.
void CastSpell22(Thing* spell) { RunMissileCast(*spell, ThrowManaOrbs, NothingBetween); }
void CastSpell23(Thing* spell) { RunTableMissileCast(spell); }
void CastSpell24(Thing* spell) { RunTableMissileCast(spell); }
void CastSpell25(Thing* spell) { RunTableMissileCast(spell); }

namespace {

// The missile a placed object or turret of a spell kind makes, and what it takes from the
// level record.
struct EffectRow {
  uint8_t entry;
  uint8_t impactClass;
  uint8_t impactEntry;
  Damage damage;
  bool parameter;
  int16_t sound;
};

// Fills row and returns true for kinds 0, 7, 9, 13, 15..18, 20, 21 and 25; every other kind, and
// kind 7 above parameter 2, returns false. Kind 7's parameters 1 and 2 share one row, so an effect
// makes one missile where a parameter-2 cast makes two.
bool EffectRowOf(int kind, uint8_t parameter, EffectRow& row) {
  switch (kind) {
    case 0:
      // Parameter 2 and up take entry 28 with impact entry 76, as LaunchKind0 does.
      row = parameter < 2 ? EffectRow{0, 10, 0, Damage::Untouched, false, 9}
                          : EffectRow{28, 10, 76, Damage::Untouched, false, 9};
      return true;
    case 7:
      // mend: a parameter above 2 made the rows of 1-2; the cast of kind 7 launches nothing
      // then, and neither does its placed object.
      if (parameter > 2) {
        return false;
      }
      row = parameter == 0 ? EffectRow{9, 10, 23, Damage::Strength, false, 23}
                           : EffectRow{12, 9, 9, Damage::Strength, false, 9};
      return true;
    case 9:
      row = {3, 10, 17, Damage::Strength, true, 15};
      return true;
    case 13:
      row = {8, 10, 25, Damage::Untouched, false, 15};
      return true;
    case 15:
      row = {23, 10, 71, Damage::Strength, true, 15};
      return true;
    case 16:
      row = {5, 10, 11, Damage::Strength, true, 15};
      return true;
    case 17:
      row = {2, 10, 15, Damage::Strength, true, 15};
      return true;
    case 18:
      row = {4, 10, 9, Damage::Strength, true, 15};
      return true;
    case 20:
      row = {22, 10, 67, Damage::Strength, true, 15};
      return true;
    case 21:
      row = {26, 10, 22, Damage::StrengthPerParameter, true, 15};
      return true;
    case 25:
      row = {30, 10, 89, Damage::StrengthPerParameter, true, 15};
      return true;
    default:
      return false;
  }
}

}  // namespace

// Null when the kind has no row or creation fails. The speed is the creation speed plus speedAdd,
// clamped to 384..8192; the sound, at the owner, needs both withSound and a non-null owner.
// Heading, pitch, target and owner link are left as creation set them.
Thing* CastSpellEffect(Thing* owner, Axis3D& position, int kind, const SpellLevelValues& level,
                       int16_t speedAdd, bool withSound) {
  EffectRow row{};
  if (!EffectRowOf(kind, level.parameter, row)) {
    return nullptr;
  }
  Thing* missile = CreateFromCreationRow(kMissileClass, row.entry, position);
  if (missile == nullptr) {
    return nullptr;
  }
  missile->byte_0x43_67 = row.impactClass;
  missile->byte_0x44_68 = row.impactEntry;
  if (row.damage == Damage::Strength) {
    missile->word_0x2A_42 = static_cast<uint16_t>(level.strength);
  } else if (row.damage == Damage::StrengthPerParameter) {
    missile->word_0x2A_42 = SpellStrengthPerParameter(level);
  }
  if (row.parameter) {
    missile->byte_0x46_70 = level.parameter;
  }
  missile->word_0x82_130 =
      static_cast<uint16_t>(ClampedSpeed(static_cast<int16_t>(missile->word_0x82_130) + speedAdd));
  if (withSound && owner) {
    RequestThingSound(static_cast<uint16_t>(ThingIndex(owner)), -1, row.sound);
  }
  return missile;
}
