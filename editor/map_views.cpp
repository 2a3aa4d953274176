#include "editor/map_views.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "editor/editor_document.h"
#include "engine/shell/core/map_planes.h"

namespace {

constexpr uint32_t kRed = MapPixel(255, 0, 0);
constexpr uint32_t kYellow = MapPixel(255, 255, 0);
constexpr uint32_t kWhite = MapPixel(255, 255, 255);
constexpr uint32_t kTeal = MapPixel(0, 128, 128);
constexpr uint32_t kDarkRed = MapPixel(128, 0, 0);
constexpr uint8_t kSelectedMarker = 240;
constexpr uint8_t kHiddenSubtypeMarker = 241;
constexpr int kStageMarkKind = 5;
constexpr int kMarkArm = 8;

// The colour of each marker; 0 stands for the plane's grey.
constexpr std::array<uint32_t, 256> MarkerColours() {
  std::array<uint32_t, 256> colours{};
  for (uint32_t& colour : colours) {
    colour = kRed;
  }
  colours[0] = 0;
  colours[2] = colours[3] = kYellow;
  colours[5] = MapPixel(0, 255, 0);
  colours[10] = MapPixel(0, 0, 255);
  colours[11] = MapPixel(0, 255, 255);
  colours[14] = MapPixel(255, 0, 255);
  colours[kSelectedMarker] = kWhite;
  colours[kHiddenSubtypeMarker] = MapPixel(0, 64, 0);
  return colours;
}
constexpr std::array<uint32_t, 256> kMarkerColours = MarkerColours();

// The plane's grey of a byte: computed rather than looked up, so that a row of them is
// computed many cells at a time.
constexpr uint32_t GreyPixel(uint8_t v) { return MapPixel(v, v, v); }

const uint8_t* LayerPlane(int layer) {
  switch (layer) {
    case kHeightLayer:
      return MapHeightPlane;
    case kShadeLayer:
      return MapShadePlane;
    case kTerrainLayer:
      return MapTerrainPlane;
    default:
      return MapTilePlane;
  }
}

// The map cell under each pixel along one axis, -1 outside the map. The conversion is the
// truncating one in float, so the cell just left of the map reaches one pixel less far.
void CellsAlongAxis(float zoom, int offset, std::array<int, kMapViewSize>& cells) {
  const float span = 2.0f * zoom;
  for (int p = 0; p < kMapViewSize; ++p) {
    const float at = static_cast<float>(p) / span + static_cast<float>(offset);
    cells[static_cast<std::size_t>(p)] =
        at > -1.0f && at < static_cast<float>(kMapSide) ? static_cast<int>(at) : -1;
  }
}

class Painter {
 public:
  Painter(const MapViewTarget& target, const MapViewFrame& frame)
      : target_(target), span_(2.0 * frame.zoom), frame_(frame) {}

  // The pixel position of a cell's corner along x or y.
  double PixelX(int cellX) const { return (cellX - frame_.offsetX) * span_; }
  double PixelY(int cellY) const { return (cellY - frame_.offsetY) * span_; }

  void Put(double x, double y, uint32_t colour) {
    FlushLine();
    if (x >= 0 && y >= 0 && x < kMapViewSize && y < kMapViewSize) {
      target_.pixels[static_cast<std::ptrdiff_t>(y) * target_.pitch + static_cast<int>(x)] = colour;
    }
  }

  // Lines are drawn one behind: a line the same as the next one would only be painted over
  // by it, pixel for pixel. That is the common case: the unused slots all lie on cell 0 with
  // key 0, so a trigger of tag 0 links to that cell once for each of them.
  void Line(int fromX, int fromY, int toX, int toY, uint32_t colour, bool wrapped, bool fade) {
    const LineDraw line{fromX, fromY, toX, toY, colour, wrapped, fade};
    if (pending_ && line == *pending_) {
      return;
    }
    FlushLine();
    pending_ = line;
  }

  void FlushLine() {
    if (!pending_) {
      return;
    }
    const LineDraw& line = *pending_;
    const MapLineWrap wrap{span_, span_ * frame_.offsetX, span_ * frame_.offsetY};
    DrawMapLine(target_, PixelX(line.fromX), PixelY(line.fromY), PixelX(line.toX), PixelY(line.toY),
                line.colour, line.wrapped ? &wrap : nullptr, line.fade);
    pending_.reset();
  }

