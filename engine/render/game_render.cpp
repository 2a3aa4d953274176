/*
 * Binds the two 1995 renderers and the HD renderer to the shared frame, sky, triangle and thing
 * passes, and picks and builds the live renderer from the configuration. Each DrawWorld hands
 * DrawWorldFrame a world pass that goes to the test hook when one is set and to
 * DrawTerrainAndParticles_3C080 otherwise. The per-renderer traits supply the frame buffers and
 * the thing passes' background byte. ChooseRendererKind and MakeGameRender are shared by
 * CreateGameRender and CreateComparisonRender, and the comparison renderer is always of the other
 * family than the active one.
 */
#include "engine/render/game_render.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/render/render.h"
#include "engine/render/tmap_cache.h"
#include "engine/render/view_port.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/level_textures.h"
#include "engine/shell/data/resource_table.h"

std::unique_ptr<GameRenderInterface> ActiveGameRender;

namespace {

// The limits of the 1995 renderers' fixed tables; both the renderer choice and the comparison
// renderer test against them.
constexpr int32_t kClassicMaxWidth = 640;
constexpr int32_t kClassicMaxHeight = 480;
constexpr uint32_t kStereoScreenWidth = 320;
constexpr uint32_t kStereoScreenHeight = 200;

// Inclusive: 640 x 480 fits, 641 x 480 does not.
bool FitsClassicRenderer(int32_t width, int32_t height) {
  return width <= kClassicMaxWidth && height <= kClassicMaxHeight;
}

// Built anew for each triangle, so a change to Pass's polygon members between triangles takes
// effect on the next one.
PolygonState PolygonStateOf(const RendererPassState& pass) {
  return PolygonState{pass.PolygonKind, pass.PolygonColour, pass.PolygonTexture, ColourLookupBlock,
                      BlockSize};
}

// The thing passes over a renderer's members (the 1995 renderers' arrays or the HD
// renderer's tables sized to the view).
template <class Renderer>
ThingPassTarget ThingPassesOf(Renderer& renderer, ThingPassDifferences differences) {
  // Without an injected test cache, the engine's tmap cache serves the thing passes.
  return ThingPassTarget{
      renderer.Pass,
      SpriteTarget{renderer.Pass, renderer.ViewProjection, renderer.ScanState, renderer.ScanRecords,
                   renderer.ScanStepList, renderer.SpriteColumnTable, renderer.SpriteSpanTable,
                   renderer.SpriteRunPixels, differences},
      renderer.VertexGrid,
      renderer.SpriteSelectTables,
      renderer.Tmaps != nullptr ? *renderer.Tmaps : EngineTmapCache(),
      renderer.SpriteSpy};
}

}  // namespace

// secondEye stays null, so the two-view stereo mode draws its second eye into SecondEyeBuffer
// itself.
DrawWorldBuffers OriginalTraits::WorldBuffers(const GameRenderOriginal&) {
  return {ScreenBuffer, SecondEyeBuffer};
}
DrawWorldBuffers NgTraits::WorldBuffers(const GameRenderNG&) {
  return {ScreenBuffer, SecondEyeBuffer};
}
DrawWorldBuffers HdTraits::WorldBuffers(const GameRenderHD& renderer) {
  // mend: the second eye landed in the renderer's own buffer, which nothing shows; the stereo
  // output reads SecondEyeBuffer, and only at 320 x 200.
  const bool shown = SecondEyeBuffer != nullptr && ScreenWidth == kStereoScreenWidth &&
                     ScreenHeight == kStereoScreenHeight;
  // Example: at 640 x 480 `shown` is false, secondEye is null, and the second eye lands in
  // renderer.SecondBuffer.
  return {renderer.ScreenBufferAtStart, renderer.SecondBuffer, shown ? SecondEyeBuffer : nullptr};
}

