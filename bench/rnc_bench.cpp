// RncUnpack against zlib inflate (level 9) and memcpy on the same bytes.
//
// The main rows decode what the fixture kit's packer (RncPack, default options) makes of
// the data, for both methods: a packer's code tables and parse, not a chosen best case.
// Their "AgainstZlib" rows time the decoder and inflate in turns; "ratio" is RncUnpack's
// time over inflate's (below 1: faster than zlib).
//
// The "synthesised" rows keep the older hand-made streams: a seeded model emits literal runs
// and matches (data shaped like a level record, and 512 KiB of mixed data), and the same
// token list is written as a method-1 stream (flat 4-bit code tables, every lookup in the
// fast table) and a method-2 stream.
#include "engine/shell/data/rnc.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "bench/paired_ratio.h"
#include "tests/support/rnc_pack.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "rnc_bench: %s\n", what);
    std::abort();
  }
}

// run literal bytes, then (unless distance is 0) a match of `length` bytes.
struct Token {
  uint32_t run = 0;
  uint32_t distance = 0;
  uint32_t length = 0;
};

constexpr uint32_t kMaxRun = 32767;
constexpr uint32_t kMaxDistance = 4096;  // method 2's reach, so both methods share the tokens
constexpr uint32_t kMinMatch = 3;

class TokenModel {
 public:
  TokenModel(size_t size, uint32_t seed) : size_(size), random_(seed) {}

  bool Full() const { return data.size() == size_; }
  size_t Left() const { return size_ - data.size(); }
  uint32_t Random(uint32_t below) { return static_cast<uint32_t>(random_() % below); }

  void Literal(uint8_t value) {
    if (Full()) {
      return;
    }
    Require(pending_.run < kMaxRun, "literal run too long for one method-1 value");
    data.push_back(value);
    ++pending_.run;
  }
  void RandomLiterals(size_t count, uint32_t below = 256) {
    for (size_t i = 0; i < count; ++i) {
      Literal(static_cast<uint8_t>(Random(below)));
    }
  }
  void Match(size_t distance, size_t length) {
    length = std::min(length, Left());
    distance = std::min({distance, data.size(), size_t{kMaxDistance}});
    if (distance == 0 || length < kMinMatch) {
      for (size_t i = 0; i < length; ++i) {
        Literal(data.empty() ? 0 : data[data.size() - 1]);
      }
      return;
    }
    for (size_t i = 0; i < length; ++i) {
      data.push_back(data[data.size() - distance]);
    }
    pending_.distance = static_cast<uint32_t>(distance);
    pending_.length = static_cast<uint32_t>(length);
    tokens.push_back(pending_);
    pending_ = {};
  }
  // The last token has no match.
  void Finish() {
    tokens.push_back(pending_);
    pending_ = {};
  }

  Bytes data;
  std::vector<Token> tokens;

 private:
  size_t size_;
  std::mt19937 random_;
  Token pending_;
};

// A header of small parameters, 1,200 entries of 20 bytes of which the first 220 are used
// (positions differ, kinds repeat), zeros for the rest, then settings of small values.
TokenModel LevelRecordLike() {
  TokenModel model(26116, 1);
  model.RandomLiterals(48, 64);
  model.RandomLiterals(20, 32);
  for (int entry = 1; entry < 220; ++entry) {
    model.RandomLiterals(6);
    model.Match(20, 14);
  }
  model.Literal(0);
  model.Match(1, 980 * 20 - 1);
  while (!model.Full()) {
    model.RandomLiterals(1 + model.Random(4), 16);
    model.Match(2 + model.Random(62), 3 + model.Random(8));
  }
  model.Finish();
  return model;
}

// 8 KiB segments of text-like bytes, random bytes, fixed-stride records and zeros.
TokenModel MixedData() {
  TokenModel model(512 * 1024, 2);
  const std::string alphabet = "etaoin shrdlucmfwypvbgkqjxz";
  while (!model.Full()) {
    const size_t end = model.data.size() + std::min<size_t>(8192, model.Left());
    const uint32_t kind = model.Random(4);
    while (model.data.size() < end && !model.Full()) {
      if (kind == 0) {
        for (uint32_t i = 1 + model.Random(6); i > 0; --i) {
          model.Literal(alphabet[model.Random(27)]);
        }
        model.Match(1 + model.Random(kMaxDistance), 3 + model.Random(22));
      } else if (kind == 1) {
        model.RandomLiterals(end - model.data.size());
      } else if (kind == 2) {
        model.RandomLiterals(6);
        model.Match(32, 26);
      } else {
        model.Literal(0);
        model.Match(1, end - model.data.size());
      }
    }
  }
  model.Finish();
  return model;
}

