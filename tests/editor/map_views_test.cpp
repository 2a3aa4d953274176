// The map views' pixels: the planes in grey, the entity markers, the path, trigger and stage
// marks, the selection box, and that no zoom, offset or entity reaches outside the view.
#include "editor/map_views.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/shell/core/map_planes.h"
#include "tests/editor/editor_scene.h"
#include "tests/support/map_planes_fixture.h"

namespace {

constexpr uint32_t kRed = MapPixel(255, 0, 0);
constexpr uint32_t kWhite = MapPixel(255, 255, 255);
constexpr uint32_t kYellow = MapPixel(255, 255, 0);
constexpr uint32_t kTeal = MapPixel(0, 128, 128);
constexpr uint32_t kDarkRed = MapPixel(128, 0, 0);

uint32_t Grey(uint8_t v) { return MapPixel(v, v, v); }

// An empty level (every entity and stage 0) over planes of known bytes: the tile plane holds
// x mod 250 (never the white of 255), the height plane y, the shade plane x + y and the terrain
// plane 7.
class MapViewsTest : public testing::Test {
 protected:
  MapViewsTest() : doc_(EmptyLevel()) {
    for (int y = 0; y < kMapSide; ++y) {
      for (int x = 0; x < kMapSide; ++x) {
        const int cell = y * kMapSide + x;
        MapTilePlane[cell] = static_cast<uint8_t>(x % 250);
        MapHeightPlane[cell] = static_cast<uint8_t>(y);
        MapShadePlane[cell] = static_cast<uint8_t>(x + y);
        MapTerrainPlane[cell] = 7;
      }
    }
  }

  static LevelRecordBuilder EmptyLevel() {
    LevelRecordBuilder level;
    for (std::size_t i = 0; i < 8; ++i) {
      level.Objective(i, 255, 0, 0, 0);
    }
    return level;
  }

  LevelThingEntry& Put(std::size_t index, uint16_t type, uint16_t subtype, uint16_t x, uint16_t y) {
    LevelThingEntry& e = doc_.entity(index);
    e = LevelThingEntry{};
    e.type_0x30311 = type;
    e.subtype_0x30311 = subtype;
    e.axis2d_4 = {x, y};
    return e;
  }

  void Draw(MapViewFrame frame = {}, const MapSelectionBox* box = nullptr) {
    pixels_.assign(kMapViewSize * kMapViewSize, 0);
    DrawMapView(doc_.document, MapViewTarget{pixels_.data(), kMapViewSize}, frame, box);
  }
  uint32_t At(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * kMapViewSize + x];
  }
  // The colour of cell (cx, cy) at zoom 1 and offset 0: its 2 x 2 block, which must be even.
  uint32_t Cell(int cx, int cy) const {
    const uint32_t c = At(2 * cx, 2 * cy);
    EXPECT_EQ(At(2 * cx + 1, 2 * cy + 1), c) << cx << "," << cy;
    return c;
  }
  int Count(uint32_t colour) const {
    int n = 0;
    for (uint32_t p : pixels_) {
      n += p == colour;
    }
    return n;
  }

  DocumentFixture doc_;
  std::vector<uint32_t> pixels_;
};

TEST_F(MapViewsTest, EachMarkerHasItsColourOverTheLayersGrey) {
  struct Case {
    uint16_t type;
    uint16_t subtype;
    uint32_t colour;  // 0: no marker, the plane's grey
  };
  const Case cases[] = {
      {2, 1, kYellow},
      {3, 0, kYellow},
      {5, 4, MapPixel(0, 255, 0)},
      {10, 45, MapPixel(0, 0, 255)},
      {11, 0, MapPixel(0, 255, 255)},
      {14, 2, MapPixel(255, 0, 255)},
      {7, 0, kRed},  // types without a colour of their own
      {15, 1, kRed},
      {0x0102, 0, kYellow},        // only the type's low byte counts
      {0, 5, MapPixel(0, 64, 0)},  // an empty slot with a positive subtype
      {0, 0x8001, 0},              // ... and with a negative one
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Put(i + 1, cases[i].type, cases[i].subtype, static_cast<uint16_t>(20 + i), 30);
  }
  Draw();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const int x = static_cast<int>(20 + i);
    EXPECT_EQ(Cell(x, 30), cases[i].colour != 0 ? cases[i].colour : Grey(static_cast<uint8_t>(x)))
        << "case " << i;
  }
  EXPECT_EQ(Cell(40, 30), Grey(40));  // the tile layer: the grey of x
  for (int layer = kTileLayer; layer <= kTerrainLayer; ++layer) {
    Draw({.layer = layer});
    const uint8_t expected[] = {40, 30, 70, 7};
    EXPECT_EQ(Cell(40, 30), Grey(expected[layer])) << "layer " << layer;
  }
}

