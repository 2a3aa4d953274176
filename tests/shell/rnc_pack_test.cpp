// Checks the fixture kit's RNC packer: against hand-derived vectors, and through a small
// reference decoder kept here (a plain reading of the stream format) for round trips,
// command coverage and every damage hook.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/rnc_pack.h"
#include "tests/support/sample_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the string's characters without a terminator, so "AAAAA" gives five bytes.
Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

// ---------------------------------------------------------------------------------------
// Reference decoder

struct Damaged {
  // Thrown by the decoding helpers on a malformed stream; ReferenceUnpack turns it into -11 and
  // keeps this reason in Decoded::damage.
  std::string why;
};

struct Decoded {
  // 0 means no "RNC" signature, -7 a packed size over the limit, -6 a block shorter than its
  // header claims, -12 method 0 or 3, -4 a packed CRC mismatch, -9 or -10 a set flag bit, -11 a
  // Damaged stream and -5 an unpacked CRC mismatch.
  int result = 0;      // the unpacked size, or 0 / -4 / -5 / -6 / -7 / -9 / -10 / -11 / -12
  std::string damage;  // why -11
  Bytes bytes;
  // Only method 2 decoding records these labels.
  std::set<std::string> seen;  // stream elements met on the way
  // The longest back distance any copy used; it stays 0 when the stream held no copies.
  uint32_t farthestDistance = 0;
  int blocks = 0;  // method-1 blocks or method-2 chunks
  int emptyBlocks = 0;
  // The largest 16-bit sub-block count read from any one block header.
  uint32_t mostSubBlocks = 0;  // method 1, in one block
};

// Appends decoded bytes into the Decoded result and bounds them by the header's unpacked size;
// both decoders loop until Complete and throw Damaged instead of writing past the bound.
class Output {
 public:
  Output(Decoded& result, uint32_t size) : result_(result), size_(size) {}
  // Uses >= so a block loop ends as soon as the header's size is reached.
  bool Complete() const { return result_.bytes.size() >= size_; }
  void Literals(std::span<const uint8_t> bytes) {
    Room(bytes.size());
    result_.bytes.insert(result_.bytes.end(), bytes.begin(), bytes.end());
  }
  // A distance equal to the output size reaches back to its first byte; anything larger is damage.
  void Copy(uint32_t distance, uint32_t length) {
    if (distance > result_.bytes.size()) {
      throw Damaged{"distance before the data"};
    }
    Room(length);
    // Copies one byte at a time so overlapping copies repeat a pattern: after "A", distance 1 and
    // length 4 give "AAAAA".
    for (uint32_t i = 0; i < length; ++i) {
      result_.bytes.push_back(result_.bytes[result_.bytes.size() - distance]);
    }
    result_.farthestDistance = std::max(result_.farthestDistance, distance);
  }

 private:
  // Runs before any byte is appended, so a failing command leaves earlier output intact, as the
  // last-block damage test depends on.
  void Room(size_t count) const {
    if (result_.bytes.size() + count > size_) {
      throw Damaged{"output past the unpacked size"};
    }
  }
  Decoded& result_;
  uint32_t size_;
};

// Compares count with the bytes left instead of computing pos + count, so a huge count cannot
// wrap; it advances pos and returns the bytes it passed.
std::span<const uint8_t> TakeBytes(std::span<const uint8_t> in, size_t& pos, size_t count) {
  if (count > in.size() - pos) {
    throw Damaged{"read past the end"};
  }
  pos += count;
  return in.subspan(pos - count, count);
}

// Method 1: LSB-first bits from 16-bit little-endian words; the look-ahead word is peeked.
class WordBits {
 public:
  explicit WordBits(std::span<const uint8_t> in) : in_(in) {}
  // Each refill takes two bytes with the first as the low half, then hands out bits from bit 0
  // upward.
  uint32_t Bit() {
    if (count_ == 0) {
      const auto word = TakeBytes(in_, pos_, 2);
      current_ = word[0] | word[1] << 8;
      count_ = 16;
    }
    const uint32_t bit = current_ & 1;
    current_ >>= 1;
    --count_;
    return bit;
  }
  // The first bit read becomes bit 0 of the value, so Bits(2) over the bits 1 then 0 gives 1.
  uint32_t Bits(int n) {
    uint32_t value = 0;
    for (int i = 0; i < n; ++i) {
      value |= Bit() << i;
    }
    return value;
  }
  // Does not consume: joins the unread bits of the current word with the next two input bytes (0
  // past the end) shifted above them, then keeps n bits. With count_ 3, current_ 0b101 and a next
  // word of 2, Peek(5) gives 0b10101.
  uint32_t Peek(int n) const {
    const uint32_t ahead =
        (pos_ < in_.size() ? in_[pos_] : 0) | (pos_ + 1 < in_.size() ? in_[pos_ + 1] : 0) << 8;
    return uint32_t((current_ | uint64_t(ahead) << count_) & ((1u << n) - 1));
  }
  // Raw bytes come from the byte position after the last loaded word, and bits still held in
  // current_ stay there for later reads.
  std::span<const uint8_t> Literals(size_t count) { return TakeBytes(in_, pos_, count); }