// Before the level's CLR data is loaded no label can be drawn; the background is 0 then.
ThingPassDifferences OriginalTraits::ThingPasses(const GameRenderOriginal&) {
  // The false flag is what sets the 1995 renderers' thing passes apart from the HD renderer's,
  // which pass true.
  return {ColourData != nullptr ? ColourData[0] : uint8_t{0}, false};
}
ThingPassDifferences NgTraits::ThingPasses(const GameRenderNG&) {
  return {ColourData != nullptr ? ColourData[0] : uint8_t{0}, false};
}
ThingPassDifferences HdTraits::ThingPasses(const GameRenderHD& renderer) {
  // The HD renderer takes the background from the first byte of its borrowed palette instead.
  return {renderer.Palette != nullptr ? renderer.Palette[0] : uint8_t{0}, true};
}

template <class Traits>
void ClassicGameRender<Traits>::DrawWorld(uint16_t x, uint16_t y, uint16_t yaw, uint16_t z,
                                          int16_t pitch, uint16_t roll, int16_t fov) {
  DrawWorldFrame(
      Pass,
      [this](const WorldPassView& view) {
        // Pass.EyeOffset is read when the pass runs, so a stereo frame reports the offset of the
        // eye being drawn.
        if (!RunWorldPassHook(Traits::kName, view, Pass.EyeOffset)) {
          DrawTerrainAndParticles_3C080(view);
        }
      },
      Traits::WorldBuffers(*this), DrawWorldArgs{x, y, yaw, z, pitch, roll, fov});
}

template <class Traits>
void ClassicGameRender<Traits>::DrawSky(uint16_t roll) {
  DrawSkyImage(Traits::Sky(BlockSize), CurrentSkyImage(), ViewProjection, Pass.ViewYaw, ViewPort,
               roll);
}

template <class Traits>
void ClassicGameRender<Traits>::DrawTriangle(const TriangleVertex& a, const TriangleVertex& b,
                                             const TriangleVertex& c) {
  // A single span table and no share: the triangle's rows are all drawn here.
  DrawTriangleCore<Traits>(PolygonStateOf(Pass), SpanTable.records, ViewPort, a, b, c);
}

template <class Traits>
ThingPassTarget ClassicGameRender<Traits>::ThingPasses() {
  return ThingPassesOf(*this, Traits::ThingPasses(*this));
}

// These explicit instantiations match the header's extern template declarations; the member
// definitions exist only here.
template class ClassicGameRender<OriginalTraits>;
template class ClassicGameRender<NgTraits>;

void GameRenderHD::DrawWorld(uint16_t x, uint16_t y, uint16_t yaw, uint16_t z, int16_t pitch,
                             uint16_t roll, int16_t fov) {
  DrawWorldFrame(
      Pass,
      [this](const WorldPassView& view) {
        if (!RunWorldPassHook(HdTraits::kName, view, Pass.EyeOffset)) {
          DrawTerrainAndParticles_3C080(view);
        }
      },
      HdTraits::WorldBuffers(*this), DrawWorldArgs{x, y, yaw, z, pitch, roll, fov});
}

void GameRenderHD::DrawTriangle(const TriangleVertex& a, const TriangleVertex& b,
                                const TriangleVertex& c, uint8_t shareIndex, uint8_t shareCount) {
  // A share index of 8 or more has no span table, so the triangle is dropped instead of indexing
  // past SpanTables.
  if (shareIndex >= kShares) {
    return;
  }
  // Each share writes its own span table, so workers drawing other rows of the same triangle never
  // share records.
  DrawTriangleCore<HdTraits>(PolygonStateOf(Pass), SpanTables[shareIndex].records, ViewPort, a, b,
                             c, TriangleShare{shareIndex, shareCount});
}

void GameRenderHD::DrawSky(uint16_t roll, uint8_t share, uint8_t count) {
  DrawSkyImage(HdTraits::Sky(BlockSize), CurrentSkyImage(), ViewProjection, Pass.ViewYaw, ViewPort,
               roll, share, count);
}

