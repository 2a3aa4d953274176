// PNG replacements of the map-type sprites and of font glyphs: pictures written into
// replacement folders, loaded through the sprite sets and fonts, and drawn by the real
// blitter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/shell/core/process_state.h"
#include "engine/ui/draw/fixed_graphics.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/sprite_encoding.h"
#include "engine/ui/draw/text_draw.h"
#include "tests/support/guarded_target.h"
#include "tests/support/log_capture.h"
#include "tests/support/png_writer.h"
#include "tests/support/replacement_graphics_writer.h"
#include "tests/support/resource_tree.h"
#include "tests/support/sprite_set_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_test_fixture.h"

namespace {

namespace fs = std::filesystem;

// Fill value of every guarded target here; DrawnPixels reports any pixel still equal to 200 as
// kClear, so a sprite pixel drawn in colour 200 would read as clear.
constexpr uint8_t kBackground = 200;
constexpr int kClear = -1;  // an expected pixel that keeps the background
// Each map-type set written by the fixture holds four sprites, which is why indices 4 and -1 fall
// outside [0,4) in the skip test.
constexpr int kSetSprites = 4;
constexpr int kSetSide = 9;

// Black, red, green, blue, grey, white; every later entry grey again, so the first grey wins.
std::vector<uint8_t> TestPalette() {
  // 256 entries of three 6-bit components, 768 bytes in all, the size GamePalette is copied from.
  std::vector<uint8_t> palette;
  const uint8_t entries[6][3] = {{0, 0, 0},  {63, 0, 0},   {0, 63, 0},
                                 {0, 0, 63}, {32, 32, 32}, {63, 63, 63}};
  for (int i = 0; i < 256; ++i) {
    // Entries 6 to 255 repeat entry 4, so a grey lookup lands on index 4 only when the search
    // keeps the lowest of equal distances.
    const uint8_t* e = entries[i < 6 ? i : 4];
    palette.insert(palette.end(), e, e + 3);
  }
  return palette;
}

// The pixels `sprite` draws at (0, 0) of a cleared target, row by row over `width` x
// `height`; kClear where the background stayed. Fails the test on a write outside.
std::vector<int> DrawnPixels(const SpriteDescriptor& sprite, int width, int height) {
  // 260 x 260 leaves room for the largest accepted picture, 255 x 255, drawn at the origin; the
  // guards around the pixels catch any write outside them.
  GuardedTarget target(260, 260, kBackground);
  {
    // The inner block ends the scope before the pixels are read back, so drawing goes to this
    // target only for the one DrawSprite call.
    ScopedDrawTarget scope(target.pixels(), target.size(), 260, 260);
    DrawSprite(0, 0, sprite, 1);
  }
  EXPECT_TRUE(target.GuardsIntact());
  std::vector<int> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Colour 200 is folded into kClear, so expectations can use small palette indices and kClear
      // side by side.
      pixels.push_back(target.at(x, y) == kBackground ? kClear : target.at(x, y));
    }
  }
  return pixels;
}

// A 9 x 9 sprite of the test sets, in its index colour.
std::vector<int> OriginalPixels(int index) {
  // Matches what WriteHighResSet puts in every set: IndexBitmap fills a side x side bitmap with
  // its index colour.
  return std::vector<int>(kSetSide * kSetSide, SpriteSetWriter::IndexColour(index));
}

// Builds a CD tree in a temporary folder with palettes, the three map-type sets and a large font,
// and points the replacement settings at folders the tests fill per case.
class FixedGraphicsTest : public UiTest {
 protected:
  TempDir dir_;
  ResourceTree cd_{dir_.path() / "CD_Files"};
  fs::path menuRoot_ = dir_.path() / "menu";
  fs::path fontRoot_ = dir_.path() / "fonts";
  // Member initialisers run before the constructor body, so this captures the CD folder before it
  // is redirected to the temporary tree.
  std::string previousCd_ = ResolvedCdFolder;
  ScopedLogCapture log_;

  FixedGraphicsTest() {
    // The folder is set first and the resource paths rebuilt from it, so every later load reads
    // files from the temporary tree.
    ResolvedCdFolder = cd_.root().string();
    InitResourcePaths(ResolvedCdFolder);
    // All four palette files get the same contents, so whichever palette a load reads gives the
    // same nearest-colour results.
    for (const char* palette :
         {"DATA/PALD-0.DAT", "DATA/PALN-0.DAT", "DATA/PALF-0.DAT", "DATA/PALC-0.DAT"}) {
      cd_.Write(palette, TestPalette());
    }
    // Map types 0, 1 and 2 each get their own set, matching the DAY, NIGHT and CAVE folders the
    // log lines name.
    for (uint8_t mapType = 0; mapType < 3; ++mapType) {
      WriteHighResSet(mapType, kSetSprites, kSetSide);
    }
    FontWriter::ResourceFont(7).WriteTo(cd_, "DATA/HFONT3");
    // Neither folder exists yet; each test creates only the replacement files it needs through the
    // writers.
    ConfigGlobals.fixedMenuGraphicsFolder = menuRoot_.string();
    ConfigGlobals.extendedFontsFolder = fontRoot_.string();
  }
  ~FixedGraphicsTest() override {
    ExpandSpriteTablesLowRes(&SpriteSetTable[kMapTypeSpriteSet]);
    // The previous folder and paths are restored so that tests run afterwards are not pointed into
    // the deleted temporary tree.
    ResolvedCdFolder = previousCd_;
    InitResourcePaths(previousCd_);
  }

