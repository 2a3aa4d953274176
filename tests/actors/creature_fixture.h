#pragma once
// Creatures for the creature tests: a creature of a kind with its type record, full life
// and a chosen age, in a ThingWorld.
#include <cstdint>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/update_all_things.h"
#include "tests/support/thing_world.h"

// The ThingTypeTable record of each creature kind 0-20 (-1: no behaviour).
inline constexpr int kKindRecord[21] = {12, 39, 14, 15, 16, -1, -1, -1, -1, 21, 46,
                                        -1, 42, 41, 41, 24, 25, 26, 27, 29, 30};

inline Thing* SpawnCreature(ThingWorld& world, uint8_t kind, uint8_t substate, Axis3D at,
                            uint8_t age = 1) {
  Thing* creature = world.Spawn(5, kind, static_cast<uint8_t>(kind * 8 + substate), at);
  const int record = kind < 21 && kKindRecord[kind] >= 0 ? kKindRecord[kind] : 0;
  creature->dword_0xA0_160x = ThingTypeRecordAt(record);
  creature->dword_0x4 = creature->dword_0x8 = 1000;
  creature->byte_0x3E_62 = age;
  creature->word_0x82_130 = 0;
  creature->word_0x1C_28 = creature->word_0x20_32 = 0;
  return creature;
}

inline uint16_t IndexOf(const Thing* thing) { return static_cast<uint16_t>(ThingIndex(thing)); }

// A small generator for test scenes (not the game's).
struct SceneRandom {
  uint32_t seed;
  uint32_t operator()() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  }
};

// Gentle hills: every fourth corner raised by up to 7 steps over ground 6, never as steep
// as a creature's slope limit; all of tile type `tile` (0, water, unless given).
inline void PaintHills(ThingWorld& world, SceneRandom& next, uint8_t tile = 0) {
  world.FillTerrain(6, 1, tile);
  for (int y = 0; y < 256; y += 4) {
    for (int x = 0; x < 256; x += 4) {
      world.SetHeight(x, y, static_cast<uint8_t>(next() % 8));
    }
  }
}

// The lists the update rebuilds before the state procedures run.
inline void RebuildLists() { RebuildPerTurnThingLists(); }

// The creature generator's next value after `seed`.
inline uint16_t NextCreatureRandom(uint16_t seed) {
  return static_cast<uint16_t>(seed * 9377 + 9439);
}

// The first generator seed whose next value passes `wanted` (a decision a test needs).
template <typename Wanted>
uint16_t SeedBefore(Wanted wanted) {
  for (uint32_t seed = 0; seed < 65536; ++seed) {
    if (wanted(NextCreatureRandom(static_cast<uint16_t>(seed)))) {
      return static_cast<uint16_t>(seed);
    }
  }
  return 0;
}

// The live things of a class (and of a model, when given), in index order.
inline std::vector<Thing*> ThingsOfClass(uint8_t thingClass, int model = -1) {
  std::vector<Thing*> things;
  for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
    Thing& thing = ThingAt(i);
    if (thing.type_0x3F_63 == thingClass && (model < 0 || thing.subtype_0x40_64 == model)) {
      things.push_back(&thing);
    }
  }
  return things;
}

// Places `distance` north (toward -y), south or east of `at`, at height `z`.
inline Axis3D NorthOf(const Axis3D& at, int distance, uint16_t z = 0) {
  return {at.x, static_cast<uint16_t>(at.y - distance), z};
}
inline Axis3D SouthOf(const Axis3D& at, int distance, uint16_t z = 0) {
  return {at.x, static_cast<uint16_t>(at.y + distance), z};
}
inline Axis3D EastOf(const Axis3D& at, int distance, uint16_t z = 0) {
  return {static_cast<uint16_t>(at.x + distance), at.y, z};
}

// Damage pending on the creature from `attacker`, as a hit leaves it for its damage check.
inline void PendDamage(Thing& creature, const Thing& attacker, uint32_t damage) {
  creature.str_0x5E_94.dword_0x5E_94 = damage;
  creature.str_0x5E_94.word_0x62_98 = IndexOf(&attacker);
}