 private:
  struct LineDraw {
    int fromX, fromY, toX, toY;
    uint32_t colour;
    bool wrapped, fade;
    bool operator==(const LineDraw&) const = default;
  };

  MapViewTarget target_;
  double span_;
  MapViewFrame frame_;
  std::optional<LineDraw> pending_;
};

// The pixels [first, end) of every row show one cell (-1: beyond the map).
struct CellSpan {
  int first;
  int end;
  int cell;
};

// The pixels [first, end) of every row show the cells from `cell` on, two pixels each: the
// whole map at zoom 1, which is painted many cells at a time.
struct PairRun {
  int first = 0;
  int end = 0;
  int cell = 0;
};

// The longest pair run of a row's cells. The truncation of the cell just left of the map can
// put three pixels on cell 0, so a run may start anywhere.
PairRun LongestPairRun(const std::array<int, kMapViewSize>& columns) {
  PairRun best;
  int p = 0;
  while (p + 1 < kMapViewSize) {
    const int base = columns[static_cast<std::size_t>(p)];
    int q = p;
    while (base >= 0 && q + 1 < kMapViewSize &&
           columns[static_cast<std::size_t>(q)] == base + (q - p) / 2 &&
           columns[static_cast<std::size_t>(q + 1)] == columns[static_cast<std::size_t>(q)]) {
      q += 2;
    }
    if (q - p > best.end - best.first) {
      best = {p, q, base};
    }
    p = q > p ? q : p + 1;
  }
  return best;
}

uint32_t CellColour(const uint8_t* markers, const uint8_t* values, int cell) {
  if (cell < 0) {
    return kRed;
  }
  const uint8_t marker = markers[cell];
  return marker == 0 ? GreyPixel(values[cell]) : kMarkerColours[marker];
}

// `count` cells of a row from `markers` and `values`, two pixels each: the greys first (a
// loop the compiler vectorises), then the few markers over them, eight bytes tested at once.
void PaintPairs(uint32_t* out, const uint8_t* markers, const uint8_t* values, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t grey = GreyPixel(values[i]);
    out[2 * i] = grey;
    out[2 * i + 1] = grey;
  }
  for (int i = 0; i < count; i += 8) {
    const int end = std::min(i + 8, count);
    if (end - i == 8) {
      uint64_t word;  // a copy of a fixed size: a load, where a varying one is a call
      std::memcpy(&word, markers + i, sizeof word);
      if (word == 0) {
        continue;
      }
    }
    for (int j = i; j < end; ++j) {
      if (markers[j] != 0) {
        out[2 * j] = out[2 * j + 1] = kMarkerColours[markers[j]];
      }
    }
  }
}

void PaintCells(const uint8_t* grid, const MapViewTarget& target, const MapViewFrame& frame) {
  std::array<int, kMapViewSize> columns;
  std::array<int, kMapViewSize> rows;
  CellsAlongAxis(frame.zoom, frame.offsetX, columns);
  CellsAlongAxis(frame.zoom, frame.offsetY, rows);
  // Every row splits into the same spans of pixels of one cell; rows that show the same cells
  // are copies.
  const PairRun run = LongestPairRun(columns);
  std::array<CellSpan, kMapViewSize> spans;
  std::size_t spanCount = 0;
  for (int px = 0; px < kMapViewSize;) {
    if (px == run.first && run.end > run.first) {
      px = run.end;
      continue;
    }
    const int cell = columns[static_cast<std::size_t>(px)];
    int end = px + 1;
    while (end < kMapViewSize && columns[static_cast<std::size_t>(end)] == cell &&
           !(end == run.first && run.end > run.first)) {
      ++end;
    }
    spans[spanCount++] = {px, end, cell};
    px = end;
  }
  const uint8_t* plane = LayerPlane(frame.layer);
  for (int py = 0; py < kMapViewSize; ++py) {
    uint32_t* row = target.pixels + static_cast<std::ptrdiff_t>(py) * target.pitch;
    const int cy = rows[static_cast<std::size_t>(py)];
    if (py > 0 && cy == rows[static_cast<std::size_t>(py - 1)]) {
      std::memcpy(row, row - target.pitch, kMapViewSize * sizeof(uint32_t));
      continue;
    }
    if (cy < 0) {
      std::fill(row, row + kMapViewSize, kRed);
      continue;
    }
    const uint8_t* markers = grid + cy * kMapSide;
    const uint8_t* values = plane + cy * kMapSide;
    PaintPairs(row + run.first, markers + run.cell, values + run.cell, (run.end - run.first) / 2);
    for (std::size_t s = 0; s < spanCount; ++s) {
      const CellSpan& span = spans[s];
      std::fill(row + span.first, row + span.end, CellColour(markers, values, span.cell));
    }
  }
}

