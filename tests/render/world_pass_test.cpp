// The world pass's set-up and vertex grid: projection values, quadrants, distances, the
// ripple, the background, and vertices anchored to their map cells in every direction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/game_render.h"
#include "engine/render/terrain_textures.h"
#include "engine/shell/core/map_planes.h"
#include "tests/support/render_world.h"
#include "tests/support/terrain_scene.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kColumns = 40;

class WorldPassTest : public ::testing::Test {
 protected:
  void Draw(const WorldPassView& view) {
    renderer_->TerrainSpy = &spy_;
    renderer_->DrawTerrainAndParticles_3C080(view);
  }
  const GridVertex& Vertex(int row, int column) const {
    return renderer_->VertexGrid[row * kColumns + column];
  }
  void FlatMap(uint8_t height, uint8_t shade) {
    std::memset(MapHeightPlane, height, sizeof MapHeightPlane);
    std::memset(MapShadePlane, shade, sizeof MapShadePlane);
  }

  RenderWorld world_{640, 480};
  TerrainScene scene_{32, SceneSettings{false}};
  std::unique_ptr<GameRenderOriginal> renderer_ = std::make_unique<GameRenderOriginal>();
  TerrainSpyOutput spy_;
};

TEST_F(WorldPassTest, ProjectionValuesOfA640By480View) {
  Draw(WorldPassView{0x8000, 0x8000, 0, 1000, 40, 0, 146});
  const ViewProjectionRecord& p = renderer_->ViewProjection;
  EXPECT_EQ(p.FocalScale, 399);  // isqrt 800 x 146 x 7 >> 11
  EXPECT_EQ(p.HalfViewHeight, 240);
  EXPECT_EQ(p.CentreX, 320);
  EXPECT_EQ(p.PitchOffset, 100);
  EXPECT_EQ(p.EyeZ, 1000);
  EXPECT_EQ(p.CosRoll, 65536);
  EXPECT_EQ(p.FadeRange, 8912896);
  // kept: a negative fov's product is shifted logically into a huge scale.
  Draw(WorldPassView{0x8000, 0x8000, 0, 1000, 0, 0, -1});
  EXPECT_EQ(renderer_->ViewProjection.FocalScale, static_cast<int32_t>((0u - 5600u) >> 11));
}

// The products with the focal scale are 32-bit and wrap: at fov -32 the scale is 2,097,064,
// so a point 1,280 to the side, the ground 2,236 below the eye and a ceiling 4,164 above it
// all overflow. Vertex (2, 19) lies straight ahead at depth 300, (2, 24) 1,280 to its right;
// at roll 0 the projection keeps the low 16 bits of each quotient.
TEST_F(WorldPassTest, FocalScaleProductsWrapAt32Bits) {
  scene_.Apply(SceneSettings{false, false, false, false, true, 2});  // cave: ground and ceiling
  FlatMap(0, 30);
  std::memset(MapTilePlane, 5, sizeof MapTilePlane);  // cave tile 0 would ripple
  std::memset(MapLimitPlane, 200, kMapCells);
  Draw(WorldPassView{0x8000, 0x8000 + 44, 0, 2236, 4, 0, -32});
  ASSERT_EQ(renderer_->ViewProjection.FocalScale, 2097064);
  ASSERT_EQ(renderer_->ViewProjection.PitchOffset, 10);
  ASSERT_EQ(Vertex(2, 24).CameraX, 1280);
  ASSERT_EQ(Vertex(2, 24).Depth, 300);
  ASSERT_EQ(Vertex(2, 19).CameraX, 0);
  // 1,280 x 2,097,064 wraps to -1,610,725,376; / 300 = -5,369,084, low 16 bits 4,868.
  EXPECT_EQ(Vertex(2, 24).GroundX, 320 + 4868);
  // -2,236 x 2,097,064 wraps to -394,067,808; / 300 + 10 = -1,313,549, low 16 bits -2,829.
  EXPECT_EQ(Vertex(2, 19).GroundY, 240 + 2829);
  // 4,164 x 2,097,064 wraps to 142,239,904; / 300 + 10 = 474,143, low 16 bits 15,391.
  EXPECT_EQ(Vertex(2, 19).SecondY, 240 - 15391);
}

