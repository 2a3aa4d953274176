#pragma once
// Creatures for the creature tests: a creature of a kind with its type record, full life
// and a chosen age, in a ThingWorld.
#include <cstdint>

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
// as a creature's slope limit.
inline void PaintHills(ThingWorld& world, SceneRandom& next) {
  world.FillTerrain(6, 1);
  for (int y = 0; y < 256; y += 4) {
    for (int x = 0; x < 256; x += 4) {
      world.SetHeight(x, y, static_cast<uint8_t>(next() % 8));
    }
  }
}

// The lists the update rebuilds before the state procedures run.
inline void RebuildLists() { RebuildPerTurnThingLists(); }
