#pragma once
// The editor's map views: the terrain of one map plane in grey with the entities as coloured
// markers, the path, trigger and stage marks over it, painted into 512 x 512 RGBA pixels.
//
// A cell (cx, cy) covers the pixels from ((cx - ox) x 2z, (cy - oy) x 2z) on; pixel (px, py)
// shows the cell (int(px / 2z + ox), int(py / 2z + oy)). Pixels of cells outside the map are
// red. Whatever the entities, stages, zoom and offsets hold, nothing is read outside the
// document's tables and the planes or written outside the 512 x 512 pixels.
#include <cstdint>

class EditorDocument;

inline constexpr int kMapViewSize = 512;

// A pixel: R in the lowest byte, then G, B and A (255).
constexpr uint32_t MapPixel(uint8_t r, uint8_t g, uint8_t b) {
  return r | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 | 0xFF000000u;
}

// 512 x 512 pixels, `pitch` pixels from one row to the next.
struct MapViewTarget {
  uint32_t* pixels = nullptr;
  int pitch = kMapViewSize;
};

// The plane a view shows: 0 tiles, 1 heights, 2 shades, 3 terrain kinds.
enum MapLayer : int { kTileLayer = 0, kHeightLayer = 1, kShadeLayer = 2, kTerrainLayer = 3 };

struct MapViewFrame {
  int layer = kTileLayer;
  float zoom = 1;  // 1 ... 64
  int offsetX = 0;
  int offsetY = 0;
};

// The large view's rectangle selection while it is dragged: its press and current cells.
struct MapSelectionBox {
  int startX = 0;
  int startY = 0;
  int endX = 0;
  int endY = 0;
};

// Paints the whole view; `selection` (the large view's, else null) draws its outline.
void DrawMapView(const EditorDocument& document, const MapViewTarget& target,
                 const MapViewFrame& frame, const MapSelectionBox* selection);

// A line's wrap across the map's edges: the period 2z x 256 pixels and where cell 0 lies
// (2z x ox, 2z x oy), so that a line takes the short way round the map.
struct MapLineWrap {
  double scale = 2;  // 2z
  double cellZeroX = 0;
  double cellZeroY = 0;
};

// Steps from (x0, y0) toward (x1, y1) one pixel at a time along the longer axis, drawing
// the points that fall inside the view; with `fade` the half nearer the start is dark red.
void DrawMapLine(const MapViewTarget& target, double x0, double y0, double x1, double y1,
                 uint32_t colour, const MapLineWrap* wrap, bool fade);

// The marker of each map cell (256 x 256): the entity type's low byte, 241 for an empty slot
// with a positive subtype, 240 for a selected entity, 0 for none.
void BuildMarkerGrid(const EditorDocument& document, uint8_t* grid);
