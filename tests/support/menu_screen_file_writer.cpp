/*
 * Builds the menu screen file in memory as a zero-filled byte vector. The vector grows to cover
 * each placed piece, and a piece is packed with RNC method 1 only when its raw bytes overflow its
 * slot.
 */
#include "tests/support/menu_screen_file_writer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/support/rnc_pack.h"

void MenuScreenFileWriter::Place(uint32_t offset, std::span<const uint8_t> bytes) {
  // Growing first keeps the copy in range. A later piece that overlaps an earlier one overwrites
  // its bytes.
  PadTo(static_cast<uint32_t>(offset + bytes.size()));
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + offset);
}

void MenuScreenFileWriter::Fit(uint32_t offset, uint32_t length, std::span<const uint8_t> bytes) {
  if (bytes.size() <= length) {
    Place(offset, bytes);
    return;
  }
  // Example: 300 raw bytes for a 256-byte slot are packed, and placed only if the packed form is
  // 256 bytes or fewer.
  const std::vector<uint8_t> packed = RncPack(1, bytes);
  if (packed.size() > length) {
    throw std::length_error("menu screen piece at " + std::to_string(offset) + " packs to " +
                            std::to_string(packed.size()) + " bytes, its slot holds " +
                            std::to_string(length));
  }
  Place(offset, packed);
}

void MenuScreenFileWriter::PadTo(uint32_t size) {
  if (bytes_.size() < size) {
    bytes_.resize(size, 0);
  }
}

void MenuScreenFileWriter::WriteTo(const std::string& path) const {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes_.data()),
            static_cast<std::streamsize>(bytes_.size()));
}
