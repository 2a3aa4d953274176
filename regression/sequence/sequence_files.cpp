/*
 * Reads KVXSEQZ1 sequence files. It probes a file's format by its magic, streams length-prefixed
 * records through Z1Reader, copies a record's runs into a frame image, and counts the records that
 * are stored whole. Z1Reader keeps the file size and its own read point, so a record whose length
 * runs past the end is refused rather than read short. Open checks the header and frame size and
 * ends at the first record through Rewind.
 */
#include "regression/sequence/sequence_files.h"

#include <cstring>

namespace seqz {
namespace {

bool SeekTo(std::FILE* file, uint64_t offset) {
#ifdef _WIN32
  return _fseeki64(file, int64_t(offset), SEEK_SET) == 0;
#else
  return fseeko(file, off_t(offset), SEEK_SET) == 0;
#endif
}

bool SizeOfOpenFile(std::FILE* file, uint64_t& size) {
#ifdef _WIN32
  if (_fseeki64(file, 0, SEEK_END) != 0) {
    return false;
  }
  const int64_t end = _ftelli64(file);
#else
  if (fseeko(file, 0, SEEK_END) != 0) {
    return false;
  }
  const int64_t end = ftello(file);
#endif
  if (end < 0) {
    return false;
  }
  size = uint64_t(end);
  return true;
}

uint32_t LoadU32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

bool ReadU32(std::FILE* file, uint32_t& value) {
  uint8_t bytes[4];
  if (std::fread(bytes, 1, 4, file) != 4) {
    return false;
  }
  value = LoadU32(bytes);
  return true;
}

}  // namespace

int ProbeSequenceFormat(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    return 0;
  }
  char magic[kMagicSize];
  const size_t got = std::fread(magic, 1, kMagicSize, file);
  std::fclose(file);
  // All but the last magic byte must match the Z1 magic; the byte at index 7 then picks format 1
  // or 4, and any other value gives 0.
  if (got != kMagicSize || std::memcmp(magic, kZ1Magic, kMagicSize - 1) != 0) {
    return 0;
  }
  if (magic[7] == '1') {
    return 1;
  }
  if (magic[7] == '4') {
    return 4;
  }
  return 0;
}

void ApplyZ1Record(const uint8_t* record, size_t size, std::vector<uint8_t>& image) {
  WalkZ1Runs(record, size, uint32_t(image.size()),
             [&](uint32_t position, const uint8_t* bytes, uint32_t n) {
               std::memcpy(image.data() + position, bytes, n);
             });
}

bool Z1Reader::Open(const std::string& path) {
  Close();
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) {
    return false;
  }
  char magic[kMagicSize];
  if (std::fread(magic, 1, kMagicSize, file_) != kMagicSize ||
      std::memcmp(magic, kZ1Magic, kMagicSize) != 0 || !ReadU32(file_, frame_size_) ||
      frame_size_ > kMaxSequenceFrameSize || !Rewind()) {
    Close();
    return false;
  }
  return true;
}

bool Z1Reader::RefreshFileSize() { return SizeOfOpenFile(file_, file_size_); }

bool Z1Reader::Rewind() {
  // The size is measured again on every rewind, so a second pass sees a file that grew or shrank
  // since Open.
  if (!file_ || !RefreshFileSize() || !SeekTo(file_, kZ1HeaderSize)) {
    return false;
  }
  read_point_ = kZ1HeaderSize;
  return true;
}

bool Z1Reader::ReadRecord() {
  uint32_t length = 0;
  if (!file_ || !ReadU32(file_, length)) {
    return false;
  }
  read_point_ += 4;
  // Worked case: with file_size_ 100 and read_point_ 96 after the length word, a length of 8
  // exceeds the 4 bytes left and is refused; the first test keeps the unsigned subtraction from
  // wrapping.
  if (read_point_ > file_size_ || length > file_size_ - read_point_) {
    return false;  // cannot be read whole
  }
  record_.resize(length);
  if (std::fread(record_.data(), 1, length, file_) != length) {
    return false;
  }
  read_point_ += length;
  return true;
}

void Z1Reader::Close() {
  if (file_) {
    std::fclose(file_);
  }
  file_ = nullptr;
  frame_size_ = 0;
  file_size_ = 0;
  read_point_ = 0;
  record_ = {};
}

uint64_t CountWholeZ1Records(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    return 0;
  }
  uint64_t size = 0;
  uint64_t count = 0;
  uint64_t at = kZ1HeaderSize;
  if (SizeOfOpenFile(file, size)) {
    uint32_t length = 0;
    // Counting stops at the first record that is cut short; checking at + 4 <= size first keeps
    // size - at - 4 from wrapping.
    while (at + 4 <= size && SeekTo(file, at) && ReadU32(file, length) && length <= size - at - 4) {
      ++count;
      at += 4 + uint64_t(length);
    }
  }
  std::fclose(file);
  return count;
}

}  // namespace seqz
