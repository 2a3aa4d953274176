// The HD renderer's object, its worker list and its world pass: the 1995 world and cell
// passes over a grid of the view distance factor, the sky and large quads drawn in row shares.
#include <algorithm>
#include <cstdlib>

#include "engine/render/game_render.h"
#include "engine/render/render.h"
#include "engine/render/scan_tables.h"
#include "engine/render/view_port.h"
#include "engine/render/world_pass.h"
#include "engine/render/wrapping_math.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/level_textures.h"

namespace {

constexpr int32_t kQuadRange = 32767;
constexpr int32_t kFarUnit2 = 0x1900000;
constexpr int32_t kFadeBase = 0x140000;
constexpr int32_t kFadeEndBack = 0x130000;
constexpr int32_t kFadeStartBack = 0x9B0000;
constexpr int32_t kHalfSpan = 4864;
constexpr int32_t kCell = 256;

// The shell accepts only 1-3; any other factor would wrap the window's signed bytes.
uint8_t UsableFactor(uint8_t factor) { return factor >= 1 && factor <= 3 ? factor : 1; }

bool InQuadRange(const TriangleVertex& v) {
  return v.x <= kQuadRange && v.x >= -kQuadRange && v.y <= kQuadRange && v.y >= -kQuadRange;
}

// Twice the area of (a, b, c), wrapping as 32-bit registers do; kept: |INT_MIN| stays negative.
int32_t TwiceArea(const TriangleVertex& a, const TriangleVertex& b, const TriangleVertex& c) {
  const int32_t sum =
      WrapAdd(WrapAdd(WrapMul(a.x, WrapSub(b.y, c.y)), WrapMul(b.x, WrapSub(c.y, a.y))),
              WrapMul(c.x, WrapSub(a.y, b.y)));
  return sum < 0 ? WrapSub(0, sum) : sum;
}

double PercentOfView(int32_t twiceArea, const ViewPortRecord& port) {
  return twiceArea * 0.5 / (static_cast<double>(port.ViewWidth) * port.ViewHeight) * 100.0;
}

// The part of the view the quad's bounding box covers, in percent: a quad far outside the
// view (the mirror image of the nearest cells) has a large area and no pixels.
double VisiblePercentOfView(const std::array<TriangleVertex, 4>& corners,
                            const ViewPortRecord& port) {
  int64_t left = corners[0].x;
  int64_t right = corners[0].x;
  int64_t top = corners[0].y;
  int64_t bottom = corners[0].y;
  for (const TriangleVertex& v : corners) {
    left = std::min<int64_t>(left, v.x);
    right = std::max<int64_t>(right, v.x);
    top = std::min<int64_t>(top, v.y);
    bottom = std::max<int64_t>(bottom, v.y);
  }
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, int64_t{port.ViewWidth} - 1);
  bottom = std::min<int64_t>(bottom, int64_t{port.ViewHeight} - 1);
  if (right < left || bottom < top) {
    return 0.0;
  }
  const auto covered = static_cast<double>((right - left + 1) * (bottom - top + 1));
  return covered / (static_cast<double>(port.ViewWidth) * port.ViewHeight) * 100.0;
}

// The HD renderer's own output: quads through its dispatch, things through its passes.
class HdTerrainOutput final : public TerrainOutput {
 public:
  explicit HdTerrainOutput(GameRenderHD& renderer)
      : renderer_(renderer), things_(renderer.ThingPasses()) {}
  void Triangle(const RendererPassState&, const TriangleVertex& a, const TriangleVertex& b,
                const TriangleVertex& c) override {
    renderer_.DrawTriangle(a, b, c, 0, 1);
  }
  void Quad(const RendererPassState&, const std::array<TriangleVertex, 4>& corners, bool parity,
            bool mirrored) override {
    renderer_.DrawQuad(corners, parity, mirrored);
  }
  void CellThings(int32_t vertexIndex) override { DrawCellThings(things_, vertexIndex); }
  void ReflectedCellThings(int32_t vertexIndex) override {
    DrawReflectedCellThings(things_, vertexIndex);
  }

