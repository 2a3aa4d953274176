// The hits a wizard takes once per turn from its hit block: damage through the shields with
// knock-back, the latch of spell 14 and the mana theft of spell 13.
#include <algorithm>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/actors/spells/spells.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/world/terrain_generator.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"

namespace {

// A thing with this bit in its flag word stops being a wizard's target; WizardCollect forgets it.
constexpr uint32_t kRemoveFlag = 0x400;
// Shield bits in the wizard's flag word, read and swapped by ShieldedDamage.
constexpr uint32_t kQuarteringShield = 0x4000;
constexpr uint32_t kStoppingShield = 0x400000;
constexpr int kManaOrbEntry = 39;
// Most mana one orb carries; a larger theft is split over several orbs.
constexpr int32_t kOrbChunk = 500;

int32_t Life(const Thing& thing) { return thing.dword_0x8; }
int32_t Mana(const Thing& thing) { return static_cast<int32_t>(thing.dword_0x90_144); }
void AddMana(Thing& thing, int32_t amount) {
  // The addition goes through unsigned values, so a negative amount subtracts, wrapping instead of
  // overflowing a signed int.
  thing.dword_0x90_144 += static_cast<uint32_t>(amount);
}

uint16_t StepGenerator(Thing& thing) {
  // Each call advances the thing's own generator state, so the number and order of calls decide
  // every later value it returns.
  thing.word_0x14_20 = NextGeneratorState(thing.word_0x14_20);
  return thing.word_0x14_20;
}

// The marks of a hit that the wizard's update and the music read.
void MarkHit(const Thing& wizard, WizardRecord& record) {
  record.PlayerHitFrameTime_406 = 4;
  record.dword_0x18D_397 = 16;
  record.word_0x24C_588 = 64;
  if (IsHumanWizard(wizard)) {
    record.word_0x36_54 = 100;
  }
}

// A quartered hit: d / 4 rounded down, and for a negative d (d + 8) / 4 rounded down.
int32_t QuarteredDamage(int32_t damage) {
  // Examples: 10 gives 2; -20 gives n = -12 and then -3; -1 gives n = 7 and then 1, so a small
  // negative hit yields a positive quarter.
  if (damage >= 0) {
    return damage / 4;
  }
  // kept: the 1995 rounding of a negative quarter.
  const int32_t n = damage + 8;
  // For a negative n, -((-n + 3) / 4) is the floor of n / 4: n = -9 gives -3.
  return n >= 0 ? n / 4 : -((-n + 3) / 4);
}

void ApplyLatch(Thing& wizard, WizardRecord& record) {
  // The caster's index comes from the hit block; if it has no wizard record the latch is dropped,
  // but the slot is still cleared and the hit still marked.
  Thing* caster = WizardAt(wizard.str_0x5E_94.word_0x7A_122);
  if (WizardRecord* latched = WizardRecordOf(caster)) {
    latched->word_0x146_326 = static_cast<uint16_t>(ThingIndex(&wizard));
    latched->dword_0x142_322 =
        std::clamp<uint32_t>(Distance3D(caster->array_0x4C_76, wizard.array_0x4C_76), 1024, 3072);
    latched->word_0x14A_330 = wizard.str_0x5E_94.word_0x76_118;
    SpellAwardExperience(static_cast<uint16_t>(ThingIndex(caster)), 14, 1);
  }
  wizard.str_0x5E_94.word_0x7A_122 = 0;
  MarkHit(wizard, record);
}

// Damage through the shields: the quartering shield takes its quarter from the mana and
// goes; the stopping shield takes the whole hit and leaves a quartering one.
int32_t ShieldedDamage(Thing& wizard, int32_t damage) {
  const uint32_t flags = wizard.struct_byte_0xc_12_15;
  if (!(flags & (kQuarteringShield | kStoppingShield))) {
    return damage;
  }
  // Either shield earns its owner experience in spell 6 on each hit it meets.
  SpellAwardExperience(static_cast<uint16_t>(ThingIndex(&wizard)), 6, 1);
  // With both bits set, this branch runs and clears only the quartering bit, so the stopping
  // shield stays for a later hit.
  if (flags & kQuarteringShield) {
    // A hit of 100 costs 25 mana and passes 25 on to life.
    const int32_t quarter = QuarteredDamage(damage);
    AddMana(wizard, -quarter);
    wizard.struct_byte_0xc_12_15 &= ~kQuarteringShield;
    return quarter;
  }
  wizard.struct_byte_0xc_12_15 = (flags & ~kStoppingShield) | kQuarteringShield;
  return 0;
}

void KnockBack(const Thing& wizard, WizardRecord& record, const Thing& attacker, int32_t damage) {
  const Axis3D& at = wizard.array_0x4C_76;
  const Axis3D& from = attacker.array_0x4C_76;
  // The push points from the attacker toward the wizard.
  record.yaw_0x1E_30 =
      VectorAngle(static_cast<int16_t>(at.x - from.x), static_cast<int16_t>(at.y - from.y));
  record.fov_0x22_34 = PitchAngle(from, at);
  // Damage 450 gives a boost of 45, 800 or more gives 80, and a fully stopped hit gives 0.
  record.moveBoost_0x1E_30 = static_cast<uint16_t>(std::clamp(damage / 10, 0, 80));
}

int ApplyHit(Thing& wizard, WizardRecord& record) {
  ThingInteractionSlots& hit = wizard.str_0x5E_94;
  const uint16_t attackerIndex = hit.word_0x62_98;
  wizard.word_0x26_38 = attackerIndex;
  const int32_t damage = ShieldedDamage(wizard, static_cast<int32_t>(hit.dword_0x5E_94));
  // The subtraction goes through unsigned values so that extreme damage wraps instead of
  // overflowing a signed int.
  wizard.dword_0x8 =
      static_cast<int32_t>(static_cast<uint32_t>(wizard.dword_0x8) - static_cast<uint32_t>(damage));
  const Thing& attacker = ThingAtIndex(attackerIndex);
  KnockBack(wizard, record, attacker, damage);
  if (IsLocalWizard(record)) {
    PaletteEffect = 2;
  }
  // These are MarkHit's marks without its human-only one, which is set below only if the wizard
  // survives.
  record.PlayerHitFrameTime_406 = 4;
  record.dword_0x18D_397 = 16;
  record.word_0x24C_588 = 64;
  const uint16_t value = StepGenerator(wizard);
  RequestThingSound(static_cast<uint16_t>(ThingIndex(&wizard)), -1,
                    static_cast<int16_t>(54 + (value & 3)));
  if (Life(wizard) < 0) {
    // A killer of type 10 and subtype 67 is recorded as index 0, so CreditKiller and
    // WizardDeadCamera find no real killer behind it.
    const bool nobodysKill = attacker.type_0x3F_63 == 10 && attacker.subtype_0x40_64 == 67;
    wizard.word_0x24_36 = nobodysKill ? 0 : attackerIndex;
    return 2;  // the hit block stays
  }
  if (IsHumanWizard(wizard)) {
    record.word_0x36_54 = 100;
  }
  // Only a survived hit clears the attacker slot; the damage value stays, but it is read only
  // while the slot is nonzero.
  hit.word_0x62_98 = 0;
  return 1;
}

// One mana orb of a theft from the castle: `chunk` mana flying out from the thief's castle.
bool ThrowOrb(Thing& victim, const Thing& castle, uint32_t radius, int32_t chunk, uint16_t owner) {
  // The direction comes from the victim's generator, so each orb thrown moves the victim's
  // sequence on.
  const uint16_t angle = StepGenerator(victim) & 0x7FF;
  Axis3D at = castle.array_0x4C_76;
  // The orb starts on a circle of the given radius around the thief's castle, 1024 above the
  // ground there; angle + 512 reads the table a quarter turn on.
  at.x = static_cast<uint16_t>(at.x + ((SineTable[angle] * static_cast<int32_t>(radius)) >> 16));
  at.y =
      static_cast<uint16_t>(at.y - ((SineTable[angle + 512] * static_cast<int32_t>(radius)) >> 16));
  at.z = static_cast<uint16_t>(TerrainHeightAt(at.x, at.y) + 1024);
  Thing* orb = CreateFromCreationRow(10, kManaOrbEntry, at);
  if (orb == nullptr) {
    return false;
  }
  orb->word_0x2C_44 = 128;
  // The heading strays from the spawn direction by -56 to 56, and the speed is 16 to 63, both
  // drawn from the orb's own generator.
  const uint16_t heading = static_cast<uint16_t>((angle + StepGenerator(*orb) % 113 - 56) & 0x7FF);
  orb->word_0x1C_28 = heading;
  const uint16_t speed = static_cast<uint16_t>(StepGenerator(*orb) % 48 + 16);
  orb->word_0x82_130 = speed;
  orb->axis_0x9A_154x.x = static_cast<uint16_t>((SineTable[heading] * speed) >> 16);
  orb->axis_0x9A_154x.y = static_cast<uint16_t>(-((SineTable[heading + 512] * speed) >> 16));
  orb->dword_0x90_144 = static_cast<uint32_t>(chunk);
  orb->playerEntityIndex_0x94_148 = owner;
  return true;
}

}  // namespace

