/*
 * Encodes images as FLC records for the frame chains of animated tmaps. Put writes the
 * little-endian integers all the builders use. ByteRunData and DeltaFlcData build sub-chunk
 * payloads line by line, and FlcSubChunk and FlcFrame wrap payloads in their headers.
 * AnimationChain joins a size record and one frame per image, the first as BYTE_RUN and each later
 * one as DELTA_FLC against the image before it.
 */
#include "tests/support/tmap_frame_chain.h"

#include <algorithm>
#include <cstddef>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kSizeRecord = 0xAF12;
constexpr uint16_t kFrameChunk = 0xF1FA;
constexpr uint16_t kDeltaFlc = 7;
constexpr uint16_t kByteRun = 15;
constexpr std::size_t kLongestRun = 127;
constexpr std::size_t kLongestLiteral = 128;
// A packet's column skip is one byte; words keep it even.
constexpr std::size_t kLongestSkip = 254;

// Writes the lowest byte first: Put(out, 0xAF12, 2) appends 0x12, then 0xAF.
void Put(Bytes& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

// Length of the run of equal bytes starting at `at`: at least 1, and capped at 127 and at the
// row's end.
std::size_t RunAt(const uint8_t* row, std::size_t at, std::size_t width) {
  std::size_t run = 1;
  while (at + run < width && run < kLongestRun && row[at + run] == row[at]) {
    ++run;
  }
  return run;
}

// One BYTE_RUN line: its packets after the packet-count byte.
void PutByteRunLine(Bytes& out, const uint8_t* row, std::size_t width) {
  // The packet-count byte is reserved here and patched once the line's packets have been counted.
  const std::size_t countAt = out.size();
  out.push_back(0);
  uint8_t packets = 0;
  for (std::size_t x = 0; x < width; ++packets) {
    const std::size_t run = RunAt(row, x, width);
    // Runs of 3 or more equal bytes become a count and a byte. Shorter ones join a literal, which
    // stops before the next run of 3 or at 128 bytes.
    if (run >= 3) {
      out.push_back(static_cast<uint8_t>(run));
      out.push_back(row[x]);
      x += run;
      continue;
    }
    std::size_t literal = 0;
    while (x + literal < width && literal < kLongestLiteral && RunAt(row, x + literal, width) < 3) {
      ++literal;
    }
    // A literal's count byte is 256 - length: 5 bytes give 251 and 128 bytes give 128, so both
    // read back as c <= 0 when taken as signed.
    out.push_back(static_cast<uint8_t>(256 - literal));
    out.insert(out.end(), row + x, row + x + literal);
    x += literal;
  }
  out[countAt] = packets;
}

bool WordDiffers(const uint8_t* before, const uint8_t* after, std::size_t x) {
  return before[x] != after[x] || before[x + 1] != after[x + 1];
}

// The packets of one changed DELTA_FLC line: copies of the changed words.
void PutDeltaPackets(Bytes& out, const uint8_t* before, const uint8_t* after, std::size_t even) {
  const std::size_t countAt = out.size();
  Put(out, 0, 2);
  uint16_t packets = 0;
  for (std::size_t position = 0;; ++packets) {
    std::size_t start = position;
    // Scans whole words from the current position to the next changed word; if none is left, the
    // line is done.
    while (start < even && !WordDiffers(before, after, start)) {
      start += 2;
    }
    if (start >= even) {
      break;
    }
    std::size_t end = start;
    // The skip byte holds at most 254. A longer gap therefore emits a packet that copies the
    // unchanged word at position + 254. A gap of 300 bytes gives skip 254 and one word, and the
    // next scan starts 256 bytes past the old position with 44 bytes of gap left.
    if (start - position > kLongestSkip) {
      // A copy of one unchanged word carries a long skip on.
      start = position + kLongestSkip;
      end = start + 2;
    } else {
      // Copies stop at 254 bytes, that is 127 words, so the count byte stays positive when read as
      // signed.
      while (end < even && end - start < 2 * kLongestRun && WordDiffers(before, after, end)) {
        end += 2;
      }
    }
    out.push_back(static_cast<uint8_t>(start - position));
    out.push_back(static_cast<uint8_t>((end - start) / 2));
    out.insert(out.end(), after + start, after + end);
    position = end;
  }
  out[countAt] = static_cast<uint8_t>(packets);
  out[countAt + 1] = static_cast<uint8_t>(packets >> 8);
}

}  // namespace

