// RncUnpack against blocks from the fixture kit's packer, which was written separately from
// the same format description: round trips of both methods, in place and into another
// buffer, and every kind of damage the packer can make against the decoder's error codes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/shell/data/rnc.h"
#include "tests/support/rnc_pack.h"
#include "tests/support/sample_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kUntouched = 0xEE;

enum class Placement { Apart, InPlace };

const char* NameOf(Placement placement) {
  return placement == Placement::Apart ? "apart" : "in place";
}

struct Unpacked {
  int32_t result = 0;
  size_t written = 0;  // as the call reported it
  Bytes before;        // the destination's capacity before the call
  Bytes after;         // and after it
};

// Apart: source and destination are separate allocations of exactly srcLen and dstCap bytes,
// so the sanitizers see any access outside them. In place: one buffer holds the block at its
// start and serves as the destination.
Unpacked Unpack(Placement placement, const Bytes& block, size_t dstCap) {
  Unpacked out;
  if (placement == Placement::Apart) {
    const Bytes source = block;
    Bytes destination(dstCap, kUntouched);
    out.before = destination;
    out.result = RncUnpack(source.data(), source.size(), destination.data(), dstCap, &out.written);
    out.after = destination;
    return out;
  }
  Bytes buffer(std::max(block.size(), dstCap), kUntouched);
  std::copy(block.begin(), block.end(), buffer.begin());
  out.before.assign(buffer.begin(), buffer.begin() + std::ptrdiff_t(dstCap));
  out.result = RncUnpack(buffer.data(), block.size(), buffer.data(), dstCap, &out.written);
  out.after.assign(buffer.begin(), buffer.begin() + std::ptrdiff_t(dstCap));
  return out;
}

void ExpectRoundTrip(int method, const Bytes& data, const RncPackOptions& options) {
  const Bytes block = RncPack(method, data, options);
  for (Placement placement : {Placement::Apart, Placement::InPlace}) {
    SCOPED_TRACE(NameOf(placement));
    const Unpacked unpacked = Unpack(placement, block, data.size());
    ASSERT_EQ(unpacked.result, int32_t(data.size()));
    EXPECT_EQ(unpacked.written, data.size());
    EXPECT_TRUE(unpacked.after == data);  // no byte dump of 100 KiB on failure
  }
}

// ---------------------------------------------------------------------------------------
// Round trips

struct RoundTripCase {
  const char* name;
  Bytes data;
  RncPackOptions options;
  std::vector<int> methods = {1, 2};
};

std::vector<RoundTripCase> RoundTripCases() {
  return {
      {"OneByte", {0x5A}, {}},
      {"ZerosOf100KiB", Bytes(100 * 1024, 0), {}},
      {"Random64KiB", RandomBytes(64 * 1024, 1), {}},
      // Longer than the 65,535-byte window, every match at the largest distance.
      {"LargestDistanceMethod1", PeriodicBytes(32768, 3, 2), {}, {1}},
      {"LargestDistanceMethod2", PeriodicBytes(4096, 17, 3), {}, {2}},
      // Sub-blocks of a few bytes: a block reaches the full count of 65,535.
      {"ShortRepeatsEverywhere", RandomBytes(500000, 14, 4), {}},
      {"LongWindowedText", RepetitiveBytes(200000, 4), {}},
      {"BlocksAndChunksWithEmptyOnes",
       RepetitiveBytes(20000, 5),
       {.blockSize = 3000, .emptyBlocksBefore = {0, 3, 3}}},
      {"OneByteBlocks", RepetitiveBytes(300, 6), {.blockSize = 1}},
      {"EveryMethod2Command", RncCommandTourBytes(7), {.commandTour = true}, {2}},
      {"LiteralsOnly", RepetitiveBytes(70000, 8), {.matches = false}},
      {"SingleLiteralCommands", RepetitiveBytes(5000, 9), {.literalRuns = false}, {2}},
      // 31 entries announced, of which only 16 are read.
      {"OversizedTables", RepetitiveBytes(5000, 10), {.minTableEntries = {31, 17, 16}}, {1}},
      {"RunOnWordBoundary",
       {'A', 'B', 'C', 'D', 'C', 'D', 'C', 'D'},
       {.minTableEntries = {0, 4, 0}},
       {1}},
      {"ChunkEndBitIgnored", RepetitiveBytes(5000, 11), {.blockSize = 1000, .chunkEndBit = 1}, {2}},
      {"MethodInTheLowTwoBits", RepetitiveBytes(5000, 12), {.methodByte = 0xFD}, {1}},
      {"MethodInTheLowTwoBits", RepetitiveBytes(5000, 12), {.methodByte = 0xFE}, {2}},
  };
}

