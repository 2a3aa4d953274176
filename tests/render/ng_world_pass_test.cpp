// The reworked renderer's world pass beside the 1995 one: the same frames of the golden
// scenes where its steps do not differ, and each of its differences on the smallest scene
// that shows it: the background cleared over whole rows, the ripple as the square of the row
// wave (with the 1995 tests of the plain variant), and a still ground under reflections.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/render/game_render.h"
#include "engine/render/view_port.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/data/level_loader.h"
#include "tests/support/render_scenes.h"
#include "tests/support/render_world.h"
#include "tests/support/terrain_scene.h"

namespace {

constexpr uint8_t kFill = 0x33;
constexpr uint8_t kWaterBit = 0x08;
constexpr int kColumns = 40;

std::vector<uint8_t> ViewRows() {
  std::vector<uint8_t> bytes;
  for (int32_t r = 0; r < ViewPort.ViewHeight; ++r) {
    bytes.insert(bytes.end(), ViewPort.Row(r), ViewPort.Row(r) + ViewPort.ViewWidth);
  }
  return bytes;
}

void FillView(uint8_t colour) {
  for (int32_t r = 0; r < ViewPort.ViewHeight; ++r) {
    std::memset(ViewPort.Row(r), colour, ViewPort.ViewWidth);
  }
}

// Water neither pass ripples: no water bit on open levels, no tile 0 in caves (where the
// water bit marks the cells that reach the ceiling).
void StillWater() {
  for (std::size_t m = 0; m < kMapCells; ++m) {
    if (CaveLevel != 0) {
      MapTilePlane[m] = MapTilePlane[m] == 0 ? 5 : MapTilePlane[m];
    } else {
      MapTerrainPlane[m] &= static_cast<uint8_t>(~kWaterBit);
    }
  }
}

// What both passes give a vertex alike when nothing ripples: all but the second point (the
// mirror's ripples in each its own way) and its flags.
auto GroundOf(const GridVertex& v) {
  constexpr uint16_t kSecondOffView = kSecondLeft | kSecondRight | kSecondAbove | kSecondBelow;
  return std::tuple{v.CameraX,
                    v.Depth,
                    v.GroundHeight,
                    v.GroundX,
                    v.GroundY,
                    v.Shade,
                    static_cast<uint16_t>(v.Flags & ~kSecondOffView),
                    v.Tile,
                    v.UvRow,
                    v.FirstThing,
                    v.NoShadow};
}

// The golden scenes drawn by both renderers in turn on one screen: the grids and frames agree
// wherever the reworked pass names no difference. Its sky writes the last ViewWidth & 3
// pixels of a row, which the 1995 sky leaves; its mirror image ripples by its own wave, so
// the frames of a scene that draws the mirror are not compared.
TEST(NgWorldPass, DrawsTheOriginalFramesOfTheGoldenScenesWhereNoDifferenceApplies) {
  for (const WorldScene& scene : WorldScenes()) {
    for (const auto& [width, height] : {std::pair{320u, 200u}, std::pair{640u, 480u}}) {
      SCOPED_TRACE(::testing::Message() << scene.name << " at " << width << " x " << height);
      std::vector<uint8_t> original;
      std::vector<uint8_t> ng;
      int sameGround = 0;
      int secondDiffers = 0;
      int32_t w = 0;
      const SceneResult result =
          DrawWorldScene(scene, width, height, false, [&](const WorldPassView& view, TmapCache*) {
            StillWater();
            w = ViewPort.ViewWidth;
            auto first = std::make_unique<GameRenderOriginal>();
            first->DrawTerrainAndParticles_3C080(view);
            original = ViewRows();
            FillView(kFill);
            auto second = std::make_unique<GameRenderNG>();
            second->DrawTerrainAndParticles_3C080(view);
            ng = ViewRows();
            for (std::size_t i = 0; i < first->VertexGrid.size(); ++i) {
              const GridVertex& a = first->VertexGrid[i];
              const GridVertex& b = second->VertexGrid[i];
              if (a.Flags & kVertexHidden) {
                continue;
              }
              sameGround += GroundOf(a) == GroundOf(b);
              EXPECT_EQ(GroundOf(a), GroundOf(b)) << "vertex " << i;
              secondDiffers += a.SecondY != b.SecondY;
            }
          });
      EXPECT_EQ(result.damage, "");
      EXPECT_GT(sameGround, 300);
      ASSERT_EQ(original.size(), ng.size());
      const bool mirror = scene.settings.reflections && scene.view.z < 4096;
      EXPECT_EQ(secondDiffers > 0, scene.settings.reflections) << "the mirror ripples";
      if (mirror) {
        continue;
      }
      ASSERT_GT(w, 0);
      for (std::size_t p = 0; p < original.size(); ++p) {
        const bool tail = static_cast<int32_t>(p % w) >= (w & ~3);
        if (!tail || original[p] != kFill) {
          ASSERT_EQ(original[p], ng[p]) << "row " << p / w << " column " << p % w;
        }
      }
    }
  }
}

// Draws a view with a fresh renderer of either kind; its grid.
template <class Renderer>
std::vector<GridVertex> DrawnGrid(const WorldPassView& view) {
  auto renderer = std::make_unique<Renderer>();
  renderer->DrawTerrainAndParticles_3C080(view);
  return {renderer->VertexGrid.begin(), renderer->VertexGrid.end()};
}

std::vector<GridVertex> DrawnGrid(bool ng, const WorldPassView& view) {
  return ng ? DrawnGrid<GameRenderNG>(view) : DrawnGrid<GameRenderOriginal>(view);
}

// Without sky the 1995 pass clears 4 x (W >> 2) bytes of a row, the reworked one all of it.
TEST(NgWorldPass, ClearsWholeRowsWithoutSky) {
  for (const bool ng : {false, true}) {
    SCOPED_TRACE(ng ? "NG" : "Original");
    RenderWorld world(320, 12, 40, 77);
    TerrainScene scene(32, SceneSettings{false});
    const ViewRect rect{1, 1, 318, 10};
    world.SetView(rect);
    std::memset(MapHeightPlane, 255, sizeof MapHeightPlane);  // the land far above the eye
    DrawnGrid(ng, WorldPassView{0x8000, 0x8000, 0, 100, 0, 0, 146});
    EXPECT_EQ(world.At(1, 1), 254);
    EXPECT_EQ(world.At(316, 10), 254);
    EXPECT_EQ(world.At(317, 1), ng ? 254 : 77);
    EXPECT_EQ(world.At(318, 10), ng ? 254 : 77);
    EXPECT_EQ(world.Damage(&rect, nullptr, 77), "");
  }
}

// A flat map of height byte 100 whose cell row F = 0x80 lies on grid row 9 of an eye at
// y = 0x88xx looking along decreasing y: vertex (9, 23) sits 1,024 to the side and 2,048
// ahead, well inside the fade. At F = 0x80 the row wave's angle is 64 x turn (32 x turn in
// caves), so turn 0 gives a ripple of 0, the quarter circle 65,536 and three quarters the
// square of the negative crest, 65,536 again.
constexpr WorldPassView kRippleView{0x8000, 0x8800, 0, 2000, 0, 0, 146};
constexpr int kRippleRow = 9;
constexpr int kRippleColumn = 23;

struct RippleCase {
  const char* name;
  SceneSettings settings;
  uint8_t terrain;
  uint8_t tile;
  uint8_t shade;
  uint32_t turn;
  int32_t w;            // the ripple the turn gives
  int32_t heightShift;  // the ground lies w >> heightShift lower; 0: no height ripple
  bool shadeRipple;     // the shade rises by 8 w
};

TEST(NgWorldPass, RippleIsTheSquareOfTheRowWaveWhereThe1995TestsLetItRipple) {
  const SceneSettings plain{false};
  const SceneSettings reflection{false, true};
  const SceneSettings cave{false, false, false, false, true, 2};
  const RippleCase cases[] = {
      {"plain water at turn 0", plain, kWaterBit, 5, 40, 0, 0, 10, true},
      {"plain water at the quarter circle", plain, kWaterBit, 5, 40, 8, 65536, 10, true},
      {"plain water at three quarters", plain, kWaterBit, 5, 40, 24, 65536, 10, true},
      // The plain variant keeps the 1995 tests: no shade ripple from shade 56 on, land still.
      {"plain water of shade 56", plain, kWaterBit, 5, 56, 8, 65536, 10, false},
      {"plain land", plain, 0, 5, 40, 8, 65536, 0, false},
      {"reflection water", reflection, kWaterBit, 0, 40, 8, 65536, 0, false},
      {"cave tile 0 at the quarter circle", cave, 0, 0, 40, 16, 65536, 13, true},
      {"cave tile 0 of shade 56", cave, 0, 0, 56, 16, 65536, 13, false},
      {"cave tile 5", cave, 0, 5, 40, 16, 65536, 0, false},
  };
  RenderWorld world(640, 480);
  TerrainScene scene(32, plain);
  for (const RippleCase& c : cases) {
    SCOPED_TRACE(c.name);
    SceneSettings settings = c.settings;
    settings.turn = c.turn;
    scene.Apply(settings);
    std::memset(MapHeightPlane, 100, sizeof MapHeightPlane);
    std::memset(MapShadePlane, c.shade, sizeof MapShadePlane);
    std::memset(MapTerrainPlane, c.terrain, sizeof MapTerrainPlane);
    std::memset(MapTilePlane, c.tile, sizeof MapTilePlane);
    std::memset(MapLimitPlane, 200, kMapCells);
    const GridVertex v =
        DrawnGrid<GameRenderNG>(kRippleView)[kRippleRow * kColumns + kRippleColumn];
    ASSERT_EQ(v.CameraX, 1024);
    ASSERT_EQ(v.Depth, 2048);
    const int32_t drop = c.heightShift != 0 ? c.w >> c.heightShift : 0;
    EXPECT_EQ(v.GroundHeight, 100 * 32 - 2000 - drop);
    EXPECT_EQ(v.Shade, c.shade * 65536 + 32768 + (c.shadeRipple ? 8 * c.w : 0));
  }
}

// With reflections the 1995 ground ripples on water and its mirror image everywhere; the
// reworked ground stays still (its shade too) while its mirror ripples by the squared row
// wave: h x (32,768 + w / 16) / 1,024 below the water line.
TEST(NgWorldPass, ReflectionsKeepTheGroundStillAndRippleTheMirror) {
  RenderWorld world(640, 480);
  TerrainScene scene(32, SceneSettings{false, true});
  for (const bool ng : {false, true}) {
    SCOPED_TRACE(ng ? "NG" : "Original");
    std::memset(MapHeightPlane, 100, sizeof MapHeightPlane);
    std::memset(MapShadePlane, 40, sizeof MapShadePlane);
    std::memset(MapTerrainPlane, kWaterBit, sizeof MapTerrainPlane);
    std::memset(MapTilePlane, 0, sizeof MapTilePlane);
    std::vector<GridVertex> samples;
    for (uint32_t turn = 0; turn < 32; ++turn) {
      SceneSettings settings{false, true};
      settings.turn = turn;
      scene.Apply(settings);
      samples.push_back(DrawnGrid(ng, kRippleView)[kRippleRow * kColumns + kRippleColumn]);
    }
    bool groundMoved = false;
    bool mirrorMoved = false;
    for (const GridVertex& v : samples) {
      groundMoved |= v.GroundHeight != samples[0].GroundHeight || v.Shade != samples[0].Shade;
      mirrorMoved |= v.SecondHeight != samples[0].SecondHeight;
    }
    EXPECT_EQ(groundMoved, !ng);
    EXPECT_TRUE(mirrorMoved);
    if (ng) {
      EXPECT_EQ(samples[0].GroundHeight, 100 * 32 - 2000);
      EXPECT_EQ(samples[0].Shade, 40 * 65536 + 32768);
      EXPECT_EQ(samples[0].SecondHeight, -100 * 32 - 2000) << "w = 0 at turn 0";
      EXPECT_EQ(samples[8].SecondHeight, -100 * 36 - 2000) << "w = 65,536 at the quarter circle";
    }
  }
}

// DrawWorld of the reworked renderer draws through its own pass: the sky above and, with the
// water still, the terrain of the 1995 renderer's DrawWorld below.
TEST(NgWorldPass, DrawWorldDrawsSkyAndTerrain) {
  RenderWorld world(320, 200, 40, kFill);
  TerrainScene scene(32);
  scene.PaintAnalyticTerrain();
  StillWater();
  std::make_unique<GameRenderOriginal>()->DrawWorld(0x8080, 0x8080, 300, 3700, 40, 0, 146);
  const std::vector<uint8_t> original = ViewRows();
  FillView(kFill);
  std::make_unique<GameRenderNG>()->DrawWorld(0x8080, 0x8080, 300, 3700, 40, 0, 146);
  for (uint32_t c = 0; c < 320; ++c) {
    EXPECT_GE(world.At(c, 0), 0xE0) << "column " << c;  // the coded sky's bytes
  }
  EXPECT_EQ(ViewRows(), original);
  EXPECT_EQ(world.screen().GuardDamage(), "");
}

}  // namespace
