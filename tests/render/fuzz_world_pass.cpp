// Fuzzes the Original world pass: the input patches the planes and chooses the view, the
// view record and the settings; a write outside the view or a read outside a table fails.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/render/game_render.h"
#include "tests/support/render_world.h"
#include "tests/support/terrain_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  RenderWorld world(640, 480, 40, 0x33);
  // The block size first (its scene clears the planes), then the whole case with its patches.
  TerrainScene terrain(DecodeWorldPassCase(data, std::min<std::size_t>(size, 24)).blockSize);
  const WorldPassCase c = DecodeWorldPassCase(data, size);
  terrain.Apply(c.settings);
  world.SetView(c.view);
  auto renderer = std::make_unique<GameRenderOriginal>();
  renderer->DrawTerrainAndParticles_3C080(c.record);
  if (!world.Damage(&c.view, nullptr, 0x33).empty()) {
    std::abort();
  }
  return 0;
}
