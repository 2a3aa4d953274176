#include "regression/sequence/seqz_codec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "regression/sequence/range_coder.h"

namespace seqz {
namespace {

constexpr uint32_t kHashBits = 20;
constexpr size_t kWindow = 4194304;
constexpr int kMaxCandidates = 64;
constexpr size_t kGoodEnoughLength = 4096;
constexpr size_t kMaxInsertedPerMatch = 64;
constexpr uint32_t kMinMatch = 4;

// Every stream the compressor writes is read back with at most a byte or two past its
// end (the reads that yield zero). A decoder far beyond the end is decoding garbage; it
// would otherwise emit zero literals up to the stated size.
constexpr size_t kMaxOverRead = 16;

// Positions of the match finder, -1 when empty. Stored as position + 1 in zeroed memory
// from calloc, which large tables get as fresh zero pages: only the pages a call touches
// cost anything, where filling 8 MiB with -1 would dominate small inputs.
class PositionTable {
 public:
  explicit PositionTable(size_t count)
      : slots_(static_cast<uint64_t*>(std::calloc(count, sizeof(uint64_t)))) {
    if (!slots_) {
      throw std::bad_alloc();
    }
  }
  PositionTable(const PositionTable&) = delete;
  PositionTable& operator=(const PositionTable&) = delete;
  ~PositionTable() { std::free(slots_); }

  int64_t Get(size_t i) const { return int64_t(slots_[i]) - 1; }
  void Set(size_t i, int64_t position) { slots_[i] = uint64_t(position + 1); }

 private:
  uint64_t* slots_;
};

// Hash-chain match finder over the whole input, with a ring of W chain links.
class MatchFinder {
 public:
  MatchFinder(const uint8_t* data, size_t size)
      : data_(data),
        size_(size),
        window_(std::max<size_t>(1, std::min(size, kWindow))),
        head_(size_t(1) << kHashBits),
        chain_(window_) {}

  struct Match {
    size_t length = 0;
    size_t position = 0;
  };

  // Longest earlier match at p; needs p + 4 <= size.
  Match Find(size_t p) const {
    Match best;
    int64_t candidate = head_.Get(Hash(p));
    for (int examined = 0;
         candidate >= 0 && p - size_t(candidate) < window_ && examined < kMaxCandidates;
         ++examined) {
      const size_t c = size_t(candidate);
      if (data_[c] == data_[p]) {
        const size_t length = MatchLength(c, p);
        if (length > best.length) {
          best.length = length;
          best.position = c;
        }
        if (best.length > kGoodEnoughLength) {
          break;
        }
      }
      candidate = chain_.Get(c % window_);
    }
    return best;
  }

  void Insert(size_t p) {
    const uint32_t h = Hash(p);
    chain_.Set(p % window_, head_.Get(h));
    head_.Set(h, int64_t(p));
  }

 private:
  uint32_t Hash(size_t p) const {
    uint32_t word;
    std::memcpy(&word, data_ + p, 4);  // little-endian hosts only, as the file formats
    return (word * 2654435761u) >> (32 - kHashBits);
  }

  // Counted to the end of the input: the copy may overlap p, and there is no cap.
  size_t MatchLength(size_t c, size_t p) const {
    size_t i = 0;
    while (p + i < size_ && data_[p + i] == data_[c + i]) {
      ++i;
    }
    return i;
  }

  const uint8_t* data_;
  size_t size_;
  size_t window_;
  PositionTable head_;
  PositionTable chain_;
};

// The greedy parse with one lazy step. Sink receives Literal(byte) and Match(distance, length).
template <class Sink>
void ParseInto(const uint8_t* data, size_t size, Sink& sink) {
  MatchFinder finder(data, size);
  size_t pos = 0;
  while (pos < size) {
    MatchFinder::Match best;
    if (pos + 4 <= size) {
      best = finder.Find(pos);
      finder.Insert(pos);
    }
    if (best.length >= kMinMatch) {
      // The lazy Find inserts nothing: pos + 1 is searched again from scratch.
      const size_t next = pos + 5 <= size ? finder.Find(pos + 1).length : 0;
      if (next > best.length + 1) {
        sink.Literal(data[pos]);
        ++pos;
        continue;
      }
    }
    if (best.length < kMinMatch) {
      sink.Literal(data[pos]);
      ++pos;
      continue;
    }
    sink.Match(uint32_t(pos - best.position), uint32_t(best.length));
    const size_t inserted_end = pos + std::min(best.length, kMaxInsertedPerMatch);
    for (size_t i = pos + 1; i < inserted_end && i + 4 <= size; ++i) {
      finder.Insert(i);
    }
    pos += best.length;
  }
}

struct TokenCollector {
  std::vector<SeqzToken> tokens;
  void Literal(uint8_t byte) { tokens.push_back({0, 1, byte}); }
  void Match(uint32_t distance, uint32_t length) { tokens.push_back({distance, length, 0}); }
};

class TokenEncoder {
 public:
  TokenEncoder() { InitRangeCoderModel(model_); }

