/*
 * Builds the golden world and thing scenes, hands each to the caller's pass, and sums the view
 * into a CRC-32. DrawWorldScene makes a RenderWorld filled with 0x33, paints the analytic terrain,
 * runs the pass with no tmap cache, then reports the CRC and any damage outside the view.
 * DrawThingSceneFrame also links things into the MapThingIndexPlane cells ahead of the eye and
 * swaps in a solid-glyph font and a screen mode for the labels. It puts the font, the mode and
 * WizardNamesOff back after summing.
 */
#include "tests/support/render_scenes.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "engine/render/view_port.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/sprite_sets.h"
#include "tests/support/render_world.h"
#include "tests/support/sprite_book.h"
#include "tests/support/thing_scene.h"

// Built on the first call and returned by reference, so every test sees the same scenes in the
// same order.
const std::vector<WorldScene>& WorldScenes() {
  static const std::vector<WorldScene> scenes = {
      {"day_yaw_0", {}, {0x8080, 0x8080, 0, 3700, 0, 0, 146}},
      {"day_yaw_600", {}, {0x8080, 0x8080, 600, 3700, 0, 0, 146}},
      {"day_yaw_1100", {}, {0x8080, 0x8080, 1100, 3700, 0, 0, 146}},
      {"day_yaw_1700", {}, {0x8080, 0x8080, 1700, 3700, 0, 0, 146}},
      {"roll_150", {}, {0x8080, 0x8080, 300, 3700, 0, 150, 146}},
      {"roll_1024", {}, {0x8080, 0x8080, 300, 3700, 0, 1024, 146}},
      {"pitch_60", {}, {0x8080, 0x8080, 300, 3700, 60, 0, 146}},
      {"pitch_minus_60", {}, {0x8080, 0x8080, 300, 3700, -60, 0, 146}},
      {"view_size_30", {}, {0x8080, 0x8080, 300, 3700, 0, 0, 146}, 30},
      {"night_without_sky",
       {false, false, false, false, false, 1},
       {0x8080, 0x8080, 900, 3700, 0, 0, 146}},
      {"reflection_eye_4095", {true, true}, {0x7040, 0x9020, 200, 4095, 70, 40, 146}},
      {"reflection_eye_4096", {true, true}, {0x7040, 0x9020, 200, 4096, 70, 40, 146}},
      {"flat_shading", {true, true, true}, {0x8080, 0x8080, 1300, 3700, 0, 0, 146}},
      {"cave", {false, false, false, false, true, 2}, {0x8080, 0x8080, 500, 3500, 0, 0, 146}},
      {"map_edge_wrap", {}, {0x0040, 0xFF80, 1500, 3700, -20, 0, 146}},
      // The products with the focal scale wrap at 32 bits, and the whole image shows it.
      {"fov_minus_32", {}, {0x7040, 0x9020, 0, 2236, 4, 0, -32}},
  };
  return scenes;
}

