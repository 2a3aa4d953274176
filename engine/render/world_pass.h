#pragma once
// The world pass of the 1995 renderer: the view's projection values, the vertex grid filled
// from the map planes and projected with the roll, the sky or the cleared background, and
// the terrain cell passes that hand triangles to the rasteriser and cells with things to the
// thing passes. The grid's size and distances are run-time values, so larger grids run the
// same code.
#include <array>
#include <cstdint>
#include <span>

#include "engine/render/draw_world.h"
#include "engine/render/rasteriser.h"
#include "engine/render/terrain_grid.h"

struct TerrainWindowRecord;

// The two triangles of a quad by V3's parity (corners V0..V3), in the ground or the
// mirrored winding.
struct QuadTriangles {
  std::array<TriangleVertex, 3> first;
  std::array<TriangleVertex, 3> second;
};
QuadTriangles SplitQuad(const std::array<TriangleVertex, 4>& t, bool parity, bool mirrored);

// The three terrain variants.
enum class TerrainVariant : uint8_t { Plain, Reflection, Cave };

// Where the cell passes hand their work. The renderers draw the triangles and call the thing
// passes; a test injects a recording output.
class TerrainOutput {
 public:
  virtual ~TerrainOutput() = default;
  // The polygon members of `pass` (kind, colour, texture) are set for this triangle.
  virtual void Triangle(const RendererPassState& pass, const TriangleVertex& a,
                        const TriangleVertex& b, const TriangleVertex& c) = 0;
  // A cell's quad: corners V0 near left, V1 near right, V2 far right, V3 far left; split by
  // V3's parity bit, in the mirrored winding for the mirror image and the ceiling. By
  // default its two triangles.
  virtual void Quad(const RendererPassState& pass, const std::array<TriangleVertex, 4>& corners,
                    bool parity, bool mirrored);
  virtual void CellThings(int32_t vertexIndex) = 0;
  virtual void ReflectedCellThings(int32_t vertexIndex) = 0;
};

// What one world pass works on: the renderer's members and its grid's shape.
struct TerrainPassTarget {
  RendererPassState& pass;
  ViewProjectionRecord& projection;
  std::span<GridVertex> grid;  // shape.rows x shape.columns vertices
  const TerrainGridShape& shape;
  const std::array<TerrainWindowRecord, 4>& window;
  // The roll products in 64 bits (the HD pass) rather than the 1995 wrapping 32 bits.
  bool wideRoll = false;
  // The HD pass's trace lines around the mirror pass.
  bool traceMirror = false;
  // The reworked renderer's grid: the squared distance in double precision, the square of
  // the row wave as the ripple, and no ripple of the ground under reflections.
  bool reworked = false;
};

// The world's settings as the pass takes them at its start.
struct TerrainPassSettings {
  TerrainVariant variant = TerrainVariant::Plain;
  bool sky = false;
  bool flatShading = false;
  uint16_t turn = 0;  // low 16 bits of the local player's turn counter
};
TerrainPassSettings CurrentTerrainPassSettings();

// A point of the view plane (x across, y up, both already scaled by the focal length) turned
// by the roll about the view's centre: its column and row in the view.
struct ScreenPoint {
  int32_t x;
  int32_t y;
};
ScreenPoint RollIntoView(int32_t x, int32_t y, const ViewProjectionRecord& p);
// The same with the products and their sums in 64 bits.
ScreenPoint RollIntoViewWide(int32_t x, int32_t y, const ViewProjectionRecord& p);

// Step 1 without the scan tables: the projection values of the view.
void SetUpViewProjection(TerrainPassTarget& target, const WorldPassView& view,
                         const ViewPortRecord& port);
// The grid in view space, then its vertices from the map planes, then the projection.
void FillVertexGrid(TerrainPassTarget& target, const WorldPassView& view,
                    const TerrainPassSettings& settings, const ViewPortRecord& port);
// The cell passes of the variant, back to front.
void RunCellPasses(TerrainPassTarget& target, const TerrainPassSettings& settings,
                   TerrainOutput& output);
// Every row of the view: its first 4 x (W >> 2) bytes (`wholeRows`: all W) set to `colour`.
void ClearView(const ViewPortRecord& port, uint8_t colour, bool wholeRows);
