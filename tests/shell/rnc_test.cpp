#include "engine/shell/data/rnc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// Every buffer handed to RncUnpack here is a std::vector constructed with its exact size, so
// its heap block ends where the data end and ASan reports any read or write past them.

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kFill = 0xCD;

Bytes AsBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

Bytes RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  for (auto& b : bytes) {
    b = static_cast<uint8_t>(random());
  }
  return bytes;
}

void PutBigEndian(Bytes& block, size_t at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) {
    block[at + i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
  }
}

uint16_t Crc(const Bytes& bytes) { return RncCrc16(bytes.data(), bytes.size()); }

// After an edit of the packed bytes, so that the edit reaches the decoder.
void RefreshPackedCrc(Bytes& block) {
  const Bytes packed(block.begin() + kRncHeaderSize, block.end());
  PutBigEndian(block, 14, Crc(packed), 2);
}

// An RNC block around hand-assembled packed bytes, with both CRCs right.
Bytes MakeBlock(uint8_t method, const Bytes& packed, const Bytes& unpacked) {
  Bytes block = {'R', 'N', 'C', method};
  block.resize(kRncHeaderSize);
  PutBigEndian(block, 4, static_cast<uint32_t>(unpacked.size()), 4);
  PutBigEndian(block, 8, static_cast<uint32_t>(packed.size()), 4);
  PutBigEndian(block, 12, Crc(unpacked), 2);
  PutBigEndian(block, 14, Crc(packed), 2);
  block.insert(block.end(), packed.begin(), packed.end());
  return block;
}

// The three vectors worked out by hand from the format's bit rules.
const Bytes kVectorA = {0x52, 0x4E, 0x43, 0x02, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x05,
                        0x47, 0x88, 0xFF, 0x91, 0x00, 0x00, 0x10, 0x41, 0x00, 0xF0, 0x00};
const Bytes kVectorB = {0x52, 0x4E, 0x43, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00,
                        0x00, 0x0C, 0x57, 0x73, 0x73, 0xA6, 0x00, 0x00, 0x8C, 0x80,
                        0x10, 0x10, 0x03, 0x20, 0x04, 0x00, 0x02, 0x00, 0x41, 0x42};
const Bytes kVectorC = {0x52, 0x4E, 0x43, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x10,
                        0x96, 0x3D, 0xCB, 0x4B, 0x00, 0x00, 0x90, 0x00, 0x08, 0x02, 0x01, 0x30,
                        0x00, 0x42, 0x00, 0x20, 0x41, 0x42, 0x43, 0x44, 0x00, 0x00};

// A copy of `block` changed by `edit`.
Bytes Edited(const Bytes& block, const std::function<void(Bytes&)>& edit) {
  Bytes copy = block;
  edit(copy);
  return copy;
}

struct Unpacked {
  int32_t result;
  Bytes destination;
};

Unpacked UnpackApart(const Bytes& block, size_t dstCap) {
  const Bytes src(block.begin(), block.end());
  Bytes dst(dstCap, kFill);
  const int32_t result = RncUnpack(src.data(), src.size(), dst.data(), dst.size());
  return {result, dst};
}

// In one buffer of max(block size, dstCap) bytes, the block at its start.
Unpacked UnpackInPlace(const Bytes& block, size_t dstCap) {
  Bytes buffer(std::max(block.size(), dstCap), kFill);
  std::copy(block.begin(), block.end(), buffer.begin());
  const int32_t result = RncUnpack(buffer.data(), block.size(), buffer.data(), dstCap);
  return {result, buffer};
}

void ExpectDecodes(const Bytes& block, const Bytes& expected) {
  const Unpacked apart = UnpackApart(block, expected.size());
  ASSERT_EQ(apart.result, static_cast<int32_t>(expected.size()));
  EXPECT_TRUE(apart.destination == expected);
  const Unpacked inPlace = UnpackInPlace(block, expected.size());
  ASSERT_EQ(inPlace.result, static_cast<int32_t>(expected.size()));
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), inPlace.destination.begin()));
}

