/*
 * Serializes metadata rows into the KVXTMAP2 file: the 8-byte tag, a u32 record count, then each
 * row's fields in order at their fixed little-endian widths, 21 bytes a row.
 */
#include "tests/support/tmaps_meta_writer.h"

namespace {

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

}  // namespace

std::vector<uint8_t> TmapsMetaFile(const std::vector<TmapsMetaRow>& rows,
                                   std::optional<uint32_t> count) {
  std::vector<uint8_t> out = {'K', 'V', 'X', 'T', 'M', 'A', 'P', '2'};
  // A count that is given is written as is, even when it differs from the number of rows.
  Put(out, count.value_or(static_cast<uint32_t>(rows.size())), 4);
  for (const TmapsMetaRow& row : rows) {
    Put(out, row.set, 1);
    Put(out, row.offset, 4);
    Put(out, static_cast<uint32_t>(row.packedLength), 4);
    Put(out, static_cast<uint32_t>(row.unpacked), 4);
    Put(out, row.word0, 2);
    Put(out, row.width, 2);
    Put(out, row.height, 2);
    Put(out, row.trailing, 2);
  }
  return out;
}
