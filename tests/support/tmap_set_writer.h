#pragma once
// Texture-map sets (TMAPS<set>-0.DAT and .TAB): the world's thing images. Each tmap is a
// 6-byte header (u16 flags, whose high byte is the sprite kind; u16 width; u16 height), its
// pixels row by row (colour 0 transparent), the animation's frame count and 5 more bytes,
// then an animated tmap's frame records, stored RNC-packed or plain in the DAT. The TAB holds 10
// bytes per tmap (u32 unpacked size, u32 DAT offset, u16 group) and one entry more, whose offset
// ends the last tmap.
#include <cstdint>
#include <string>
#include <vector>

struct TmapImage {
  uint16_t flags = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<uint8_t> pixels;  // width x height
  uint8_t frameCount = 0;
  std::vector<uint8_t> chain;  // an animated tmap's frame records (tmap_frame_chain.h)
};

// The unpacked bytes of one tmap.
std::vector<uint8_t> TmapBytes(const TmapImage& image);

class TmapSetWriter {
 public:
  // `method` 1 or 2 packs the tmap with RNC unless that makes it larger, 0 stores it plain;
  // `group` is the first tmap of its group (the tmap itself for a group of one). Its index.
  int Add(const TmapImage& image, uint16_t group, int method = 1);
  // A tmap stored as the given bytes (a packed block made or damaged by the caller) whose
  // TAB entry names `unpackedSize`. Its index.
  int AddStored(const std::vector<uint8_t>& stored, uint32_t unpackedSize, uint16_t group);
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

// A tmap whose pixels tell it apart from every other: w x h bytes derived from `index`.
TmapImage PatternTmap(int index, uint16_t width, uint16_t height, uint16_t flags = 0,
                      uint8_t frameCount = 0);

// A whole 504-tmap set; a group starts at each index of `groupStarts` (and at 0) and runs
// to the next start. Tmap i is PatternTmap(i, 2 + i % 5, 2 + i % 3) unless `image` gives it.
TmapSetWriter GroupedTmapSet(const std::vector<int>& groupStarts, int method = 1,
                             TmapImage (*image)(int index) = nullptr);

// Overwrites entry `index` of a TAB (edge cases and damage).
void PutTabEntry(std::vector<uint8_t>& tab, int index, uint32_t unpacked, uint32_t offset,
                 uint16_t group);

// Writes `dat` as <gameFolder>/<subFolder>/TMAPS<set>-0.DAT (all in lower case when asked):
// the path written.
std::string WriteTmapDat(const std::string& gameFolder, const std::string& subFolder, int set,
                         const std::vector<uint8_t>& dat, bool lowerCase = false);

// Writes set `set` of `writer` into the game tree at `root` as the game lays it out: the DAT
// as GLOAMRE/CDATA/TMAPS<set>-0.DAT, the TAB RNC-packed as CD_Files/DATA/TMAPS<set>-0.TAB.
void WriteTmapSetFiles(const std::string& root, int set, const TmapSetWriter& writer);

// The high-resolution frame file of a tmap under the high-resolution folder:
// <folder>/TMAPS/TMAPS2-<mapType>-<tmap, 3 digits>-<frame, 2 digits>.data.
std::string HighResFramePath(const std::string& folder, int mapType, int tmap, int frame);
// Writes `count` frame files of 16 x w x h bytes (frame j filled with j + 1 + tmap); the
// last one `shortBy` bytes short.
void WriteHighResFrames(const std::string& folder, int mapType, int tmap, int width, int height,
                        int count, int shortBy = 0);
