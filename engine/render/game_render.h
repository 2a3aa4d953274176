#pragma once
// The renderer objects: the interface the game calls once per frame, the 1995 renderer
// and its reworked copy, the high-resolution renderer, and the factory that builds the one
// live object, ActiveGameRender.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/render/draw_world.h"
#include "engine/render/rasteriser.h"
#include "engine/render/render_traits.h"
#include "engine/render/render_workers.h"
#include "engine/render/scan_tables.h"
#include "engine/render/terrain_grid.h"
#include "engine/render/thing_passes.h"

class TerrainOutput;
class TmapCache;

class GameRenderInterface {
 public:
  virtual ~GameRenderInterface() = default;
  GameRenderInterface(const GameRenderInterface&) = delete;
  GameRenderInterface& operator=(const GameRenderInterface&) = delete;

  // Draws the 3D view of one frame into the current ViewPort: x, y map position in 8.8
  // cell units, yaw (low 11 bits), eye height z (128 already added), pitch, roll, fov.
  virtual void DrawWorld(uint16_t x, uint16_t y, uint16_t yaw, uint16_t z, int16_t pitch,
                         uint16_t roll, int16_t fov) = 0;

 protected:
  GameRenderInterface() = default;
};

// Per view quadrant: start, tile, thing, row-step and column-step cell offsets (dx, dy) of
// the vertex grid.
struct TerrainWindowRecord {
  int8_t startDx, startDy;
  int8_t tileDx, tileDy;
  int8_t thingDx, thingDy;
  int8_t rowDx, rowDy;
  int8_t columnDx, columnDy;
};
inline constexpr std::array<TerrainWindowRecord, 4> kTerrainWindow = {{
    {-19, 1, 0, 0, 0, -1, -40, -1, 1, 0},
    {0, -19, -1, 0, 1, 0, 1, -40, 0, 1},
    {19, 0, -1, -1, 0, 1, 40, 1, -1, 0},
    {1, 19, 0, -1, -1, 0, -1, 40, 0, -1},
}};

// The sprite mode table (2 rows of 6), then three direction tables of 16 entries.
inline constexpr std::array<uint8_t, 60> kSpriteSelectTables = {
    0, 0, 2, 3, 4, 5, 1, 0, 6, 7, 4,  5,                    //
    0, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3,  2,  2,  1,  1,  0,    //
    0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2,  1,  1,  1,  0,  0,    //
    3, 3, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12, 12, 12};  //

// Entry i: i - 16 for i = 1..15, 0 for i = 0 (entry points of 16-fold unrolled loops).
inline constexpr std::array<int32_t, 16> kUnrollTable = {0,  -15, -14, -13, -12, -11, -10, -9,
                                                         -8, -7,  -6,  -5,  -4,  -3,  -2,  -1};

// The 1995 renderer (Traits = OriginalTraits) and its reworked copy (NgTraits): the same
// members and the same construction; only their sky, a few steps of their world pass and
// their renderer test cases differ. Sized for views of at most 640 x 480. Nearly all of an object
// is its span table: build it on the heap.
template <class Traits>
class ClassicGameRender final : public GameRenderInterface {
 public:
  ClassicGameRender() = default;

  void DrawWorld(uint16_t x, uint16_t y, uint16_t yaw, uint16_t z, int16_t pitch, uint16_t roll,
                 int16_t fov) override;
  // Draws the triangle with the Pass polygon members if a, b, c run clockwise on screen.
  void DrawTriangle(const TriangleVertex& a, const TriangleVertex& b, const TriangleVertex& c);
  // The world pass: one view of the world from (x, y) into the current ViewPort.
  void DrawTerrainAndParticles_3C080(const WorldPassView& view);
  // Fills the view with the sky for `roll`, from ViewProjection and ViewYaw as the world
  // pass set them.
  void DrawSky(uint16_t roll);

  static constexpr int kScanRecords = 811;
  static constexpr int kGridVertices = 840;
  static constexpr int kMaxViewWidth = 640;
  // Width plus height of the largest view the world pass draws.
  static constexpr int kSpriteWorkRows = kMaxViewWidth + kScanRecords;