ThingPassTarget GameRenderHD::ThingPasses() {
  return ThingPassesOf(*this, HdTraits::ThingPasses(*this));
}

// Examples: ("NG", 800, 600) warns and gives HD; ("", 640, 480) gives Original; ("hd", 640, 480)
// is no known name and gives Original.
RendererKind ChooseRendererKind(std::string_view name, int32_t width, int32_t height) {
  const bool fits = FitsClassicRenderer(width, height);
  // "HD" is taken at any size, including views that would fit the 1995 renderers.
  if (name == "HD") {
    return RendererKind::HD;
  }
  if (name == "Original" || name == "NG") {
    if (fits) {
      return name == "NG" ? RendererKind::NG : RendererKind::Original;
    }
    // mend: past 640 x 480 the two would draw past their fixed tables (scan records, sky
    // steps); the HD renderer draws instead.
    Log().warn("The {} renderer draws at most {} x {}; using the HD renderer for {} x {}", name,
               kClassicMaxWidth, kClassicMaxHeight, width, height);
    return RendererKind::HD;
  }
  // An unknown or empty name is decided by size alone.
  return fits ? RendererKind::Original : RendererKind::HD;
}

std::unique_ptr<GameRenderInterface> MakeGameRender(RendererKind kind, const HdRenderSettings& hd) {
  switch (kind) {
    case RendererKind::Original:
      return std::make_unique<GameRenderOriginal>();
    case RendererKind::NG:
      return std::make_unique<GameRenderNG>();
    case RendererKind::HD:
      return std::make_unique<GameRenderHD>(hd.palette, hd.threadCount, hd.threshold, hd.factor);
  }
  // Reached only by a value outside the three enumerators; the caller then gets null.
  return nullptr;
}

HdRenderSettings ConfiguredHdSettings() {
  const RenderThreadSettingsRecord& threads = ConfigGlobals.RenderThreadSettings;
  // Clamped before narrowing, so 300 becomes 255 instead of wrapping to 44, and a negative count
  // becomes 0; SetRenderThreads cuts the count further to the worker limit and the usable cores.
  const int32_t threadCount =
      threads.isActive ? std::clamp(threads.numberOfRenderThreads, 0, 255) : 0;
  // The scale is narrowed as it stands; the HD constructor treats a factor outside 1..3 as 1.
  return HdRenderSettings{GamePalette, static_cast<uint8_t>(threadCount),
                          threads.sizePercentToThreadRender,
                          static_cast<uint8_t>(ConfigGlobals.viewDistanceScale)};
}

std::unique_ptr<GameRenderInterface> CreateGameRender() {
  const RendererKind kind = ChooseRendererKind(
      ConfigGlobals.RendererChoice, ConfigGlobals.gameResWidth, ConfigGlobals.gameResHeight);
  return MakeGameRender(kind, ConfiguredHdSettings());
}

std::unique_ptr<GameRenderInterface> CreateComparisonRender(const GameRenderInterface& active) {
  // An Original or NG renderer is compared with an HD one at factor 1 and threshold 10, keeping
  // the configured thread count.
  if (dynamic_cast<const GameRenderHD*>(&active) == nullptr) {
    HdRenderSettings hd = ConfiguredHdSettings();
    hd.threshold = 10.0f;
    hd.factor = 1;
    return MakeGameRender(RendererKind::HD, hd);
  }
  // An HD renderer is compared with the 1995 one, which cannot draw past 640 x 480, so the run
  // stops with an error instead.
  if (!FitsClassicRenderer(ConfigGlobals.gameResWidth, ConfigGlobals.gameResHeight)) {
    throw std::runtime_error(fmt::format(
        "--test_renderers compares with the 1995 renderer, which draws at most {} x {}; the game runs at {} x {}",
        kClassicMaxWidth, kClassicMaxHeight, ConfigGlobals.gameResWidth,
        ConfigGlobals.gameResHeight));
  }
  // The default settings are never read when building the Original kind.
  return MakeGameRender(RendererKind::Original, {});
}
