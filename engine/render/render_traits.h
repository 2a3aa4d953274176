#pragma once
// Where the three renderers differ inside the code they share: the rasteriser's renderer
// test cases, the HD texel bound, the texel read of the water kind, the reworked world pass's
// steps, the buffers that DrawWorld draws into, and the name labels' bar background and one
// help topic. Everything else
// they compute identically, which is what lets
// --test_renderers compare their images byte for byte.
#include <array>
#include <cstdint>
#include <initializer_list>

#include "engine/render/draw_world.h"
#include "engine/render/rasteriser.h"
#include "engine/render/sky.h"
#include "engine/render/thing_sprite.h"

template <class Traits>
class ClassicGameRender;
class GameRenderHD;

// Per polygon kind, the renderer test case its span body marks on entry; 0 = none.
using RasterCaseTable = std::array<uint8_t, kPolygonKinds>;

struct KindCase {
  uint8_t kind;
  uint8_t caseNumber;
};

constexpr RasterCaseTable MakeCaseTable(std::initializer_list<KindCase> cases) {
  RasterCaseTable table{};
  for (const KindCase& c : cases) {
    table[c.kind] = c.caseNumber;
  }
  return table;
}

struct OriginalTraits {
  static constexpr const char* kName = "Original";
  static SkyStyle Sky(uint8_t blockSize) { return OriginalSkyStyle(blockSize); }
  static constexpr RasterCaseTable kCases =
      MakeCaseTable({{0, 1}, {5, 11}, {7, 15}, {11, 15}, {26, 17}});
  static constexpr bool kTexelBound = false;
  // Kind 26 reads row 0 of the tile for texel rows 128..255 (the 1995 indexed byte fetch).
  static constexpr bool kWaterRowZeroFetch = true;
  static constexpr bool kReworkedPass = false;
  // ScreenBuffer and SecondEyeBuffer.
  static DrawWorldBuffers WorldBuffers(const ClassicGameRender<OriginalTraits>& renderer);
  // The bar background: the first byte of the level's CLR data.
  static ThingPassDifferences ThingPasses(const ClassicGameRender<OriginalTraits>& renderer);
};

struct NgTraits {
  static constexpr const char* kName = "NG";
  static SkyStyle Sky(uint8_t blockSize) { return NgSkyStyle(blockSize); }
  static constexpr RasterCaseTable kCases = {};
  static constexpr bool kTexelBound = false;
  static constexpr bool kWaterRowZeroFetch = true;
  // The world pass clears whole background rows, forms the squared distance in double
  // precision, ripples by the square of the row wave and keeps the ground still under
  // reflections (TerrainPassTarget::reworked).
  static constexpr bool kReworkedPass = true;
  // ScreenBuffer and SecondEyeBuffer.
  static DrawWorldBuffers WorldBuffers(const ClassicGameRender<NgTraits>& renderer);
  static ThingPassDifferences ThingPasses(const ClassicGameRender<NgTraits>& renderer);
};

struct HdTraits {
  static constexpr const char* kName = "HD";
  static SkyStyle Sky(uint8_t blockSize) { return HdSkyStyle(blockSize); }
  static constexpr RasterCaseTable kCases =
      MakeCaseTable({{1, 2}, {2, 4}, {3, 6}, {4, 8}, {6, 12}});
  // A texel index above blockSize * 256 ends the row: HD textures may be that small.
  static constexpr bool kTexelBound = true;
  static constexpr bool kWaterRowZeroFetch = false;
  // The renderer's own copy of the screen pointer and its own second buffer; the second eye
  // of the two-view stereo mode in SecondEyeBuffer where the stereo output shows it.
  static DrawWorldBuffers WorldBuffers(const GameRenderHD& renderer);
  // The bar background: the first byte of the renderer's palette; no help topic for a
  // creature of model 22 in state 180.
  static ThingPassDifferences ThingPasses(const GameRenderHD& renderer);
};
