// How a computer wizard steers toward its target, decides whether and at which level a spell
// can be cast now, chooses its attack spell, casts it through the hand-cast entry of every
// wizard and defends against the missile nearest to it.
#include <array>

#include "engine/actors/actors.h"
#include "engine/actors/ai/computer_wizards.h"
#include "engine/actors/spells/spells.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/collisions.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/world.h"

namespace {

// After each successful hand cast this value is written into SpellEnabled[kind]; CoolDown reads
// that slot, and most kinds cast only when it is 0, so a 0 here starts no wait.
constexpr std::array<uint16_t, kSpellKinds> kCoolDowns = {
    2, 10, 40, 32, 300, 1, 1, 1, 1, 4, 1, 1, 0, 0, 0, 0, 0, 0, 400, 600, 600, 400, 400, 0, 0, 0};
// FirstCastable tries these kinds in this order against a target, with kind 0 last as the
// fallback.
constexpr uint8_t kAttackList[] = {16, 18, 9, 7, 20, 21, 19, 0};
// The order against a castle; this list never tries kinds 19 and 21.
constexpr uint8_t kCastleList[] = {16, 18, 7, 9, 17, 20, 0};
// Holding any one of these kinds is enough for AiHasAttackSpell; kind 0 is included, so holding it
// alone passes.
constexpr uint8_t kAttackSpells[] = {0, 7, 9, 16, 18, 20, 21};
constexpr uint8_t kCastleAttackSpells[] = {0, 7, 9, 16, 17, 18, 19, 20, 21};

inline constexpr int kSpeedSpell = 3;

WizardRecord& RecordOf(Thing* wizard) { return *wizard->dword_0xA4_164x; }
// Both mana fields are read as signed 32-bit values, so every mana comparison below is signed.
int32_t Mana(const Thing& thing) { return static_cast<int32_t>(thing.dword_0x90_144); }
int32_t MaxMana(const Thing& thing) { return static_cast<int32_t>(thing.dword_0x8C_140); }
int16_t CoolDown(const WizardRecord& record, int kind) {
  return static_cast<int16_t>(record.str_611.array_0x367_871x.SpellEnabled[kind]);
}

// The heading error a cast tolerates: 113 units at perception 255, 472 at 0, less above 255.
bool Aimed(const Thing& wizard) {
  const int perception = wizard.dword_0xA4_164x->word_0x244_580;
  // At perception 127, (255 - 127) / 4 = 32, so (2048 * 32 + 40960) / 360 = 295 units.
  const int tolerance = (2048 * ((255 - perception) / 4) + 40960) / 360;
  return HeadingError(wizard.word_0x1C_28, wizard.word_0x20_32) < tolerance;
}

bool Affords(const Thing& wizard, const SpellLevelValues& level) {
  // Upkeep is checked against the maximum mana and the cost against the current mana.
  return MaxMana(wizard) >= level.upkeep && Mana(wizard) >= level.cost;
}

bool CastReady(Thing* wizard, int kind, const Thing& spell) {
  // Idle needs the object's word to be exactly 0, while SpellRunning needs it above 0, so a
  // negative word is neither.
  const bool idle = spell.word_0x2E_46 == 0;
  const bool coolDownOver = CoolDown(RecordOf(wizard), kind) == 0;
  const bool manaForCost = Mana(*wizard) >= static_cast<int32_t>(spell.dword_0x8C_140);
  switch (kind) {
    case 0:
    case 7:
    case 13:
    case 14:
    case 22:
      return coolDownOver && manaForCost && Aimed(*wizard);
    case 1:
    case 9:
    case 16:
    case 18:
    case 19:
    case 21:
      return idle && coolDownOver && manaForCost && Aimed(*wizard);
    case 2:
      // Growing an existing castle needs the spell idle, TestCastleGrowth and the aim; founding
      // one needs only the cool-down and the mana.
      if (Thing* castle = WizardCastle(RecordOf(wizard))) {
        return idle && coolDownOver && TestCastleGrowth(castle) && manaForCost && Aimed(*wizard);
      }
      return coolDownOver && manaForCost;
    // The speed spell ignores the cool-down and the aim, so it can be recast whenever the mana
    // covers the cost.
    case kSpeedSpell:
      return manaForCost;
    case 4:
    case 6:
    case 8:
    case 11:
      return idle && coolDownOver && manaForCost;
    default:
      return coolDownOver && manaForCost;
  }
}

bool HoldsAny(Thing* wizard, const uint8_t* kinds, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (AiSpellObject(*wizard, kinds[i])) {
      return true;
    }
  }
  return false;
}

// While set the wizard saves mana: set below a quarter of its maximum, cleared at a quarter
// plus 6,000 (half when that is not below the maximum).
bool SavingMana(Thing* wizard) {
  WizardRecord& record = RecordOf(wizard);
  const int32_t mana = Mana(*wizard), maximum = MaxMana(*wizard);
  const int32_t quarter = maximum / 4;
  if (mana < quarter) {
    record.word_0x1A4_420 = 1;
  } else if (record.word_0x1A4_420 != 0) {
    // Maximum 40000: quarter 10000, release 16000. Maximum 8000: quarter 2000, and 8000 is not
    // below 8000, so the release is 4000.
    const int32_t release = static_cast<int32_t>(static_cast<uint32_t>(quarter) + 6000u) < maximum
                                ? quarter + 6000
                                : maximum / 2;
    if (mana >= release) {
      record.word_0x1A4_420 = 0;
    }
  }
  return record.word_0x1A4_420 != 0;
}