 private:
  std::span<const uint8_t> in_;
  size_t pos_ = 0;
  uint32_t current_ = 0;
  int count_ = 0;
};

// lengths gives each symbol's code length, 0 for unused; codes are stored bit-reversed so they
// compare directly with Peek's low-bit-first value.
struct Table {
  std::vector<int> lengths;
  std::vector<uint32_t> reversedCodes;
};

// Reads a 5-bit entry count, but at most 16 four-bit lengths are read, so a count of 31 still
// yields 16 entries.
Table ReadTable(WordBits& bits) {
  Table table;
  const uint32_t n = bits.Bits(5);
  for (uint32_t i = 0; i < std::min<uint32_t>(n, 16); ++i) {
    table.lengths.push_back(int(bits.Bits(4)));
  }
  table.reversedCodes.resize(table.lengths.size());
  uint32_t accumulator = 0;
  // Codes go out shortest length first and in symbol order within a length, taken from the top of
  // a 32-bit accumulator. Lengths {1,2,2} give symbol 0 the code 0, symbol 1 the code 10 and
  // symbol 2 the code 11, stored reversed as 0, 01 and 11.
  for (int length = 1; length <= 16; ++length) {
    for (size_t i = 0; i < table.lengths.size(); ++i) {
      if (table.lengths[i] != length) {
        continue;
      }
      const uint32_t code = accumulator >> (32 - length);
      for (int b = 0; b < length; ++b) {
        table.reversedCodes[i] |= (code >> b & 1) << (length - 1 - b);
      }
      accumulator += uint32_t(1) << (32 - length);
    }
  }
  return table;
}

// Tries each symbol whose length is nonzero against the peeked bits. Symbols 0 and 1 are their own
// values; symbol i from 2 up adds i-1 extra bits to 2^(i-1), so symbol 3 covers 4 to 7.
uint32_t ReadValue(WordBits& bits, const Table& table) {
  bool any = false;
  for (size_t i = 0; i < table.lengths.size(); ++i) {
    const int length = table.lengths[i];
    if (length == 0) {
      continue;
    }
    any = true;
    if (bits.Peek(length) != table.reversedCodes[i]) {
      continue;
    }
    bits.Bits(length);
    return i < 2 ? uint32_t(i) : (1u << (i - 1)) + bits.Bits(int(i) - 1);
  }
  // Tells a table with no usable lengths apart from bits that match none of its codes.
  throw Damaged{any ? "no matching code" : "empty table used"};
}

// The first two stream bits are flags. The first is tested first, so a stream with both set fails
// with -9.
void DecodeMethod1(std::span<const uint8_t> in, Output& out, Decoded& result) {
  WordBits bits(in);
  if (bits.Bit()) {
    throw -9;
  }
  if (bits.Bit()) {
    throw -10;
  }
  while (!out.Complete()) {
    // Each block has three tables and a sub-block count. Every sub-block is a literal run,
    // followed by a copy except after the last, so a block with count 0 writes nothing.
    const Table runs = ReadTable(bits), distances = ReadTable(bits), lengths = ReadTable(bits);
    const uint32_t count = bits.Bits(16);
    ++result.blocks;
    if (count == 0) {
      ++result.emptyBlocks;
    }
    result.mostSubBlocks = std::max(result.mostSubBlocks, count);
    for (uint32_t k = 0; k < count; ++k) {
      out.Literals(bits.Literals(ReadValue(bits, runs)));
      if (k + 1 == count) {
        break;
      }
      // The stored distance and length are offset by 1 and 2, so the shortest copy is two bytes at
      // distance 1.
      const uint32_t distance = ReadValue(bits, distances) + 1;
      out.Copy(distance, ReadValue(bits, lengths) + 2);
    }
  }
}