void WizardCollectMana(Thing* victim) {
  WizardRecord* record = WizardRecordOf(victim);
  if (record == nullptr) {
    return;
  }
  ThingInteractionSlots& hit = victim->str_0x5E_94;
  // The thief's index comes from the hit block; with no wizard there, only the slot is cleared.
  if (Thing* thief = WizardAt(hit.word_0x74_116)) {
    const uint16_t thiefIndex = static_cast<uint16_t>(ThingIndex(thief));
    SpellAwardExperience(thiefIndex, 13, 1);
    // mend: the level came from the hit block unchecked and read past the spell's record.
    const SpellLevelValues level = SpellLevel(13, static_cast<int32_t>(hit.dword_0x70_112));
    const int32_t strength = level.strength;
    const uint8_t q = level.parameter;
    Thing* ownCastle = WizardCastle(*record);
    Thing* thiefCastle = WizardCastle(*thief->dword_0xA4_164x);
    // A castle theft needs parameter 1 or 2, both castles and mana in the victim's castle;
    // otherwise a parameter up to 2 moves strength mana straight from victim to thief, and a
    // higher one moves none.
    const bool fromCastle = (q == 1 || q == 2) && ownCastle && thiefCastle && Mana(*ownCastle) > 0;
    if (fromCastle) {
      // mend: mana x percentage in 32 bits wrapped from 214,748,365 mana at 10 %.
      int64_t taken = int64_t{Mana(*ownCastle)} * strength / 100;
      AddMana(*ownCastle, static_cast<int32_t>(-taken));
      const ViewAngles& box = thiefCastle->array_0x52_82;
      // The radius is the diagonal of the thief castle's pitch and roll extents, the fields
      // TouchesCastle compares on x and y.
      const uint32_t radius = IntegerSqrt(static_cast<uint32_t>(
          int32_t{static_cast<int16_t>(box.pitch)} * static_cast<int16_t>(box.pitch) +
          int32_t{static_cast<int16_t>(box.roll)} * static_cast<int16_t>(box.roll)));
      // With parameter 2 the orbs carry the thief's index; with 1 they carry 0.
      const uint16_t owner = q == 2 ? thiefIndex : 0;
      while (taken > 0) {
        const int32_t chunk = static_cast<int32_t>(std::min<int64_t>(taken, kOrbChunk));
        if (!ThrowOrb(*victim, *thiefCastle, radius, chunk, owner)) {
          // mend: a failed orb lost its mana and the loop went on; the rest goes back.
          AddMana(*ownCastle, static_cast<int32_t>(taken));
          break;
        }
        taken -= chunk;
      }
    } else if (q <= 2 && strength != 0) {
      AddMana(*thief, strength);
      AddMana(*victim, -strength);
    }
    // Each wizard's mana is held between 0 and its maximum, with a negative maximum counting as 0.
    for (Thing* wizard : {thief, victim}) {
      const int32_t most = static_cast<int32_t>(wizard->dword_0x8C_140);
      wizard->dword_0x90_144 =
          static_cast<uint32_t>(std::clamp(Mana(*wizard), 0, std::max(0, most)));
    }
    MarkHit(*victim, *record);
  }
  // The slot is cleared on every call, with or without a thief, so each theft is taken once.
  hit.word_0x74_116 = 0;
}

