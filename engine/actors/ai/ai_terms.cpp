// The terms the computer wizards' routines share, the hostility records and their per-turn
// bookkeeping, and the wizard searches that creatures and the command routing ask for.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "engine/actors/actors.h"
#include "engine/actors/ai/computer_wizards.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/actors/spells/spells.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"

namespace {

// Starts at 1 with the program; levels and loads leave it alone, so a run of several levels
// draws one sequence.
uint32_t aiSeed = 1;

// The hostility toward player p and the war flag lie 8 bytes apart per player from these
// offsets of the record; player 7's pair lies past the 32 words of array_0x1FC_508.
constexpr std::size_t kHostilityOffset = 0x204;
// For example, player 2's war flag lies at 0x206 + 16 = 0x216.
constexpr std::size_t kWarOffset = 0x206;
static_assert(offsetof(WizardRecord, array_0x1FC_508) == 0x1FC);
// The last war flag, at 0x206 + 56, ends two bytes later at 0x240, which is where the 4-byte
// carried_572 must end; the build fails if the layout moves.
static_assert(offsetof(WizardRecord, carried_572) + 4 == kWarOffset + 8 * 7 + 2);

// memcpy reads a word at any byte offset with no alignment or aliasing issue.
uint16_t ReadWord(const WizardRecord& record, std::size_t offset) {
  uint16_t value;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(&record) + offset, sizeof value);
  return value;
}

void WriteWord(WizardRecord& record, std::size_t offset, uint16_t value) {
  std::memcpy(reinterpret_cast<uint8_t*>(&record) + offset, &value, sizeof value);
}

}  // namespace

uint32_t AiRandomSeed() { return aiSeed; }
void SetAiRandomSeed(uint32_t seed) { aiSeed = seed; }

int AiRandom() {
  // A 32-bit linear congruential step; bits 16 to 30 taken modulo 255 give 0 to 254.
  aiSeed = aiSeed * 1103515245u + 12345u;
  return static_cast<int>(((aiSeed >> 16) & 0x7FFF) % 255);
}

// Perception 0 never passes and 255 always passes, since a draw is at most 254.
bool AiDrawPasses(const WizardRecord& record) { return AiRandom() < record.word_0x244_580; }

int HeadingError(uint16_t heading, uint16_t wanted) {
  // Headings wrap at 2048: heading 100 and wanted 2000 differ by 1900, which is reported as 148.
  const int error = std::abs((heading & kAngleMask) - (wanted & kAngleMask));
  return error > 1024 ? 2048 - error : error;
}

uint32_t SquaredDistance2D(const Axis3D& a, const Axis3D& b) {
  // Differences are cut to 16 bits, so coordinates wrap; each square still fits an int.
  const int16_t dx = static_cast<int16_t>(a.x - b.x);
  const int16_t dy = static_cast<int16_t>(a.y - b.y);
  return static_cast<uint32_t>(dx * dx) + static_cast<uint32_t>(dy * dy);
}

uint16_t DirectionTo(const Thing& wizard, const Axis3D& to) {
  const Axis3D& at = wizard.array_0x4C_76;
  return VectorAngle(static_cast<int16_t>(to.x - at.x), static_cast<int16_t>(to.y - at.y));
}

bool OnGoalPeriodTurn(const Thing& wizard) {
  // Reflexes 255 give a period of 1, meaning every turn; 100 give 39; 0 give 64.
  const int period = 64 - WizardReflexes(*wizard.dword_0xA4_164x) / 4;
  return wizard.byte_0x3E_62 % period == 0;
}

WizardRecord* PlayerRecordOf(const Thing& thing) {
  // Only type 3 things map to a record, and it is the record of the thing at their word_0x1A_26.
  if (thing.type_0x3F_63 != 3) {
    return nullptr;
  }
  // mend: an owner that is no player's wizard gave the record of no player, which the
  // hostility rises then wrote into; WizardRecordOf now gives no record for it.
  return WizardRecordOf(&ThingAtIndex(thing.word_0x1A_26));
}

int PlayerNumberOf(const Thing& thing) {
  const WizardRecord* record = PlayerRecordOf(thing);
  // mend: a player number above 7 (saves hold any) put the records up to 512 KB past the
  // wizard's record.
  return record && record->playerColorIndex_0x38_56 <= 7 ? record->playerColorIndex_0x38_56 : -1;
}

