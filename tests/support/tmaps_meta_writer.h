#pragma once
// TMAPSMETA.DAT (the tmap metadata file): "KVXTMAP2", a u32 record count, then 21-byte
// records (u8 set, u32 DAT offset, i32 packed length, i32 unpacked size, u16 flags word,
// u16 width, u16 height, u16 the byte after the pixels), all little-endian.
#include <cstdint>
#include <optional>
#include <vector>

struct TmapsMetaRow {
  uint8_t set = 0;
  uint32_t offset = 0;
  int32_t packedLength = 0;
  int32_t unpacked = 0;
  uint16_t word0 = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t trailing = 0;
};

// The file of `rows`; its count field says `count` when given (a count past the rows, for
// truncated files), else the number of rows.
std::vector<uint8_t> TmapsMetaFile(const std::vector<TmapsMetaRow>& rows,
                                   std::optional<uint32_t> count = std::nullopt);
