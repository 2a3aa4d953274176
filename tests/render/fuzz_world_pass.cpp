// Fuzzes the world passes: the input patches the planes and chooses the view, the view
// record and the settings; a write outside the view or a read outside a table fails. The
// Original and then the NG renderer draw each input, except those whose patches leave 1 to 3
// bytes over: they draw with the HD renderer, chosen by the last byte (factor 0..3, 0 or 1
// worker, threshold 0 or 10), in views up to 4,096 pixels wide.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/render/game_render.h"
#include "tests/support/render_world.h"
#include "tests/support/terrain_scene.h"

namespace {
constexpr std::size_t kHeader = 24;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const bool hd = size > kHeader && (size - kHeader) % 4 != 0;
  const uint32_t screenWidth = hd ? 4096 : 640;
  const uint32_t screenHeight = hd ? 300 : 480;
  RenderWorld world(screenWidth, screenHeight, 40, 0x33);
  // The block size first (its scene clears the planes), then the whole case with its patches.
  TerrainScene terrain(
      DecodeWorldPassCase(data, std::min(size, kHeader), screenWidth, screenHeight).blockSize);
  const WorldPassCase c = DecodeWorldPassCase(data, size, screenWidth, screenHeight);
  terrain.Apply(c.settings);
  world.SetView(c.view);
  if (hd) {
    const uint8_t select = data[size - 1];
    auto renderer = std::make_unique<GameRenderHD>(nullptr, static_cast<uint8_t>((select >> 2) & 1),
                                                   (select & 8) != 0 ? 10.0f : 0.0f,
                                                   static_cast<uint8_t>(select & 3));
    renderer->DrawTerrainAndParticles_3C080(c.record);
    renderer->DrawTerrainAndParticles_3C080(c.record);
  } else {
    std::make_unique<GameRenderOriginal>()->DrawTerrainAndParticles_3C080(c.record);
    std::make_unique<GameRenderNG>()->DrawTerrainAndParticles_3C080(c.record);
  }
  if (!world.Damage(&c.view, nullptr, 0x33).empty()) {
    std::abort();
  }
  return 0;
}
