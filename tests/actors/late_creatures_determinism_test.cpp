// Leapers, winged mana carriers and mana eaters placed by a level's entries over hills with a
// lake, with two wizards and their castles and orbs about, for 2,000 turns: the same state
// every 100 turns in two runs and in a child process. Then the same for splitters, spell
// thieves, burrowers and lurkers over open ground, and cave stalkers, splitters, thieves and
// lurkers in a cave.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/actors/creature_fixture.h"
#include "tests/actors/late_kinds_fixture.h"
#include "tests/support/child_digests.h"
#include "tests/support/level_fakes.h"
#include "tests/support/level_record_builder.h"
#include "tests/support/spell_table_writer.h"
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
  EXPECT_EQ(DigestsFromChild(kDigestFileVariable, "LateCreatureDeterminism.TheSameLevel*"),
            first.digests);
}

// What the last five kinds did in a run: things seen in their telling states, turn by turn.
struct LastKindsOutcome {
  std::vector<uint64_t> digests;
  int smallSplitters = 0;  // kind-25 turns of the small ones
  int castleWear = 0;      // turns a castle took a splitter's wear
  int thefts = 0;          // turns a taken spell flew to its thief
  int draining = 0;        // thief turns on a wizard's heels
  int armsAway = 0;        // burrower arm turns away
  int lunges = 0;          // lurker turns in a lunge
  int runOffs = 0;         // stalker turns running off
};

// The hills of the first scene, water where `lake` says, wizards with their castles; the
// creatures from a level's entries; the large splitters hit at once, two by the wizard and
// one by a creature, and one arm of each burrower.
void PlayLastKindsLevel(LevelKind kind, LastKindsOutcome& outcome) {
  ThingWorld world(kind);
  ScopedThingSprites sprites;
  ScopedSpellTable spells;
  // The lunge's picture loaded with 12 frames, so that a lunge lasts.
  ScopedHook<int16_t(uint16_t)> lungeFrames(
      RenderServices.tmapAnimationFrames,
      [](uint16_t tmap) -> int16_t { return tmap == 311 ? 12 : 0; });
  SceneRandom next{kind == LevelKind::Cave ? 0x24252627u : 0x25262728u};
  PaintHills(world, next);
  if (kind == LevelKind::Cave) {
    RaiseCeiling(world);
  }
  const auto inLake = [](int x, int y) { return x >= 0x60 && x < 0x90 && y >= 0x60 && y < 0x90; };
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      world.SetTile(x, y, inLake(x, y) ? kWaterTile : kLandTile);
    }
  }
  LevelRecordBuilder level;
  int entry = 1;
  // Land creatures east of the lake and lurkers in it, all within waking reach of the local
  // wizard, who stands at the lake's east shore.
  const auto place = [&](uint8_t creature, uint16_t x, uint16_t y) {
    level.Entry(static_cast<std::size_t>(entry++), 5, creature, x, y);
  };
  const auto around = [&next](int from, int spread) {
    return static_cast<uint16_t>(from + static_cast<int>(next() % spread));
  };
  const bool cave = kind == LevelKind::Cave;
  for (int i = 0; i < 4; ++i) {
    place(25, around(0x94, 0x14), around(0x6C, 0x18));
    place(26, around(0x94, 0x10), around(0x70, 0x10));
    place(28, around(0x7C, 0x12), around(0x70, 0x10));
    place(cave ? 24 : 27, around(0x96, 0x0C), around(0x70, 0x10));
    if (cave) {
      place(24, around(0x96, 0x0C), around(0x70, 0x10));
    }
  }
  level.MapType(cave ? 2 : 0);  // the record replaces the world's: stalkers live in caves only
  ConvertLevelRecord(level.Stored().data(), D41A0_0.str_2FECE);
  PlaceLevelThings(0, true);

  Thing* local = SpawnWizard(world, {.slot = 0, .at = {0x9400, 0x7800, 0x400}, .life = 1 << 28});
  Thing* rival =
      SpawnWizard(world, {.slot = 1, .model = 1, .at = {0x7800, 0x6800, 0x400}, .life = 1 << 28});
  rival->byte_0x45_69 = 8;  // a computer wizard standing by
  Thing* ours = GiveCastle(world, local, {0xA400, 0x8C00, 0}, 1000, 400000);
  GiveCastle(world, rival, {0x8C00, 0xA400, 0}, 1000, 400000);
  // Spells in the local wizard's hands for the thieves to take.
  for (const int spell : {6, 8}) {
    Thing* object = CreateSpellObject(local->array_0x4C_76, static_cast<uint8_t>(spell),
                                      static_cast<uint8_t>(3 * spell));
    object->word_0x28_40 = IndexOf(local);
    object->struct_byte_0xc_12_15 |= kThingHidden;
    BookOf(local).array_0x333_819x.SpellEnabled[spell] = IndexOf(object);
  }
  BookOf(local).SpellIndexRight_0x453_1107 = 6;
  BookOf(local).SpellIndexLeft_0x451_1105 = 8;

  int hitSplitters = 0;
  for (uint32_t i = 1; i < kThingCount; ++i) {
    Thing& thing = ThingAt(i);
    if (thing.type_0x3F_63 != 5) {
      continue;
    }
    if (thing.subtype_0x40_64 == 25 && hitSplitters < 3) {
      const Thing* killer = hitSplitters < 2 ? (hitSplitters == 0 ? local : rival) : nullptr;
      thing.str_0x5E_94.dword_0x5E_94 = 100000;
      // The third one's killer is the creature placed after it.
      thing.str_0x5E_94.word_0x62_98 =
          killer != nullptr ? IndexOf(killer) : static_cast<uint16_t>(IndexOf(&thing) + 1);
      ++hitSplitters;
    }
    if (thing.byte_0x45_69 == 233 && thing.byte_0x3B_59 == 2) {
      thing.dword_0x8 = 50;  // the next hit shoots the arm off
      thing.str_0x5E_94.dword_0x5E_94 = 100000;
      thing.str_0x5E_94.word_0x62_98 = IndexOf(local);
    }
  }

  for (int turn = 1; turn <= 2000; ++turn) {
    UpdateAllThings();
    outcome.castleWear += ours->str_0x5E_94.word_0x62_98 != 0;
    ours->str_0x5E_94.word_0x62_98 = 0;
    for (uint32_t i = 1; i < kThingCount; ++i) {
      const Thing& thing = ThingAt(i);
      if (thing.type_0x3F_63 == 15) {
        outcome.thefts += thing.byte_0x45_69 == 78;
      }
      if (thing.type_0x3F_63 != 5) {
        continue;
      }
      const uint8_t state = thing.byte_0x45_69, phase = thing.byte_0x46_70;
      outcome.smallSplitters += thing.subtype_0x40_64 == 25 && phase != 0;
      outcome.armsAway += state == 233 && phase >= 8;
      outcome.lunges += state == 226 && (phase == 4 || phase == 5);
      outcome.runOffs += state == 198;
      outcome.draining += state == 210;
    }
    if (turn % 100 == 0) {
      outcome.digests.push_back(LevelStateDigest());
    }
  }
  EXPECT_EQ(world.CheckInvariants(), "");
}

