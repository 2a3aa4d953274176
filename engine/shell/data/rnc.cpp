#include "engine/shell/data/rnc.h"

#include <array>
#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr size_t kMethod1TableEntries = 16;
// Codes up to this length are found with one table look-up; longer ones by a search.
constexpr int kFastCodeBits = 9;
// Zero bytes after the copied packed data, so that peeking at the next word never needs
// a bounds check (the peeked bits beyond the end are never consumed).
constexpr size_t kWorkPadding = 4;

// Slicing by 8: table k gives the CRC of a byte followed by k zero bytes, so eight input
// bytes fold into the CRC with eight independent look-ups.
using CrcTables = std::array<std::array<uint16_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
  CrcTables tables{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    tables[0][i] = static_cast<uint16_t>(crc);
  }
  for (size_t k = 1; k < tables.size(); ++k) {
    for (uint32_t i = 0; i < 256; ++i) {
      const uint16_t previous = tables[k - 1][i];
      tables[k][i] = static_cast<uint16_t>((previous >> 8) ^ tables[0][previous & 0xFF]);
    }
  }
  return tables;
}
constexpr CrcTables kCrcTables = MakeCrcTables();

uint32_t ReadBigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

uint16_t ReadBigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

uint32_t LowBits(uint32_t value, int n) { return value & ((uint32_t{1} << n) - 1); }

// The decoded bytes go straight into the destination: the 1995 window kept the last 32,768
// bytes for back-references, and the destination holds all of them.
class Output {
 public:
  Output(uint8_t* begin, size_t size) : begin_(begin), pos_(begin), end_(begin + size) {}

  bool Done() const { return pos_ == end_; }
  size_t Written() const { return static_cast<size_t>(pos_ - begin_); }

  bool Append(const uint8_t* from, size_t count) {
    if (count > Room()) {
      return false;
    }
    std::memcpy(pos_, from, count);
    pos_ += count;
    return true;
  }

  // Copies `length` bytes from `distance` bytes back one at a time in effect, so a
  // distance shorter than the length repeats the last `distance` bytes.
  bool Repeat(size_t distance, size_t length) {
    if (distance > static_cast<size_t>(pos_ - begin_) || length > Room()) {
      return false;
    }
    const uint8_t* from = pos_ - distance;
    if (distance >= length) {
      std::memcpy(pos_, from, length);
    } else if (distance == 1) {
      std::memset(pos_, *from, length);
    } else {
      for (size_t i = 0; i < length; ++i) {
        pos_[i] = from[i];
      }
    }
    pos_ += length;
    return true;
  }

 private:
  size_t Room() const { return static_cast<size_t>(end_ - pos_); }

  uint8_t* begin_;
  uint8_t* pos_;
  uint8_t* end_;
};

// ---- Method 1 ----

// Bits come least significant first from 16-bit little-endian words. A new word is fetched
// only when a bit is needed and the current one is used up; the word after it is only
// peeked at (for matching codes), so literal bytes are taken at the input position that
// follows the current word.
class WordBitReader {
 public:
  WordBitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Failed() const { return failed_; }

  // The unread bits of the current word followed by the next word's 16 bits.
  uint32_t Peek() const { return bits_ | uint32_t{PeekWord()} << count_; }

  // n in 1..16; bit 0 of the result is the first bit read.
  uint32_t Read(int n) {
    if (n <= count_) {
      uint32_t value = LowBits(bits_, n);
      bits_ >>= n;
      count_ -= n;
      return value;
    }
    uint32_t value = bits_;
    int have = count_;
    if (size_ - pos_ < 2) {
      failed_ = true;
      bits_ = 0;
      count_ = 0;
      return 0;
    }
    uint32_t word = PeekWord();
    pos_ += 2;
    int need = n - have;
    value |= LowBits(word, need) << have;
    bits_ = word >> need;
    count_ = 16 - need;
    return value;
  }

  bool CopyLiterals(Output& out, size_t count) {
    if (count > size_ - pos_ || !out.Append(data_ + pos_, count)) {
      return false;
    }
    pos_ += count;
    return true;
  }

 private:
  uint16_t PeekWord() const { return static_cast<uint16_t>(data_[pos_] | data_[pos_ + 1] << 8); }

