// Sprite-set expansion, the per-level loads of sprite sets and web sprites, and fonts.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/process_state.h"
#include "engine/ui/draw/fixed_graphics.h"
#include "tests/support/guarded_target.h"
#include "tests/support/log_capture.h"
#include "tests/support/resource_tree.h"
#include "tests/support/rnc_pack.h"
#include "tests/support/sprite_set_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_test_fixture.h"

namespace {

// A one-entry list over test-owned TAB and DAT bytes.
struct OwnedSet {
  // Each sprite list entry below holds the addresses of the pointer fields that follow, not copies
  // of them, and those fields point into these two vectors. The vectors must therefore keep their
  // size once built, because a reallocation would leave tabBegin and datBase dangling.
  std::vector<uint8_t> tab, dat;
  // Because the entry refers to these fields by address, a test can move tabEnd after construction
  // and the next expansion reads the new end. ShorterTabEmptiesTheRest does exactly that.
  uint8_t* tabBegin = nullptr;
  uint8_t* tabEnd = nullptr;
  uint8_t* datBase = nullptr;
  std::size_t datBytes = 0;
  // Holds the descriptors for `capacity` sprites. `descriptors` points at its first element, and
  // the list entry points at `descriptors`.
  std::vector<SpriteDescriptor> array;
  SpriteDescriptor* descriptors = nullptr;
  SpriteSetEntry list[2];