// Method 2: MSB-first bits from single bytes, plain bytes at the current position.
class ByteBits {
 public:
  // Reads bits most significant first from single bytes, while Byte and Plain take whole bytes at
  // the current position, between the bit bytes.
  explicit ByteBits(std::span<const uint8_t> in) : in_(in) {}
  uint32_t Bit() {
    if (count_ == 0) {
      current_ = Byte();
      count_ = 8;
    }
    --count_;
    return current_ >> count_ & 1;
  }
  uint32_t Byte() { return TakeBytes(in_, pos_, 1)[0]; }
  std::span<const uint8_t> Plain(size_t count) { return TakeBytes(in_, pos_, count); }

 private:
  std::span<const uint8_t> in_;
  size_t pos_ = 0;
  uint32_t current_ = 0;
  int count_ = 0;
};

// The high part h comes from a short prefix. A leading 0 gives 0; otherwise y = 0 gives 1 or 2 to
// 3; y = 1 gives 4 to 7, and a following 0 bit extends that to 8 to 15. The distance is h*256 +
// byte + 1, at most 4096.
uint32_t ReadDistance(ByteBits& bits, Decoded& result) {
  uint32_t h = 0;
  if (bits.Bit()) {
    const uint32_t x = bits.Bit(), y = bits.Bit();
    if (y) {
      h = ((x | 2) * 2) | bits.Bit();
      if (bits.Bit() == 0) {
        h = h * 2 | bits.Bit();
      }
    } else {
      h = x ? 1 : bits.Bit() + 2;
    }
  }
  result.seen.insert("h=" + std::to_string(h));
  return h * 256 + bits.Byte() + 1;
}

void DecodeMethod2(std::span<const uint8_t> in, Output& out, Decoded& result) {
  ByteBits bits(in);
  if (bits.Bit()) {
    throw -9;
  }
  if (bits.Bit()) {
    throw -10;
  }
  // One pass of the outer loop is one chunk, ended by an m byte of 0; chunks repeat until the
  // output is complete.
  while (!out.Complete()) {
    ++result.blocks;
    bool commands = false;
    while (true) {
      uint32_t length = 0;
      if (bits.Bit() == 0) {
        out.Literals(bits.Plain(1));
        result.seen.insert("literal");
      } else if (bits.Bit() == 0) {
        const uint32_t a = bits.Bit();
        if (bits.Bit() == 0) {
          length = 4 + a;
        } else {
          length = (4 + a) * 2 - 2 + bits.Bit();
          if (length == 9) {
            uint32_t n = 0;
            for (int i = 0; i < 4; ++i) {
              n = n << 1 | bits.Bit();
            }
            out.Literals(bits.Plain(12 + 4 * n));
            result.seen.insert("run " + std::to_string(12 + 4 * n));
            length = 0;
          }
        }
      } else if (bits.Bit() == 0) {
        out.Copy(bits.Byte() + 1, 2);
        result.seen.insert("length 2");
      } else if (bits.Bit() == 0) {
        length = 3;
      } else {
        // Prefix 1111: m is 0 for the end of the chunk, otherwise a length of m + 8, from 9 to
        // 263.
        const uint32_t m = bits.Byte();
        if (m == 0) {
          // One bit follows the end marker and its value is discarded; the ChunkEndBitSet round
          // trip sets it to show that decoding ignores it.
          bits.Bit();
          break;
        }
        length = m + 8;
        result.seen.insert(m == 1 ? "m=1" : m == 255 ? "m=255" : "m");
      }
      // Literals and runs count as commands too, and length 0 skips the distance read they do not
      // have.
      commands = true;
      if (length == 0) {
        continue;
      }
      if (length < 9) {
        result.seen.insert("length " + std::to_string(length));
      }
      out.Copy(ReadDistance(bits, result), length);
    }
    if (!commands) {
      ++result.emptyBlocks;
    }
  }
}

// Reads the bytes most significant first, the byte order of every header field.
uint32_t BigEndian(std::span<const uint8_t> at, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    value = value << 8 | at[i];
  }
  return value;
}

