// The sky of the 1995 and the reworked renderer: every pixel's texel against a 64-bit model
// of the mapping, and the listed edge cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/game_render.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/data/level_textures.h"
#include "tests/support/render_world.h"
#include "tests/support/terrain_scene.h"

namespace {

int32_t Wrap32(int64_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// The texel (u, v) that pixel (column, row) shows, by the closed form of the mapping.
struct SkyModel {
  int32_t side;
  bool scaledSteps;
  int32_t width;
  ViewProjectionRecord projection;
  uint16_t viewYaw;
  uint16_t roll;

  std::pair<int32_t, int32_t> Texel(int32_t column, int32_t row) const {
    const int64_t sine = SineTable[roll & 2047];
    const int64_t cosine = SineTable[(roll & 2047) + 512];
    const int64_t du = scaledSteps ? side * cosine / width : (cosine << 8) / width;
    const int64_t dv = scaledSteps ? side * sine / width : (sine << 8) / width;
    const ViewProjectionRecord& p = projection;
    const int64_t cx = (Wrap32(-int64_t{p.PitchOffset} * p.SinRoll) >> 16) + p.CentreX;
    const int64_t cy = p.HalfViewHeight - (Wrap32(int64_t{p.CosRoll} * p.PitchOffset) >> 16);
    const int32_t u0 =
        Wrap32(int64_t{viewYaw} * 32768 * (side / 256) - cx * du + cy * dv - row * dv);
    const int32_t v0 = Wrap32(-(cy * du + cx * dv) + row * du);
    const int64_t k = column == 0 ? 0 : column - 1;
    const int64_t u = (u0 >> 16) + ((k * du) >> 16);
    const int64_t v = (v0 >> 16) + ((k * dv) >> 16);
    return {static_cast<int32_t>(u & (side - 1)), static_cast<int32_t>(v & (side - 1))};
  }
};

class SkyTest : public ::testing::Test {
 protected:
  template <class Renderer>
  void DrawSky(Renderer& renderer, uint16_t width, uint16_t height, uint16_t viewYaw, int16_t pitch,
               uint16_t roll) {
    Project(renderer, width, height, viewYaw, pitch, roll);
    renderer.DrawSky(roll);
  }
  // The view and the projection the world pass would set before its sky.
  template <class Renderer>
  void Project(Renderer& renderer, uint16_t width, uint16_t height, uint16_t viewYaw, int16_t pitch,
               uint16_t roll) {
    world_.SetView(ViewRect{0, 0, width, height});
    ViewProjectionRecord& p = renderer.ViewProjection;
    p.HalfViewHeight = height >> 1;
    p.CentreX = width >> 1;
    p.PitchOffset = (width * pitch) >> 8;
    p.CosRoll = SineTable[(roll & 2047) + 512];
    p.SinRoll = SineTable[roll & 2047];
    renderer.Pass.ViewYaw = viewYaw;
  }
  // The reworked world pass with the sky on, which draws the sky through a call of its own,
  // over land far above the eye: the view shows nothing but the sky.
  void DrawNgWorldPass(GameRenderNG& renderer, uint16_t width, uint16_t height, uint16_t roll) {
    world_.SetView(ViewRect{0, 0, width, height});
    std::memset(MapHeightPlane, 255, sizeof MapHeightPlane);
    renderer.DrawTerrainAndParticles_3C080(WorldPassView{0x8000, 0x8000, 0, 100, 0, roll, 146});
  }

  RenderWorld world_{640, 480, 40, 0x5A};
  TerrainScene scene_{32};
};

// Draws the sky four times, with bytes u & 255, u >> 2, v & 255, v >> 2, and compares every
// written pixel with the model.
TEST_F(SkyTest, EveryPixelShowsTheModelsTexel) {
  struct Style {
    const char* name;
    bool ng;
    uint8_t blockSize;
    int32_t side;
    bool scaled;
  };
  const Style styles[] = {{"Original 32", false, 32, 256, false},
                          {"NG 32", true, 32, 256, true},
                          {"Original 128 (mend)", false, 128, 1024, true},
                          {"NG 128", true, 128, 1024, true}};
  uint8_t (*const coders[4])(int, int) = {[](int u, int) { return static_cast<uint8_t>(u); },
                                          [](int u, int) { return static_cast<uint8_t>(u >> 2); },
                                          [](int, int v) { return static_cast<uint8_t>(v); },
                                          [](int, int v) { return static_cast<uint8_t>(v >> 2); }};
  auto original = std::make_unique<GameRenderOriginal>();
  auto ng = std::make_unique<GameRenderNG>();
  struct View {
    uint16_t width, height;
    int16_t pitch;
  };
  for (const Style& style : styles) {
    BlockSize = style.blockSize;
    for (const View view : {View{320, 200, 30}, View{172, 61, -90}, View{640, 480, 0}}) {
      for (const uint16_t roll : {0, 100, 300, 600, 900, 1100, 1400, 1700, 1900, 2047}) {
        const uint16_t yaw = static_cast<uint16_t>(roll * 7 % 2048);
        std::vector<uint8_t> bytes(4 * 480 * 640);
        auto at = [&](int pass, int r, int c) -> uint8_t& {
          return bytes[(pass * 480 + r) * 640 + c];
        };
        for (int pass = 0; pass < 4; ++pass) {
          scene_.UseSky(style.side, coders[pass]);
          if (style.ng) {
            DrawSky(*ng, view.width, view.height, yaw, view.pitch, roll);
          } else {
            DrawSky(*original, view.width, view.height, yaw, view.pitch, roll);
          }
          for (int r = 0; r < view.height; ++r) {
            std::memcpy(&at(pass, r, 0), &world_.At(0, r), view.width);
          }
        }
        const SkyModel model{style.side, style.scaled,
                             view.width, style.ng ? ng->ViewProjection : original->ViewProjection,
                             yaw,        roll};
        for (int r = 0; r < view.height; ++r) {
          for (int c = 0; c < view.width; ++c) {
            const auto [u, v] = model.Texel(c, r);
            ASSERT_TRUE(at(0, r, c) == (u & 255) && at(1, r, c) == (u >> 2) &&
                        at(2, r, c) == (v & 255) && at(3, r, c) == (v >> 2))
                << style.name << " roll " << roll << " view " << view.width << " pixel " << c
                << ", " << r;
          }
        }
      }
    }
  }
}

TEST_F(SkyTest, EdgeCasesOfTheMapping) {
  auto original = std::make_unique<GameRenderOriginal>();
  scene_.UseSky(256, [](int u, int) { return static_cast<uint8_t>(u); });
  // Width 256 at roll 0 steps one texel per pixel; pixels 0 and 1 share a texel, and a start
  // texel of 255 stays 255 (yaw 766: 383 - 128).
  DrawSky(*original, 256, 8, 766, 0, 0);
  EXPECT_EQ(world_.At(0, 0), 255);
  EXPECT_EQ(world_.At(1, 0), 255);
  EXPECT_EQ(world_.At(2, 0), 0);
  EXPECT_EQ(world_.At(3, 0), 1);
  EXPECT_EQ(world_.At(255, 7), 253);

  // The yaw moves the image by ViewYaw / 2 texels at 256, 2 ViewYaw at 1,024.
  DrawSky(*original, 256, 8, 0, 0, 0);
  const uint8_t atYaw0 = world_.At(0, 0);
  DrawSky(*original, 256, 8, 100, 0, 0);
  EXPECT_EQ(static_cast<uint8_t>(world_.At(0, 0) - atYaw0), 50);
  BlockSize = 128;
  scene_.UseSky(1024, [](int u, int) { return static_cast<uint8_t>(u); });
  DrawSky(*original, 256, 8, 0, 0, 0);
  const uint8_t wideYaw0 = world_.At(0, 0);
  DrawSky(*original, 256, 8, 100, 0, 0);
  EXPECT_EQ(static_cast<uint8_t>(world_.At(0, 0) - wideYaw0), 200);
}

// kept: the 1995 sky writes groups of four pixels; the reworked one writes the whole row.
TEST_F(SkyTest, RowTailOfAWidthThatIsNoMultipleOfFour) {
  scene_.UseSky(256, [](int, int) { return uint8_t{7}; });
  auto original = std::make_unique<GameRenderOriginal>();
  DrawSky(*original, 318, 4, 0, 0, 150);
  EXPECT_EQ(world_.At(315, 3), 7);
  EXPECT_EQ(world_.At(316, 3), 0x5A);
  EXPECT_EQ(world_.At(317, 0), 0x5A);
  auto ng = std::make_unique<GameRenderNG>();
  DrawSky(*ng, 318, 4, 0, 0, 150);
  EXPECT_EQ(world_.At(316, 3), 7);
  EXPECT_EQ(world_.At(317, 0), 7);
  EXPECT_EQ(world_.screen().GuardDamage(), "");
}

// The reworked sky writes whole rows at any width, from either sky size, through the
// renderer's DrawSky and through the world pass's own call, and so does the HD renderer in
// its row shares: the last columns of a width that is no multiple of four are where a loop
// over groups of four pixels would stop.
TEST_F(SkyTest, TheReworkedSkyWritesEveryColumnAtAnyWidth) {
  enum class Drawer { NgDrawSky, NgWorldPass, HdShares };
  struct Case {
    const char* name;
    Drawer drawer;
    uint8_t blockSize;
    int32_t side;
    uint16_t width;
  };
  const Case cases[] = {
      {"NG, 256 texels, 318 wide", Drawer::NgDrawSky, 32, 256, 318},
      {"NG, 1,024 texels, 318 wide", Drawer::NgDrawSky, 128, 1024, 318},
      {"NG, 1,024 texels, 173 wide", Drawer::NgDrawSky, 128, 1024, 173},
      {"NG world pass, 256 texels, 319 wide", Drawer::NgWorldPass, 32, 256, 319},
      {"HD, 256 texels, 317 wide", Drawer::HdShares, 32, 256, 317},
      {"HD, 1,024 texels, 319 wide", Drawer::HdShares, 128, 1024, 319},
  };
  constexpr uint16_t kHeight = 6;
  constexpr uint8_t kSky = 7;
  auto ng = std::make_unique<GameRenderNG>();
  auto hd = std::make_unique<GameRenderHD>(nullptr, 0, 10.0f, 1);
  for (const Case& c : cases) {
    for (const uint16_t roll : {0, 150, 1100}) {
      SCOPED_TRACE(testing::Message() << c.name << ", roll " << roll);
      BlockSize = c.blockSize;
      scene_.UseSky(c.side, [](int, int) { return kSky; });
      for (uint16_t row = 0; row < kHeight; ++row) {
        std::memset(&world_.At(0, row), 0x5A, c.width);
      }
      switch (c.drawer) {
        case Drawer::NgDrawSky:
          DrawSky(*ng, c.width, kHeight, 0, 0, roll);
          break;
        case Drawer::NgWorldPass:
          DrawNgWorldPass(*ng, c.width, kHeight, roll);
          break;
        case Drawer::HdShares:
          Project(*hd, c.width, kHeight, 0, 0, roll);
          hd->DrawSky(roll, 0, 2);
          hd->DrawSky(roll, 1, 2);
          break;
      }
      std::string allSky;
      for (uint16_t row = 0; row < kHeight; ++row) {
        allSky += std::string(c.width, '.') + "\n";
      }
      EXPECT_EQ(world_.ViewMask(kSky), allSky) << "'#': a pixel the sky left";
      EXPECT_EQ(world_.screen().GuardDamage(), "");
    }
  }
}

}  // namespace
