// Four wizards on a hilly cave level under random controls, with hits, deaths, falls and a
// flight out, for 2,000 turns: the same state every 200 turns in two runs and in a child
// process.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/level_loader.h"
#include "engine/shell/data/spell_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/world.h"
#include "tests/actors/creature_fixture.h"
#include "tests/support/child_digests.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_wizards.h"
#include "tests/support/state_digest.h"

namespace {

constexpr int kWizards = 4;

std::vector<uint64_t> PlayWizardLevel() {
  ScopedGameModes modes;
  ThingWorld world(LevelKind::Cave, 200);
  ScopedThingSprites sprites;
  RestoreBuiltInSpellTable();
  SceneRandom next{0xBEEF};
  PaintHills(world, next);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      world.SetLimit(x, y, static_cast<uint8_t>(world.Height(x, y) + 40 + (x * 7 + y * 3) % 60));
      world.SetTile(x, y, (x + y) % 37 == 0 ? 8 : 1);  // some wall tiles
    }
  }
  Thing* wizards[kWizards];
  for (int slot = 0; slot < kWizards; ++slot) {
    const Axis3D at{static_cast<uint16_t>(0x4000 + slot * 0x2000), 0x6000, 3000};
    wizards[slot] = SpawnWizard(world, {.slot = slot, .at = at, .life = 3000});
    wizards[slot]->dword_0xA0_160x = ThingTypeRecordAt(45);
    wizards[slot]->word_0x84_132 = 80;
    D41A0_0.array_0x2BDE[slot].dword_0x3E6_2BE4_12228.byte_0x150_336 = 1000;
  }
  D41A0_0.NumberOfPlayers_0xe = kWizards;
  std::vector<uint64_t> digests;
  for (int turn = 1; turn <= 2000; ++turn) {
    for (int slot = 0; slot < kWizards; ++slot) {
      Thing* wizard = wizards[slot];
      WizardRecord& record = RecordOf(wizard);
      const uint32_t roll = next();
      record.entityIndex_0x0 = roll & 0x0F;
      record.rollDelta_0x4_4 = static_cast<uint16_t>(static_cast<int>(roll >> 8 & 63) - 32);
      record.pitchDelta_0x6_6 = static_cast<uint16_t>(static_cast<int>(roll >> 16 & 15) - 8);
      if ((roll >> 24) % 23 == 0 && wizard->dword_0x8 >= 0) {
        wizard->str_0x5E_94.dword_0x5E_94 = 400;
        wizard->str_0x5E_94.word_0x62_98 =
            static_cast<uint16_t>(IndexOf(wizards[(slot + 1) % kWizards]));
      }
    }
    if (turn == 1500) {
      wizards[0]->byte_0x45_69 = 12;  // the level ends for the first wizard
      wizards[0]->byte_0x46_70 = 0;
    }
    GameTurnCounter = static_cast<uint32_t>(turn);
    UpdateAllThings();
    if (turn % 200 == 0) {
      digests.push_back(LevelStateDigest());
    }
  }
  GameTurnCounter = 0;
  int dead = 0;
  for (Thing* wizard : wizards) {
    dead += wizard->byte_0x45_69 == 3;
  }
  EXPECT_GT(dead, 0) << "the run exercises deaths";
  return digests;
}

constexpr const char* kDigestFileVariable = "VELKOR_TEST_WIZARD_DIGEST_FILE";

TEST(WizardDeterminism, TheSameLevelGivesTheSameStateInEveryRunAndProcess) {
  if (WriteDigestsIfChild(kDigestFileVariable, PlayWizardLevel)) {
    return;
  }
  const std::vector<uint64_t> first = PlayWizardLevel();
  ASSERT_EQ(first.size(), 10u);
  EXPECT_NE(first[0], first[9]);
  EXPECT_EQ(PlayWizardLevel(), first);
  EXPECT_EQ(DigestsFromChild(kDigestFileVariable, "WizardDeterminism.*"), first);
}

}  // namespace