// ---- Hand assembly of method-1 streams ----

// Bits fill 16-bit little-endian words, least significant bit first. A word's two bytes
// are placed at the end of the stream when its first bit is written, which is where the
// decoder fetches it: literal bytes written while a word still has unused bits come after it.
class Method1Stream {
 public:
  // A code in reading order, e.g. "110".
  Method1Stream& Code(std::string_view bits) {
    for (char c : bits) {
      Bit(c == '1');
    }
    return *this;
  }
  // n bits, bit 0 of the value first.
  Method1Stream& Bits(uint32_t value, int n) {
    for (int i = 0; i < n; ++i) {
      Bit((value >> i) & 1);
    }
    return *this;
  }
  Method1Stream& Literals(const Bytes& literals) {
    bytes.insert(bytes.end(), literals.begin(), literals.end());
    return *this;
  }

  Bytes bytes;

 private:
  void Bit(bool set) {
    if (used_ == 16) {
      word_ = bytes.size();
      bytes.resize(bytes.size() + 2);
      used_ = 0;
    }
    if (set) {
      bytes[word_ + used_ / 8] |= static_cast<uint8_t>(1 << (used_ % 8));
    }
    ++used_;
  }
  size_t word_ = 0;
  int used_ = 16;
};

// A code table as written (count field, lengths) and each entry's code in reading order.
struct HandTable {
  uint32_t countField;
  std::vector<uint32_t> lengths;
  std::vector<std::string> codes;

  // 16 entries of length 4: entry i's code is i in four bits, most significant first.
  static HandTable Flat(uint32_t countField = 16) {
    HandTable table{countField, std::vector<uint32_t>(16, 4), {}};
    for (int i = 0; i < 16; ++i) {
      std::string code;
      for (int bit = 3; bit >= 0; --bit) {
        code += ((i >> bit) & 1) ? '1' : '0';
      }
      table.codes.push_back(code);
    }
    return table;
  }
  // Lengths 1, 2, ..., 15, 15: entry i < 15 is i ones and a zero, entry 15 fifteen ones.
  static HandTable Ladder() {
    HandTable table{16, {}, {}};
    for (uint32_t i = 0; i < 16; ++i) {
      table.lengths.push_back(i < 15 ? i + 1 : 15);
      table.codes.push_back(std::string(i < 15 ? i : 15, '1') + (i < 15 ? "0" : ""));
    }
    return table;
  }
};

// Writes method-1 blocks from values and keeps the bytes they decode to.
class Method1Script {
 public:
  Method1Script() { stream.Bits(0, 2); }  // the two flag bits

  void Block(const HandTable& runs, const HandTable& distances, const HandTable& lengths,
             uint32_t subBlocks) {
    for (const HandTable* table : {&runs, &distances, &lengths}) {
      stream.Bits(table->countField, 5);
      for (uint32_t length : table->lengths) {
        stream.Bits(length, 4);
      }
    }
    runs_ = runs;
    distances_ = distances;
    lengths_ = lengths;
    stream.Bits(subBlocks, 16);
  }
  void Run(const Bytes& literals) {
    Value(runs_, static_cast<uint32_t>(literals.size()));
    stream.Literals(literals);
    expected.insert(expected.end(), literals.begin(), literals.end());
  }
  void Match(size_t distance, size_t length) {
    Value(distances_, static_cast<uint32_t>(distance - 1));
    Value(lengths_, static_cast<uint32_t>(length - 2));
    for (size_t i = 0; i < length; ++i) {
      expected.push_back(expected[expected.size() - distance]);
    }
  }
  Bytes MakeBlock() const { return ::MakeBlock(1, stream.bytes, expected); }

  Method1Stream stream;
  Bytes expected;

