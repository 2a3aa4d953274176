/*
 * Sets up the engine's global render state for terrain tests and restores the defaults when the
 * scene ends. The constructor clears the map planes, builds a texture sheet and a sky whose texels
 * encode where they came from, points the engine at them and applies SceneSettings. The paint
 * methods, PlaceThing and DecodeWorldPassCase then fill the global planes. TerrainSpyOutput
 * records each triangle and cell-things call as an event. The viewable colour table, ViewableRgb
 * and WriteViewPng turn a rendered view into a PNG a person can read.
 */
#include "tests/support/terrain_scene.h"

#include <cstring>
#include <filesystem>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include "engine/render/terrain_textures.h"
#include "engine/render/view_port.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/data/level_loader.h"
#include "engine/shell/data/level_textures.h"
#include "engine/world/terrain_generator.h"

namespace {

constexpr int kSmallSky = 256;
constexpr int kLargeSky = 1024;
constexpr uint8_t kWaterBit = 0x08;
constexpr uint8_t kLakeHeight = 70;
constexpr uint8_t kLakeShade = 40;

// Masking with kAngleMask wraps any angle, negative or large, into the table.
int Sine(int angle) { return SineTable[angle & kAngleMask]; }

// MapLimitPlane is not cleared here, so cave ceilings from an earlier paint remain.
void ClearPlanes() {
  std::memset(MapHeightPlane, 0, sizeof MapHeightPlane);
  std::memset(MapTerrainPlane, 0, sizeof MapTerrainPlane);
  std::memset(MapTilePlane, 0, sizeof MapTilePlane);
  std::memset(MapShadePlane, 0, sizeof MapShadePlane);
  std::memset(MapThingIndexPlane, 0, sizeof MapThingIndexPlane);
}

}  // namespace

uint8_t CodedTileTexel(int tile, int c, int r, int blockSize) {
  // quarter runs from 0 to 3: 0 or 1 for the left or right half, plus 2 for the lower half. With
  // blockSize 32, c = 20 and r = 5 give quarter 1, and tile 10 codes as 2 * 4 + 1 = 9.
  const int quarter = (2 * c) / blockSize + 2 * ((2 * r) / blockSize);
  return static_cast<uint8_t>((tile & 7) * 4 + quarter);
}

uint8_t CodedSkyTexel(int u, int v) {
  // Results run from 0xE0 to 0xFF. Bit 4 flips on a checkerboard of 32-texel squares, and the low
  // four bits count 16-texel columns, so u = 40, v = 0 gives 0xE0 | 0x10 | 2 = 0xF2.
  return static_cast<uint8_t>(0xE0 | (((u >> 5) + (v >> 5)) & 1) << 4 | ((u >> 4) & 15));
}

TerrainScene::TerrainScene(uint8_t blockSize, const SceneSettings& settings)
    : blockSize_(blockSize), sheet_(std::size_t{256} * 256 * blockSize + kTextureReadableTail, 0) {
  ClearPlanes();
  const int perRow = 256 / blockSize;
  for (int tile = 0; tile < 256; ++tile) {
    // Tiles lie perRow to a band of blockSize rows in a sheet 256 bytes wide. With blockSize 32,
    // tile 10 starts at 32 * 2 + 8192 * 1 = 8256.
    uint8_t* origin =
        sheet_.data() + blockSize * (tile % perRow) + 256 * blockSize * (tile / perRow);
    for (int r = 0; r < blockSize; ++r) {
      for (int c = 0; c < blockSize; ++c) {
        origin[r * 256 + c] = CodedTileTexel(tile, c, r, blockSize);
      }
    }
  }
  // The destructor puts these globals back to their 32-pixel defaults.
  BlockSize = blockSize;
  PointTexturesAt(sheet_.data(), blockSize);
  UseSky(blockSize == 128 ? kLargeSky : kSmallSky,
         [](int u, int v) { return CodedSkyTexel(u, v); });
  // Apply comes last so that the settings decide the map type, the cave flag and the background.
  Apply(settings);
}

TerrainScene::~TerrainScene() {
  ClearPlanes();
  // Resetting every global the scene touched, including the whole D41A0_0 block, keeps one test's
  // scene from carrying into the next.
  TileUvTable = InitialTileUvTable();
  PointTexturesAt(TerrainBlockSheet, 32);
  SkyImage = nullptr;
  BlockSize = 32;
  CaveLevel = 0;
  BackgroundColour = 0;
  std::memset(&D41A0_0, 0, sizeof D41A0_0);
}