const std::vector<ThingSceneFrame>& ThingSceneFrames() {
  static const std::vector<ThingSceneFrame> frames = {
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

// Only ViewWidth bytes of each of the ViewHeight rows are summed, so pixels outside the view never
// reach the CRC. A 0 x 0 view gives crc32's starting value of 0.
uint32_t ViewCrc() {
  uLong crc = crc32(0, nullptr, 0);
  for (uint32_t r = 0; r < ViewPort.ViewHeight; ++r) {
    crc = crc32(crc, ViewPort.Row(static_cast<int32_t>(r)), ViewPort.ViewWidth);
  }
  return static_cast<uint32_t>(crc);
}

SceneResult DrawWorldScene(const WorldScene& scene, uint32_t width, uint32_t height, bool viewable,
                           const ScenePass& pass) {
  // The world comes first: its constructor clears renderer globals such as MapHeightPlane and
  // D41A0_0, which would wipe anything set up before it.
  RenderWorld world(width, height, scene.viewSize, 0x33);
  TerrainScene terrain(32, scene.settings);
  if (viewable) {
    TerrainScene::InstallViewableColourTable();
  }
  terrain.PaintAnalyticTerrain();
  pass(scene.view, nullptr);
  SceneResult result;
  // The view is read back after the pass, so damage is judged against wherever the pass left the
  // view. A null second view means the whole second buffer must still hold 0x33.
  const ViewRect view = world.view();
  result.damage = world.Damage(&view, nullptr, 0x33);
  result.crc = ViewCrc();
  if (viewable) {
    // For example "day_yaw_0_640" for a 640-wide screen.
    WriteViewPng(std::string(scene.name) + "_" + std::to_string(width));
  }
  return result;
}

SceneResult DrawThingSceneFrame(const ThingSceneFrame& frame, uint32_t width, uint32_t height,
                                const ScenePass& pass) {
  // Map type 0 gives a day level, and every other type gives a night level, the cave scene with
  // map type 2 included.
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
  // The font and screen mode are process globals the next test would inherit, so they are saved
  // here and restored before returning.
  SpriteDescriptor* const savedFont = CurrentFont;
  const uint16_t savedMode = ScreenMode;
  CurrentFont = glyphs.data();
  // The 320 x 200 screen is the low-resolution mode: the 2D drawing (the labels) takes
  // coordinates of twice the size and halves them.
  const bool lowRes = width == 320 && height == 200;
  ScreenMode = lowRes ? 1 : 8;
  // Set to 0 when the frame asks for labels. It is reset to 0 at the end, not to an earlier value.
  WizardNamesOff = frame.labels ? 0 : 1;
  std::strcpy(D41A0_0.array_0x2BDE[2].WizardName_0x39f_2BFA_12157, "Oswin");
  // Lives on this stack frame, and the wizard things point at it, so the pass must run before this
  // function returns.
  WizardRecord owner{};
  owner.playerColorIndex_0x38_56 = 2;
  const uint8_t kinds[5] = {0, 17, 19, 21, 22};
  // Five records, r = 1..5. For example, r = 3 gets 60, kind 19 and 240.
  for (uint16_t r = 1; r <= 5; ++r) {
    things.SetRecord(r, static_cast<uint16_t>(20 * r), kinds[r - 1],
                     static_cast<uint16_t>(120 + 40 * r));
  }
  for (uint16_t i = 1; i <= frame.things; ++i) {
    // Cells spread over columns 0x80 - 6 .. 0x80 + 6 and rows 0x80 - 10 .. 0x80 - 2. For i = 1: cx
    // = 0x80 + 7 - 6 = 0x81 and cy = 0x80 - 2 - 5 = 0x79.
    const auto cx = static_cast<uint8_t>(0x80 + (i * 7) % 13 - 6);
    const auto cy = static_cast<uint8_t>(0x80 - 2 - (i * 5) % 9);
    const int cell = cy * kMapSide + cx;
    Thing& t = ThingAt(i);
    t = Thing{};
    // The cell number times 256, plus an offset inside the cell that differs per thing. The third
    // value is the cell's height times 32.
    t.array_0x4C_76 = {static_cast<uint16_t>(cx * 256 + (i * 37) % 256),
                       static_cast<uint16_t>(cy * 256 + (i * 91) % 256),
                       static_cast<uint16_t>(MapHeightPlane[cell] * 32)};
    t.word_0x5A_90 = static_cast<uint16_t>(1 + i % 5);
    t.word_0x1C_28 = static_cast<uint16_t>(i * 211);
    if (i % 3 == 0) {
      t.struct_byte_0xc_12_15 = 0x4000u << 16;  // reports its drawing
    }
    // i = 1, 11, 21, 31 take this branch, so the default 40 things include four wizards, all owned
    // by the same record.
    if (i % 10 == 1) {
      t.type_0x3F_63 = 3;
      t.dword_0xA4_164x = &owner;
      t.dword_0x4 = 100;
      t.dword_0x8 = 60;
    }
    // Pushes the thing onto the front of its cell's chain: the thing keeps the old head and the
    // plane now names i. Later things therefore come first in a shared cell.
    t.word_0x16_22 = MapThingIndexPlane[cell];
    MapThingIndexPlane[cell] = i;
  }
  pass(frame.view, &things.cache());
  if (std::getenv("VELKOR_THING_PNG") != nullptr) {
    WriteViewPng(std::string(frame.name) + "_" + std::to_string(width));
  }
  // The CRC goes on over two bytes of word_0x2A_42 of each thing, in index order, so values the
  // pass writes into the things change the result as well.
  uLong crc = ViewCrc();
  for (uint16_t i = 1; i <= frame.things; ++i) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(&ThingAt(i).word_0x2A_42), 2);
  }
  CurrentFont = savedFont;
  ScreenMode = savedMode;
  WizardNamesOff = 0;
  // The damage string is always empty here, because thing scenes check no canaries.
  return SceneResult{static_cast<uint32_t>(crc), ""};
}