  // If withTab or withDat is false, that pointer pair stays null and datBytes stays 0. This is how
  // the table cases model a missing TAB or DAT file.
  OwnedSet(std::vector<uint8_t> tabBytes, std::vector<uint8_t> datBytesIn, bool withDat = true,
           bool withTab = true, uint32_t capacity = kSpriteSetCapacity)
      : tab(std::move(tabBytes)), dat(std::move(datBytesIn)), array(capacity) {
    // Stale descriptors, so a test sees what the expansion leaves.
    for (auto& d : array) {
      // The data pointer is non-null but aims at test memory and all four numbers are 99. A null
      // pointer or a zero after expansion therefore proves the slot was written.
      d = {reinterpret_cast<uint8_t*>(&array), 99, 99, 99, 99};
    }
    if (withTab) {
      tabBegin = tab.data();
      tabEnd = tab.data() + tab.size();
    }
    if (withDat) {
      datBase = dat.data();
      datBytes = dat.size();
    }
    descriptors = array.data();
    // The entry stores addresses inside this object, so an OwnedSet must not be copied or moved
    // after construction. A copy's list would still point at the original's fields.
    list[0] = {&tabBegin, &tabEnd, &datBase, &descriptors, &datBytes, capacity};
    // This is the terminating entry; the expansion stops at the SpriteListEnd marker.
    list[1] = {&SpriteListEnd, nullptr, nullptr, nullptr, nullptr, 0};
  }
};

// datSize is the DAT length, filled with 1s, and mode is written to ScreenMode before expanding.
// The first expectCount descriptors are checked against width, height and hasData, and every later
// slot must come out empty.
struct ExpansionCase {
  const char* name;
  std::vector<uint8_t> tab;
  std::size_t datSize;
  bool withDat, withTab;
  uint16_t mode;
  std::size_t expectCount;
  // Expected first descriptor when expectCount > 0: size and whether it has data.
  uint8_t width, height;
  bool hasData;
};

// Each entry is {offset, width, height}, and width and height are cut to uint8_t. `extra` pads the
// TAB with trailing bytes, so the cases can try lengths that are not whole entries.
std::vector<uint8_t> Tab(std::initializer_list<std::array<uint32_t, 3>> entries,
                         std::size_t extra = 0) {
  SpriteSetWriter writer;
  for (const auto& e : entries) {
    writer.AddEntry(e[0], uint8_t(e[1]), uint8_t(e[2]));
  }
  writer.PadTab(extra);
  return writer.tab();
}

class SpriteSetExpansion : public UiTest {};

TEST_F(SpriteSetExpansion, TableOfTabShapes) {
  // One entry takes 6 bytes, so a 5-byte TAB lists nothing and a 7-byte TAB lists one sprite. At
  // 320 x 200, 20 x 10 doubles to 40 x 20, and width 130 doubles to 260, which the expected 4
  // equals less 256. An offset of 16 into a 16-byte DAT leaves a slot with no data and no size. A
  // missing DAT keeps the sizes but no data.
  const std::vector<ExpansionCase> cases = {
      {"empty TAB", {}, 16, true, true, 8, 0, 0, 0, false},
      {"5-byte TAB", Tab({}, 5), 16, true, true, 8, 0, 0, 0, false},
      {"6-byte TAB", Tab({{4, 7, 9}}), 16, true, true, 8, 1, 7, 9, true},
      {"7-byte TAB", Tab({{4, 7, 9}}, 1), 16, true, true, 8, 1, 7, 9, true},
      {"320 x 200 doubles 20 x 10", Tab({{0, 20, 10}}), 16, true, true, 1, 1, 40, 20, true},
      {"width 130 wraps at 320 x 200", Tab({{0, 130, 3}}), 16, true, true, 1, 1, 4, 6, true},
      {"odd mode word doubles too", Tab({{0, 20, 10}}), 16, true, true, 3, 1, 40, 20, true},
      {"offset past the DAT", Tab({{16, 5, 5}}), 16, true, true, 8, 1, 0, 0, false},
      {"missing DAT keeps sizes", Tab({{0, 5, 6}}), 16, false, true, 8, 1, 5, 6, false},
      {"missing TAB", Tab({{0, 5, 6}}), 16, true, false, 8, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // ScreenMode is set before the expansion because it decides whether sizes are doubled.
    ScreenMode = c.mode;
    OwnedSet set(c.tab, std::vector<uint8_t>(c.datSize, 1), c.withDat, c.withTab);
    sub_6EB90(set.list);
    for (std::size_t i = 0; i < set.array.size(); ++i) {
      const SpriteDescriptor& d = set.array[i];
      if (i < c.expectCount) {
        EXPECT_EQ(d.width, c.width);
        EXPECT_EQ(d.height, c.height);
        EXPECT_EQ(d.data != nullptr, c.hasData);
        if (c.hasData) {
          // For the "6-byte TAB" case, offset 4 into 16 bytes gives data at dat + 4 and 12 bytes
          // left.
          EXPECT_EQ(d.data, set.dat.data() + d.offset);
          EXPECT_EQ(d.bytesLeft, c.datSize - d.offset);
        } else {
          EXPECT_EQ(d.bytesLeft, 0u);
        }
      } else {
        // ASSERT ends the case at the first uncleared slot, so a fault does not report once for
        // each of the remaining slots.
        ASSERT_EQ(d.data, nullptr) << i;
        ASSERT_EQ(d.width, 0) << i;
        ASSERT_EQ(d.bytesLeft, 0u) << i;
      }
    }
  }
}

// ExpandSpriteTablesLowRes turns drawable descriptors back into TAB-like ones. In mode 1 it leaves
// half the drawn size (40 x 20 becomes 10 x 5), in mode 8 the TAB size 20 x 10. It keeps offsets
// and clears data, and expanding again must restore each copied field.
TEST_F(SpriteSetExpansion, ContractThenExpandGivesTheSameDescriptors) {
  for (const uint16_t mode : {uint16_t{1}, uint16_t{8}}) {
    ScreenMode = mode;
    OwnedSet set(Tab({{0, 20, 10}, {3, 7, 1}, {5, 127, 3}}), std::vector<uint8_t>(40, 2));
    sub_6EB90(set.list);
    // These three are copied before contracting, because the array is rewritten in place.
    const std::vector<SpriteDescriptor> drawable(set.array.begin(), set.array.begin() + 3);
    ExpandSpriteTablesLowRes(set.list);
    if (mode == 1) {
      EXPECT_EQ(set.array[0].width, 10);
      EXPECT_EQ(set.array[0].height, 5);
    } else {
      EXPECT_EQ(set.array[0].width, 20);
      EXPECT_EQ(set.array[0].height, 10);
    }
    EXPECT_EQ(set.array[1].offset, 3u);
    EXPECT_EQ(set.array[1].data, nullptr);
    sub_6EB90(set.list);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(set.array[i].data, drawable[i].data);
      EXPECT_EQ(set.array[i].width, drawable[i].width);
      EXPECT_EQ(set.array[i].height, drawable[i].height);
      EXPECT_EQ(set.array[i].bytesLeft, drawable[i].bytesLeft);
    }
  }
}

// An empty list, whether the test's own, the program's kEmptySpriteList entry or a null pointer,
// must be returned from without touching any slot. The stale width 99 proves it.
TEST_F(SpriteSetExpansion, EmptyListIsLeftAlone) {
  OwnedSet set(Tab({{0, 1, 1}}), {1});
  set.list[0] = set.list[1];  // the list starts with its end entry
  sub_6EB90(set.list);
  ExpandSpriteTablesLowRes(set.list);
  EXPECT_EQ(set.array[0].width, 99);
  sub_6EB90(&SpriteSetTable[kEmptySpriteList]);
  ExpandSpriteTablesLowRes(&SpriteSetTable[kEmptySpriteList]);
  sub_6EB90(nullptr);
}

// 1701 six-byte entries go against the default capacity, which the test expects to be 1700 slots.
// The last slot that fits holds entry 1699, whose width is 1699 % 200 = 99.
TEST_F(SpriteSetExpansion, LongerTabIsClampedWithAWarning) {
  std::vector<uint8_t> tab;
  for (int i = 0; i < 1701; ++i) {
    const auto more = Tab({{0, uint32_t(i % 200), 1}});
    tab.insert(tab.end(), more.begin(), more.end());
  }
  // The capture starts before the expansion so that the clamping warning is recorded.
  ScopedLogCapture capture;
  OwnedSet set(tab, {0});
  sub_6EB90(set.list);
  EXPECT_EQ(set.array.size(), 1700u);
  EXPECT_EQ(set.array[1699].width, 1699 % 200);
  EXPECT_TRUE(
      capture.sink().Contains("Sprite set lists 1701 sprites, 1700 fit; the rest are dropped"));
}

// Moving tabEnd to 6 bytes leaves one entry. The second expansion must clear slots 1 and 2, which
// the first expansion filled, instead of keeping them.
TEST_F(SpriteSetExpansion, ShorterTabEmptiesTheRest) {
  OwnedSet set(Tab({{0, 1, 1}, {0, 2, 2}, {0, 3, 3}}), {0});
  sub_6EB90(set.list);
  EXPECT_EQ(set.array[2].width, 3);
  set.tabEnd = set.tabBegin + 6;
  sub_6EB90(set.list);
  EXPECT_EQ(set.array[0].width, 1);
  EXPECT_EQ(set.array[1].width, 0);
  EXPECT_EQ(set.array[2].data, nullptr);
}

TEST_F(SpriteSetExpansion, FontTableAndFontChoice) {
  EXPECT_EQ(FontTable[1].descriptors, FontTable[3].descriptors);
  EXPECT_EQ(FontTable[1].tabBegin, &Font1Index);
  EXPECT_EQ(FontTable[0].tabBegin, &Font0Index);
  EXPECT_EQ(FontTable[2].tabBegin, &LargeFontIndex);
  // No font loaded (a loading test run before may have left glyphs in the tables): every
  // choice falls back to FONT0.
  SpriteDescriptor* font0 = *FontTable[0].descriptors;
  SpriteDescriptor* font1 = *FontTable[1].descriptors;
  SpriteDescriptor* large = *FontTable[2].descriptors;
  const SpriteDescriptor saved = font1[0];
  const SpriteDescriptor savedLarge = large[0];
  font1[0] = {};
  large[0] = {};
  // With FONT1's and the large font's first glyphs empty, each choice from 0 to 3 must return
  // FONT0.
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(SelectFont(n), font0) << n;
  }
  // FONT1 with a drawable first glyph is chosen; 1 and 3 are the same font.
  uint8_t glyph[] = {0};
  // The first glyph gets a non-null data pointer and a non-zero size, which is what makes FONT1
  // selectable.
  font1[0] = {glyph, 2, 2, 0, 1};
  EXPECT_EQ(SelectFont(1), font1);
  EXPECT_EQ(SelectFont(3), font1);
  // SelectFont also stores its choice in CurrentFont.
  EXPECT_EQ(CurrentFont, font1);
  font1[0] = saved;
  large[0] = savedLarge;
}

