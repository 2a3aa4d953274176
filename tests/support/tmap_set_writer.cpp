#include "tests/support/tmap_set_writer.h"

#include "tests/support/rnc_pack.h"

namespace {

void PutLittle(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> TmapBytes(const TmapImage& image) {
  std::vector<uint8_t> bytes;
  PutLittle(bytes, image.flags, 2);
  PutLittle(bytes, image.width, 2);
  PutLittle(bytes, image.height, 2);
  bytes.insert(bytes.end(), image.pixels.begin(), image.pixels.end());
  bytes.resize(6 + std::size_t{image.width} * image.height, 0);
  bytes.push_back(image.frameCount);
  bytes.resize(bytes.size() + 5, 0);
  return bytes;
}

int TmapSetWriter::Add(const TmapImage& image, uint16_t group, int method) {
  const std::vector<uint8_t> plain = TmapBytes(image);
  std::vector<uint8_t> stored = plain;
  if (method != 0) {
    // The cache reads a tmap packed into a block sized for its unpacked bytes, so a packed
    // form larger than the plain one could not be read.
    std::vector<uint8_t> packed = RncPack(method, plain);
    if (packed.size() <= plain.size()) stored = std::move(packed);
  }
  sizes_.push_back(static_cast<uint32_t>(plain.size()));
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
  PutLittle(tab, 0, 4);
  PutLittle(tab, static_cast<uint32_t>(dat_.size()), 4);
  PutLittle(tab, static_cast<uint32_t>(sizes_.size()), 2);
  return tab;
}
