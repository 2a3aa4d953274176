// Arbitrary regtest.txt contents and test folder names: discovery lists or refuses them and
// never throws for a file's contents.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "regression/runner/runner.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path root =
      fs::temp_directory_path() / ("fuzz_regtest_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  // The first line is a folder name (the characters a file name may hold), the rest the file.
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\n');
  std::string name = input.substr(0, cut == std::string::npos ? input.size() : cut);
  for (char& c : name) {
    if (c == '/' || c == '\0') {
      c = '_';
    }
  }
  if (name.empty() || name == "." || name == ".." || name.size() > 200) {
    name = "afterloadtest1";
  }
  fs::create_directories(root / name);
  std::ofstream(root / name / "regtest.txt", std::ios::binary)
      << (cut == std::string::npos ? std::string() : input.substr(cut + 1));
  regression_runner_testing::SetRegressionsFolder(root.string());
  for (const RegressionTest& test : DiscoverRegressionTests(-1, -1, -1)) {
    if (test.name != name) {
      __builtin_trap();
    }
  }
  return 0;
}