// ---- Loads from a CD folder ----

class SpriteSetLoading : public UiTest {
 protected:
  // dir_ is declared before cd_, so the temporary folder exists before the resource tree is built
  // inside it.
  TempDir dir_;
  ResourceTree cd_{dir_.path() / "CD_Files"};
  // previousCd_ is initialised before the constructor body overwrites ResolvedCdFolder, so it
  // holds the caller's folder.
  std::string previousCd_ = ResolvedCdFolder;

  // Points the CD folder at the temporary tree and rebuilds the resource paths from it. The
  // destructor undoes both, so later tests see the previous folder again.
  SpriteSetLoading() {
    ResolvedCdFolder = cd_.root().string();
    InitResourcePaths(ResolvedCdFolder);
  }
  ~SpriteSetLoading() override {
    ResolvedCdFolder = previousCd_;
    InitResourcePaths(previousCd_);
  }
  // A set of `count` sprites of `side` pixels, each coded in its index colour.
  static SpriteSetWriter Sized(int count, int side) {
    SpriteSetWriter w;
    for (int i = 0; i < count; ++i) {
      // Sprite i is coded in colour i, which lets a test tell the loaded slots apart.
      w.AddBitmap(SpriteSetWriter::IndexBitmap(i, side, side));
    }
    return w;
  }
  // Every sprite file of the map type: low sets of 3 sprites of 5 px, high sets of 4 of 9,
  // low web of 2 of 3, high web of 6 of 11, HFONT3 of 7 of 13.
  void WriteMapType(uint8_t mapType, int method = 0) {
    SpriteSetFiles f;
    ASSERT_TRUE(SpriteSetFilesFor(mapType, f));
    // Drops the four-character extension, so "name.DAT" becomes "name", the stem WriteTo expects.
    const auto stem = [](const std::string& dat) { return dat.substr(0, dat.size() - 4); };
    Sized(3, 5).WriteTo(cd_, stem(f.lowDat), method);
    Sized(4, 9).WriteTo(cd_, stem(f.highDat), method);
    Sized(2, 3).WriteTo(cd_, stem(f.webLowDat), method);
    Sized(6, 11).WriteTo(cd_, stem(f.webHighDat), method);
    Sized(7, 13).WriteTo(cd_, "DATA/HFONT3", method);
  }
  static std::size_t Count(const SpriteDescriptor* array, uint32_t capacity) {
    std::size_t n = 0;
    // Counts the leading slots that have data, stopping at `capacity`. Expansion leaves data null
    // past the last listed sprite.
    while (n < capacity && array[n].data != nullptr) {
      ++n;
    }
    return n;
  }
};

