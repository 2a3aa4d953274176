#pragma once

// Level records for the terrain generator: the twelve terrain parameters, the map type and the
// cave ceiling. Every other byte of the record is zero. The parameters' carried bytes (the
// slots' upper halves, and the high byte of the byte-wide parameters) get `carriedFill`, so a
// test can show that the generator reads only the widths it should.

#include <cstdint>
#include <memory>

#include "engine/shell/core/level_record.h"

struct TerrainParams {
  uint16_t seed;
  uint16_t offset;  // start cell of the fractal, y * 256 + x
  uint16_t raise;
  uint16_t gnarl;
  int32_t river;
  uint8_t lriver;
  uint8_t source;
  uint16_t snLin;
  uint8_t snFlt;
  uint8_t bhLin;
  uint8_t bhFlt;
  uint8_t rkSte;
};

struct TerrainLevel {
  const char* name;
  TerrainParams params;
  uint8_t mapType = 0;
  bool caveLevel = false;  // the level loader's cave flag
  uint8_t caveCeiling = 0;
};

// About a quarter water, every terrain kind present, a few rivers.
inline constexpr TerrainLevel kTypicalDayTerrain{
    "typical_day", {0x1234, 0x8080, 1000, 30, 20, 40, 120, 6, 60, 8, 24, 10}};
// Rough night land with many cells that no tile pattern fits.
inline constexpr TerrainLevel kRoughNightTerrain{
    "rough_night", {0xBEEF, 0x10F0, 1500, 200, 60, 20, 100, 4, 80, 12, 16, 6}, 1};
inline constexpr TerrainLevel kCaveTerrain{
    "cave", {0x0C0C, 0x4020, 2500, 50, 10, 30, 140, 5, 50, 10, 20, 8}, 2, true, 150};
// Rivers until no land is left to start one: the whole map ends as water.
inline constexpr TerrainLevel kManyRiversTerrain{
    "many_rivers", {0x1234, 0x8080, 1000, 30, INT32_MAX, 0, 120, 6, 60, 8, 24, 10}};
// A fractal whose largest value is 0: height 0 everywhere.
inline constexpr TerrainLevel kAllWaterTerrain{"all_water",
                                               {0, 0, 0, 0, 20, 40, 120, 6, 60, 8, 24, 10}};

void WriteTerrainParams(LevelRecord& record, const TerrainParams& params, uint8_t carriedFill = 0);
std::unique_ptr<LevelRecord> MakeTerrainLevelRecord(const TerrainLevel& level,
                                                    uint8_t carriedFill = 0);