Bytes FlcSubChunk(uint16_t type, const Bytes& data, uint32_t sizeOverride) {
  Bytes out;
  // The size counts the 6-byte header: 10 data bytes give 16.
  Put(out, sizeOverride != 0 ? sizeOverride : static_cast<uint32_t>(data.size() + 6), 4);
  Put(out, type, 2);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes FlcFrame(const std::vector<Bytes>& subChunks) {
  // The frame header is 16 bytes: the size, the type, the sub-chunk count and 8 unused bytes.
  std::size_t size = 16;
  for (const Bytes& sub : subChunks) {
    size += sub.size();
  }
  Bytes out;
  Put(out, static_cast<uint32_t>(size), 4);
  Put(out, kFrameChunk, 2);
  Put(out, static_cast<uint32_t>(subChunks.size()), 2);
  out.resize(out.size() + 8, 0);
  for (const Bytes& sub : subChunks) {
    out.insert(out.end(), sub.begin(), sub.end());
  }
  return out;
}

Bytes FlcSizeRecord(uint16_t width, uint16_t height) {
  Bytes out;
  Put(out, 12, 4);
  Put(out, kSizeRecord, 2);
  Put(out, 0, 2);
  Put(out, width, 2);
  Put(out, height, 2);
  return out;
}

Bytes ByteRunData(const Bytes& pixels, uint16_t width, uint16_t height) {
  Bytes out;
  for (std::size_t y = 0; y < height; ++y) {
    PutByteRunLine(out, pixels.data() + y * width, width);
  }
  return out;
}

Bytes DeltaFlcData(const Bytes& before, const Bytes& after, uint16_t width, uint16_t height) {
  Bytes out;
  Put(out, 0, 2);
  uint16_t lines = 0;
  std::size_t skipped = 0;
  // Whole words cover the width rounded down to even. Width 5 gives 4, leaving column 4 to the
  // last-pixel word.
  const std::size_t even = width & ~std::size_t{1};
  for (std::size_t y = 0; y < height; ++y) {
    const uint8_t* was = before.data() + y * width;
    const uint8_t* now = after.data() + y * width;
    if (std::equal(was, was + width, now)) {
      ++skipped;
      continue;
    }
    if (skipped != 0) {
      // Pending skipped lines go out as 0x10000 - n, that is -n as a u16. Three lines give 0xFFFD,
      // whose top bits 0xC000 are set.
      Put(out, static_cast<uint16_t>(0x10000 - skipped), 2);
      skipped = 0;
    }
    // For an odd width, a changed last pixel is sent as 0x8000 | pixel ahead of the line's
    // packets.
    if (width != even && was[even] != now[even]) {
      Put(out, 0x8000u | now[even], 2);
    }
    PutDeltaPackets(out, was, now, even);
    ++lines;
  }
  // Only lines that changed are counted; the reserved first word receives the count in
  // little-endian order.
  out[0] = static_cast<uint8_t>(lines);
  out[1] = static_cast<uint8_t>(lines >> 8);
  return out;
}

Bytes AnimationChain(const std::vector<Bytes>& frames, uint16_t width, uint16_t height) {
  Bytes chain = FlcSizeRecord(width, height);
  for (std::size_t f = 0; f < frames.size(); ++f) {
    // The first frame is coded whole, and each later frame only as its differences from the frame
    // before.
    const Bytes data = f == 0 ? ByteRunData(frames[f], width, height)
                              : DeltaFlcData(frames[f - 1], frames[f], width, height);
    const Bytes frame = FlcFrame({FlcSubChunk(f == 0 ? kByteRun : kDeltaFlc, data)});
    chain.insert(chain.end(), frame.begin(), frame.end());
  }
  return chain;
}
