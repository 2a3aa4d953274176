// Fuzzes GenerateMap over any terrain parameters, map type, cave flag and cave ceiling. The
// input is the 46 bytes of TerrainGenParams, then the map type, the ceiling and the cave flag
// (short inputs are padded with zeros). Every map must pass the generated-map checks, and the
// same record must give the same state again from planes full of other values.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/shell/core/level_record.h"
#include "engine/world/terrain_generator.h"
#include "tests/support/map_planes_fixture.h"

namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static LimitPlaneBuffer limit;
  uint8_t input[sizeof(TerrainGenParams) + 3] = {};
  std::memcpy(input, data, std::min(size, sizeof input));

  auto record = std::make_unique<LevelRecord>();
  std::memset(record.get(), 0, sizeof *record);
  std::memcpy(&record->terrainGenParams, input, sizeof(TerrainGenParams));
  record->MapType = input[sizeof(TerrainGenParams)];
  record->byte_0x2FED3 = input[sizeof(TerrainGenParams) + 1];
  const bool caveLevel = (input[sizeof(TerrainGenParams) + 2] & 1) != 0;

  FillTerrainState(0);
  GenerateMap(*record, caveLevel);
  Require(GeneratedMapFault(caveLevel).empty());
  const uint64_t first = TerrainStateHash();

  FillTerrainState(0x5A);
  GenerateMap(*record, caveLevel);
  Require(TerrainStateHash() == first);
  return 0;
}