LastKindsOutcome PlayLastKinds() {
  LastKindsOutcome outcome;
  PlayLastKindsLevel(LevelKind::Day, outcome);
  PlayLastKindsLevel(LevelKind::Cave, outcome);
  std::printf(
      "after 2 x 2,000 turns: %d small splitter turns, %d castle wear turns, %d theft turns, "
      "%d draining turns, %d arm turns away, %d lunge turns, %d run-off turns\n",
      outcome.smallSplitters, outcome.castleWear, outcome.thefts, outcome.draining,
      outcome.armsAway, outcome.lunges, outcome.runOffs);
  return outcome;
}

constexpr const char* kLastKindsDigestFile = "VELKOR_TEST_LAST_KINDS_DIGEST_FILE";

TEST(LateCreatureDeterminism, TheLastFiveKindsGiveTheSameStateInEveryRunAndProcess) {
  const DigestScript script = [] { return PlayLastKinds().digests; };
  if (WriteDigestsIfChild(kLastKindsDigestFile, script)) {
    return;
  }
  const LastKindsOutcome first = PlayLastKinds();
  ASSERT_EQ(first.digests.size(), 40u);
  EXPECT_GT(first.smallSplitters, 0);
  EXPECT_GT(first.castleWear, 0);
  EXPECT_GT(first.draining, 0);
  EXPECT_GT(first.thefts, 0);
  EXPECT_GT(first.armsAway, 0);
  EXPECT_GT(first.lunges, 0);
  EXPECT_GT(first.runOffs, 0);
  EXPECT_EQ(script(), first.digests);
  EXPECT_EQ(DigestsFromChild(kLastKindsDigestFile, "LateCreatureDeterminism.TheLastFive*"),
            first.digests);
}

}  // namespace