// On flat ground at eye height every visible vertex lies on the horizon row.
TEST_F(WorldPassTest, HorizonLiesAtHalfHeightLessThePitchOffset) {
  FlatMap(40, 30);
  for (const int16_t pitch : {-40, 0, 40}) {
    Draw(WorldPassView{0x8080, 0x8080, 100, 40 * 32, pitch, 0, 146});
    const int32_t horizon = 240 - renderer_->ViewProjection.PitchOffset;
    for (const GridVertex& v : renderer_->VertexGrid) {
      if (!(v.Flags & kVertexHidden)) {
        ASSERT_EQ(v.GroundY, horizon) << "pitch " << pitch;
      }
    }
  }
}

TEST_F(WorldPassTest, YawChoosesTheQuadrant) {
  struct Case {
    uint16_t yaw;
    uint8_t quadrant;
  };
  for (const Case c : {Case{0, 0}, Case{255, 0}, Case{256, 1}, Case{767, 1}, Case{768, 2},
                       Case{1280, 3}, Case{1792, 0}, Case{2047, 0}}) {
    Draw(WorldPassView{0x8000, 0x8000, c.yaw, 2000, 0, 0, 146});
    EXPECT_EQ(Vertex(10, 19).UvRow, c.quadrant)
        << "yaw " << c.yaw;  // terrain byte 0: orientation 0
  }
}

// At fx = fy = 0 and yaw 0 the distances of the fade and the far limit fall on vertices.
TEST_F(WorldPassTest, FadeAndFarLimitAtTheirExactDistances) {
  FlatMap(10, 40);
  Draw(WorldPassView{0x8000, 0x8000, 0, 2000, 0, 0, 146});
  const int32_t fullShade = ((40 * 256 + 128) << 5) << 3;
  EXPECT_EQ(Vertex(16, 19).Shade, fullShade) << "FadeStart2 keeps the full shade";
  EXPECT_EQ(Vertex(20, 19).Shade, 0) << "FadeEnd2 gives shade 0";
  EXPECT_LT(Vertex(18, 19).Shade, fullShade);
  EXPECT_GT(Vertex(18, 19).Shade, 0);
  EXPECT_TRUE(Vertex(17, 31).Flags & kVertexHidden) << "3,072^2 + 4,096^2 is FarLimit2";
  EXPECT_FALSE(Vertex(17, 30).Flags & kVertexHidden);
  EXPECT_TRUE(Vertex(0, 19).Flags & kVertexHidden) << "depth -256";

  Draw(WorldPassView{0x8000, 0x8001, 0, 2000, 0, 0, 146});
  ASSERT_FALSE(Vertex(0, 20).Flags & kVertexHidden) << "depth -255";
  EXPECT_EQ(Vertex(0, 20).GroundX, 320 + 256 * 399 / 128) << "projected with D = 128";
}

// Every visible vertex sits at a map cell corner: turning its view coordinates back into the
// world gives the corner whose height it holds, in every direction and across the map edge.
TEST_F(WorldPassTest, VerticesHoldTheHeightsOfTheirWorldCorners) {
  for (int y = 0; y < kMapSide; ++y) {
    for (int x = 0; x < kMapSide; ++x) {
      MapHeightPlane[y * kMapSide + x] = static_cast<uint8_t>(x * 7 + y * 13);
    }
  }
  const uint16_t positions[][2] = {{0x8040, 0x80C0}, {0x0120, 0xFE90}, {0xFF10, 0x0005}};
  for (const auto& position : positions) {
    for (uint16_t yaw = 0; yaw < 2048; yaw += 97) {
      Draw(WorldPassView{position[0], position[1], yaw, 3000, 0, 0, 146});
      const double angle = yaw * 2 * kPi / 2048;
      const double forward[2] = {std::sin(angle), -std::cos(angle)};
      const double right[2] = {std::cos(angle), std::sin(angle)};
      int visible = 0;
      for (const GridVertex& v : renderer_->VertexGrid) {
        if (v.Flags & kVertexHidden) {
          continue;
        }
        ++visible;
        const double wx = position[0] + v.CameraX * right[0] + v.Depth * forward[0];
        const double wy = position[1] + v.CameraX * right[1] + v.Depth * forward[1];
        const int cx = static_cast<int>(std::lround(wx / 256)) & 255;
        const int cy = static_cast<int>(std::lround(wy / 256)) & 255;
        ASSERT_NEAR(wx / 256, std::round(wx / 256), 0.05) << "yaw " << yaw;
        ASSERT_EQ(v.GroundHeight, MapHeightPlane[cy * kMapSide + cx] * 32 - 3000)
            << "yaw " << yaw << " corner " << cx << ", " << cy;
        ASSERT_EQ(v.Flags & kVertexParity, (cx + cy) & 1);
      }
      EXPECT_GT(visible, 500) << "yaw " << yaw;
    }
  }
}