  void Literal(uint8_t byte) {
    encoder_.EncodeBit(model_[kIsMatchModel + previous_was_match_], 0);
    uint16_t* tree = &model_[kLiteralModels + 256 * previous_byte_];
    uint32_t node = 1;
    for (int k = 7; k >= 0; --k) {
      const uint32_t bit = (byte >> k) & 1;
      encoder_.EncodeBit(tree[node], bit);
      node = 2 * node + bit;
    }
    previous_was_match_ = 0;
    previous_byte_ = byte;
  }

  void Match(uint32_t distance, uint32_t length, uint8_t last_copied) {
    encoder_.EncodeBit(model_[kIsMatchModel + previous_was_match_], 1);
    encoder_.EncodeNumber(&model_[kDistanceTree], distance);
    const bool extra = length > kMinMatch;
    encoder_.EncodeBit(model_[kExtraLengthModel], extra ? 1 : 0);
    if (extra) {
      encoder_.EncodeNumber(&model_[kLengthTree], length - kMinMatch);
    }
    previous_was_match_ = 1;
    previous_byte_ = last_copied;
  }

  std::vector<uint8_t> Finish() {
    encoder_.Flush();
    return std::move(encoder_.Output());
  }

 private:
  RangeCoderModel model_;
  RangeEncoder encoder_;
  uint32_t previous_was_match_ = 0;
  uint32_t previous_byte_ = 0;
};

// Adapts the parse's sink calls to the coder, which also needs the last byte of a match.
struct EncodingSink {
  explicit EncodingSink(const uint8_t* input) : data(input) {}

  const uint8_t* data;
  size_t pos = 0;
  TokenEncoder encoder;

  void Literal(uint8_t byte) {
    encoder.Literal(byte);
    ++pos;
  }
  void Match(uint32_t distance, uint32_t length) {
    pos += length;
    encoder.Match(distance, length, data[pos - 1]);
  }
};

// Appends a match as if byte by byte: a distance below the length repeats what it just
// wrote. Such a copy is periodic with the distance, so it goes in growing chunks, each
// from one period back at a multiple of the distance, never overlapping itself.
void CopyMatch(std::vector<uint8_t>& out, size_t distance, size_t length) {
  const size_t start = out.size();
  out.resize(start + length);
  uint8_t* dst = out.data() + start;
  if (distance == 1) {
    std::memset(dst, dst[-1], length);
    return;
  }
  size_t done = 0;
  for (size_t step = distance; done < length; step += step) {
    const size_t n = std::min(step, length - done);
    std::memcpy(dst + done, dst + done - step, n);
    done += n;
  }
}

}  // namespace

std::vector<SeqzToken> SeqzParse(const uint8_t* data, size_t size) {
  TokenCollector collector;
  ParseInto(data, size, collector);
  return std::move(collector.tokens);
}

std::vector<uint8_t> SeqzEncodeTokens(const std::vector<SeqzToken>& tokens) {
  TokenEncoder encoder;
  std::vector<uint8_t> produced;  // what a decoder would hold, for the match's last byte
  for (const SeqzToken& token : tokens) {
    if (token.distance == 0) {
      encoder.Literal(token.literal);
      produced.push_back(token.literal);
      continue;
    }
    const uint32_t length = std::max(token.length, kMinMatch);
    uint8_t last = 0;
    if (token.distance <= produced.size()) {
      CopyMatch(produced, token.distance, length);
      last = produced.back();
    }
    encoder.Match(token.distance, length, last);
  }
  return encoder.Finish();
}

std::vector<uint8_t> SeqzCompress(const uint8_t* data, size_t size) {
  EncodingSink sink(data);
  ParseInto(data, size, sink);
  return sink.encoder.Finish();
}

std::vector<uint8_t> SeqzDecompress(const uint8_t* packed, size_t packed_size,
                                    uint32_t unpacked_size) {
  // A damaged header may claim 4 GiB; the result grows only with what really decodes.
  constexpr size_t kMaxReserve = size_t(16) << 20;
  std::vector<uint8_t> out;
  out.reserve(std::min<size_t>(unpacked_size, kMaxReserve));

  RangeCoderModel model;
  InitRangeCoderModel(model);
  RangeDecoder decoder(packed, packed_size);
  uint32_t previous_was_match = 0;
  uint32_t previous_byte = 0;
  while (out.size() < unpacked_size && decoder.OverRead() <= kMaxOverRead) {
    if (decoder.DecodeBit(model[kIsMatchModel + previous_was_match]) == 0) {
      uint16_t* tree = &model[kLiteralModels + 256 * previous_byte];
      uint32_t node = 1;
      while (node < 256) {
        node = 2 * node + decoder.DecodeBit(tree[node]);
      }
      previous_byte = node - 256;
      out.push_back(uint8_t(previous_byte));
      previous_was_match = 0;
      continue;
    }
    const uint64_t distance = decoder.DecodeNumber(&model[kDistanceTree]);
    uint64_t length = kMinMatch;
    if (decoder.DecodeBit(model[kExtraLengthModel])) {
      length += decoder.DecodeNumber(&model[kLengthTree]);  // 64-bit: cannot wrap
    }
    if (distance == 0 || distance > out.size() || out.size() + length > unpacked_size) {
      break;
    }
    CopyMatch(out, size_t(distance), size_t(length));
    previous_byte = out.back();
    previous_was_match = 1;
  }
  return out;
}

}  // namespace seqz