 private:
  GameRenderHD& renderer_;
  const ThingPassTarget things_;
};

}  // namespace

TerrainGridShape HdGridShape(uint8_t factor) {
  const int32_t f = UsableFactor(factor);
  return TerrainGridShape{21 * f,
                          40 * f,
                          kHalfSpan * f,
                          f * f * kFarUnit2,
                          (f * kFarUnit2 - kFadeBase) * f - kFadeStartBack,
                          (f * kFarUnit2 - kFadeBase) * f - kFadeEndBack,
                          kCell * f};
}

std::array<TerrainWindowRecord, 4> HdTerrainWindow(uint8_t factor) {
  const auto f = static_cast<int8_t>(UsableFactor(factor));
  std::array<TerrainWindowRecord, 4> window = kTerrainWindow;
  if (f == 1) {
    return window;
  }
  window[0].startDx = static_cast<int8_t>(-19 * f);
  window[0].startDy = f;
  window[0].rowDx = static_cast<int8_t>(-40 * f);
  window[1].startDy = static_cast<int8_t>(-19 * f);
  window[1].rowDy = static_cast<int8_t>(-40 * f);
  window[2].startDx = static_cast<int8_t>(19 * f);
  window[2].rowDx = static_cast<int8_t>(40 * f);
  window[3].startDx = f;
  window[3].startDy = static_cast<int8_t>(19 * f);
  window[3].rowDy = static_cast<int8_t>(40 * f);
  return window;
}

GameRenderHD::GameRenderHD(const uint8_t* palette, uint8_t threadCount, float threshold,
                           uint8_t factor)
    : ScanRecords(kScanRecords),
      ScanStepList(kScanRecords),
      SpriteColumnTable(kSpriteWorkEntries),
      SpriteSpanTable(kSpriteWorkEntries),
      SpriteRunPixels(kSpriteWorkEntries),
      ThreadThreshold(threshold),
      ViewDistanceFactor(UsableFactor(factor)),
      ScreenBufferAtStart(ScreenBuffer),
      Palette(palette),
      FrameBlock(std::make_unique<uint8_t[]>(kFrameBlockBytes)),
      SecondBuffer(FrameBlock.get() + kSecondBufferOffset),
      PinWorkersToCores(ConfigGlobals.RenderThreadSettings.assignToSpecificCores ? 1 : 0) {
  // mend: a factor outside 1-3 acts as 1 (the shell's rule for the configuration).
  GridShape = HdGridShape(ViewDistanceFactor);
  GridRows = static_cast<uint16_t>(GridShape.rows);
  GridColumns = static_cast<uint16_t>(GridShape.columns);
  VertexGrid.resize(static_cast<std::size_t>(GridRows) * GridColumns);
  TerrainWindow = HdTerrainWindow(ViewDistanceFactor);
  SetRenderThreads(*this, threadCount);
}

GameRenderHD::~GameRenderHD() {
  if (!Workers.empty()) {
    StopWorkerThreads(*this);
  }
}

uint8_t GameRenderHD::DispatchWorkers() const {
  return PostSpy != nullptr ? PostSpy->Workers() : static_cast<uint8_t>(Workers.size());
}

void GameRenderHD::Post(uint8_t worker, const RenderTask& task) {
  if (PostSpy != nullptr) {
    PostSpy->Post(worker, task);
  } else {
    Workers[worker]->Post(task);
  }
}

void GameRenderHD::WaitForShares() {
  if (PostSpy != nullptr) {
    PostSpy->Wait();
  } else {
    WaitForWorkerThreads();
  }
}