int WizardCollect(Thing* wizard) {
  WizardRecord* record = WizardRecordOf(wizard);
  if (record == nullptr) {
    return 0;
  }
  // Reset every call; ApplyHit sets it again when a hit arrives.
  wizard->word_0x26_38 = 0;
  if (wizard->word_0x96_150 != 0) {
    const Thing& target = ThingAtIndex(wizard->word_0x96_150);
    if (Life(target) <= 0 || (target.struct_byte_0xc_12_15 & kRemoveFlag)) {
      wizard->word_0x96_150 = 0;
    }
  }
  int result = 0;
  // A wizard whose life is already below 0 ignores every slot of its hit block and keeps returning
  // 2.
  if (Life(*wizard) < 0) {
    result = 2;
  } else {
    // The latch is taken first, then the theft, then the damage, all in the same turn.
    if (wizard->str_0x5E_94.word_0x7A_122 != 0) {
      ApplyLatch(*wizard, *record);
    }
    if (wizard->str_0x5E_94.word_0x74_116 != 0) {
      WizardCollectMana(wizard);
    }
    if (record->moveSpeed_0x14C_332 != 0 && PaletteEffectRefresh && IsLocalWizard(*record)) {
      PaletteEffect = 3;
      // A moveSpeed of 2 gives an amount of 199.
      PaletteEffectAmount = static_cast<uint16_t>(record->moveSpeed_0x14C_332 * 57 + 85);
    }
    if (wizard->str_0x5E_94.word_0x62_98 != 0) {
      result = ApplyHit(*wizard, *record);
    }
  }
  // Under this mode bit a subtype 0 wizard returns 0, even after a lethal hit, with its attacker
  // records cleared.
  if ((GameModeFlags[3] & 0x01) && wizard->subtype_0x40_64 == 0) {
    // kept: the life is set on every call, hit or not.
    wizard->word_0x24_36 = wizard->word_0x26_38 = 0;
    wizard->str_0x5E_94.word_0x62_98 = 0;
    wizard->dword_0x8 = 10000;
    return 0;
  }
  // 0 means no hit, 1 a survived hit, 2 a wizard whose life is below 0.
  return result;
}
