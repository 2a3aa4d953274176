// A stand-in for the game program in tests of the programs that start it: writes its
// argument vector, one element per line (argv[0] first), to the file that
// VELKOR_STUB_ARGV_FILE names, and exits with the code in VELKOR_STUB_EXIT_CODE (0 without).
// The file appears whole: it is written beside the target and renamed over it. A level file
// given with --custom_level is copied first to the file VELKOR_STUB_LEVEL_COPY names, so a
// test sees the level the game read after its caller has removed it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

void CopyCustomLevel(int argc, char** argv) {
  const char* copy = std::getenv("VELKOR_STUB_LEVEL_COPY");
  if (copy == nullptr || *copy == '\0') {
    return;
  }
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--custom_level") == 0) {
      std::error_code error;
      std::filesystem::copy_file(argv[i + 1], copy,
                                 std::filesystem::copy_options::overwrite_existing, error);
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  CopyCustomLevel(argc, argv);
  const char* target = std::getenv("VELKOR_STUB_ARGV_FILE");
  if (target != nullptr && *target != '\0') {
    const std::string partial = std::string(target) + ".partial";
    if (std::FILE* out = std::fopen(partial.c_str(), "wb")) {
      for (int i = 0; i < argc; ++i) {
        std::fputs(argv[i], out);
        std::fputc('\n', out);
      }
      std::fclose(out);
      std::rename(partial.c_str(), target);
    }
  }
  const char* code = std::getenv("VELKOR_STUB_EXIT_CODE");
  return code != nullptr ? std::atoi(code) : 0;
}
