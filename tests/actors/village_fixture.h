#pragma once
// Villages for the village creatures' tests and benchmark: the building designs (footprint
// shapes and their parameters) and a village of standing buildings with builders, townies
// and villagers on gentle hills, each made by its creation entry.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/actors/creatures/village.h"
#include "engine/world/world.h"
#include "tests/actors/creature_fixture.h"
#include "tests/support/building_params_writer.h"
#include "tests/world/footprint_fixture.h"

namespace village_fixture {

// 20 and 24 houses that builders put up (capacities 1 and 2), 21 a large house they do not
// (capacity 4), 22 a hut that holds nobody (capacity 0), 23 a workshop that is no house, 25
// a hall (capacity 16).
inline constexpr uint8_t kBuilt = 20;
inline constexpr uint8_t kLargeHouse = 21;
inline constexpr uint8_t kHut = 22;
inline constexpr uint8_t kWorkshop = 23;
inline constexpr uint8_t kBuiltLarger = 24;
inline constexpr uint8_t kHall = 25;

inline std::map<int, footprint_fixture::Grid> VillageGrids() {
  using footprint_fixture::kKeep;
  using footprint_fixture::Uniform;
  return {{kBuilt, Uniform(4, 4, kKeep, 0)},       {kLargeHouse, Uniform(8, 8, kKeep, 0)},
          {kHut, Uniform(2, 2, kKeep, 0)},         {kWorkshop, Uniform(4, 4, kKeep, 0)},
          {kBuiltLarger, Uniform(6, 6, kKeep, 0)}, {kHall, Uniform(16, 16, kKeep, 0)}};
}

inline BuildingParamsWriter VillageDesigns() {
  return BuildingParamsWriter()
      .Design(kBuilt, 100, kDesignHouse | kDesignBuildersPutUp)
      .Design(kLargeHouse, 100, kDesignHouse)
      .Design(kHut, 100, kDesignHouse)
      .Design(kWorkshop, 100, 0)
      .Design(kBuiltLarger, 100, kDesignHouse | kDesignBuildersPutUp)
      .Design(kHall, 100, kDesignHouse);
}

// A flat world of village designs (BuildingWorld: ground 10, land tiles).
struct VillageWorld {
  footprint_fixture::BuildingWorld w{VillageGrids(), VillageDesigns()};
  ThingWorld& world() { return w.world; }
};

struct VillagePopulation {
  std::vector<Thing*> buildings;
  std::vector<Thing*> creatures;
};

// On gentle hills with a lake in the west and a ridge in the east: `buildings`
// standing buildings of every design on a grid of 12 cells round the middle, and `creatures`
// creatures (builders, townies and villagers, 1 : 2 : 2) made by their creation entries
// between them.
inline VillagePopulation PlaceVillage(VillageWorld& v, int buildings, int creatures,
                                      uint32_t seed) {
  SceneRandom next{seed};
  for (int y = 0; y < 256; y += 4) {
    for (int x = 0; x < 256; x += 4) {
      v.world().SetHeight(x, y, static_cast<uint8_t>(10 + next() % 8));
    }
  }
  for (int y = 95; y < 135; ++y) {
    for (int x = 80; x < 96; ++x) {
      v.world().SetTile(x, y, 0);
    }
  }
  for (int y = 95; y < 160; ++y) {
    for (int x = 174; x < 178; ++x) {
      v.world().SetHeight(x, y, 60);
    }
  }
  constexpr uint8_t kDesigns[] = {kBuilt, kHall, kHut, kWorkshop, kBuiltLarger, kLargeHouse};
  VillagePopulation population;
  const int side = 6;
  for (int i = 0; i < buildings; ++i) {
    const int x = 100 + 12 * (i % side), y = 100 + 12 * (i / side);
    Thing* building = v.w.Standing(kDesigns[i % std::size(kDesigns)], x, y, 50000);
    building->dword_0x10_16 = static_cast<uint32_t>(i % 3);
    population.buildings.push_back(building);
  }
  constexpr uint8_t kKinds[] = {12, 13, 13, 14, 14};
  for (int i = 0; i < creatures; ++i) {
    Axis3D at{static_cast<uint16_t>(0x6000 + next() % 0x5000),
              static_cast<uint16_t>(0x6000 + next() % 0x5000), 0};
    Thing* creature = CreateFromCreationRow(5, kKinds[i % std::size(kKinds)], at);
    if (creature != nullptr) {
      creature->byte_0x39_57 = 200;
      population.creatures.push_back(creature);
    }
  }
  return population;
}

}  // namespace village_fixture
