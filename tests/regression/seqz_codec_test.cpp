// The sequence codec: fixed packed bytes, the parse it codes, round trips and damaged streams.
#include "regression/sequence/seqz_codec.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "regression/sequence/z4_reader.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/sequence_writers.h"
#include "tests/support/synthetic_state_frames.h"

namespace {

using seqz::SeqzToken;
using Bytes = std::vector<uint8_t>;

Bytes FromString(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Pack(const Bytes& data) { return seqz::SeqzCompress(data.data(), data.size()); }

// Unpacks from an exactly sized heap block, so any read past the packed size is caught.
Bytes UnpackExact(const Bytes& packed, size_t packed_size, uint32_t unpacked_size) {
  // new[0] is avoided by allocating one byte for an empty input. Only the first packed_size bytes
  // are copied, so a call can hand over a prefix of `packed`.
  std::unique_ptr<uint8_t[]> block(new uint8_t[packed_size == 0 ? 1 : packed_size]);
  std::copy(packed.begin(), packed.begin() + std::ptrdiff_t(packed_size), block.get());
  return seqz::SeqzDecompress(block.get(), packed_size, unpacked_size);
}

Bytes RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes bytes(size);
  for (uint8_t& b : bytes) {
    b = uint8_t(rng());
  }
  return bytes;
}

// A literal is distance 0, length 1 with its byte. A match carries no byte.
SeqzToken Lit(char c) { return {0, 1, uint8_t(c)}; }
SeqzToken Match(uint32_t distance, uint32_t length) { return {distance, length, 0}; }

TEST(SeqzCodec, PacksToFixedBytes) {
  struct Case {
    const char* name;
    Bytes input;
    Bytes packed;
  };
  const Case cases[] = {
      {"empty", {}, {0x00, 0x00, 0x00, 0x00}},
      {"abc", FromString("abc"), {0x30, 0x99, 0x4D, 0x8B, 0xFD, 0x00, 0x00}},
      {"1000 zeros", Bytes(1000, 0), {0x00, 0x43, 0x44, 0x02, 0x61, 0xD0, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Pack(c.input), c.packed);
    EXPECT_EQ(UnpackExact(c.packed, c.packed.size(), uint32_t(c.input.size())), c.input);
  }
}

TEST(SeqzCodec, ParsesIntoExpectedTokens) {
  // 5000 zeros, an 'x', then zeros up to 10,001 bytes. This makes two long runs of zeros either
  // side of a single different byte.
  Bytes zeros_x_zeros(5000, 0);
  zeros_x_zeros.push_back('x');
  zeros_x_zeros.resize(10001, 0);
  std::vector<SeqzToken> fourteen_literals;
  for (char c : std::string("abcdQbcdefghRa")) {
    fourteen_literals.push_back(Lit(c));
  }
  // Position 13 could match "abcd" 13 back, 4 bytes long. One byte later, "bcdefgh" matches 9 back
  // for 7 bytes, so 'a' stays a literal and Match(9, 7) follows.
  std::vector<SeqzToken> lazy = fourteen_literals;
  lazy.push_back(Match(9, 7));
  lazy.push_back(Lit('S'));

  struct Case {
    const char* name;
    Bytes input;
    std::vector<SeqzToken> tokens;
  };
  const Case cases[] = {
      {"overlapping repeat",
       FromString("abcabcabcabc"),
       {Lit('a'), Lit('b'), Lit('c'), Match(3, 9)}},
      {"lazy step prefers the longer match one byte on", FromString("abcdQbcdefghRabcdefghS"),
       lazy},
      {"early stop above 4096, then the lazy step",
       zeros_x_zeros,
       {Lit(0), Match(1, 4999), Lit('x'), Lit(0), Match(1, 4999)}},
      {"under four bytes is literals", FromString("aaa"), {Lit('a'), Lit('a'), Lit('a')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(seqz::SeqzParse(c.input.data(), c.input.size()), c.tokens);
    // Packing must equal encoding the expected tokens, which ties SeqzCompress to SeqzParse
    // followed by SeqzEncodeTokens.
    EXPECT_EQ(Pack(c.input), seqz::SeqzEncodeTokens(c.tokens));
  }
}

TEST(SeqzCodec, RoundTripsSmallRandomAndFrameData) {
  std::vector<Bytes> inputs;
  for (size_t size = 0; size <= 5; ++size) {
    inputs.push_back(Bytes(size, 0x5A));
    inputs.push_back(RandomBytes(size, uint32_t(size)));
  }
  inputs.push_back(RandomBytes(65536, 7));
  SyntheticStateFrames frames(SyntheticStateFrames::Kind::kGameState, 1234);
  Bytes series;
  for (int i = 0; i < 64; ++i) {
    const Bytes& frame = frames.Next();
    series.insert(series.end(), frame.begin(), frame.end());
  }
  inputs.push_back(series);
  for (const Bytes& input : inputs) {
    SCOPED_TRACE(input.size());
    const Bytes packed = Pack(input);
    EXPECT_EQ(UnpackExact(packed, packed.size(), uint32_t(input.size())), input);
  }
}

// The match window is 4 MiB: a repeat at exactly that distance is out of reach.
TEST(SeqzCodec, RepeatAtWindowDistanceIsNotMatched) {
  constexpr size_t kWindow = 4194304;
  Bytes input = RandomBytes(kWindow, 99);
  // The copy of the first 100 bytes sits exactly 4,194,304 bytes back. No token may reach it, yet
  // the data must still round trip.
  input.insert(input.end(), input.begin(), input.begin() + 100);
  for (const SeqzToken& token : seqz::SeqzParse(input.data(), input.size())) {
    ASSERT_LT(token.distance, kWindow);
  }
  const Bytes packed = Pack(input);
  EXPECT_EQ(UnpackExact(packed, packed.size(), uint32_t(input.size())), input);
}

TEST(SeqzCodec, DamagedStreamsGiveAtMostTheUnpackedSize) {
  SyntheticStateFrames frames(SyntheticStateFrames::Kind::kMapPlanes, 5);
  Bytes input = frames.Next();
  // The frame is resized to 20,000 bytes and joined with the first 20,000 bytes of the next frame.
  // The two halves are alike, so the packed stream contains matches.
  input.resize(20000);
  const Bytes& next = frames.Next();
  input.insert(input.end(), next.begin(), next.begin() + 20000);
  const Bytes packed = Pack(input);
  const uint32_t size = uint32_t(input.size());

  struct Case {
    std::string name;
    Bytes packed;
    size_t packed_size;
    uint32_t unpacked_size;
  };
  std::vector<Case> cases = {
      {"cut by 1", packed, packed.size() - 1, size},
      {"cut by 2", packed, packed.size() - 2, size},
      {"cut in half", packed, packed.size() / 2, size},
      {"empty", packed, 0, size},
      {"stated larger", packed, packed.size(), size + 1000},
  };
  for (size_t at :
       {size_t(0), size_t(3), packed.size() / 3, packed.size() / 2, packed.size() - 2}) {
    Bytes flipped = packed;
    flipped[at] ^= 0x5A;
    cases.push_back({"flipped byte " + std::to_string(at), flipped, flipped.size(), size});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Damage may shorten the output but must never make it longer than the stated size.
    EXPECT_LE(UnpackExact(c.packed, c.packed_size, c.unpacked_size).size(), c.unpacked_size);
  }
}

TEST(SeqzCodec, InvalidMatchesEndTheUnpackingEarly) {
  struct Case {
    const char* name;
    std::vector<SeqzToken> tokens;
    uint32_t unpacked_size;
    Bytes expected;
  };
  const Case cases[] = {
      {"a match before any output", {Match(1, 10), Lit('a')}, 20, {}},
      {"a distance beyond the output", {Lit('a'), Lit('b'), Match(3, 4)}, 20, FromString("ab")},
      {"a length past the end", {Lit('a'), Match(1, 100)}, 50, FromString("a")},
      {"the length exactly to the end", {Lit('a'), Match(1, 49)}, 50, Bytes(50, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes stream = seqz::SeqzEncodeTokens(c.tokens);
    EXPECT_EQ(UnpackExact(stream, stream.size(), c.unpacked_size), c.expected);
  }
}

// The over-read limit, on "abc" packed (30 99 4D 8B FD 00 00) with only some of its bytes
// given: past them the code is all zeros, which decodes as zero literals, so a larger stated
// size makes the decoder read further past the end. From the first five bytes, tokens 19
// and 20 start 16 bytes past the end and token 20 reads the 17th, so token 21 must not
// start. Each stream also goes into a KVXSEQZ4 file as its data stream (one position that
// changes in every frame), whose reader must refuse the short result.
TEST(SeqzCodec, StopsOnceMoreThan16BytesWereReadPastTheEnd) {
  const Bytes abc = Pack(FromString("abc"));
  ASSERT_EQ(abc.size(), 7u);
  struct Case {
    const char* name;
    size_t packed_size;
    uint32_t unpacked_size;
    size_t expected_size;
  };
  const Case cases[] = {
      {"16 bytes read past the end", 5, 20, 20},
      {"the 17th read during the last token", 5, 21, 21},
      {"17 read before the last token", 5, 22, 21},
      {"the same with one more zero stored", 6, 22, 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes whole = FromString("abc");
    whole.resize(c.unpacked_size, 0);
    const Bytes expected(whole.begin(), whole.begin() + std::ptrdiff_t(c.expected_size));
    EXPECT_EQ(UnpackExact(abc, c.packed_size, c.unpacked_size), expected);

    Z4Builder z4;
    z4.frame_size = 1;
    z4.frame_count = c.unpacked_size;
    // One position that changes in every frame. Its data is the full expected output, so the file
    // loads only if the short packed prefix still unpacks to every byte.
    z4.entries = {{0, std::vector<uint32_t>(c.unpacked_size, 1), whole, {}}};
    z4.data_packed = Bytes(abc.begin(), abc.begin() + std::ptrdiff_t(c.packed_size));
    const Bytes file = z4.Bytes();
    seqz::Z4Reader reader;
    EXPECT_EQ(reader.LoadBytes(file.data(), file.size()), c.expected_size == c.unpacked_size);
  }
}

// A header claiming 4 GiB must not reserve 4 GiB before the stream proves damaged.
TEST(SeqzCodec, ClaimedHugeSizeReservesNoMoreThanItDecodes) {
  const Bytes stream = seqz::SeqzEncodeTokens({Match(1, 10)});
  // The stream's only token is a match with no output before it, so decoding ends at once. A
  // capacity of at most 16 MiB shows the claimed 4 GiB was not reserved up front.
  const Bytes result = UnpackExact(stream, stream.size(), 0xFFFFFFFFu);
  EXPECT_TRUE(result.empty());
  EXPECT_LE(result.capacity(), size_t(16) << 20);
  EXPECT_TRUE(RunUnderAddressSpaceLimit(size_t(512) << 20, [&] {
    return seqz::SeqzDecompress(stream.data(), stream.size(), 0xFFFFFFFFu).empty();
  }));
}

}  // namespace