Bytes MakeBlock(uint8_t method, const Bytes& packed, const Bytes& unpacked) {
  Bytes block = {'R', 'N', 'C', method};
  const uint32_t fields[] = {static_cast<uint32_t>(unpacked.size()),
                             static_cast<uint32_t>(packed.size())};
  for (uint32_t value : fields) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      block.push_back(static_cast<uint8_t>(value >> shift));
    }
  }
  for (uint16_t crc :
       {RncCrc16(unpacked.data(), unpacked.size()), RncCrc16(packed.data(), packed.size())}) {
    block.push_back(static_cast<uint8_t>(crc >> 8));
    block.push_back(static_cast<uint8_t>(crc));
  }
  block.resize(kRncHeaderSize);
  block.insert(block.end(), packed.begin(), packed.end());
  return block;
}

// Method 1: 16-bit little-endian words, least significant bit first; a word is placed at the
// end of the stream when its first bit is written, literal bytes at the end as they come.
class Method1Writer {
 public:
  Bytes Write(const TokenModel& model) {
    Bits(0, 2);
    const std::vector<Token>& tokens = model.tokens;
    size_t at = 0;  // next literal in model.data
    constexpr size_t kSubBlocks = 4096;
    for (size_t first = 0; first < tokens.size(); first += kSubBlocks - 1) {
      const size_t last = std::min(tokens.size(), first + kSubBlocks - 1);
      const bool finalBlock = last == tokens.size();
      for (int table = 0; table < 3; ++table) {
        Bits(16, 5);
        for (int i = 0; i < 16; ++i) {
          Bits(4, 4);
        }
      }
      Bits(static_cast<uint32_t>(last - first + (finalBlock ? 0 : 1)), 16);
      for (size_t t = first; t < last; ++t) {
        Value(tokens[t].run);
        bytes_.insert(bytes_.end(), model.data.begin() + at,
                      model.data.begin() + at + tokens[t].run);
        at += tokens[t].run + tokens[t].length;
        if (tokens[t].distance == 0) {
          continue;
        }
        Value(tokens[t].distance - 1);
        Value(tokens[t].length - 2);
      }
      if (!finalBlock) {
        Value(0);  // a last sub-block without literals
      }
    }
    return bytes_;
  }

 private:
  // Flat tables: index i has the 4-bit code i; it stands for 2^(i-1) plus i-1 more bits.
  void Value(uint32_t value) {
    const int index = static_cast<int>(std::bit_width(value));
    for (int bit = 3; bit >= 0; --bit) {
      Bits((index >> bit) & 1, 1);
    }
    if (index >= 2) {
      Bits(value - (uint32_t{1} << (index - 1)), index - 1);
    }
  }
  void Bits(uint32_t value, int n) {
    for (int i = 0; i < n; ++i) {
      if (used_ == 16) {
        word_ = bytes_.size();
        bytes_.resize(bytes_.size() + 2);
        used_ = 0;
      }
      if ((value >> i) & 1) {
        bytes_[word_ + used_ / 8] |= static_cast<uint8_t>(1 << (used_ % 8));
      }
      ++used_;
    }
  }
  Bytes bytes_;
  size_t word_ = 0;
  int used_ = 16;
};

// Method 2: bytes, most significant bit first; plain bytes at the end as they come.
class Method2Writer {
 public:
  Bytes Write(const TokenModel& model) {
    Bits(0, 2);
    size_t at = 0;
    int commands = 0;
    for (const Token& token : model.tokens) {
      Literals(model.data.data() + at, token.run);
      at += token.run + token.length;
      for (uint32_t left = token.length; left > 0;) {
        const uint32_t piece = left <= 263 ? left : std::min<uint32_t>(263, left - kMinMatch);
        Match(piece, token.distance);
        left -= piece;
      }
      if (++commands % 2048 == 0) {
        EndChunk();
      }
    }
    EndChunk();
    return bytes_;
  }

