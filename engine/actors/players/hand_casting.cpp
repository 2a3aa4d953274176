// The start of a cast from a wizard's hand: the per-kind rules, the mana check and the
// arming of the spell object's cast timer; the cast procedure does the rest.
#include "engine/actors/spells/spells.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/in_game_help.h"
#include "engine/shell/core/logging.h"

namespace {

constexpr uint32_t kCastingHands = 0x300;
constexpr uint32_t kNotTargetable = 0x20;
constexpr int kShortManaHelpEntry = 40;
constexpr uint8_t kShortManaPriority = 6;
constexpr int16_t kRefusedSound = 29;

enum class Rule { Refuse, Arm, CheckMana };

bool IsComputerWizard(const Thing& wizard) { return wizard.subtype_0x40_64 == 1; }

int16_t PlayerOf(const WizardRecord& record) {
  return static_cast<int16_t>(record.playerColorIndex_0x38_56);
}

// What the press does before the mana check, by the spell's kind and its running timer.
Rule KindRule(const Thing& wizard, const WizardRecord& record, Thing& spell) {
  const int16_t timer = static_cast<int16_t>(spell.word_0x2E_46);
  const bool running = timer != 0;
  const bool positive = timer > 0;
  const uint8_t level = spell.byte_0x46_70;
  switch (spell.subtype_0x40_64) {
    case 0:
      return level >= 2 && running ? Rule::Refuse : Rule::CheckMana;
    case 1:
      if (positive) {
        spell.byte_0x3C_60 = 1;
        return Rule::Arm;
      }
      return Rule::CheckMana;
    case 2:
      if (positive) {
        if (!IsComputerWizard(wizard)) {
          RequestThingSound(0, PlayerOf(record), kRefusedSound);
        }
        return Rule::Refuse;
      }
      return Rule::CheckMana;
    case 4:
    case 6:
    case 8:
    case 11:
    case 12:
    case 14:
      if (IsComputerWizard(wizard)) {
        return running ? Rule::Refuse : Rule::CheckMana;
      }
      if (positive) {
        spell.word_0x2E_46 = spell.subtype_0x40_64 == 4 ? 7 : 1;  // the press stops it
        return Rule::Refuse;
      }
      return Rule::CheckMana;
    case 7:
      return level >= 1 && running ? Rule::Refuse : Rule::CheckMana;
    case 3:
    case 5:
    case 25:
      return Rule::CheckMana;
    default:  // 9, 10, 13, 15-24
      return running ? Rule::Refuse : Rule::CheckMana;
  }
}

void HintShortMana(const WizardRecord& record) {
  const InGameHelpAccess help = UiServices.inGameHelp();
  if (!help.enabled) {
    return;
  }
  // mend: the hint went into the help of whoever plays on this machine, for any wizard.
  if (help.entries && IsLocalWizard(record)) {
    help.entries[kShortManaHelpEntry].priority = kShortManaPriority;
  }
  RequestThingSound(0, PlayerOf(record), kRefusedSound);
}

}  // namespace

int WizardHandCast(Thing* wizard, Thing* spell, uint32_t hand) {
  WizardRecord* record = WizardRecordOf(wizard);
  if (spell == nullptr || spell == &ThingAt(0) || record == nullptr) {
    return 0;
  }
  const uint32_t handBit = IsComputerWizard(*wizard) ? 0 : hand;
  const Rule rule = KindRule(*wizard, *record, *spell);
  if (rule == Rule::Refuse) {
    return 0;
  }
  if (rule == Rule::CheckMana) {
    if (static_cast<int32_t>(wizard->dword_0x90_144) <
        static_cast<int32_t>(spell->dword_0x8C_140)) {
      if (!IsComputerWizard(*wizard)) {
        HintShortMana(*record);
      }
      return 0;
    }
    spell->word_0x2E_46 = spell->word_0x30_48;
  }
  wizard->struct_byte_0xc_12_15 = (wizard->struct_byte_0xc_12_15 & ~kCastingHands) | handBit;
  const uint8_t invisibility = record->byte_0x1BF_447;
  if (!(invisibility > 2 || (invisibility == 2 && spell->subtype_0x40_64 == 1))) {
    wizard->struct_byte_0xc_12_15 &= ~kNotTargetable;
  }
  // A player's press that took effect, for whoever follows a game from its log.
  if (!IsComputerWizard(*wizard)) {
    Log().debug("Player {} casts spell {} (cast timer {})", +record->playerColorIndex_0x38_56,
                +spell->subtype_0x40_64, static_cast<int16_t>(spell->word_0x2E_46));
  }
  return 1;
}
