// Four wizards on a hilly cave level, two humans under random controls and two computers,
// each with a castle (levels 1, 3, 5 and 7) and its balloons, and 300 orbs, with hits, deaths,
// falls, rebirths and a flight out, for 2,000 turns: the same state every 200 turns in two
// runs and in a child process.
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
#include "tests/actors/castle_fixture.h"
#include "tests/actors/creature_fixture.h"
#include "tests/support/child_digests.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_wizards.h"
#include "tests/support/state_digest.h"

namespace {

// Plays one seeded level from scratch through UpdateAllThings for 2000 turns and returns a digest
// of the level state every 200 turns; the test compares those ten digests across two runs in this
// process and one run in a child process. The scene's own random choices all come from one
// SceneRandom seeded with 0xBEEF: the hills, the 300 orbs and, on each turn, every wizard's
// controls and occasional hit on the next wizard. At turn 1500 the first wizard is put into
// level-end state 12. The checks after the loop require that the run produced deaths, rebirths and
// balloons.
constexpr int kWizards = 4;

std::vector<uint64_t> PlayWizardLevel() {
  ScopedGameModes modes;
  ThingWorld world(LevelKind::Cave, 200);
  ScopedThingSprites sprites;
  footprint_fixture::ScopedScreenMode screen{0};
  ScopedFootprintShapes shapes{footprint_fixture::ShapeBook(CastleGrids())};
  ScopedBuildingParams params{CastleParams().Bytes()};
  RestoreBuiltInSpellTable();
  SceneRandom next{0xBEEF};
  PaintHills(world, next);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      // Each cell's limit lies between 40 and 99 above its height, following (x * 7 + y * 3) % 60.
      world.SetLimit(x, y, static_cast<uint8_t>(world.Height(x, y) + 40 + (x * 7 + y * 3) % 60));
      world.SetTile(x, y, (x + y) % 37 == 0 ? 8 : 1);  // some wall tiles
    }
  }
  Thing* wizards[kWizards];
  for (int slot = 0; slot < kWizards; ++slot) {
    const Axis3D at{static_cast<uint16_t>(0x4000 + slot * 0x2000), 0x6000, 3000};
    // Slots sit 0x2000 apart along x. Slots 0 and 1 get model 0 and slots 2 and 3 get model 1, and
    // the model is also written as IsAiPlayer.
    const uint8_t model = slot < 2 ? 0 : 1;
    wizards[slot] = SpawnWizard(world, {.slot = slot, .model = model, .at = at, .life = 3000});
    wizards[slot]->dword_0xA0_160x = ThingTypeRecordAt(45);
    wizards[slot]->word_0x84_132 = 80;
    WizardRecord& record = RecordOf(wizards[slot]);
    record.byte_0x150_336 = 1000;
    record.word_0x24A_586 = 256;
    D41A0_0.array_0x2BDE[slot].IsAiPlayer_0x009_2BE4_11239 = model;
    Thing* castle = world.Spawn(3, 2, 4, {at.x, 0xA000, 0});
    castle->axis_0x9A_154x = castle->array_0x4C_76;
    castle->word_0x1A_26 = static_cast<uint16_t>(IndexOf(wizards[slot]));
    // The castles get 1, 3, 5 and 7.
    castle->dword_0x10_16 = static_cast<uint32_t>(2 * slot + 1);
    record.CastleEntityIndex_0x3A_58 = static_cast<uint16_t>(IndexOf(castle));
    CastleCapacity(castle);
  }
  for (int orb = 0; orb < 300; ++orb) {
    // x comes from the roll's low 15 bits and y from bits 16 to 30; the owners go round the four
    // wizards.
    const uint32_t roll = next();
    Thing* ball = world.Spawn(10, 39, 41,
                              {static_cast<uint16_t>(0x3000 + (roll & 0x7FFF)),
                               static_cast<uint16_t>(0x5000 + (roll >> 16 & 0x7FFF)), 0x800});
    ball->dword_0x90_144 = roll >> 8 & 0xFFF;
    ball->playerEntityIndex_0x94_148 = static_cast<uint16_t>(IndexOf(wizards[orb % kWizards]));
    ball->array_0x52_82 = {0, 64, 64, 256};
  }
  D41A0_0.NumberOfPlayers_0xe = kWizards;
  std::vector<uint64_t> digests;
  int reborn = 0;
  for (int turn = 1; turn <= 2000; ++turn) {
    for (int slot = 0; slot < kWizards; ++slot) {
      Thing* wizard = wizards[slot];
      WizardRecord& record = RecordOf(wizard);
      const uint32_t roll = next();
      // The low 4 bits are the control bits, the roll delta runs from -32 to 31 and the pitch
      // delta from -8 to 7. When the top byte is a multiple of 23 (12 of its 256 values) and the
      // wizard's dword_0x8 is not below 0, the wizard gets a pending hit of 400 from the next
      // slot's wizard.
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
    // Read before UpdateAllThings, so reborn counts the turns on which a computer was in state 3
    // before the update and neither computer is in state 3 after it.
    const bool computerDead = wizards[2]->byte_0x45_69 == 3 || wizards[3]->byte_0x45_69 == 3;
    UpdateAllThings();
    reborn += computerDead && wizards[2]->byte_0x45_69 != 3 && wizards[3]->byte_0x45_69 != 3;
    if (turn % 200 == 0) {
      digests.push_back(LevelStateDigest());
    }
  }
  // The global turn counter is set back to 0 so that the next run starts from the same value.
  GameTurnCounter = 0;
  int dead = 0;
  for (Thing* wizard : wizards) {
    dead += wizard->byte_0x45_69 == 3;
  }
  EXPECT_GT(dead + reborn, 0) << "the run exercises deaths";
  EXPECT_GT(reborn, 0) << "and rebirths";
  EXPECT_FALSE(LiveThings(3, 3).empty()) << "and balloons";
  return digests;
}

constexpr const char* kDigestFileVariable = "VELKOR_TEST_WIZARD_DIGEST_FILE";

// In the child process WriteDigestsIfChild writes the digests to the file named by the variable
// and the test returns. In the parent, the test plays twice and compares both runs with the
// child's digests for this suite.
TEST(WizardDeterminism, TheSameLevelGivesTheSameStateInEveryRunAndProcess) {
  if (WriteDigestsIfChild(kDigestFileVariable, PlayWizardLevel)) {
    return;
  }
  const std::vector<uint64_t> first = PlayWizardLevel();
  ASSERT_EQ(first.size(), 10u);
  // The first and last digests differ, so the state actually changed during the run.
  EXPECT_NE(first[0], first[9]);
  EXPECT_EQ(PlayWizardLevel(), first);
  EXPECT_EQ(DigestsFromChild(kDigestFileVariable, "WizardDeterminism.*"), first);
}

}  // namespace
