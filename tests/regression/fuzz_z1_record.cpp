// Arbitrary KVXSEQZ1 bodies: the first two bytes choose the frame size, the rest follows
// the 12-byte header as it stands (records, cut records, garbage). Whatever the converter
// accepts must verify against its source, and its frame count must match the record count.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "regression/sequence/sequence_conversion.h"
#include "regression/sequence/sequence_files.h"
#include "regression/sequence/z4_reader.h"

namespace {

// Memory-backed when possible: the converter flushes its output to disk on every run.
std::string ScratchPath(const char* suffix) {
  const char* folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(folder) + "/fuzz_z1_record_" + std::to_string(::getpid()) + suffix;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) {
    return 0;
  }
  const uint32_t frame_size = 1 + (uint32_t(data[0]) | uint32_t(data[1]) << 8) % 4096;
  std::vector<uint8_t> file(seqz::kZ1Magic, seqz::kZ1Magic + seqz::kMagicSize);
  for (int i = 0; i < 4; ++i) {
    file.push_back(uint8_t(frame_size >> (8 * i)));
  }
  file.insert(file.end(), data + 2, data + size);

  // The walker alone, over the whole body taken as one record.
  std::vector<uint8_t> image(frame_size, 0);
  seqz::ApplyZ1Record(data + 2, size - 2, image);

  const std::string z1_path = ScratchPath(".binz");
  const std::string z4_path = ScratchPath(".z4");
  if (!WriteFile(z1_path, file)) {
    return 0;
  }
  if (seqz::WriteZ4FromZ1(z1_path, z4_path)) {
    seqz::Z4Reader reader;
    if (!seqz::VerifyZ4AgainstZ1(z1_path, z4_path) || !reader.Load(z4_path) ||
        reader.FrameCount() != seqz::CountWholeZ1Records(z1_path)) {
      __builtin_trap();
    }
  }
  std::remove(z4_path.c_str());
  return 0;
}
