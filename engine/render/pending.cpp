// Placeholder bodies of the renderer's services until the renderer is built.
#include "engine/shell/core/pending.h"
#include "engine/render/render.h"

VELKOR_PENDING int32_t ReadTmapFromMeta(uint16_t tmap, uint8_t* out, uint32_t capacity) {
  VELKOR_PENDING_BODY(ReadTmapFromMeta, tmap, out, capacity);
  return -1;
}

// The reworked renderer's world pass draws nothing yet: a frame shows what the view held before.
#include "engine/render/game_render.h"
template <>
VELKOR_PENDING void GameRenderNG::DrawTerrainAndParticles_3C080(const WorldPassView&) {
  NotePendingService("GameRenderNG::DrawTerrainAndParticles_3C080");
}

VELKOR_PENDING bool MakeTmapsMeta(const std::string& folder, const std::string& outputPath) {
  VELKOR_PENDING_BODY(MakeTmapsMeta, folder, outputPath);
  return false;
}