TEST_F(MapViewsTest, TheLaterEntityWinsACellAndASelectedOneIsWhite) {
  Put(1, 2, 0, 50, 50);
  Put(2, 5, 0, 50, 50);  // later: green over yellow
  Put(3, 5, 0, 60, 60);
  Put(4, 0, 0, 60, 60);  // an empty slot on the cell clears it
  Put(5, 5, 0, 70, 70);
  Put(6, 11, 0, 70, 70);
  Put(7, 2, 0, 300, 70);  // outside the map: no marker anywhere
  doc_.document.EntitySelectedFlags[5] = 1;
  doc_.document.EntitySelectedFlags[7] = 1;
  Draw();
  EXPECT_EQ(Cell(50, 50), MapPixel(0, 255, 0));
  EXPECT_EQ(Cell(60, 60), Grey(60));
  EXPECT_EQ(Cell(70, 70), kWhite);  // selected 5 under the later 11
  EXPECT_EQ(Count(kWhite), 4);
}

TEST_F(MapViewsTest, ZoomAndOffsetPlaceCellsAndPaintTheLandBeyondTheMapRed) {
  Put(1, 5, 0, 10, 20);
  Draw({.zoom = 64, .offsetX = 9, .offsetY = 20});
  // At zoom 64 a cell is 128 x 128 pixels: cell 10 starts at pixel 128.
  EXPECT_EQ(At(127, 0), Grey(9));
  EXPECT_EQ(At(128, 0), MapPixel(0, 255, 0));
  EXPECT_EQ(At(255, 127), MapPixel(0, 255, 0));
  EXPECT_EQ(At(256, 0), Grey(11));
  EXPECT_EQ(At(128, 128), Grey(10));

  // The whole map at zoom 1 beside red land: 3 cells left of it, 2 above.
  Draw({.offsetX = -3, .offsetY = -2});
  EXPECT_EQ(At(0, 10), kRed);
  EXPECT_EQ(At(4, 10), kRed);     // cell -1 ...
  EXPECT_EQ(At(5, 10), Grey(0));  // ... reaches one pixel less far: the truncation toward 0
  EXPECT_EQ(At(20, 2), kRed);
  EXPECT_EQ(At(20, 3), Grey(7));
  EXPECT_EQ(At(511, 511), Grey(252 % 250));
  Draw({.offsetX = 200, .offsetY = 0});
  EXPECT_EQ(At(111, 0), Grey(255 % 250));
  EXPECT_EQ(At(112, 0), kRed);  // cell 256
  EXPECT_EQ(At(511, 511), kRed);
}

TEST_F(MapViewsTest, PathLinksTakeTheShortWayAcrossTheMapsEdge) {
  LevelThingEntry& from = Put(1, 10, 29, 250, 10);
  from.par1_14 = 2;
  Put(2, 10, 29, 5, 10);
  Draw();
  // From pixel 500 right to 512 (the map's edge) and on from 0 to 10, along row 20.
  EXPECT_EQ(At(505, 20), kWhite);
  EXPECT_EQ(At(511, 20), kWhite);
  EXPECT_EQ(At(2, 20), kWhite);
  EXPECT_EQ(At(8, 20), kWhite);
  EXPECT_NE(At(256, 20), kWhite);
  EXPECT_LT(Count(kWhite), 30);  // not the long way across the map

  // A link past the table draws nothing and reads nothing outside it.
  from.par1_14 = 1500;
  Draw();
  EXPECT_EQ(Count(kWhite), 0);
}

TEST_F(MapViewsTest, TriggerTargetsAndTriggerLinks) {
  LevelThingEntry& building = Put(1, 10, 45, 20, 100);
  building.DisId = 7;
  LevelThingEntry& trigger = Put(2, 11, 0, 120, 100);
  trigger.stageTag_12 = 7;
  Draw();
  EXPECT_EQ(At(100, 200), kYellow);  // half way between pixel 40 and pixel 240 on row 200
  EXPECT_EQ(At(40, 200), MapPixel(0, 0, 255));  // the end points keep their markers

  // A trigger of a positive model with word 10 set links to every entity of its key,
  // faded: dark red near the trigger, teal near the other end.
  building.DisId = 0;
  trigger.subtype_0x30311 = 3;
  trigger.word_10 = 1;
  trigger.stageTag_12 = 9;
  Put(3, 2, 0, 120, 200).DisId = 9;
  Put(4, 2, 0, 200, 100).DisId = 9;
  Draw();
  EXPECT_EQ(At(240, 260), kDarkRed);
  EXPECT_EQ(At(240, 380), kTeal);
  EXPECT_EQ(At(280, 200), kDarkRed);
  EXPECT_EQ(At(380, 200), kTeal);
  EXPECT_EQ(Count(kYellow), 2 * 2 * 2);  // only the two markers of class 2

  trigger.word_10 = 0;  // without word 10: no links
  Draw();
  EXPECT_EQ(Count(kTeal) + Count(kDarkRed), 0);
}

