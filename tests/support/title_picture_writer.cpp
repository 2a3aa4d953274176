/*
 * Builds and writes the two title pictures' files. WriteTitlePicture stores the picture and the
 * palette in the resource tree under the names the two name functions give. CodedTitlePicture
 * fills both files so that each byte's value depends on where it sits.
 */
#include "tests/support/title_picture_writer.h"

std::string TitlePictureName(bool secondHalf) {
  return secondHalf ? "DATA/SMATITL2.DAT" : "DATA/SMATITLE.DAT";
}

std::string TitlePaletteName(bool secondHalf) {
  return secondHalf ? "DATA/SMATITL2.PAL" : "DATA/SMATITLE.PAL";
}

void WriteTitlePicture(const ResourceTree& cd, bool secondHalf, const TitlePictureFiles& files,
                       int method) {
  cd.Write(TitlePictureName(secondHalf), files.picture, method);
  cd.Write(TitlePaletteName(secondHalf), files.palette, method);
}

TitlePictureFiles CodedTitlePicture(uint8_t seed) {
  TitlePictureFiles files;
  for (int y = 0; y < kTitleHeight; ++y) {
    for (int x = 0; x < kTitleWidth; ++x) {
      // Rows are stored one after another, so (x, y) sits at y * 320 + x. The sum wraps in the
      // cast: x 300, y 10, seed 0 gives 330, stored as 74.
      files.picture[static_cast<std::size_t>(y) * kTitleWidth + x] =
          static_cast<uint8_t>(x + 3 * y + seed);
    }
  }
  for (std::size_t i = 0; i < files.palette.size(); ++i) {
    files.palette[i] = static_cast<uint8_t>((i + seed) % 64);
  }
  return files;
}
