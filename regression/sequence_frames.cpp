// Frames of recorded sequences, read from ".bin" or from either packed ".binz" form.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "engine/shell/core/logging.h"
#include "regression/harness.h"
#include "regression/sequence/sequence_files.h"
#include "regression/sequence/z4_reader.h"

namespace {

// One sequence being read forward: a streamed KVXSEQZ1 file with the frame it holds, or a
// loaded KVXSEQZ4 reader.
struct SequenceReader {
  std::unique_ptr<seqz::Z1Reader> z1;
  std::shared_ptr<seqz::Z4Reader> z4;
  std::vector<uint8_t> image;
  int64_t held = -1;
};

std::map<std::string, SequenceReader>& Readers() {
  static std::map<std::string, SequenceReader> readers;
  return readers;
}

void Damaged(const std::string& file, uint32_t length, uint8_t* out) {
  Log().error("Damaged sequence: {}", file);
  std::memset(out, 0, length);
}

// The raw form: false when there is no ".bin" file.
bool ReadRawFrame(const std::string& path, int64_t index, uint32_t frameSize, uint32_t offset,
                  uint32_t length, uint8_t* out) {
  const std::string file = path + ".bin";
  std::FILE* raw = std::fopen(file.c_str(), "rb");
  if (raw == nullptr) {
    return false;
  }
  const int64_t at = index * int64_t(frameSize) + offset;
  // mend: a short read left whatever the buffer held; it now reads as zeros and is named.
  const bool whole =
      fseeko(raw, off_t(at), SEEK_SET) == 0 && std::fread(out, 1, length, raw) == length;
  std::fclose(raw);
  if (!whole) {
    Damaged(file, length, out);
  }
  return true;
}

// Copies the range out of a frame image that has the caller's size.
void CopyFromImage(const std::string& file, const std::vector<uint8_t>& image, uint32_t frameSize,
                   uint32_t offset, uint32_t length, uint8_t* out) {
  if (image.size() != frameSize) {
    Damaged(file, length, out);
    return;
  }
  std::memcpy(out, image.data() + offset, length);
}

}  // namespace

void ReadSequenceFrame(const std::string& path, int64_t index, uint32_t frameSize, uint32_t offset,
                       uint32_t length, uint8_t* out) {
  // mend: a range outside the caller's frame would read past the image.
  if (index < 0 || uint64_t(offset) + length > frameSize) {
    Damaged(path, length, out);
    return;
  }
  if (ReadRawFrame(path, index, frameSize, offset, length, out)) {
    return;
  }
  const std::string packed = path + ".binz";
  SequenceReader& reader = Readers()[path];
  if (!reader.z1 && !reader.z4 && seqz::ProbeSequenceFormat(packed) == 4) {
    auto z4 = std::make_shared<seqz::Z4Reader>();
    if (!z4->Load(packed)) {
      Readers().erase(path);  // probed and loaded again at the next request
      Damaged(packed, length, out);
      return;
    }
    reader.z4 = std::move(z4);
  }
  if (reader.z4) {
    seqz::Z4Reader& z4 = *reader.z4;
    if (index < z4.CurrentFrame()) {
      z4.Reset();
    }
    while (z4.CurrentFrame() < index && z4.NextFrame()) {
    }
    CopyFromImage(packed, z4.Frame(), frameSize, offset, length, out);
    return;
  }
  if (!reader.z1) {
    auto z1 = std::make_unique<seqz::Z1Reader>();
    if (!z1->Open(packed)) {
      Readers().erase(path);
      Log().error("Missing sequence: {}.bin(z)", path);
      std::memset(out, 0, length);
      return;
    }
    reader.z1 = std::move(z1);
  }
  seqz::Z1Reader& z1 = *reader.z1;
  if (reader.held < 0 || index < reader.held) {
    reader.image.assign(z1.FrameSize(), 0);
    reader.held = -1;
    z1.Rewind();
  }
  while (reader.held < index) {
    // kept: past the file's end a record reads as empty, so the last frame repeats.
    if (z1.ReadRecord()) {
      seqz::ApplyZ1Record(z1.Record().data(), z1.Record().size(), reader.image);
    }
    ++reader.held;
  }
  CopyFromImage(packed, reader.image, frameSize, offset, length, out);
}

void ResetSequenceReaders() { Readers().clear(); }

size_t OpenSequenceReaderCount() { return Readers().size(); }
