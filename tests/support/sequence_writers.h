#pragma once
// Writers of regression sequence files for tests: raw frames, KVXSEQZ1 records (from
// frames or spelled out run by run, damaged at will) and hand-built KVXSEQZ4 files whose
// every header field, index entry and stream can be set, valid or not.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// Frames back to back, no header: the ".bin" form.
class RawSequenceWriter {
 public:
  explicit RawSequenceWriter(const std::string& path);
  void Add(const std::vector<uint8_t>& frame);

 private:
  std::ofstream out_;
};

// One run of a KVXSEQZ1 record: skip, count and bytes. A count above bytes.size() makes
// a run that the record's end cuts short.
struct Z1Run {
  uint32_t skip = 0;
  std::vector<uint8_t> bytes;
  std::optional<uint32_t> count;
};

class Z1Writer {
 public:
  explicit Z1Writer(uint32_t frame_size);

  // A record of the changes from the previous frame (zeros before the first): one run per
  // changed span, where spans apart by at most two unchanged bytes become one run, so
  // some run bytes repeat the value they already have.
  void AddFrame(const std::vector<uint8_t>& frame);
  void AddRuns(const std::vector<Z1Run>& runs);
  // A record with this body (its length is written in front).
  void AddRecord(const std::vector<uint8_t>& body);
  // Any bytes at the end of the file, e.g. a record length with no body.
  void AddRawBytes(const std::vector<uint8_t>& bytes);
  // Drops the last n bytes of the file.
  void CutTail(size_t n);

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  void Write(const std::string& path) const;

 private:
  uint32_t frame_size_;
  std::vector<uint8_t> previous_;
  std::vector<uint8_t> bytes_;
};

// One position entry of a KVXSEQZ4 index with its data bytes. change_count, when set,
// is written in place of frame_deltas.size().
struct Z4Entry {
  uint32_t position_delta = 0;
  std::vector<uint32_t> frame_deltas;
  std::vector<uint8_t> data;
  std::optional<uint32_t> change_count;
};

// Builds a KVXSEQZ4 file field by field; every optional replaces what would be derived.
struct Z4Builder {
  std::string magic = "KVXSEQZ4";
  uint32_t frame_size = 0;
  uint32_t frame_count = 0;
  std::vector<Z4Entry> entries;
  std::optional<uint32_t> position_count;
  std::optional<std::vector<uint8_t>> index_stream;  // unpacked index in place of the entries'
  std::optional<std::vector<uint8_t>> data_stream;   // unpacked data in place of the entries'
  std::optional<std::vector<uint8_t>> index_packed;  // packed bytes in place of packing the index
  std::optional<std::vector<uint8_t>> data_packed;
  std::optional<uint32_t> index_unpacked_field;  // header overrides
  std::optional<uint32_t> index_packed_field;
  std::optional<uint32_t> data_unpacked_field;
  std::optional<uint32_t> data_packed_field;
  size_t cut_tail = 0;  // bytes dropped from the file's end

  std::vector<uint8_t> IndexStream() const;
  std::vector<uint8_t> DataStream() const;
  std::vector<uint8_t> Bytes() const;
  void Write(const std::string& path) const;

  // Reads a well-formed KVXSEQZ4 file's bytes back into header fields and entries (a
  // test oracle, e.g. over ReadFileBytes).
  static std::optional<Z4Builder> Parse(const std::string& file);
};