bool InEntityTable(uint16_t index) { return index < kEditorEntityCount; }

void PaintPathLinks(const EditorDocument& document, Painter& painter) {
  const auto& table = document.EditorEntityTable;
  for (std::size_t i = 1; i < kEditorEntityCount; ++i) {
    const LevelThingEntry& e = table[i];
    // mend: a path link past the entity table was followed outside it.
    if (e.type_0x30311 == 10 && e.subtype_0x30311 == 29 && e.par1_14 != 0 &&
        InEntityTable(e.par1_14)) {
      const LevelThingEntry& next = table[e.par1_14];
      painter.Line(e.axis2d_4.x, e.axis2d_4.y, next.axis2d_4.x, next.axis2d_4.y, kWhite, true,
                   false);
    }
  }
}

// Entity indexes sorted by a key word, for the lookups of the trigger marks.
using KeyedIndexes = std::vector<std::pair<uint16_t, uint16_t>>;

// Sorts by key, then index, as std::sort of the pairs would: the pairs come in index order
// and two stable passes over the key's bytes keep that order among equal keys, in a few
// microseconds where a comparison sort of the 1,200 entities takes tens.
void SortByKey(KeyedIndexes& keyed) {
  KeyedIndexes sorted(keyed.size());
  for (const int shift : {0, 8}) {
    std::array<std::size_t, 257> starts{};
    for (const auto& entry : keyed) {
      ++starts[static_cast<std::size_t>((entry.first >> shift) & 0xFF) + 1];
    }
    for (std::size_t b = 1; b < starts.size(); ++b) {
      starts[b] += starts[b - 1];
    }
    for (const auto& entry : keyed) {
      sorted[starts[static_cast<std::size_t>((entry.first >> shift) & 0xFF)]++] = entry;
    }
    keyed.swap(sorted);
  }
}

void PaintTriggerMarks(const EditorDocument& document, Painter& painter) {
  const auto& table = document.EditorEntityTable;
  KeyedIndexes triggersByTag;
  for (std::size_t i = 0; i < kEditorEntityCount; ++i) {
    const LevelThingEntry& e = table[i];
    if (e.type_0x30311 == 11 && e.subtype_0x30311 == 0) {
      const uint16_t tag = e.stageTag_12;  // the fields are packed: read, never referred to
      triggersByTag.emplace_back(tag, static_cast<uint16_t>(i));
    }
  }
  SortByKey(triggersByTag);
  // Every entity by its key, sorted once a trigger needs it.
  KeyedIndexes entitiesByKey;
  const auto byKey = [&]() -> const KeyedIndexes& {
    if (entitiesByKey.empty()) {
      for (std::size_t i = 0; i < kEditorEntityCount; ++i) {
        const uint16_t key = table[i].DisId;
        entitiesByKey.emplace_back(key, static_cast<uint16_t>(i));
      }
      SortByKey(entitiesByKey);
    }
    return entitiesByKey;
  };

  for (std::size_t i = 0; i < kEditorEntityCount; ++i) {
    const LevelThingEntry& e = table[i];
    const uint16_t model = e.subtype_0x30311;
    if (e.type_0x30311 != 10 || static_cast<int16_t>(e.DisId) <= 0 ||
        (model != 1 && model != 5 && model != 45)) {
      continue;
    }
    const uint16_t key = e.DisId;
    const auto first = std::lower_bound(triggersByTag.begin(), triggersByTag.end(),
                                        std::make_pair(key, uint16_t{0}));
    if (first != triggersByTag.end() && first->first == key) {
      const LevelThingEntry& trigger = table[first->second];
      painter.Line(e.axis2d_4.x, e.axis2d_4.y, trigger.axis2d_4.x, trigger.axis2d_4.y, kYellow,
                   false, false);
    }
  }

  for (std::size_t i = 0; i < kEditorEntityCount; ++i) {
    const LevelThingEntry& e = table[i];
    if (e.type_0x30311 != 11 || static_cast<int16_t>(e.subtype_0x30311) <= 0 || e.word_10 == 0) {
      continue;
    }
    const KeyedIndexes& keyed = byKey();
    const uint16_t tag = e.stageTag_12;
    for (auto target =
             std::lower_bound(keyed.begin(), keyed.end(), std::make_pair(tag, uint16_t{0}));
         target != keyed.end() && target->first == tag; ++target) {
      const LevelThingEntry& other = table[target->second];
      painter.Line(e.axis2d_4.x, e.axis2d_4.y, other.axis2d_4.x, other.axis2d_4.y, kTeal, false,
                   true);
    }
  }
}