// The header holds the method in the low two bits of byte 3, the unpacked size at 4, the packed
// size at 8 and CRCs at 12 and 14. The checks run in a fixed order, so the earliest failing one
// decides the code.
Decoded ReferenceUnpack(std::span<const uint8_t> block) {
  Decoded result;
  if (block.size() < 3 || block[0] != 'R' || block[1] != 'N' || block[2] != 'C') {
    return result;
  }
  const uint32_t unpacked = BigEndian(block.subspan(4), 4), packed = BigEndian(block.subspan(8), 4);
  const int method = block[3] & 3;
  const auto fail = [&](int code) {
    result.result = code;
    return result;
  };
  if (packed > 589824) {
    return fail(-7);
  }
  // Bytes after the packed stream are allowed; only a block too short for it fails.
  if (block.size() < kRncPackerHeaderSize + packed) {
    return fail(-6);
  }
  if (method == 0 || method == 3) {
    return fail(-12);
  }
  const auto stream = block.subspan(kRncPackerHeaderSize, packed);
  // The packed CRC is checked before any decoding, so a flipped stream bit gives -4 rather than a
  // decoding error.
  if (RncPackerCrc16(stream) != BigEndian(block.subspan(14), 2)) {
    return fail(-4);
  }
  Output out(result, unpacked);
  try {
    if (method == 1) {
      DecodeMethod1(stream, out, result);
    } else {
      DecodeMethod2(stream, out, result);
    }
  } catch (int code) {
    return fail(code);
  } catch (const Damaged& damaged) {
    result.damage = damaged.why;
    return fail(-11);
  }
  if (RncPackerCrc16(result.bytes) != BigEndian(block.subspan(12), 2)) {
    return fail(-5);
  }
  // Success goes through fail too, with the unpacked size as the result.
  return fail(int(unpacked));
}

// ---------------------------------------------------------------------------------------
// Hand vectors

struct HandVector {
  const char* name;
  int method;
  std::string text;
  RncPackOptions options;
  Bytes expected;
};

// Each block is compared with the packer's output and then decoded back to its text.
const std::vector<HandVector> kHandVectors = {
    {"AMethod2", 2, "AAAAA", {}, {0x52, 0x4E, 0x43, 0x02, 0x00, 0x00, 0x00, 0x05,
                                  0x00, 0x00, 0x00, 0x05, 0x47, 0x88, 0xFF, 0x91,
                                  0x00, 0x00, 0x10, 0x41, 0x00, 0xF0, 0x00}},
    {"BMethod1", 1, "ABABAB", {}, {0x52, 0x4E, 0x43, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00,
                                   0x00, 0x0C, 0x57, 0x73, 0x73, 0xA6, 0x00, 0x00, 0x8C, 0x80,
                                   0x10, 0x10, 0x03, 0x20, 0x04, 0x00, 0x02, 0x00, 0x41, 0x42}},
    // The distance table padded to 4 entries puts the literal run on a word boundary.
    {"CMethod1RunOnWordBoundary",
     1,
     "ABCDCDCD",
     {.minTableEntries = {0, 4, 0}},
     {0x52, 0x4E, 0x43, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x10,
      0x96, 0x3D, 0xCB, 0x4B, 0x00, 0x00, 0x90, 0x00, 0x08, 0x02, 0x01, 0x30,
      0x00, 0x42, 0x00, 0x20, 0x41, 0x42, 0x43, 0x44, 0x00, 0x00}},
};

TEST(RncPackTest, ReproducesTheHandVectorsByteForByte) {
  for (const HandVector& vector : kHandVectors) {
    SCOPED_TRACE(vector.name);
    EXPECT_EQ(RncPack(vector.method, FromText(vector.text), vector.options), vector.expected);
    const Decoded decoded = ReferenceUnpack(vector.expected);
    EXPECT_EQ(decoded.result, int(vector.text.size()));
    EXPECT_EQ(decoded.bytes, FromText(vector.text));
  }
}

TEST(RncPackTest, Crc16IsArc) {
  EXPECT_EQ(RncPackerCrc16(FromText("123456789")), 0xBB3D);  // the CRC-16/ARC check value
  // The CRC of no bytes is 0.
  EXPECT_EQ(RncPackerCrc16({}), 0);
}

TEST(RncPackTest, RefreshPackedFieldsFollowsAnEditedStream) {
  Bytes block = RncPack(1, FromText("ABABAB"));
  block.push_back(0x77);  // trailing byte the decoder never reads
  RncRefreshPackedFields(block);
  // The appended byte is now counted in the packed size, and the packed CRC is checked before
  // decoding, so the result of 6 shows that field was refreshed as well.
  EXPECT_EQ(BigEndian(std::span(block).subspan(8), 4), 13u);
  EXPECT_EQ(ReferenceUnpack(block).result, 6);
}

// ---------------------------------------------------------------------------------------
// Round trips through the reference decoder

struct RoundTrip {
  const char* name;
  Bytes bytes;
  RncPackOptions options;
  std::function<void(const Decoded&)> check{};
  // A case runs with each listed method; the defaults try both.
  std::vector<int> methods = {1, 2};
};