TEST_F(MapViewsTest, StageMarksAreClippedAtTheViewsEdge) {
  struct Case {
    uint16_t x, y;
    int yellow;  // pixels of the mark inside the view
  };
  const Case cases[] = {
      {100, 100, 33},       // the whole X: 17 + 17 pixels, the middle shared
      {0, 0, 9},            // only its lower right arm: (0,0) ... (8,8)
      {255, 255, 12},       // pixel (510, 510): 3 + 10 pixels up to 511
      {0xFFF0, 10, 0},      // x -16 (signed): 32 pixels left of the view
      {0x8000, 0x7FFF, 0},  // the far ends of the words
  };
  for (const Case& c : cases) {
    doc_.objective(0) = {5, 0, {c.x, c.y}};
    Draw();
    EXPECT_EQ(Count(kYellow), c.yellow) << c.x << "," << c.y;
  }
  doc_.objective(0).index_0 = 4;  // only kind 5 is marked
  Draw();
  EXPECT_EQ(Count(kYellow), 0);
}

TEST_F(MapViewsTest, TheSelectionBoxOutlinesItsCellsInclusively) {
  const MapSelectionBox box{12, 20, 10, 21};
  Draw({}, &box);
  // Cells 10 ... 12 and 20 ... 21: pixels 20 ... 25 across, 40 ... 43 down.
  for (int x = 20; x <= 25; ++x) {
    EXPECT_EQ(At(x, 40), kWhite) << x;
    EXPECT_EQ(At(x, 43), kWhite) << x;
  }
  EXPECT_EQ(At(20, 41), kWhite);
  EXPECT_EQ(At(25, 42), kWhite);
  EXPECT_EQ(At(22, 41), Grey(11));
  EXPECT_EQ(Count(kWhite), 2 * 6 + 2 * 2);

  const MapSelectionBox far{-5000, -5000, 90000, 3};
  Draw({}, &far);  // mostly off the view: its visible edges only
  EXPECT_EQ(At(0, 7), kWhite);
  EXPECT_EQ(At(511, 7), kWhite);
}