 private:
  // Index 0 and 1 stand for themselves; index i >= 2 for 2^(i-1) plus i-1 more bits.
  void Value(const HandTable& table, uint32_t value) {
    const int index = static_cast<int>(std::bit_width(value));
    stream.Code(table.codes[index]);
    if (index >= 2) {
      stream.Bits(value - (uint32_t{1} << (index - 1)), index - 1);
    }
  }
  HandTable runs_, distances_, lengths_;
};

// ---- Hand assembly of method-2 streams ----

// Bits fill single bytes, most significant bit first; a byte is placed at the end of the
// stream when its first bit is written, plain bytes go at the end as they come.
class Method2Stream {
 public:
  Method2Stream& Code(std::string_view bits) {
    for (char c : bits) {
      Bit(c == '1');
    }
    return *this;
  }
  Method2Stream& Bits(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      Bit((value >> i) & 1);
    }
    return *this;
  }
  Method2Stream& Byte(uint32_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    return *this;
  }

  Bytes bytes;

 private:
  void Bit(bool set) {
    if (used_ == 8) {
      at_ = bytes.size();
      bytes.push_back(0);
      used_ = 0;
    }
    if (set) {
      bytes[at_] |= static_cast<uint8_t>(0x80 >> used_);
    }
    ++used_;
  }
  size_t at_ = 0;
  int used_ = 8;
};

// Writes method-2 commands and keeps the bytes they decode to.
class Method2Script {
 public:
  Method2Script() { stream.Code("00"); }  // the two flag bits

  void Literal(uint8_t value) {
    stream.Code("0").Byte(value);
    expected.push_back(value);
  }
  // 12 + 4n bytes, n = 0..15.
  void LiteralRun(const Bytes& literals) {
    stream.Code("10").Code("11").Code("1").Bits(static_cast<uint32_t>((literals.size() - 12) / 4),
                                                4);
    for (uint8_t b : literals) {
      stream.Byte(b);
    }
    expected.insert(expected.end(), literals.begin(), literals.end());
  }
  // Lengths 2 (distance up to 256) and 3 to 263, distance 1 to 4,096.
  void Match(size_t length, size_t distance) {
    if (length == 2) {
      stream.Code("110").Byte(static_cast<uint32_t>(distance - 1));
    } else if (length == 3) {
      stream.Code("1110");
      Distance(distance);
    } else if (length <= 5) {
      stream.Code("10").Bits(static_cast<uint32_t>(length - 4), 1).Code("0");
      Distance(distance);
    } else if (length <= 8) {
      // (4 + a) * 2 - 2 + c
      stream.Code("10").Bits(length == 8 ? 1 : 0, 1).Code("1").Bits(length == 7 ? 1 : 0, 1);
      Distance(distance);
    } else {
      stream.Code("1111").Byte(static_cast<uint32_t>(length - 8));
      Distance(distance);
    }
    for (size_t i = 0; i < length; ++i) {
      expected.push_back(expected[expected.size() - distance]);
    }
  }
  void EndChunk() { stream.Code("1111").Byte(0).Code("0"); }
  Bytes MakeBlock() const { return ::MakeBlock(2, stream.bytes, expected); }

  Method2Stream stream;
  Bytes expected;

 private:
  void Distance(size_t distance) {
    const uint32_t high = static_cast<uint32_t>((distance - 1) >> 8);
    if (high == 0) {
      stream.Code("0");
    } else if (high == 1) {
      stream.Code("110");
    } else if (high <= 3) {
      stream.Code("100").Bits(high - 2, 1);
    } else if (high <= 7) {
      stream.Code("1").Bits((high >> 1) & 1, 1).Code("1").Bits(high & 1, 1).Code("1");
    } else {
      stream.Code("1").Bits((high >> 2) & 1, 1).Code("1").Bits((high >> 1) & 1, 1).Code("0");
      stream.Bits(high & 1, 1);
    }
    stream.Byte(static_cast<uint32_t>((distance - 1) & 0xFF));
  }
};

// ---- Tests ----