std::vector<RoundTrip> RoundTrips() {
  // Returns a check on the number of blocks decoded and how many of them were empty.
  const auto blocks = [](int expected, int empty) {
    return [=](const Decoded& d) {
      EXPECT_EQ(d.blocks, expected);
      EXPECT_EQ(d.emptyBlocks, empty);
    };
  };
  return {
      {"OneByte", {0x5A}, {}, blocks(1, 0)},
      {"ZerosOf100KiB", Bytes(100 * 1024, 0), {}, nullptr},
      {"Random64KiB", RandomBytes(64 * 1024, 7), {}, nullptr},
      {"LargestDistanceMethod1",
       PeriodicBytes(32768, 3, 8),
       {},
       [](const Decoded& d) { EXPECT_EQ(d.farthestDistance, 32768u); },
       {1}},
      {"LargestDistanceMethod2",
       PeriodicBytes(4096, 17, 9),
       {},
       [](const Decoded& d) { EXPECT_EQ(d.farthestDistance, 4096u); },
       {2}},
      {"BlocksWithAnEmptyOne",
       RepetitiveBytes(20000, 10),
       {.blockSize = 4096, .emptyBlocksBefore = {0, 2}},
       blocks(5 + 2, 2)},
      {"FullSubBlockCount",
       RandomBytes(500000, 15, 4),
       {},
       [](const Decoded& d) { EXPECT_EQ(d.mostSubBlocks, 65535u); },
       {1}},
      {"LiteralsOnly",
       RepetitiveBytes(5000, 11),
       {.matches = false},
       [](const Decoded& d) { EXPECT_EQ(d.farthestDistance, 0u); }},
      {"SingleLiteralCommands",
       RepetitiveBytes(3000, 12),
       {.literalRuns = false},
       [](const Decoded& d) { EXPECT_FALSE(d.seen.contains("run 12")); },
       {2}},
      {"OversizedTables", RepetitiveBytes(3000, 13), {.minTableEntries = {31, 20, 16}}, nullptr},
      {"ChunkEndBitSet",
       RepetitiveBytes(3000, 14),
       {.blockSize = 1000, .chunkEndBit = 1},
       blocks(3, 0)},
  };
}

TEST(RncPackTest, RoundTripsThroughTheReferenceDecoder) {
  for (const RoundTrip& trip : RoundTrips()) {
    for (int method : trip.methods) {
      SCOPED_TRACE(std::string(trip.name) + " method " + std::to_string(method));
      const Decoded decoded = ReferenceUnpack(RncPack(method, trip.bytes, trip.options));
      // A wrong size prints the Damaged reason, and stops before the byte comparison.
      ASSERT_EQ(decoded.result, int(trip.bytes.size())) << decoded.damage;
      EXPECT_EQ(decoded.bytes, trip.bytes);
      if (trip.check) {
        trip.check(decoded);
      }
    }
  }
}

TEST(RncPackTest, CompressesRepeats) {
  EXPECT_LT(RncPack(1, Bytes(100 * 1024, 0)).size(), 200u);
  EXPECT_LT(RncPack(2, Bytes(100 * 1024, 0)).size(), 2000u);
}

// The expected set covers every branch of DecodeMethod2: lengths 2 to 8, the three m labels, all
// 16 run sizes from 12 to 72 and all 16 values of h.
TEST(RncPackTest, CommandTourMeetsEveryMethod2CommandKind) {
  const Bytes data = RncCommandTourBytes(21);
  const Decoded decoded = ReferenceUnpack(RncPack(2, data, {.commandTour = true}));
  ASSERT_EQ(decoded.result, int(data.size())) << decoded.damage;
  EXPECT_EQ(decoded.bytes, data);
  std::set<std::string> expected = {"literal",  "length 2", "length 3", "length 4",
                                    "length 5", "length 6", "length 7", "length 8",
                                    "m=1",      "m",        "m=255"};
  for (int n = 0; n < 16; ++n) {
    expected.insert("run " + std::to_string(12 + 4 * n));
  }
  for (int h = 0; h < 16; ++h) {
    expected.insert("h=" + std::to_string(h));
  }
  for (const std::string& kind : expected) {
    EXPECT_TRUE(decoded.seen.contains(kind)) << kind;
  }
  EXPECT_EQ(decoded.farthestDistance, 4096u);
}

