#pragma once
// The adaptive binary range coder under the sequence codec. Only seqz_codec.cpp includes
// this header: the coder's members are inline so the bit loops compile into the codec.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace seqz {

// Probability layout: is-match flags, 256 literal trees (one per previous byte), the
// has-extra-length flag, then the length and distance bit-count trees.
inline constexpr uint32_t kIsMatchModel = 0;
inline constexpr uint32_t kLiteralModels = 2;
inline constexpr uint32_t kExtraLengthModel = 65538;
inline constexpr uint32_t kLengthTree = 65539;
inline constexpr uint32_t kDistanceTree = 65571;
inline constexpr uint32_t kModelSize = 65603;

inline constexpr uint32_t kProbabilityBits = 11;
inline constexpr uint32_t kProbabilityOne = 1u << kProbabilityBits;
inline constexpr uint32_t kAdaptShift = 5;
inline constexpr uint32_t kTopValue = 1u << 24;

// 11-bit probabilities that the next bit is 0.
using RangeCoderModel = std::vector<uint16_t>;

// Copied from one prepared model: a plain fill loop is slow in unoptimised builds, and
// every call of the codec starts a fresh model.
inline void InitRangeCoderModel(RangeCoderModel& model) {
  static const RangeCoderModel kInitial(kModelSize, uint16_t(kProbabilityOne / 2));
  model = kInitial;
}

class RangeEncoder {
 public:
  void EncodeBit(uint16_t& probability, uint32_t bit) {
    const uint32_t bound = (range_ >> kProbabilityBits) * probability;
    if (bit == 0) {
      range_ = bound;
      probability = uint16_t(probability + ((kProbabilityOne - probability) >> kAdaptShift));
    } else {
      low_ += bound;
      range_ -= bound;
      probability = uint16_t(probability - (probability >> kAdaptShift));
    }
    while (range_ < kTopValue) {
      range_ <<= 8;
      ShiftLow();
    }
  }

  // value in 1 .. 2^32-1: its bit count through the 32-entry tree, then the bits below
  // the leading one as direct bits.
  void EncodeNumber(uint16_t* tree, uint32_t value) {
    const uint32_t n = 31 - uint32_t(__builtin_clz(value));
    uint32_t node = 1;
    for (int k = 4; k >= 0; --k) {
      const uint32_t bit = (n >> k) & 1;
      EncodeBit(tree[node], bit);
      node = 2 * node + bit;
    }
    for (int k = int(n) - 1; k >= 0; --k) {
      EncodeDirectBit((value >> k) & 1);
    }
  }

  void Flush() {
    for (int i = 0; i < 5; ++i) {
      ShiftLow();
    }
  }

  std::vector<uint8_t>& Output() { return out_; }

 private:
  void EncodeDirectBit(uint32_t bit) {
    range_ >>= 1;
    if (bit) {
      low_ += range_;
    }
    if (range_ < kTopValue) {
      range_ <<= 8;
      ShiftLow();
    }
  }

  void ShiftLow() {
    if (low_ < 0xFF000000u || low_ >= (uint64_t(1) << 32)) {
      const uint8_t carry = uint8_t(low_ >> 32);
      uint8_t next = cache_;
      do {
        Release(uint8_t(next + carry));
        next = 0xFF;
      } while (--pending_ != 0);
      cache_ = uint8_t(low_ >> 24);
    }
    ++pending_;
    low_ = (low_ & 0x00FFFFFFu) << 8;
  }

  // The very first byte is the coder's initial cache, never part of the stream.
  void Release(uint8_t byte) {
    if (started_) {
      out_.push_back(byte);
    }
    started_ = true;
  }

  uint64_t low_ = 0;
  uint32_t range_ = 0xFFFFFFFFu;
  uint8_t cache_ = 0xFF;
  uint64_t pending_ = 1;
  bool started_ = false;
  std::vector<uint8_t> out_;
};

class RangeDecoder {
 public:
  RangeDecoder(const uint8_t* in, size_t size) : in_(in), size_(size) {
    for (int i = 0; i < 4; ++i) {
      code_ = (code_ << 8) | NextByte();
    }
  }

  // Written without branches on the bit: the bits of poorly packed data are unpredictable,
  // and selects beat mispredicted jumps there.
  uint32_t DecodeBit(uint16_t& probability) {
    const uint32_t p = probability;
    const uint32_t bound = (range_ >> kProbabilityBits) * p;
    const uint32_t bit = code_ >= bound ? 1 : 0;
    const uint32_t mask = 0u - bit;  // all ones for a 1 bit
    code_ -= bound & mask;
    range_ = bound + ((range_ - bound - bound) & mask);
    probability = uint16_t(p + (((kProbabilityOne - p) >> kAdaptShift) & ~mask) -
                           ((p >> kAdaptShift) & mask));
    // One step always suffices: range was at least 2^24, so range and bound are at least 2^18.
    if (range_ < kTopValue) {
      range_ <<= 8;
      code_ = (code_ << 8) | NextByte();
    }
    return bit;
  }

  uint32_t DecodeNumber(uint16_t* tree) {
    uint32_t node = 1;
    for (int k = 0; k < 5; ++k) {
      node = 2 * node + DecodeBit(tree[node]);
    }
    const uint32_t n = node - 32;
    uint32_t value = 1;
    for (uint32_t k = 0; k < n; ++k) {
      value = (value << 1) | DecodeDirectBit();
    }
    return value;
  }

  // Bytes asked for beyond the packed input (each read there as 0).
  size_t OverRead() const { return read_ > size_ ? read_ - size_ : 0; }

 private:
  // kept: from the reference coder, the test is on code - range as a signed value, which
  // differs from an unsigned compare only on damaged streams.
  uint32_t DecodeDirectBit() {
    range_ >>= 1;
    const int32_t rest = int32_t(code_ - range_);
    uint32_t bit = 0;
    if (rest >= 0) {
      code_ = uint32_t(rest);
      bit = 1;
    }
    if (range_ < kTopValue) {
      range_ <<= 8;
      code_ = (code_ << 8) | NextByte();
    }
    return bit;
  }

  uint32_t NextByte() {
    const size_t at = read_++;
    return at < size_ ? in_[at] : 0;
  }

  const uint8_t* in_;
  size_t size_;
  size_t read_ = 0;
  uint32_t range_ = 0xFFFFFFFFu;
  uint32_t code_ = 0;
};

}  // namespace seqz
