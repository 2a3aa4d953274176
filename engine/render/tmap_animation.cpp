#include "engine/render/tmap_animation.h"

#include <algorithm>
#include <cstring>

#include "engine/render/render.h"

namespace {

constexpr uint16_t kAnimatedFlag = 0x01;
constexpr uint16_t kDueFlag = 0x08;
constexpr uint16_t kGroupAnimationFlag = 0x20;
// What a group step keeps of each member's flags: bit 3 (due) and the high byte go.
constexpr uint16_t kGroupStepKeeps = 0x00F7;

constexpr uint16_t kSizeRecord = 0xAF12;
constexpr uint16_t kFrameChunk = 0xF1FA;
constexpr uint16_t kDeltaFlc = 7;
constexpr uint16_t kByteRun = 15;
constexpr uint32_t kSizeRecordBytes = 12;
constexpr uint32_t kChunkHeaderBytes = 6;
// A frame chunk's data: the sub-chunk count and 8 bytes not read.
constexpr uint32_t kFrameDataBytes = 10;
constexpr int kHighResFrames = 30;
constexpr uint32_t kHighResSideLimit = 999;

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Reads of the chain, each refused when it would pass the end of the tmap's block.
class ChainReader {
 public:
  ChainReader(std::span<const uint8_t> bytes, uint64_t at) : bytes_(bytes), at_(at) {}
  bool Has(uint64_t count) const { return at_ <= bytes_.size() && count <= bytes_.size() - at_; }
  bool Byte(uint8_t& value) {
    return Take(1, [&](const uint8_t* p) { value = p[0]; });
  }
  bool Word(uint16_t& value) {
    return Take(2, [&](const uint8_t* p) { value = Read16(p); });
  }
  // `count` bytes in place, passed over.
  const uint8_t* Span(uint64_t count) {
    const uint8_t* start = nullptr;
    Take(count, [&](const uint8_t* p) { start = p; });
    return start;
  }
  uint64_t At() const { return at_; }

 private:
  template <typename Use>
  bool Take(uint64_t count, Use use) {
    if (!Has(count)) {
      return false;
    }
    use(bytes_.data() + at_);
    at_ += count;
    return true;
  }
  std::span<const uint8_t> bytes_;
  uint64_t at_;
};

// The pixels of the tmap, `index` counted from the first pixel: nothing is written past the
// last one.
class PixelWriter {
 public:
  explicit PixelWriter(const TmapFrameDecoder& decoder)
      : pixels_(decoder.tmap.data() + decoder.pixelOffset), count_(decoder.pixelCount) {}
  bool Holds(uint64_t index, uint64_t length) const {
    return index <= count_ && length <= count_ - index;
  }
  bool Fill(uint64_t index, uint64_t length, uint8_t value) {
    if (!Holds(index, length)) {
      return false;
    }
    std::memset(pixels_ + index, value, length);
    return true;
  }
  bool Copy(uint64_t index, const uint8_t* from, uint64_t length) {
    if (!Holds(index, length)) {
      return false;
    }
    std::memcpy(pixels_ + index, from, length);
    return true;
  }
  bool FillWords(uint64_t index, uint64_t words, uint16_t word) {
    if (!Holds(index, 2 * words)) {
      return false;
    }
    for (uint64_t w = 0; w < words; ++w) {
      pixels_[index + 2 * w] = static_cast<uint8_t>(word);
      pixels_[index + 2 * w + 1] = static_cast<uint8_t>(word >> 8);
    }
    return true;
  }

