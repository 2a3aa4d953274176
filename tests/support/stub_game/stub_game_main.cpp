// A stand-in for the game program in tests of the programs that start it: writes its
// argument vector, one element per line (argv[0] first), to the file that
// VELKOR_STUB_ARGV_FILE names, and exits with the code in VELKOR_STUB_EXIT_CODE (0 without).
// The file appears whole: it is written beside the target and renamed over it. A level file
// given with --custom_level is copied first to the file VELKOR_STUB_LEVEL_COPY names, so a
// test sees the level the game read after its caller has removed it. With VELKOR_STUB_GATE
// naming a FIFO, the stub first writes one byte into the FIFO VELKOR_STUB_ARRIVED names (it has
// started), then reads the gate to its end: a test holds the game there until it lets it go.
#include <fcntl.h>
#include <unistd.h>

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

void PassGate() {
  const char* gate = std::getenv("VELKOR_STUB_GATE");
  const char* arrived = std::getenv("VELKOR_STUB_ARRIVED");
  if (gate == nullptr || *gate == '\0' || arrived == nullptr) {
    return;
  }
  const int told = ::open(arrived, O_WRONLY);
  ::write(told, "a", 1);
  ::close(told);
  const int fd = ::open(gate, O_RDONLY);
  char none;
  while (fd >= 0 && ::read(fd, &none, 1) > 0) {
  }
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  PassGate();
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
