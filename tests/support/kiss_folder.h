#pragma once
// The widget kit's resource folder for tests: "kiss/" with the fifteen images, each a solid
// colour of its own inside a one-pixel white frame (so a picture shows which image landed
// where), and the kit's font, the DejaVu Sans Mono face the build ships.
#include <cstdint>
#include <string>
#include <vector>

struct KissFolderImage {
  std::string name;  // "kiss_left", without folder or ".png"
  int w;
  int h;
  uint8_t r, g, b;  // the inside; the frame is white
};

// The fifteen images at the sizes of the kit's own, each in a colour no other uses.
std::vector<KissFolderImage> KissFolderImages();
// The font file the kit's font is copied from.
std::string KissFontSource();
// Writes `root`/kiss/ with `images` (a missing entry is a missing file) and, with `withFont`,
// the font.
void WriteKissFolder(const std::string& root, const std::vector<KissFolderImage>& images,
                     bool withFont = true);
// The entry named `name` of `images`; a test's own error when it is not there.
const KissFolderImage& KissFolderImageNamed(const std::vector<KissFolderImage>& images,
                                            const std::string& name);
