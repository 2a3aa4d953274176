// One turn of the world with seven computer wizards at reflexes 255 (a goal choice every turn)
// with castles and balloons, N mana orbs (a quarter claimed by rivals), N creatures carrying
// mana, N / 4 missiles and wall cells, the table filled to 999 with quiet things, for N = 100
// and 400; each turn from the same saved world, restored untimed. Reference in the same run:
// that turn with the seven parked in class-3 state 8. Goals: at N = 400 at most 25x the
// reference; the added time per N at 400 within 1.3x of that at 100 (linear searches); no
// heap allocation per turn.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/quiet_things.h"
#include "bench/saved_world.h"
#include "engine/actors/ai/computer_wizards.h"
#include "engine/world/thing_types.h"
#include "engine/world/update_all_things.h"
#include "tests/actors/creature_fixture.h"
#include "tests/support/computer_wizards.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_table_writer.h"
#include "tests/support/thing_world.h"

namespace {

constexpr uint8_t kKinds[] = {0, 1, 2, 3, 4, 9, 15, 16, 17, 18, 19, 20};

std::vector<Thing*> PlaceMatch(ThingWorld& world, int n) {
  SceneRandom next{0xA1A1};
  world.FillTerrain(4, 1);
  for (int wall = 0; wall < 40; ++wall) {
    const int column = next() % 256, row = next() % 256;
    for (int cell = 0; cell < 6; ++cell) {
      world.SetTile(wall % 2 ? column + cell : column, wall % 2 ? row : row + cell, 8);
    }
  }
  const auto anywhere = [&next](uint16_t z) {
    return Axis3D{static_cast<uint16_t>(next()), static_cast<uint16_t>(next()), z};
  };
  std::vector<Thing*> wizards;
  for (int slot = 1; slot <= 7; ++slot) {
    ComputerWizardSetup setup{.slot = slot,
                              .at = anywhere(0x300),
                              .mana = 40000,
                              .maxMana = 60000,
                              .perception = 200,
                              .reflexes = 255,
                              .castle = true,
                              .spells = {}};
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 9, 16}) {  // ten each: N = 400 fits the table
      setup.spells.emplace_back(kind, 1);
    }
    Thing* wizard = SpawnComputerWizard(world, setup);
    Thing* balloon = world.Spawn(3, 3, 0, anywhere(0x300));
    balloon->word_0x1A_26 = wizard->word_0x1A_26;
    balloon->dword_0x90_144 = 3000;
    wizards.push_back(wizard);
  }
  for (int i = 0; i < n; ++i) {
    Thing* orb = world.Spawn(10, 39, 0, anywhere(0x300));
    orb->dword_0x90_144 = 500 + next() % 2000;
    if (i % 4 == 0) {
      orb->playerEntityIndex_0x94_148 = static_cast<uint16_t>(ThingIndex(wizards[i % 7]));
    }
    Thing* creature = SpawnCreature(world, kKinds[i % std::size(kKinds)], 1, anywhere(0));
    creature->dword_0x4 = creature->dword_0x8 = 1 << 30;
    creature->dword_0x90_144 = 100 + next() % 900;
    if (i % 4 == 0) {
      Thing* missile = world.Spawn(9, static_cast<uint8_t>(i % 5), 0, anywhere(0x300));
      missile->word_0x1A_26 = wizards[i % 7]->word_0x1A_26;
      missile->word_0x96_150 = wizards[(i + 1) % 7]->word_0x1A_26;
    }
  }
  return wizards;
}

void BM_ComputerWizardTurn(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ThingWorld world;
  ScopedThingSprites sprites;
  ScopedSpellTable spells;
  ScopedAiRandom random(1);
  QuietThings installed(world, 0);
  std::vector<Thing*> wizards = PlaceMatch(world, n);
  int used = 0;
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    used += ThingAt(index).type_0x3F_63 != 0;
  }
  QuietThings filler(world, static_cast<int>(kThingCount) - 1 - used);
  SavedWorld subject, reference;
  subject.Save();
  for (Thing* wizard : wizards) {
    wizard->byte_0x45_69 = 8;
  }
  reference.Save();
  TimeTurnsFromSavedWorlds(state, subject, reference, UpdateAllThings);
}
BENCHMARK(BM_ComputerWizardTurn)->Arg(100)->Arg(400);

}  // namespace
