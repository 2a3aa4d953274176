// Thing sprites: one image on each path, at roll 0 and 300, in modes 0, 2 and 8, 64 and 256
// pixels square on screen, timed in turns with memcpy of the same rows (pixels/s); modes 2
// and 8 timed in turns with mode 0; 1,000 small sprites against one sprite of the same
// pixels, per pixel drawn; the Original renderer's plain 640 x 480 frame with 300
// shadowed things against the same frame without them; and the same frame with 100
// creatures in view (or behind the eye) against the frame without them. Goals: path A at
// 256 x 256 at least 0.1 x memcpy's byte rate; modes 2 and 8 at most 2 x mode 0; the small
// sprites at most 2 x the large one per drawn pixel; 100 creatures in view at most 1.5 x the
// frame without them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "bench/paired_ratio.h"
#include "engine/render/game_render.h"
#include "engine/render/thing_sprite.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/map_planes.h"
#include "tests/support/render_world.h"
#include "tests/support/sprite_model.h"
#include "tests/support/terrain_scene.h"
#include "tests/support/thing_scene.h"

namespace {

// A 640 x 480 view with its tables for one roll and a 64 x 64 coded tmap.
class SpriteStage {
 public:
  explicit SpriteStage(uint16_t roll) : world_(640, 480), pixels_(64 * 64) {
    for (int r = 0; r < 64; ++r) {
      for (int c = 0; c < 64; ++c) {
        pixels_[static_cast<std::size_t>(r * 64 + c)] = CodedSpritePixel(c, r);
      }
    }
    projection_.SinRoll = SineTable[roll & kAngleMask];
    projection_.CosRoll = SineTable[(roll & kAngleMask) + 512];
    BuildScanTables(scan_, records_, steps_, ViewPort, static_cast<uint16_t>(-roll) & kAngleMask);
  }
  void Draw(bool untilted, int mode, int32_t x, int32_t y, int32_t w, int32_t h) {
    pass_.ThingPassFlag = untilted ? 1 : 0;
    SpriteDrawParams p;
    p.Shade = 0x1800;
    p.Mode = mode;
    p.Pixels = pixels_.data();
    p.ScreenX = x;
    p.ScreenY = y;
    p.SourceStep = p.SourceWidth = p.SourceHeight = 64;
    p.ProjWidth = w;
    p.ProjHeight = h;
    DrawThingSprite(
        SpriteTarget{pass_, projection_, scan_, records_, steps_, columns_, spans_, runPixels_, {}},
        p, SpriteAnchor::Reflection);
  }

 private:
  RenderWorld world_;
  std::vector<uint8_t> pixels_;
  RendererPassState pass_;
  ViewProjectionRecord projection_;
  ScanStateRecord scan_;
  std::vector<ScanRecord> records_ = std::vector<ScanRecord>(811);
  std::vector<int32_t> steps_ = std::vector<int32_t>(811);
  std::vector<int32_t> columns_ = std::vector<int32_t>(640 + 480 + 1);
  std::vector<SpriteSpan> spans_ = std::vector<SpriteSpan>(640 + 480);
  std::vector<uint8_t> runPixels_ = std::vector<uint8_t>(640 + 480);
};

void CopyRows(int32_t side) {
  static std::vector<uint8_t> source(256 * 256, 7);
  for (int32_t r = 0; r < side; ++r) {
    std::memcpy(ViewPort.Row(100 + r) + 200, source.data() + r * side,
                static_cast<std::size_t>(side));
  }
  benchmark::ClobberMemory();
}

// One square image as the args (path: 0 A, 1 B; roll; mode; side) give it, drawn on its own
// stage. The reflection anchor places the image's first corner half its width left of the
// point.
class SpriteCase {
 public:
  explicit SpriteCase(const benchmark::State& state)
      : untilted_(state.range(0) == 0),
        mode_(static_cast<int>(state.range(2))),
        side_(static_cast<int32_t>(state.range(3))),
        stage_(static_cast<uint16_t>(state.range(1))) {}

  int mode() const { return mode_; }
  int32_t side() const { return side_; }
  void Draw(int mode) {
    stage_.Draw(untilted_, mode, 320, 100, side_, side_);
    benchmark::ClobberMemory();
  }

 private:
  bool untilted_;
  int mode_;
  int32_t side_;
  SpriteStage stage_;
};

// One image takes a few microseconds and its rows' memcpy less than one, about what a read
// of the thread's clock costs here: each side is timed in blocks of this many draws.
constexpr int kDrawsPerBlock = 64;

template <class Draw>
auto InBlocks(Draw draw) {
  return [draw] {
    for (int i = 0; i < kDrawsPerBlock; ++i) {
      draw();
    }
  };
}

// The pair's times per block given as times per draw.
void PerDraw(benchmark::State& state) {
  state.counters["target_ns"] = state.counters["target_ns"] / kDrawsPerBlock;
  state.counters["reference_ns"] = state.counters["reference_ns"] / kDrawsPerBlock;
}

void BM_ThingSprite(benchmark::State& state) {
  SpriteCase image(state);
  TimeAgainstReference(state, InBlocks([&] { image.Draw(image.mode()); }),
                       InBlocks([&] { CopyRows(image.side()); }), PairClock::kThreadCpu);
  PerDraw(state);
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(image.side()) * image.side() * kDrawsPerBlock,
                         benchmark::Counter::kIsIterationInvariantRate);
}