// This covers 3 map types, 2 modes and both fixed-graphics settings, 12 loads in all. `letters`
// gives the map type's letter in the file names; map type 1, for example, gives the tail "N0-0.".
TEST_F(SpriteSetLoading, MapTypeAndModeChooseFilesFontsAndSeams) {
  const char* letters = "DNC";
  for (uint8_t mapType = 0; mapType < 3; ++mapType) {
    for (const uint16_t mode : {uint16_t{1}, uint16_t{8}}) {
      for (const bool fixed : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << "map type " << int(mapType) << " mode " << mode << " fixed " << fixed);
        WriteMapType(mapType, mapType);  // plain, RNC method 1, RNC method 2
        ScreenMode = mode;
        D41A0_0.str_2FECE.MapType = mapType;
        ConfigGlobals.fixedMenuGraphics = fixed;
        ConfigGlobals.extendedFonts = fixed;
        int menuGraphics = 0;
        std::vector<std::string> fonts;
        ScopedHook<void()> graphics(FixedGraphicsHooks.loadFixedMenuGraphics,
                                    [&] { ++menuGraphics; });
        ScopedHook<void(int, const char*)> fixedFonts(
            FixedGraphicsHooks.loadFixedFonts,
            [&](int font, const char* type) { fonts.push_back(std::to_string(font) + type); });
        LoadSpriteSets();

        const std::string tail = std::string(1, letters[mapType]) + "0-0.";
        // Slots 32, 33, 35 and 36 must name the low and high files of the map type whatever the
        // mode.
        EXPECT_EQ(ResourceTable[32].path, ResolvedCdFolder + "/DATA/MSPR" + tail + "DAT");
        EXPECT_EQ(ResourceTable[33].path, ResolvedCdFolder + "/DATA/MSPR" + tail + "TAB");
        EXPECT_EQ(ResourceTable[35].path, ResolvedCdFolder + "/DATA/HSPR" + tail + "DAT");
        EXPECT_EQ(ResourceTable[36].path, ResolvedCdFolder + "/DATA/HSPR" + tail + "TAB");
        const SpriteDescriptor* set = *SpriteSetTable[kMapTypeSpriteSet].descriptors;
        const SpriteDescriptor* large = *SpriteSetTable[kLargeFontList].descriptors;
        ASSERT_NE(MenuWorkBlock, nullptr);
        EXPECT_EQ(SecondEyeBuffer, MenuWorkBlock + kSecondEyeOffset);
        EXPECT_GE(MenuWorkBlockBytes, 3000000u);
        // Mode 1 loads the low set (3 sprites of 5 px, doubled to 10) and the low web set (2 of 3
        // px, doubled to 6). It calls neither fixed-graphics hook, even when both flags are set.
        if (mode == 1) {
          EXPECT_EQ(FontSetKind, 1u);
          EXPECT_EQ(Count(set, kSpriteSetCapacity), 3u);
          EXPECT_EQ(set[2].width, 10);  // doubled
          EXPECT_EQ(Count(WebSprites, kMenuSpriteCapacity), 2u);
          EXPECT_EQ(WebSprites[1].width, 6);
          EXPECT_EQ(menuGraphics, 0);
          EXPECT_TRUE(fonts.empty());
        } else {
          EXPECT_EQ(FontSetKind, 8u);
          EXPECT_EQ(Count(set, kSpriteSetCapacity), 4u);
          EXPECT_EQ(set[3].width, 9);
          // Checks that slot 3 carries the bytes written for sprite 3, not those of another
          // sprite.
          EXPECT_EQ(set[3].data[1], SpriteSetWriter::IndexColour(3));
          EXPECT_EQ(Count(large, kSpriteSetCapacity), 7u);
          EXPECT_EQ(Count(WebSprites, kMenuSpriteCapacity), 6u);
          EXPECT_EQ(WebSprites[5].data[1], SpriteSetWriter::IndexColour(5));
          // In mode 8 the hooks run only when the flags are set: menu graphics once, and fonts
          // once with font 2 and "HFONT3".
          EXPECT_EQ(menuGraphics, fixed ? 1 : 0);
          EXPECT_EQ(fonts,
                    fixed ? std::vector<std::string>{"2HFONT3"} : std::vector<std::string>{});
        }
        // Contracts the map-type set again after each run, as the expansion test shows this
        // function does.
        ExpandSpriteTablesLowRes(&SpriteSetTable[kMapTypeSpriteSet]);
      }
    }
  }
}

