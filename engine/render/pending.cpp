// Placeholder bodies of the renderer's services until the renderer is built.
#include "engine/shell/core/pending.h"
#include "engine/render/render.h"

// The reworked renderer's world pass draws nothing yet: a frame shows what the view held before.
#include "engine/render/game_render.h"
template <>
VELKOR_PENDING void GameRenderNG::DrawTerrainAndParticles_3C080(const WorldPassView&) {
  NotePendingService("GameRenderNG::DrawTerrainAndParticles_3C080");
}