void TerrainScene::Apply(const SceneSettings& settings) {
  GameSettings& game = D41A0_0.m_GameSettings;
  game.m_Graphics.m_wSky = settings.sky;
  game.m_Graphics.m_wReflections = settings.reflections;
  game.m_Graphics.m_wShadows = settings.shadows;
  game.str_0x2196.flat_0x2199 = settings.flatShading;
  D41A0_0.str_2FECE.MapType = settings.mapType;
  CaveLevel = settings.cave ? 1 : 0;
  BackgroundColour = settings.mapType == 1 ? 0 : 254;
  D41A0_0.LevelIndex_0xc = 0;
  D41A0_0.array_0x2BDE[0].Turn_2BE0_11248 = settings.turn;
}

void TerrainScene::PaintAnalyticTerrain() {
  for (int y = 0; y < kMapSide; ++y) {
    for (int x = 0; x < kMapSide; ++x) {
      const int m = y * kMapSide + x;
      int height = 96 + (Sine(x * 32) >> 11) + (Sine(y * 40 + 300) >> 12);
      uint8_t terrain = static_cast<uint8_t>(((x + 2 * y) & 7) << 4);
      uint8_t tile = static_cast<uint8_t>(1 + (x * 7 + y * 13) % 159);
      uint8_t shade = static_cast<uint8_t>(16 + (x * 3 + y * 5) % 40);  // 16..55, as levels keep it
      // Every 17th diagonal gets a reflecting tile from 35 to 38, unless the lake rule below
      // replaces it.
      if ((x + y) % 17 == 0) {
        tile = static_cast<uint8_t>(35 + (x & 3));  // a reflecting tile on land
      }
      // Cells lower than 80 become a flat lake, and the lake's values replace any reflecting tile
      // chosen above.
      if (height < 80) {
        height = kLakeHeight;
        terrain |= kWaterBit;
        tile = 0;
        shade = kLakeShade;
      }
      MapHeightPlane[m] = static_cast<uint8_t>(height);
      MapTerrainPlane[m] = terrain;
      MapTilePlane[m] = tile;
      MapShadePlane[m] = shade;
      // CaveLevel is read here, so the cave setting given to the constructor or to Apply decides
      // whether ceilings are written.
      if (CaveLevel != 0) {
        // Pillar cells get a ceiling at ground height and the water bit. Every other cell gets a
        // ceiling 40 above the ground and loses the bit.
        const bool pillar = (x / 8 + y / 8) % 5 == 0;
        MapLimitPlane[m] = static_cast<uint8_t>(pillar ? height : height + 40);
        MapTerrainPlane[m] =
            static_cast<uint8_t>(pillar ? (terrain | kWaterBit) : (terrain & ~kWaterBit));
      }
    }
  }
}

void TerrainScene::PaintGeneratedTerrain(const TerrainLevel& level) {
  // The record lives only for the GenerateMap call, and its carried bytes are 0.
  GenerateMap(*MakeTerrainLevelRecord(level), level.caveLevel);
}

void TerrainScene::PlaceThing(uint8_t x, uint8_t y, uint16_t index) {
  MapThingIndexPlane[y * kMapSide + x] = index;
}

void TerrainScene::UseSky(const uint8_t* image) {
  // Null switches back to the scene's own sky_ buffer.
  SkyImage = image != nullptr ? image : sky_.data();
}

void TerrainScene::UseSky(int side, uint8_t (*texel)(int u, int v)) {
  sky_.assign(static_cast<std::size_t>(side) * side, 0);
  for (int v = 0; v < side; ++v) {
    for (int u = 0; u < side; ++u) {
      sky_[v * side + u] = texel(u, v);
    }
  }
  // assign may move sky_, so SkyImage is set only after the fill.
  SkyImage = sky_.data();
}

void TerrainScene::InstallViewableColourTable() {
  for (int s = 0; s < 64; ++s) {
    for (int p = 0; p < 256; ++p) {
      // For shade s and colour p, the result keeps hue p & 31 and sets level s >> 3 in the top
      // three bits: s = 20, p = 0x05 gives 0x45.
      const int level = p >= 0xE0 ? 7 : s >> 3;  // the sky keeps its brightness
      ColourLookupBlock[s * 256 + p] = static_cast<uint8_t>((p & 31) | (level << 5));
    }
  }
  // Blocks 64 to 319 form a blend table: the pair a, b takes a's hue and b's level.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      ColourLookupBlock[(64 + a) * 256 + b] = static_cast<uint8_t>((a & 31) | (b & 0xE0));
    }
  }
}

void TerrainScene::ViewableRgb(uint8_t k, uint8_t rgb[3]) {
  const int hue = k & 31;
  // Level 1 to 8 scales a base colour of 64 to 255 for each hue. For k = 0x45, hue is 5 and level
  // is 3, so red is (64 + 485 % 192) * 3 / 8 = 165 * 3 / 8 = 61.
  const int level = (k >> 5) + 1;
  const int base[3] = {64 + (hue * 97) % 192, 64 + (hue * 53 + 80) % 192,
                       64 + (hue * 29 + 150) % 192};
  for (int i = 0; i < 3; ++i) {
    rgb[i] = static_cast<uint8_t>(base[i] * level / 8);
  }
}

