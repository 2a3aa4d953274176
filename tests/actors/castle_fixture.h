#pragma once
// The scene of the castle and rebirth tests: the spell scene with castle shapes 0-8 in the
// building sprite set (grids of 2k + 3 cells a side that keep the ground) and their
// building parameters, in the 640 x 480 mode.
#include <algorithm>
#include <map>
#include <vector>

#include "engine/actors/players/players.h"
#include "tests/actors/spell_fixture.h"
#include "tests/world/footprint_fixture.h"

using footprint_fixture::At;
using footprint_fixture::CastleGrids;
using footprint_fixture::CastleParams;
using footprint_fixture::Dead;

inline std::vector<Thing*> LiveThings(uint8_t thingClass, uint8_t model) {
  std::vector<Thing*> found;
  for (uint32_t i = 1; i < kThingCount; ++i) {
    Thing& thing = ThingAt(i);
    if (thing.type_0x3F_63 == thingClass && thing.subtype_0x40_64 == model && !Dead(&thing)) {
      found.push_back(&thing);
    }
  }
  return found;
}

// The record of no player holds nothing: no castle or balloon of no player wrote into it.
inline bool UnownedRecordStaysZero() {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&UnownedPlayerRecord);
  return std::all_of(bytes, bytes + sizeof UnownedPlayerRecord, [](uint8_t b) { return b == 0; });
}

class CastleScene : public SpellScene {
 protected:
  footprint_fixture::ScopedScreenMode screen_{0};
  ScopedFootprintShapes shapes_{footprint_fixture::ShapeBook(CastleGrids())};
  ScopedBuildingParams params_{CastleParams().Bytes()};
};
