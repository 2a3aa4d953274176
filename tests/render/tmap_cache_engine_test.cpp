// The engine's tmap cache over the engine's globals: the configured game folder, the TAB
// the resource table loaded, the level record's things and map type, array_0x39.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/render.h"
#include "engine/render/thing_sprite_table.h"
#include "engine/render/tmap_cache.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/data/resource_table.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmap_set_writer.h"

namespace {

class EngineTmapCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<int> starts{0};
    for (int r = 0; r < kThingSpriteRecords; ++r) {
      starts.push_back(ThingSpriteTable[r].tmap);
    }
    for (int set = 0; set < 3; ++set) {
      // Set 1's tmaps are twice as wide as set 0's.
      const TmapSetWriter writer = GroupedTmapSet(starts, 1, set == 1 ? WideTmap : NarrowTmap);
      WriteTmapSetFiles(dir.str(), set, writer);
    }
    ConfigGlobals.gameFolder = dir.str() + "/GLOAMRE";
    InitResourcePaths(dir.str() + "/CD_Files");
    ASSERT_EQ(LoadResource(ResourceTable[5]), 1);
  }

  void TearDown() override {
    DropTmapCache();
    SetTmapWorkBlock(nullptr, 0);
    ReleaseResourceBuffers();
    ConfigGlobals = ConfigGlobalsRecord{};
    RestoreThingSpriteTable();
    std::memset(&D41A0_0.str_2FECE, 0, sizeof D41A0_0.str_2FECE);
    std::memset(D41A0_0.array_0x39, 0, sizeof D41A0_0.array_0x39);
  }

  // Tmap 311 (a creature's lunge) is animated, with 6 frames.
  static TmapImage NarrowTmap(int i) {
    return i == 311 ? PatternTmap(i, 2, 4, 0x0201, 6) : PatternTmap(i, 2, 4, 0x0200);
  }
  static TmapImage WideTmap(int i) { return PatternTmap(i, 4, 2, 0x0300); }

  TempDir dir;
};

TEST_F(EngineTmapCacheTest, StartUpSizesThenALevelAndItsSaveRoundTrip) {
  InitTmapSpriteSizes();
  EXPECT_EQ(ThingSpriteTable[0].width, 125);  // height 250 x 2 / 4, from set 0
  EXPECT_EQ(ThingSpriteTable[0].kind, 2);
  EXPECT_EQ(ThingSpriteTable[345].width, 600);

  D41A0_0.str_2FECE.MapType = 1;
  LevelThingEntry* things = D41A0_0.str_2FECE.array_0x30311;
  things[0].type_0x30311 = 5;  // (5, 0) in entry 0, which the placement does not examine
  things[7].type_0x30311 = 15;
  things[7].subtype_0x30311 = 21;
  SelectTmapSet(1);
  PrepareLevelTmaps();
  EXPECT_TRUE(IsTmapLoaded(38));                 // preloaded
  EXPECT_TRUE(IsTmapLoaded(420));                // (15, 21)
  EXPECT_FALSE(IsTmapLoaded(22));                // (5, 0) only
  EXPECT_EQ(EngineTmapCache().Data(420)[2], 4);  // set 1's width
  EXPECT_TRUE(EnsureTmapLoaded(22));
  EXPECT_FALSE(EnsureTmapLoaded(504));
  EXPECT_FALSE(TmapAnimFrameCount(22));

  MarkTmapsInUse();
  EXPECT_EQ(D41A0_0.array_0x39[38], 2);
  EXPECT_EQ(D41A0_0.array_0x39[22], 1);
  DropTmapCache();
  EXPECT_FALSE(IsTmapLoaded(38));
  EXPECT_FALSE(EngineTmapCache().HasFile(0));
  ReloadLevelTmaps();
  EXPECT_TRUE(IsTmapLoaded(22));
  EXPECT_TRUE(IsTmapLoaded(420));
  EXPECT_EQ(EngineTmapCache().PoolTotal(), static_cast<int32_t>(kTmapPoolBytes));

  // With the start-up's work block the next level's pool lies in it.
  std::vector<uint8_t> workBlock(1 << 20);
  SetTmapWorkBlock(workBlock.data(), static_cast<uint32_t>(workBlock.size()));
  DropTmapCache();
  PrepareLevelTmaps();
  EXPECT_EQ(EngineTmapCache().PoolMemory(), workBlock.data());
  EXPECT_EQ(EngineTmapCache().PoolTotal(), 1 << 20);
  EXPECT_TRUE(IsTmapLoaded(420));
  DropTmapCache();
  SetTmapWorkBlock(nullptr, 0);
}

// What the creatures ask of the cache: the frame count of a loaded animated tmap, else 0.
TEST_F(EngineTmapCacheTest, TheFramesOfALoadedAnimationAreOfferedToTheCreatures) {
  SelectTmapSet(0);
  PrepareLevelTmaps();
  EXPECT_EQ(RenderServices.tmapAnimationFrames(311), 0) << "not loaded";
  ASSERT_TRUE(EnsureTmapLoaded(311));
  ASSERT_TRUE(EnsureTmapLoaded(312));
  EXPECT_EQ(RenderServices.tmapAnimationFrames(311), 6);
  EXPECT_EQ(RenderServices.tmapAnimationFrames(312), 0) << "not animated";
  DropTmapCache();
  EXPECT_EQ(RenderServices.tmapAnimationFrames(311), 0);
}

}  // namespace