  void WriteHighResSet(uint8_t mapType, int count, int side) {
    SpriteSetFiles files;
    // An ASSERT in a void helper returns only from the helper on failure; the test then goes on
    // with that set unwritten.
    ASSERT_TRUE(SpriteSetFilesFor(mapType, files));
    SpriteSetWriter set;
    for (int i = 0; i < count; ++i) {
      set.AddBitmap(SpriteSetWriter::IndexBitmap(i, side, side));
    }
    // The last four characters of the DAT name, its extension, are cut off because WriteTo takes a
    // stem, as with "DATA/HFONT3".
    set.WriteTo(cd_, files.highDat.substr(0, files.highDat.size() - 4));
  }

  // The map type's sprite set loaded at 640 x 480 with the replacements on.
  const SpriteDescriptor* LoadSet(uint8_t mapType = 0) {
    // Mode 8 is the 640 x 480 mode; the map type picks both the set and the replacement folder
    // whose files LoadSpriteSets patches in.
    ScreenMode = 8;
    D41A0_0.str_2FECE.MapType = mapType;
    ConfigGlobals.fixedMenuGraphics = true;
    LoadSpriteSets();
    return *SpriteSetTable[kMapTypeSpriteSet].descriptors;
  }

  // True when any captured log line contains the text.
  bool Logged(const std::string& line) { return log_.sink().Contains(line); }
  std::string Path(const fs::path& folder, const std::string& name) {
    return (folder / name).string();
  }
};

// ---- Colours and coding ----

TEST(SpriteEncoding, RowsSplitLongRunsAndEndEveryRow) {
  // 203 pixels a row: 200 transparent then 3 opaque; 130 opaque then 73 transparent.
  constexpr int kWidth = 203;
  // Two rows of 203 pixels each; the opaque mask and the palette indices are kept in separate
  // arrays, as EncodeRleSprite takes them.
  std::vector<uint8_t> opaque(2 * kWidth, 0), indices(2 * kWidth, 0);
  for (int x = 200; x < 203; ++x) {
    opaque[x] = 1;
    // Row 0's opaque pixels get indices 10, 11 and 12, so the literal bytes in the output can be
    // told apart.
    indices[x] = static_cast<uint8_t>(x - 190);
  }
  for (int x = 0; x < 130; ++x) {
    opaque[kWidth + x] = 1;
    indices[kWidth + x] = 7;
  }
  // 0xEE must stay first in the result, proving the encoder appends rather than overwrites.
  std::vector<uint8_t> out = {0xEE};  // appended to what is there
  EncodeRleSprite(indices.data(), opaque.data(), kWidth, 2, out);
  // Row 0: skips of 127 and 73 make up its 200 transparent pixels, then a count of 3 precedes the
  // indices 10, 11 and 12, and 0 closes the row; no run is longer than 127.
  std::vector<uint8_t> want = {0xEE, uint8_t(-127), uint8_t(-73), 3, 10, 11, 12, 0, 127};
  want.insert(want.end(), 127, 7);
  // Row 1 continues: 127 plus 3 opaque pixels make 130, then the 73 trailing transparent pixels
  // are still written as a skip before the closing 0.
  want.insert(want.end(), {3, 7, 7, 7, uint8_t(-73), 0});
  EXPECT_EQ(out, want);
}

TEST(SpriteEncoding, NearestColourTakesExactMatchesThenTheFirstClosest) {
  // The palette is 6-bit, so 252 (63 times four) is an exact match for a full component.
  const std::vector<uint8_t> palette = TestPalette();
  struct Case {
    const char* name;
    uint8_t r, g, b, want;
  } cases[] = {
      {"exact red", 252, 0, 0, 1},    {"exact white", 252, 252, 252, 5},
      {"near red", 240, 10, 10, 1},   {"near grey", 130, 126, 131, 4},
      {"far orange", 255, 128, 0, 1}, {"full white is nearest the white entry", 255, 255, 255, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestPaletteColour6(c.r, c.g, c.b, palette.data()), c.want) << c.name;
  }
  // An exact match wins over an earlier entry that is closer on the 8-bit scale.
  std::vector<uint8_t> twoGreys(768, 0);
  // Entries 1 and 2 are greys of 6-bit values 33 and 32, 132 and 128 when multiplied by four;
  // entry 0 stays black.
  twoGreys[3 * 1] = twoGreys[3 * 1 + 1] = twoGreys[3 * 1 + 2] = 33;  // 132: off by 4
  twoGreys[3 * 2] = twoGreys[3 * 2 + 1] = twoGreys[3 * 2 + 2] = 32;  // 128: exact
  // Entry 2, multiplied by four, equals the query, so it is taken over entry 1.
  EXPECT_EQ(NearestPaletteColour6(128, 128, 128, twoGreys.data()), 2);
  // 130 lies 2 away from both 132 and 128 on every channel; the tie goes to the lower index.
  EXPECT_EQ(NearestPaletteColour6(130, 130, 130, twoGreys.data()), 1);  // tie: the first
}

