// Frames of recorded sequences, read from ".bin" or from either packed ".binz" form.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>

#include "engine/shell/core/logging.h"
#include "regression/harness.h"
#include "regression/sequence/sequence_files.h"
#include "regression/sequence/z4_reader.h"

namespace {

// An open ".bin" file, closed with its reader.
class RawFile {
 public:
  explicit RawFile(int fd) : fd_(fd) {}
  ~RawFile() { ::close(fd_); }
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// One sequence being read: an open ".bin" file with the last whole frame read from it, a
// streamed KVXSEQZ1 file with the frame it holds, or a loaded KVXSEQZ4 reader. The files of
// a test do not change while it runs, so the form found first serves the whole test.
struct SequenceReader {
  std::unique_ptr<RawFile> raw;
  uint32_t rawFrameSize = 0;  // the frame size `held` was read with
  std::unique_ptr<seqz::Z1Reader> z1;
  std::shared_ptr<seqz::Z4Reader> z4;
  std::vector<uint8_t> image;
  int64_t held = -1;
};

std::map<std::string, SequenceReader>& Readers() {
  static std::map<std::string, SequenceReader> readers;
  return readers;
}

// The bytes a missing or damaged sequence reads as.
const uint8_t* Zeros(uint32_t length) {
  static std::vector<uint8_t> zeros(1);
  if (zeros.size() < length) {
    zeros.assign(length, 0);
  }
  return zeros.data();
}

const uint8_t* Damaged(const std::string& file, uint32_t length) {
  Log().error("Damaged sequence: {}", file);
  return Zeros(length);
}

// Reads up to `length` bytes at `at`; the count read (short at the file's end or an error).
size_t ReadAt(int fd, int64_t at, uint8_t* out, size_t length) {
  size_t got = 0;
  while (got < length) {
    const ssize_t n = ::pread(fd, out + got, length - got, off_t(at) + off_t(got));
    if (n <= 0) {
      break;
    }
    got += size_t(n);
  }
  return got;
}

// The raw form: a frame is read whole once and then serves every range of it, as the
// checkpoint asks for the five planes of one memory-image frame in turn.
const uint8_t* RawFrameBytes(SequenceReader& reader, const std::string& path, int64_t index,
                             uint32_t frameSize, uint32_t offset, uint32_t length) {
  if (reader.held == index && reader.rawFrameSize == frameSize) {
    return reader.image.data() + offset;
  }
  reader.image.resize(frameSize);
  reader.held = -1;
  const int64_t at = index * int64_t(frameSize);
  const size_t got = ReadAt(reader.raw->fd(), at, reader.image.data(), frameSize);
  // mend: a short read left whatever the buffer held; it now reads as zeros and is named.
  if (uint64_t(offset) + length > got) {
    return Damaged(path + ".bin", length);
  }
  if (got == frameSize) {
    reader.held = index;
    reader.rawFrameSize = frameSize;
  }
  return reader.image.data() + offset;
}

// The range out of a frame image that has the caller's size.
const uint8_t* ImageBytes(const std::string& file, const std::vector<uint8_t>& image,
                          uint32_t frameSize, uint32_t offset, uint32_t length) {
  if (image.size() != frameSize) {
    return Damaged(file, length);
  }
  return image.data() + offset;
}

}  // namespace

const uint8_t* SequenceFrameBytes(const std::string& path, int64_t index, uint32_t frameSize,
                                  uint32_t offset, uint32_t length) {
  // mend: a range outside the caller's frame would read past the image.
  if (index < 0 || uint64_t(offset) + length > frameSize) {
    return Damaged(path, length);
  }
  auto found = Readers().find(path);
  if (found == Readers().end()) {
    const std::string file = path + ".bin";
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      found = Readers().emplace(path, SequenceReader{}).first;
      found->second.raw = std::make_unique<RawFile>(fd);
    }
  }
  if (found != Readers().end() && found->second.raw) {
    return RawFrameBytes(found->second, path, index, frameSize, offset, length);
  }
  const std::string packed = path + ".binz";
  SequenceReader& reader = Readers()[path];
  if (!reader.z1 && !reader.z4 && seqz::ProbeSequenceFormat(packed) == 4) {
    auto z4 = std::make_shared<seqz::Z4Reader>();
    if (!z4->Load(packed)) {
      Readers().erase(path);  // probed and loaded again at the next request
      return Damaged(packed, length);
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
    return ImageBytes(packed, z4.Frame(), frameSize, offset, length);
  }
  if (!reader.z1) {
    auto z1 = std::make_unique<seqz::Z1Reader>();
    if (!z1->Open(packed)) {
      Readers().erase(path);
      Log().error("Missing sequence: {}.bin(z)", path);
      return Zeros(length);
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
  return ImageBytes(packed, reader.image, frameSize, offset, length);
}

void ReadSequenceFrame(const std::string& path, int64_t index, uint32_t frameSize, uint32_t offset,
                       uint32_t length, uint8_t* out) {
  if (length != 0) {
    std::memcpy(out, SequenceFrameBytes(path, index, frameSize, offset, length), length);
  }
}

void ResetSequenceReaders() { Readers().clear(); }

size_t OpenSequenceReaderCount() { return Readers().size(); }
