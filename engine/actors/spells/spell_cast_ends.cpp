// The end of a spell's cast: what the spells on the caster undo when their timer runs out
// or the spell leaves its owner, and the level change put off while the cast ran.
#include "engine/actors/actors.h"
#include "engine/actors/spells/spells.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/game_state.h"

namespace {

constexpr uint32_t kHiddenFlag = 0x1;
constexpr uint32_t kReflectFlag = 0x10;
constexpr uint32_t kNotTargetFlag = 0x20;
constexpr uint32_t kRemoveFlag = 0x400;
constexpr uint32_t kDeflectFlag = 0x8000;
constexpr uint32_t kShieldFlags = 0x4000 | 0x400000;
constexpr uint32_t kSpeedSoundFlag = 0x80;

// What the kind undoes on its owner.
void UndoOnOwner(Thing& object, Thing& owner, WizardRecord& record) {
  switch (object.subtype_0x40_64) {
    case 3: {
      const int16_t direction = static_cast<int16_t>(record.speed_0xc_12) >= 0 ? 1 : -1;
      const auto speed = static_cast<uint16_t>(owner.word_0x84_132 * direction);
      record.speed_0xc_12 = owner.word_0x82_130 = speed;
      object.struct_byte_0xc_12_15 &= ~kSpeedSoundFlag;
      break;
    }
    case 4:
      if (Thing* creature = RiddenCreature(object)) {
        creature->struct_byte_0xc_12_15 |= kRemoveFlag;
      }
      object.word_0x96_150 = 0;
      owner.struct_byte_0xc_12_15 &= ~kNotTargetFlag;
      if (IsLocalWizard(record)) {
        RequestThingSound(static_cast<uint16_t>(ThingIndex(&owner)), -1, 60);
      } else {
        owner.struct_byte_0xc_12_15 &= ~kHiddenFlag;
      }
      break;
    case 6:
      owner.struct_byte_0xc_12_15 &= ~kShieldFlags;
      break;
    case 8:
      owner.struct_byte_0xc_12_15 &= ~(kReflectFlag | kDeflectFlag);
      break;
    case 10:
      record.speed_0xc_12 = 0;
      break;
    case 11:
      owner.struct_byte_0xc_12_15 &= ~kNotTargetFlag;
      record.byte_0x1BF_447 = 0;
      break;
    default:
      break;
  }
}

}  // namespace

Thing* RiddenCreature(const Thing& spell) {
  Thing& creature = ThingAtIndex(spell.word_0x96_150);
  // mend: the index was followed whatever it named by then; a slot reused for another thing
  // was removed or flickered in the creature's place.
  return spell.word_0x96_150 != 0 && creature.type_0x3F_63 == 5 &&
                 creature.word_0x28_40 == spell.word_0x28_40
             ? &creature
             : nullptr;
}

void FinishSpellCast(Thing& object) {
  Thing& owner = ThingAtIndex(object.word_0x28_40);
  if (WizardRecord* record = WizardRecordOf(&owner)) {
    UndoOnOwner(object, owner, *record);
  }
  ApplyPendingSpellLevel(object);
}

void ApplyPendingSpellLevel(Thing& object) {
  if (object.word_0x2E_46 == 0 && object.word_0x2C_44 != 0) {
    const int level = object.word_0x2C_44 - 1;
    object.word_0x2C_44 = 0;
    SetSpellThingLevel(&object, level);
  }
}

void EndSpellCast(Thing& object) {
  if (static_cast<int16_t>(object.word_0x2E_46) <= 0) {
    return;
  }
  object.word_0x2E_46 = 0;
  FinishSpellCast(object);
}