void PaintStageMarks(const EditorDocument& document, Painter& painter) {
  for (const ObjectiveDefinition& stage : document.record().str_0x36442) {
    if (stage.index_0 != kStageMarkKind) {
      continue;
    }
    const double x = std::floor(painter.PixelX(static_cast<int16_t>(stage._axis_2d.x)));
    const double y = std::floor(painter.PixelY(static_cast<int16_t>(stage._axis_2d.y)));
    for (int d = -kMarkArm; d <= kMarkArm; ++d) {
      painter.Put(x + d, y - d, kYellow);
      painter.Put(x + d, y + d, kYellow);
    }
  }
}

void PaintSelectionBox(const MapSelectionBox& box, Painter& painter) {
  const double left = std::floor(painter.PixelX(std::min(box.startX, box.endX)));
  const double right = std::floor(painter.PixelX(std::max(box.startX, box.endX) + 1)) - 1;
  const double top = std::floor(painter.PixelY(std::min(box.startY, box.endY)));
  const double bottom = std::floor(painter.PixelY(std::max(box.startY, box.endY) + 1)) - 1;
  // Only the visible stretch of each edge is walked.
  const double x0 = std::max(left, 0.0);
  const double x1 = std::min(right, kMapViewSize - 1.0);
  for (double x = x0; x <= x1; ++x) {
    painter.Put(x, top, kWhite);
    painter.Put(x, bottom, kWhite);
  }
  const double y0 = std::max(top, 0.0);
  const double y1 = std::min(bottom, kMapViewSize - 1.0);
  for (double y = y0; y <= y1; ++y) {
    painter.Put(left, y, kWhite);
    painter.Put(right, y, kWhite);
  }
}

// Puts the markers on a grid of zeros.
void MarkGrid(const EditorDocument& document, uint8_t* grid) {
  const auto& table = document.EditorEntityTable;
  for (std::size_t i = 1; i < kEditorEntityCount; ++i) {
    const LevelThingEntry& e = table[i];
    if (e.axis2d_4.x >= kMapSide || e.axis2d_4.y >= kMapSide) {
      continue;
    }
    // kept: an empty slot on a cell clears the marker an earlier entity put there.
    uint8_t marker = static_cast<uint8_t>(e.type_0x30311);
    if (e.type_0x30311 == 0 && static_cast<int16_t>(e.subtype_0x30311) > 0) {
      marker = kHiddenSubtypeMarker;
    }
    grid[e.axis2d_4.y * kMapSide + e.axis2d_4.x] = marker;
  }
  for (std::size_t i = 0; i < kEditorEntityCount; ++i) {
    const LevelThingEntry& e = table[i];
    if (document.EntitySelectedFlags[i] != 0 && e.axis2d_4.x < kMapSide &&
        e.axis2d_4.y < kMapSide) {
      grid[e.axis2d_4.y * kMapSide + e.axis2d_4.x] = kSelectedMarker;
    }
  }
}