  std::array<TerrainWindowRecord, 4> TerrainWindow = kTerrainWindow;
  SpanRecordTable SpanTable{};
  std::array<int32_t, 16> UnrollTable = kUnrollTable;
  std::array<uint8_t, 60> SpriteSelectTables = kSpriteSelectTables;
  std::array<ScanRecord, kScanRecords> ScanRecords{};
  RendererPassState Pass;
  // What the world pass leaves for the thing passes: the projection, the vertex grid and the
  // rolled-sprite scan state with its step list.
  ViewProjectionRecord ViewProjection;
  std::array<GridVertex, kGridVertices> VertexGrid{};
  ScanStateRecord ScanState;
  std::array<int32_t, kScanRecords> ScanStepList{};
  // The rolled sprites' work tables: source columns along a row, and the rows' runs.
  std::array<int32_t, kSpriteWorkRows + 1> SpriteColumnTable{};
  std::array<SpriteSpan, kSpriteWorkRows> SpriteSpanTable{};
  std::array<uint8_t, kSpriteWorkRows> SpriteRunPixels{};
  // Injected by tests: receives the cell passes' triangles and thing calls instead of the
  // rasteriser and the thing passes. Null: draw.
  TerrainOutput* TerrainSpy = nullptr;
  // The tmap cache of the thing passes; null: the engine's.
  TmapCache* Tmaps = nullptr;
  // Injected by tests: receives the thing passes' images instead of DrawThingSprite.
  ThingSpriteOutput* SpriteSpy = nullptr;

  // The thing passes over this renderer's members.
  ThingPassTarget ThingPasses();
};

using GameRenderOriginal = ClassicGameRender<OriginalTraits>;
using GameRenderNG = ClassicGameRender<NgTraits>;

extern template class ClassicGameRender<OriginalTraits>;
extern template class ClassicGameRender<NgTraits>;

// Receives the HD renderer's posts instead of its workers (tests): how many workers the
// dispatch sees, and each task it hands worker `worker`.
class RenderTaskPoster {
 public:
  virtual ~RenderTaskPoster() = default;
  virtual uint8_t Workers() const = 0;
  virtual void Post(uint8_t worker, const RenderTask& task) = 0;
  // Called where the dispatch waits for its workers.
  virtual void Wait() {}
};

// The high-resolution renderer: any view size, a vertex grid of 21f x 40f for the view
// distance factor f (1..3), eight span tables (one per drawing share) and up to seven worker
// threads that draw shares of the sky and of large terrain quads beside the main thread. At
// factor 1 it draws what the 1995 renderer draws, whatever the number of workers.
class GameRenderHD final : public GameRenderInterface {
 public:
  static constexpr int kShares = 8;
  static constexpr std::size_t kFrameBlockBytes = 24883200;
  static constexpr std::size_t kSecondBufferOffset = 8294400;
  // The least room of the tables that grow with the view.
  static constexpr std::size_t kScanRecords = 3940;
  static constexpr std::size_t kSpriteWorkEntries = 41472;

  // palette: the game palette (borrowed); threadCount: render workers wanted (0 = none);
  // threshold: percent of the view below which a quad is not split; factor: view distance
  // factor 1..3 (any other acts as 1). Throws when a worker thread cannot be created.
  GameRenderHD(const uint8_t* palette, uint8_t threadCount, float threshold, uint8_t factor);
  ~GameRenderHD() override;

  void DrawWorld(uint16_t x, uint16_t y, uint16_t yaw, uint16_t z, int16_t pitch, uint16_t roll,
                 int16_t fov) override;
  // Draws the rows of share `shareIndex` of `shareCount` (1..8) of the triangle, using
  // span table `shareIndex`.
  void DrawTriangle(const TriangleVertex& a, const TriangleVertex& b, const TriangleVertex& c,
                    uint8_t shareIndex, uint8_t shareCount);
  // The world pass: one view of the world from (x, y) into the current ViewPort.
  void DrawTerrainAndParticles_3C080(const WorldPassView& view);
  // The rows d, d + count, ... of the sky for `roll` (count 0 counts as 1).
  void DrawSky(uint16_t roll, uint8_t share, uint8_t count);
  // A terrain cell's quad: corners V0 near left, V1 near right, V2 far right, V3 far left
  // with their u and v set, split by V3's parity; `mirrored` is the winding of the mirror
  // image and the ceiling. Skipped whole with a corner beyond +-32,767; drawn by the caller
  // alone when small or without workers, else in shares with the workers.
  void DrawQuad(const std::array<TriangleVertex, 4>& corners, bool parity, bool mirrored);
  // Draws a posted task on the calling thread.
  void RunTask(const RenderTask& task);
  // Returns once no worker holds a task; draws here the shares no worker has begun.
  void WaitForWorkerThreads();

