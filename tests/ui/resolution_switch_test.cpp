// Option 16's switch between the 320 x 200 screen and the high-resolution one, both ways and
// at a configured resolution above 640 x 480: the sprite sets reloaded for the new mode, the
// screen and palette cleared, the pointer placed and the new size published, in that order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/resource_table.h"
#include "engine/ui/draw/fixed_graphics.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/ingame/in_game_hooks.h"
#include "engine/ui/ingame/in_game_options.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/ui/output/screen_output.h"
#include "tests/support/sprite_set_writer.h"
#include "tests/ui/palette_fixture.h"

namespace {

// The old-pixel value differs from the border colour 0 that the switch clears to, so a missed
// clear shows.
constexpr uint8_t kOldPixels = 0xAA;

class ResolutionSwitchTest : public PaletteTest {
 protected:
  // The 1920 x 1080 screen is large enough for every target mode. Each pointer log records how
  // many sleeps of at least 10 ms had happened, so it shows the fade ran before the pointer was
  // placed.
  ResolutionSwitchTest()
      : screen_(1920, 1080, kOldPixels),
        hooks_({.setPointerPosition =
                    [this](int x, int y) {
                      log_.push_back("pointer " + std::to_string(x) + " " + std::to_string(y) +
                                     " after " + std::to_string(SleepsOfAtLeast(10).size()) +
                                     " fade steps");
                    }}),
        publish_(
            ShellServices.publishResolution,
            [this](unsigned width, unsigned height) {
              log_.push_back("publish " + std::to_string(width) + " " + std::to_string(height));
            }),
        fonts_(FixedGraphicsHooks.loadFixedFonts, [this](int font, const char* type) {
          log_.push_back("font " + std::to_string(font) + type);
        }) {
    // The four sprite-set files differ in count and size, 3 of 5, 4 of 9, 2 of 3 and 6 of 11, so
    // the reloaded set shows which file was read. The stem removes the last four characters, the
    // extension.
    InitResourcePaths(ResolvedCdFolder);
    SpriteSetFiles f;
    EXPECT_TRUE(SpriteSetFilesFor(0, f));
    const auto stem = [](const std::string& dat) { return dat.substr(0, dat.size() - 4); };
    Sized(3, 5).WriteTo(cd_, stem(f.lowDat), 0);
    Sized(4, 9).WriteTo(cd_, stem(f.highDat), 0);
    Sized(2, 3).WriteTo(cd_, stem(f.webLowDat), 0);
    Sized(6, 11).WriteTo(cd_, stem(f.webHighDat), 0);
    Sized(7, 13).WriteTo(cd_, "DATA/HFONT3", 0);
    SetGamePalette(CodedPalette(1, 5));
    // This flag allows the switch. The refusal test clears it.
    D41A0_0.str_0x21B2.cresolution_0x21B4 = 1;
  }
  // The low-resolution tables are restored and the blocks released before the resource paths go
  // back, and the stereo, font, pointer and config globals are reset for later tests.
  ~ResolutionSwitchTest() override {
    ExpandSpriteTablesLowRes(&SpriteSetTable[kMapTypeSpriteSet]);
    ReleaseSpriteSetBlocks();
    InitResourcePaths(previousCd_);
    D41A0_0.str_0x21B2.cresolution_0x21B4 = 0;
    PauseStereoCount = 0;
    SavedStereoMode = 0;
    StereoMode() = 0;
    FontSetKind = 0;
    PointerVisible = 0;
    ConfigGlobals = ConfigGlobalsRecord{};
  }
  static SpriteSetWriter Sized(int count, int side) {
    SpriteSetWriter w;
    for (int i = 0; i < count; ++i) {
      w.AddBitmap(SpriteSetWriter::IndexBitmap(i, side, side));
    }
    return w;
  }
  // Every byte of the first `bytes` of the screen is `value`.
  bool ScreenIs(uint8_t value, std::size_t bytes) const {
    const uint8_t* p = screen_.target.pixels();
    return std::all_of(p, p + bytes, [value](uint8_t b) { return b == value; });
  }

  InstalledScreen screen_;
  std::vector<std::string> log_;

