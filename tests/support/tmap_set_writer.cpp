/*
 * Builds tmap set files for tests and writes them where the game looks for them. TmapBytes lays
 * out one tmap. TmapSetWriter appends each tmap's stored bytes to the DAT and keeps parallel size,
 * offset and group arrays, from which Tab builds the table. GroupedTmapSet fills a whole 504-tmap
 * set. The write functions put the DAT, the packed TAB and the high-resolution frame files into a
 * folder tree, creating folders as needed.
 */
#include "tests/support/tmap_set_writer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/rnc_pack.h"

namespace {

void PutLittle(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

}  // namespace

std::vector<uint8_t> TmapBytes(const TmapImage& image) {
  std::vector<uint8_t> bytes;
  PutLittle(bytes, image.flags, 2);
  PutLittle(bytes, image.width, 2);
  PutLittle(bytes, image.height, 2);
  bytes.insert(bytes.end(), image.pixels.begin(), image.pixels.end());
  // Resizing to 6 + w * h pads short pixel data with zeros and cuts long data. The frame-count
  // byte thus always lands right after w * h pixels: a 3 x 2 tmap puts it at byte 12.
  bytes.resize(6 + std::size_t{image.width} * image.height, 0);
  bytes.push_back(image.frameCount);
  bytes.resize(bytes.size() + 5, 0);
  bytes.insert(bytes.end(), image.chain.begin(), image.chain.end());
  return bytes;
}

int TmapSetWriter::Add(const TmapImage& image, uint16_t group, int method) {
  const std::vector<uint8_t> plain = TmapBytes(image);
  std::vector<uint8_t> stored = plain;
  if (method != 0) {
    // The cache reads a tmap packed into a block sized for its unpacked bytes, so a packed
    // form larger than the plain one could not be read.
    std::vector<uint8_t> packed = RncPack(method, plain);
    if (packed.size() <= plain.size()) {
      stored = std::move(packed);
    }
  }
  // The TAB entry names the plain size, whichever form was stored.
  return AddStored(stored, static_cast<uint32_t>(plain.size()), group);
}

int TmapSetWriter::AddStored(const std::vector<uint8_t>& stored, uint32_t unpackedSize,
                             uint16_t group) {
  sizes_.push_back(unpackedSize);
  // The offset is the DAT's length before the append, so each tmap starts where the previous one
  // ends.
  offsets_.push_back(static_cast<uint32_t>(dat_.size()));
  groups_.push_back(group);
  dat_.insert(dat_.end(), stored.begin(), stored.end());
  return Count() - 1;
}

std::vector<uint8_t> TmapSetWriter::Tab() const {
  std::vector<uint8_t> tab;
  for (std::size_t i = 0; i < sizes_.size(); ++i) {
    PutLittle(tab, sizes_[i], 4);
    PutLittle(tab, offsets_[i], 4);
    PutLittle(tab, groups_[i], 2);
  }
  // Closing entry: size 0, offset equal to the DAT's length (the end of the last tmap), and the
  // tmap count as group.
  PutLittle(tab, 0, 4);
  PutLittle(tab, static_cast<uint32_t>(dat_.size()), 4);
  PutLittle(tab, static_cast<uint32_t>(sizes_.size()), 2);
  return tab;
}

TmapImage PatternTmap(int index, uint16_t width, uint16_t height, uint16_t flags,
                      uint8_t frameCount) {
  TmapImage image;
  image.flags = flags;
  image.width = width;
  image.height = height;
  image.frameCount = frameCount;
  image.pixels.resize(std::size_t{width} * height);
  for (std::size_t p = 0; p < image.pixels.size(); ++p) {
    // Pixel p of tmap `index` is (7 * index + 13 * p + 1) mod 256: pixel 1 of tmap 2 is 28.
    image.pixels[p] = static_cast<uint8_t>(index * 7 + p * 13 + 1);
  }
  return image;
}

TmapSetWriter GroupedTmapSet(const std::vector<int>& groupStarts, int method,
                             TmapImage (*image)(int index)) {
  TmapSetWriter writer;
  uint16_t group = 0;
  for (int i = 0; i < 504; ++i) {
    // The group stays at the latest start reached. Tmaps before the first start in the list keep
    // group 0.
    if (std::find(groupStarts.begin(), groupStarts.end(), i) != groupStarts.end()) {
      group = static_cast<uint16_t>(i);
    }
    const TmapImage tmap =
        image ? image(i)
              : PatternTmap(i, static_cast<uint16_t>(2 + i % 5), static_cast<uint16_t>(2 + i % 3));
    writer.Add(tmap, group, method);
  }
  return writer;
}

void PutTabEntry(std::vector<uint8_t>& tab, int index, uint32_t unpacked, uint32_t offset,
                 uint16_t group) {
  // Entries are 10 bytes, so entry 3 starts at byte 30. A table too short for the index is first
  // extended with zeros.
  const std::size_t at = static_cast<std::size_t>(index) * 10;
  if (tab.size() < at + 10) {
    tab.resize(at + 10, 0);
  }
  for (int b = 0; b < 4; ++b) {
    tab[at + b] = static_cast<uint8_t>(unpacked >> (8 * b));
    tab[at + 4 + b] = static_cast<uint8_t>(offset >> (8 * b));
  }
  tab[at + 8] = static_cast<uint8_t>(group);
  tab[at + 9] = static_cast<uint8_t>(group >> 8);
}

namespace {

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  // Missing parent folders are created, and an existing file is truncated.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

std::string WriteTmapDat(const std::string& gameFolder, const std::string& subFolder, int set,
                         const std::vector<uint8_t>& dat, bool lowerCase) {
  std::string relative = subFolder + "/TMAPS" + std::to_string(set) + "-0.DAT";
  if (lowerCase) {
    // Only the relative part is lowered; the game folder keeps its case.
    std::transform(relative.begin(), relative.end(), relative.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  }
  const std::filesystem::path path = std::filesystem::path(gameFolder) / relative;
  WriteFile(path, dat);
  return path.string();
}

void WriteTmapSetFiles(const std::string& root, int set, const TmapSetWriter& writer) {
  WriteTmapDat(root + "/GLOAMRE", "CDATA", set, writer.Dat());
  // The DAT is written as built, and the TAB RNC-packed with method 1.
  WriteFile(std::filesystem::path(root) / ("CD_Files/DATA/TMAPS" + std::to_string(set) + "-0.TAB"),
            RncPack(1, writer.Tab()));
}

std::string HighResFramePath(const std::string& folder, int mapType, int tmap, int frame) {
  char name[64];
  // Map type 1, tmap 7, frame 2 gives TMAPS/TMAPS2-1-007-02.data.
  std::snprintf(name, sizeof name, "TMAPS/TMAPS2-%d-%03d-%02d.data", mapType, tmap, frame);
  return folder + "/" + name;
}

void WriteHighResFrames(const std::string& folder, int mapType, int tmap, int width, int height,
                        int count, int shortBy) {
  for (int j = 0; j < count; ++j) {
    std::vector<uint8_t> bytes(std::size_t{16} * width * height,
                               static_cast<uint8_t>(j + 1 + tmap));
    if (j == count - 1) {
      // A shortBy larger than the file empties it instead of underflowing.
      bytes.resize(bytes.size() - std::min<std::size_t>(bytes.size(), shortBy));
    }
    WriteFile(HighResFramePath(folder, mapType, tmap, j), bytes);
  }
}
