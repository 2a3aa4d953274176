// Whole frames of the Original renderer with things in the cells: golden hashes of synthetic
// scenes (shadows by day, night and cave, the reflection, a rolled view, name labels).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render/game_render.h"
#include "tests/support/render_scenes.h"

namespace {

uint32_t DrawThingFrame(const ThingSceneFrame& frame, uint32_t width, uint32_t height) {
  return DrawThingSceneFrame(frame, width, height,
                             [](const WorldPassView& view, TmapCache* tmaps) {
                               auto renderer = std::make_unique<GameRenderOriginal>();
                               renderer->Tmaps = tmaps;
                               renderer->DrawTerrainAndParticles_3C080(view);
                             })
      .crc;
}

// Regenerate only on purpose (VELKOR_PRINT_GOLDEN=1 prints the table), and say why in the
// commit.
struct Golden {
  const char* name;
  uint32_t crc320;
  uint32_t crc640;
};
constexpr Golden kGolden[] = {
    {"things_day_shadows", 0xF6E38A2A, 0x1BD61581}, {"things_night", 0xD4820BA9, 0xA91A3712},
    {"things_cave", 0x26BD9296, 0xF9AAB0CC},        {"things_reflection", 0x4A20D771, 0xCF2E9C08},
    {"things_roll_150", 0x988744A4, 0x9B2F2D45},    {"things_labels", 0xF6E38A2A, 0xC3B387E0},
};

TEST(ThingScenes, GoldenHashes) {
  const bool print = std::getenv("VELKOR_PRINT_GOLDEN") != nullptr;
  for (const ThingSceneFrame& frame : ThingSceneFrames()) {
    const uint32_t small = DrawThingFrame(frame, 320, 200);
    const uint32_t large = DrawThingFrame(frame, 640, 480);
    EXPECT_EQ(small, DrawThingFrame(frame, 320, 200)) << frame.name << " drawn twice";
    if (print) {
      std::printf("    {\"%s\", 0x%08X, 0x%08X},\n", frame.name, small, large);
      continue;
    }
    const Golden* golden = nullptr;
    for (const Golden& g : kGolden) {
      if (std::string(g.name) == frame.name) {
        golden = &g;
      }
    }
    ASSERT_NE(golden, nullptr) << frame.name;
    EXPECT_EQ(small, golden->crc320) << frame.name << " at 320 x 200";
    EXPECT_EQ(large, golden->crc640) << frame.name << " at 640 x 480";
  }
}

}  // namespace
