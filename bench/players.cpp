// One turn of the world with eight wizards under steering input, each with a castle of level
// 7 (its three balloons and 34 guards, the guards idle) and N orbs of the wizards, the table
// filled to 999 with quiet things, for N = 100 and 400; each turn from the same saved world,
// restored untimed. Reference in the same run: that turn with every class-3 procedure doing
// nothing and no mana tally. Goals: at N = 400 at most 2.5x the reference; the added time
// per orb at 400 within 1.5x of that at 100; no heap allocation per turn.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/quiet_things.h"
#include "bench/saved_world.h"
#include "engine/actors/players/players.h"
#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/data/spell_table.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/thing_class_table.h"
#include "tests/actors/creature_fixture.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_wizards.h"
#include "tests/world/footprint_fixture.h"

namespace {

constexpr int kWizards = 8;
constexpr uint8_t kGuardKind = 15;
constexpr uint8_t kIdleGuardState = 168;  // a class-5 state whose procedure does nothing
constexpr uint8_t kWorkingBalloonState = 9;

void DoNothing(Thing*) {}

// The class-3 procedures, and each swapped for one that does nothing, for the reference.
struct WizardClassProcedures {
  std::vector<ThingProcedureEntry> real, idle;

  WizardClassProcedures() {
    for (unsigned state = 0; state < UpdateRecordCount(3); ++state) {
      const ThingStateRecord* record = ValidUpdateRecordOf(3, state);
      if (record != nullptr && record->enabled != 0) {
        real.push_back({record->id, RegisteredThingProcedure(record->id)});
        idle.push_back({record->id, DoNothing});
      }
    }
  }
};

Thing* PlaceCastle(ThingWorld& world, Thing* wizard, Axis3D at) {
  Thing* castle = world.Spawn(3, 2, 4, at);
  castle->axis_0x9A_154x = castle->array_0x4C_76;
  castle->word_0x1A_26 = IndexOf(wizard);
  castle->dword_0x10_16 = 7;
  CastleCapacity(castle);
  WizardRecord& record = RecordOf(wizard);
  record.CastleEntityIndex_0x3A_58 = IndexOf(castle);
  const CastleShape shape = CastleLevelShape(7);
  for (int slot = 0; slot < shape.balloons; ++slot) {
    Thing* balloon = world.Spawn(3, 3, kWorkingBalloonState, at);
    balloon->word_0x1A_26 = balloon->playerEntityIndex_0x94_148 = castle->word_0x1A_26;
    balloon->dword_0x90_144 = 3000;
    record.array_0x3C_60[slot] = IndexOf(balloon);
  }
  for (int slot = 0; slot < shape.guards; ++slot) {
    const Axis3D post{static_cast<uint16_t>(at.x + 64 * (slot % 6)),
                      static_cast<uint16_t>(at.y + 640 + 64 * (slot / 6)), 0};
    Thing* guard = world.Spawn(5, kGuardKind, kIdleGuardState, post);
    guard->word_0x1A_26 = guard->playerEntityIndex_0x94_148 = castle->word_0x1A_26;
    record.array_0x5C_92[slot] = IndexOf(guard);
  }
  return castle;
}

std::vector<Thing*> PlacePlayers(ThingWorld& world, int orbs) {
  SceneRandom next{0x5EED};
  PaintHills(world, next);
  std::vector<Thing*> wizards;
  for (int slot = 0; slot < kWizards; ++slot) {
    const Axis3D at{static_cast<uint16_t>(0x1000 + slot * 0x1E00), 0x4000, 0x600};
    Thing* wizard = SpawnWizard(world, {.slot = slot, .model = 0, .at = at, .life = 3000});
    WizardRecord& record = RecordOf(wizard);
    record.entityIndex_0x0 = 0x05;  // forward and a turn, every turn
    record.rollDelta_0x4_4 = static_cast<uint16_t>(slot * 5 - 20);
    record.pitchDelta_0x6_6 = static_cast<uint16_t>(slot % 3 - 1);
    PlaceCastle(world, wizard, {at.x, 0xA000, 0});
    wizards.push_back(wizard);
  }
  D41A0_0.NumberOfPlayers_0xe = kWizards;
  for (int i = 0; i < orbs; ++i) {
    Thing* orb = world.Spawn(
        10, 39, 41,
        {static_cast<uint16_t>(next() << 1), static_cast<uint16_t>(next() << 1), 0x800});
    orb->dword_0x90_144 = 200 + next() % 2000;
    orb->playerEntityIndex_0x94_148 = IndexOf(wizards[i % kWizards]);
  }
  return wizards;
}

// The timed turn does the work it is meant to: the wizards fly and every castle keeps its
// balloons and guards.
bool TurnMovesWizardsAndKeepsCastles(const SavedWorld& saved, const std::vector<Thing*>& wizards) {
  saved.Restore();
  const Axis3D before = wizards[0]->array_0x4C_76;
  UpdateAllThings();
  const Axis3D after = wizards[0]->array_0x4C_76;
  int kept = 0;
  for (const Thing* wizard : wizards) {
    const WizardRecord& record = RecordOf(wizard);
    const Thing& castle = ThingAt(record.CastleEntityIndex_0x3A_58);
    kept +=
        castle.type_0x3F_63 == 3 && record.array_0x3C_60[2] != 0 && record.array_0x5C_92[33] != 0;
  }
  return (before.x != after.x || before.y != after.y) && kept == kWizards;
}

void BM_PlayersTurn(benchmark::State& state) {
  const int orbs = static_cast<int>(state.range(0));
  ThingWorld world(LevelKind::Day, 200);
  ScopedThingSprites sprites;
  footprint_fixture::ScopedScreenMode screen{0};
  ScopedFootprintShapes shapes{footprint_fixture::ShapeBook(footprint_fixture::CastleGrids())};
  ScopedBuildingParams params{footprint_fixture::CastleParams().Bytes()};
  RestoreBuiltInSpellTable();
  QuietThings installed(world, 0);
  const std::vector<Thing*> wizards = PlacePlayers(world, orbs);
  int used = 0;
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    used += ThingAt(index).type_0x3F_63 != 0;
  }
  QuietThings filler(world, static_cast<int>(kThingCount) - 1 - used);
  SavedWorld saved;
  saved.Save();
  const WizardClassProcedures procedures;
  TimeTurnsFromSavedWorlds(state, saved, saved, [&procedures] {
    RegisterThingProcedures(procedures.idle);
    const ScopedHook<void()> noTally(ActorServices.tallyPlayerMana, [] {});
    UpdateAllThings();
    RegisterThingProcedures(procedures.real);
  });
  if (!TurnMovesWizardsAndKeepsCastles(saved, wizards)) {
    state.SkipWithError("the turn did not fly the wizards or keep the castles");
  }
}
BENCHMARK(BM_PlayersTurn)->Arg(100)->Arg(400);

}  // namespace
