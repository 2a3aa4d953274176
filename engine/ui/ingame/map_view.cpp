// The mini map and the full map: the terrain inside the window's shape, the things as dots
// and small sprites, the objective's markers and arrow, and the help's hover records.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "engine/shell/core/angles.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/level_textures.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/ingame/help_entries.h"
#include "engine/ui/ingame/hud_drawing.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/ingame/hud_readings.h"
#include "engine/ui/ingame/map_hud.h"
#include "engine/ui/ingame/map_view.h"
#include "engine/ui/output/screen_output.h"
#include "engine/world/thing_table.h"

int32_t MapHoverRegistrations = 0;

namespace {

constexpr std::size_t kTileColourTable = 81920;
constexpr std::size_t kCircleProfile = kTileColourTable + 768;
constexpr int kMaxSpanRows = 4096;
constexpr int kCaveMapType = 2;

// One window's spans: the right end (exclusive) and the left end of each row; rows past
// `rows` belong to no window.
struct SpanTable {
  std::array<int16_t, kMaxSpanRows> right{};
  std::array<int16_t, kMaxSpanRows> left{};
  int rows = 0;
  bool Inside(int column, int row) const {
    return row >= 0 && row < rows && column >= left[row] && column < right[row];
  }
};
SpanTable Spans;

uint8_t Blend(uint8_t over, uint8_t under) {
  return ColourLookupBlock[kBlendRowsOffset + over * 256 + under];
}

// A map window as the mode draws it: low resolution halves positions and sizes and doubles
// the zoom.
struct MapWindow {
  int x0;
  int width;
  int height;
  int zoom;
  uint16_t centreX;
  uint16_t centreY;
  uint16_t heading;
  bool lowRes;
  int pitch;

