// Whole world passes: golden hashes of synthetic scenes, pictures of them for a person to
// look at, and the guard band around the view under random planes, views and settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/render/game_render.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/data/level_textures.h"
#include "tests/support/render_scenes.h"
#include "tests/support/render_tables.h"
#include "tests/support/render_world.h"
#include "tests/support/terrain_scene.h"

namespace {

// The view's bytes after drawing a scene at width x height with the Original renderer.
uint32_t DrawScene(const WorldScene& scene, uint32_t width, uint32_t height, bool viewable) {
  const SceneResult result =
      DrawWorldScene(scene, width, height, viewable, [](const WorldPassView& view, TmapCache*) {
        auto renderer = std::make_unique<GameRenderOriginal>();
        renderer->DrawTerrainAndParticles_3C080(view);
      });
  EXPECT_EQ(result.damage, "") << scene.name;
  return result.crc;
}

// Regenerate only on purpose (VELKOR_PRINT_GOLDEN=1 prints the table), and say why in the
// commit.
struct Golden {
  const char* name;
  uint32_t crc320;
  uint32_t crc640;
};
constexpr Golden kGolden[] = {
    {"day_yaw_0", 0x3A35411E, 0xA4248BD6},
    {"day_yaw_600", 0x13ACF668, 0x515733CA},
    {"day_yaw_1100", 0xB09DDC65, 0xF7B91AFA},
    {"day_yaw_1700", 0x5F0BCB55, 0xCE5C329F},
    {"roll_150", 0xEF2DDD1D, 0xF1EFC7D0},
    {"roll_1024", 0x1A942563, 0x7FF975DD},
    {"pitch_60", 0x386FD8E8, 0xD2831B58},
    {"pitch_minus_60", 0x6A1700A7, 0xD827678D},
    {"view_size_30", 0xA4E1C6E4, 0x260E1DB9},
    {"night_without_sky", 0x842A0228, 0x92C29C91},
    {"reflection_eye_4095", 0x10FD03CE, 0xABED21FE},
    {"reflection_eye_4096", 0x5D7F9C38, 0xFBB8A934},
    {"flat_shading", 0x5191EF64, 0x8AC49D47},
    {"cave", 0xFC584EE8, 0x30F17F57},
    {"map_edge_wrap", 0xCF37046E, 0xD03F46C2},
    {"fov_minus_32", 0x26C997A9, 0x5DC0D792},
};

TEST(WorldScenes, GoldenHashes) {
  const bool print = std::getenv("VELKOR_PRINT_GOLDEN") != nullptr;
  for (const WorldScene& scene : WorldScenes()) {
    const uint32_t small = DrawScene(scene, 320, 200, false);
    const uint32_t large = DrawScene(scene, 640, 480, false);
    if (print) {
      std::printf("    {\"%s\", 0x%08X, 0x%08X},\n", scene.name, small, large);
      continue;
    }
    const Golden* golden = nullptr;
    for (const Golden& g : kGolden) {
      if (std::string(g.name) == scene.name) {
        golden = &g;
      }
    }
    ASSERT_NE(golden, nullptr) << scene.name;
    EXPECT_EQ(small, golden->crc320) << scene.name << " at 320 x 200";
    EXPECT_EQ(large, golden->crc640) << scene.name << " at 640 x 480";
  }
}

// Pictures for a person, in test_output/ of the build tree; not compared.
TEST(WorldScenes, PicturesOfTheScenesAndAGeneratedLevel) {
  for (const WorldScene& scene : WorldScenes()) {
    DrawScene(scene, 640, 480, true);
  }
  RenderWorld world(640, 480);
  TerrainScene terrain(32, SceneSettings{true, true});
  TerrainScene::InstallViewableColourTable();
  terrain.PaintGeneratedTerrain(kTypicalDayTerrain);
  auto renderer = std::make_unique<GameRenderOriginal>();
  const uint16_t x = 0x8080;
  const uint16_t y = 0x8080;
  const int32_t ground = MapHeightPlane[(y >> 8) * kMapSide + (x >> 8)] * 32;
  renderer->DrawTerrainAndParticles_3C080(
      WorldPassView{x, y, 700, static_cast<int16_t>(ground + 700), 60, 0, 146});
  EXPECT_NE(WriteViewPng("generated_typical_day"), "");
}

// A random case inside a screen of width x height; every fourth round repaints the planes
// first, with random tiles (of the sheet's last rows too).
WorldPassCase RandomCase(std::mt19937& random, TerrainScene& terrain, RenderWorld& world,
                         int round) {
  std::memset(world.screen().data(), 0x33, world.screen().size());
  std::vector<uint8_t> bytes(24 + 4 * 3000);
  for (uint8_t& b : bytes) {
    b = static_cast<uint8_t>(random());
  }
  if (round % 4 == 0) {
    terrain.PaintAnalyticTerrain();
    for (std::size_t i = 0; i < kMapCells; ++i) {
      MapTilePlane[i] = static_cast<uint8_t>(random());
    }
  }
  const WorldPassCase c =
      DecodeWorldPassCase(bytes.data(), bytes.size(), world.width(), world.height());
  terrain.Apply(c.settings);
  world.SetView(c.view);
  return c;
}

// No view, view record, plane content or setting makes the pass of the Original or the NG
// renderer write outside the view or read outside a table (AddressSanitizer watches the
// exact-size sheet, sky and planes).
TEST(WorldScenes, GuardBandHoldsForRandomCases) {
  std::mt19937 random(20);
  for (const uint8_t blockSize : {16, 32, 128}) {
    RenderWorld world(640, 480, 40, 0x33);
    TerrainScene terrain(blockSize);
    for (int round = 0; round < 40; ++round) {
      const WorldPassCase c = RandomCase(random, terrain, world, round);
      auto original = std::make_unique<GameRenderOriginal>();
      original->DrawTerrainAndParticles_3C080(c.record);
      original->DrawTerrainAndParticles_3C080(c.record);  // stale hidden vertices
      auto ng = std::make_unique<GameRenderNG>();
      ng->DrawTerrainAndParticles_3C080(c.record);
      ng->DrawTerrainAndParticles_3C080(c.record);
      ASSERT_EQ(world.Damage(&c.view, nullptr, 0x33), "")
          << "block " << int{blockSize} << " round " << round;
    }
  }
}

// The same for the HD renderer at factors 0..3 (0 acts as 1) with 0 or 1 worker, in views
// up to 4,096 pixels wide.
TEST(WorldScenes, HdGuardBandHoldsForRandomCases) {
  std::mt19937 random(52);
  RenderWorld world(4096, 300, 40, 0x33);
  TerrainScene terrain(32);
  for (int round = 0; round < 24; ++round) {
    const WorldPassCase c = RandomCase(random, terrain, world, round);
    auto renderer = std::make_unique<GameRenderHD>(nullptr, static_cast<uint8_t>(round % 2),
                                                   round % 3 == 0 ? 0.0f : 10.0f,
                                                   static_cast<uint8_t>(round % 4));
    renderer->DrawTerrainAndParticles_3C080(c.record);
    renderer->DrawTerrainAndParticles_3C080(c.record);
    ASSERT_EQ(world.Damage(&c.view, nullptr, 0x33), "") << "round " << round;
  }
}

}  // namespace