 private:
  void Literals(const uint8_t* from, uint32_t count) {
    while (count >= 12) {
      const uint32_t n = std::min<uint32_t>(15, (count - 12) / 4);
      Bits(0b10111, 5);
      Bits(n, 4);
      bytes_.insert(bytes_.end(), from, from + 12 + 4 * n);
      from += 12 + 4 * n;
      count -= 12 + 4 * n;
    }
    for (; count > 0; --count) {
      Bits(0, 1);
      bytes_.push_back(*from++);
    }
  }
  // Lengths 3 to 263.
  void Match(uint32_t length, uint32_t distance) {
    if (length == 3) {
      Bits(0b1110, 4);
    } else if (length <= 5) {
      Bits(0b1000 | (length - 4) << 1, 4);
    } else if (length <= 8) {
      Bits(0b10010 | (length == 8 ? 4 : 0) | (length == 7 ? 1 : 0), 5);
    } else {
      Bits(0b1111, 4);
      bytes_.push_back(static_cast<uint8_t>(length - 8));
    }
    const uint32_t high = (distance - 1) >> 8;
    if (high == 0) {
      Bits(0, 1);
    } else if (high == 1) {
      Bits(0b110, 3);
    } else if (high <= 3) {
      Bits(0b1000 | (high - 2), 4);
    } else if (high <= 7) {
      Bits(0b10101 | ((high >> 1) & 1) << 3 | (high & 1) << 1, 5);
    } else {
      Bits(0b101000 | ((high >> 2) & 1) << 4 | ((high >> 1) & 1) << 2 | (high & 1), 6);
    }
    bytes_.push_back(static_cast<uint8_t>(distance - 1));
  }
  void EndChunk() {
    Bits(0b1111, 4);
    bytes_.push_back(0);
    Bits(0, 1);
  }
  // n bits, most significant first.
  void Bits(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (used_ == 8) {
        at_ = bytes_.size();
        bytes_.push_back(0);
        used_ = 0;
      }
      if ((value >> i) & 1) {
        bytes_[at_] |= static_cast<uint8_t>(0x80 >> used_);
      }
      ++used_;
    }
  }
  Bytes bytes_;
  size_t at_ = 0;
  int used_ = 8;
};

struct Input {
  Bytes data;
  Bytes method1;  // synthesised
  Bytes method2;  // synthesised
  Bytes zlib;
  Bytes packed1;  // RncPack
  Bytes packed2;
};

Input MakeInput(const TokenModel& model) {
  Input input{model.data,
              MakeBlock(1, Method1Writer().Write(model), model.data),
              MakeBlock(2, Method2Writer().Write(model), model.data),
              {},
              RncPack(1, model.data),
              RncPack(2, model.data)};
  uLongf size = compressBound(input.data.size());
  input.zlib.resize(size);
  Require(compress2(input.zlib.data(), &size, input.data.data(), input.data.size(), 9) == Z_OK,
          "zlib");
  input.zlib.resize(size);
  for (const Bytes* block : {&input.method1, &input.method2, &input.packed1, &input.packed2}) {
    Bytes out(input.data.size());
    Require(RncUnpack(block->data(), block->size(), out.data(), out.size()) ==
                    static_cast<int32_t>(out.size()) &&
                out == input.data,
            "a stream does not decode to its data");
  }
  return input;
}

const Input& LevelRecordInput() {
  static const Input input = MakeInput(LevelRecordLike());
  return input;
}

const Input& MixedInput() {
  static const Input input = MakeInput(MixedData());
  return input;
}

void ReportSizes(benchmark::State& state, const Input& input, size_t packed) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.data.size()));
  state.counters["packed"] = static_cast<double>(packed);
  state.counters["unpacked"] = static_cast<double>(input.data.size());
}

enum class Stream { kPacked, kSynthesised };

const Bytes& StreamOf(const Input& input, int method, Stream stream) {
  if (stream == Stream::kPacked) {
    return method == 1 ? input.packed1 : input.packed2;
  }
  return method == 1 ? input.method1 : input.method2;
}