uint16_t Hostility(const WizardRecord& record, int player) {
  // The result is 0 to 7 or -1; -1 gives kHostilityRest here, false from AtWar, and no write from
  // the setters. Player 3's hostility lies at 0x204 + 24 = 0x21C.
  return player < 0 ? kHostilityRest : ReadWord(record, kHostilityOffset + 8 * player);
}

bool AtWar(const WizardRecord& record, int player) {
  return player >= 0 && ReadWord(record, kWarOffset + 8 * player) != 0;
}

void SetHostility(WizardRecord& record, int player, uint16_t value) {
  if (player >= 0) {
    WriteWord(record, kHostilityOffset + 8 * player, value);
  }
}

void SetAtWar(WizardRecord& record, int player, uint16_t flag) {
  if (player >= 0) {
    WriteWord(record, kWarOffset + 8 * player, flag);
  }
}

int32_t RivalThreshold(const WizardRecord& self, const Thing& rival) {
  // A rival with maximum mana 100000 and word_0x242_578 at 255 take 10000 off, giving a threshold
  // of 40000; at 0 the threshold stays 50000.
  const int32_t tenth = static_cast<int32_t>(rival.dword_0x8C_140) / 10;
  const int32_t scaled =
      static_cast<int32_t>(uint32_t{self.word_0x242_578} * static_cast<uint32_t>(tenth)) / 255;
  return static_cast<int32_t>(50000u - static_cast<uint32_t>(scaled));
}

namespace {

uint16_t TargetKey(const Thing& thing) {
  // The key is stored along with the target index, so a slot later holding a thing with a
  // different key no longer counts as the target.
  return static_cast<uint16_t>(thing.type_0x3F_63 * 128 + thing.subtype_0x40_64 +
                               thing.word_0x1A_26);
}

}  // namespace

Thing* ValidTarget(const Thing& wizard) {
  const uint16_t index = wizard.word_0x96_150;
  Thing& target = ThingAtIndex(index);
  // Index 0 and indexes at or past kThingCount mean no target.
  return index != 0 && index < kThingCount && TargetKey(target) == wizard.word_0x98_152 ? &target
                                                                                        : nullptr;
}

void SetTarget(Thing& wizard, Thing& target) {
  wizard.word_0x96_150 = static_cast<uint16_t>(ThingIndex(&target));
  wizard.word_0x98_152 = TargetKey(target);
}

void HeightStepToward(Thing& wizard, uint16_t aim) {
  const int16_t z = static_cast<int16_t>(wizard.array_0x4C_76.z);
  const int16_t to = static_cast<int16_t>(aim);
  // A signed comparison of z with the aim chooses the sign of one sinkStep; equal heights leave z
  // as it is.
  const int s = z == to ? 0 : (z < to ? -1 : 1);
  wizard.array_0x4C_76.z =
      static_cast<uint16_t>(wizard.array_0x4C_76.z + s * wizard.dword_0xA0_160x->sinkStep);
}

Thing* AiSpellObject(const Thing& wizard, int kind) {
  const WizardRecord* record = WizardRecordOf(const_cast<Thing*>(&wizard));
  // Null for a thing with no wizard record or for a kind that IsSpellKind rejects.
  return record && IsSpellKind(kind) ? HeldSpellObject(record->str_611, kind) : nullptr;
}

bool SpellRunning(const Thing* object) {
  return object && static_cast<int16_t>(object->word_0x2E_46) > 0;
}

// Tries from the current level down and leaves the spell at the level returned; -1 when no level
// passes.
int BestSpellLevel(Thing* wizard, int kind) {
  for (int level = wizard->dword_0xA4_164x->str_611.array_0x41D_1053z.SpellIndex[kind]; level >= 0;
       --level) {
    if (AiSelectSpell(wizard, level, kind) == kind) {
      return level;
    }
  }
  return -1;
}

// --- Hostility from the turn's missiles ---