// Modes 2 and 8 timed in turns with mode 0 of the same image, the ratio of the modes' goal
// (two rows of BM_ThingSprite, timed apart, move by up to a third between runs).
void BM_ModeAgainstModeZero(benchmark::State& state) {
  SpriteCase image(state);
  TimeAgainstReference(state, InBlocks([&] { image.Draw(image.mode()); }),
                       InBlocks([&] { image.Draw(0); }), PairClock::kThreadCpu);
  PerDraw(state);
}

// The pixels `draw` colours in the view, counted on a cleared view.
int64_t DrawnPixels(const std::function<void()>& draw) {
  for (int32_t y = 0; y < ViewPort.ViewHeight; ++y) {
    std::memset(ViewPort.Row(y), 0, static_cast<std::size_t>(ViewPort.ViewWidth));
  }
  draw();
  int64_t drawn = 0;
  for (int32_t y = 0; y < ViewPort.ViewHeight; ++y) {
    const uint8_t* row = ViewPort.Row(y);
    drawn += ViewPort.ViewWidth - std::count(row, row + ViewPort.ViewWidth, uint8_t{0});
  }
  return drawn;
}

// 1,000 sprites of 16 x 16 against one of 640 x 400 (the same 256,000 pixels). Tilted, the
// large image reaches past the view's edges and draws fewer of them than the small ones do
// (at roll 300 about 160,000 against 219,000), so the goal is read per pixel drawn:
// `ratio_per_pixel` is the ratio of the two sides' times per drawn pixel.
void BM_ManySmallSprites(benchmark::State& state) {
  SpriteStage stage(static_cast<uint16_t>(state.range(0)));
  const auto small = [&](int i) {
    stage.Draw(false, 0, 16 + (i % 38) * 16, 20 + (i / 38) * 16, 16, 16);
  };
  const auto large = [&] { stage.Draw(false, 0, 320, 40, 640, 400); };
  int64_t smallPixels = 0;
  for (int i = 0; i < 1000; ++i) {
    smallPixels += DrawnPixels([&] { small(i); });
  }
  const int64_t largePixels = DrawnPixels(large);
  TimeAgainstReference(
      state,
      [&] {
        for (int i = 0; i < 1000; ++i) {
          small(i);
        }
        benchmark::ClobberMemory();
      },
      [&] {
        large();
        benchmark::ClobberMemory();
      },
      PairClock::kThreadCpu);
  state.counters["target_pixels"] = static_cast<double>(smallPixels);
  state.counters["reference_pixels"] = static_cast<double>(largePixels);
  state.counters["ratio_per_pixel"] =
      state.counters["ratio"] * static_cast<double>(largePixels) / static_cast<double>(smallPixels);
}

// Things put at the heads of their cells' lists, and a switch that empties those lists and
// links them again: a frame with the things and one without, on the same scene.
class CellLinks {
 public:
  void Add(uint16_t thing, int cell) {
    ThingAt(thing).word_0x16_22 = MapThingIndexPlane[cell];
    MapThingIndexPlane[cell] = thing;
    cells_.push_back(cell);
  }
  // Remembers the heads as they are once every thing is added.
  void Keep() {
    for (int cell : cells_) {
      heads_.push_back(MapThingIndexPlane[cell]);
    }
  }
  void Link(bool on) {
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      MapThingIndexPlane[cells_[i]] = on ? heads_[i] : 0;
    }
  }

 private:
  std::vector<int> cells_;
  std::vector<uint16_t> heads_;
};

// The plain 640 x 480 frame of the world pass with 300 shadowed things in the cells ahead,
// against the same frame with the cells' lists emptied.
void BM_CellThings(benchmark::State& state) {
  ThingScene things(LevelKind::Day, 640, 480);
  TerrainScene terrain(32, SceneSettings{true, false, false, true});
  terrain.PaintAnalyticTerrain();
  things.SetRecord(1, 10, 0, 150);
  std::mt19937 random(300);
  CellLinks cells;
  for (uint16_t i = 1; i <= 300; ++i) {
    const auto cx = static_cast<uint8_t>(0x80 + static_cast<int>(random() % 25) - 12);
    const auto cy = static_cast<uint8_t>(0x80 + static_cast<int>(random() % 25) - 12);
    Thing& t = ThingAt(i);
    t = Thing{};
    t.array_0x4C_76 = {static_cast<uint16_t>(cx * 256 + 128), static_cast<uint16_t>(cy * 256 + 128),
                       0};
    t.word_0x5A_90 = 1;
    t.word_0x1C_28 = static_cast<uint16_t>(random() % 2048);
    const int cell = cy * kMapSide + cx;
    cells.Add(i, cell);
  }
  cells.Keep();
  auto renderer = std::make_unique<GameRenderOriginal>();
  renderer->Tmaps = &things.cache();
  const WorldPassView view{0x8080, 0x8080, 300, 3700, 20, 0, 146};
  const auto link = [&](bool on) { cells.Link(on); };
  TimeAgainstReference(
      state,
      [&] {
        link(true);
        renderer->DrawTerrainAndParticles_3C080(view);
        benchmark::ClobberMemory();
      },
      [&] {
        link(false);
        renderer->DrawTerrainAndParticles_3C080(view);
        benchmark::ClobberMemory();
      },
      PairClock::kThreadCpu);
}

