// Whole frames of the Original renderer with things in the cells: golden hashes of synthetic
// scenes (shadows by day, night and cave, the reflection, a rolled view, name labels).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/render/game_render.h"
#include "engine/render/thing_sprite.h"
#include "engine/render/view_port.h"
#include "engine/shell/data/resource_table.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/output/level_palette.h"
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
    {"things_day_shadows", 0x50E1A5A8, 0xA091B6CA}, {"things_night", 0xEFAAF609, 0x60F49AB5},
    {"things_cave", 0xF2304489, 0xC0960F7F},        {"things_reflection", 0xD726E9BB, 0x83B8E75D},
    {"things_roll_150", 0x3491A285, 0x9C814892},    {"things_labels", 0x588C970F, 0xBAD5FFA3},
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

// The labelled frame over the same frame without labels: every pixel that changed holds a
// colour of a label (its box and edges, the name, the life bar and its background), and the
// labels reach across the whole view, at 320 x 200 too, where the label's place and its view
// rectangle are doubled alike and the 2D drawing halves them.
TEST(ThingScenes, LabelsChangeOnlyLabelPixelsAcrossTheView) {
  const ThingSceneFrame* labels = nullptr;
  const ThingSceneFrame* plain = nullptr;
  for (const ThingSceneFrame& frame : ThingSceneFrames()) {
    if (frame.labels) {
      labels = &frame;
    } else if (std::string(frame.name) == "things_day_shadows") {
      plain = &frame;
    }
  }
  ASSERT_NE(labels, nullptr);
  ASSERT_NE(plain, nullptr);
  struct Size {
    uint32_t width, height;
  };
  for (const Size size : {Size{320, 200}, Size{640, 480}}) {
    SCOPED_TRACE(size.width);
    std::set<uint8_t> labelColours;
    const auto draw = [&](const ThingSceneFrame& frame) {
      std::vector<uint8_t> view;
      DrawThingSceneFrame(
          frame, size.width, size.height, [&](const WorldPassView& v, TmapCache* tmaps) {
            auto renderer = std::make_unique<GameRenderOriginal>();
            renderer->Tmaps = tmaps;
            renderer->DrawTerrainAndParticles_3C080(v);
            for (uint32_t r = 0; r < ViewPort.ViewHeight; ++r) {
              const uint8_t* row = ViewPort.Row(static_cast<int32_t>(r));
              view.insert(view.end(), row, row + ViewPort.ViewWidth);
            }
            const LabelFrameColours& day = kMapTypeFrameColours[0];
            labelColours = {day.box, day.light, day.dark, PlayerColourTable[PlayerColourRow(2) * 3],
                            ColourData != nullptr ? ColourData[0] : uint8_t{0}};
          });
      return view;
    };
    const std::vector<uint8_t> without = draw(*plain);
    const std::vector<uint8_t> with = draw(*labels);
    ASSERT_EQ(with.size(), without.size());
    int changed = 0;
    uint32_t rightmost = 0;
    for (std::size_t i = 0; i < with.size(); ++i) {
      if (with[i] != without[i]) {
        ++changed;
        rightmost = std::max(rightmost, static_cast<uint32_t>(i % size.width));
        ASSERT_EQ(labelColours.count(with[i]), 1u) << "pixel " << i << " colour " << int{with[i]};
      }
    }
    EXPECT_GT(changed, 0);
    EXPECT_GT(rightmost, size.width / 2) << "a label in the right half of the view";
  }
}

}  // namespace