  static MapWindow Of(int16_t x0, uint16_t centreX, uint16_t centreY, uint16_t width,
                      uint16_t height, uint16_t heading, uint16_t zoom) {
    const bool low = LowResolutionMode();
    MapWindow w{x0, width, height, zoom, centreX, centreY, heading, low, 0};
    if (low) {
      w.x0 /= 2;
      w.width /= 2;
      w.height /= 2;
      w.zoom *= 2;
      w.pitch = 320;
    } else {
      w.pitch = static_cast<int>(ScreenWidth);
    }
    return w;
  }
  // The pixel at (column, row) of the window, or null outside the screen's bytes.
  uint8_t* Pixel(uint8_t* buffer, std::size_t bytes, int column, int row) const {
    const int x = x0 + column;
    if (buffer == nullptr || x < 0 || x >= pitch || row < 0) {
      return nullptr;
    }
    const std::size_t at = static_cast<std::size_t>(row) * pitch + static_cast<std::size_t>(x);
    return at < bytes ? buffer + at : nullptr;
  }
  uint8_t* Pixel(int column, int row) const {
    return Pixel(ScreenBuffer, ScreenTargetBytes(), column, row);
  }
};

// --- Terrain

void BuildSpans(const MapWindow& w, bool rectangle) {
  Spans.rows = std::min(w.height, kMaxSpanRows);
  if (rectangle) {
    std::fill_n(Spans.left.begin(), Spans.rows, int16_t{0});
    std::fill_n(Spans.right.begin(), Spans.rows, static_cast<int16_t>(w.width));
    return;
  }
  const int n = w.height / 2;
  const int half = w.width / 2;
  for (int i = 0; i < n; ++i) {
    const int p = ColourLookupBlock[kCircleProfile + ((i * (16777216 / n)) >> 16)];
    const int t = (half * p) >> 8;
    for (int row : {n + i, n - 1 - i}) {
      if (row < Spans.rows) {
        Spans.left[row] = static_cast<int16_t>(half - t);
        Spans.right[row] = static_cast<int16_t>(half + t);
      }
    }
  }
  // mend: an odd height's last row kept the span an earlier window left there; it spans
  // nothing.
  if ((w.height & 1) != 0 && 2 * n < Spans.rows) {
    Spans.left[2 * n] = 0;
    Spans.right[2 * n] = 0;
  }
}

// The columns [first, end) of window row `row` that lie in its span and inside the `bytes`
// from the buffer's start; false when none do.
bool ClipRow(const MapWindow& w, std::size_t bytes, int row, int& first, int& end) {
  first = std::max({static_cast<int>(Spans.left[row]), 0, -w.x0});
  const int64_t rowStart = int64_t{row} * w.pitch + w.x0;
  end = static_cast<int>(std::min<int64_t>(
      {Spans.right[row], w.pitch - w.x0, static_cast<int64_t>(bytes) - rowStart}));
  return first < end;
}

// The colours of the cells a window samples, each looked up once rather than once for each
// pixel that samples it.
std::array<uint8_t, kMapCells> CellColours;

// The cells' range along one axis: from the cell of the least sample coordinate, `count`
// cells (at most the map's side: the coordinates wrap).
struct CellRange {
  int first;
  int count;
  static CellRange Of(std::initializer_list<int> corners) {
    const auto [least, most] = std::minmax(corners);
    return {least >> 8, std::min((most >> 8) - (least >> 8) + 1, kMapSide)};
  }
};

// The colours of cells [first, first + count) of one map row, contiguous in the planes; on a
// cave level the walls are drawn in colour 0.
void FillCellRun(int first, int count, bool cave) {
  const uint8_t* tileColours = ColourLookupBlock + kTileColourTable;
  const auto from = static_cast<std::size_t>(first);
  const std::size_t to = from + static_cast<std::size_t>(std::max(count, 0));
  for (std::size_t cell = from; cell < to; ++cell) {
    CellColours[cell] =
        ColourLookupBlock[std::size_t{MapShadePlane[cell]} << 8 | tileColours[MapTilePlane[cell]]];
  }
  if (cave) {
    for (int cell = first; cell < first + count; ++cell) {
      if ((MapTerrainPlane[cell] & 0x08) != 0) {
        CellColours[static_cast<std::size_t>(cell)] = 0;
      }
    }
  }
}

void FillCellColours(CellRange xs, CellRange ys, bool cave) {
  const int x = xs.first & 0xFF;
  const int beforeWrap = std::min(xs.count, kMapSide - x);
  for (int j = 0; j < ys.count; ++j) {
    const int row = ((ys.first + j) & 0xFF) * kMapSide;
    FillCellRun(row + x, beforeWrap, cave);
    FillCellRun(row, xs.count - beforeWrap, cave);
  }
}

// One row's samples from (x, y), stepping (a, b) a column, written over the pixels or
// blended with them.
template <bool kBlend>
void DrawTerrainRow(uint8_t* pixels, int count, int x, int y, int a, int b) {
  // Unsigned, as the sample point wraps at 16 bits and its cell index then needs no sign
  // extension; four pixels a step, each from the row's start, so that no pixel waits for the
  // one before it (the map is drawn every frame it is open, over up to 766 x 800 pixels).
  auto sx = static_cast<uint32_t>(x);
  auto sy = static_cast<uint32_t>(y);
  const auto ua = static_cast<uint32_t>(a);
  const auto ub = static_cast<uint32_t>(b);
  // Blend's table, indexed without sign extensions.
  const uint8_t* blend = ColourLookupBlock + kBlendRowsOffset;
  const auto put = [pixels, blend](int i, uint32_t px, uint32_t py) {
    const uint32_t colour = CellColours[(py & 0xFF00) | ((px >> 8) & 0xFF)];
    pixels[i] = kBlend ? blend[colour << 8 | pixels[i]] : static_cast<uint8_t>(colour);
  };
  int i = 0;
  for (; i + 4 <= count; i += 4, sx += 4 * ua, sy += 4 * ub) {
    put(i, sx, sy);
    put(i + 1, sx + ua, sy + ub);
    put(i + 2, sx + 2 * ua, sy + 2 * ub);
    put(i + 3, sx + 3 * ua, sy + 3 * ub);
  }
  for (; i < count; ++i, sx += ua, sy += ub) {
    put(i, sx, sy);
  }
}

void DrawTerrain(const MapWindow& w, bool rectangle, bool stereo) {
  // mend: a window under 2 rows high, or of no width or zoom, divided by zero; no map.
  if (w.height < 2 || w.width <= 0 || w.zoom <= 0) {
    Spans.rows = 0;
    return;
  }
  BuildSpans(w, rectangle);
  if (ScreenBuffer == nullptr) {
    return;
  }
  const int angle = w.heading & kAngleMask;
  const int s = (w.zoom * SineTable[angle]) >> 16;
  const int c = (w.zoom * SineTable[angle + 512]) >> 16;
  const int a = w.height * c / w.width;
  const int b = w.height * s / w.width;
  const int x0 = w.centreX - (w.width * a - w.height * s) / 2;
  const int y0 = w.centreY - (w.height * c + w.width * b) / 2;
  const bool cave = D41A0_0.str_2FECE.MapType == kCaveMapType;
  const bool translucent = !cave && !rectangle;
  const std::size_t bytes = ScreenTargetBytes();
  const std::size_t eyeBytes =
      SecondEyeBufferBytes != 0 ? SecondEyeBufferBytes : std::size_t{ScreenWidth} * ScreenHeight;
  // The ends of each row's span bound the cells it samples (the walk is straight along a
  // row): for the circle that is its own square whatever the heading, where the window's
  // corners would take in up to twice the cells.
  int xLeast = INT32_MAX;
  int xMost = INT32_MIN;
  int yLeast = INT32_MAX;
  int yMost = INT32_MIN;
  for (int row = 0; row < Spans.rows; ++row) {
    if (Spans.left[row] >= Spans.right[row]) {
      continue;
    }
    for (const int column : {int{Spans.left[row]}, Spans.right[row] - 1}) {
      const int x = x0 - row * s + column * a;
      const int y = y0 + row * c + column * b;
      xLeast = std::min(xLeast, x);
      xMost = std::max(xMost, x);
      yLeast = std::min(yLeast, y);
      yMost = std::max(yMost, y);
    }
  }
  if (xLeast > xMost) {
    return;  // no row spans a pixel
  }
  FillCellColours(CellRange::Of({xLeast, xMost}), CellRange::Of({yLeast, yMost}), cave);
  for (int row = 0; row < Spans.rows; ++row) {
    int first = 0;
    int end = 0;
    if (!ClipRow(w, bytes, row, first, end)) {
      continue;
    }
    const std::ptrdiff_t firstPixel = std::ptrdiff_t{row} * w.pitch + w.x0 + first;
    uint8_t* pixels = ScreenBuffer + firstPixel;
    const int x = x0 - row * s + first * a;
    const int y = y0 + row * c + first * b;
    if (!translucent) {
      DrawTerrainRow<false>(pixels, end - first, x, y, a, b);
      continue;
    }
    DrawTerrainRow<true>(pixels, end - first, x, y, a, b);
    // kept: only the blended circle reaches the second eye.
    int eyeFirst = 0;
    int eyeEnd = 0;
    if (stereo && SecondEyeBuffer != nullptr && ClipRow(w, eyeBytes, row, eyeFirst, eyeEnd)) {
      // Both rows start at `first`; the second eye's may end earlier.
      std::memcpy(SecondEyeBuffer + firstPixel, pixels,
                  static_cast<std::size_t>(std::min(eyeEnd, end) - first));
    }
  }
}

}  // namespace

