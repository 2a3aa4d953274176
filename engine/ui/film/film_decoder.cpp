// The film frame's chunk decoders. Each reads through a cursor that refuses to pass the
// chunk's end and writes through row and column checks against the canvas.
#include "engine/ui/film/film_decoder.h"

#include <cstring>

namespace {

// Reads little-endian values from a byte span; a read past the end fails and the cursor
// stays failed.
class ByteCursor {
 public:
  explicit ByteCursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool Byte(uint8_t& out) {
    if (!Has(1)) {
      return false;
    }
    out = bytes_[at_++];
    return true;
  }
  bool Signed(int8_t& out) {
    uint8_t raw = 0;
    const bool ok = Byte(raw);
    out = static_cast<int8_t>(raw);
    return ok;
  }
  bool Word(uint16_t& out) {
    if (!Has(2)) {
      return false;
    }
    out = static_cast<uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += 2;
    return true;
  }
  bool Dword(uint32_t& out) {
    uint16_t low = 0, high = 0;
    if (!Has(4) || !Word(low) || !Word(high)) {
      return false;
    }
    out = low | uint32_t{high} << 16;
    return true;
  }
  // The next `count` bytes, or false when fewer are left.
  bool Take(std::size_t count, const uint8_t*& out) {
    if (!Has(count)) {
      return false;
    }
    out = bytes_.data() + at_;
    at_ += count;
    return true;
  }
  std::size_t Left() const { return bytes_.size() - at_; }

