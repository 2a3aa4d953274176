#pragma once
// Synthetic terrain for world-pass tests, on top of a RenderWorld: the map planes (analytic
// heights with lakes, reflecting tiles, orientations and shades, a cave ceiling, things in
// cells, or a generated map), a coded block sheet with TexturePointers and TileUvTable set as
// the start-up sets them, a coded sky, the display settings, a spy on the cell passes, and a
// viewable colour table and palette for pictures. The destructor puts back every global it
// changed, so scenes do not leak into each other.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/world_pass.h"
#include "tests/support/map_planes_fixture.h"
#include "tests/support/render_world.h"
#include "tests/support/terrain_levels.h"

// The coded texel of tile `tile` at texel (c, r) of a block of `blockSize`: tile & 7 in
// bits 2..4 and the texel's quarter of the block (left/right, top/bottom) in bits 0..1, so a
// picture shows each tile's kind and orientation.
uint8_t CodedTileTexel(int tile, int c, int r, int blockSize);
// The coded sky texel at (u, v): bright colours with a 32-texel check pattern.
uint8_t CodedSkyTexel(int u, int v);

struct SceneSettings {
  bool sky = true;
  bool reflections = false;
  bool flatShading = false;
  bool shadows = false;
  bool cave = false;
  uint8_t mapType = 0;  // 0 day, 1 night, 2 cave
  uint32_t turn = 0;    // the local player's turn counter
};

class TerrainScene {
 public:
  // Zero planes, a zeroed limit plane, a coded sheet and sky for `blockSize` (16, 32, 128),
  // the settings applied; BackgroundColour 254 (0 on night levels).
  explicit TerrainScene(uint8_t blockSize = 32, const SceneSettings& settings = {});
  ~TerrainScene();
  TerrainScene(const TerrainScene&) = delete;
  TerrainScene& operator=(const TerrainScene&) = delete;

  void Apply(const SceneSettings& settings);
  // Rolling hills with lakes (water bit, reflecting tile 0 and shade below 56), tiles of every
  // orientation, varied shades; on caves a ceiling that meets the ground on some cells.
  void PaintAnalyticTerrain();
  // The planes of a generated level.
  void PaintGeneratedTerrain(const TerrainLevel& level);
  // Links thing `index` as the first thing of cell (x, y).
  void PlaceThing(uint8_t x, uint8_t y, uint16_t index);
  // Points SkyImage at `image` (side x side bytes), or back at the coded sky.
  void UseSky(const uint8_t* image);
  // A side x side sky of bytes f(u, v) owned by the scene; SkyImage points at it.
  void UseSky(int side, uint8_t (*texel)(int u, int v));

  // Installs the viewable colour table (shade rows that darken, blend rows that keep the
  // texel's hue) in ColourLookupBlock.
  static void InstallViewableColourTable();
  // The RGB of palette index k for pictures (8 brightness levels of 32 hues).
  static void ViewableRgb(uint8_t k, uint8_t rgb[3]);

  uint8_t blockSize() const { return blockSize_; }
  const uint8_t* sheet() const { return sheet_.data(); }
  std::size_t sheetBytes() const { return sheet_.size(); }

 private:
  uint8_t blockSize_;
  LimitPlaneBuffer limit_;
  std::vector<uint8_t> sheet_;  // exactly 256 x 256 x blockSize plus the readable tail
  std::vector<uint8_t> sky_;
};

// One event of the cell passes, as the spy saw it.
struct TerrainEvent {
  enum Kind : uint8_t { Triangle, CellThings, ReflectedCellThings } kind;
  uint8_t polygonKind = 0;
  uint8_t polygonColour = 0;
  const uint8_t* texture = nullptr;
  TriangleVertex a, b, c;
  int32_t vertex = -1;
};

// Records the cell passes' triangles and thing calls in order.
class TerrainSpyOutput final : public TerrainOutput {
 public:
  void Triangle(const RendererPassState& pass, const TriangleVertex& a, const TriangleVertex& b,
                const TriangleVertex& c) override;
  void CellThings(int32_t vertexIndex) override;
  void ReflectedCellThings(int32_t vertexIndex) override;
  std::vector<TerrainEvent> events;
};

// Writes the view of the current ViewPort as a PNG with the viewable palette into the folder
// test_output of the build tree, wherever the test runs from; returns the path, or "" when
// it could not be written.
std::string WriteViewPng(const std::string& name);

// A world pass drawn from arbitrary bytes (the guard-band test's random cases and the
// fuzzer's inputs): a view rectangle inside the screen (640 x 480 unless told otherwise), a view
// record over the full ranges of its fields, the settings, and patches of the planes.
struct WorldPassCase {
  ViewRect view;
  WorldPassView record;
  SceneSettings settings;
  uint8_t blockSize = 32;
};
// Reads a case from `data` (missing bytes read as 0) and writes its plane patches: after the
// first 24 bytes, each group of four is (cell low, cell high, plane, value); plane 0..5 are
// height, terrain, tile, shade, limit, thing index (value x 5). The view lies inside a
// screen of screenWidth x screenHeight.
WorldPassCase DecodeWorldPassCase(const uint8_t* data, std::size_t size, uint32_t screenWidth = 640,
                                  uint32_t screenHeight = 480);
