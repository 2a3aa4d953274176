/*
 * Loads the editor image of two demo levels (kFeatureLevel and 3) into the level record and
 * generates the map. It then runs GenerateFeatures and requires that the height plane differs from
 * the generated one, that no type-10 thing remains in the table, and that the world invariants
 * hold.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/world/terrain_generator.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"
#include "tests/support/demo_levels.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_table_writer.h"
#include "tests/support/thing_world.h"

namespace {

// The demo levels' land features settle at the level start: none is left running, and the
// ground differs from the generator's.
TEST(FeatureSettling, TheDemoLevelsFeaturesReshapeTheirGroundAndEnd) {
  for (const int number : {static_cast<int>(kFeatureLevel), 3}) {
    SCOPED_TRACE(number);
    const DemoLevel& demo = DemoLevels()[number];
    ThingWorld world(demo.mapType == 2 ? LevelKind::Cave : LevelKind::Day, demo.caveCeiling);
    ScopedThingSprites sprites;
    ScopedSpellTable spells;
    const std::vector<uint8_t> image =
        DemoLevelBuilder(demo, static_cast<uint16_t>(number)).EditorImage();
    // Copies exactly the record's size, so the image must be at least that long.
    std::memcpy(&D41A0_0.str_2FECE, image.data(), sizeof D41A0_0.str_2FECE);
    GenerateMap(D41A0_0.str_2FECE, demo.mapType == 2);
    // Heights just after generation; this is the baseline the features must change.
    const std::vector<uint8_t> generated(MapHeightPlane, MapHeightPlane + kMapCells);
    GenerateFeatures(D41A0_0.str_2FECE);
    EXPECT_NE(std::vector<uint8_t>(MapHeightPlane, MapHeightPlane + kMapCells), generated);
    int effects = 0;
    // Counts type-10 things; any left over would mean a feature was still running after
    // GenerateFeatures.
    for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
      effects += ThingAt(index).type_0x3F_63 == 10;
    }
    EXPECT_EQ(effects, 0);
    EXPECT_EQ(world.CheckInvariants(), "");
  }
}

}  // namespace
