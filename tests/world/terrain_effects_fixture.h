#pragma once
// A small world for the tests of the effects that reshape the land: flat land at height 20
// with tile 1, thing sprites, the sounds and the experience the effects hand out, each put
// back at the end of the scope.
#include <cstdint>
#include <tuple>
#include <vector>

#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_wizards.h"
#include "tests/support/thing_world.h"
#include "tests/world/footprint_fixture.h"

namespace terrain_effects_fixture {

using footprint_fixture::At;
using footprint_fixture::Cell;
using footprint_fixture::Dead;

constexpr uint8_t kGround = 20;
constexpr uint16_t kOwner = 7;

struct EffectWorld {
  ThingWorld world;
  ScopedThingSprites sprites;
  ScopedSoundRecording sounds;
  ScopedGameModes modes;
  // (owner, spell kind, count) of every award.
  std::vector<std::tuple<int, int, int>> experience;
  ScopedHook<int(uint16_t, uint8_t, int)> award{ActorServices.spellAwardExperience,
                                                [this](uint16_t owner, uint8_t kind, int count) {
                                                  experience.emplace_back(owner, kind, count);
                                                  return 0;
                                                }};

  explicit EffectWorld(LevelKind kind = LevelKind::Day) : world(kind) {
    world.FillTerrain(kGround, 1, 1);
  }

  // A class-10 thing of `model` in `state` at the corner of cell (x, y), life `life`, owned
  // by kOwner.
  Thing* Effect(uint8_t model, uint8_t state, int x, int y, int32_t life) {
    Thing* thing = world.Spawn(10, model, state, {At(x), At(y), 0});
    thing->dword_0x8 = thing->dword_0x4 = life;
    thing->word_0x1A_26 = kOwner;
    return thing;
  }
  // A class-10 thing made from creation row `state` at `position`.
  static Thing* Created(unsigned state, Axis3D position) {
    return CreateFromCreationRow(10, state, position);
  }
};

// Runs the thing's update record once and counts its age, as the per-turn update does.
inline void Turn(Thing* thing) {
  CallThingProcedure(UpdateRecordOf(thing->type_0x3F_63, thing->byte_0x45_69)->id, thing);
  ++thing->byte_0x3E_62;
}
// Runs it until it is dead or `turns` turns have run; the number of turns run.
inline int TurnsUntilDead(Thing* thing, int turns) {
  int run = 0;
  while (run < turns && !Dead(thing)) {
    Turn(thing);
    ++run;
  }
  return run;
}

// The live things of a class (and model) in index order.
inline std::vector<Thing*> LiveThings(uint8_t thingClass, int model = -1) {
  std::vector<Thing*> things;
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    Thing& thing = ThingAt(index);
    if (thing.type_0x3F_63 == thingClass && (model < 0 || thing.subtype_0x40_64 == model) &&
        !Dead(&thing)) {
      things.push_back(&thing);
    }
  }
  return things;
}

// A 16-bit seed whose next step gives a value v with v % m == r.
inline uint16_t SeedGiving(unsigned m, unsigned r) {
  for (uint32_t seed = 0; seed < 65536; ++seed) {
    if (static_cast<uint16_t>(seed * 9377u + 9439u) % m == r) {
      return static_cast<uint16_t>(seed);
    }
  }
  return 0;
}

}  // namespace terrain_effects_fixture
