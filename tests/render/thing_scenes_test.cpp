// Whole frames of the Original renderer with things in the cells: golden hashes of synthetic
// scenes (shadows by day, night and cave, the reflection, a rolled view, name labels).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/game_render.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/sprite_sets.h"
#include "tests/support/sprite_book.h"
#include "tests/support/terrain_scene.h"
#include "tests/support/thing_scene.h"

namespace {

struct ThingFrame {
  const char* name;
  SceneSettings settings;
  WorldPassView view;
  bool labels = false;
};

const std::vector<ThingFrame>& Frames() {
  static const std::vector<ThingFrame> frames = {
      {"things_day_shadows", {true, false, false, true}, {0x8080, 0x8080, 300, 3700, 20, 0, 146}},
      {"things_night",
       {false, false, false, true, false, 1},
       {0x8080, 0x8080, 300, 3700, 20, 0, 146}},
      {"things_cave",
       {false, false, false, true, true, 2},
       {0x8080, 0x8080, 300, 3500, 20, 0, 146}},
      {"things_reflection", {true, true, false, true}, {0x8080, 0x8080, 300, 3700, 60, 0, 146}},
      {"things_roll_150", {true, false, false, true}, {0x8080, 0x8080, 300, 3700, 20, 150, 146}},
      {"things_labels", {true, false, false, true}, {0x8080, 0x8080, 300, 3700, 20, 0, 146}, true},
  };
  return frames;
}

// 40 things of five sprite kinds in the cells ahead of the eye, two of them wizards.
uint32_t DrawThingFrame(const ThingFrame& frame, uint32_t width, uint32_t height) {
  ThingScene things(frame.settings.mapType == 0 ? LevelKind::Day : LevelKind::Night, width, height);
  TerrainScene terrain(32, frame.settings);
  terrain.PaintAnalyticTerrain();
  if (std::getenv("VELKOR_THING_PNG") != nullptr) {
    TerrainScene::InstallViewableColourTable();
  }
  SpriteBook glyphs;
  for (int c = 0; c < 256; ++c) {
    glyphs.Solid(c + 1, 8, 10);
  }
  SpriteDescriptor* const savedFont = CurrentFont;
  const uint16_t savedMode = ScreenMode;
  CurrentFont = glyphs.data();
  ScreenMode = 8;
  ViewWindow = {0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)};
  WizardNamesOff = frame.labels ? 0 : 1;
  std::strcpy(D41A0_0.array_0x2BDE[2].WizardName_0x39f_2BFA_12157, "Oswin");
  WizardRecord owner{};
  owner.playerColorIndex_0x38_56 = 2;
  const uint8_t kinds[5] = {0, 17, 19, 21, 22};
  for (uint16_t r = 1; r <= 5; ++r) {
    things.SetRecord(r, static_cast<uint16_t>(20 * r), kinds[r - 1],
                     static_cast<uint16_t>(120 + 40 * r));
  }
  for (uint16_t i = 1; i <= 40; ++i) {
    const auto cx = static_cast<uint8_t>(0x80 + (i * 7) % 13 - 6);
    const auto cy = static_cast<uint8_t>(0x80 - 2 - (i * 5) % 9);
    const int cell = cy * kMapSide + cx;
    Thing& t = ThingAt(i);
    t = Thing{};
    t.array_0x4C_76 = {static_cast<uint16_t>(cx * 256 + (i * 37) % 256),
                       static_cast<uint16_t>(cy * 256 + (i * 91) % 256),
                       static_cast<uint16_t>(MapHeightPlane[cell] * 32)};
    t.word_0x5A_90 = static_cast<uint16_t>(1 + i % 5);
    t.word_0x1C_28 = static_cast<uint16_t>(i * 211);
    if (i % 3 == 0) {
      t.struct_byte_0xc_12_15 = 0x4000u << 16;  // reports its drawing
    }
    if (i % 10 == 1) {
      t.type_0x3F_63 = 3;
      t.dword_0xA4_164x = &owner;
      t.dword_0x4 = 100;
      t.dword_0x8 = 60;
    }
    t.word_0x16_22 = MapThingIndexPlane[cell];
    MapThingIndexPlane[cell] = i;
  }
  auto renderer = std::make_unique<GameRenderOriginal>();
  renderer->Tmaps = &things.cache();
  renderer->DrawTerrainAndParticles_3C080(frame.view);
  if (std::getenv("VELKOR_THING_PNG") != nullptr) {
    WriteViewPng(std::string(frame.name) + "_" + std::to_string(width));
  }
  uLong crc = crc32(0, nullptr, 0);
  for (uint32_t r = 0; r < ViewPort.ViewHeight; ++r) {
    crc = crc32(crc, ViewPort.Row(static_cast<int32_t>(r)), ViewPort.ViewWidth);
  }
  for (uint16_t i = 1; i <= 40; ++i) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(&ThingAt(i).word_0x2A_42), 2);
  }
  CurrentFont = savedFont;
  ScreenMode = savedMode;
  WizardNamesOff = 0;
  return static_cast<uint32_t>(crc);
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
  for (const ThingFrame& frame : Frames()) {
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
