#pragma once
// FLIC films as the film player reads them: a 12-byte header (size, type, frame count,
// width, height), then frames of chunks. The chunk builders encode pictures the way the
// published format does (byte runs, byte and word line deltas, raw copies, black, palette
// packets), so a test can draw pictures, encode them and compare what the player decodes.
#include <cstdint>
#include <string>
#include <vector>

struct FlicChunk {
  uint16_t type;
  std::vector<uint8_t> data;
};

// A picture of `width` x `height` palette indices, rows back to back.
struct FlicPicture {
  uint16_t width;
  uint16_t height;
  std::vector<uint8_t> pixels;
};

// One palette packet: skip `skip` entries, then set `rgb.size() / 3` entries (256 written as
// a count byte of 0).
struct FlicPalettePacket {
  uint8_t skip;
  std::vector<uint8_t> rgb;
};

FlicChunk FlicPaletteChunk(const std::vector<FlicPalettePacket>& packets, uint16_t type = 11);
// The whole 256-entry palette in one packet.
FlicChunk FlicFullPaletteChunk(const std::vector<uint8_t>& palette, uint16_t type = 11);
FlicChunk FlicByteRunChunk(const FlicPicture& picture);
FlicChunk FlicCopyChunk(const FlicPicture& picture);
FlicChunk FlicBlackChunk();
// The rows of `after` that differ from `before`, as byte packets (type 12).
FlicChunk FlicByteDeltaChunk(const FlicPicture& before, const FlicPicture& after);
// The same as pixel-pair packets (type 7): unchanged rows skipped, an odd width's last
// pixel stored by its own word.
FlicChunk FlicWordDeltaChunk(const FlicPicture& before, const FlicPicture& after);

class FlicWriter {
 public:
  FlicWriter(uint16_t width, uint16_t height) : width_(width), height_(height) {}
  // A normal frame (type 0xF1FA) holding `chunks`.
  FlicWriter& Frame(const std::vector<FlicChunk>& chunks);
  // A frame of any type and chunk count with the body as given (damaged films, prefix
  // frames).
  FlicWriter& RawFrame(uint16_t type, uint16_t chunkCount, const std::vector<uint8_t>& body);
  // The header's frame count instead of the frames written.
  FlicWriter& FrameCount(uint16_t count);
  std::vector<uint8_t> Bytes() const;
  // Writes the film at `path` (folders created).
  void WriteTo(const std::string& path) const;

 private:
  uint16_t width_;
  uint16_t height_;
  int frames_ = 0;
  int frameCount_ = -1;
  std::vector<uint8_t> body_;
};