// Each option needs something the data or method cannot give, such as repeats to copy or method 2
// commands, and the packer is expected to throw std::invalid_argument for each.
TEST(RncPackTest, RefusesWhatTheDataCannotCarry) {
  const Bytes noRepeats = FromText("ABCDEFGH");
  EXPECT_THROW(RncPack(2, RandomBytes(9000, 3), {.commandTour = true}), std::invalid_argument);
  EXPECT_THROW(RncPack(1, noRepeats, {.commandTour = true}), std::invalid_argument);
  EXPECT_THROW(RncPack(2, noRepeats, {.fault = RncStreamFault::EmptyTableUsed}),
               std::invalid_argument);
  EXPECT_THROW(RncPack(1, noRepeats, {.fault = RncStreamFault::NoMatchingCode}),
               std::invalid_argument);
  EXPECT_THROW(RncPack(1, noRepeats, {.fault = RncStreamFault::DistanceBeforeData}),
               std::invalid_argument);
  EXPECT_THROW(RncPack(1, noRepeats, {.emptyBlocksBefore = {1}}), std::invalid_argument);
  EXPECT_THROW(RncPack(3, noRepeats), std::invalid_argument);
}

// ---------------------------------------------------------------------------------------
// Damage hooks

struct DamageCase {
  const char* name;
  std::vector<int> methods;
  RncPackOptions options;
  int expected;
  std::string damage;  // for -11
};

// Table faults appear only for method 1, the only method whose decoder reads tables, and BothFlags
// gives -9 because the first flag is checked first.
const std::vector<DamageCase> kDamageCases = {
    {"FlippedBit", {1, 2}, {.flipPackedBit = 21}, -4, ""},
    {"BadUnpackedCrc", {1, 2}, {.badUnpackedCrc = true}, -5, ""},
    {"ShortSource", {1, 2}, {.truncateBy = 1}, -6, ""},
    {"FirstFlag", {1, 2}, {.flagBits = 1}, -9, ""},
    {"SecondFlag", {1, 2}, {.flagBits = 2}, -10, ""},
    {"BothFlags", {1, 2}, {.flagBits = 3}, -9, ""},
    {"Method0", {1, 2}, {.methodByte = 0}, -12, ""},
    {"Method3", {1, 2}, {.methodByte = 3}, -12, ""},
    {"NoMatchingCode", {1}, {.fault = RncStreamFault::NoMatchingCode}, -11, "no matching code"},
    {"EmptyTableUsed", {1}, {.fault = RncStreamFault::EmptyTableUsed}, -11, "empty table used"},
    {"DistanceBeforeData",
     {1, 2},
     {.fault = RncStreamFault::DistanceBeforeData},
     -11,
     "distance before the data"},
    {"ReadPastEnd", {1, 2}, {.fault = RncStreamFault::ReadPastEnd}, -11, "read past the end"},
    {"ReadPastEndLiteralsOnly",
     {1, 2},
     {.matches = false, .fault = RncStreamFault::ReadPastEnd},
     -11,
     "read past the end"},
    {"OutputPastEnd",
     {1, 2},
     {.fault = RncStreamFault::OutputPastEnd},
     -11,
     "output past the unpacked size"},
};

TEST(RncPackTest, DamageHooksReachTheDecoderAsIntended) {
  const Bytes data = RepetitiveBytes(3000, 30);
  for (const DamageCase& damage : kDamageCases) {
    for (int method : damage.methods) {
      SCOPED_TRACE(std::string(damage.name) + " method " + std::to_string(method));
      const Decoded decoded = ReferenceUnpack(RncPack(method, data, damage.options));
      EXPECT_EQ(decoded.result, damage.expected);
      EXPECT_EQ(decoded.damage, damage.damage);
    }
  }
}

TEST(RncPackTest, DamageLandsInTheLastBlockAfterEarlierOnesDecoded) {
  // With several blocks, a fault in a later one leaves earlier output in place.
  RncPackOptions options{.blockSize = 1000, .fault = RncStreamFault::OutputPastEnd};
  const Bytes data = RepetitiveBytes(3500, 31);
  for (int method : {1, 2}) {
    const Decoded decoded = ReferenceUnpack(RncPack(method, data, options));
    EXPECT_EQ(decoded.result, -11);
    EXPECT_EQ(decoded.blocks, 4);
    EXPECT_GE(decoded.bytes.size(), 3000u);
    // Whatever was written before the fault matches the start of the input byte for byte.
    EXPECT_TRUE(std::equal(decoded.bytes.begin(), decoded.bytes.end(), data.begin()));
  }
}

}  // namespace