void BM_RncUnpack(benchmark::State& state, const Input& (*make)(), int method, Stream stream) {
  const Input& input = make();
  const Bytes& block = StreamOf(input, method, stream);
  Bytes out(input.data.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(RncUnpack(block.data(), block.size(), out.data(), out.size()));
    benchmark::ClobberMemory();
  }
  ReportSizes(state, input, block.size());
}

void Inflate(const Input& input, Bytes& out) {
  uLongf size = out.size();
  benchmark::DoNotOptimize(uncompress(out.data(), &size, input.zlib.data(), input.zlib.size()));
  benchmark::ClobberMemory();
}

void BM_ZlibInflate(benchmark::State& state, const Input& (*make)()) {
  const Input& input = make();
  Bytes out(input.data.size());
  for (auto _ : state) {
    Inflate(input, out);
  }
  ReportSizes(state, input, input.zlib.size());
}

// RncUnpack of the packer's stream and inflate in turns.
void BM_RncAgainstZlib(benchmark::State& state, const Input& (*make)(), int method) {
  const Input& input = make();
  const Bytes& block = StreamOf(input, method, Stream::kPacked);
  Bytes out(input.data.size());
  Bytes inflated(input.data.size());
  TimeAgainstReference(
      state,
      [&] {
        benchmark::DoNotOptimize(RncUnpack(block.data(), block.size(), out.data(), out.size()));
        benchmark::ClobberMemory();
      },
      [&] { Inflate(input, inflated); }, PairClock::kThreadCpu);
  state.counters["packed"] = static_cast<double>(block.size());
  state.counters["zlib_packed"] = static_cast<double>(input.zlib.size());
}

void BM_Memcpy(benchmark::State& state, const Input& (*make)()) {
  const Input& input = make();
  Bytes out(input.data.size());
  for (auto _ : state) {
    std::memcpy(out.data(), input.data.data(), out.size());
    benchmark::ClobberMemory();
  }
  ReportSizes(state, input, input.data.size());
}

BENCHMARK_CAPTURE(BM_RncUnpack, method1_level_record, LevelRecordInput, 1, Stream::kPacked);
BENCHMARK_CAPTURE(BM_RncUnpack, method2_level_record, LevelRecordInput, 2, Stream::kPacked);
BENCHMARK_CAPTURE(BM_ZlibInflate, level_record, LevelRecordInput);
BENCHMARK_CAPTURE(BM_Memcpy, level_record, LevelRecordInput);
BENCHMARK_CAPTURE(BM_RncAgainstZlib, method1_level_record, LevelRecordInput, 1);
BENCHMARK_CAPTURE(BM_RncAgainstZlib, method2_level_record, LevelRecordInput, 2);
BENCHMARK_CAPTURE(BM_RncUnpack, method1_mixed_512k, MixedInput, 1, Stream::kPacked);
BENCHMARK_CAPTURE(BM_RncUnpack, method2_mixed_512k, MixedInput, 2, Stream::kPacked);
BENCHMARK_CAPTURE(BM_ZlibInflate, mixed_512k, MixedInput);
BENCHMARK_CAPTURE(BM_Memcpy, mixed_512k, MixedInput);
BENCHMARK_CAPTURE(BM_RncAgainstZlib, method1_mixed_512k, MixedInput, 1);
BENCHMARK_CAPTURE(BM_RncAgainstZlib, method2_mixed_512k, MixedInput, 2);
BENCHMARK_CAPTURE(BM_RncUnpack, synthesised_method1_level_record, LevelRecordInput, 1,
                  Stream::kSynthesised);
BENCHMARK_CAPTURE(BM_RncUnpack, synthesised_method2_level_record, LevelRecordInput, 2,
                  Stream::kSynthesised);
BENCHMARK_CAPTURE(BM_RncUnpack, synthesised_method1_mixed_512k, MixedInput, 1,
                  Stream::kSynthesised);
BENCHMARK_CAPTURE(BM_RncUnpack, synthesised_method2_mixed_512k, MixedInput, 2,
                  Stream::kSynthesised);

}  // namespace
