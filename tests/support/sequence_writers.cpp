/*
 * Produces regression sequence files. A raw writer streams frames straight to disk. A KVXSEQZ1
 * writer builds the magic, the frame size and one length-prefixed record per frame in memory. A
 * KVXSEQZ4 builder assembles the header, the packed index and the packed data from entries, and
 * any derived value can be overridden. Parse reverses the Z4 layout through the seqz codec, so a
 * test can compare a file with the entries it expected. Every fixed-width integer is four bytes,
 * little-endian.
 */
#include "tests/support/sequence_writers.h"

#include <cstring>
#include <stdexcept>

#include "regression/sequence/sequence_files.h"
#include "regression/sequence/seqz_codec.h"

namespace {

// Little-endian, so 0x01020304 appends 04 03 02 01.
void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(uint8_t(value >> (8 * i)));
  }
}

uint32_t LoadU32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
         uint32_t(bytes[3]) << 24;
}

// Truncates any existing file. A failed open or write leaves the stream bad, and the function then
// throws.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
}

// Changed spans of `frame` against `previous`, spans at most kMergedGap bytes apart joined.
std::vector<Z1Run> ChangedRuns(const std::vector<uint8_t>& previous,
                               const std::vector<uint8_t>& frame) {
  constexpr size_t kMergedGap = 2;
  std::vector<Z1Run> runs;
  // cursor is where the previous run ended, and each run's skip is measured from it rather than
  // from the frame start.
  size_t cursor = 0;
  size_t i = 0;
  while (i < frame.size()) {
    if (frame[i] == previous[i]) {
      ++i;
      continue;
    }
    const size_t start = i;
    size_t end = i + 1;  // one past the last changed byte of the span
    // Looks up to kMergedGap bytes past the current end, and each changed byte found moves the end
    // and the window. Changes at 0 and 3 give one run over 0..3. Changes at 0 and 4 give two runs,
    // the second with skip 4 - 1 = 3.
    for (size_t j = end; j < frame.size() && j <= end + kMergedGap; ++j) {
      if (frame[j] != previous[j]) {
        end = j + 1;
      }
    }
    runs.push_back({uint32_t(start - cursor),
                    std::vector<uint8_t>(frame.begin() + start, frame.begin() + end),
                    {}});
    cursor = end;
    i = end;
  }
  return runs;
}

}  // namespace

RawSequenceWriter::RawSequenceWriter(const std::string& path)
    : out_(path, std::ios::binary | std::ios::trunc) {
  if (!out_) {
    throw std::runtime_error("cannot create " + path);
  }
}

void RawSequenceWriter::Add(const std::vector<uint8_t>& frame) {
  out_.write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
  out_.flush();
}

// previous_ starts as zeros, so the first record holds the frame's non-zero spans.
Z1Writer::Z1Writer(uint32_t frame_size) : frame_size_(frame_size), previous_(frame_size, 0) {
  bytes_.assign(seqz::kZ1Magic, seqz::kZ1Magic + seqz::kMagicSize);
  AppendU32(bytes_, frame_size);
}

void Z1Writer::AddFrame(const std::vector<uint8_t>& frame) {
  if (frame.size() != frame_size_) {
    throw std::invalid_argument("frame of the wrong size");
  }
  AddRuns(ChangedRuns(previous_, frame));
  // Stored after the record, so the next frame is compared with this one.
  previous_ = frame;
}

void Z1Writer::AddRuns(const std::vector<Z1Run>& runs) {
  std::vector<uint8_t> body;
  for (const Z1Run& run : runs) {
    seqz::AppendVarint(body, run.skip);
    // A set count is written as given, even when it disagrees with bytes.size().
    seqz::AppendVarint(body, run.count.value_or(uint32_t(run.bytes.size())));
    body.insert(body.end(), run.bytes.begin(), run.bytes.end());
  }
  AddRecord(body);
}

void Z1Writer::AddRecord(const std::vector<uint8_t>& body) {
  AppendU32(bytes_, uint32_t(body.size()));
  AddRawBytes(body);
}