// The shares no worker has begun are drawn here, the last worker's first (the last woken is
// the least likely to have started): a worker that the system has not run yet never holds
// up the frame. Then the shares being drawn are waited for, spinning only briefly.
void GameRenderHD::WaitForWorkerThreads() {
  for (auto worker = Workers.rbegin(); worker != Workers.rend(); ++worker) {
    (*worker)->RunHereIfNotStarted();
  }
  for (const std::unique_ptr<WorkerThread>& worker : Workers) {
    worker->WaitUntilDone();
  }
}

void GameRenderHD::RunTask(const RenderTask& task) {
  switch (task.kind) {
    case RenderTask::Kind::Quad:
      DrawTriangle(task.first[0], task.first[1], task.first[2], task.share, task.count);
      DrawTriangle(task.second[0], task.second[1], task.second[2], task.share, task.count);
      break;
    case RenderTask::Kind::Sky:
      DrawSky(task.roll, task.share, task.count);
      break;
    case RenderTask::Kind::None:
      break;
  }
}

void GameRenderHD::DrawQuad(const std::array<TriangleVertex, 4>& corners, bool parity,
                            bool mirrored) {
  // kept: a quad beyond the rasteriser's 16.16 range is skipped whole.
  if (!std::all_of(corners.begin(), corners.end(), InQuadRange)) {
    return;
  }
  const QuadTriangles split = SplitQuad(corners, parity, mirrored);
  const uint8_t workers = DispatchWorkers();
  const ViewPortRecord& port = ViewPort;
  // One small triangle keeps the quad on the caller (strict: threshold 0 posts every quad),
  // and so does a quad with less than the threshold inside the view: its hand-off would
  // cost more than its pixels.
  const auto small = [&] {
    return ThreadThreshold > PercentOfView(TwiceArea(corners[0], corners[2], corners[3]), port) ||
           ThreadThreshold > PercentOfView(TwiceArea(corners[0], corners[1], corners[2]), port) ||
           ThreadThreshold > VisiblePercentOfView(corners, port);
  };
  if (workers == 0 || small()) {
    DrawTriangle(split.first[0], split.first[1], split.first[2], 0, 1);
    DrawTriangle(split.second[0], split.second[1], split.second[2], 0, 1);
    return;
  }
  const auto count = static_cast<uint8_t>(workers + 1);
  RenderTask task;
  task.kind = RenderTask::Kind::Quad;
  std::copy(split.first.begin(), split.first.end(), task.first);
  std::copy(split.second.begin(), split.second.end(), task.second);
  task.count = count;
  for (uint8_t i = 0; i < workers; ++i) {
    task.share = i;
    Post(i, task);
  }
  DrawTriangle(split.first[0], split.first[1], split.first[2], workers, count);
  DrawTriangle(split.second[0], split.second[1], split.second[2], workers, count);
  WaitForShares();
}

void GameRenderHD::SizeTablesForView(const ViewPortRecord& port) {
  // mend: views beyond 3,940 rows or columns wrote past the scan records and their step
  // list, and the rolled sprites' tables hold width plus height entries; they grow to the
  // view once and stay.
  const std::size_t along = std::max<std::size_t>(port.ViewWidth, port.ViewHeight);
  const std::size_t rows = std::size_t{port.ViewWidth} + port.ViewHeight;
  if (ScanRecords.size() < along) {
    ScanRecords.resize(along);
    ScanStepList.resize(along);
  }
  if (SpriteSpanTable.size() < rows) {
    SpriteSpanTable.resize(rows);
    SpriteRunPixels.resize(rows);
  }
  if (SpriteColumnTable.size() < rows + 1) {
    SpriteColumnTable.resize(rows + 1);
  }
}