// 100 creatures (sprite kind 19: five images by their facing, shadowed) in the 640 x 480
// frame of BM_CellThings, 600 to 2,400 units ahead of the eye and within the view's width
// (arg 1), or as far behind it (arg 0), against the same frame with the cells' lists
// emptied. Counters: the creatures whose upright image was drawn, the view pixels they
// change and the time each adds.
void BM_CreaturesInView(benchmark::State& state) {
  constexpr int kCreatures = 100;
  const bool inView = state.range(0) != 0;
  ThingScene things(LevelKind::Day, 640, 480);
  TerrainScene terrain(32, SceneSettings{true, false, false, true});
  terrain.PaintAnalyticTerrain();
  things.SetRecord(1, 20, 19, 400);
  const WorldPassView view{0x8080, 0x8080, 300, 3700, 20, 0, 146};
  const double sinYaw = SineTable[view.yaw] / 65536.0;
  const double cosYaw = SineTable[view.yaw + 512] / 65536.0;
  std::mt19937 random(100);
  CellLinks cells;
  for (uint16_t i = 1; i <= kCreatures; ++i) {
    const double depth = (inView ? 1 : -1) * (600.0 + static_cast<double>(random() % 1800));
    const double lateral = (static_cast<double>(random() % 1000) / 1000.0 - 0.5) * std::abs(depth);
    const auto x = static_cast<uint16_t>(view.x + std::lround(depth * sinYaw + lateral * cosYaw));
    const auto y = static_cast<uint16_t>(view.y - std::lround(depth * cosYaw - lateral * sinYaw));
    const int cell = (y >> 8) * kMapSide + (x >> 8);
    Thing& t = ThingAt(i);
    t = Thing{};
    t.type_0x3F_63 = 5;
    t.array_0x4C_76 = {x, y, static_cast<uint16_t>(MapHeightPlane[cell] * 32)};
    t.word_0x5A_90 = 1;
    t.word_0x1C_28 = static_cast<uint16_t>(random() % 2048);
    t.struct_byte_0xc_12_15 = uint32_t{kReportDrawingFlag} << 16;
    cells.Add(i, cell);
  }
  cells.Keep();
  auto renderer = std::make_unique<GameRenderOriginal>();
  renderer->Tmaps = &things.cache();
  const auto frame = [&](bool linked) {
    cells.Link(linked);
    renderer->DrawTerrainAndParticles_3C080(view);
    benchmark::ClobberMemory();
  };
  frame(false);
  const std::vector<uint8_t> without(
      ViewPort.ViewPointer, ViewPort.ViewPointer + ViewPort.ViewPitch * ViewPort.ViewHeight);
  frame(true);
  int64_t changed = 0;
  for (std::size_t i = 0; i < without.size(); ++i) {
    changed += ViewPort.ViewPointer[i] != without[i];
  }
  int drawn = 0;
  for (uint16_t i = 1; i <= kCreatures; ++i) {
    drawn += (ThingAt(i).word_0x2A_42 & kDrawnReportBit) != 0;
  }
  TimeAgainstReference(
      state, [&] { frame(true); }, [&] { frame(false); }, PairClock::kThreadCpu);
  state.counters["creatures_drawn"] = drawn;
  state.counters["pixels_changed"] = static_cast<double>(changed);
  state.counters["ns_per_creature"] =
      (state.counters["target_ns"] - state.counters["reference_ns"]) / kCreatures;
}

}  // namespace

BENCHMARK(BM_ThingSprite)
    ->ArgsProduct({{0, 1}, {0, 300}, {0, 2, 8}, {64, 256}})
    ->ArgNames({"path", "roll", "mode", "side"});
BENCHMARK(BM_ModeAgainstModeZero)
    ->ArgsProduct({{0, 1}, {0, 300}, {2, 8}, {64, 256}})
    ->ArgNames({"path", "roll", "mode", "side"});
BENCHMARK(BM_ManySmallSprites)->Arg(0)->Arg(300)->ArgName("roll");
BENCHMARK(BM_CellThings);
BENCHMARK(BM_CreaturesInView)->Arg(1)->Arg(0)->ArgName("in_view");