// --- The projection and the markers

MapProjection MapProjection::Of(int16_t x0, uint16_t centreX, uint16_t centreY, uint16_t width,
                                uint16_t height, uint16_t heading, uint16_t zoom, uint8_t scale) {
  const MapWindow w = MapWindow::Of(x0, centreX, centreY, width, height, heading, zoom);
  MapProjection p{};
  p.x0 = w.x0;
  p.width = w.width;
  p.height = w.height;
  p.centreX = centreX;
  p.centreY = centreY;
  p.lowRes = w.lowRes;
  p.centreCol = w.width / 2;
  p.centreRow = w.height / 2;
  if (scale >= 3) {
    p.centreCol -= (scale - 1) / 2;
    p.centreRow -= (scale - 1) / 2;
  }
  const int angle = heading & kAngleMask;
  p.sinZ = w.zoom > 0 ? SineTable[angle] / w.zoom : 0;
  p.cosZ = w.zoom > 0 ? SineTable[angle + 512] / w.zoom : 0;
  p.valid = w.zoom > 0 && w.width > 0 && w.height >= 2;
  return p;
}

bool MapProjection::Inside(MapPoint p) const {
  return valid && p.column >= 0 && p.column < width && p.row >= 0 && p.row < height &&
         Spans.Inside(p.column, p.row);
}

