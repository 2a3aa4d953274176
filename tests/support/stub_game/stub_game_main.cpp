// A stand-in for the game program in tests of the programs that start it: writes its
// argument vector, one element per line (argv[0] first), to the file that
// VELKOR_STUB_ARGV_FILE names, and exits with the code in VELKOR_STUB_EXIT_CODE (0 without).
// The file appears whole: it is written beside the target and renamed over it.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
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
