#include "tests/support/driver_file.h"

#include <fstream>

std::string WriteDriverFile(const std::filesystem::path& path, const std::string& signature,
                            size_t padding) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << signature << std::string(padding, '\x90');
  return path.string();
}