 private:
  std::string previousCd_ = ResolvedCdFolder;
  ScopedInGameHooks hooks_;
  ScopedHook<void(unsigned, unsigned)> publish_;
  ScopedHook<void(int, const char*)> fonts_;
};

TEST_F(ResolutionSwitchTest, BothWaysAndAtTheConfiguredResolution) {
  struct Case {
    const char* name;
    uint8_t modeBefore;
    int configuredWidth, configuredHeight;
    bool extendedFonts;
    uint8_t wantMode;
    int wantWidth, wantHeight;
    uint32_t wantFontKind;
    // The low set's 5-pixel bitmaps are expected at width 10 after switching down. Both switches
    // up expect the 4 bitmaps of width 9 from the high set.
    int wantSprites, wantSpriteWidth;  // the map type's set after the reload
    std::vector<std::string> wantLog;
  };
  // Fonts are logged only when extended fonts are on. The pointer goes to 320, 200 at 640 x 480
  // and at 320 x 200, and to 960, 540 at 1920 x 1080.
  const std::vector<Case> cases = {
      {"up to 640 x 480",
       1,
       640,
       480,
       true,
       8,
       640,
       480,
       8,
       4,
       9,
       {"font 2HFONT3", "font 3FONT1", "pointer 320 200 after 16 fade steps", "publish 640 480"}},
      {"down to 320 x 200",
       8,
       1920,
       1080,
       false,
       1,
       320,
       200,
       1,
       3,
       10,
       {"pointer 320 200 after 16 fade steps", "publish 320 200"}},
      {"up to the configured 1920 x 1080",
       1,
       1920,
       1080,
       false,
       8,
       1920,
       1080,
       8,
       4,
       9,
       {"pointer 960 540 after 16 fade steps", "publish 1920 1080"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    gSleeps.clear();
    ScreenMode = c.modeBefore;
    ConfigGlobals.gameResWidth = c.configuredWidth;
    ConfigGlobals.gameResHeight = c.configuredHeight;
    ConfigGlobals.extendedFonts = c.extendedFonts;
    std::fill_n(screen_.target.pixels(), screen_.target.size(), kOldPixels);
    // Nonzero stereo values show that the switch resets both to 0.
    PauseStereoCount = 2;
    SavedStereoMode = 1;
    ToggleGameOption(16, false, false);

    EXPECT_EQ(log_, c.wantLog);
    EXPECT_EQ(ScreenMode, c.wantMode);
    EXPECT_EQ(int(ScreenWidth), c.wantWidth);
    EXPECT_EQ(int(ScreenHeight), c.wantHeight);
    EXPECT_EQ(int(DisplaySize.width), c.wantWidth);
    EXPECT_EQ(VideoModeNumber, 19);
    EXPECT_EQ(FontSetKind, c.wantFontKind);
    EXPECT_EQ(LevelPaletteStage, 2);
    EXPECT_EQ(PointerVisible, 1);
    EXPECT_EQ(PauseStereoCount, 0);
    EXPECT_EQ(SavedStereoMode, 0);
    const SpriteDescriptor* set = *SpriteSetTable[kMapTypeSpriteSet].descriptors;
    ASSERT_NE(set, nullptr);
    EXPECT_NE(set[c.wantSprites - 1].data, nullptr);
    EXPECT_EQ(set[c.wantSprites].data, nullptr);
    EXPECT_EQ(set[c.wantSprites - 1].width, c.wantSpriteWidth);
    EXPECT_EQ(Game(), Palette(768, 0)) << "the palette is cleared for the level's to come back";
    EXPECT_EQ(PlatformPalette(), Palette(768, 0));
    EXPECT_EQ(BorderColour, 0);
    // In mode 1 only the first 64000 bytes, 320 x 200, are the screen. Otherwise the check covers
    // width times height of the new mode.
    const std::size_t shown = c.wantMode == 1 ? 64000 : std::size_t(c.wantWidth) * c.wantHeight;
    EXPECT_TRUE(ScreenIs(BorderColour, shown));
  }
}

// Both variants refuse: the flag off without stereo, and the flag on with stereo on. Mode, pause
// count, log and sleeps must all stay as they were.
TEST_F(ResolutionSwitchTest, RefusedWithoutTheCapabilityOrInStereo) {
  for (const bool stereo : {false, true}) {
    SCOPED_TRACE(stereo);
    D41A0_0.str_0x21B2.cresolution_0x21B4 = stereo ? 1 : 0;
    StereoMode() = stereo ? 1 : 0;
    ScreenMode = 1;
    PauseStereoCount = 2;
    ToggleGameOption(16, false, false);
    EXPECT_EQ(ScreenMode, 1);
    EXPECT_EQ(PauseStereoCount, 2);
    EXPECT_TRUE(log_.empty());
    EXPECT_TRUE(gSleeps.empty());
  }
}

}  // namespace
