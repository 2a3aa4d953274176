// A stand-in for velkor-demo-data in tests of the configurator. "--find-game-data [CONFIG]"
// answers with the exit code in VELKOR_STUB_FIND_CODE (0 without) and writes
// VELKOR_STUB_FIND_ERROR to standard error; "DIR" writes DIR/config.json, unless
// VELKOR_STUB_WRITE_CODE holds a failure code, when it writes VELKOR_STUB_WRITE_ERROR to
// standard error instead.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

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
    return Answer("VELKOR_STUB_FIND_CODE", "VELKOR_STUB_FIND_ERROR");
  }
  if (argc != 2) {
    return 64;
  }
  if (const char* code = std::getenv("VELKOR_STUB_WRITE_CODE"); code != nullptr && *code != '0') {
    return Answer("VELKOR_STUB_WRITE_CODE", "VELKOR_STUB_WRITE_ERROR");
  }
  std::filesystem::create_directories(argv[1]);
  if (std::FILE* out = std::fopen((std::filesystem::path(argv[1]) / "config.json").c_str(), "wb")) {
    std::fputs("{}\n", out);
    std::fclose(out);
  }
  return 0;
}
