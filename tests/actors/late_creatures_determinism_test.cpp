// Leapers, winged mana carriers and mana eaters placed by a level's entries over hills with a
// lake, with two wizards and their castles and orbs about, for 2,000 turns: the same state
// every 100 turns in two runs and in a child process.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/actors/creature_fixture.h"
#include "tests/actors/late_kinds_fixture.h"
#include "tests/support/child_digests.h"
#include "tests/support/level_fakes.h"
#include "tests/support/level_record_builder.h"
#include "tests/support/spell_wizards.h"
#include "tests/support/state_digest.h"

namespace {

struct Outcome {
  std::vector<uint64_t> digests;
  uint32_t eaten = 0;     // mana the eaters gathered
  int32_t delivered = 0;  // mana the castles gained
  int carriers = 0;       // kind-22 things left
  int leaps = 0;          // leaper turns in the air
};

Outcome PlayLateCreatures() {
  ThingWorld world;
  ScopedThingSprites sprites;
  SceneRandom next{0x21222324};
  PaintHills(world, next);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      world.SetTile(x, y, x >= 0x60 && x < 0x90 && y >= 0x60 && y < 0x90 ? kWaterTile : kLandTile);
    }
  }
  LevelRecordBuilder level;
  int entry = 1;
  const auto place = [&](uint8_t kind, uint16_t length, uint16_t x, uint16_t y) {
    level.Entry(entry, 5, kind, x, y).EntryParams(entry, 0, 0, 0, length);
    ++entry;
  };
  const auto anywhere = [&next] { return static_cast<uint16_t>(0x40 + next() % 0x80); };
  // The first two carriers a few cells from the two castles; the others anywhere, with lengths
  // in and out of the table.
  place(22, 15, 0x74, 0x70);
  place(22, 11, 0xA0, 0x55);
  for (const uint16_t length : {7, 3, 1, 0xFF, 40}) {
    place(22, length, anywhere(), anywhere());
  }
  for (int i = 0; i < 12; ++i) {
    place(21, 0, anywhere(), anywhere());
    place(23, 0, anywhere(), anywhere());
  }
  ConvertLevelRecord(level.Stored().data(), D41A0_0.str_2FECE);
  PlaceLevelThings(0, true);
  std::vector<Thing*> carriers;
  for (uint32_t i = 1; i < kThingCount; ++i) {
    Thing& thing = ThingAt(i);
    if (thing.type_0x3F_63 == 5 && thing.subtype_0x40_64 == 22 && thing.byte_0x45_69 == 176) {
      carriers.push_back(&thing);
    }
  }

  // Wizards that outlive the eaters' lightning, their castles, and orbs about.
  Thing* local = SpawnWizard(world, {.slot = 0, .at = {0x8000, 0x8000, 0x800}, .life = 1 << 28});
  Thing* rival =
      SpawnWizard(world, {.slot = 1, .model = 1, .at = {0x5000, 0xA000, 0x800}, .life = 1 << 28});
  rival->byte_0x45_69 = 8;  // a computer wizard standing by
  Thing* ours = GiveCastle(world, local, {0x7000, 0x7000, 0}, 1000, 400000);
  Thing* theirs = GiveCastle(world, rival, {0xA000, 0x5000, 0}, 1000, 400000);
  const int32_t castleMana = static_cast<int32_t>(ours->dword_0x90_144 + theirs->dword_0x90_144);
  for (int i = 0; i < 30; ++i) {
    MakeOrb({static_cast<uint16_t>(0x4000 + next() % 0x8000),
             static_cast<uint16_t>(0x4000 + next() % 0x8000), 0},
            static_cast<uint32_t>(300 + next() % 2000));
  }
  // A wizard's claim on a part of each of the first two carriers: they fly home with their
  // mana.
  const Thing* claimants[] = {local, rival};
  for (int c = 0; c < 2; ++c) {
    Thing& part = ThingAt(carriers[c]->word_0x34_52);
    part.str_0x5E_94.word_0x68_104 = IndexOf(claimants[c]);
    part.str_0x5E_94.dword_0x64_100 = 1;
  }

  Outcome outcome;
  for (int turn = 1; turn <= 2000; ++turn) {
    UpdateAllThings();
    for (uint32_t i = 1; i < kThingCount; ++i) {
      const Thing& thing = ThingAt(i);
      outcome.leaps += thing.type_0x3F_63 == 5 && thing.subtype_0x40_64 == 21 &&
                       thing.byte_0x46_70 >= 3 && thing.byte_0x46_70 <= 8;
    }
    if (turn % 100 == 0) {
      outcome.digests.push_back(LevelStateDigest());
    }
  }
  for (uint32_t i = 1; i < kThingCount; ++i) {
    const Thing& thing = ThingAt(i);
    if (thing.type_0x3F_63 == 5 && thing.subtype_0x40_64 == 23) {
      outcome.eaten += thing.dword_0x90_144 - 100;
    }
    outcome.carriers += thing.type_0x3F_63 == 5 && thing.subtype_0x40_64 == 22;
  }
  outcome.delivered =
      static_cast<int32_t>(ours->dword_0x90_144 + theirs->dword_0x90_144) - castleMana;
  std::printf("after 2,000 turns: %u mana eaten, %d delivered, %d carrier things, %d leap turns\n",
              outcome.eaten, outcome.delivered, outcome.carriers, outcome.leaps);
  EXPECT_EQ(world.CheckInvariants(), "");
  return outcome;
}

std::vector<uint64_t> Digests() { return PlayLateCreatures().digests; }

constexpr const char* kDigestFileVariable = "VELKOR_TEST_LATE_CREATURE_DIGEST_FILE";

TEST(LateCreatureDeterminism, TheSameLevelGivesTheSameStateInEveryRunAndProcess) {
  if (WriteDigestsIfChild(kDigestFileVariable, Digests)) {
    return;
  }
  const Outcome first = PlayLateCreatures();
  ASSERT_EQ(first.digests.size(), 20u);
  EXPECT_NE(first.digests[0], first.digests[19]);
  EXPECT_GT(first.eaten, 0u) << "the eaters ate: the run exercises them";
  EXPECT_GT(first.delivered, 0) << "a carrier reached its castle";
  EXPECT_GT(first.leaps, 0);
  EXPECT_EQ(Digests(), first.digests);
  EXPECT_EQ(DigestsFromChild(kDigestFileVariable, "LateCreatureDeterminism.*"), first.digests);
}

}  // namespace