TEST_F(SpriteSetLoading, LargeMenuWorkBlockHoldsTheSecondEye) {
  WriteMapType(0);
  ConfigGlobals.gameResWidth = 2560;
  ConfigGlobals.gameResHeight = 1440;
  LoadSpriteSets();
  // At 2560 x 1440 the block must hold the fixed offset plus one full frame of 3,686,400 bytes,
  // which becomes the second-eye buffer.
  EXPECT_EQ(MenuWorkBlockBytes, kSecondEyeOffset + 2560u * 1440u);
  EXPECT_EQ(SecondEyeBufferBytes, 2560u * 1440u);
}

TEST_F(SpriteSetLoading, WebTabOffsetIsTheNextMultipleOfEight) {
  // The result is the next multiple of eight strictly above the input, so 8 gives 16 and 0 gives
  // 8.
  EXPECT_EQ(WebTabOffsetFor(5), 8u);
  EXPECT_EQ(WebTabOffsetFor(8), 16u);
  EXPECT_EQ(WebTabOffsetFor(0), 8u);
}

TEST_F(SpriteSetLoading, LargeWebSetLoadsBesideTheScreenAndAFailedLoadEmptiesIt) {
  ScreenMode = 1;
  ScreenWidth = 320;
  ScreenHeight = 200;
  // The 320 x 200 target is filled with 7 and guarded, which shows the large load never writes to
  // the screen.
  GuardedTarget screen(320, 200, 7);
  ScopedDrawTarget target(screen.pixels(), screen.size(), 320, 200);
  SpriteSetFiles f;
  ASSERT_TRUE(SpriteSetFilesFor(1, f));
  // About 100 KiB of coded rows: 30 sprites of 60 x 60.
  SpriteSetWriter web = Sized(30, 60);
  ASSERT_GT(web.datSize(), 100000u);
  web.WriteTo(cd_, f.webLowDat.substr(0, f.webLowDat.size() - 4), 2);
  // A successful load returns the TAB's byte count. At 320 x 200 the 60-pixel width doubles to
  // 120.
  EXPECT_EQ(LoadWebSprites(1), int32_t(web.tab().size()));
  EXPECT_EQ(Count(WebSprites, kMenuSpriteCapacity), 30u);
  EXPECT_EQ(WebSprites[29].bytesLeft, web.datSize() - WebSprites[29].offset);
  EXPECT_EQ(WebSprites[29].width, 120);
  EXPECT_EQ(screen.Snapshot(), std::vector<uint8_t>(screen.size(), 7));
  EXPECT_TRUE(screen.GuardsIntact());

  // Without the TAB the load returns 0 and leaves every slot empty.
  std::filesystem::remove(cd_.root() / f.webLowTab);
  EXPECT_EQ(LoadWebSprites(1), 0);
  EXPECT_EQ(Count(WebSprites, kMenuSpriteCapacity), 0u);
  EXPECT_EQ(WebSprites[0].width, 0);

  // A damaged packed DAT ends the load with the unpacker's result.
  std::vector<uint8_t> packed = RncPack(1, web.dat());
  // Flipping the last packed byte damages the RNC method 1 data. The load then returns the
  // unpacker's -2 and keeps no sprites.
  packed.back() ^= 0x55;
  cd_.Write(f.webLowDat, packed);
  web.WriteTo(cd_, "DATA/UNUSED");
  cd_.Write(f.webLowTab, web.tab());
  EXPECT_EQ(LoadWebSprites(1), -2);
  EXPECT_EQ(Count(WebSprites, kMenuSpriteCapacity), 0u);
  // Only map types 0 to 2 have web set names, so map type 3 loads nothing and returns 0.
  EXPECT_EQ(LoadWebSprites(3), 0);  // no names beyond map type 2
}

}  // namespace
