#pragma once
// DATA/BLDGPRM.DAT: 76 building designs (footprint shapes) of 4 bytes: u16 value (strength
// and mana worth), u8 flags (0x01 houses villagers, 0x02 builders put it up, 0x04 cave
// ceiling kept, 0x08 no mana, 0x10 built with the first building group at level start),
// u8 next shape. Designs not set are all zero.
#include <cstddef>
#include <cstdint>
#include <vector>

class BuildingParamsWriter {
 public:
  static constexpr std::size_t kDesigns = 76;
  static constexpr std::size_t kBytes = 4 * kDesigns;

  BuildingParamsWriter& Design(std::size_t shape, uint16_t value, uint8_t flags,
                               uint8_t nextShape = 0);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_ = std::vector<uint8_t>(kBytes, 0);
};
