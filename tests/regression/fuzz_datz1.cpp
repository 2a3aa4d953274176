// Arbitrary KVXDATZ1 archives unpacked into a scratch folder: nothing may be written outside
// it, and nothing may be read outside the input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "regression/harness.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path scratch =
      fs::temp_directory_path() / ("fuzz_datz1_" + std::to_string(::getpid()));
  static const fs::path inside = scratch / "CD_Files";
  fs::remove_all(scratch);
  fs::create_directories(inside);
  std::string archive = "KVXDATZ1";
  archive.append(reinterpret_cast<const char*>(data), size);
  UnpackArchiveInto(archive, inside);
  for (const auto& entry : fs::directory_iterator(scratch)) {
    if (entry.path() != inside) {
      __builtin_trap();  // escaped the CD folder
    }
  }
  return 0;
}
