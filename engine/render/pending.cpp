// Placeholder bodies of the renderer's services until the renderer is built.
#include "engine/render/render.h"
#include "engine/shell/core/pending.h"

VELKOR_PENDING void InitTmapSpriteSizes() { VELKOR_PENDING_BODY(InitTmapSpriteSizes); }

// The world passes draw nothing yet: a frame shows what the view held before.
#include "engine/render/game_render.h"
template <>
VELKOR_PENDING void GameRenderOriginal::DrawTerrainAndParticles_3C080(const WorldPassView&) {
  NotePendingService("GameRenderOriginal::DrawTerrainAndParticles_3C080");
}
template <>
VELKOR_PENDING void GameRenderNG::DrawTerrainAndParticles_3C080(const WorldPassView&) {
  NotePendingService("GameRenderNG::DrawTerrainAndParticles_3C080");
}
VELKOR_PENDING void GameRenderHD::DrawTerrainAndParticles_3C080(const WorldPassView&) {
  NotePendingService("GameRenderHD::DrawTerrainAndParticles_3C080");
}

VELKOR_PENDING bool MakeTmapsMeta(const std::string& folder, const std::string& outputPath) {
  VELKOR_PENDING_BODY(MakeTmapsMeta, folder, outputPath);
  return false;
}