 private:
  bool Has(std::size_t count) const { return count <= bytes_.size() - at_; }
  std::span<const uint8_t> bytes_;
  std::size_t at_ = 0;
};

// The canvas's row `row` from column `column`, for `count` bytes; null when that leaves the
// canvas.
uint8_t* Span(const FilmCanvas& canvas, uint32_t row, uint32_t column, uint32_t count) {
  if (row >= canvas.height || column > canvas.width || count > canvas.width - column) {
    return nullptr;
  }
  return canvas.pixels + std::size_t{row} * canvas.width + column;
}

constexpr const char* kShort = "a chunk ends inside its data";
constexpr const char* kOutside = "a chunk writes outside the picture";

// Palette packets: a skip and a count (0 means 256) of 3-byte entries each; the entries
// start at 0 for every chunk.
const char* SetMoviePalette(ByteCursor in, uint8_t (&palette)[768]) {
  uint16_t packets = 0;
  if (!in.Word(packets)) {
    return kShort;
  }
  uint32_t entry = 0;
  for (uint16_t p = 0; p < packets; ++p) {
    uint8_t skip = 0, count = 0;
    const uint8_t* colours = nullptr;
    if (!in.Byte(skip) || !in.Byte(count)) {
      return kShort;
    }
    const uint32_t entries = count == 0 ? 256 : count;
    entry += skip;
    if (entry + entries > 256) {
      return "a palette chunk runs past entry 255";
    }
    if (!in.Take(entries * 3, colours)) {
      return kShort;
    }
    std::memcpy(palette + entry * 3, colours, entries * 3);
    entry += entries;
  }
  return nullptr;
}

// Line-packet word delta: skip words, a last-pixel word, then the packets of a line.
const char* DecodeWordDelta(ByteCursor in, const FilmCanvas& canvas) {
  uint16_t lines = 0;
  if (!in.Word(lines)) {
    return kShort;
  }
  uint32_t row = 0;
  for (uint16_t line = 0; line < lines; ++line, ++row) {
    uint16_t word = 0;
    for (;;) {
      if (!in.Word(word)) {
        return kShort;
      }
      if ((word & 0xC000) == 0xC000) {
        row += static_cast<uint32_t>(-static_cast<int16_t>(word));
      } else if ((word & 0xC000) == 0x8000) {
        uint8_t* last = Span(canvas, row, canvas.width - 1u, 1);
        if (canvas.width == 0 || last == nullptr) {
          return kOutside;
        }
        *last = static_cast<uint8_t>(word & 0xFF);
      } else {
        break;
      }
    }
    uint32_t column = 0;
    for (uint16_t packet = 0; packet < word; ++packet) {
      uint8_t skip = 0;
      int8_t count = 0;
      if (!in.Byte(skip) || !in.Signed(count)) {
        return kShort;
      }
      column += skip;
      const uint32_t pairs = static_cast<uint32_t>(count < 0 ? -count : count);
      uint8_t* out = Span(canvas, row, column, pairs * 2);
      const uint8_t* source = nullptr;
      if (count != 0 && out == nullptr) {
        return kOutside;
      }
      if (count > 0) {
        if (!in.Take(pairs * 2, source)) {
          return kShort;
        }
        std::memcpy(out, source, pairs * 2);
      } else if (count < 0) {
        if (!in.Take(2, source)) {
          return kShort;
        }
        for (uint32_t i = 0; i < pairs; ++i) {
          out[2 * i] = source[0];
          out[2 * i + 1] = source[1];
        }
      }
      column += pairs * 2;
    }
  }
  return nullptr;
}

// Line-packet byte delta: a first row and a line count, then per line its packets.
const char* DecodeByteDelta(ByteCursor in, const FilmCanvas& canvas) {
  uint16_t first = 0, lines = 0;
  if (!in.Word(first) || !in.Word(lines)) {
    return kShort;
  }
  for (uint32_t row = first; row < uint32_t{first} + lines; ++row) {
    uint8_t packets = 0;
    if (!in.Byte(packets)) {
      return kShort;
    }
    uint32_t column = 0;
    for (uint8_t packet = 0; packet < packets; ++packet) {
      uint8_t skip = 0;
      int8_t count = 0;
      if (!in.Byte(skip) || !in.Signed(count)) {
        return kShort;
      }
      column += skip;
      const uint32_t bytes = static_cast<uint32_t>(count < 0 ? -count : count);
      uint8_t* out = Span(canvas, row, column, bytes);
      const uint8_t* source = nullptr;
      if (bytes != 0 && out == nullptr) {
        return kOutside;
      }
      if (bytes != 0 && !in.Take(count > 0 ? bytes : 1, source)) {
        return kShort;
      }
      if (count > 0) {
        std::memcpy(out, source, bytes);
      } else if (count < 0) {
        std::memset(out, source[0], bytes);
      }
      column += bytes;
    }
  }
  return nullptr;
}

// Run-length coded full picture: per row an unused packet count, then signed counts until
// the row is full (negative: literals, positive: one byte repeated).
const char* DecodeByteRun(ByteCursor in, const FilmCanvas& canvas) {
  for (uint32_t row = 0; row < canvas.height; ++row) {
    uint8_t unused = 0;
    if (!in.Byte(unused)) {
      return kShort;
    }
    for (uint32_t column = 0; column < canvas.width;) {
      int8_t count = 0;
      const uint8_t* source = nullptr;
      if (!in.Signed(count)) {
        return kShort;
      }
      const uint32_t bytes = static_cast<uint32_t>(count < 0 ? -count : count);
      uint8_t* out = Span(canvas, row, column, bytes);
      if (out == nullptr) {
        return kOutside;
      }
      if (bytes != 0 && !in.Take(count < 0 ? bytes : 1, source)) {
        return kShort;
      }
      if (count < 0) {
        std::memcpy(out, source, bytes);
      } else if (count > 0) {
        std::memset(out, source[0], bytes);
      }
      column += bytes;
    }
  }
  return nullptr;
}

const char* DecodeCopy(ByteCursor in, const FilmCanvas& canvas) {
  const std::size_t bytes = std::size_t{canvas.width} * canvas.height;
  const uint8_t* source = nullptr;
  if (!in.Take(bytes, source)) {
    return kShort;
  }
  std::memcpy(canvas.pixels, source, bytes);
  return nullptr;
}

const char* DecodeChunk(uint16_t type, ByteCursor data, const FilmCanvas& canvas,
                        uint8_t (&palette)[768], FilmFrameResult& result) {
  switch (type) {
    case kFilmColour256:
    case kFilmColour64:
      result.paletteChanged = true;
      return SetMoviePalette(data, palette);
    case kFilmWordDelta:
      return DecodeWordDelta(data, canvas);
    case kFilmByteDelta:
      return DecodeByteDelta(data, canvas);
    case kFilmBlack:
      std::memset(canvas.pixels, 0, std::size_t{canvas.width} * canvas.height);
      return nullptr;
    case kFilmByteRun:
      return DecodeByteRun(data, canvas);
    case kFilmCopy:
      return DecodeCopy(data, canvas);
    default:
      return nullptr;
  }
}

}  // namespace

FilmFrameResult DecodeFilmChunks(std::span<const uint8_t> body, uint16_t chunkCount,
                                 const FilmCanvas& canvas, uint8_t (&palette)[768]) {
  FilmFrameResult result;
  ByteCursor in(body);
  for (uint16_t chunk = 0; chunk < chunkCount && result.damage == nullptr; ++chunk) {
    uint32_t size = 0;
    uint16_t type = 0;
    const uint8_t* data = nullptr;
    if (!in.Dword(size) || !in.Word(type)) {
      result.damage = "a chunk header lies past the frame's end";
    } else if (size < kFilmChunkHeaderBytes || size - kFilmChunkHeaderBytes > in.Left()) {
      result.damage = "a chunk's size does not fit its frame";
    } else {
      // Every chunk is skipped by its size, whatever its decoder read.
      in.Take(size - kFilmChunkHeaderBytes, data);
      result.damage = DecodeChunk(type, ByteCursor({data, size - kFilmChunkHeaderBytes}), canvas,
                                  palette, result);
    }
  }
  return result;
}