 private:
  uint8_t* pixels_;
  uint64_t count_;
};

// A count byte of a run or packet: positive counts as itself; 0 and below mean 256 - (c AND
// 0xFF), that is -c, and 256 for 0.
uint32_t NonPositiveCount(uint8_t c) { return 256u - c; }

// BYTE_RUN: `height` lines of `width` pixels from the first pixel, each line a skipped
// packet-count byte and runs (a repeated byte) or literal copies.
bool DecodeByteRun(const TmapFrameDecoder& decoder, ChainReader in) {
  PixelWriter out(decoder);
  for (uint64_t line = 0; line < decoder.height; ++line) {
    uint8_t packets = 0;
    if (!in.Byte(packets)) {
      return false;
    }
    const uint64_t lineStart = line * decoder.width;
    for (uint64_t x = 0; x < decoder.width;) {
      uint8_t c = 0;
      if (!in.Byte(c)) {
        return false;
      }
      const bool run = static_cast<int8_t>(c) > 0;
      const uint32_t length = run ? c : NonPositiveCount(c);
      // mend: a run past its line would spill into the next one (and past the last pixel).
      if (x + length > decoder.width) {
        return false;
      }
      if (run) {
        uint8_t value = 0;
        if (!in.Byte(value) || !out.Fill(lineStart + x, length, value)) {
          return false;
        }
      } else {
        const uint8_t* literal = in.Span(length);
        if (!literal || !out.Copy(lineStart + x, literal, length)) {
          return false;
        }
      }
      x += length;
    }
  }
  return true;
}

// The words before a DELTA_FLC line's packet count: line skips and the last-pixel store.
// False on damage; `packets` receives the count.
bool ReadLineOpening(const TmapFrameDecoder& decoder, ChainReader& in, PixelWriter& out,
                     uint64_t& lineStart, uint16_t& packets) {
  for (;;) {
    uint16_t word = 0;
    if (!in.Word(word)) {
      return false;
    }
    if ((word & 0xC000) == 0xC000) {
      lineStart += decoder.width * static_cast<uint64_t>(-static_cast<int16_t>(word));
      // mend: a skip below the last line would write outside the pixels.
      if (!out.Holds(lineStart, 0)) {
        return false;
      }
    } else if (word & 0x8000) {
      if (decoder.width == 0 ||
          !out.Fill(lineStart + decoder.width - 1, 1, static_cast<uint8_t>(word))) {
        return false;
      }
    } else {
      packets = word;
      return true;
    }
  }
}

// DELTA_FLC: a line count, then per line its opening words and packets of word copies or a
// repeated word, at column skips; lines step by `width`. `end` receives the position after
// the last byte read.
bool DecodeDeltaFlc(const TmapFrameDecoder& decoder, ChainReader in, uint64_t& end) {
  PixelWriter out(decoder);
  uint16_t lines = 0;
  if (!in.Word(lines)) {
    return false;
  }
  uint64_t lineStart = 0;
  for (uint32_t line = 0; line < lines; ++line) {
    uint16_t packets = 0;
    if (!ReadLineOpening(decoder, in, out, lineStart, packets)) {
      return false;
    }
    uint64_t x = 0;
    for (uint32_t p = 0; p < packets; ++p) {
      uint8_t skip = 0;
      uint8_t c = 0;
      if (!in.Byte(skip) || !in.Byte(c)) {
        return false;
      }
      x += skip;
      const bool copy = static_cast<int8_t>(c) > 0;
      const uint64_t words = copy ? c : NonPositiveCount(c);
      // mend: a packet past its line would spill into the next one (and past the last pixel).
      if (x + 2 * words > decoder.width) {
        return false;
      }
      if (copy) {
        const uint8_t* from = in.Span(2 * words);
        if (!from || !out.Copy(lineStart + x, from, 2 * words)) {
          return false;
        }
      } else {
        uint16_t word = 0;
        if (!in.Word(word) || !out.FillWords(lineStart + x, words, word)) {
          return false;
        }
      }
      x += 2 * words;
    }
    lineStart += decoder.width;
  }
  end = in.At();
  return true;
}

// After damage the chain has no position to go on from: the next step wraps to the first
// frame (and fast forward ends).
void RestartAfterDamage(TmapAnimRecord& record) {
  record.currentOffset = record.firstOffset;
  record.frameNumber =
      static_cast<uint16_t>(std::max<int16_t>(static_cast<int16_t>(record.frameCount), 0) + 1);
}

// The size records and the frame chunk at the record's current offset; false on damage.
bool DecodeNextFrame(std::span<uint8_t> tmap, TmapAnimRecord& record) {
  TmapFrameDecoder decoder{
      tmap, record.pixelOffset, uint64_t{record.width} * record.height, record.width, 0, 0};
  if (decoder.pixelOffset > tmap.size() || decoder.pixelCount > tmap.size() - decoder.pixelOffset) {
    return false;
  }
  ChainReader in(tmap, uint64_t{record.pixelOffset} + record.currentOffset);
  for (;;) {
    const uint8_t* header = in.Span(kChunkHeaderBytes);
    if (!header) {
      return false;
    }
    const uint16_t type = Read16(header + 4);
    if (type == kFrameChunk) {
      break;
    }
    // Only a size record's length is known: past any other record there is no place to read
    // the next one from, so the step stops there.
    const uint8_t* size =
        type == kSizeRecord ? in.Span(kSizeRecordBytes - kChunkHeaderBytes) : nullptr;
    if (!size) {
      return false;
    }
    decoder.width = Read16(size + 2);
    decoder.height = Read16(size + 4);
  }
  decoder.at = in.At();
  if (!DecodeTmapFrame(decoder)) {
    return false;
  }
  record.currentOffset = static_cast<uint32_t>(decoder.at - record.pixelOffset);
  return true;
}

void StepHighRes(TmapCache& cache, TmapAnimRecord& record) {
  uint8_t* tmap = cache.Data(record.tmapIndex);
  if (!tmap) {
    return;
  }
  const uint32_t width = Read16(tmap + 2);
  const uint32_t height = Read16(tmap + 4);
  if (width < 1 || width > kHighResSideLimit || height < 1 || height > kHighResSideLimit) {
    return;
  }
  const TmapSlotRecord& slot = cache.Slot(record.tmapIndex);
  const int frame = record.frameNumber - 1;
  // mend: only the assembled image has the frames' size, and only frames that were found
  // are copied (the count byte may promise more than the 30 a tmap can have).
  if (tmap != slot.actdatax || frame < 0 || frame >= kHighResFrames || !slot.frames[frame]) {
    return;
  }
  std::memcpy(tmap + kTmapHeaderBytes, slot.frames[frame], std::size_t{width} * height);
}

}  // namespace