// Zeroes every cell MarkGrid may have marked: the cells of the entities on the map.
void ClearMarks(const EditorDocument& document, uint8_t* grid) {
  for (const LevelThingEntry& e : document.EditorEntityTable) {
    if (e.axis2d_4.x < kMapSide && e.axis2d_4.y < kMapSide) {
      grid[e.axis2d_4.y * kMapSide + e.axis2d_4.x] = 0;
    }
  }
}

}  // namespace

void BuildMarkerGrid(const EditorDocument& document, uint8_t* grid) {
  std::memset(grid, 0, kMapCells);
  MarkGrid(document, grid);
}

void DrawMapView(const EditorDocument& document, const MapViewTarget& target,
                 const MapViewFrame& frame, const MapSelectionBox* selection) {
  // Scratch, all zero between draws: a draw clears the cells it marked rather than the
  // whole grid.
  static uint8_t grid[kMapCells];
  MarkGrid(document, grid);
  PaintCells(grid, target, frame);
  ClearMarks(document, grid);
  Painter painter(target, frame);
  PaintPathLinks(document, painter);
  PaintTriggerMarks(document, painter);
  painter.FlushLine();
  PaintStageMarks(document, painter);
  if (selection != nullptr) {
    PaintSelectionBox(*selection, painter);
  }
}

void DrawMapLine(const MapViewTarget& target, double x0, double y0, double x1, double y1,
                 uint32_t colour, const MapLineWrap* wrap, bool fade) {
  double dx = std::fabs(x1 - x0);
  double dy = std::fabs(y1 - y0);
  const double period = wrap != nullptr ? wrap->scale * kMapSide : 0;
  if (wrap != nullptr) {
    // The short way round: the nearer end moves one period on, past the far end.
    if (dx > period / 2) {
      (x0 < x1 ? x0 : x1) += period;
      dx = period - dx;
    }
    if (dy > period / 2) {
      (y0 < y1 ? y0 : y1) += period;
      dy = period - dy;
    }
  }
  if (dx == 0 && dy == 0) {
    return;
  }
  const bool alongX = dx >= dy;
  const double distance = alongX ? dx : dy;
  if (!(distance > 1.5)) {
    return;
  }
  // The points drawn: k = 1 ... steps, both coordinates advanced k times from the first end.
  const auto steps = static_cast<long long>(std::ceil(distance - 1.5));
  const double stepX = alongX ? (x1 >= x0 ? 1.0 : -1.0) : (x1 - x0) / distance;
  const double stepY = alongX ? (y1 - y0) / distance : (y1 >= y0 ? 1.0 : -1.0);
  long long first = 1;
  long long last = steps;
  if (wrap == nullptr) {
    // Without wrap only the steps whose major coordinate is on the view can draw.
    const double start = alongX ? x0 : y0;
    const double step = alongX ? stepX : stepY;
    const double lowK = step > 0 ? (0 - start) : (start - (kMapViewSize - 1e-9));
    const double highK = step > 0 ? (kMapViewSize - start) : (start + 1);
    first = std::max<long long>(first, static_cast<long long>(std::floor(lowK)));
    last = std::min<long long>(last, static_cast<long long>(std::ceil(highK)));
  }
  const double cellZeroX = wrap != nullptr ? wrap->cellZeroX : 0;
  const double cellZeroY = wrap != nullptr ? wrap->cellZeroY : 0;
  for (long long k = first; k <= last; ++k) {
    double x = x0 + stepX * static_cast<double>(k);
    double y = y0 + stepY * static_cast<double>(k);
    if (wrap != nullptr) {
      if (x < -cellZeroX) {
        x += period;
      } else if (x > period - cellZeroX) {
        x -= period;
      }
      if (y < -cellZeroY) {
        y += period;
      } else if (y > period - cellZeroY) {
        y -= period;
      }
    }
    if (x >= 0 && y >= 0 && x < kMapViewSize && y < kMapViewSize) {
      const bool nearFirst = static_cast<double>(k) < distance - static_cast<double>(k);
      target.pixels[static_cast<std::ptrdiff_t>(y) * target.pitch + static_cast<int>(x)] =
          fade && nearFirst ? kDarkRed : colour;
    }
  }
}