// The mirror point of land at height 0, and a cave ceiling at the ground's own height, fall on
// the ground point: the second point is rolled from the same unrolled x, and its edge flags
// are the ground's.
TEST_F(WorldPassTest, SecondPointsOnTheGroundMatchItsProjection) {
  struct Case {
    SceneSettings settings;
    uint8_t height;
  };
  for (const Case& c : {Case{{false, true}, 0}, Case{{false, false, false, false, true, 2}, 40}}) {
    scene_.Apply(c.settings);
    FlatMap(c.height, 30);
    std::memset(MapLimitPlane, c.height, kMapCells);
    std::memset(MapTilePlane, 5, sizeof MapTilePlane);  // cave tile 0 would ripple
    for (const uint16_t roll : {0, 150, 700, 1900}) {
      Draw(WorldPassView{0x8040, 0x80A0, 900, 2000, 10, roll, 146});
      int visible = 0;
      for (const GridVertex& v : renderer_->VertexGrid) {
        if (v.Flags & kVertexHidden) {
          continue;
        }
        ++visible;
        ASSERT_EQ(v.SecondX, v.GroundX) << "roll " << roll;
        ASSERT_EQ(v.SecondY, v.GroundY) << "roll " << roll;
        ASSERT_EQ((v.Flags >> 5) & kGroundOffView, v.Flags & kGroundOffView) << "roll " << roll;
      }
      EXPECT_GT(visible, 500);
    }
  }
}

// Water ripples every 32 turns (64 on caves), only where the variant lets it, and lifts the
// shade only below shade byte 56.
TEST_F(WorldPassTest, RippleFollowsTheVariantAndTheTurn) {
  struct Case {
    const char* name;
    SceneSettings settings;
    uint8_t terrain;  // the water bit or none
    uint8_t tile;
    bool ripples;
    int period;
  };
  const Case cases[] = {
      {"plain water", {false}, 0x08, 5, true, 32},
      {"plain land", {false}, 0x00, 5, false, 32},
      {"reflection water", {false, true}, 0x08, 5, true, 32},
      {"cave tile 0", {false, false, false, false, true, 2}, 0x00, 0, true, 64},
      {"cave other tile", {false, false, false, false, true, 2}, 0x08, 5, false, 64},
  };
  for (const Case& c : cases) {
    for (const uint8_t shade : {55, 56}) {
      std::memset(MapHeightPlane, 100, sizeof MapHeightPlane);
      std::memset(MapShadePlane, shade, sizeof MapShadePlane);
      std::memset(MapTerrainPlane, c.terrain, sizeof MapTerrainPlane);
      std::memset(MapTilePlane, c.tile, sizeof MapTilePlane);
      std::memset(MapLimitPlane, 200, kMapCells);
      auto sample = [&](uint32_t turn) {
        SceneSettings settings = c.settings;
        settings.turn = turn;
        scene_.Apply(settings);
        Draw(WorldPassView{0x8000, 0x8000, 0, 2000, 0, 0, 146});
        return std::pair{Vertex(8, 23).GroundHeight, Vertex(8, 23).Shade};
      };
      const auto base = sample(5);
      EXPECT_EQ(sample(5 + c.period), base) << c.name;
      bool heightMoved = false;
      bool shadeMoved = false;
      for (uint32_t turn = 6; turn < 5 + static_cast<uint32_t>(c.period); ++turn) {
        const auto now = sample(turn);
        heightMoved |= now.first != base.first;
        shadeMoved |= now.second != base.second;
      }
      EXPECT_EQ(heightMoved, c.ripples) << c.name << " shade " << int{shade};
      EXPECT_EQ(shadeMoved, c.ripples && shade < 56) << c.name << " shade " << int{shade};
    }
  }
}