  const uint8_t* data_;  // followed by kWorkPadding readable bytes
  size_t size_;
  size_t pos_ = 0;
  uint32_t bits_ = 0;
  int count_ = 0;
  bool failed_ = false;
};

class CodeTable {
 public:
  void Read(WordBitReader& bits) {
    size_t n = bits.Read(5);
    count_ = n < kMethod1TableEntries ? n : kMethod1TableEntries;
    for (size_t i = 0; i < count_; ++i) {
      lengths_[i] = static_cast<uint8_t>(bits.Read(4));
    }
    AssignCanonicalCodes();
    BuildFastLookup();
  }

  // The value coded next, or -1 when no entry's code matches (an empty table included).
  int32_t Decode(WordBitReader& bits) const {
    int index = FindEntry(bits.Peek());
    if (index < 0) {
      return -1;
    }
    bits.Read(lengths_[index]);
    if (index < 2) {
      return index;
    }
    return static_cast<int32_t>((uint32_t{1} << (index - 1)) + bits.Read(index - 1));
  }

 private:
  // Consecutive code values per length, lengths 1 up in turn, in units of 2^(32 - length)
  // of a 32-bit accumulator (an over-full table wraps it); stored bit-reversed, since the
  // stream is read least significant bit first.
  void AssignCanonicalCodes() {
    uint32_t accumulator = 0;
    for (int length = 1; length <= 16; ++length) {
      for (size_t i = 0; i < count_; ++i) {
        if (lengths_[i] != length) {
          continue;
        }
        codes_[i] = Reverse(accumulator >> (32 - length), length);
        accumulator += uint32_t{1} << (32 - length);
      }
    }
  }

