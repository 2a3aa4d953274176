// Replacement pictures under libFuzzer. An even first byte: a picture of up to 255 x 255
// RGBA pixels and a palette from the input are coded into sprite rows, which the blitter
// must draw back as the nearest colours with the transparent pixels untouched. An odd one:
// the rest of the input is an image file that the sprite and font replacement loaders read
// from their folders; whatever they patch is drawn into guarded targets.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/rgba_image.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/resource_table.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/sprite_encoding.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/output/screen_output.h"
#include "tests/support/guarded_target.h"
#include "tests/support/sprite_set_writer.h"
#include "tests/ui/fuzz_input.h"

namespace {

// The targets are filled with this colour before drawing, so pixels left transparent must still
// hold it.
constexpr uint8_t kFill = 0xC3;

// Aborting makes libFuzzer keep the input as a crash.
void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
  }
}

// One folder per process: mkdtemp replaces the X's in the array in place, so the path is taken
// from the array after the call and reused by every input.
const std::filesystem::path& Root() {
  static const std::filesystem::path root = [] {
    char pattern[] = "/tmp/velkor-fuzz-fixed-XXXXXX";
    Require(mkdtemp(pattern) != nullptr, "no temporary folder");
    return std::filesystem::path(pattern);
  }();
  return root;
}

// Creates the parent folders and replaces any earlier input at the path.
void WriteInput(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void FuzzEncoding(FuzzReader& in) {
  RgbaImage image;
  image.width = in.Byte();
  image.height = in.Byte();
  uint8_t palette[768];
  for (uint8_t& component : palette) {
    // Masking keeps each component in the 6-bit range, 0 to 63.
    component = in.Byte() & 63;
  }
  image.pixels.resize(std::size_t(image.width) * image.height * 4);
  Fill(in, image.pixels.data(), image.pixels.size());
  const std::vector<uint8_t> rle = EncodeImageAsSprite(image, palette);

  // Each side is one larger than the picture, so a 0 x 0 picture still gets a 1 x 1 target.
  const int width = image.width + 1, height = image.height + 1;
  GuardedTarget target(width, height, kFill);
  {
    ScopedDrawTarget scope(target.pixels(), target.size(), uint32_t(width), uint32_t(height));
    BlitSpriteRle(uint8_t(image.width), uint8_t(image.height), 0, 0, rle.data(),
                  uint32_t(rle.size()), 0, 1);
  }
  CheckGuards(target, "coded picture");
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = &image.pixels[(std::size_t(y) * image.width + x) * 4];
      // Alpha 128 or more must come back as the nearest palette colour; alpha 127 or less must
      // leave kFill.
      const uint8_t want = p[3] >= 128 ? NearestPaletteColour6(p[0], p[1], p[2], palette) : kFill;
      Require(target.at(x, y) == want, "a pixel drawn back differs");
    }
  }
}

// A small set in the resource table's buffers, as a load leaves it.
void InstallSet(const SpriteSetWriter& set, uint8_t** dat, uint8_t** tab, uint8_t** tabEnd) {
  // The buffers are sized to the set's data and table, and tabEnd points one past the table's last
  // byte.
  Require(ReserveResourceBuffer(dat, set.dat().size()), "no memory");
  Require(ReserveResourceBuffer(tab, set.tab().size()), "no memory");
  std::memcpy(*dat, set.dat().data(), set.dat().size());
  std::memcpy(*tab, set.tab().data(), set.tab().size());
  *tabEnd = *tab + set.tab().size();
}

// Each descriptor is drawn as a sprite and as a solid glyph in colour 7 at the corner; the guards
// are checked once, after every draw.
void DrawEach(const SpriteDescriptor* descriptors, int count, const char* what) {
  GuardedTarget target(300, 300);
  ScopedDrawTarget scope(target.pixels(), target.size(), 300, 300);
  for (int i = 0; i < count; ++i) {
    DrawSprite(0, 0, descriptors[i], 1);
    BlitGlyphSolid(descriptors[i], 7, 0, 0, 1);
  }
  CheckGuards(target, what);
}

// The same input is written as a menu sprite replacement and as glyph 65 of FONT1, then a
// three-sprite set and a font are installed so both loaders have something to patch.
void FuzzLoaders(const uint8_t* data, size_t size) {
  ReleaseResourceBuffers();
  ResolvedCdFolder = (Root() / "cd").string();
  ConfigGlobals.fixedMenuGraphicsFolder = (Root() / "menu").string();
  ConfigGlobals.extendedFontsFolder = (Root() / "fonts").string();
  WriteInput(Root() / "menu" / "DAY" / "HSPRD0-0.DAT_1.png", data, size);
  WriteInput(Root() / "fonts" / "FONT1" / "65.png", data, size);
  // i * 7 % 64 keeps every component under 64, e.g. component 10 gives 70 % 64 = 6.
  for (int i = 0; i < 768; ++i) {
    GamePalette[i] = uint8_t(i * 7 % 64);
  }
  D41A0_0.str_2FECE.MapType = 0;

  SpriteSetWriter sprites;
  for (int i = 0; i < 3; ++i) {
    sprites.AddBitmap(SpriteSetWriter::IndexBitmap(i, 4, 4));
  }
  InstallSet(sprites, &HighResSpritesData, &HighResSpritesIndex, &HighResSpritesIndexEnd);
  LoadFixedMenuGraphics();
  SpriteSetEntry& set = SpriteSetTable[kMapTypeSpriteSet];
  // The entry starting with &SpriteListEnd ends the list.
  SpriteSetEntry list[2] = {{&HighResSpritesIndex, &HighResSpritesIndexEnd, &HighResSpritesData,
                             set.descriptors, nullptr, set.capacity},
                            {&SpriteListEnd, nullptr, nullptr, nullptr, nullptr, 0}};
  sub_6EB90(list);
  DrawEach(*set.descriptors, 3, "patched sprite");

  InstallSet(FontWriter::ResourceFont(6, 90), &Font1Data, &Font1Index, &Font1IndexEnd);
  sub_6EB90(&SpriteSetTable[kMenuSpriteList]);
  LoadFixedFonts(3, "FONT1");
  DrawEach(*FontTable[3].descriptors, 92, "patched glyph");
  // The low-resolution expansion runs on both lists after the patched sprites and glyphs were
  // drawn.
  ExpandSpriteTablesLowRes(list);
  ExpandSpriteTablesLowRes(&SpriteSetTable[kMenuSpriteList]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every refused file logs a line; the run is faster without them.
  static const bool quiet = [] {
    Log().set_level(spdlog::level::err);
    return true;
  }();
  (void)quiet;
  // Set for every input so each run starts in mode 8 with no sprite draw flags.
  ScreenMode = 8;
  SpriteDrawFlags = 0;
  FuzzReader in{data, size};
  // The first byte's low bit chooses the path: even reads the picture from the following bytes,
  // odd passes everything after that byte to the loaders.
  if ((in.Byte() & 1) == 0) {
    FuzzEncoding(in);
  } else {
    FuzzLoaders(data + 1, size - 1);
  }
  return 0;
}