void GameRenderHD::DrawTerrainAndParticles_3C080(const WorldPassView& view) {
  const ViewPortRecord port = ViewPort;
  // mend: an empty view (a first frame at view size 0) would divide by its width.
  if (port.ViewWidth == 0 || port.ViewHeight == 0) {
    return;
  }
  SizeTablesForView(port);
  std::fill(VertexGrid.begin(), VertexGrid.end(), GridVertex{});
  const TerrainPassSettings settings = CurrentTerrainPassSettings();
  Pass.ShadowsOn = D41A0_0.m_GameSettings.m_Graphics.m_wShadows;
  Pass.NotDayLevel = D41A0_0.str_2FECE.MapType != 0 ? 1 : 0;
  TerrainPassTarget target{Pass, ViewProjection, VertexGrid, GridShape, TerrainWindow, true, true};
  SetUpViewProjection(target, view, port);
  BuildScanTables(ScanState, ScanRecords, ScanStepList, port,
                  static_cast<uint16_t>(-view.roll) & kAngleMask);
  Log().trace("------DrawTerrainAndParticles_3C080: {}-------", port.ViewWidth);

  const uint8_t* sky = settings.sky ? CurrentSkyImage() : nullptr;
  if (sky != nullptr) {
    const uint8_t workers = DispatchWorkers();
    if (workers == 0) {
      DrawSky(view.roll, 0, 1);
    } else {
      const auto count = static_cast<uint8_t>(workers + 1);
      RenderTask task;
      task.kind = RenderTask::Kind::Sky;
      task.roll = view.roll;
      task.count = count;
      for (uint8_t i = 0; i < workers; ++i) {
        task.share = i;
        Post(i, task);
      }
      DrawSky(view.roll, workers, count);
      WaitForShares();
    }
  } else {
    // kept: groups of four bytes, as the 1995 clear wrote them.
    ClearView(port, BackgroundColour, false);
  }
  const bool reflection = settings.variant == TerrainVariant::Reflection;
  if (reflection) {
    Log().trace("Start Drawing Terrain Frame with Reflection");
  }
  FillVertexGrid(target, view, settings, port);

  HdTerrainOutput own(*this);
  RunCellPasses(target, settings, TerrainSpy != nullptr ? *TerrainSpy : own);
  if (reflection) {
    Log().trace("Finished Drawing Terrain Frame with Reflection");
  }
}

void SetRenderThreads(GameRenderHD& renderer, uint8_t count) {
  StopWorkerThreads(renderer);
  // mend: eight span tables serve seven workers and the caller; a larger count (the
  // configuration passes any byte) would draw with tables that do not exist.
  if (count > kRenderWorkerLimit) {
    Log().warn("{} render threads asked for; the HD renderer runs at most {}", int{count},
               int{kRenderWorkerLimit});
    count = kRenderWorkerLimit;
  }
  // The caller draws a share of its own, so more workers than the other cores this process
  // may use only wait for a core, and each post waits for them.
  const uint32_t cores = UsableCores();
  if (cores != 0 && count >= cores) {
    const auto fitting = static_cast<uint8_t>(cores - 1);
    if (!renderer.WorkerLimitLogged) {
      Log().info(
          "{} render threads asked for; {} run beside the main thread on the {} cores "
          "this process may use",
          int{count}, int{fitting}, cores);
      renderer.WorkerLimitLogged = true;
    }
    count = fitting;
  }
  for (uint8_t k = 1; k <= count; ++k) {
    auto worker = std::make_unique<WorkerThread>(
        [&renderer](const RenderTask& task) { renderer.RunTask(task); });
    worker->Start(renderer.PinWorkersToCores != 0 ? static_cast<int8_t>(k) : int8_t{-1});
    if (worker->IsRunning()) {
      renderer.Workers.push_back(std::move(worker));
    }
  }
}

void StopWorkerThreads(GameRenderHD& renderer) {
  for (std::unique_ptr<WorkerThread>& worker : renderer.Workers) {
    if (worker->IsRunning()) {
      worker->Stop();
    }
    worker.reset();
  }
  renderer.Workers.clear();
}

uint8_t RenderWorkerCount(const GameRenderHD& renderer) {
  return static_cast<uint8_t>(renderer.Workers.size());
}
