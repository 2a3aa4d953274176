// Placeholder bodies of the renderer's services until the renderer is built.
#include "engine/render/render.h"
#include "engine/shell/pending.h"

VELKOR_PENDING uint8_t RendererSwitch = 0;
VELKOR_PENDING constinit TmapSlotRecord TmapSlotTable[kTmapSlots];
VELKOR_PENDING std::vector<uint8_t> TmapVectorTable[kTmapOverrides];
VELKOR_PENDING void InitTmapSpriteSizes() { NotePendingService("InitTmapSpriteSizes"); }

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