// The definition, one bit at a time.
uint16_t BitwiseCrc16(const uint8_t* data, size_t size) {
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
  }
  return static_cast<uint16_t>(crc);
}

TEST(RncCrc16, IsCrc16Arc) {
  EXPECT_EQ(RncCrc16(AsBytes("123456789").data(), 9), 0xBB3D);
  EXPECT_EQ(RncCrc16(nullptr, 0), 0);
  EXPECT_EQ(Crc(AsBytes("AAAAA")), 0x4788);
  const Bytes data = RandomBytes(300, 5);
  for (size_t start : {0, 1, 3, 7}) {
    for (size_t size = 0; start + size <= data.size(); size += 1 + size / 4) {
      ASSERT_EQ(RncCrc16(data.data() + start, size), BitwiseCrc16(data.data() + start, size))
          << start << "+" << size;
    }
  }
}

TEST(RncHandVectors, DecodeApartAndInPlace) {
  const struct {
    const char* name;
    const Bytes& block;
    const char* text;
  } cases[] = {
      {"A: method 2, literal and overlapping match", kVectorA, "AAAAA"},
      {"B: method 1, literal run and match", kVectorB, "ABABAB"},
      {"C: method 1, literal run on a word boundary", kVectorC, "ABCDCDCD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RncHeader header;
    ASSERT_TRUE(ReadRncHeader(c.block.data(), c.block.size(), header));
    EXPECT_EQ(header.packedCrc, RncCrc16(c.block.data() + kRncHeaderSize, header.packedSize));
    EXPECT_EQ(header.unpackedCrc, Crc(AsBytes(c.text)));
    ExpectDecodes(c.block, AsBytes(c.text));
  }
}

TEST(RncHeader, ReadsBigEndianFieldsAndLowTwoMethodBits) {
  const Bytes block = Edited(kVectorB, [](Bytes& b) { b[3] = 0x85; });
  RncHeader header;
  ASSERT_TRUE(ReadRncHeader(block.data(), block.size(), header));
  EXPECT_EQ(header.method, 1);
  EXPECT_EQ(header.unpackedSize, 6u);
  EXPECT_EQ(header.packedSize, 12u);
  EXPECT_EQ(header.unpackedCrc, 0x5773);
  EXPECT_EQ(header.packedCrc, 0x73A6);
  ExpectDecodes(block, AsBytes("ABABAB"));  // only the low two bits name the method
  EXPECT_FALSE(ReadRncHeader(block.data(), kRncHeaderSize - 1, header));
  EXPECT_FALSE(HasRncSignature(AsBytes("RN").data(), 2));
}

TEST(RncMethod1, BlocksWithoutSubBlocksAndOverlongCountsReadOnSixteenEntries) {
  Method1Script script;
  script.Block(HandTable::Flat(), HandTable::Flat(), HandTable::Flat(), 0);
  script.Block(HandTable::Flat(31), HandTable::Flat(), HandTable::Flat(17), 3);
  script.Run(AsBytes("xyz"));
  script.Match(3, 7);  // overlapping: repeats "xyz"
  script.Run({});
  script.Match(1, 20);  // run-length effect
  script.Run(AsBytes("!"));
  script.Block(HandTable::Flat(), HandTable::Flat(), HandTable::Flat(), 0);
  script.Block(HandTable::Flat(), HandTable::Flat(), HandTable::Flat(), 1);
  script.Run(AsBytes("tail"));
  EXPECT_EQ(AsText(script.expected), "xyzxyzxyzx" + std::string(20, 'x') + "!tail");
  ExpectDecodes(script.MakeBlock(), script.expected);
}

// The largest value an index stands for: all of its extra bits set.
size_t TopValue(int index) {
  return index < 2 ? static_cast<size_t>(index) : (size_t{2} << (index - 1)) - 1;
}

TEST(RncMethod1, CodesLongerThanTheLookUpAndEveryValueIndex) {
  Method1Script script;
  script.Block(HandTable::Ladder(), HandTable::Ladder(), HandTable::Ladder(), 17);
  const Bytes literals = RandomBytes(1 << 16, 7);
  size_t used = 0;
  for (int index : {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) {
    const size_t run = TopValue(index);
    script.Run(Bytes(literals.begin() + used, literals.begin() + used + run));
    used += run;
    script.Match(std::min(script.expected.size(), TopValue(index) + 1), TopValue(index) + 2);
  }
  script.Run(AsBytes("end"));
  ExpectDecodes(script.MakeBlock(), script.expected);
}

TEST(RncMethod1, CollidingCodesDecodeToTheFirstEntryInIndexOrder) {
  // Lengths 2, 1, 1 overfill the code space: entry 0 is "00", entry 1 "0", entry 2 "1".
  const HandTable runs{3, {2, 1, 1}, {"00", "0", "1"}};
  Method1Script script;
  script.Block(runs, HandTable::Flat(), HandTable::Flat(), 3);
  script.stream.Code("1").Bits(0, 1).Literals(AsBytes("ab"));  // entry 2: run 2
  script.stream.Code("0001").Code("0000");                     // distance 2, length 2
  script.stream.Code("00");                                    // entry 0, not entry 1: run 0
  script.stream.Code("0000").Code("0000");                     // distance 1, length 2
  script.stream.Code("01").Literals(AsBytes("z"));             // entry 1 takes one bit: run 1
  const Bytes expected = AsBytes("ababbbz");
  ExpectDecodes(MakeBlock(1, script.stream.bytes, expected), expected);
}

TEST(RncMethod1, MatchesReachTheLargestDistanceBeyondTheWindow) {
  Method1Script script;
  script.Block(HandTable::Flat(), HandTable::Flat(), HandTable::Flat(), 4);
  script.Run(RandomBytes(32767, 1));
  script.Match(100, 10);
  script.Run(RandomBytes(20000, 2));
  script.Match(32768, 32769);
  script.Run(RandomBytes(3, 3));
  script.Match(32768, 5000);
  script.Run({});
  ASSERT_GT(script.expected.size(), 65535u);
  ExpectDecodes(script.MakeBlock(), script.expected);
}

TEST(RncMethod2, EveryCommandAndDistanceForm) {
  Method2Script script;
  const Bytes literals = RandomBytes(200, 9);
  script.Literal('q');
  script.LiteralRun(Bytes(literals.begin(), literals.begin() + 72));  // n = 15
  script.Match(2, 1);
  script.Match(2, 73);
  for (size_t length = 3; length <= 9; ++length) {
    script.Match(length, length - 1);
  }
  script.Match(263, 50);  // m = 255
  script.EndChunk();      // a chunk ends; the next one follows
  script.LiteralRun(Bytes(literals.begin() + 72, literals.begin() + 84));  // n = 0
  // Enough data for the high part of every distance, 0 to 15.
  while (script.expected.size() < 4096) {
    script.Match(263, 300);
  }
  for (size_t high = 0; high < 16; ++high) {
    script.Match(4 + high % 5, high * 256 + 1 + high * 13 % 256);
    script.Literal(static_cast<uint8_t>(high));
  }
  script.Match(2, 256);
  script.EndChunk();
  ExpectDecodes(script.MakeBlock(), script.expected);
}

TEST(RncMethod2, MatchesReachTheLargestDistanceBeyondTheWindow) {
  Method2Script script;
  const Bytes literals = RandomBytes(72 * 60, 4);
  for (size_t at = 0; at < literals.size(); at += 72) {
    script.LiteralRun(Bytes(literals.begin() + at, literals.begin() + at + 72));
  }
  while (script.expected.size() < 70000) {
    script.Match(263, 4096);
    script.Literal(static_cast<uint8_t>(script.expected.size()));
  }
  script.EndChunk();
  ExpectDecodes(script.MakeBlock(), script.expected);
}

TEST(RncLimits, PackedSizeAtTheLimitIsAcceptedAndOneMoreRefused) {
  // Vector A's stream, then zeros that are never read, up to the limit.
  Bytes block = kVectorA;
  block.resize(kRncHeaderSize + kRncMaxPackedSize, 0);
  PutBigEndian(block, 8, kRncMaxPackedSize, 4);
  RefreshPackedCrc(block);
  ExpectDecodes(block, AsBytes("AAAAA"));

  PutBigEndian(block, 8, kRncMaxPackedSize + 1, 4);
  const Unpacked refused = UnpackApart(block, 5);
  EXPECT_EQ(refused.result, kRncPackedTooLarge);
  EXPECT_TRUE(refused.destination == Bytes(5, kFill));
}

struct ErrorCase {
  const char* name;
  Bytes block;
  size_t dstCap;
  int32_t expected;
};

void SetMethodByte(Bytes& block, uint8_t value) { block[3] = value; }
void SetPackedSize(Bytes& block, uint32_t size) { PutBigEndian(block, 8, size, 4); }
void SetUnpackedSize(Bytes& block, uint32_t size) { PutBigEndian(block, 4, size, 4); }

// Drops the last `count` packed bytes and makes size and CRC fit again.
Bytes Truncated(const Bytes& block, size_t count) {
  Bytes cut(block.begin(), block.end() - count);
  SetPackedSize(cut, static_cast<uint32_t>(cut.size() - kRncHeaderSize));
  RefreshPackedCrc(cut);
  return cut;
}

// A packed-byte edit with the packed CRC made right again.
Bytes WithPackedEdit(const Bytes& block, size_t packedOffset, uint8_t value) {
  return Edited(block, [&](Bytes& b) {
    b[kRncHeaderSize + packedOffset] = value;
    RefreshPackedCrc(b);
  });
}

// The block claims fewer bytes than its stream produces.
Bytes WithShorterUnpackedSize(const Bytes& block, const char* text) {
  return Edited(block, [&](Bytes& b) {
    SetUnpackedSize(b, static_cast<uint32_t>(std::strlen(text)));
    PutBigEndian(b, 12, Crc(AsBytes(text)), 2);
  });
}

// A method-1 stream whose distance table is empty (count 0) but must decode a distance.
Bytes WithEmptyDistanceTable() {
  Method1Script script;
  const HandTable empty{0, {}, {}};
  script.Block(HandTable::Flat(), empty, HandTable::Flat(), 2);
  script.Run(AsBytes("ab"));
  script.stream.Code("0000");
  return MakeBlock(1, script.stream.bytes, AsBytes("abab"));
}

// A method-1 match that reaches 3 bytes back after 1 byte.
Bytes WithMethod1DistanceBeforeTheData() {
  Method1Script script;
  script.Block(HandTable::Flat(), HandTable::Flat(), HandTable::Flat(), 2);
  script.Run(AsBytes("a"));
  script.stream.Code("0010").Bits(0, 1).Code("0000");  // distance 3, length 2
  script.stream.Code("0000");
  return MakeBlock(1, script.stream.bytes, AsBytes("aaa"));
}

// Blocks of 0 sub-blocks until the data run out.
Bytes WithOnlyEmptyBlocks() {
  Method1Script script;
  for (int i = 0; i < 3; ++i) {
    script.Block(HandTable::Flat(), HandTable::Flat(), HandTable::Flat(), 0);
  }
  return MakeBlock(1, script.stream.bytes, AsBytes("a"));
}

std::vector<ErrorCase> ErrorCases() {
  const Bytes wrongUnpackedCrc = Edited(kVectorB, [](Bytes& b) { b[13] ^= 1; });
  return {
      {"no signature", Edited(kVectorB, [](Bytes& b) { b[2] = 'X'; }), 6, 0},
      {"two bytes", AsBytes("RN"), 6, 0},
      {"nothing", {}, 6, 0},
      {"packed size above the limit", Edited(kVectorB, [](Bytes& b) { SetPackedSize(b, 589825); }),
       6, kRncPackedTooLarge},
      {"header cut short", Bytes(kVectorB.begin(), kVectorB.begin() + 17), 6, kRncSourceTooShort},
      {"signature only", AsBytes("RNC"), 6, kRncSourceTooShort},
      {"packed bytes cut short", Bytes(kVectorB.begin(), kVectorB.end() - 1), 6,
       kRncSourceTooShort},
      {"method 0", Edited(kVectorB, [](Bytes& b) { SetMethodByte(b, 0); }), 6, kRncUnknownMethod},
      {"method 3", Edited(kVectorA, [](Bytes& b) { SetMethodByte(b, 3); }), 5, kRncUnknownMethod},
      {"destination one byte short", kVectorB, 5, kRncDestinationTooSmall},
      {"flipped packed bit", Edited(kVectorB, [](Bytes& b) { b[25] ^= 0x10; }), 6,
       kRncPackedCrcMismatch},
      {"wrong packed CRC", Edited(kVectorA, [](Bytes& b) { b[15] ^= 0x80; }), 5,
       kRncPackedCrcMismatch},
      {"wrong unpacked CRC", wrongUnpackedCrc, 6, kRncUnpackedCrcMismatch},
      {"method 1, first flag bit", WithPackedEdit(kVectorB, 0, 0x8D), 6, kRncFirstFlagSet},
      {"method 1, second flag bit", WithPackedEdit(kVectorB, 0, 0x8E), 6, kRncSecondFlagSet},
      {"method 1, both flag bits", WithPackedEdit(kVectorB, 0, 0x8F), 6, kRncFirstFlagSet},
      {"method 2, first flag bit", WithPackedEdit(kVectorA, 0, 0x90), 5, kRncFirstFlagSet},
      {"method 2, second flag bit", WithPackedEdit(kVectorA, 0, 0x50), 5, kRncSecondFlagSet},
      {"method 1, no packed bytes", Truncated(kVectorB, 12), 6, kRncDamagedStream},
      {"method 2, no packed bytes", Truncated(kVectorA, 5), 5, kRncDamagedStream},
      {"method 1, no code matches", WithPackedEdit(kVectorB, 8, 0x0A), 6, kRncDamagedStream},
      {"method 1, empty table used", WithEmptyDistanceTable(), 4, kRncDamagedStream},
      {"method 1, distance before the data", WithMethod1DistanceBeforeTheData(), 3,
       kRncDamagedStream},
      {"method 2, distance before the data", WithPackedEdit(kVectorA, 2, 0x01), 5,
       kRncDamagedStream},
      {"method 1, literal run past the end", Truncated(kVectorB, 1), 6, kRncDamagedStream},
      {"method 1, half a word at the end", Truncated(kVectorB, 3), 6, kRncDamagedStream},
      {"method 1, only empty blocks", WithOnlyEmptyBlocks(), 1, kRncDamagedStream},
      {"method 2, distance byte missing", Truncated(kVectorA, 3), 5, kRncDamagedStream},
      {"method 2, chunk end missing", Truncated(kVectorA, 2), 5, kRncDamagedStream},
      {"method 1, output past the unpacked size", WithShorterUnpackedSize(kVectorB, "ABABA"), 6,
       kRncDamagedStream},
      {"method 2, output past the unpacked size", WithShorterUnpackedSize(kVectorA, "AAAA"), 5,
       kRncDamagedStream},
  };
}

// Only a decode that got under way (damaged stream, wrong unpacked CRC) writes.
bool LeavesDestinationUntouched(int32_t result) {
  return result != kRncDamagedStream && result != kRncUnpackedCrcMismatch;
}

TEST(RncErrors, EachFaultGivesItsCode) {
  for (const ErrorCase& c : ErrorCases()) {
    SCOPED_TRACE(c.name);
    const Unpacked apart = UnpackApart(c.block, c.dstCap);
    EXPECT_EQ(apart.result, c.expected);
    if (LeavesDestinationUntouched(c.expected)) {
      EXPECT_TRUE(apart.destination == Bytes(c.dstCap, kFill)) << "destination written";
    }
    EXPECT_EQ(UnpackInPlace(c.block, c.dstCap).result, c.expected) << "in place";
  }
}

TEST(RncErrors, WrongUnpackedCrcLeavesTheDecodedBytes) {
  const Bytes block = Edited(kVectorC, [](Bytes& b) { b[12] ^= 0x40; });
  const Unpacked apart = UnpackApart(block, 8);
  EXPECT_EQ(apart.result, kRncUnpackedCrcMismatch);
  EXPECT_EQ(AsText(apart.destination), "ABCDCDCD");
}

TEST(RncErrors, ChecksRunInTheirOrder) {
  // Each block has two faults; the earlier check decides.
  const Bytes bigShortMethod0 = Edited(kVectorB, [](Bytes& b) {
    SetPackedSize(b, 589825);
    SetMethodByte(b, 0);
  });
  const Bytes shortMethod3 =
      Edited(Bytes(kVectorB.begin(), kVectorB.end() - 1), [](Bytes& b) { SetMethodByte(b, 3); });
  const Bytes method0WrongCrc = Edited(kVectorB, [](Bytes& b) {
    SetMethodByte(b, 0);
    b[25] ^= 1;
  });
  const Bytes flippedAndFlagged = Edited(kVectorB, [](Bytes& b) { b[18] |= 1; });
  const Bytes flaggedAndDamaged = WithPackedEdit(Truncated(kVectorB, 1), 0, 0x8E);
  const Bytes damagedAndWrongCrc = Edited(Truncated(kVectorB, 1), [](Bytes& b) { b[12] ^= 1; });
  const ErrorCase cases[] = {
      {"-7 before -6 and -12", bigShortMethod0, 6, kRncPackedTooLarge},
      {"-6 before -12", shortMethod3, 6, kRncSourceTooShort},
      {"-12 before -8 and -4", method0WrongCrc, 1, kRncUnknownMethod},
      {"-8 before -4", Edited(kVectorB, [](Bytes& b) { b[25] ^= 1; }), 5, kRncDestinationTooSmall},
      {"-4 before -9", flippedAndFlagged, 6, kRncPackedCrcMismatch},
      {"-10 before -11", flaggedAndDamaged, 6, kRncSecondFlagSet},
      {"-11 before -5", damagedAndWrongCrc, 6, kRncDamagedStream},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UnpackApart(c.block, c.dstCap).result, c.expected);
  }
}

TEST(RncUnpack, NonRncDataLeavesTheDestinationAlone) {
  const Bytes plain = AsBytes("RNA plain bytes, used as they are");
  const Unpacked apart = UnpackApart(plain, plain.size());
  EXPECT_EQ(apart.result, 0);
  EXPECT_TRUE(apart.destination == Bytes(plain.size(), kFill));
  const Unpacked inPlace = UnpackInPlace(plain, plain.size());
  EXPECT_EQ(inPlace.result, 0);
  EXPECT_TRUE(inPlace.destination == plain);
}

TEST(RncUnpack, DestinationInsideTheSourceBlock) {
  // dst starts in the middle of the packed bytes: they are read before anything is written.
  const Bytes& block = kVectorC;
  for (size_t offset : {size_t{1}, size_t{18}, size_t{25}, block.size()}) {
    SCOPED_TRACE(offset);
    Bytes buffer(std::max(block.size(), offset + 8), kFill);
    std::copy(block.begin(), block.end(), buffer.begin());
    ASSERT_EQ(
        RncUnpack(buffer.data(), block.size(), buffer.data() + offset, buffer.size() - offset), 8);
    EXPECT_EQ(AsText(Bytes(buffer.begin() + offset, buffer.begin() + offset + 8)), "ABCDCDCD");
  }
}

}  // namespace