  std::array<TerrainWindowRecord, 4> TerrainWindow = kTerrainWindow;
  std::array<SpanRecordTable, kShares> SpanTables{};
  std::array<int32_t, 16> UnrollTable = kUnrollTable;
  std::array<uint8_t, 60> SpriteSelectTables = kSpriteSelectTables;
  // Sized to the view (grown, never shrunk), never below the least room above.
  std::vector<ScanRecord> ScanRecords;
  std::vector<int32_t> ScanStepList;
  std::vector<int32_t> SpriteColumnTable;
  std::vector<SpriteSpan> SpriteSpanTable;
  std::vector<uint8_t> SpriteRunPixels;
  std::vector<GridVertex> VertexGrid;
  uint16_t GridRows = 21;
  uint16_t GridColumns = 40;
  TerrainGridShape GridShape = kOriginalGrid;
  float ThreadThreshold = 10.0f;
  uint8_t ViewDistanceFactor = 1;
  uint8_t* ScreenBufferAtStart = nullptr;
  const uint8_t* Palette = nullptr;
  std::unique_ptr<uint8_t[]> FrameBlock;
  uint8_t* SecondBuffer = nullptr;
  std::vector<std::unique_ptr<WorkerThread>> Workers;
  uint8_t PinWorkersToCores = 0;
  // The cut to the cores this process may use is logged once per renderer.
  bool WorkerLimitLogged = false;
  RendererPassState Pass;
  ViewProjectionRecord ViewProjection;
  ScanStateRecord ScanState;
  // Injected by tests, as in the 1995 renderer: the cell passes' output, the tmap cache and
  // the thing images; and the workers' posts.
  TerrainOutput* TerrainSpy = nullptr;
  TmapCache* Tmaps = nullptr;
  ThingSpriteOutput* SpriteSpy = nullptr;
  RenderTaskPoster* PostSpy = nullptr;

  ThingPassTarget ThingPasses();
  // The workers the dispatch posts to (the spy's when one is set).
  uint8_t DispatchWorkers() const;

 private:
  void SizeTablesForView(const ViewPortRecord& port);
  void Post(uint8_t worker, const RenderTask& task);
  void WaitForShares();
};

// The grid of factor f: 21f rows of 40f, the distance limits grown with f.
TerrainGridShape HdGridShape(uint8_t factor);
// The terrain window of factor f: the 1995 table with the start offsets and row steps scaled.
std::array<TerrainWindowRecord, 4> HdTerrainWindow(uint8_t factor);

enum class RendererKind : uint8_t { Original, NG, HD };

// What the HD renderer is built with.
struct HdRenderSettings {
  const uint8_t* palette = nullptr;
  uint8_t threadCount = 0;
  float threshold = 10.0f;
  uint8_t factor = 1;
};

// The renderer for a name ("NG", "Original", "HD", compared exactly) and the configured
// game resolution: without a known name the HD renderer above 640 x 480, else the 1995
// one. "Original" and "NG" above 640 x 480 give the HD renderer, with a warning: their
// tables hold no more than 640 columns.
RendererKind ChooseRendererKind(std::string_view name, int32_t width, int32_t height);
// A fresh object of the kind.
std::unique_ptr<GameRenderInterface> MakeGameRender(RendererKind kind, const HdRenderSettings& hd);
// The HD settings of the configuration: the game palette, the render thread count (0 when
// threading is off), the thread threshold and the view distance factor.
HdRenderSettings ConfiguredHdSettings();
// The main loop's renderer: by the configured renderer name and game resolution.
std::unique_ptr<GameRenderInterface> CreateGameRender();
// The renderer that --test_renderers compares `active` with: the 1995 renderer for an HD
// one, else an HD renderer with factor 1 and threshold 10.0. Above 640 x 480 there is no
// 1995 renderer to compare with: std::runtime_error.
std::unique_ptr<GameRenderInterface> CreateComparisonRender(const GameRenderInterface& active);

// The one live renderer, owned by the game shell; null outside a level.
extern std::unique_ptr<GameRenderInterface> ActiveGameRender;

// The HD renderer's worker threads, which draw shares of the sky and of large triangles:
// SetRenderThreads stops every worker and, with a count above 0, starts that many (at most
// 7; pinned to cores 1, 2, ... when the renderer pins them, and only those cores the machine
// has); StopWorkerThreads stops them all; RenderWorkerCount is how many run.
void SetRenderThreads(GameRenderHD& renderer, uint8_t count);
void StopWorkerThreads(GameRenderHD& renderer);
uint8_t RenderWorkerCount(const GameRenderHD& renderer);
