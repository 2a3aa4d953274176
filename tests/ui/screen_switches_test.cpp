// The title picture, the start-up defaults (tile pointers, u/v table, day files) and the two
// screen-mode switches.
#include <gtest/gtest.h>

#include "engine/shell/core/config_globals.h"
#include "engine/shell/data/level_textures.h"
#include "engine/shell/data/resource_table.h"
#include "tests/support/title_picture_writer.h"
#include "tests/ui/palette_fixture.h"

namespace {

// In high resolution each of the picture's lines is written twice, so the doubled image ends at
// this offset and the span that must be cleared starts here.
constexpr std::size_t kDoubledBytes = 2 * kTitlePictureBytes;  // 400 lines of 320
// The length of the span after the doubled lines that the screen-buffer path fills with zero; the
// byte just past it must keep the 0x77 fill.
constexpr std::size_t kClearedBytes = 51200;

// The fixture loads the picture buffer's resource and writes a coded title picture for each half,
// built from different seeds so that the halves can be told apart.
class TitleScreen : public PaletteTest {
 protected:
  // first_ and second_ are members, so they are built before this body runs and are ready when the
  // pictures are written.
  TitleScreen() {
    // The picture buffer: the screens group's "*BScreen" block.
    EXPECT_EQ(LoadResource(ResourceTable[29]), 1);
    WriteTitlePicture(cd_, false, first_, 1);
    WriteTitlePicture(cd_, true, second_, 0);
  }
  const TitlePictureFiles first_ = CodedTitlePicture(1);
  const TitlePictureFiles second_ = CodedTitlePicture(100);
};

TEST_F(TitleScreen, FadesShowsThePictureOfTheHalfAndFadesToItsPalette) {
  for (uint8_t secondHalf : {0, 1}) {
    SCOPED_TRACE(int{secondHalf});
    const TitlePictureFiles& title = secondHalf ? second_ : first_;
    // The 0x77 fill makes any byte the title screen leaves untouched easy to spot.
    InstalledScreen screen(320, 200, 0x77);
    ScreenMode = 1;
    const Palette before = CodedPalette(1);
    SetGamePalette(before);
    // The palette shown before the call is the one the first fade starts from, which shown_[0]
    // must match.
    OnScreen(CodedPalette(2));
    gSleeps.clear();
    // The three counters are primed with 0 and 5 so the checks at the end show that the title
    // screen sets the first to 1 and zeroes the other two.
    D41A0_0.dword_0x23a = 0;
    D41A0_0.dword_0x23e = D41A0_0.dword_0x242 = 5;
    AddScreenMessage("hello");
    ShowTitleScreen(secondHalf);
    ClearScreenMessages();
    EXPECT_EQ(screen.target.Snapshot(), title.picture);
    EXPECT_TRUE(screen.target.GuardsIntact());
    EXPECT_EQ(Game(), title.palette);
    // To black, up to the palette before, the picture, up to the picture's palette.
    ASSERT_EQ(shown_.size(), 16u + 32 + 1 + 32);
    EXPECT_EQ(shown_[0].palette, CodedPalette(2));
    // A full fade stops a step short of its target: the next one starts from there.
    EXPECT_NE(shown_[15].palette, Palette(768, 0));
    // The second fade's first step repeats the palette where the first fade stopped.
    EXPECT_EQ(shown_[16].palette, shown_[15].palette);
    // Entry 48, after 16 + 32 fade steps, is the present of the picture itself, taken from the
    // screen buffer.
    EXPECT_EQ(shown_[48].buffer, ScreenBuffer);
    // The fade to the picture's palette starts from where the upward fade stopped, one step short
    // of its target.
    EXPECT_EQ(shown_[49].palette, shown_[47].palette);
    // Eighty sleeps of 10 match the 16 + 32 + 32 fade steps; the present between them has no
    // sleep.
    EXPECT_EQ(gSleeps, std::vector<unsigned>(80, 10));
    EXPECT_TRUE(texts_.empty()) << "no messages in low resolution";
    EXPECT_EQ(uint32_t{D41A0_0.dword_0x23a}, 1u);
    EXPECT_EQ(uint32_t{D41A0_0.dword_0x23e} + D41A0_0.dword_0x242, 0u);
  }
}

TEST_F(TitleScreen, HighResolutionDoublesTheLinesAndClearsBelowThem) {
  struct Case {
    const char* name;
    bool planar;
  };
  // In the planar case the span after the doubled lines keeps its 0x77 fill, so it is not cleared
  // there.
  for (const Case& c : {Case{"screen buffer", false}, Case{"planar output window", true}}) {
    SCOPED_TRACE(c.name);
    InstalledScreen screen(640, 480, 0x77);
    std::unique_ptr<ScopedDrawTarget> planar;
    if (c.planar) {
      std::memset(PlanarOutputMemory, 0x77, sizeof PlanarOutputMemory);
      planar = std::make_unique<ScopedDrawTarget>(PlanarOutputMemory, sizeof PlanarOutputMemory);
    }
    ScreenMode = 8;
    AddScreenMessage("hello");
    // The texts are emptied so that only the message drawn by ShowTitleScreen is counted.
    texts_.clear();
    ShowTitleScreen(0);
    const uint8_t* out = ScreenBuffer;
    for (int y = 0; y < 400; ++y) {
      ASSERT_TRUE(
          std::equal(out + 320 * y, out + 320 * y + 320, first_.picture.begin() + 320 * (y / 2)))
          << "line " << y;
    }
    const uint8_t expected = c.planar ? 0x77 : 0;
    EXPECT_EQ(std::count(out + kDoubledBytes, out + kDoubledBytes + kClearedBytes, expected),
              static_cast<std::ptrdiff_t>(kClearedBytes));
    if (!c.planar) {
      EXPECT_EQ(out[kDoubledBytes + kClearedBytes], 0x77) << "nothing beyond is cleared";
      EXPECT_TRUE(screen.target.GuardsIntact());
    }
    EXPECT_EQ(texts_, std::vector<std::string>{"hello"});
    ClearScreenMessages();
  }
}

// A caller's own buffer, set through TitlePicture and TitlePictureBytes, receives the unpacked
// picture before it is copied to the screen.
TEST_F(TitleScreen, APictureBufferOfItsOwnTakesThePicture) {
  std::vector<uint8_t> own(70000, 0);
  TitlePicture = own.data();
  TitlePictureBytes = own.size();
  InstalledScreen screen(320, 200);
  ScreenMode = 1;
  ShowTitleScreen(1);
  EXPECT_TRUE(std::equal(second_.picture.begin(), second_.picture.end(), own.begin()));
  EXPECT_EQ(screen.target.Snapshot(), second_.picture);
  // Too small for a picture: nothing is loaded or copied, the fades and the present run.
  TitlePictureBytes = 1000;
  own.assign(own.size(), 0);
  screen.target.Fill(0x33);
  shown_.clear();
  ShowTitleScreen(0);
  EXPECT_EQ(own[0], 0);
  EXPECT_EQ(screen.target.at(0, 0), 0x33);
  // That is 16 + 32 + 1 + 32 entries, as in the full run, even though no picture was copied.
  EXPECT_EQ(shown_.size(), 81u);
}

class StartupDefaults : public PaletteTest {};

TEST_F(StartupDefaults, TilePointersAndUvTableFollowTheBlockSize) {
  cd_.Write("DATA/PALD-0.DAT", CodedPalette(5), 1);
  cd_.Write("DATA/CLRD-0.DAT", ResourceTree::ContentFor("clr", 5000), 2);
  for (const uint8_t blockSize : {16, 32, 128}) {
    SCOPED_TRACE(int{blockSize});
    // Releasing the buffers before each size makes every round load the block file into a fresh
    // buffer.
    ReleaseResourceBuffers();
    // The block textures as the start-up's resource group leaves them: the file alone.
    ResourceEntry blocks = ResourceTable[kResourceGroupBlocks32];
    blocks.path = cd_.Write("DATA/BLOCK32.DAT", ResourceTree::ContentFor("blocks", 1000));
    ASSERT_EQ(LoadResource(blocks), 1);
    TileUvTable = InitialTileUvTable();
    // A block size of 128 is given as 32 with the high-resolution flag set; LoadDefaultPalette is
    // expected to turn that into 128.
    BlockSize = blockSize == 128 ? 32 : blockSize;
    ConfigGlobals.highResTextures = blockSize == 128;
    std::memset(GamePalette, 0, sizeof GamePalette);
    LoadDefaultPalette();
    EXPECT_EQ(BlockSize, blockSize);
    // The block size times 65536, less one: 16 gives 1,048,575.
    const int32_t maximum = blockSize * 65536 - 1;
    const auto initial = InitialTileUvTable();
    for (std::size_t i = 0; i < initial.size(); ++i) {
      // Each non-zero entry of the starting table becomes the maximum, and each zero stays zero.
      ASSERT_EQ(TileUvTable[i], initial[i] != 0 ? maximum : 0) << i;
    }
    const uint8_t* sheet = blockSize == 128 ? TerrainBlockSheet : BlockTextures;
    // A 256-wide sheet holds 256 / blockSize tiles a row, so at 32 there are 8, and pointer 255
    // lies at 32 * 7 + 8192 * 31.
    const int perRow = 256 / blockSize;
    EXPECT_EQ(TexturePointers[0], sheet);
    EXPECT_EQ(TexturePointers[perRow - 1], sheet + blockSize * (perRow - 1));
    EXPECT_EQ(TexturePointers[perRow], sheet + 256 * blockSize);
    EXPECT_EQ(TexturePointers[255],
              sheet + blockSize * (255 % perRow) + 256 * blockSize * (255 / perRow));
    if (blockSize != 128) {
      // Room for the whole sheet and the rasteriser's tail, the file's bytes kept.
      ASSERT_GE(ResourceBufferCapacity(BlockTextures),
                BlockSheetBytes(blockSize) + kTextureReadableTail);
      const auto file = ResourceTree::ContentFor("blocks", 1000);
      EXPECT_TRUE(std::equal(file.begin(), file.end(), BlockTextures));
      // The last byte of the tail is zero, past the file's bytes.
      EXPECT_EQ(BlockTextures[BlockSheetBytes(blockSize) + kTextureReadableTail - 1], 0);
    }
    EXPECT_EQ(Game(), CodedPalette(5));
    const auto colours = ResourceTree::ContentFor("clr", 5000);
    EXPECT_GE(ResourceBufferCapacity(ColourData), kColourTableMinBytes);
    EXPECT_TRUE(std::equal(colours.begin(), colours.end(), ColourData));
  }
}

// Without a usable palette file the game palette stays as it was, and a colour table of at least
// the minimum size is still provided.
TEST_F(StartupDefaults, MissingDayFilesLeaveThePaletteAndAnEmptyColourTable) {
  const Palette before = CodedPalette(3);
  SetGamePalette(before);
  cd_.Write("DATA/PALD-0.DAT", Palette(769, 1));  // one byte too many: refused
  LoadDefaultPalette();
  EXPECT_EQ(Game(), before);
  ASSERT_GE(ResourceBufferCapacity(ColourData), kColourTableMinBytes);
  // An entry within the minimum size reads zero.
  EXPECT_EQ(ColourData[4095], 0);
}

TEST(ScreenModes, EachSwitchSetsItsSizeInEveryScreenWordAndThePalette) {
  struct Case {
    int (*set)(const uint8_t*);
    uint16_t width, height;
  };
  const Palette palette = CodedPalette(7);
  for (const Case& c : {Case{SetLowResMode, 320, 200}, Case{SetHighResMode, 640, 480}}) {
    SCOPED_TRACE(c.width);
    // Mode 0 becomes 19 after the switch, while mode 5 is kept.
    for (uint16_t mode : {0, 5}) {
      VideoModeNumber = mode;
      // The odd window values make it visible that each switch resets the clip rectangle and
      // target to its own full size.
      SetDrawWindow(1, 2, 3, 4, 5, 6);
      EXPECT_EQ(c.set(palette.data()), 0);
      EXPECT_EQ(DisplaySize.width, c.width);
      EXPECT_EQ(DisplaySize.height, c.height);
      EXPECT_EQ(Screen2DSize.width, c.width);
      EXPECT_EQ(Screen2DSize.height, c.height);
      EXPECT_EQ(ScreenWidth, c.width);
      EXPECT_EQ(ScreenHeight, c.height);
      EXPECT_EQ(VideoModeNumber, mode == 0 ? 19 : 5);
      EXPECT_EQ((std::vector<int32_t>{ClipLeft, ClipTop, ClipRight, ClipBottom, DrawTargetWidth,
                                      DrawTargetHeight}),
                (std::vector<int32_t>{0, 0, c.width, c.height, c.width, c.height}));
      EXPECT_EQ(PlatformPalette(), palette);
    }
  }
  // No fixture restores these globals, so the test puts back the 640 by 480 state itself.
  VideoModeNumber = 0;
  DisplaySize = DisplaySizeRecord{};
  Screen2DSize = Screen2DSizeRecord{};
  ScreenWidth = 640;
  ScreenHeight = 480;
  SetDrawWindow(0, 0, 640, 480, 640, 480);
  std::memset(PlatformState.paletteCopy, 0, 768);
}

}  // namespace
