/*
 * Builds FLIC film bytes for the player tests. The free functions encode pictures and palettes
 * into typed chunks. FlicWriter wraps lists of chunks into frames, appending each to one body
 * buffer, and Bytes() puts the 12-byte file header in front. Every multi-byte field goes out low
 * byte first through Put16 and Put32. The header's frame count is the number of frames appended
 * unless FrameCount overrides it, and Bytes() can be called any number of times.
 */
#include "tests/support/flic_writer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kFileType = 0xAF12;
constexpr uint16_t kNormalFrame = 0xF1FA;
// Upper bound on any run, literal or delta packet length, which keeps a negated literal length
// within -1..-127 of a signed byte.
constexpr int kLongestPacket = 127;

// Writes the low 16 bits of value, low byte first; any higher bits are dropped.
void Put16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}
// Low half first, so Put32(0x12345678) gives the bytes 78 56 34 12.
void Put32(Bytes& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Rows lie width bytes apart with no padding; the caller keeps row below the picture's height.
const uint8_t* Row(const FlicPicture& picture, int row) {
  return picture.pixels.data() + static_cast<std::size_t>(row) * picture.width;
}

// How many bytes from `at` repeat `row[at]` (at most `limit`).
int RunLength(const uint8_t* row, int at, int end, int limit) {
  // Starts at 1 because row[at] itself counts; the result never passes limit or end.
  int n = 1;
  while (at + n < end && n < limit && row[at + n] == row[at]) {
    ++n;
  }
  return n;
}

// Byte run coding of one row: repeats of 3 or more as positive counts, literals negative.
void EncodeRunRow(Bytes& out, const uint8_t* row, int width) {
  out.push_back(0);  // the packet count the player does not read
  // For the row 5 5 5 5 1 2 this emits 4,5 for the run of four 5s, then 0xFE,1,2 for two literals,
  // the literal stopping at the row's end.
  for (int x = 0; x < width;) {
    const int run = RunLength(row, x, width, kLongestPacket);
    if (run >= 3) {
      out.push_back(static_cast<uint8_t>(run));
      out.push_back(row[x]);
      x += run;
      continue;
    }
    int literal = 0;
    // A literal grows until the bytes ahead would start a run of three, so pairs of repeats stay
    // inside literals.
    while (x + literal < width && literal < kLongestPacket &&
           RunLength(row, x + literal, width, 3) < 3) {
      ++literal;
    }
    // Keeps x advancing by at least one byte.
    literal = std::max(literal, 1);
    // The cast stores the negated length in two's complement, so 2 becomes 0xFE.
    out.push_back(static_cast<uint8_t>(-literal));
    out.insert(out.end(), row + x, row + x + literal);
    x += literal;
  }
}

// The changed stretches of a row as [begin, end) byte ranges, `step` aligned.
std::vector<std::pair<int, int>> ChangedStretches(const uint8_t* before, const uint8_t* after,
                                                  int width, int step) {
  std::vector<std::pair<int, int>> stretches;
  // A trailing remainder shorter than step is never compared, so with step 2 an odd width's last
  // byte is left to the caller.
  for (int x = 0; x + step <= width; x += step) {
    if (!std::equal(after + x, after + x + step, before + x)) {
      // Adjacent changed steps merge: with step 2, changes in bytes 0 and 3 give the single
      // stretch [0, 4).
      if (!stretches.empty() && stretches.back().second == x) {
        stretches.back().second = x + step;
      } else {
        stretches.emplace_back(x, x + step);
      }
    }
  }
  return stretches;
}

// Packets of one row for a delta: a skip byte (an empty packet carries a skip above 255) and
// a count of literal units; `unit` 1 byte or 2 for a pixel pair.
int EncodeDeltaPackets(Bytes& out, const uint8_t* before, const uint8_t* after, int width,
                       int unit) {
  int packets = 0;
  int column = 0;
  for (const auto& [begin, end] : ChangedStretches(before, after, width, unit)) {
    // The skip counts bytes from the end of the previous stretch, even when unit is 2.
    int skip = begin - column;
    // A gap of 600 bytes gives two empty packets (skip 255, count 0), then the stretch's first
    // packet carries the remaining 90.
    while (skip > 255) {
      out.push_back(255);
      out.push_back(0);
      ++packets;
      skip -= 255;
    }
    for (int x = begin; x < end;) {
      // Stretches are unit aligned, so the division is exact; a long stretch splits into packets
      // of at most 127 units, and only the first carries the skip.
      const int units = std::min((end - x) / unit, kLongestPacket);
      out.push_back(static_cast<uint8_t>(x == begin ? skip : 0));
      out.push_back(static_cast<uint8_t>(units));
      out.insert(out.end(), after + x, after + x + units * unit);
      ++packets;
      x += units * unit;
    }
    column = end;
  }
  // The count includes the empty skip packets, since the caller writes it ahead of all of them.
  return packets;
}

FlicChunk Chunk(uint16_t type, Bytes data) { return {type, std::move(data)}; }

}  // namespace

FlicChunk FlicPaletteChunk(const std::vector<FlicPalettePacket>& packets, uint16_t type) {
  Bytes data;
  // A 16-bit packet count, then for each packet a skip byte, an entry-count byte and the RGB
  // triples.
  Put16(data, static_cast<uint32_t>(packets.size()));
  for (const FlicPalettePacket& packet : packets) {
    data.push_back(packet.skip);
    data.push_back(static_cast<uint8_t>(packet.rgb.size() / 3));  // 256 wraps to 0
    data.insert(data.end(), packet.rgb.begin(), packet.rgb.end());
  }
  return Chunk(type, std::move(data));
}

