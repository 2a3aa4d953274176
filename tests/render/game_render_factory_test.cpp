// The renderer factory and fresh renderer objects.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/render/game_render.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/map_planes.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_world_pass.h"
#include "tests/support/render_workers_fixture.h"
#include "tests/support/render_world.h"

namespace {

// Tries Original, then NG, then HD with dynamic_cast and returns the first that matches, or "?"
// when none does. The tables compare this string with the class they expect.
const char* KindName(const GameRenderInterface& renderer) {
  if (dynamic_cast<const GameRenderOriginal*>(&renderer)) {
    return "Original";
  }
  if (dynamic_cast<const GameRenderNG*>(&renderer)) {
    return "NG";
  }
  if (dynamic_cast<const GameRenderHD*>(&renderer)) {
    return "HD";
  }
  return "?";
}

// Scans every captured line for the text as a substring. An empty capture gives false.
bool AnyLineContains(LogCaptureSink& sink, const std::string& text) {
  for (const std::string& line : sink.Lines()) {
    if (line.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// TearDown puts the configuration globals back to a default record and releases the active
// renderer. Without this, a resolution or thread setting written by one test would carry into the
// next, and a renderer built by one test would outlive it.
class ConfiguredRenderer : public ::testing::Test {
 protected:
  void TearDown() override {
    ConfigGlobals = ConfigGlobalsRecord{};
    ActiveGameRender.reset();
  }
};

// built is the KindName the factory must return. warned says whether a line containing "using the
// HD renderer" must be logged.
struct FactoryCase {
  const char* name;
  int32_t width;
  int32_t height;
  const char* built;
  bool warned;
};

TEST_F(ConfiguredRenderer, NameAndResolutionChooseTheClass) {
  // Per the table, a width above 640 or a height above 480 always builds HD. The exact names "NG"
  // and "Original" warn when that overrides them. The lower-case "original" behaves like the
  // unknown "x": Original at 640 x 480, HD above it, and never a warning. "HD" builds HD at every
  // size without a warning.
  const FactoryCase cases[] = {
      {"", 640, 480, "Original", false},
      {"", 641, 480, "HD", false},
      {"", 640, 481, "HD", false},
      {"", 1920, 1080, "HD", false},
      {"NG", 640, 480, "NG", false},
      {"NG", 641, 480, "HD", true},
      {"NG", 640, 481, "HD", true},
      {"NG", 1920, 1080, "HD", true},
      {"Original", 640, 480, "Original", false},
      {"Original", 641, 480, "HD", true},
      {"Original", 640, 481, "HD", true},
      {"Original", 1920, 1080, "HD", true},
      {"original", 640, 480, "Original", false},
      {"original", 641, 480, "HD", false},
      {"original", 1920, 1080, "HD", false},
      {"HD", 640, 480, "HD", false},
      {"HD", 641, 480, "HD", false},
      {"HD", 1920, 1080, "HD", false},
      {"x", 640, 480, "Original", false},
      {"x", 640, 481, "HD", false},
      {"x", 1920, 1080, "HD", false},
  };
  for (const FactoryCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.name << "\" at " << c.width << " x " << c.height);
    ConfigGlobals.RendererChoice = c.name;
    ConfigGlobals.gameResWidth = c.width;
    ConfigGlobals.gameResHeight = c.height;
    // The capture is opened inside the loop so that each case sees only the lines its own factory
    // call logs.
    ScopedLogCapture capture;
    const std::unique_ptr<GameRenderInterface> renderer = CreateGameRender();
    ASSERT_NE(renderer, nullptr);
    EXPECT_STREQ(KindName(*renderer), c.built);
    EXPECT_EQ(AnyLineContains(capture.sink(), "using the HD renderer"), c.warned);
  }
}

// The constructors' tables as the renderer's design gives them, compared whole. A
// TerrainWindow row: start, tile, thing, row-step and column-step dx, dy of one quadrant.
constexpr std::array<std::array<int, 10>, 4> kExpectedTerrainWindow = {{
    {-19, 1, 0, 0, 0, -1, -40, -1, 1, 0},
    {0, -19, -1, 0, 1, 0, 1, -40, 0, 1},
    {19, 0, -1, -1, 0, 1, 40, 1, -1, 0},
    {1, 19, 0, -1, -1, 0, -1, 40, 0, -1},
}};
// The expected unroll table is 0 followed by -15 up to -1: sixteen entries, each checked by index.
constexpr std::array<int32_t, 16> kExpectedUnrollTable = {0,  -15, -14, -13, -12, -11, -10, -9,
                                                          -8, -7,  -6,  -5,  -4,  -3,  -2,  -1};
constexpr std::array<int, 60> kExpectedSpriteSelectTables = {
    0, 0, 2, 3, 4, 5, 1, 0, 6, 7, 4,  5,                    // mode table, 2 rows of 6
    0, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3,  2,  2,  1,  1,  0,    // frame table
    0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2,  1,  1,  1,  0,  0,    // frame table
    3, 3, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12, 12, 12};  // direction remap

// Shared by the classic and HD checks, so it reads only state that all three renderer classes
// hold. The six view and flag fields are checked together through their sum.
template <class Renderer>
void ExpectFreshPassState(const Renderer& r) {
  EXPECT_EQ(r.Pass.PolygonKind, 0);
  EXPECT_EQ(r.Pass.PolygonColour, 112);
  EXPECT_EQ(r.Pass.EyeOffset, 0);
  EXPECT_EQ(r.Pass.SlopeX, 0);
  EXPECT_EQ(r.Pass.SlopeY, 0);
  EXPECT_EQ(r.Pass.PolygonTexture, nullptr);
  EXPECT_EQ(r.Pass.ViewX + r.Pass.ViewY + r.Pass.ViewYaw + r.Pass.ShadowsOn + r.Pass.NotDayLevel +
                r.Pass.ThingPassFlag,
            0);
  for (std::size_t i = 0; i < kExpectedUnrollTable.size(); ++i) {
    EXPECT_EQ(r.UnrollTable[i], kExpectedUnrollTable[i]) << "UnrollTable[" << i << "]";
  }
  for (std::size_t i = 0; i < kExpectedSpriteSelectTables.size(); ++i) {
    EXPECT_EQ(r.SpriteSelectTables[i], kExpectedSpriteSelectTables[i])
        << "SpriteSelectTables[" << i << "]";
  }
}

template <class Classic>
void ExpectFreshClassic(const Classic& r) {
  ExpectFreshPassState(r);
  for (std::size_t q = 0; q < kExpectedTerrainWindow.size(); ++q) {
    const TerrainWindowRecord& w = r.TerrainWindow[q];
    const std::array<int, 10> fields{w.startDx, w.startDy, w.tileDx, w.tileDy,   w.thingDx,
                                     w.thingDy, w.rowDx,   w.rowDy,  w.columnDx, w.columnDy};
    for (std::size_t i = 0; i < fields.size(); ++i) {
      EXPECT_EQ(fields[i], kExpectedTerrainWindow[q][i])
          << "TerrainWindow[" << q << "] field " << i;
    }
  }
  // OR-ing the fields of a record gives zero only when every field is zero, so one flag covers the
  // whole span table.
  bool spansZero = true;
  for (const SpanRecord& s : r.SpanTable.records) {
    spansZero = spansZero && (s.xl | s.xr | s.u | s.v | s.shade) == 0;
  }
  EXPECT_TRUE(spansZero);
  bool scansZero = true;
  for (const ScanRecord& s : r.ScanRecords) {
    scansZero = scansZero && (s.Delta | s.Offset | s.StepsBefore) == 0;
  }
  EXPECT_TRUE(scansZero);
}

TEST_F(ConfiguredRenderer, FreshObjectsHoldTheConstructorValues) {
  RenderWorld world(16, 12);
  ExpectFreshClassic(*std::make_unique<GameRenderOriginal>());
  ExpectFreshClassic(*std::make_unique<GameRenderNG>());

  const uint8_t palette[768] = {};
  const ScopedWorkerMachine machine(8);  // room for the three workers on any machine
  const auto hd = std::make_unique<GameRenderHD>(palette, 3, 25.0f, 2);
  ExpectFreshPassState(*hd);
  EXPECT_EQ(hd->ThreadThreshold, 25.0f);
  EXPECT_EQ(hd->ViewDistanceFactor, 2);
  EXPECT_EQ(hd->Palette, palette);
  EXPECT_EQ(hd->ScreenBufferAtStart, world.screen().data());
  EXPECT_EQ(hd->SecondBuffer, hd->FrameBlock.get() + 8294400);
  EXPECT_EQ(RenderWorkerCount(*hd), 3);
  // The factor of 2 passed to the constructor yields the 42 x 80 grid, the same shape the factor-2
  // row of the HD grid test expects.
  EXPECT_EQ(hd->GridRows, 42);
  EXPECT_EQ(hd->GridColumns, 80);
}

// threadCount follows the configured count only while the thread settings are active; turning
// isActive off gives 0 workers. The threshold and the view distance factor are copied through.
TEST_F(ConfiguredRenderer, HdSettingsComeFromTheConfiguration) {
  ConfigGlobals.RenderThreadSettings = {true, 25.0f, 4, false};
  ConfigGlobals.viewDistanceScale = 3;
  HdRenderSettings hd = ConfiguredHdSettings();
  EXPECT_EQ(hd.threadCount, 4);
  EXPECT_EQ(hd.threshold, 25.0f);
  EXPECT_EQ(hd.factor, 3);
  ConfigGlobals.RenderThreadSettings.isActive = false;
  EXPECT_EQ(ConfiguredHdSettings().threadCount, 0);
}

// For Original and NG the comparison renderer is an HD one with threshold 10 and factor 1. It does
// not take the configured 25 and 3. For HD the comparison renderer is Original, and above 640 x
// 480 building one throws.
TEST_F(ConfiguredRenderer, ComparisonBuildsTheOtherKind) {
  RenderWorld world(16, 12);
  ConfigGlobals.RenderThreadSettings = {true, 25.0f, 2, false};
  ConfigGlobals.viewDistanceScale = 3;
  for (RendererKind kind : {RendererKind::Original, RendererKind::NG}) {
    const auto active = MakeGameRender(kind, {});
    const auto other = CreateComparisonRender(*active);
    const auto* hd = dynamic_cast<const GameRenderHD*>(other.get());
    ASSERT_NE(hd, nullptr);
    EXPECT_EQ(hd->ThreadThreshold, 10.0f);
    EXPECT_EQ(hd->ViewDistanceFactor, 1);
  }
  const auto hd = MakeGameRender(RendererKind::HD, {});
  EXPECT_STREQ(KindName(*CreateComparisonRender(*hd)), "Original");

  // Above 640 x 480 an HD-against-HD comparison would pass without comparing anything.
  ConfigGlobals.gameResWidth = 1920;
  ConfigGlobals.gameResHeight = 1080;
  EXPECT_THROW(CreateComparisonRender(*hd), std::runtime_error);
}

// Three frames drawn by one renderer let the eye drift toward the hill, so the third view lies
// further along x than the first. A renderer from a second factory call draws its first frame from
// the first frame's position again, which shows that the slope state belongs to the object.
TEST_F(ConfiguredRenderer, ANewObjectStartsItsSlopesAgain) {
  RenderWorld world(16, 12);
  MapHeightPlane[0x0505] = 40;  // a hill north-west of the view: the eye moves toward +x, +y
  ScopedWorldPassRecording recording;
  ActiveGameRender = CreateGameRender();
  for (int frame = 0; frame < 3; ++frame) {
    ActiveGameRender->DrawWorld(0x0580, 0x0580, 0, 128, 0, 0, 256);
  }
  ActiveGameRender = CreateGameRender();
  ActiveGameRender->DrawWorld(0x0580, 0x0580, 0, 128, 0, 0, 256);
  const std::vector<WorldPassCall>& calls = RecordedWorldPasses();
  // Each DrawWorld call records exactly one world pass: three for the first renderer and one for
  // the second.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_GT(calls[2].view.x, calls[0].view.x);
  EXPECT_EQ(calls[3].view.x, calls[0].view.x);
  EXPECT_EQ(calls[3].view.y, calls[0].view.y);
}

}  // namespace