TEST(RncRoundTripTest, UnpacksWhatThePackerMade) {
  for (const RoundTripCase& c : RoundTripCases()) {
    for (int method : c.methods) {
      SCOPED_TRACE(std::string(c.name) + ", method " + std::to_string(method));
      ExpectRoundTrip(method, c.data, c.options);
    }
  }
}

// Header bytes 16 and 17, and packed bytes after the point where the output is complete.
TEST(RncRoundTripTest, IgnoresWhatTheFormatLeavesUnread) {
  const Bytes data = RepetitiveBytes(1000, 13);
  for (int method : {1, 2}) {
    SCOPED_TRACE("method " + std::to_string(method));
    Bytes block = RncPack(method, data);
    block[16] = 0xFF;
    block[17] = 0xFF;
    EXPECT_EQ(Unpack(Placement::Apart, block, data.size()).result, int32_t(data.size()));
    block.insert(block.end(), {0xFF, 0x00, 0xFF});
    RncRefreshPackedFields(block);
    EXPECT_EQ(Unpack(Placement::Apart, block, data.size()).result, int32_t(data.size()));
  }
}

// Many layouts, one seed each: block sizes, empty blocks, run commands and table padding
// drawn at random over text-like data of random length.
TEST(RncRoundTripTest, RandomLayoutsOverManySeeds) {
  for (uint32_t seed = 0; seed < 150; ++seed) {
    std::mt19937 random(seed);
    const Bytes data = RepetitiveBytes(1 + random() % 40000, seed);
    RncPackOptions options;
    options.blockSize = random() % 2 ? 0 : 1 + random() % 6000;
    const size_t blocks =
        options.blockSize ? (data.size() + options.blockSize - 1) / options.blockSize : 1;
    for (uint32_t n = random() % 3; n > 0; --n) {
      options.emptyBlocksBefore.push_back(random() % blocks);
    }
    options.literalRuns = random() % 4 != 0;
    options.matches = random() % 8 != 0;
    for (uint8_t& entries : options.minTableEntries) {
      entries = uint8_t(random() % 4 ? 0 : random() % 32);
    }
    const int method = 1 + int(seed % 2);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", method " + std::to_string(method));
    ExpectRoundTrip(method, data, options);
  }
}

// ---------------------------------------------------------------------------------------
// Damage

// What the destination holds after the call; a damaged stream leaves the data as far as the
// decoding got (a literal run that the input cannot hold is not copied at all).
enum class Destination { Untouched, HoldsData, DecodedPrefix };

struct DamageCase {
  const char* name;
  std::vector<int> methods;
  RncPackOptions options;
  size_t capacityShortBy;  // the destination is this much smaller than the unpacked size
  int32_t expected;
  Destination destination;
};