// The first kind of `list` castable at some level from its current one down; with
// `onlyAtWizards`, kind 19 only against a wizard.
int FirstCastable(Thing* wizard, const uint8_t* list, std::size_t count, bool wizardTarget,
                  bool onlyAtWizards) {
  const SpellBook& book = RecordOf(wizard).str_611;
  for (std::size_t i = 0; i < count; ++i) {
    const int kind = list[i];
    // AiSelectSpell sets the spell to each level it tries, so a returned kind is left at the level
    // that passed, ready for AiCastSelected.
    for (int level = book.array_0x41D_1053z.SpellIndex[kind]; level >= 0; --level) {
      if (AiSelectSpell(wizard, level, kind) == kind &&
          !(onlyAtWizards && kind == 19 && !wizardTarget)) {
        return kind;
      }
    }
  }
  return kNoSpell;
}

void MakeCastle(Thing* wizard) {
  Axis3D site = wizard->axis_0x9A_154x;
  // The castle counts only when the created thing has subtype 2; it then gets the wizard's
  // word_0x1A_26, and its index is stored as the wizard's castle.
  Thing* castle = CreateFromCreationRow(3, 2, site);
  if (castle && castle->subtype_0x40_64 == 2) {
    castle->word_0x1A_26 = wizard->word_0x1A_26;
    RecordOf(wizard).CastleEntityIndex_0x3A_58 = static_cast<uint16_t>(ThingIndex(castle));
  }
}

}  // namespace

bool AiSteerToTarget(Thing* wizard, Thing* target, int nearDistance, int farDistance) {
  WizardRecord& record = RecordOf(wizard);
  // Cleared first so that the speed-spell branch leaves it at 0.
  record.word_0xe_14 = 0;
  const Axis3D& to = target ? target->array_0x4C_76 : wizard->axis_0x9A_154x;
  // Horizontal distance only; height is ignored.
  const int distance = static_cast<int>(IntegerSqrt(SquaredDistance2D(wizard->array_0x4C_76, to)));
  if (distance <= nearDistance) {
    record.speed_0xc_12 = 0;
    record.word_0xe_14 = 1;
    return true;
  }
  // Between the two distances, or past the far one with no ready speed spell, the wizard moves at
  // full speed: with near 1024 and far 3072, a distance of 3000 gives full speed and false.
  if (distance <= farDistance || AiChooseSpell(wizard, kSpeedSpell) == nullptr) {
    record.speed_0xc_12 = wizard->word_0x84_132;
    record.word_0xe_14 = 1;
    return false;
  }
  // Past the far distance the speed spell is cast unless it is running; the record's speed is left
  // as it was.
  if (!SpellRunning(AiSpellObject(*wizard, kSpeedSpell))) {
    AiCastSelected(wizard, kSpeedSpell);
  }
  return false;
}

Thing* AiChooseSpell(Thing* wizard, int kind) {
  Thing* spell = AiSpellObject(*wizard, kind);
  // The object is looked up before the kind is checked, so kinds 26 and above reach AiSpellObject
  // before they give nullptr.
  if (spell == nullptr || kind >= 26) {
    return nullptr;
  }
  // Affordability is checked at the spell's current level, byte_0x46_70.
  if (!Affords(*wizard, SpellLevel(kind, spell->byte_0x46_70))) {
    return nullptr;
  }
  return CastReady(wizard, kind, *spell) ? spell : nullptr;
}

int16_t AiSelectSpell(Thing* wizard, int level, int kind) {
  Thing* spell = AiSpellObject(*wizard, kind);
  // Returns 0 for no spell, a level out of range or a spell that is not ready, and -1 when it is
  // ready but the level is not affordable; once SetSpellThingLevel has run, the level stays set
  // whatever the result.
  if (spell == nullptr || level >= SpellLevelCount(kind)) {
    return 0;
  }
  SetSpellThingLevel(spell, level);
  if (AiChooseSpell(wizard, kind) == nullptr) {
    return 0;
  }
  return Affords(*wizard, SpellLevel(kind, level)) ? static_cast<int16_t>(kind) : -1;
}

bool AiCastleGrowCheck(Thing* wizard) {
  const Thing* spell = AiSpellObject(*wizard, 2);
  if (spell == nullptr) {
    return false;
  }
  const bool coolDownOver = CoolDown(RecordOf(wizard), 2) == 0;
  // Unlike CastReady, the cost is compared with the maximum mana, not the current mana.
  const bool manaForCost = MaxMana(*wizard) >= static_cast<int32_t>(spell->dword_0x8C_140);
  if (Thing* castle = WizardCastle(RecordOf(wizard))) {
    return spell->word_0x2E_46 == 0 && coolDownOver && TestCastleGrowth(castle) && manaForCost &&
           Aimed(*wizard);
  }
  return coolDownOver && manaForCost;
}