// ---- Sprites ----

TEST_F(FixedGraphicsTest, ReplacedSpritesDrawTheirNearestColoursWithTransparencyKept) {
  struct Case {
    const char* name;
    RgbaPicture picture;
    bool withAlpha;
    std::vector<int> want;
  };
  RgbaPicture exact = RgbaPicture::Solid(3, 1, 252, 0, 0);
  exact.Set(1, 0, 0, 252, 0);
  exact.Set(2, 0, 0, 0, 252);
  // Near red maps to 1, the near grey to 4 and the far orange to red, as in the
  // NearestPaletteColour6 cases.
  RgbaPicture near = RgbaPicture::Solid(3, 1, 240, 10, 10);
  near.Set(1, 0, 130, 126, 131);
  near.Set(2, 0, 255, 128, 0);
  // A 4 x 2 picture that starts fully transparent; alpha 127 stays transparent and 128 is opaque,
  // so the cut lies between them.
  RgbaPicture holes = RgbaPicture::Solid(4, 2, 0, 0, 0, 0);
  holes.Set(0, 0, 252, 0, 0);
  holes.Set(1, 0, 252, 0, 0, 127);
  holes.Set(2, 0, 0, 252, 0, 128);
  // Pixel (3, 1) is the eighth in row order, the 3 that ends the expected list.
  holes.Set(3, 1, 0, 0, 252);
  const std::vector<Case> cases = {
      {"exact colours", exact, true, {1, 2, 3}},
      {"near and far colours", near, true, {1, 4, 1}},
      {"alpha below 128 is transparent",
       holes,
       true,
       {1, kClear, 2, kClear, kClear, kClear, kClear, 3}},
      {"a picture without alpha is opaque",
       RgbaPicture::Solid(2, 2, 0, 0, 0, 0),
       false,
       {0, 0, 0, 0}},
      {"wider and lower than the original", RgbaPicture::Solid(20, 3, 0, 0, 252), true,
       std::vector<int>(60, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty replacement folder, so one case's file cannot patch the next.
    fs::remove_all(menuRoot_);
    // The file name "1" selects sprite 1 of the set; sprites 0, 2 and 3 keep their 9 x 9
    // originals.
    WriteSpriteReplacement(menuRoot_, 0, "1",
                           c.withAlpha ? c.picture.Png() : c.picture.OpaquePng());
    const SpriteDescriptor* set = LoadSet();
    // The descriptor takes the picture's size, not the original's, as the 20 x 3 case checks.
    EXPECT_EQ(set[1].width, c.picture.width);
    EXPECT_EQ(set[1].height, c.picture.height);
    EXPECT_EQ(DrawnPixels(set[1], c.picture.width, c.picture.height), c.want);
    for (int other : {0, 2, 3}) {
      EXPECT_EQ(DrawnPixels(set[other], kSetSide, kSetSide), OriginalPixels(other)) << other;
    }
    EXPECT_TRUE(Logged("LoadFixedMenuGraphics: patched 1 sprite(s) for map type 'DAY'."));
  }
}

TEST_F(FixedGraphicsTest, MapTypesReadTheirOwnFolderAndNames) {
  const char* folders[] = {"DAY", "NIGHT", "CAVE"};
  for (uint8_t mapType = 0; mapType < 3; ++mapType) {
    SCOPED_TRACE(folders[mapType]);
    fs::remove_all(menuRoot_);
    // A file named with its own set's prefix in its own map type's folder replaces sprite 2 with
    // green, index 2.
    WriteSpriteReplacement(menuRoot_, mapType, "2", RgbaPicture::Solid(2, 1, 0, 252, 0).Png());
    // The day's name in another map type's folder is not taken.
    WriteSpriteReplacement(menuRoot_, mapType, "3", RgbaPicture::Solid(2, 1, 0, 252, 0).Png(),
                           ".png", "HSPRD0-0.DAT");
    const SpriteDescriptor* set = LoadSet(mapType);
    EXPECT_EQ(DrawnPixels(set[2], 2, 1), (std::vector<int>{2, 2}));
    // For the day type the extra file carries its own prefix, so sprite 3 is patched too and the
    // log counts two.
    if (mapType != 0) {
      EXPECT_EQ(DrawnPixels(set[3], kSetSide, kSetSide), OriginalPixels(3));
    }
    EXPECT_TRUE(Logged(std::string("LoadFixedMenuGraphics: patched ") + (mapType == 0 ? "2" : "1") +
                       " sprite(s) for map type '" + folders[mapType] + "'."));
  }
}

TEST_F(FixedGraphicsTest, FilesThatCannotReplaceASpriteAreSkippedWithTheirLine) {
  const std::string green = RgbaPicture::Solid(2, 2, 0, 252, 0).Png();
  // The extension is matched without regard to case, yet the lower-case set prefix on the next
  // file is not taken.
  WriteSpriteReplacement(menuRoot_, 0, "0", green, ".PNG");                  // taken
  WriteSpriteReplacement(menuRoot_, 0, "1", green, ".png", "hsprd0-0.dat");  // not the prefix
  WriteSpriteReplacement(menuRoot_, 0, "x", green);
  WriteSpriteReplacement(menuRoot_, 0, "4", green);
  WriteSpriteReplacement(menuRoot_, 0, "-1", green);
  const std::string damaged = WriteSpriteReplacement(menuRoot_, 0, "2", CorruptPng());
  const std::string wide =
      WriteSpriteReplacement(menuRoot_, 0, "3", RgbaPicture::Solid(256, 1, 0, 0, 252).Png());
  // Of all the files, only "0" passes every check.
  const SpriteDescriptor* set = LoadSet();

  EXPECT_EQ(DrawnPixels(set[0], 2, 2), (std::vector<int>{2, 2, 2, 2}));
  for (int kept : {1, 2, 3}) {
    EXPECT_EQ(DrawnPixels(set[kept], kSetSide, kSetSide), OriginalPixels(kept)) << kept;
  }
  // Warnings come in file-name order, with '-' before digits and digits before letters; the file
  // with the lower-case prefix gets no line at all.
  const std::vector<std::string> warnings = log_.sink().LinesAtOrAbove(spdlog::level::warn);
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "LoadFixedMenuGraphics: index -1 out of range [0,4), skipped.",
                          "LoadFixedMenuGraphics: failed to load '" + damaged + "'.",
                          "LoadFixedMenuGraphics: sprite '" + wide +
                              "' too large (256x1 > 255x255), skipped.",
                          "LoadFixedMenuGraphics: index 4 out of range [0,4), skipped.",
                          "LoadFixedMenuGraphics: cannot parse index from "
                          "'HSPRD0-0.DAT_x.png', skipped."}));
  EXPECT_TRUE(Logged("LoadFixedMenuGraphics: patched 1 sprite(s) for map type 'DAY'."));
}

