#pragma once
// The scenes of the tests of creature kinds 21-28: creatures made by their own creation
// entries on painted land or water, wizards with castles, and mana orbs; a creature's turn
// run as the world runs it.
#include <cstdint>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/create_thing.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"
#include "tests/support/spell_wizards.h"
#include "tests/support/thing_world.h"

// Tile 1 is land; tile 0 (what ThingWorld paints by default) is water.
inline constexpr uint8_t kLandTile = 1;
inline constexpr uint8_t kWaterTile = 0;

// A creature of `kind` from its class-5 creation entry; null when the entry refuses.
inline Thing* MakeCreature(uint8_t kind, Axis3D at) { return CreateFromCreationRow(5, kind, at); }

inline Thing* MakeOrb(Axis3D at, uint32_t mana) { return CreateManaBall(at, mana); }

// The wizard's castle: a class-3 model-2 thing in state 10 (no procedure of its own runs
// there), with its mana, capacity and square box of half width `half`.
inline Thing* GiveCastle(ThingWorld& world, Thing* wizard, Axis3D at, int32_t mana,
                         int32_t capacity, uint16_t half = 1024) {
  Thing* castle = world.Spawn(3, 2, 10, at);
  castle->word_0x1A_26 = wizard->word_0x1A_26;
  castle->dword_0x4 = castle->dword_0x8 = 1000;
  castle->dword_0x90_144 = static_cast<uint32_t>(mana);
  castle->dword_0x8C_140 = static_cast<uint32_t>(capacity);
  castle->array_0x52_82.pitch = castle->array_0x52_82.roll = half;
  castle->array_0x52_82.fov = 256;
  RecordOf(wizard).CastleEntityIndex_0x3A_58 = static_cast<uint16_t>(ThingIndex(castle));
  return castle;
}

// The things of a class (and model, unless -1) in the table.
inline int CountThings(uint8_t thingClass, int model = -1) {
  int count = 0;
  for (uint32_t i = 1; i < kThingCount; ++i) {
    const Thing& thing = ThingAt(i);
    count += thing.type_0x3F_63 == thingClass && (model < 0 || thing.subtype_0x40_64 == model);
  }
  return count;
}

inline bool Removed(const Thing* thing) { return (thing->struct_byte_0xc_12_15 & kThingDead) != 0; }

inline uint16_t Ground(const Thing* thing) {
  return static_cast<uint16_t>(TerrainHeightAt(thing->array_0x4C_76.x, thing->array_0x4C_76.y));
}

// One turn of the thing's state procedure as the world runs it: the procedure of its state's
// record, then its age.
inline void RunTurn(Thing* thing) {
  CallThingProcedure(UpdateRecordOf(thing->type_0x3F_63, thing->byte_0x45_69)->id, thing);
  ++thing->byte_0x3E_62;
}

// A value for a creature's generator whose step after `skipped` others is `wanted` modulo
// `modulus`.
inline uint16_t SeedRolling(uint32_t modulus, uint32_t wanted, int skipped = 0) {
  for (uint32_t seed = 0; seed < 65536; ++seed) {
    uint16_t value = static_cast<uint16_t>(seed);
    for (int step = 0; step <= skipped; ++step) {
      value = static_cast<uint16_t>(value * 9377 + 9439);
    }
    if (value % modulus == wanted) {
      return static_cast<uint16_t>(seed);
    }
  }
  return 0;
}

// Takes things (scenery that does nothing) until `free` are left.
inline void LeaveFree(ThingWorld& world, int free) {
  while (FreeThingCount() > free) {
    world.Spawn(2, 0, 10, {0x1000, 0x1000, 0});
  }
}

// A cave's ceiling at `height` over every cell (ThingWorld leaves the ceiling plane at 0,
// where nothing has room to move).
inline void RaiseCeiling(ThingWorld& world, uint8_t height = 200) {
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      world.SetLimit(x, y, height);
    }
  }
}
