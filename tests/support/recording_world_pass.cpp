#include "tests/support/recording_world_pass.h"

#include <utility>

#include "engine/render/game_render.h"

namespace {

std::function<void(const WorldPassCall&)>& Painter() {
  static std::function<void(const WorldPassCall&)> painter;
  return painter;
}

void Record(const char* renderer, const WorldPassView& view, int32_t eyeOffset) {
  RecordedWorldPasses().push_back(WorldPassCall{renderer, view, eyeOffset, ViewPort});
  if (Painter()) Painter()(RecordedWorldPasses().back());
}

}  // namespace

std::vector<WorldPassCall>& RecordedWorldPasses() {
  static std::vector<WorldPassCall> calls;
  return calls;
}

void ClearWorldPasses() {
  RecordedWorldPasses().clear();
  Painter() = nullptr;
}

void SetWorldPassPainter(std::function<void(const WorldPassCall&)> painter) { Painter() = std::move(painter); }

// These replace the renderers' world passes in the binaries that link this file.
template <>
void GameRenderOriginal::DrawTerrainAndParticles_3C080(const WorldPassView& view) {
  Record("Original", view, Pass.EyeOffset);
}
template <>
void GameRenderNG::DrawTerrainAndParticles_3C080(const WorldPassView& view) {
  Record("NG", view, Pass.EyeOffset);
}
void GameRenderHD::DrawTerrainAndParticles_3C080(const WorldPassView& view) { Record("HD", view, Pass.EyeOffset); }