bool DecodeTmapFrame(TmapFrameDecoder& decoder) {
  ChainReader in(decoder.tmap, decoder.at);
  uint16_t count = 0;
  if (!in.Word(count)) {
    return false;
  }
  uint64_t next = decoder.at + kFrameDataBytes;
  for (uint32_t k = 0; k < count; ++k) {
    ChainReader chunk(decoder.tmap, next);
    const uint8_t* header = chunk.Span(kChunkHeaderBytes);
    if (!header) {
      return false;
    }
    const uint32_t size = Read32(header);
    const uint16_t type = Read16(header + 4);
    // mend: a size that does not pass the chunk's own header, or ends past the block, leaves
    // no sub-chunk to go on with.
    const bool sized = type != kDeltaFlc;
    if (sized && (size < kChunkHeaderBytes || size > decoder.tmap.size() - next)) {
      return false;
    }
    if (type == kByteRun) {
      if (!DecodeByteRun(decoder, chunk)) {
        return false;
      }
    } else if (type == kDeltaFlc) {
      if (!DecodeDeltaFlc(decoder, chunk, next)) {
        return false;
      }
      continue;  // the next sub-chunk starts right after the last byte read
    }
    next += size;
  }
  decoder.at = next;
  return true;
}

TmapAnimationMode AnimationModeOf(const TmapCache& cache) {
  return {cache.HighResOn(), cache.PackedDataOn()};
}