  static uint32_t Reverse(uint32_t code, int length) {
    uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) {
      reversed |= ((code >> i) & 1) << (length - 1 - i);
    }
    return reversed;
  }

  // Filled from the last entry to the first, so that where codes collide the first entry
  // in index order wins; a slot reached by a longer code than the look-up covers is left 0
  // (search), unless an earlier entry's short code covers it.
  void BuildFastLookup() {
    int longest = 0;
    for (size_t i = 0; i < count_; ++i) {
      longest = lengths_[i] > longest ? lengths_[i] : longest;
    }
    fastBits_ = longest < kFastCodeBits ? longest : kFastCodeBits;
    const uint32_t slots = uint32_t{1} << fastBits_;
    std::memset(fast_.data(), 0, slots * sizeof(fast_[0]));
    for (size_t i = count_; i-- > 0;) {
      const int length = lengths_[i];
      if (length == 0) {
        continue;
      }
      if (length > fastBits_) {
        fast_[LowBits(codes_[i], fastBits_)] = 0;
        continue;
      }
      const uint16_t entry = static_cast<uint16_t>(i << 8 | length);
      for (uint32_t slot = codes_[i]; slot < slots; slot += uint32_t{1} << length) {
        fast_[slot] = entry;
      }
    }
  }

  int FindEntry(uint32_t window) const {
    const uint16_t entry = fast_[LowBits(window, fastBits_)];
    if (entry != 0) {
      return entry >> 8;
    }
    for (size_t i = 0; i < count_; ++i) {
      if (lengths_[i] != 0 && LowBits(window, lengths_[i]) == codes_[i]) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  size_t count_ = 0;
  std::array<uint8_t, kMethod1TableEntries> lengths_{};
  std::array<uint32_t, kMethod1TableEntries> codes_{};
  int fastBits_ = 0;
  std::array<uint16_t, size_t{1} << kFastCodeBits> fast_{};
};

// One block: three code tables, a 16-bit sub-block count, then per sub-block a literal run
// and, except after the last run, a match.
bool DecodeMethod1Block(WordBitReader& bits, Output& out) {
  CodeTable runLengths, distances, matchLengths;
  runLengths.Read(bits);
  distances.Read(bits);
  matchLengths.Read(bits);
  const uint32_t subBlocks = bits.Read(16);
  for (uint32_t k = 0; k < subBlocks; ++k) {
    const int32_t run = runLengths.Decode(bits);
    if (run < 0 || !bits.CopyLiterals(out, static_cast<size_t>(run))) {
      return false;
    }
    if (k + 1 == subBlocks) {
      break;
    }
    const int32_t distance = distances.Decode(bits);
    const int32_t length = matchLengths.Decode(bits);
    if (distance < 0 || length < 0 || bits.Failed()) {
      return false;
    }
    if (!out.Repeat(static_cast<size_t>(distance) + 1, static_cast<size_t>(length) + 2)) {
      return false;
    }
  }
  return !bits.Failed();
}

// Result 0, or the flag-bit or damaged-stream code.
int32_t CheckFlagBits(uint32_t first, uint32_t second, bool failed) {
  if (failed) {
    return kRncDamagedStream;
  }
  if (first) {
    return kRncFirstFlagSet;
  }
  if (second) {
    return kRncSecondFlagSet;
  }
  return 0;
}

int32_t DecodeMethod1(const uint8_t* packed, size_t packedSize, Output& out) {
  WordBitReader bits(packed, packedSize);
  const uint32_t first = bits.Read(1);
  const uint32_t second = bits.Read(1);
  if (int32_t flags = CheckFlagBits(first, second, bits.Failed())) {
    return flags;
  }
  // A block with 0 sub-blocks just moves on to the next one; every block consumes input,
  // so damaged data ends in a read past the end.
  while (!out.Done()) {
    if (!DecodeMethod1Block(bits, out)) {
      return kRncDamagedStream;
    }
  }
  return 0;
}

// ---- Method 2 ----

// Bits come most significant first from single bytes, a new byte being taken when a bit
// is needed and the current one is used up; plain bytes are taken at the input position.
class ByteBitReader {
 public:
  ByteBitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Failed() const { return failed_; }

  uint32_t Bit() {
    if (count_ == 0) {
      bits_ = Byte();
      count_ = 8;
    }
    --count_;
    return (bits_ >> count_) & 1;
  }

  uint32_t Bits(int n) {
    uint32_t value = 0;
    for (int i = 0; i < n; ++i) {
      value = value << 1 | Bit();
    }
    return value;
  }

  uint32_t Byte() {
    if (pos_ == size_) {
      failed_ = true;
      return 0;
    }
    return data_[pos_++];
  }

  bool CopyLiterals(Output& out, size_t count) {
    if (count > size_ - pos_ || !out.Append(data_ + pos_, count)) {
      return false;
    }
    pos_ += count;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  uint32_t bits_ = 0;
  int count_ = 0;
  bool failed_ = false;
};

// 1 to 4,096: a prefix gives the high part h (0 to 15), then a byte the low part.
size_t ReadMethod2Distance(ByteBitReader& bits) {
  uint32_t high = 0;
  if (bits.Bit()) {
    const uint32_t x = bits.Bit();
    const uint32_t y = bits.Bit();
    if (y) {
      high = ((x | 2) << 1) | bits.Bit();
      if (!bits.Bit()) {
        high = high << 1 | bits.Bit();
      }
    } else {
      high = x ? 1 : bits.Bit() + 2;
    }
  }
  return (high << 8 | bits.Byte()) + 1;
}

enum class Method2Step { kContinue, kChunkEnd, kDamaged };

// One command: a literal byte, a literal run, a match or the end of a chunk.
Method2Step DecodeMethod2Command(ByteBitReader& bits, Output& out) {
  size_t length = 0;
  size_t distance = 0;
  if (!bits.Bit()) {  // 0
    return bits.CopyLiterals(out, 1) ? Method2Step::kContinue : Method2Step::kDamaged;
  }
  if (!bits.Bit()) {  // 10 a ...
    const uint32_t a = bits.Bit();
    if (!bits.Bit()) {
      length = 4 + a;
    } else {
      length = (4 + a) * 2 - 2 + bits.Bit();
      if (length == 9) {
        const size_t run = 12 + 4 * size_t{bits.Bits(4)};
        return bits.CopyLiterals(out, run) ? Method2Step::kContinue : Method2Step::kDamaged;
      }
    }
    distance = ReadMethod2Distance(bits);
  } else if (!bits.Bit()) {  // 110
    length = 2;
    distance = size_t{bits.Byte()} + 1;
  } else if (!bits.Bit()) {  // 1110
    length = 3;
    distance = ReadMethod2Distance(bits);
  } else {  // 1111 m
    const uint32_t m = bits.Byte();
    if (m == 0) {
      bits.Bit();  // read and ignored
      return bits.Failed() ? Method2Step::kDamaged : Method2Step::kChunkEnd;
    }
    length = m + 8;
    distance = ReadMethod2Distance(bits);
  }
  if (bits.Failed() || !out.Repeat(distance, length)) {
    return Method2Step::kDamaged;
  }
  return Method2Step::kContinue;
}

int32_t DecodeMethod2(const uint8_t* packed, size_t packedSize, Output& out) {
  ByteBitReader bits(packed, packedSize);
  const uint32_t first = bits.Bit();
  const uint32_t second = bits.Bit();
  if (int32_t flags = CheckFlagBits(first, second, bits.Failed())) {
    return flags;
  }
  // The produced size is checked at the end of each chunk, as the chunks were packed.
  while (!out.Done()) {
    Method2Step step;
    do {
      step = DecodeMethod2Command(bits, out);
    } while (step == Method2Step::kContinue);
    if (step == Method2Step::kDamaged) {
      return kRncDamagedStream;
    }
  }
  return 0;
}

}  // namespace

bool HasRncSignature(const uint8_t* src, size_t srcLen) {
  return srcLen >= 3 && src[0] == 'R' && src[1] == 'N' && src[2] == 'C';
}

bool ReadRncHeader(const uint8_t* src, size_t srcLen, RncHeader& header) {
  if (srcLen < kRncHeaderSize || !HasRncSignature(src, srcLen)) {
    return false;
  }
  header.method = src[3] & 3;
  header.unpackedSize = ReadBigEndian32(src + 4);
  header.packedSize = ReadBigEndian32(src + 8);
  header.unpackedCrc = ReadBigEndian16(src + 12);
  header.packedCrc = ReadBigEndian16(src + 14);
  return true;
}

uint16_t RncCrc16(const uint8_t* data, size_t size) {
  const auto& t = kCrcTables;
  uint32_t crc = 0;
  for (; size >= 8; size -= 8, data += 8) {
    crc = t[7][data[0] ^ (crc & 0xFF)] ^ t[6][data[1] ^ (crc >> 8)] ^ t[5][data[2]] ^
          t[4][data[3]] ^ t[3][data[4]] ^ t[2][data[5]] ^ t[1][data[6]] ^ t[0][data[7]];
  }
  for (; size > 0; --size, ++data) {
    crc = (crc >> 8) ^ t[0][(crc ^ *data) & 0xFF];
  }
  return static_cast<uint16_t>(crc);
}

int32_t RncUnpack(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstCap, size_t* written) {
  size_t unreported = 0;
  size_t& wrote = written ? *written : unreported;
  wrote = 0;
  if (!HasRncSignature(src, srcLen)) {
    return 0;
  }
  // kept: the size limit of the 1995 work area, checked before the rest of the header.
  if (srcLen >= 12 && ReadBigEndian32(src + 8) > kRncMaxPackedSize) {
    return kRncPackedTooLarge;
  }
  RncHeader header;
  if (!ReadRncHeader(src, srcLen, header) || srcLen - kRncHeaderSize < header.packedSize) {
    return kRncSourceTooShort;
  }
  if (header.method != 1 && header.method != 2) {
    return kRncUnknownMethod;
  }
  if (header.unpackedSize > dstCap ||
      header.unpackedSize > uint32_t{std::numeric_limits<int32_t>::max()}) {
    return kRncDestinationTooSmall;
  }
  const uint8_t* packed = src + kRncHeaderSize;
  if (RncCrc16(packed, header.packedSize) != header.packedCrc) {
    return kRncPackedCrcMismatch;
  }

  // The packed bytes are copied first, since dst may overlap them.
  std::unique_ptr<uint8_t[]> work(new uint8_t[header.packedSize + kWorkPadding]);
  std::memcpy(work.get(), packed, header.packedSize);
  std::memset(work.get() + header.packedSize, 0, kWorkPadding);

  Output out(dst, header.unpackedSize);
  const int32_t status = header.method == 1 ? DecodeMethod1(work.get(), header.packedSize, out)
                                            : DecodeMethod2(work.get(), header.packedSize, out);
  wrote = out.Written();
  if (status != 0) {
    return status;
  }
  // kept: a wrong unpacked CRC leaves the decoded bytes in dst.
  if (RncCrc16(dst, header.unpackedSize) != header.unpackedCrc) {
    return kRncUnpackedCrcMismatch;
  }
  return static_cast<int32_t>(header.unpackedSize);
}