int AiPickSpellForTarget(Thing* wizard) {
  if (SavingMana(wizard)) {
    return kNoSpell;
  }
  const Thing& target = ThingAtIndex(wizard->word_0x96_150);
  const WizardRecord* targetRecord = target.dword_0xA4_164x;
  // Kind 7 goes ahead of the list when the target's record holds a running kind 8 and a perception
  // draw passes.
  if (targetRecord && SpellRunning(HeldSpellObject(targetRecord->str_611, 8)) &&
      AiDrawPasses(RecordOf(wizard)) && BestSpellLevel(wizard, 7) >= 0) {
    return 7;
  }
  return FirstCastable(wizard, kAttackList, std::size(kAttackList), IsWizardModel(target), true);
}

int AiPickCastleSpell(Thing* wizard) {
  if (SavingMana(wizard)) {
    return kNoSpell;
  }
  return FirstCastable(wizard, kCastleList, std::size(kCastleList), false, false);
}

bool AiCastSelected(Thing* wizard, int kind) {
  Thing* spell = AiChooseSpell(wizard, kind);
  if (spell == nullptr) {
    return false;
  }
  WizardRecord& record = RecordOf(wizard);
  // Bit 0x100 is cleared before any check, so even a refused cast leaves it clear.
  wizard->struct_byte_0xc_12_15 &= ~0x100u;
  const int error = HeadingError(wizard->word_0x1C_28, wizard->word_0x20_32);
  const Thing& target = ThingAtIndex(wizard->word_0x96_150);
  switch (kind) {
    case 0:
    case 1:
    case 7:
    case 22: {
      const int16_t burst = static_cast<int16_t>(record.word_0x1A2_418);
      // Direct kinds need a heading error under 170 units; the aimed kinds below allow up to 226.
      if (burst < 0 || error >= 170) {
        return false;
      }
      wizard->word_0x1E_30 = PitchAngle(wizard->array_0x4C_76, target.array_0x4C_76);
      // kept: the burst counts casts that pass the aim even when the hand cast then fails.
      record.word_0x1A2_418 =
          static_cast<uint16_t>(burst + 1 > 7 ? (WizardReflexes(record) - 255) / 8 - 1 : burst + 1);
      break;
    }
    case 2:
      if (WizardCastle(record) == nullptr) {
        // kept: founding costs nothing, starts no cool-down and counts as done even when no
        // castle could be made.
        MakeCastle(wizard);
        return true;
      }
      break;
    case 4:
    case 9:
    case 13:
    case 14:
    case 18:
    case 19:
    case 21:
      if (error >= 227) {
        return false;
      }
      wizard->word_0x1E_30 = PitchAngle(wizard->array_0x4C_76, target.array_0x4C_76);
      break;
    // These kinds are never cast by a computer wizard.
    case 15:
    case 23:
    case 24:
    case 25:
      return false;
    default:
      break;
  }
  if (WizardHandCast(wizard, spell, 0) != 1) {
    return false;
  }
  // The cool-down starts only when the hand cast returns 1.
  record.str_611.array_0x367_871x.SpellEnabled[kind] = kCoolDowns[kind];
  return true;
}

bool AiHasAttackSpell(Thing* wizard) {
  return HoldsAny(wizard, kAttackSpells, std::size(kAttackSpells));
}

bool AiHasCastleAttackSpell(Thing* wizard) {
  return HoldsAny(wizard, kCastleAttackSpells, std::size(kCastleAttackSpells));
}

Thing* AiFindIncomingMissile(Thing* wizard) {
  uint32_t distance = 0;
  // Only missiles whose word_0x96_150 equals this wizard's word_0x1A_26 are considered.
  Thing* missile = NearestInList(
      TurnThingLists[kTurnListMissiles], SquaredDistanceFrom(wizard->array_0x4C_76),
      [&](const Thing& m) { return m.word_0x96_150 == wizard->word_0x1A_26; }, &distance);
  // The distance is squared, so the missile must be nearer than 5120 units.
  return missile && distance < 0x1900000 ? missile : nullptr;
}

void AiCastAtTarget(Thing* wizard, Thing* missile) {
  // The distance is squared, and 0xFFFFF is one below 1024 squared, so only missiles within 1023
  // units get a response.
  if (SquaredDistance2D(wizard->array_0x4C_76, missile->array_0x4C_76) > 0xFFFFF) {
    return;
  }
  const auto castAtBest = [wizard](int kind) {
    if (BestSpellLevel(wizard, kind) < 0) {
      return false;
    }
    AiCastSelected(wizard, kind);
    return true;
  };
  // Subtypes 0 and 3 get kind 8 if any level passes, else kind 6; subtype 4 gets kind 6 only; any
  // other subtype gets nothing.
  switch (missile->subtype_0x40_64) {
    case 0:
    case 3:
      if (!castAtBest(8)) {
        castAtBest(6);
      }
      break;
    case 4:
      castAtBest(6);
      break;
    default:
      break;
  }
}
