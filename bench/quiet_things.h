#pragma once
// Live things whose procedures do nothing, in classes that fill every per-turn list, for the
// benchmarks of the turn, spawned in a ThingWorld. The floors' services are installed first,
// as GameMain does, so the actors' procedures answer their ids.
#include "engine/actors/actors.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/shell_services.h"
#include "engine/world/thing_procedures.h"
#include "tests/support/thing_world.h"

class QuietThings {
 public:
  // Things 1 .. count (at most 999) in `world`.
  QuietThings(ThingWorld& world, int count) {
    InstallFloorServices();
    struct Row {
      uint8_t thingClass;
      uint8_t model;
      uint8_t state;
    };
    static constexpr Row kRows[] = {
        {2, 0, 10},   {2, 0, 17},   {3, 0, 7},    {3, 1, 8},    {3, 2, 10},  {10, 39, 4},
        {10, 45, 56}, {10, 42, 57}, {10, 67, 61}, {10, 78, 66}, {10, 0, 67}, {14, 0, 0},
        {14, 0, 5},   {5, 21, 168}, {5, 25, 203}, {5, 28, 227},
    };
    for (int index = 1; index <= count; ++index) {
      const Row& row = kRows[index % std::size(kRows)];
      world.Spawn(
          row.thingClass, row.model, row.state,
          {static_cast<uint16_t>(index * 0x141), static_cast<uint16_t>(index * 0x2B3), 0x7000});
    }
  }
};
