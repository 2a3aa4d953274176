/*
 * Builds a driver file as its signature followed by `padding` bytes of 0x90, and writes one to
 * disk after creating its parent folders.
 */
#include "tests/support/driver_file.h"

#include <fstream>

std::vector<uint8_t> DriverFileBytes(const std::string& signature, size_t padding) {
  std::vector<uint8_t> bytes(signature.begin(), signature.end());
  bytes.insert(bytes.end(), padding, 0x90);
  return bytes;
}

std::string WriteDriverFile(const std::filesystem::path& path, const std::string& signature,
                            size_t padding) {
  // Without this the ofstream could not open a path whose folder is still missing.
  std::filesystem::create_directories(path.parent_path());
  const std::vector<uint8_t> bytes = DriverFileBytes(signature, padding);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return path.string();
}
