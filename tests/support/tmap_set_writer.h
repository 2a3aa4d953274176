#pragma once
// Texture-map sets (TMAPS<set>-0.DAT and .TAB): the world's thing images. Each tmap is a
// 6-byte header (u16 flags, whose high byte is the sprite kind; u16 width; u16 height), its
// pixels row by row (colour 0 transparent), the animation's frame count and 5 more bytes,
// stored RNC-packed or plain in the DAT. The TAB holds 10 bytes per tmap (u32 unpacked
// size, u32 DAT offset, u16 group) and one entry more, whose offset ends the last tmap.
#include <cstdint>
#include <vector>

struct TmapImage {
  uint16_t flags = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<uint8_t> pixels;  // width x height
  uint8_t frameCount = 0;
};

// The unpacked bytes of one tmap.
std::vector<uint8_t> TmapBytes(const TmapImage& image);

class TmapSetWriter {
 public:
  // `method` 1 or 2 packs the tmap with RNC unless that makes it larger, 0 stores it plain;
  // `group` is the first tmap of its group (the tmap itself for a group of one). Its index.
  int Add(const TmapImage& image, uint16_t group, int method = 1);
  int Count() const { return static_cast<int>(sizes_.size()); }

  // Count() + 1 entries; the last one holds the DAT's size and its own index as group.
  std::vector<uint8_t> Tab() const;
  std::vector<uint8_t> Dat() const { return dat_; }

 private:
  std::vector<uint32_t> sizes_;
  std::vector<uint32_t> offsets_;
  std::vector<uint16_t> groups_;
  std::vector<uint8_t> dat_;
};
