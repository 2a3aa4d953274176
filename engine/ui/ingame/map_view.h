#pragma once
// The map windows' shared pieces: the projection of map points into the last window the
// terrain was drawn in (its span table), the bounded pixel writes, the marker frame and the
// help's hover records.
#include <cstddef>
#include <cstdint>

struct Thing;

struct MapPoint {
  int column;
  int row;
};

// A window as drawn in the current mode (halved in low resolution, zoom doubled).
struct MapProjection {
  int x0, width, height;
  uint16_t centreX, centreY;
  int centreCol, centreRow;
  int64_t sinZ, cosZ;  // SineTable entries / zoom
  bool lowRes;
  bool valid;

  static MapProjection Of(int16_t x0, uint16_t centreX, uint16_t centreY, uint16_t width,
                          uint16_t height, uint16_t heading, uint16_t zoom, uint8_t scale);
  // Inline: the things' pass projects every live thing of the level each frame.
  MapPoint Project(uint16_t px, uint16_t py) const {
    const int64_t dx = static_cast<int16_t>(px - centreX);
    const int64_t dy = static_cast<int16_t>(py - centreY);
    return {centreCol + static_cast<int>((cosZ * dx + sinZ * dy) >> 16),
            centreRow + static_cast<int>((cosZ * dy - sinZ * dx) >> 16)};
  }
  // Inside the window and its row's span.
  bool Inside(MapPoint p) const;
  // Inside for a marker: 2 < row < height - 3 and 3 pixels inside the span.
  bool MarkerInside(MapPoint p) const;
};

// A size x size square / one blended pixel at a window position, cut to the target.
void FillMapSquare(const MapProjection& map, int column, int row, int size, uint8_t colour);
void BlendMapPixel(const MapProjection& map, int column, int row, uint8_t colour);
// A hollow rectangle, nothing at a negative corner; no byte outside `bytes` is written.
void DrawMarkerFrame(uint8_t* buffer, std::size_t bytes, int x, int y, int width, int height,
                     int thickness, int pitch, uint8_t colour);
// The help's record of `category` takes the nearest thing (or the place, when locked).
void RegisterMapHover(Thing* thing, int16_t x, int16_t y, int category);
// Registrations so far.
extern int32_t MapHoverRegistrations;
