/*
 * Builds the widget kit's test resource folder. KissFolderImages lists fifteen image specs (name,
 * size, inside colour). WriteKissFolder turns a chosen list into PNG files under root/kiss and, on
 * request, copies the font beside them. KissFolderImageNamed looks an entry up so a test can
 * compare what was drawn with its spec. Dropping entries from the list before writing gives a
 * folder with those files missing.
 */
#include "tests/support/kiss_folder.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/support/png_writer.h"

std::vector<KissFolderImage> KissFolderImages() {
  return {
      {"kiss_normal", 68, 18, 200, 200, 200},  {"kiss_prelight", 68, 18, 120, 200, 120},
      {"kiss_active", 68, 18, 200, 120, 120},  {"kiss_bar", 16, 16, 90, 90, 90},
      {"kiss_vslider", 16, 32, 60, 60, 160},   {"kiss_hslider", 32, 16, 160, 60, 60},
      {"kiss_up", 16, 16, 30, 130, 30},        {"kiss_down", 16, 16, 130, 30, 30},
      {"kiss_left", 10, 16, 40, 40, 200},      {"kiss_left_sel", 10, 16, 40, 200, 200},
      {"kiss_right", 10, 16, 200, 40, 200},    {"kiss_right_sel", 10, 16, 200, 200, 40},
      {"kiss_combo", 16, 16, 100, 50, 0},      {"kiss_selected", 16, 16, 0, 100, 50},
      {"kiss_unselected", 16, 16, 50, 0, 100},
  };
}

std::string KissFontSource() { return "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"; }

void WriteKissFolder(const std::string& root, const std::vector<KissFolderImage>& images,
                     bool withFont) {
  // create_directories does not fail when the folder already exists, so the same root can be
  // written again.
  const std::filesystem::path folder = std::filesystem::path(root) / "kiss";
  std::filesystem::create_directories(folder);
  for (const KissFolderImage& image : images) {
    // The stream is a temporary, so each file is written and closed by the end of this statement.
    std::ofstream(folder / (image.name + ".png"), std::ios::binary)
        << SolidPng(image.w, image.h, image.r, image.g, image.b);
  }
  if (withFont) {
    // overwrite_existing lets a second write replace the font; a missing source file throws
    // std::filesystem::filesystem_error.
    std::filesystem::copy_file(KissFontSource(), folder / "kiss_font.ttf",
                               std::filesystem::copy_options::overwrite_existing);
  }
}

const KissFolderImage& KissFolderImageNamed(const std::vector<KissFolderImage>& images,
                                            const std::string& name) {
  for (const KissFolderImage& image : images) {
    if (image.name == name) {
      return image;
    }
  }
  // The throw ends the test with the missing name in its message instead of reading some other
  // entry.
  throw std::invalid_argument("no kit image " + name);
}