void TerrainSpyOutput::Triangle(const RendererPassState& pass, const TriangleVertex& a,
                                const TriangleVertex& b, const TriangleVertex& c) {
  // Triangle events carry the pass's kind, colour and texture with the three vertices, and their
  // vertex field is -1.
  events.push_back(TerrainEvent{TerrainEvent::Triangle, pass.PolygonKind, pass.PolygonColour,
                                pass.PolygonTexture, a, b, c, -1});
}

void TerrainSpyOutput::CellThings(int32_t vertexIndex) {
  // Value-initialising leaves every field except kind and vertex at zero.
  TerrainEvent event{};
  event.kind = TerrainEvent::CellThings;
  event.vertex = vertexIndex;
  events.push_back(event);
}

void TerrainSpyOutput::ReflectedCellThings(int32_t vertexIndex) {
  TerrainEvent event{};
  event.kind = TerrainEvent::ReflectedCellThings;
  event.vertex = vertexIndex;
  events.push_back(event);
}

std::string WriteViewPng(const std::string& name) {
  const std::filesystem::path folder = VELKOR_TEST_OUTPUT_DIR;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const int width = ViewPort.ViewWidth;
  const int height = ViewPort.ViewHeight;
  // An empty view gives an empty string, and so does a failed write. Errors in creating the folder
  // are ignored.
  if (width == 0 || height == 0) {
    return "";
  }
  std::vector<uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      TerrainScene::ViewableRgb(ViewPort.Row(r)[c],
                                &rgb[(static_cast<std::size_t>(r) * width + c) * 3]);
    }
  }
  const std::filesystem::path path = folder / (name + ".png");
  if (stbi_write_png(path.string().c_str(), width, height, 3, rgb.data(), width * 3) == 0) {
    return "";
  }
  return path.string();
}

WorldPassCase DecodeWorldPassCase(const uint8_t* data, std::size_t size, uint32_t screenWidth,
                                  uint32_t screenHeight) {
  // Bytes past size read as 0, so input of any length, even empty, decodes to a case.
  auto byte = [&](std::size_t i) -> uint32_t { return i < size ? data[i] : 0; };
  auto word = [&](std::size_t i) { return static_cast<uint16_t>(byte(i) | byte(i + 1) << 8); };
  WorldPassCase c;
  c.view.width = 1 + word(0) % screenWidth;
  c.view.height = 1 + word(2) % screenHeight;
  // column and row keep the view inside the screen. With screen width 320 and word(0) = 500, the
  // view is 181 wide and column is byte(4) % 140.
  c.view.column = byte(4) % (screenWidth + 1 - c.view.width);
  c.view.row = byte(5) % (screenHeight + 1 - c.view.height);
  c.record = WorldPassView{word(6),
                           word(8),
                           static_cast<uint16_t>(word(10) & 0x7FF),
                           static_cast<int16_t>(word(12)),
                           static_cast<int16_t>(word(14)),
                           word(16),
                           static_cast<int16_t>(word(18))};
  const uint32_t flags = byte(20);
  c.settings.sky = flags & 1;
  c.settings.reflections = flags & 2;
  c.settings.flatShading = flags & 4;
  c.settings.shadows = flags & 8;
  c.settings.cave = flags & 16;
  c.settings.mapType = static_cast<uint8_t>(byte(21) % 3);
  c.settings.turn = word(22);
  const uint8_t sizes[3] = {16, 32, 128};
  // Flag bits 5 to 7 pick the block size: (flags >> 5) % 3 maps the values 0 to 7 to 16, 32, 128,
  // 16, 32, 128, 16, 32.
  c.blockSize = sizes[(flags >> 5) % 3];
  // Each whole four-byte group from byte 24 on writes one plane cell: a cell word, a selector byte
  // taken % 6, and a value. A partial group at the end is skipped. The writes go straight to the
  // globals, and a TerrainScene constructed afterwards clears every plane except MapLimitPlane.
  for (std::size_t i = 24; i + 3 < size; i += 4) {
    const uint16_t cell = word(i);
    const uint8_t value = data[i + 3];
    switch (data[i + 2] % 6) {
      case 0:
        MapHeightPlane[cell] = value;
        break;
      case 1:
        MapTerrainPlane[cell] = value;
        break;
      case 2:
        MapTilePlane[cell] = value;
        break;
      case 3:
        MapShadePlane[cell] = value;
        break;
      case 4:
        MapLimitPlane[cell] = value;
        break;
      default:
        MapThingIndexPlane[cell] = static_cast<uint16_t>(value * 5);
        break;
    }
  }
  return c;
}