const std::vector<DamageCase> kDamageCases = {
    {"FlippedBit", {1, 2}, {.flipPackedBit = 37}, 0, kRncPackedCrcMismatch, Destination::Untouched},
    {"BadUnpackedCrc",
     {1, 2},
     {.badUnpackedCrc = true},
     0,
     kRncUnpackedCrcMismatch,
     Destination::HoldsData},
    {"ShortSource", {1, 2}, {.truncateBy = 1}, 0, kRncSourceTooShort, Destination::Untouched},
    {"SmallDestination", {1, 2}, {}, 1, kRncDestinationTooSmall, Destination::Untouched},
    {"FirstFlagBit", {1, 2}, {.flagBits = 1}, 0, kRncFirstFlagSet, Destination::Untouched},
    {"SecondFlagBit", {1, 2}, {.flagBits = 2}, 0, kRncSecondFlagSet, Destination::Untouched},
    {"BothFlagBits", {1, 2}, {.flagBits = 3}, 0, kRncFirstFlagSet, Destination::Untouched},
    {"Method0", {1, 2}, {.methodByte = 0}, 0, kRncUnknownMethod, Destination::Untouched},
    {"Method3", {1, 2}, {.methodByte = 3}, 0, kRncUnknownMethod, Destination::Untouched},
    {"Method0WithHighBits",
     {1, 2},
     {.methodByte = 0xFC},
     0,
     kRncUnknownMethod,
     Destination::Untouched},
    {"NoMatchingCode",
     {1},
     {.fault = RncStreamFault::NoMatchingCode},
     0,
     kRncDamagedStream,
     Destination::DecodedPrefix},
    {"EmptyTableUsed",
     {1},
     {.fault = RncStreamFault::EmptyTableUsed},
     0,
     kRncDamagedStream,
     Destination::DecodedPrefix},
    {"DistanceBeforeData",
     {1, 2},
     {.fault = RncStreamFault::DistanceBeforeData},
     0,
     kRncDamagedStream,
     Destination::DecodedPrefix},
    {"ReadPastEnd",
     {1, 2},
     {.fault = RncStreamFault::ReadPastEnd},
     0,
     kRncDamagedStream,
     Destination::DecodedPrefix},
    {"ReadPastEndInLiterals",
     {1},
     {.matches = false, .fault = RncStreamFault::ReadPastEnd},
     0,
     kRncDamagedStream,
     Destination::DecodedPrefix},
    {"OutputPastEnd",
     {1, 2},
     {.fault = RncStreamFault::OutputPastEnd},
     0,
     kRncDamagedStream,
     Destination::DecodedPrefix},
    {"OutputPastEndInALaterBlock",
     {1, 2},
     {.blockSize = 700, .fault = RncStreamFault::OutputPastEnd},
     0,
     kRncDamagedStream,
     Destination::DecodedPrefix},
    {"ReadPastEndInALaterBlock",
     {1, 2},
     {.blockSize = 700, .fault = RncStreamFault::ReadPastEnd},
     0,
     kRncDamagedStream,
     Destination::DecodedPrefix},
};

TEST(RncRoundTripTest, DamageGivesTheDecodersErrorCodes) {
  const Bytes data = RepetitiveBytes(3000, 20);
  for (const DamageCase& c : kDamageCases) {
    for (int method : c.methods) {
      const Bytes block = RncPack(method, data, c.options);
      for (Placement placement : {Placement::Apart, Placement::InPlace}) {
        SCOPED_TRACE(std::string(c.name) + ", method " + std::to_string(method) + ", " +
                     NameOf(placement));
        const Unpacked unpacked = Unpack(placement, block, data.size() - c.capacityShortBy);
        EXPECT_EQ(unpacked.result, c.expected);
        // The reported bytes are the data's first ones, and nothing after them is touched.
        ASSERT_LE(unpacked.written, unpacked.after.size());
        const auto cut = std::ptrdiff_t(unpacked.written);
        EXPECT_TRUE(std::equal(unpacked.after.begin(), unpacked.after.begin() + cut, data.begin()));
        EXPECT_TRUE(std::equal(unpacked.after.begin() + cut, unpacked.after.end(),
                               unpacked.before.begin() + cut));
        if (c.destination == Destination::Untouched) {
          EXPECT_EQ(unpacked.written, 0u);
        } else if (c.destination == Destination::HoldsData) {
          EXPECT_EQ(unpacked.written, data.size());
        }
      }
    }
  }
}

TEST(RncRoundTripTest, PackedCrcCoversTheFirstAndTheLastPackedBit) {
  const Bytes data = RepetitiveBytes(500, 21);
  for (int method : {1, 2}) {
    const size_t packedBits = 8 * (RncPack(method, data).size() - kRncPackerHeaderSize);
    for (size_t bit : {size_t(0), packedBits - 1}) {
      const Bytes block = RncPack(method, data, {.flipPackedBit = bit});
      EXPECT_EQ(Unpack(Placement::Apart, block, data.size()).result, kRncPackedCrcMismatch);
    }
  }
}

TEST(RncRoundTripTest, ExactCapacityIsEnough) {
  // The mirror of SmallDestination: capacity equal to the unpacked size, in a buffer whose
  // end the sanitizers watch, with the last bytes written by a match and by a literal.
  for (const Bytes& data : {Bytes{'x', 'y', 'x', 'y', 'x', 'y'}, Bytes{'x', 'y', 'x', 'y', 'z'}}) {
    for (int method : {1, 2}) {
      EXPECT_EQ(Unpack(Placement::Apart, RncPack(method, data), data.size()).result,
                int32_t(data.size()));
    }
  }
}

}  // namespace