FlicChunk FlicFullPaletteChunk(const std::vector<uint8_t>& palette, uint16_t type) {
  return FlicPaletteChunk({{0, palette}}, type);
}

FlicChunk FlicByteRunChunk(const FlicPicture& picture) {
  Bytes data;
  // Rows are coded one at a time, so no run crosses from one row into the next.
  for (int row = 0; row < picture.height; ++row) {
    EncodeRunRow(data, Row(picture, row), picture.width);
  }
  return Chunk(15, std::move(data));
}

FlicChunk FlicCopyChunk(const FlicPicture& picture) { return Chunk(16, picture.pixels); }

FlicChunk FlicBlackChunk() { return Chunk(13, {}); }

FlicChunk FlicByteDeltaChunk(const FlicPicture& before, const FlicPicture& after) {
  // first starts past the end and last before the start, so identical pictures leave last at -1
  // and the row loop below runs zero times.
  int first = after.height, last = -1;
  for (int row = 0; row < after.height; ++row) {
    if (!std::equal(Row(after, row), Row(after, row) + after.width, Row(before, row))) {
      first = std::min(first, row);
      last = row;
    }
  }
  Bytes data;
  // The header holds the first changed row and the number of rows through the last changed one;
  // both are 0 when nothing changed.
  Put16(data, last < 0 ? 0 : static_cast<uint32_t>(first));
  Put16(data, last < 0 ? 0 : static_cast<uint32_t>(last - first + 1));
  // Unchanged rows between the first and last changed rows still get a count byte of 0.
  for (int row = first; row <= last; ++row) {
    Bytes packets;
    const int count =
        EncodeDeltaPackets(packets, Row(before, row), Row(after, row), after.width, 1);
    data.push_back(static_cast<uint8_t>(count));
    data.insert(data.end(), packets.begin(), packets.end());
  }
  return Chunk(12, std::move(data));
}

FlicChunk FlicWordDeltaChunk(const FlicPicture& before, const FlicPicture& after) {
  Bytes lines;
  int lineCount = 0, skipped = 0;
  // Packets cover only the even part of each row; an odd width's last pixel travels in a word of
  // its own.
  const int even = after.width & ~1;
  for (int row = 0; row < after.height; ++row) {
    const uint8_t* was = Row(before, row);
    const uint8_t* now = Row(after, row);
    if (std::equal(now, now + after.width, was)) {
      ++skipped;
      continue;
    }
    // Unchanged rows are written as one negative word before the next changed row, so 3 skipped
    // rows give 0xFFFD; unchanged rows after the last changed one write nothing.
    if (skipped > 0) {
      Put16(lines, static_cast<uint16_t>(-skipped));
      skipped = 0;
    }
    if (even != after.width && was[even] != now[even]) {
      // The top bit marks the word as carrying the last pixel; it is written only when that pixel
      // changed.
      Put16(lines, 0x8000u | now[even]);
    }
    Bytes packets;
    const int count = EncodeDeltaPackets(packets, was, now, even, 2);
    Put16(lines, static_cast<uint32_t>(count));
    lines.insert(lines.end(), packets.begin(), packets.end());
    ++lineCount;
  }
  Bytes data;
  // lineCount counts only the rows that got a packet-count word, not the skip words.
  Put16(data, static_cast<uint32_t>(lineCount));
  data.insert(data.end(), lines.begin(), lines.end());
  return Chunk(7, std::move(data));
}

FlicWriter& FlicWriter::Frame(const std::vector<FlicChunk>& chunks) {
  std::vector<uint8_t> body;
  for (const FlicChunk& chunk : chunks) {
    // A chunk's size covers its 6-byte header of size and type, plus the data.
    Put32(body, static_cast<uint32_t>(chunk.data.size() + 6));
    Put16(body, chunk.type);
    body.insert(body.end(), chunk.data.begin(), chunk.data.end());
  }
  return RawFrame(kNormalFrame, static_cast<uint16_t>(chunks.size()), body);
}

FlicWriter& FlicWriter::RawFrame(uint16_t type, uint16_t chunkCount,
                                 const std::vector<uint8_t>& body) {
  // The 16-byte frame header is size, type and chunk count, then 8 zero bytes, and the size
  // includes it.
  Put32(body_, static_cast<uint32_t>(body.size() + 16));
  Put16(body_, type);
  Put16(body_, chunkCount);
  body_.insert(body_.end(), 8, 0);
  body_.insert(body_.end(), body.begin(), body.end());
  // Counts every frame appended, raw or normal, for the header's default frame count.
  ++frames_;
  return *this;
}

FlicWriter& FlicWriter::FrameCount(uint16_t count) {
  frameCount_ = count;
  return *this;
}

std::vector<uint8_t> FlicWriter::Bytes() const {
  std::vector<uint8_t> out;
  Put32(out, static_cast<uint32_t>(body_.size() + 12));
  Put16(out, kFileType);
  // frameCount_ stays -1 until FrameCount sets it; until then the header reports the frames
  // actually appended.
  Put16(out, static_cast<uint32_t>(frameCount_ >= 0 ? frameCount_ : frames_));
  Put16(out, width_);
  Put16(out, height_);
  out.insert(out.end(), body_.begin(), body_.end());
  return out;
}

void FlicWriter::WriteTo(const std::string& path) const {
  const std::filesystem::path file(path);
  // Creates missing parent folders; a bare file name has no parent and lands in the working
  // folder.
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path());
  }
  const std::vector<uint8_t> bytes = Bytes();
  // Binary mode, truncating any existing file, so the bytes go out as built.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}