bool MapProjection::MarkerInside(MapPoint p) const {
  return valid && p.column >= 0 && p.column < width && p.row > 2 && p.row < height - 3 &&
         Spans.Inside(p.column, p.row) && p.column >= Spans.left[p.row] + 3 &&
         p.column <= Spans.right[p.row] - 4;
}

void FillMapSquare(const MapProjection& map, int column, int row, int size, uint8_t colour) {
  const MapWindow w{map.x0, map.width,  map.height,
                    1,      0,          0,
                    0,      map.lowRes, map.lowRes ? 320 : static_cast<int>(ScreenWidth)};
  for (int y = row; y < row + size; ++y) {
    for (int x = column; x < column + size; ++x) {
      if (uint8_t* pixel = w.Pixel(x, y)) {
        *pixel = colour;
      }
    }
  }
}

void BlendMapPixel(const MapProjection& map, int column, int row, uint8_t colour) {
  const MapWindow w{map.x0, map.width,  map.height,
                    1,      0,          0,
                    0,      map.lowRes, map.lowRes ? 320 : static_cast<int>(ScreenWidth)};
  if (uint8_t* pixel = w.Pixel(column, row)) {
    *pixel = Blend(colour, *pixel);
  }
}

void DrawMarkerFrame(uint8_t* buffer, std::size_t bytes, int x, int y, int width, int height,
                     int thickness, int pitch, uint8_t colour) {
  if (buffer == nullptr || x < 0 || y < 0) {
    return;
  }
  // mend: the frame had no height limit of its own; every write is bounded by the target.
  const auto put = [&](int px, int py) {
    const std::size_t at = static_cast<std::size_t>(py) * pitch + static_cast<std::size_t>(px);
    if (px < pitch && at < bytes) {
      buffer[at] = colour;
    }
  };
  for (int row = 0; row < height; ++row) {
    const bool band = row < thickness || row >= height - thickness;
    for (int column = 0; column < width; ++column) {
      if (band || column < thickness || column >= width - thickness) {
        put(x + column, y + row);
      }
    }
  }
}

void RegisterMapHover(Thing* thing, int16_t x, int16_t y, int category) {
  if (GameOptions.help == 0 || category <= 0 || category >= kHelpEntries) {
    return;
  }
  HelpEntry& entry = HelpEntryTable[static_cast<std::size_t>(category)];
  if ((entry.flags & 0x08) == 0) {
    if ((entry.flags & 0x02) == 0) {
      if (thing != nullptr) {
        const Thing& wizard = LocalWizardThing();
        const auto d = static_cast<int32_t>(Distance3D(thing->array_0x4C_76, wizard.array_0x4C_76));
        if (entry.target == nullptr || d < entry.targetWord) {
          entry.target = thing;
          entry.targetWord = d;
          entry.flags |= 0x10;
        }
      } else {
        entry.target = nullptr;
        entry.targetWord = 0;
        entry.flags |= 0x10;
      }
    } else if (entry.target == thing && (HelpState.HelpFlagsA & 0x20) == 0) {
      const int factor = LowResolutionMode() ? 2 : 1;
      entry.pointX = static_cast<int16_t>(x * factor);
      entry.pointY = static_cast<int16_t>(y * factor);
      entry.flags |= 0x10;
      HelpState.HelpFlagsB |= kHelpPositionStored;
    }
  }
  if (category >= 81 && category <= 83) {
    entry.flags |= 0x40;
  }
  ++MapHoverRegistrations;
}

// --- Terrain entries

void DrawMapTerrain(int16_t x0, int16_t, uint16_t centreX, uint16_t centreY, uint16_t width,
                    uint16_t height, uint16_t heading, uint16_t zoom, uint8_t rectangle) {
  DrawTerrain(MapWindow::Of(x0, centreX, centreY, width, height, heading, zoom), rectangle != 0,
              false);
}

void DrawMapTerrainStereo(int16_t x0, int16_t, uint16_t centreX, uint16_t centreY, uint16_t width,
                          uint16_t height, uint16_t heading, uint16_t zoom, uint8_t rectangle) {
  DrawTerrain(MapWindow::Of(x0, centreX, centreY, width, height, heading, zoom), rectangle != 0,
              SecondEyeBuffer != nullptr);
}
