// Eight wizards holding all 26 spells at mixed levels, half of them with castles, on hilly
// ground with lying spells about; a seeded script casts from their hands, lands hits, thefts
// and latches on them and hands spells over, for 1,000 turns: the same state every 100 turns
// in two runs and in a child process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/spells/spells.h"
#include "engine/shell/core/game_state.h"
#include "engine/world/update_all_things.h"
#include "tests/actors/creature_fixture.h"
#include "tests/support/child_digests.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_table_writer.h"
#include "tests/support/spell_wizards.h"
#include "tests/support/state_digest.h"
#include "tests/support/thing_world.h"

namespace {

constexpr int kWizards = 8;
constexpr int kTurns = 1000;

struct Duel {
  std::vector<Thing*> wizards;
  int armed = 0;
  int hits = 0;
  int missiles = 0;  // the most missiles in flight at once
};

int MissilesInFlight() {
  int count = 0;
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    count += ThingAt(index).type_0x3F_63 == 9;
  }
  return count;
}

void PlaceWizards(ThingWorld& world, SceneRandom& next, Duel& duel) {
  for (int slot = 0; slot < kWizards; ++slot) {
    const Axis3D at{static_cast<uint16_t>(0x5000 + (slot % 4) * 0x1800),
                    static_cast<uint16_t>(0x5000 + (slot / 4) * 0x1800), 0};
    Thing* wizard = SpawnWizard(world, {.slot = slot,
                                        .model = static_cast<uint8_t>(slot % 4 == 3),
                                        .at = at,
                                        .life = 5000,
                                        .mana = 60000});
    ASSERT_NE(wizard, nullptr);
    if (slot % 2 == 0) {
      Thing* castle = world.Spawn(3, 2, 10, {at.x, static_cast<uint16_t>(at.y + 0x0C00), at.z});
      castle->dword_0x90_144 = 40000;
      castle->dword_0x8C_140 = 100000;
      castle->array_0x52_82.pitch = castle->array_0x52_82.roll = 600;
      RecordOf(wizard).CastleEntityIndex_0x3A_58 = IndexOf(castle);
    }
    GiveAllSpells(wizard);
    for (int kind = 0; kind < kSpellKinds; ++kind) {
      Thing* spell = HeldSpellObject(BookOf(wizard), kind);
      ASSERT_NE(spell, nullptr);
      SetSpellThingLevel(spell, static_cast<int>(next() % 3));
    }
    duel.wizards.push_back(wizard);
  }
}

// Plain, renewing and timed spells lying among the wizards.
void PlaceLyingSpells(SceneRandom& next) {
  for (int i = 0; i < 24; ++i) {
    Axis3D at{static_cast<uint16_t>(0x5000 + next() % 0x5000),
              static_cast<uint16_t>(0x5000 + next() % 0x2400), 0x0800};
    const auto kind = static_cast<uint8_t>(next() % kSpellKinds);
    Thing* spell = CreateSpellObject(at, kind, static_cast<uint8_t>(3 * kind));
    ASSERT_NE(spell, nullptr);
    spell->byte_0x45_69 = static_cast<uint8_t>(3 * kind + 1 + i % 2);
    if (i % 3 == 0) {
      spell->dword_0x4 = spell->dword_0x8 = static_cast<int32_t>(200 + next() % 600);
    }
  }
}

Thing* OtherWizard(const Duel& duel, int self, SceneRandom& next) {
  return duel.wizards[(self + 1 + next() % (kWizards - 1)) % kWizards];
}

// One wizard's turn of the script: a cast from one hand, a hit, a theft or a latch, what the
// wizard's update does with its hit block and mana, and a new life after a death.
void ScriptWizard(Duel& duel, int self, SceneRandom& next) {
  Thing* wizard = duel.wizards[self];
  const uint32_t roll = next();
  if (roll % 6 == 0) {
    Thing* spell = HeldSpellObject(BookOf(wizard), static_cast<int>(next() % kSpellKinds));
    duel.armed += WizardHandCast(wizard, spell, roll & 8 ? 0x100 : 0x200);
  }
  ThingInteractionSlots& hit = wizard->str_0x5E_94;
  const uint16_t from = IndexOf(OtherWizard(duel, self, next));
  switch (roll % 23) {
    case 1:
      hit.dword_0x5E_94 = static_cast<uint32_t>(static_cast<int32_t>(next() % 400) - 20);
      hit.word_0x62_98 = from;
      break;
    case 2:
      hit.dword_0x70_112 = next() % 3;
      hit.word_0x74_116 = from;
      break;
    case 3:
      hit.word_0x76_118 = static_cast<uint16_t>(next() % 3);
      hit.word_0x7A_122 = from;
      break;
    default:
      break;
  }
  duel.hits += WizardCollect(wizard) != 0;
  wizard->dword_0x90_144 += wizard->dword_0x88_136;
  wizard->dword_0x88_136 = 40;
  if (wizard->dword_0x8 < 0) {
    wizard->dword_0x8 = wizard->dword_0x4;
  }
}

// Now and then a held spell is handed to another wizard (it flies there and lies).
void ScriptDrop(Duel& duel, SceneRandom& next) {
  const int self = static_cast<int>(next() % kWizards);
  Thing* spell =
      HeldSpellObject(BookOf(duel.wizards[self]), static_cast<int>(next() % kSpellKinds));
  if (spell != nullptr) {
    SpellObjectDrop(spell, OtherWizard(duel, self, next));
  }
}

std::vector<uint64_t> PlaySpellDuel() {
  ThingWorld world;
  ScopedThingSprites sprites;
  ScopedSpellTable table;
  ScopedGameModes modes;
  ScopedSoundRecording sounds;
  RestoreBuiltInSpellTable();
  ResetSpellFlags();
  SceneRandom next{0x5BE11};
  PaintHills(world, next);
  Duel duel;
  PlaceWizards(world, next, duel);
  PlaceLyingSpells(next);
  std::vector<uint64_t> digests;
  for (int turn = 1; turn <= kTurns; ++turn) {
    for (int self = 0; self < kWizards; ++self) {
      ScriptWizard(duel, self, next);
    }
    if (turn % 25 == 0) {
      ScriptDrop(duel, next);
    }
    UpdateAllThings();
    duel.missiles = std::max(duel.missiles, MissilesInFlight());
    if (turn % 100 == 0) {
      digests.push_back(LevelStateDigest());
    }
  }
  std::printf("casts armed: %d, turns with hits: %d, most missiles: %d, sounds: %zu\n", duel.armed,
              duel.hits, duel.missiles, sounds.Requests().size());
  EXPECT_GT(duel.armed, 400) << "the script casts";
  EXPECT_GT(duel.hits, 100) << "the script hits";
  EXPECT_GT(duel.missiles, 5) << "the casts launch";
  return digests;
}

constexpr const char* kDigestFileVariable = "VELKOR_TEST_SPELL_DIGEST_FILE";

TEST(SpellDeterminism, TheSameDuelGivesTheSameStateInEveryRunAndProcess) {
  if (WriteDigestsIfChild(kDigestFileVariable, PlaySpellDuel)) {
    return;
  }
  const std::vector<uint64_t> first = PlaySpellDuel();
  ASSERT_EQ(first.size(), 10u);
  EXPECT_NE(first[0], first[9]);
  EXPECT_EQ(PlaySpellDuel(), first);
  EXPECT_EQ(DigestsFromChild(kDigestFileVariable, "SpellDeterminism.*"), first);
}

}  // namespace
