// One edit's document work in the editor against the terrain regeneration every edit also
// runs, in the same run: DeleteEntity of entity 1 among 1,199 entities whose PARs name later
// ones, PushUndoSnapshot and the refill of the entity list, against GenerateMap on the same
// record (the kit's typical day). Target: at most 5 % (the "ratio" counter of
// EditAgainstGenerateMap). The user level save and the CSV export are timed alone.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "bench/paired_ratio.h"
#include "editor/editor_document.h"
#include "editor/user_level_files.h"
#include "engine/world/terrain_generator.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terrain_levels.h"

namespace {

// The typical day's record with entities 1..1199 in use, each naming the next two in PAR2
// and PAR3 (so the deletion renumbers nearly every reference) and path points linked
// through PAR1; nothing names entity 1.
struct EditScene {
  EditScene() : record(MakeTerrainLevelRecord(kTypicalDayTerrain)), document(*record) {
    for (uint16_t i = 1; i < kEditorEntityCount; ++i) {
      LevelThingEntry& e = document.EditorEntityTable[i];
      const bool path = i % 4 == 0;
      e.type_0x30311 = path ? 10 : 5;
      e.subtype_0x30311 = path ? 29 : static_cast<uint16_t>(i % 40);
      e.axis2d_4 = {static_cast<uint16_t>(i % 256), static_cast<uint16_t>(i / 5)};
      // Entity i + step, or 0 past the table.
      const auto later = [i](unsigned step) {
        return i + step < kEditorEntityCount ? static_cast<uint16_t>(i + step) : uint16_t{0};
      };
      e.par1_14 = path ? later(4) : 0;
      e.par2_16 = later(1);
      e.par3_18 = later(2);
    }
    document.EntitySelectedFlags[7] = 1;
    document.EntityInactiveFlags[9] = 1;
    table = document.EditorEntityTable;
  }

  std::unique_ptr<LevelRecord> record;
  EditorDocument document;
  std::array<LevelThingEntry, kEditorEntityCount> table{};
};

void EditAgainstGenerateMap(benchmark::State& state) {
  EditScene scene;
  EditorListLines lines;
  scene.document.FormatEntityList(lines);  // the list box exists before the first edit
  TimeAgainstReference(
      state,
      [&] {
        scene.document.EditorEntityTable = scene.table;  // the same deletion every time
        scene.document.UndoHistory.count = 1;            // every push records
        if (!scene.document.DeleteEntity(1)) {
          state.SkipWithError("the deletion was refused");
        }
        scene.document.PushUndoSnapshot();
        scene.document.FormatEntityList(lines);
        benchmark::DoNotOptimize(lines.data());
      },
      [&] { GenerateMap(*scene.record, false); }, PairClock::kThreadCpu);
}
BENCHMARK(EditAgainstGenerateMap)->Unit(benchmark::kMillisecond)->UseRealTime();

// The entity list alone.
void EntityList(benchmark::State& state) {
  EditScene scene;
  EditorListLines lines;
  for (auto _ : state) {
    scene.document.FormatEntityList(lines);
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(EntityList)->Unit(benchmark::kMicrosecond);

// One file written as the editor writes it (through a temporary file renamed over the old).
template <class Write>
void TimeFileWrite(benchmark::State& state, Write write) {
  EditScene scene;
  TempDir dir;
  for (auto _ : state) {
    if (write(scene.document, dir.str()).empty()) {
      state.SkipWithError("the write failed");
    }
  }
}

void SaveUserLevelFile(benchmark::State& state) {
  TimeFileWrite(state, [](EditorDocument& document, const std::string& folder) {
    return SaveUserLevel(document, folder, "bench");
  });
}
BENCHMARK(SaveUserLevelFile)->Unit(benchmark::kMicrosecond);

void CsvExport(benchmark::State& state) {
  TimeFileWrite(state, [](EditorDocument& document, const std::string& folder) {
    return EntityCsvExport(document, folder, "bench");
  });
}
BENCHMARK(CsvExport)->Unit(benchmark::kMicrosecond);

}  // namespace
