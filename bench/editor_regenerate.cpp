// The editor's terrain regeneration and its large map view, on the demo tree with the engine
// made ready as the editor's program makes it.
//  - RegenerateAgainstLevelStart/N: RegenerateTerrain of demo level N against the game's own
//    level-start generation of the same record (the record as the loader leaves it, then the
//    map, the free thing slots and the feature pass with the level start's checkpoints),
//    timed in turns. Target: at most 1.2 (the "ratio" counter).
//  - LargeViewAgainstMemcpy: DrawMapView of demo level 1 at zoom 1 (the whole map) against a
//    copy of 512 x 512 RGBA pixels. Target: at most 2.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/demo_editor.h"
#include "bench/paired_ratio.h"
#include "editor/editor_document.h"
#include "editor/map_views.h"
#include "editor/terrain_regeneration.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/data/level_loader.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/world/world.h"

namespace {

void RegenerateAgainstLevelStart(benchmark::State& state) {
  Editor();
  const auto level = static_cast<int16_t>(state.range(0));
  EditorDocument document(D41A0_0.str_2FECE);
  if (!document.LoadEditorLevel(level)) {
    state.SkipWithError("the demo level does not load");
    return;
  }
  const auto loaded = std::make_unique<LevelRecord>(D41A0_0.str_2FECE);
  const bool cave = CaveLevel != 0;
  TimeAgainstReference(
      state, [&] { RegenerateTerrain(document); },
      [&] {
        D41A0_0.str_2FECE = *loaded;
        BuildLevelTerrain(D41A0_0.str_2FECE, cave, {.features = GenerateFeaturesChecked});
      },
      PairClock::kThreadCpu);
}
BENCHMARK(RegenerateAgainstLevelStart)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void LargeViewAgainstMemcpy(benchmark::State& state) {
  Editor();
  EditorDocument document(D41A0_0.str_2FECE);
  document.LoadEditorLevel(1);
  RegenerateTerrain(document);
  std::vector<uint32_t> view(kMapViewSize * kMapViewSize);
  std::vector<uint32_t> source(kMapViewSize * kMapViewSize, 0x12345678);
  std::vector<uint32_t> copy(kMapViewSize * kMapViewSize);
  TimeAgainstReference(
      state,
      [&] {
        DrawMapView(document, MapViewTarget{view.data(), kMapViewSize}, MapViewFrame{}, nullptr);
        benchmark::DoNotOptimize(view.data());
      },
      [&] {
        std::memcpy(copy.data(), source.data(), copy.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(copy.data());
      });
}
BENCHMARK(LargeViewAgainstMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