void StepTmapAnimation(TmapCache& cache, TmapAnimRecord& record, TmapAnimationMode mode) {
  if (static_cast<int16_t>(record.frameNumber) > static_cast<int16_t>(record.frameCount)) {
    record.currentOffset = record.firstOffset;
    record.frameNumber = 1;
  }
  if (mode.highRes) {
    StepHighRes(cache, record);
  } else if (!mode.packedData && !DecodeNextFrame(cache.Bytes(record.tmapIndex), record)) {
    RestartAfterDamage(record);
    return;
  }
  ++record.frameNumber;
}

void AnimateTmaps(TmapCache& cache) {
  const TmapAnimationMode mode = AnimationModeOf(cache);
  // A tmap without an entry has no flags to step on.
  for (int i = cache.NextLoaded(0); i < kTmapCount; i = cache.NextLoaded(i)) {
    uint8_t* tmap = cache.Data(static_cast<uint16_t>(i));
    const uint16_t flags = tmap ? Read16(tmap) : 0;
    if (!(flags & kDueFlag)) {
      ++i;
      continue;
    }
    if (!(flags & kGroupAnimationFlag)) {
      TmapAnimRecord* record = (flags & kAnimatedFlag) ? cache.AnimRecord(i) : nullptr;
      if (record) {
        StepTmapAnimation(cache, *record, mode);
      }
      ++i;
      continue;
    }
    const uint16_t group = cache.GroupOf(static_cast<uint16_t>(i));
    int j = group;
    for (; j < kTmapCount && cache.GroupOf(static_cast<uint16_t>(j)) == group; ++j) {
      uint8_t* member = cache.Data(static_cast<uint16_t>(j));
      if (!member) {
        continue;
      }
      const uint16_t kept = Read16(member) & kGroupStepKeeps;
      member[0] = static_cast<uint8_t>(kept);
      member[1] = 0;
      TmapAnimRecord* record = (kept & kAnimatedFlag) ? cache.AnimRecord(j) : nullptr;
      if (record) {
        StepTmapAnimation(cache, *record, mode);
      }
    }
    // mend: a group value that does not lead back through i would start the walk again
    // at or before i for ever; the walk goes on after i at least.
    i = std::max(j, i + 1);
  }
}

void ResetTmapAnimation(TmapCache& cache, uint16_t tmap, bool fastForward) {
  const TmapAnimationMode mode = AnimationModeOf(cache);
  const uint16_t group = cache.GroupOf(tmap);
  for (int i = group; i < kTmapCount && cache.GroupOf(static_cast<uint16_t>(i)) == group; ++i) {
    const std::span<uint8_t> bytes = cache.Bytes(static_cast<uint16_t>(i));
    TmapAnimRecord* record = !bytes.empty() && (Read16(bytes.data()) & kAnimatedFlag)
                                 ? cache.AnimRecord(static_cast<uint16_t>(i))
                                 : nullptr;
    if (!record) {
      continue;
    }
    if (fastForward) {
      while (static_cast<int16_t>(record->frameNumber) <=
             static_cast<int16_t>(record->frameCount)) {
        StepTmapAnimation(cache, *record, mode);
      }
      continue;
    }
    // mend: the width x height pixels as unsigned sizes, and never past the tmap's bytes.
    const std::size_t pixels = std::min<std::size_t>(
        std::size_t{record->width} * record->height,
        bytes.size() > record->pixelOffset ? bytes.size() - record->pixelOffset : 0);
    std::memset(bytes.data() + std::min<std::size_t>(record->pixelOffset, bytes.size()), 0, pixels);
    record->currentOffset = record->firstOffset;
    record->frameNumber = 1;
  }
}

void AnimateTmaps() { AnimateTmaps(EngineTmapCache()); }
void ResetTmapAnimation(uint16_t tmap, bool fastForward) {
  ResetTmapAnimation(EngineTmapCache(), tmap, fastForward);
}