TEST_F(FixedGraphicsTest, TheLargestPictureFitsTheFields) {
  // 255 x 255 is the largest accepted size; the white corner at (254, 254) proves the last row and
  // column both arrive.
  RgbaPicture large = RgbaPicture::Solid(255, 255, 0, 0, 0);
  large.Set(254, 254, 252, 252, 252);
  WriteSpriteReplacement(menuRoot_, 0, "3", large.Png());
  const SpriteDescriptor* set = LoadSet();
  // ASSERT because DrawnPixels below reads 255 x 255 pixels from the sprite.
  ASSERT_EQ(set[3].width, 255);
  ASSERT_EQ(set[3].height, 255);
  const std::vector<int> drawn = DrawnPixels(set[3], 255, 255);
  EXPECT_EQ(drawn.front(), 0);
  EXPECT_EQ(drawn.back(), 5);
}

TEST_F(FixedGraphicsTest, NoSettingOrNoFolderChangesNothing) {
  const SpriteDescriptor* set = LoadSet();
  const std::vector<int> original = DrawnPixels(set[1], kSetSide, kSetSide);
  ASSERT_EQ(original, OriginalPixels(1));
  // The replacement lies in map type 1's folder, while every case loads map type 0.
  WriteSpriteReplacement(menuRoot_, 1, "1", RgbaPicture::Solid(2, 2, 0, 252, 0).Png());
  struct Case {
    const char* name;
    bool setting;
    std::string folder;
  } cases[] = {
      {"setting off", false, menuRoot_.string()},
      {"no folder for the map type", true, menuRoot_.string()},
      {"no replacement folder", true, (dir_.path() / "none").string()},
      {"the folder is a file", true, cd_.Write("DATA/PALD-0.DAT", TestPalette())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigGlobals.fixedMenuGraphicsFolder = c.folder;
    ScreenMode = 8;
    D41A0_0.str_2FECE.MapType = 0;
    ConfigGlobals.fixedMenuGraphics = c.setting;
    LoadSpriteSets();
    const SpriteDescriptor* now = *SpriteSetTable[kMapTypeSpriteSet].descriptors;
    EXPECT_EQ(now[1].width, kSetSide);
    EXPECT_EQ(DrawnPixels(now[1], kSetSide, kSetSide), original);
    // Not even a "patched 0" line may be logged when replacements are off or find no folder.
    EXPECT_TRUE(log_.sink().LinesAtOrAbove(spdlog::level::info).empty());
  }
}

TEST_F(FixedGraphicsTest, ReloadsReuseOneBlockAndLeaveNoDescriptorBehind) {
  WriteSpriteReplacement(menuRoot_, 0, "1", RgbaPicture::Solid(3, 2, 252, 0, 0).Png());
  WriteSpriteReplacement(menuRoot_, 1, "1", RgbaPicture::Solid(2, 3, 0, 252, 0).Png());
  uint8_t* block = nullptr;
  std::size_t capacity = 0;
  for (int load = 0; load < 4; ++load) {
    // Loads alternate between map types 0 and 1, so each reload replaces the previous type's patch
    // with the other's.
    const uint8_t mapType = static_cast<uint8_t>(load % 2);
    SCOPED_TRACE(load);
    const SpriteDescriptor* set = LoadSet(mapType);
    if (mapType == 0) {
      EXPECT_EQ(DrawnPixels(set[1], 3, 2), std::vector<int>(6, 1));
    } else {
      EXPECT_EQ(DrawnPixels(set[1], 2, 3), std::vector<int>(6, 2));
    }
    // Every descriptor points into the set's one DAT buffer.
    const std::size_t held = ResourceBufferCapacity(HighResSpritesData);
    for (int i = 0; i < kSetSprites; ++i) {
      ASSERT_GE(set[i].data, HighResSpritesData);
      // Each descriptor's data and its bytesLeft must stay inside the block's reported capacity.
      ASSERT_LE(set[i].data + set[i].bytesLeft, HighResSpritesData + held);
    }
    // From the second load on, the same block and capacity are expected, so a reload must not
    // allocate again.
    if (load > 0) {
      EXPECT_EQ(HighResSpritesData, block);
      EXPECT_EQ(held, capacity);
    }
    block = HighResSpritesData;
    capacity = held;
  }
  // Without its file the sprite is the set's own again.
  fs::remove_all(menuRoot_ / "DAY");
  EXPECT_EQ(DrawnPixels(LoadSet(0)[1], kSetSide, kSetSide), OriginalPixels(1));
}

TEST_F(FixedGraphicsTest, PatchesBeyondTheRoomGrowTheBlock) {
  constexpr int kSprites = 12;
  // A set of 12 sprites of 3 x 3 replaces the fixture's four-sprite day set.
  WriteHighResSet(0, kSprites, 3);
  // Every other pixel opaque black: about 98,000 coded bytes each, more than the room for 11.
  RgbaPicture chequer = RgbaPicture::Solid(255, 255, 0, 0, 0, 0);
  for (int y = 0; y < 255; ++y) {
    for (int x = (y & 1); x < 255; x += 2) {
      chequer.Set(x, y, 0, 0, 0);
    }
  }
  const std::string png = chequer.Png();
  // Every one of the 12 sprites gets the same large picture.
  for (int i = 0; i < kSprites; ++i) {
    WriteSpriteReplacement(menuRoot_, 0, std::to_string(i), png);
  }
  const SpriteDescriptor* set = LoadSet();
  EXPECT_TRUE(Logged("LoadFixedMenuGraphics: patched 12 sprite(s) for map type 'DAY'."));
  // Files are read in name order: "_9" is patched last, past the first room.
  EXPECT_GT(set[9].offset, kSpritePatchRoom);
  for (int i : {0, 9}) {
    // In the chequer, (0, 0) is black and (1, 0) clear; index 255 is (0, 1), clear because odd
    // rows start at x = 1, and 256 is (1, 1), black.
    const std::vector<int> drawn = DrawnPixels(set[i], 255, 255);
    EXPECT_EQ(drawn[0], 0);
    EXPECT_EQ(drawn[1], kClear);
    EXPECT_EQ(drawn[255], kClear);
    EXPECT_EQ(drawn[256], 0);
  }
}

TEST_F(FixedGraphicsTest, ASetThatIsNotLoadedIsLeftAlone) {
  // With the buffers released, calling LoadFixedMenuGraphics directly must only log and leave the
  // data pointer null.
  ReleaseResourceBuffers();
  WriteSpriteReplacement(menuRoot_, 0, "0", RgbaPicture::Solid(2, 2, 0, 252, 0).Png());
  LoadFixedMenuGraphics();
  EXPECT_TRUE(Logged("LoadFixedMenuGraphics: buffers not loaded, skipping."));
  EXPECT_EQ(HighResSpritesData, nullptr);
}

TEST(FixedGraphicsUsedBytes, TheLastSpritesRowsEndTheUsedBytesWithinTheDat) {
  SpriteSetWriter set;
  set.AddBitmap(SpriteSetWriter::IndexBitmap(0, 3, 2));
  set.AddBitmap(SpriteSetWriter::IndexBitmap(1, 2, 2));
  const std::vector<uint8_t>& dat = set.dat();
  // For a set as written, the used bytes equal the whole DAT.
  EXPECT_EQ(UsedSpriteDatBytes(set.tab().data(), 2, dat.data(), dat.size()), dat.size());
  // Padding after the last sprite is not counted; rows that run past the DAT stop at it.
  std::vector<uint8_t> padded = dat;
  // 50 bytes of 0xEE after the last sprite must not be counted as used.
  padded.resize(dat.size() + 50, 0xEE);
  EXPECT_EQ(UsedSpriteDatBytes(set.tab().data(), 2, padded.data(), padded.size()), dat.size());
  SpriteSetWriter endless;
  // A sprite whose row never ends within the DAT; the count stops at the DAT's size.
  endless.AddCoded(4, 9, SpriteSetWriter::EndlessRow(20, 3));
  EXPECT_EQ(UsedSpriteDatBytes(endless.tab().data(), 1, endless.dat().data(), endless.dat().size()),
            endless.dat().size());
}

TEST(FixedGraphicsIndex, IndexesReadAsAStringToIntegerConversionReadsThem) {
  struct Case {
    const char* text;
    bool ok;
    int index;
  } cases[] = {{"7", true, 7},  {"007", true, 7}, {"12abc", true, 12}, {"-3", true, -3},
               {" 5", true, 5}, {"x", false, 0},  {"", false, 0},      {"99999999999", false, 0}};
  for (const Case& c : cases) {
    int index = 0;
    // On failure the index is not checked.
    EXPECT_EQ(ParseReplacementIndex(c.text, index), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(index, c.index) << c.text;
    }
  }
}

// ---- Fonts ----

class FixedFontsTest : public FixedGraphicsTest {
 protected:
  // Two descriptor arrays of menu capacity, each built from the same menu font set, which MenuFont
  // and MenuSecondFont point at during the test.
  std::vector<SpriteDescriptor> menuFont_ = std::vector<SpriteDescriptor>(kMenuSpriteCapacity);
  std::vector<SpriteDescriptor> secondFont_ = std::vector<SpriteDescriptor>(kMenuSpriteCapacity);
  SpriteSetWriter menuSet_ = FontWriter::MenuFont(6);
  // Captured by member initialisers before the constructor body swaps the pointers; the destructor
  // puts them back.
  SpriteDescriptor* savedMenuFont_ = MenuFont;
  SpriteDescriptor* savedSecondFont_ = MenuSecondFont;

  FixedFontsTest() {
    FontWriter::ResourceFont(8).WriteTo(cd_, "DATA/FONT1");
    // The FONT1 and HFONT3 files are copied into resource buffers so the font tables can be
    // expanded from them.
    InstallResourceFont("DATA/FONT1", &Font1Data, &Font1Index, &Font1IndexEnd);
    InstallResourceFont("DATA/HFONT3", &LargeFontData, &LargeFontIndex, &LargeFontIndexEnd);
    sub_6EB90(&SpriteSetTable[kMenuSpriteList]);
    sub_6EB90(&SpriteSetTable[kLargeFontList]);
    BuildMenuFont(menuFont_);
    BuildMenuFont(secondFont_);
    MenuFont = menuFont_.data();
    MenuSecondFont = secondFont_.data();
    ConfigGlobals.extendedFonts = true;
    // Later patches match colours against GamePalette, so the test palette must be in it.
    std::memcpy(GamePalette, TestPalette().data(), 768);
  }
  ~FixedFontsTest() override {
    MenuFont = savedMenuFont_;
    MenuSecondFont = savedSecondFont_;
    ExpandSpriteTablesLowRes(&SpriteSetTable[kMenuSpriteList]);
    ExpandSpriteTablesLowRes(&SpriteSetTable[kLargeFontList]);
  }

  void InstallResourceFont(const std::string& stem, uint8_t** dat, uint8_t** tab,
                           uint8_t** tabEnd) {
    // The DAT and the TAB are each read whole into a buffer sized to the file.
    for (const auto& [suffix, target] : {std::pair{".DAT", dat}, std::pair{".TAB", tab}}) {
      const std::string bytes = ReadFileBytes(cd_.root() / (stem + suffix));
      ASSERT_TRUE(ReserveResourceBuffer(target, bytes.size()));
      std::memcpy(*target, bytes.data(), bytes.size());
      // Only the TAB gets an end pointer, just past its last byte.
      if (target == tab) {
        *tabEnd = *tab + bytes.size();
      }
    }
  }
  void BuildMenuFont(std::vector<SpriteDescriptor>& array) {
    // const_cast because the list entry takes non-const pointers to the writer's buffers.
    uint8_t* tab = const_cast<uint8_t*>(menuSet_.tab().data());
    uint8_t* tabEnd = tab + menuSet_.tab().size();
    uint8_t* dat = const_cast<uint8_t*>(menuSet_.dat().data());
    SpriteDescriptor* descriptors = array.data();
    const std::size_t datBytes = menuSet_.dat().size();
    // A one-set list ended by the SpriteListEnd entry; it holds addresses of locals, so it is only
    // valid during the sub_6EB90 call below.
    SpriteSetEntry list[2] = {{&tab, &tabEnd, &dat, &descriptors, &datBytes, kMenuSpriteCapacity},
                              {&SpriteListEnd, nullptr, nullptr, nullptr, nullptr, 0}};
    sub_6EB90(list);
  }
  static SpriteDescriptor* ResourceGlyphs(int font) { return *FontTable[font].descriptors; }
};

TEST_F(FixedFontsTest, EachFontNumberPatchesItsGlyphFromItsTypeFolder) {
  struct Case {
    int font;
    const char* type;
    const char* folder;
    SpriteDescriptor* glyphs;
    // Menu fonts patch descriptor 65 from file 65, resource fonts descriptor 66, as the cases
    // list.
    int descriptor;  // patched by file 65
  };
  // Font 1 has type "6c" but reads folder "4b", and HFONT3 reads folder "6b", so the folder does
  // not always match the type.
  const Case cases[] = {
      {0, "4b", "4b", menuFont_.data(), 65},
      {1, "6c", "4b", secondFont_.data(), 65},
      {2, "HFONT3", "6b", ResourceGlyphs(2), 66},
      {3, "FONT1", "FONT1", ResourceGlyphs(3), 66},
  };
  RgbaPicture glyph = RgbaPicture::Solid(5, 3, 0, 0, 252);
  // The hole at (2, 1) is the eighth pixel in row order, the kClear in the expected list.
  glyph.Set(2, 1, 0, 0, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    fs::remove_all(fontRoot_);
    WriteGlyphReplacement(fontRoot_, c.folder, "65", glyph.Png());
    // The neighbouring descriptors are copied first to show the patch changes no other glyph.
    const SpriteDescriptor before = c.glyphs[c.descriptor - 1];
    const SpriteDescriptor after = c.glyphs[c.descriptor + 1];
    LoadFixedFonts(c.font, c.type);
    EXPECT_EQ(c.glyphs[c.descriptor].width, 5);
    EXPECT_EQ(c.glyphs[c.descriptor].height, 3);
    EXPECT_EQ(DrawnPixels(c.glyphs[c.descriptor], 5, 3),
              (std::vector<int>{3, 3, 3, 3, 3, 3, 3, kClear, 3, 3, 3, 3, 3, 3, 3}));
    EXPECT_EQ(c.glyphs[c.descriptor - 1].data, before.data);
    EXPECT_EQ(c.glyphs[c.descriptor + 1].data, after.data);
    EXPECT_TRUE(Logged(std::string("LoadFixedFonts: patched 1/256 font(s) for type '") + c.type +
                       "', 255 kept original."));
  }
}

TEST_F(FixedFontsTest, AReplacedGlyphChangesHowStringsAreMeasuredAndSpaced) {
  // The menu font's pitch is glyph 65's width; the resource font's blank is glyph 32's and
  // every glyph advances by its own width.
  GuardedTarget screen(640, 480);
  ScopedDrawTarget onScreen(screen.pixels(), screen.size(), 640, 480);
  const int menuBefore = DrawMenuStringCentred("ABC", 0, 600, 0, 0);
  WriteGlyphReplacement(fontRoot_, "4b", "65", RgbaPicture::Solid(11, 6, 0, 0, 252).Png());
  LoadFixedFonts(0, "4b");
  EXPECT_NE(DrawMenuStringCentred("ABC", 0, 600, 0, 0), menuBefore);
  // Three glyphs of pitch 11 make 33; centred in 600 the string starts at 300 − 16 = 284, and the
  // returned value is where it ends, 317.
  EXPECT_EQ(DrawMenuStringCentred("ABC", 0, 600, 0, 0), 300 - 33 / 2 + 33);

  FontSetKind = 8;
  WriteGlyphReplacement(fontRoot_, "6b", "32", RgbaPicture::Solid(14, 2, 0, 0, 0, 0).Png());
  WriteGlyphReplacement(fontRoot_, "6b", "65", RgbaPicture::Solid(12, 8, 0, 0, 252).Png());
  LoadFixedFonts(2, "HFONT3");
  // 28 is the width measured for "AB"; it starts at 300 − 14 = 286 and the returned value 314 is
  // where it ends.
  EXPECT_EQ(DrawStringCentred("AB", 0, 600, 0, 9), 300 - 28 / 2 + 28);
  EXPECT_TRUE(screen.GuardsIntact());
  GuardedTarget target(64, 16, kBackground);
  {
    ScopedDrawTarget scope(target.pixels(), target.size(), 64, 16);
    // The fourth argument, 9, is the value read back in the drawn pixels.
    DrawString("AB", 0, 0, 9, 1);
  }
  EXPECT_EQ(target.at(11, 0), 9);  // the new A's last column
  const int bWidth = FontWriter::GlyphWidth('B');
  // The 12-wide A covers x = 0 to 11, so B's first column is x = 12.
  EXPECT_EQ(target.at(12, 0), 9);  // B starts right after it
  EXPECT_EQ(target.at(12 + bWidth, 0), kBackground);
}

TEST_F(FixedFontsTest, LaterCallsKeepEarlierPatchesAndReplaceTheirOwn) {
  SpriteDescriptor* font1 = ResourceGlyphs(3);
  WriteGlyphReplacement(fontRoot_, "FONT1", "65", RgbaPicture::Solid(4, 2, 128, 128, 128).Png());
  LoadFixedFonts(3, "FONT1");
  // The patch for glyph 65 stays in place although its file is gone before the next calls.
  fs::remove(fontRoot_ / "FONT1" / "65.png");
  const RgbaPicture rounds[] = {RgbaPicture::Solid(3, 3, 0, 252, 0),
                                RgbaPicture::Solid(3, 3, 252, 0, 0),
                                RgbaPicture::Solid(3, 3, 0, 0, 252)};
  const int colours[] = {2, 1, 3};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    WriteGlyphReplacement(fontRoot_, "FONT1", "66", rounds[round].Png());
    LoadFixedFonts(3, "FONT1");
    // Descriptor 66, patched once to grey 4 x 2, survives every later call.
    EXPECT_EQ(DrawnPixels(font1[66], 4, 2), std::vector<int>(8, 4));
    // Descriptor 67 takes each round's colour: green 2, red 1, blue 3.
    EXPECT_EQ(DrawnPixels(font1[67], 3, 3), std::vector<int>(9, colours[round]));
  }
  // The font's files expanded anew: its own glyphs again.
  sub_6EB90(&SpriteSetTable[kMenuSpriteList]);
  EXPECT_EQ(font1[66].width, FontWriter::GlyphWidth(65));
}

