/*
 * Fills one 4-byte design record, value low byte first, in a fixed 304-byte table. Shapes past the
 * last design are rejected with out_of_range.
 */
#include "tests/support/building_params_writer.h"

#include <stdexcept>

BuildingParamsWriter& BuildingParamsWriter::Design(std::size_t shape, uint16_t value, uint8_t flags,
                                                   uint8_t nextShape) {
  if (shape >= kDesigns) {
    throw std::out_of_range("BLDGPRM.DAT has 76 designs");
  }
  bytes_[4 * shape] = static_cast<uint8_t>(value);
  bytes_[4 * shape + 1] = static_cast<uint8_t>(value >> 8);
  bytes_[4 * shape + 2] = flags;
  bytes_[4 * shape + 3] = nextShape;
  return *this;
}
