#pragma once
// The view's projection values and the vertex grid of the world pass: a window of terrain
// vertices around the viewer, filled from the map planes and projected to the view.
#include <cstdint>

// Set at the start of every world pass; read by the sky, the cell passes and the thing passes.
struct ViewProjectionRecord {
  int32_t HalfViewHeight = 0;
  int32_t EyeZ = 0;
  int32_t CentreX = 0;
  int32_t CosYaw = 0;
  int32_t SinYaw = 0;
  int32_t FocalScale = 0;
  int32_t PitchOffset = 0;
  int32_t CosRoll = 0;
  int32_t SinRoll = 0;
  int32_t FarLimit2 = 0;   // beyond it a vertex is hidden
  int32_t FadeStart2 = 0;  // the shade fades from here ...
  int32_t FadeEnd2 = 0;    // ... to 0 here
  int32_t FadeRange = 0;
};

// GridVertex::Flags bits.
inline constexpr uint16_t kVertexParity = 0x0001;
inline constexpr uint16_t kVertexHidden = 0x0002;
inline constexpr uint16_t kVertexRightOfViewer = 0x0004;
inline constexpr uint16_t kGroundLeft = 0x0008;
inline constexpr uint16_t kGroundRight = 0x0010;
inline constexpr uint16_t kGroundAbove = 0x0020;
inline constexpr uint16_t kGroundBelow = 0x0040;
inline constexpr uint16_t kGroundOffView = kGroundLeft | kGroundRight | kGroundAbove | kGroundBelow;
inline constexpr uint16_t kVertexWater = 0x0080;
inline constexpr uint16_t kSecondLeft = 0x0100;
inline constexpr uint16_t kSecondRight = 0x0200;
inline constexpr uint16_t kSecondAbove = 0x0400;
inline constexpr uint16_t kSecondBelow = 0x0800;
inline constexpr uint16_t kVertexFlatShaded = 0x1000;

struct GridVertex {
  int32_t CameraX = 0;       // across the view, right positive, map units
  int32_t GroundHeight = 0;  // terrain height minus eye height, less the water ripple
  int32_t SecondHeight = 0;  // the ceiling (caves) or the mirrored ground (reflections)
  int32_t Depth = 0;         // along the view direction, map units
  int32_t GroundX = 0;       // projected ground point; after the projection, view column ...
  int32_t GroundY = 0;       // ... and row
  int32_t SecondX = 0;       // the same for the second point
  int32_t SecondY = 0;
  int32_t Shade = 0;        // 16.16 shade level (integer part: shade row of the colour table)
  uint16_t FirstThing = 0;  // first thing of the vertex's thing cell, 0 = none
  uint16_t Flags = 0;
  uint8_t Tile = 0;      // tile byte of the vertex's tile cell
  uint8_t UvRow = 0;     // row of TileUvTable: 4 x orientation + view quadrant
  uint8_t NoShadow = 0;  // the thing passes draw no shadows on this cell
};

// The size of a renderer's grid and its distances (squared map units).
struct TerrainGridShape {
  int32_t rows;
  int32_t columns;
  int32_t halfSpan;  // across offset of column 0 from the viewer's cell edge
  int32_t farLimit2;
  int32_t fadeStart2;
  int32_t fadeEnd2;
  int32_t backSpan = 256;  // forward offset behind the viewer's cell of the quadrants 0 and 3
};

// The 1995 grid: 21 rows of 40, hidden beyond 20 cells, fading from 15 to 19 cells.
inline constexpr TerrainGridShape kOriginalGrid{21, 40, 4864, 26214400, 14745600, 23658496};