// Every pixel of busy views pinned by hash: planes of scattered bytes, markers of every kind,
// links crossing and repeating one another (many to the same cell, as unused slots all lie
// on cell 0 with key 0), faded links of different lengths over the same pixels, links across
// the map's edge, stage marks and a selection box, at whole and fractional zooms.
TEST_F(MapViewsTest, BusyViewsKeepEveryPixel) {
  uint32_t seed = 0x2545F491u;
  for (uint8_t* plane : {MapTilePlane, MapHeightPlane, MapShadePlane, MapTerrainPlane}) {
    for (int cell = 0; cell < kMapCells; ++cell) {
      seed = seed * 1664525u + 1013904223u;
      plane[cell] = static_cast<uint8_t>(seed >> 24);
    }
  }
  // Markers of every colour, two on one cell, one selected, one beyond the map.
  const uint16_t types[] = {2, 3, 5, 10, 11, 14, 7, 0x0102};
  for (std::size_t i = 0; i < std::size(types); ++i) {
    Put(1 + i, types[i], 0, static_cast<uint16_t>(30 + 17 * i), static_cast<uint16_t>(200 - 9 * i));
  }
  Put(9, 5, 0, 30, 200);
  Put(10, 0, 3, 90, 90);
  Put(11, 2, 0, 260, 4);
  doc_.document.EntitySelectedFlags[3] = 1;
  // Path links: a chain across the map's left edge, two points on one cell naming the same
  // next point, and a link past the table.
  Put(20, 10, 29, 250, 40).par1_14 = 21;
  Put(21, 10, 29, 6, 48).par1_14 = 22;
  Put(22, 10, 29, 40, 250).par1_14 = 24;
  Put(23, 10, 29, 40, 250).par1_14 = 24;
  Put(24, 10, 29, 128, 128).par1_14 = 2000;
  // Buildings and gates of a trigger's tag, and a second trigger of the same tag.
  Put(30, 11, 0, 100, 60).stageTag_12 = 7;
  Put(31, 11, 0, 180, 20).stageTag_12 = 7;
  for (std::size_t i = 0; i < 3; ++i) {
    const uint16_t models[] = {1, 5, 45};
    Put(32 + i, 10, models[i], static_cast<uint16_t>(20 + 60 * i), 150).DisId = 7;
  }
  // Faded links of a trigger to targets of its key: a run of the same cell, cells on one ray
  // at different distances, and the run again after them.
  LevelThingEntry& fan = Put(40, 11, 3, 64, 64);
  fan.word_10 = 1;
  fan.stageTag_12 = 9;
  const uint16_t targets[][2] = {{200, 64}, {200, 64},  {200, 64}, {120, 64}, {250, 64},
                                 {64, 200}, {150, 150}, {200, 64}, {200, 64}, {10, 10}};
  for (std::size_t i = 0; i < std::size(targets); ++i) {
    Put(41 + i, 2, 0, targets[i][0], targets[i][1]).DisId = 9;
  }
  // A trigger of tag 0 links to every unused slot, all on cell 0, and to the others of key 0.
  LevelThingEntry& all = Put(60, 11, 31, 170, 110);
  all.word_10 = 127;
  all.DisId = 2;
  doc_.objective(0) = {5, 0, {100, 100}};
  doc_.objective(3) = {5, 0, {3, 250}};
  const MapSelectionBox box{40, 70, 45, 80};

  struct Case {
    MapViewFrame frame;
    bool selection;
    uint64_t hash;
  };
  const Case cases[] = {
      {{kTileLayer, 1, 0, 0}, false, 0x54236C53649200B6ull},
      {{kHeightLayer, 1, 0, 0}, true, 0x45E6B9629555BB6Aull},
      {{kShadeLayer, 1, -3, -2}, false, 0x11D55F87D4768FA0ull},
      {{kTerrainLayer, 1, 200, 7}, true, 0x805F0776E04A241Aull},
      {{kTileLayer, 1.5f, 10, 20}, false, 0x9BC3C2CA69883008ull},
      {{kHeightLayer, 2.75f, -7, 100}, true, 0x75611E088FF0434Eull},
      {{kShadeLayer, 64, 60, 60}, false, 0x1FAD0132D1FAF725ull},
  };
  for (const Case& c : cases) {
    Draw(c.frame, c.selection ? &box : nullptr);
    std::vector<uint8_t> bytes;
    bytes.reserve(pixels_.size() * 4);
    for (const uint32_t p : pixels_) {
      for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<uint8_t>(p >> shift));
      }
    }
    EXPECT_EQ(HashBytes(bytes.data(), bytes.size()), c.hash)
        << "layer " << c.frame.layer << " zoom " << c.frame.zoom << " at " << c.frame.offsetX << ","
        << c.frame.offsetY;
  }
}

TEST_F(MapViewsTest, NoEntityZoomOrOffsetReachesOutsideTheView) {
  // Everything at the ends of its range, each line and mark crossing the view: the sanitizers
  // catch any read or write outside the tables and the 512 x 512 pixels.
  for (std::size_t i = 1; i < 1200; ++i) {
    LevelThingEntry& e = Put(i, static_cast<uint16_t>(i % 2 == 0 ? 10 : 11),
                             static_cast<uint16_t>(i % 3 == 0 ? 29 : 1),
                             static_cast<uint16_t>(i * 977), static_cast<uint16_t>(i * 613));
    e.par1_14 = static_cast<uint16_t>(i * 7);
    e.DisId = static_cast<uint16_t>(i % 200);
    e.stageTag_12 = static_cast<uint16_t>(i % 200);
    e.word_10 = 1;
  }
  for (std::size_t i = 0; i < 8; ++i) {
    doc_.objective(i) = {5, 0, {static_cast<uint16_t>(i * 9000), static_cast<uint16_t>(i * 400)}};
  }
  const MapViewFrame frames[] = {
      {kTileLayer, 1, 0, 0},
      {kHeightLayer, 64, 250, 250},
      {kShadeLayer, 64, -40000, 7},
      {kTerrainLayer, 2, 90000, -90000},
  };
  for (const MapViewFrame& frame : frames) {
    Draw(frame);
  }
  // A line from far left to farther right: only its stretch on the view is walked.
  DrawMapLine(MapViewTarget{pixels_.data(), kMapViewSize}, -1e7, 3, 3e7, 3, kWhite, nullptr, true);
  EXPECT_EQ(At(0, 3), kDarkRed);
  EXPECT_EQ(At(511, 3), kDarkRed);
}

}  // namespace
