// Fuzzes ReadRecording. The input is a recording file; a file that reads must write out again,
// and what is written must read back and write to the same bytes. A file refused must leave
// nothing behind.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/shell/recorder.h"

namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

std::string FuzzFolder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/velkor-fuzz-recording-XXXXXX";
    Require(mkdtemp(pattern) != nullptr);
    return std::string(pattern);
  }();
  return folder;
}

std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = FuzzFolder() + "/input.rec";
  const std::string output = FuzzFolder() + "/output.rec";
  std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(data), size);
  Recording recording;
  if (!ReadRecording(recording, input)) {
    Require(recording.levels.empty());
    return 0;
  }
  Require(!recording.levels.empty());
  Require(WriteRecording(recording, output));
  const std::string written = FileBytes(output);
  Recording again;
  Require(ReadRecording(again, output));
  Require(WriteRecording(again, output));
  Require(FileBytes(output) == written);
  return 0;
}