void Z1Writer::AddRawBytes(const std::vector<uint8_t>& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void Z1Writer::CutTail(size_t n) {
  // An n larger than the file clears the whole file.
  bytes_.erase(bytes_.end() - std::ptrdiff_t(std::min(n, bytes_.size())), bytes_.end());
}

void Z1Writer::Write(const std::string& path) const { WriteBytes(path, bytes_); }

std::vector<uint8_t> Z4Builder::IndexStream() const {
  if (index_stream) {
    return *index_stream;
  }
  std::vector<uint8_t> index;
  // The index is the entry count, then for each entry its position delta, change count and that
  // many frame deltas, all as varints.
  seqz::AppendVarint(index, position_count.value_or(uint32_t(entries.size())));
  for (const Z4Entry& entry : entries) {
    seqz::AppendVarint(index, entry.position_delta);
    seqz::AppendVarint(index, entry.change_count.value_or(uint32_t(entry.frame_deltas.size())));
    for (uint32_t delta : entry.frame_deltas) {
      seqz::AppendVarint(index, delta);
    }
  }
  return index;
}

std::vector<uint8_t> Z4Builder::DataStream() const {
  if (data_stream) {
    return *data_stream;
  }
  std::vector<uint8_t> data;
  for (const Z4Entry& entry : entries) {
    data.insert(data.end(), entry.data.begin(), entry.data.end());
  }
  return data;
}

std::vector<uint8_t> Z4Builder::Bytes() const {
  const std::vector<uint8_t> index = IndexStream();
  const std::vector<uint8_t> data = DataStream();
  // value_or evaluates its argument first, so both streams are compressed even when packed bytes
  // are supplied.
  const std::vector<uint8_t> index_bytes =
      index_packed.value_or(seqz::SeqzCompress(index.data(), index.size()));
  const std::vector<uint8_t> data_bytes =
      data_packed.value_or(seqz::SeqzCompress(data.data(), data.size()));

  // The magic is zero-padded or truncated to kMagicSize.
  std::vector<uint8_t> file(magic.begin(), magic.end());
  file.resize(seqz::kMagicSize, 0);
  AppendU32(file, frame_size);
  AppendU32(file, frame_count);
  // Each header field follows the stream it sizes unless it is overridden, so a test can make the
  // two disagree.
  AppendU32(file, index_unpacked_field.value_or(uint32_t(index.size())));
  AppendU32(file, index_packed_field.value_or(uint32_t(index_bytes.size())));
  AppendU32(file, data_unpacked_field.value_or(uint32_t(data.size())));
  AppendU32(file, data_packed_field.value_or(uint32_t(data_bytes.size())));
  file.insert(file.end(), index_bytes.begin(), index_bytes.end());
  file.insert(file.end(), data_bytes.begin(), data_bytes.end());
  file.erase(file.end() - std::ptrdiff_t(std::min(cut_tail, file.size())), file.end());
  return file;
}

void Z4Builder::Write(const std::string& path) const { WriteBytes(path, Bytes()); }

std::optional<Z4Builder> Z4Builder::Parse(const std::string& file_bytes) {
  const std::vector<uint8_t> file(file_bytes.begin(), file_bytes.end());
  if (file.size() < seqz::kZ4HeaderSize) {
    return std::nullopt;
  }
  Z4Builder z4;
  z4.magic.assign(file.begin(), file.begin() + seqz::kMagicSize);
  z4.frame_size = LoadU32(&file[8]);
  z4.frame_count = LoadU32(&file[12]);
  const uint32_t index_size = LoadU32(&file[16]);
  const uint32_t index_packed_size = LoadU32(&file[20]);
  const uint32_t data_size = LoadU32(&file[24]);
  const uint32_t data_packed_size = LoadU32(&file[28]);
  // Summed in 64 bits, so two large packed sizes cannot wrap round and pass the check.
  if (seqz::kZ4HeaderSize + uint64_t(index_packed_size) + data_packed_size > file.size()) {
    return std::nullopt;
  }
  const uint8_t* packed = file.data() + seqz::kZ4HeaderSize;
  const std::vector<uint8_t> index = seqz::SeqzDecompress(packed, index_packed_size, index_size);
  const std::vector<uint8_t> data =
      seqz::SeqzDecompress(packed + index_packed_size, data_packed_size, data_size);
  // A stream that does not decompress to exactly the size in its header is rejected.
  if (index.size() != index_size || data.size() != data_size) {
    return std::nullopt;
  }

  size_t at = 0;
  size_t data_at = 0;
  uint32_t count = 0;
  if (!seqz::ReadVarint(index.data(), index.size(), at, count)) {
    return std::nullopt;
  }
  for (uint32_t e = 0; e < count; ++e) {
    Z4Entry entry;
    uint32_t changes = 0;
    if (!seqz::ReadVarint(index.data(), index.size(), at, entry.position_delta) ||
        !seqz::ReadVarint(index.data(), index.size(), at, changes) ||
        changes > data.size() - data_at) {
      return std::nullopt;
    }
    for (uint32_t c = 0; c < changes; ++c) {
      uint32_t delta = 0;
      if (!seqz::ReadVarint(index.data(), index.size(), at, delta)) {
        return std::nullopt;
      }
      entry.frame_deltas.push_back(delta);
    }
    entry.data.assign(data.begin() + std::ptrdiff_t(data_at),
                      data.begin() + std::ptrdiff_t(data_at + changes));
    data_at += changes;
    z4.entries.push_back(std::move(entry));
  }
  // Leftover index or data bytes after the last entry are not checked. The override fields stay
  // unset, so Bytes() derives them again.
  return z4;
}