// The mirror image ripples on every cell, land included: for height byte h it lies
// h x (32,768 + w / 16) / 1,024 below the water line, that is 36 h at a crest of the ripple
// (w = 65,536), 32 h (as deep as the ground stands high) at a node (w = 0) and 28 h at a trough
// (w = -65,536). The ripple's factors repeat every 16 cells and move 512 angle steps in 8 turns.
// The heights name the cells: (x & 15) + 16 (y & 15).
TEST_F(WorldPassTest, MirrorDepthFollowsTheRipple) {
  for (int y = 0; y < kMapSide; ++y) {
    for (int x = 0; x < kMapSide; ++x) {
      MapHeightPlane[y * kMapSide + x] = static_cast<uint8_t>((x & 15) | (y & 15) << 4);
    }
  }
  std::memset(MapTerrainPlane, 0, sizeof MapTerrainPlane);  // land: the ground stays still
  struct Case {
    uint32_t turn;
    int cellX;  // & 15
    int cellY;
    int32_t depth;  // per unit of the height byte
  };
  const Case cases[] = {{0, 4, 4, 36}, {0, 4, 12, 28}, {0, 0, 7, 32},
                        {8, 0, 0, 36}, {8, 0, 8, 28},  {8, 4, 4, 32}};
  for (const Case& c : cases) {
    SceneSettings settings{false, true};
    settings.turn = c.turn;
    scene_.Apply(settings);
    Draw(WorldPassView{0x8000, 0x8000, 300, 2000, 0, 0, 146});
    const int32_t height = c.cellX + 16 * c.cellY;
    int found = 0;
    for (const GridVertex& v : renderer_->VertexGrid) {
      if (!(v.Flags & kVertexHidden) && v.GroundHeight + 2000 == height * 32) {
        ++found;
        ASSERT_EQ(v.SecondHeight, -height * c.depth - 2000)
            << "turn " << c.turn << " cell " << c.cellX << ", " << c.cellY;
      }
    }
    EXPECT_GT(found, 0) << "turn " << c.turn << " cell " << c.cellX << ", " << c.cellY;
  }
}

// Without sky the view is cleared to the background colour in groups of four pixels.
TEST_F(WorldPassTest, BackgroundWithoutSky) {
  struct Case {
    SceneSettings settings;
    uint8_t colour;
  };
  for (const Case& c : {Case{{false, false, false, false, false, 0}, 254},
                        Case{{false, false, false, false, false, 1}, 0},
                        Case{{true, false, false, false, true, 2}, 254}}) {
    scene_.Apply(c.settings);
    std::memset(world_.screen().data(), 77, world_.screen().size());
    world_.SetView(ViewRect{1, 1, 318, 10});
    FlatMap(255, 30);  // the terrain far above the eye leaves the view to the background
    Draw(WorldPassView{0x8000, 0x8000, 0, 100, 0, 0, 146});
    EXPECT_EQ(world_.At(1, 1), c.colour);
    EXPECT_EQ(world_.At(316, 10), c.colour);
    EXPECT_EQ(world_.At(317, 1), 77) << "kept: the last W & 3 pixels of a row";
    EXPECT_EQ(world_.At(318, 10), 77);
  }
}

// mend: an empty view draws nothing (its width would divide by zero); a view wider than the
// tables is refused.
TEST_F(WorldPassTest, EmptyAndOversizedViewsDrawNothing) {
  FlatMap(10, 30);
  for (const ViewRect rect : {ViewRect{0, 0, 0, 10}, ViewRect{0, 0, 10, 0}}) {
    world_.SetView(rect);
    Draw(WorldPassView{0x8000, 0x8000, 0, 2000, 0, 0, 146});
    EXPECT_TRUE(spy_.events.empty());
  }
  world_.SetView(ViewRect{0, 0, 641, 10});
  Draw(WorldPassView{0x8000, 0x8000, 0, 2000, 0, 0, 146});
  EXPECT_TRUE(spy_.events.empty());
  EXPECT_EQ(world_.Damage(nullptr, nullptr, 0), "");
}

// DrawWorld of the Original renderer draws through its world pass: with the sky option the
// upper rows show the sky, without it the background; the terrain below is the same.
TEST(OriginalDrawWorld, DrawsSkyAndTerrainIntoTheView) {
  RenderWorld world(320, 200, 40, 0x33);
  TerrainScene scene(32);
  scene.PaintAnalyticTerrain();
  auto renderer = std::make_unique<GameRenderOriginal>();
  renderer->DrawWorld(0x8080, 0x8080, 300, 3700, 40, 0, 146);
  std::vector<uint8_t> skyRows(world.screen().data(), world.screen().data() + 320 * 200);
  SceneSettings noSky;
  noSky.sky = false;
  scene.Apply(noSky);
  renderer = std::make_unique<GameRenderOriginal>();  // the same eye: the slope starts again
  renderer->DrawWorld(0x8080, 0x8080, 300, 3700, 40, 0, 146);
  for (uint32_t c = 0; c < 320; ++c) {
    EXPECT_GE(skyRows[c], 0xE0) << "column " << c;  // the coded sky's bytes
    EXPECT_EQ(world.At(c, 0), 254);
    EXPECT_EQ(world.At(c, 199), skyRows[199 * 320 + c]);
  }
  EXPECT_EQ(world.screen().GuardDamage(), "");
}

}  // namespace
