// The local player's statistics of the level just ended: the spells it met become known,
// four percentages and the play time go into the wizard's record and the level's result.
#include <algorithm>

#include "engine/actors/actors.h"
#include "engine/actors/players/players.h"
#include "engine/actors/spells/spells.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/level_results.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/program_clock.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/spell_table.h"

namespace {

constexpr uint8_t kLevelStateWon = 0x01;  // bit 0 of the level-state byte

// part × 100 / whole in 64 bits, 100 when there is no whole, held to 0..100.
uint32_t Percent(int64_t part, int64_t whole) {
  if (whole <= 0) {
    return 100;
  }
  return static_cast<uint32_t>(std::clamp<int64_t>(part * 100 / whole, 0, 100));
}

void LearnSpellsMet(SpellBook& book) {
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    if (book.array_0x333_819x.SpellEnabled[kind] != 0 ||
        book.array_0x403_1027x.SpellIndex[kind] != 0) {
      book.array_0x3E9_1001x.SpellIndex[kind] = 1;
    }
  }
}

uint32_t SpellsCollectedPercent(const SpellBook& book) {
  int placed = 0, collected = 0;
  for (int kind = 0; kind < kSpellKinds; ++kind) {
    if (D41A0_0.str_0x364D2.dword_0x364D6[kind] != 0) {
      ++placed;
      collected += book.array_0x403_1027x.SpellIndex[kind] != 0;
    }
  }
  return Percent(collected, placed);
}

uint32_t ManaCollectedPercent(const WizardRecord& record) {
  // kept: without a castle thing 0's mana stands in for the castle's.
  const Thing* castle = WizardCastle(record);
  const uint32_t castleMana = (castle ? *castle : ThingAt(0)).dword_0x90_144;
  return Percent(int64_t{record.dword_0x13C_316} + castleMana, LevelManaTotal());
}

LevelResultRecord ResultOf(const WizardRecord& record) {
  return {static_cast<int32_t>(record.spellsCollectedPercent_377),
          static_cast<int32_t>(record.hitAccuracyPercent_381),
          static_cast<int32_t>(record.creaturesKilledPercent_373),
          static_cast<int32_t>(record.manaCollectedPercent_385),
          static_cast<int32_t>(record.time_393)};
}

// mend: a level number below 0 indexed before the result table; it stores nothing.
void StoreLevelResult(int level, const LevelResultRecord& result) {
  if (level < 0) {
    return;
  }
  if (level < kCampaignLevels) {
    LevelResultTable[level] = result;
    return;
  }
  for (int i = 0; i < kBonusLevels; ++i) {
    if (BonusLevelTable[i].bonusLevel == level) {
      BonusLevelResults[i] = result;
    }
  }
}

}  // namespace

uint32_t ClockHundredths() { return static_cast<uint32_t>((ProgramMillis() - StartClock) / 10); }

void SpellsFromLevelSettings() {
  PlayerRecord& player = LocalPlayerRecord();
  WizardRecord& record = player.dword_0x3E6_2BE4_12228;
  LearnSpellsMet(record.str_611);
  if (D41A0_0.byte_0x36E0B & kLevelStateWon) {
    ++player.byte_0x3E4_2BE4_12226;
  }
  record.spellsCollectedPercent_377 = SpellsCollectedPercent(record.str_611);
  record.creaturesKilledPercent_373 =
      Percent(record.creaturesKilledPercent_373, D41A0_0.str_0x364D2.dword_0x364D2);
  record.hitAccuracyPercent_381 = Percent(record.dword_0x169_361, record.dword_0x165_357);
  record.manaCollectedPercent_385 = ManaCollectedPercent(record);
  record.time_393 = (ClockHundredths() - record.time_393) / 100;
  StoreLevelResult(CurrentLevelNumber, ResultOf(record));
}
