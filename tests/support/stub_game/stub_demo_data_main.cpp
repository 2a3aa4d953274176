// A stand-in for velkor-demo-data in tests of the configurator. "--find-game-data" answers
// with the exit code in VELKOR_STUB_FIND_CODE (0 without), "--find-game-data CONFIG" with the
// one in VELKOR_STUB_FIND_GIVEN_CODE (VELKOR_STUB_FIND_CODE's without), and both write
// VELKOR_STUB_FIND_ERROR to standard error. "DIR" writes the demo installation's config.json
// into DIR where it is missing (the tool keeps the player's file), unless
// VELKOR_STUB_WRITE_CODE holds a failure code, when it writes VELKOR_STUB_WRITE_ERROR to
// standard error instead.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/demo_settings.h"

namespace {

int Answer(const char* codeVariable, const char* errorVariable) {
  const char* code = std::getenv(codeVariable);
  const char* error = std::getenv(errorVariable);
  if (error != nullptr) {
    std::fputs(error, stderr);
  }
  return code != nullptr ? std::atoi(code) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--find-game-data") == 0) {
    const bool given = argc == 3 && std::getenv("VELKOR_STUB_FIND_GIVEN_CODE") != nullptr;
    return Answer(given ? "VELKOR_STUB_FIND_GIVEN_CODE" : "VELKOR_STUB_FIND_CODE",
                  "VELKOR_STUB_FIND_ERROR");
  }
  if (argc != 2) {
    return 64;
  }
  if (const char* code = std::getenv("VELKOR_STUB_WRITE_CODE"); code != nullptr && *code != '0') {
    return Answer("VELKOR_STUB_WRITE_CODE", "VELKOR_STUB_WRITE_ERROR");
  }
  const std::filesystem::path dir = std::filesystem::absolute(argv[1]);
  const std::filesystem::path config = dir / "config.json";
  std::filesystem::create_directories(dir);
  if (std::filesystem::exists(config)) {
    return 0;
  }
  if (std::FILE* out = std::fopen(config.c_str(), "wb")) {
    std::fputs(DemoConfigJson(dir).c_str(), out);
    std::fclose(out);
  }
  return 0;
}