namespace {

// Set on a missile once it is counted, so each missile raises hostility once.
inline constexpr uint32_t kHostilityCounted = 0x2000;

uint16_t RaisedHostility(uint16_t value, int32_t rise) {
  // Clamped to the word's range, so rises stop at 65535 and drops stop at 0.
  return static_cast<uint16_t>(std::clamp<int64_t>(int64_t{value} + rise, 0, 65535));
}

int32_t HitRise(const Thing& missile, int32_t heavy, int32_t other) {
  switch (missile.subtype_0x40_64) {
    case 3:
    case 4:
    case 11:
      return heavy;
    case 10:
      return 0;
    default:
      return other;
  }
}

void CountMissile(const Thing& missile, const Thing& shooter, const Thing& target) {
  const int player = PlayerNumberOf(shooter);
  if (target.type_0x3F_63 == 3) {
    WizardRecord* hurt = PlayerRecordOf(target);
    if (hurt == nullptr) {
      return;
    }
    const bool castle = target.subtype_0x40_64 == 2;
    const uint16_t value =
        RaisedHostility(Hostility(*hurt, player),
                        castle ? HitRise(missile, 5000, 1000) : HitRise(missile, 3000, 500));
    SetHostility(*hurt, player, value);
    // kept: compared unsigned, so a threshold below 0 never starts a war; model 10 adds
    // nothing yet may still cross it.
    if (castle && uint32_t{value} > static_cast<uint32_t>(RivalThreshold(*hurt, shooter))) {
      SetAtWar(*hurt, player, 1);
    }
    return;
  }
  // A subtype 1 missile hitting a type 10, subtype 39 thing angers that thing's claimant by a
  // quarter of its dword_0x90_144.
  if (target.type_0x3F_63 == 10 && target.subtype_0x40_64 == 39 && missile.subtype_0x40_64 == 1) {
    const Thing& claimant = ThingAtIndex(target.playerEntityIndex_0x94_148);
    WizardRecord* angered = PlayerRecordOf(claimant);
    if (angered) {
      const int32_t rise = static_cast<int32_t>(target.dword_0x90_144) / 4;
      SetHostility(*angered, player, RaisedHostility(Hostility(*angered, player), rise));
    }
  }
}

}  // namespace

void AiRecordHostility() {
  ForEachInList(TurnThingLists[kTurnListMissiles], [](Thing* missile) {
    if (missile->struct_byte_0xc_12_15 & kHostilityCounted) {
      return;
    }
    const Thing& shooter = ThingAtIndex(missile->word_0x1A_26);
    const uint16_t targetIndex = missile->word_0x96_150;
    // Missiles skipped here are left unmarked, so they are checked again on later turns.
    if (shooter.type_0x3F_63 != 3 || targetIndex == 0 || targetIndex >= kThingCount) {
      return;
    }
    missile->struct_byte_0xc_12_15 |= kHostilityCounted;
    CountMissile(*missile, shooter, ThingAt(targetIndex));
  });
}

// --- Wizard searches for creatures and the command routing ---

Thing* AiNearestRivalWizard(Thing* a, Thing* b) {
  // Wizards that share a's or b's word_0x1A_26 are excluded.
  return NearestInList(TurnThingLists[kTurnListLivingPlayers],
                       SquaredDistanceFrom(a->array_0x4C_76), [&](const Thing& wizard) {
                         return IsWizardModel(wizard) && wizard.word_0x1A_26 != a->word_0x1A_26 &&
                                wizard.word_0x1A_26 != b->word_0x1A_26;
                       });
}

uint32_t WizardAheadDistance(Thing* self, Thing* other) {
  const uint32_t distance = Distance3D(self->array_0x4C_76, other->array_0x4C_76);
  // Past 5375 units, or 256 or more heading units off the current facing, the result is 0, meaning
  // not ahead.
  if (distance > 5375) {
    return 0;
  }
  return HeadingError(self->word_0x1C_28, DirectionTo(*self, other->array_0x4C_76)) < 256 ? distance
                                                                                          : 0;
}

bool IsNearestWizardAhead(Thing* self, Thing* other) {
  Thing* nearest = nullptr;
  uint32_t nearestDistance = 65536;
  ForEachInList(TurnThingLists[kTurnListLivingPlayers], [&](Thing* wizard) {
    // Only subtype 0 wizards other than self are measured.
    if (wizard == self || wizard->subtype_0x40_64 != 0) {
      return;
    }
    const uint32_t distance = WizardAheadDistance(self, wizard);
    if (distance != 0 && distance < nearestDistance) {
      nearest = wizard;
      nearestDistance = distance;
    }
  });
  // True only when other is the nearest wizard ahead, not merely any wizard ahead.
  return nearest != nullptr && nearest == other;
}
