/*
 * Turns a TerrainLevel into a zeroed LevelRecord that holds its terrain parameters, map type and
 * cave ceiling.
 */
#include "tests/support/terrain_levels.h"

#include <cstring>

namespace {

uint16_t ByteParam(uint8_t value, uint8_t carriedFill) {
  // The parameter sits in the low byte and the fill above it: value 0x28 with fill 0xAB gives
  // 0xAB28.
  return static_cast<uint16_t>(carriedFill << 8 | value);
}

}  // namespace

void WriteTerrainParams(LevelRecord& record, const TerrainParams& params, uint8_t carriedFill) {
  TerrainGenParams slots;
  // Every slot byte that the assignments below leave alone keeps carriedFill.
  std::memset(&slots, carriedFill, sizeof slots);
  slots.word_0x2FEE5 = params.seed;
  slots.word_0x2FEE9 = params.offset;
  slots.word_0x2FEED = params.raise;
  slots.word_0x2FEF1 = params.gnarl;
  slots.word_0x2FEF5 = params.river;
  slots.word_0x2FEF9 = ByteParam(params.lriver, carriedFill);
  slots.word_0x2FEFD = ByteParam(params.source, carriedFill);
  slots.word_0x2FF01 = params.snLin;
  slots.word_0x2FF05 = ByteParam(params.snFlt, carriedFill);
  slots.word_0x2FF09 = ByteParam(params.bhLin, carriedFill);
  slots.word_0x2FF0D = ByteParam(params.bhFlt, carriedFill);
  slots.word_0x2FF11 = ByteParam(params.rkSte, carriedFill);
  record.terrainGenParams = slots;
}

std::unique_ptr<LevelRecord> MakeTerrainLevelRecord(const TerrainLevel& level,
                                                    uint8_t carriedFill) {
  auto record = std::make_unique<LevelRecord>();
  // Zeroing the whole record first makes every field except the parameters, map type and cave
  // ceiling 0. caveLevel is not stored in the record.
  std::memset(record.get(), 0, sizeof *record);
  WriteTerrainParams(*record, level.params, carriedFill);
  record->MapType = level.mapType;
  record->byte_0x2FED3 = level.caveCeiling;
  return record;
}