TEST_F(FixedFontsTest, LowResolutionDoublesPatchedSizes) {
  // In mode 1 a 4 x 3 picture is stored as 8 x 6.
  ScreenMode = 1;
  WriteGlyphReplacement(fontRoot_, "FONT1", "65", RgbaPicture::Solid(4, 3, 0, 0, 252).Png());
  LoadFixedFonts(3, "FONT1");
  EXPECT_EQ(ResourceGlyphs(3)[66].width, 8);
  EXPECT_EQ(ResourceGlyphs(3)[66].height, 6);
}

TEST_F(FixedFontsTest, FilesAndCallsThatCannotPatchAreSkippedWithTheirLine) {
  const std::string blue = RgbaPicture::Solid(2, 2, 0, 0, 252).Png();
  WriteGlyphReplacement(fontRoot_, "FONT1", "256", blue);
  WriteGlyphReplacement(fontRoot_, "FONT1", "abc", blue);
  const std::string damaged = WriteGlyphReplacement(fontRoot_, "FONT1", "66", CorruptPng());
  const std::string wide =
      WriteGlyphReplacement(fontRoot_, "FONT1", "67", RgbaPicture::Solid(256, 10, 0, 0, 0).Png());
  // A snapshot of 300 descriptors, to prove that none of the calls below moves any glyph's data.
  const std::vector<SpriteDescriptor> before(ResourceGlyphs(3), ResourceGlyphs(3) + 300);
  LoadFixedFonts(3, "FONT1");
  LoadFixedFonts(4, "FONT1");
  LoadFixedFonts(3, "7x");
  for (std::size_t i = 0; i < before.size(); ++i) {
    ASSERT_EQ(ResourceGlyphs(3)[i].data, before[i].data) << i;
  }
  // File warnings come in name order ("256" < "66" < "67" < "abc"), then one line each for the bad
  // font number and the unknown type.
  EXPECT_EQ(
      log_.sink().LinesAtOrAbove(spdlog::level::warn),
      (std::vector<std::string>{"LoadFixedFonts: index 256 out of range [0,256), skipped.",
                                "LoadFixedFonts: failed to load '" + damaged + "', skipped.",
                                "LoadFixedFonts: font '" + wide + "' too large (256x10), skipped.",
                                "LoadFixedFonts: cannot parse index from 'abc.png', skipped.",
                                "LoadFixedFonts: invalid fontStructIndex 4.",
                                "LoadFixedFonts: unknown type '7x', skipping."}));
}

TEST_F(FixedFontsTest, TheIntroReadsItsPaletteFromTheMenuScreensFile) {
  // 768 palette bytes follow offset 1556760 in the menu screens file.
  std::vector<uint8_t> screens(1556760 + 768, 0);
  // The intro palette: entry 0 pure green, everything else black.
  screens[1556760 + 1] = 63;
  cd_.Write(kMenuScreenFile, screens);
  WriteGlyphReplacement(fontRoot_, "intro", "65", RgbaPicture::Solid(2, 1, 0, 252, 0).Png());
  LoadFixedFonts(0, "intro");
  // GamePalette now holds the file's palette, so "intro" loads its palette before matching
  // colours.
  EXPECT_EQ(GamePalette[1], 63);
  // The green picture maps to index 0, pure green in that palette; "intro" patches descriptor 65
  // of the menu font.
  EXPECT_EQ(DrawnPixels(menuFont_[65], 2, 1), (std::vector<int>{0, 0}));
}

}  // namespace
