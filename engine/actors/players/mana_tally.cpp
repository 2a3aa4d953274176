// The per-turn mana tally: every wizard's maximum mana is its base plus the mana of the
// things it owns, and the level's total is 1 plus all owned mana.
#include <algorithm>

#include "engine/actors/actors.h"
#include "engine/actors/players/players.h"
#include "engine/actors/spells/spells.h"
#include "engine/shell/core/game_state.h"

namespace {

constexpr uint8_t kManaOrbModel = 39, kBuildingModel = 45, kManaStoreModel = 58;

bool HoldsMana(const Thing& thing) {
  switch (thing.type_0x3F_63) {
    case 3:
      return thing.subtype_0x40_64 == 2 || thing.subtype_0x40_64 == 3;
    case 5:
      return true;
    case 10:
      return thing.subtype_0x40_64 == kManaOrbModel || thing.subtype_0x40_64 == kBuildingModel ||
             thing.subtype_0x40_64 == kManaStoreModel;
    default:
      return false;
  }
}

void SetLevelManaTotal(int64_t total) {
  D41A0_0.dword_0x23a = static_cast<uint32_t>(total);
  D41A0_0.dword_0x23e = static_cast<uint32_t>(static_cast<uint64_t>(total) >> 32);
}

}  // namespace

int64_t LevelManaTotal() {
  return static_cast<int64_t>(uint64_t{D41A0_0.dword_0x23e} << 32 | D41A0_0.dword_0x23a);
}

void TallyPlayerMana() {
  // mend: a player count past 8 (a damaged save) read past the player records.
  const int players = std::clamp<int>(D41A0_0.NumberOfPlayers_0xe, 0, kPlayerSlots);
  for (int slot = 0; slot < players; ++slot) {
    PlayerRecord& player = D41A0_0.array_0x2BDE[slot];
    WizardRecord& record = player.dword_0x3E6_2BE4_12228;
    if (Thing* wizard = OwnerWizard(player.playerIndex_0x00a_2BE4_11240)) {
      wizard->dword_0x8C_140 = record.byte_0x150_336;
    }
    record.dword_0x13C_316 = 0;
  }
  int64_t total = 1;
  for (uint32_t index = 1; index < kThingCount; ++index) {
    const Thing& thing = ThingAt(index);
    if (!HoldsMana(thing)) {
      continue;
    }
    total += static_cast<int32_t>(thing.dword_0x90_144);
    // mend: a stale or damaged owner index added the mana to whatever thing held its slot.
    Thing* owner = OwnerWizard(thing.playerEntityIndex_0x94_148);
    if (owner == nullptr) {
      continue;
    }
    owner->dword_0x8C_140 += thing.dword_0x90_144;  // kept: the sum wraps in 32 bits
    if (thing.type_0x3F_63 == 10 && thing.subtype_0x40_64 == kBuildingModel) {
      if (WizardRecord* ownerRecord = WizardRecordOf(owner)) {
        ownerRecord->dword_0x13C_316 += thing.dword_0x90_144;
      }
    }
  }
  SetLevelManaTotal(total);
}
