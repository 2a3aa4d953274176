// The menu screen data file's cached reader, the picture sets it loads and the dotted
// direction arrow of the help lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/title_screen.h"
#include "engine/ui/menus/language_screen.h"
#include "engine/ui/menus/level_select_map.h"
#include "engine/ui/menus/lobby.h"
#include "engine/ui/menus/menu_panel_layout.h"
#include "engine/ui/menus/menus.h"
#include "tests/support/demo_menu_screens.h"
#include "tests/support/demo_palette.h"
#include "tests/support/log_capture.h"
#include "tests/support/rnc_pack.h"
#include "tests/support/sprite_set_writer.h"
#include "tests/ui/menu_picture_fixture.h"

namespace {

namespace P = MenuPieces;
using ByteList = std::vector<uint8_t>;

ByteList Pattern(std::size_t size, int seed) {
  ByteList bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<uint8_t>((i / 7 + seed) % 251);
  }
  return bytes;
}

// Sprites 0 .. count - 1, sprite i a solid (4 + i % 5) x 3 box of IndexColour(i).
SpriteSetWriter IndexSprites(int count) {
  SpriteSetWriter set;
  for (int i = 0; i < count; ++i) {
    set.AddBitmap(SpriteSetWriter::IndexBitmap(i, 4 + i % 5, 3));
  }
  return set;
}

void PlaceSet(MenuScreenFileWriter& file, MenuScreenPiece dat, MenuScreenPiece tab,
              const SpriteSetWriter& set) {
  file.Fit(dat.offset, dat.length, set.dat());
  file.Fit(tab.offset, tab.length, set.tab());
}

class MenuScreenReader : public MenuPictureTest {};

// Whether the cached reader still holds its file: a read without a path finds one only then.
bool ScreenFileOpen() {
  uint8_t byte = 0;
  return ReadScreenChunk(nullptr, {&byte, 1}, 0, 1) != 0;
}

TEST_F(MenuScreenReader, ReadsPiecesAtTheirOffsetsAndKeepsTheRunningOffset) {
  MenuScreenFileWriter file;
  const ByteList palette = Pattern(768, 1);
  const ByteList tab = Pattern(411, 2);
  file.Place(P::kMainPalette.offset, palette);
  file.Place(P::kMainSpriteTab.offset, tab);
  Write(file);
  const std::string path = ScreenFile();
  ByteList read(768, 0xAA);
  EXPECT_EQ(ReadScreenChunk(path.c_str(), read, 0, 768), 768);
  EXPECT_EQ(read, palette);
  // The file stays open: later pieces need no path.
  ByteList tabRead(411);
  EXPECT_EQ(ReadScreenChunk(nullptr, tabRead, P::kMainSpriteTab.offset, 411), 271473);
  EXPECT_EQ(tabRead, tab);
  EXPECT_EQ(MenuScreenRunningOffset, 271473u);
  // Once closed, nothing is open to read from.
  CloseScreenDataFile();
  EXPECT_EQ(ReadScreenChunk(nullptr, read, 0, 768), 0);
}

TEST_F(MenuScreenReader, WithoutPathOrFileReadsNothing) {
  ByteList read(16, 0x5A);
  CloseScreenDataFile();
  EXPECT_EQ(ReadScreenChunk(nullptr, read, 0, 16), 0);
  const std::string missing = dir_.str() + "/DATA/SCREENS/NONE.DAT";
  EXPECT_EQ(ReadScreenChunk(missing.c_str(), read, 0, 16), 0);
  EXPECT_EQ(read, ByteList(16, 0x5A)) << "the destination keeps its bytes";
}

// The destination is the first `room` bytes of a larger buffer: nothing past them may change.
TEST_F(MenuScreenReader, UnpacksMethodOnePiecesWithinTheirDestinationAndRefusesTheRest) {
  const ByteList data = Pattern(3000, 3);
  const ByteList packed = RncPack(1, data);
  constexpr uint8_t kBeyond = 0xEE;
  struct Case {
    const char* name;
    ByteList piece;
    std::size_t room;
    bool unpacked;
    const char* logged;  // the warning, or null
  };
  const Case cases[] = {
      {"method 1, a destination of its unpacked size", packed, 3000, true, nullptr},
      {"method 1, a larger destination", packed, 4000, true, nullptr},
      {"method 2 stays as read", RncPack(2, data), 3000, false, nullptr},
      {"method 1, one byte short", packed, 2999, false,
       "Menu screen piece unpacks to 3000 bytes, 2999 fit; left packed"},
      {"method 1, a destination shorter than the read", packed, 10, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuScreenFileWriter file;
    file.Place(1000, c.piece);
    Write(file);
    const auto length = static_cast<uint32_t>(c.piece.size());
    ByteList buffer(5000, kBeyond);
    std::fill_n(buffer.begin(), c.room, 0);
    const std::string path = ScreenFile();
    ScopedLogCapture log;
    EXPECT_EQ(ReadScreenChunk(path.c_str(), std::span(buffer).first(c.room), 1000, length),
              static_cast<int>(1000 + length));
    CloseScreenDataFile();
    if (c.unpacked) {
      EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin()));
    } else {
      const std::size_t read = std::min<std::size_t>(c.piece.size(), c.room);
      EXPECT_TRUE(std::equal(c.piece.begin(), c.piece.begin() + read, buffer.begin()));
    }
    EXPECT_TRUE(std::all_of(buffer.begin() + c.room, buffer.end(), [](uint8_t b) {
      return b == kBeyond;
    })) << "nothing past the destination changes";
    EXPECT_EQ(log.sink().LinesAtOrAbove(spdlog::level::warn),
              c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{});
  }
}

class MenuPictureSet : public MenuPictureTest {
 protected:
  void SetUp() override {
    std::strcpy(LocalPlayerRecord().WizardName_0x39f_2BFA_12157, "MERLIN");
    InstalledScreen* screen = new InstalledScreen(640, 480, 0x33);
    screen_.reset(screen);
  }
  void TearDown() override { LocalPlayerRecord().WizardName_0x39f_2BFA_12157[0] = 0; }
  std::unique_ptr<InstalledScreen> screen_;
};

TEST_F(MenuPictureSet, MainMenuBringsPaletteNamePictureSpritesAndFont) {
  MenuScreenFileWriter file;
  const ByteList palette = CodedPalette(3);
  const ByteList picture = Pattern(640 * 480, 4);
  const SpriteSetWriter sprites = IndexSprites(108);
  const SpriteSetWriter font = FontWriter::MenuFont(7, 90);
  file.Place(P::kMainPalette.offset, palette);
  file.Fit(P::kMainPicture.offset, P::kMainPicture.length, picture);
  PlaceSet(file, P::kMainSpriteDat, P::kMainSpriteTab, sprites);
  PlaceSet(file, P::kMenuFontDat, P::kMenuFontTab, font);
  Write(file);
  ASSERT_GT(sprites.tab().size(), P::kMainSpriteTab.length) << "the TAB is stored packed";

  LoadMenuPictureSet(kMenuScreenMode, kMainMenuScreen);

  EXPECT_EQ(Game(), palette);
  EXPECT_EQ(MenuPalette, GamePalette);
  ASSERT_EQ(MenuPictureBytes, picture.size());
  EXPECT_TRUE(std::equal(picture.begin(), picture.end(), MenuPicture));
  EXPECT_STREQ(reinterpret_cast<const char*>(MenuPicture - 32), "MERLIN");
  for (int i : {1, 39, 66, 89, 107}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(MenuSprite(i).width, 4 + i % 5);
    EXPECT_EQ(MenuSprite(i).height, 3);
    ASSERT_NE(MenuSprite(i).data, nullptr);
  }
  EXPECT_EQ(MenuSprite(108).data, nullptr);
  EXPECT_EQ(MenuFont[int{'A'}].width, FontWriter::GlyphWidth('A'));
  EXPECT_EQ(MenuFont[65].height, 7);
  EXPECT_EQ(std::vector<uint16_t>(MenuScreenSprites, MenuScreenSprites + 5),
            (std::vector<uint16_t>{72, 68, 69, 70, 71}));
  EXPECT_EQ(MenuScreenRunningOffset, P::kMenuFontTab.offset + P::kMenuFontTab.length);
  EXPECT_FALSE(ScreenFileOpen()) << "the set closed the file";
  // Faded to black (16 steps), then the cleared screen shown once.
  EXPECT_EQ(shown_.size(), 17u);
  EXPECT_EQ(SleepsOfAtLeast(10).size(), 16u);
}

TEST_F(MenuPictureSet, LevelMapShiftsItsFontAndBringsTheMapPieces) {
  MenuScreenFileWriter file;
  const ByteList map = Pattern(1280 * 960, 5);
  const ByteList shade = Pattern(P::kShadeTable.length, 6);
  const ByteList piece = Pattern(P::kLevelMapPiece.length, 7);
  const ByteList frame = Pattern(P::kMirrorFramePicture.length, 8);
  file.Place(P::kMapPalette.offset, CodedPalette(5));
  file.Fit(P::kLevelMapPicture.offset, P::kLevelMapPicture.length, map);
  PlaceSet(file, P::kMapSpriteDat, P::kMapSpriteTab, IndexSprites(306));
  PlaceSet(file, P::kMapFontDat, P::kMapFontTab, FontWriter::MenuFont(7, 96));
  PlaceSet(file, P::kMapSecondFontDat, P::kMapSecondFontTab, FontWriter::MenuFont(5, 88));
  file.Place(P::kShadeTable.offset, shade);
  file.Place(P::kLevelMapPiece.offset, piece);
  file.Place(P::kMirrorFramePicture.offset, frame);
  Write(file);

  LoadMenuPictureSet(kMenuScreenMode, kLevelMapScreen);

  EXPECT_EQ(Game(), CodedPalette(5));
  ASSERT_EQ(LevelMapPictureBytes, map.size());
  EXPECT_TRUE(std::equal(map.begin(), map.end(), LevelMapPicture));
  EXPECT_TRUE(std::equal(shade.begin(), shade.end(), MenuShadeTable));
  EXPECT_TRUE(std::equal(piece.begin(), piece.end(), LevelMapPiece));
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), MirrorFramePicture));
  EXPECT_EQ(MenuSprite(305).width, 4 + 305 % 5);
  // The map font's glyph of c is its TAB's entry c + 1; the second font is not shifted.
  for (int c : {'A', 'M', '0'}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(MenuFont[c].width, FontWriter::GlyphWidth(c + 1));
    EXPECT_EQ(MenuSecondFont[c].width, FontWriter::GlyphWidth(c));
  }
  EXPECT_EQ(MenuSecondFont[65].height, 5);
  EXPECT_EQ(std::vector<uint16_t>(MenuScreenSprites, MenuScreenSprites + 5),
            (std::vector<uint16_t>{254, 255, 256, 257, 258}));
  EXPECT_FALSE(ScreenFileOpen()) << "the set closed the file";
}

TEST_F(MenuPictureSet, OtherModesAndAMissingFileKeepThePreviousSet) {
  MenuScreenFileWriter file;
  PlaceSet(file, P::kMainSpriteDat, P::kMainSpriteTab, IndexSprites(40));
  file.Place(P::kMainPalette.offset, CodedPalette(7));
  Write(file);
  LoadMenuPictureSet(kMenuScreenMode, kMainMenuScreen);
  ASSERT_EQ(MenuSprite(39).width, 4 + 39 % 5);
  screen_->target.Fill(0x44);

  LoadMenuPictureSet(1, kMainMenuScreen);
  EXPECT_EQ(MenuSprite(39).width, 4 + 39 % 5);
  EXPECT_EQ(Game(), Palette(768, 0)) << "the palette is cleared whatever the mode";
  EXPECT_EQ(screen_->target.at(320, 240), 0) << "and the screen";

  std::filesystem::remove(ScreenFile());
  LoadMenuPictureSet(kMenuScreenMode, kMainMenuScreen);
  EXPECT_EQ(MenuSprite(39).width, 4 + 39 % 5);
  ASSERT_NE(MenuSprite(39).data, nullptr);
}

// A set's load frees the pieces of the set before: no picture pointer is kept into them, so a
// later load that fails (the file gone) leaves the screens nothing to draw from freed memory.
// (The menu's picture was kept after the level map's load, the map's pieces and the shade
// table after the main menu's.) Under the address sanitizer, reading a kept pointer stops the
// test.
TEST_F(MenuPictureSet, ALoadKeepsNoPointerIntoThePiecesItFreed) {
  MenuScreenFileWriter file;
  file.Place(P::kMainPalette.offset, CodedPalette(3));
  file.Fit(P::kMainPicture.offset, P::kMainPicture.length, Pattern(640 * 480, 4));
  file.Place(P::kMapPalette.offset, CodedPalette(5));
  file.Fit(P::kLevelMapPicture.offset, P::kLevelMapPicture.length, Pattern(1280 * 960, 5));
  file.Place(P::kShadeTable.offset, Pattern(P::kShadeTable.length, 6));
  file.Place(P::kLevelMapPiece.offset, Pattern(P::kLevelMapPiece.length, 7));
  file.Place(P::kMirrorFramePicture.offset, Pattern(P::kMirrorFramePicture.length, 8));
  Write(file);
  // Each pointer a set gives, read where it points when it points anywhere.
  const auto readable = [] {
    for (const uint8_t* pointer :
         {static_cast<const uint8_t*>(MenuPicture), static_cast<const uint8_t*>(TitlePicture),
          static_cast<const uint8_t*>(LevelMapPicture), static_cast<const uint8_t*>(LevelMapPiece),
          static_cast<const uint8_t*>(MirrorFramePicture), MenuShadeTable}) {
      if (pointer != nullptr) {
        const volatile uint8_t first = *pointer;
        static_cast<void>(first);
      }
    }
  };
  LoadMenuPictureSet(kMenuScreenMode, kMainMenuScreen);
  ASSERT_NE(MenuPicture, nullptr);
  LoadMenuPictureSet(kMenuScreenMode, kLevelMapScreen);
  ASSERT_NE(LevelMapPicture, nullptr);
  EXPECT_EQ(MenuPicture, nullptr) << "the main menu's picture went with the level map's load";
  readable();
  LoadMenuPictureSet(kMenuScreenMode, kMainMenuScreen);
  EXPECT_EQ(LevelMapPicture, nullptr) << "the map's pieces went with the main menu's load";
  EXPECT_EQ(MenuShadeTable, nullptr);
  readable();
  LoadMenuPictureSet(kMenuScreenMode, kLevelMapScreen);
  std::filesystem::remove(ScreenFile());
  LoadMenuPictureSet(kMenuScreenMode, kMainMenuScreen);
  EXPECT_EQ(MenuPicture, nullptr) << "a failed load brings no picture back";
  readable();
}

class DirectionArrow : public MenuPictureTest {
 protected:
  DirectionArrow() {
    for (int i = 0; i < 100; ++i) {
      sprites_.emplace_back(std::make_unique<CodedSprite>(SpriteSetWriter::IndexBitmap(i, 4, 4)));
      descriptors_[i] = sprites_.back()->descriptor;
    }
    MenuSprites = descriptors_;
  }
  std::vector<std::unique_ptr<CodedSprite>> sprites_;
  SpriteDescriptor descriptors_[kMenuSpriteCapacity] = {};
  InstalledScreen screen_{640, 480, 0};
};

TEST_F(DirectionArrow, PicksTheHeadByTheDirectionBackToTheStart) {
  constexpr int kDot = 89;
  struct Case {
    int x0, y0, x1, y1, arrow;
  };
  const Case cases[] = {
      {200, 100, 200, 300, kDot - 1},  // down: angle 0
      {300, 200, 100, 200, kDot - 3},  // left: 512
      {200, 300, 200, 100, kDot - 5},  // up: 1024
      {100, 200, 300, 200, kDot + 3},  // right: 1536
      {300, 300, 100, 100, kDot - 4}, {100, 100, 300, 300, kDot + 2},
      {300, 100, 100, 300, kDot - 2}, {100, 300, 300, 100, kDot + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
    screen_.target.Fill(0);
    DrawDirectionArrow(c.x0, c.y0, c.x1, c.y1, kDot);
    EXPECT_EQ(screen_.target.at(c.x1 + 1, c.y1 + 1), SpriteSetWriter::IndexColour(c.arrow));
    EXPECT_TRUE(screen_.target.GuardsIntact());
  }
}

TEST_F(DirectionArrow, DotsStepBySpriteSizeBetweenStartAndEnd) {
  DrawDirectionArrow(100, 100, 200, 100, 89);
  const uint8_t dot = SpriteSetWriter::IndexColour(89);
  EXPECT_EQ(screen_.target.at(100, 101), 0) << "no dot on the start";
  int dots = 0;
  for (int x = 104; x < 200; x += 4) {
    dots += screen_.target.at(x, 101) == dot;
  }
  EXPECT_EQ(dots, 24);
  EXPECT_EQ(screen_.target.at(201, 101), SpriteSetWriter::IndexColour(89 + 3));
  // A dot sprite without size draws the head alone.
  screen_.target.Fill(0);
  descriptors_[89] = SpriteDescriptor{};
  DrawDirectionArrow(100, 100, 200, 100, 89);
  EXPECT_EQ(screen_.target.at(104, 101), 0);
  EXPECT_EQ(screen_.target.at(201, 101), SpriteSetWriter::IndexColour(89 + 3));
}

}  // namespace

namespace {

// The demo installation's menu file as the engine reads it.
class DemoMenuScreens : public MenuPictureTest {
 protected:
  DemoMenuScreens() { dir_.Write(kMenuScreenFile, DemoMenuScreenFile()); }
  InstalledScreen screen_{640, 480, 0};

  // Whether the screen shows every drawn pixel of `sprite` with its top-left at (x, y).
  bool ScreenShows(const SpriteImage& sprite, int x, int y) const {
    for (int row = 0; row < sprite.height; ++row) {
      for (int column = 0; column < sprite.width; ++column) {
        const uint8_t colour = sprite.at(column, row);
        if (colour != 0 && screen_.target.at(x + column, y + row) != colour) {
          return false;
        }
      }
    }
    return true;
  }
};

TEST_F(DemoMenuScreens, EveryScreenLoadsWithItsPicturesSpritesAndFonts) {
  LoadMenuPictureSet(kMenuScreenMode, kMainMenuScreen);
  EXPECT_EQ(MenuPictureBytes, 640u * 480);
  for (int sprite : {1, 34, 39, 51, 58, 59, 66, 80, 84, 89, 93, 106}) {
    SCOPED_TRACE(sprite);
    EXPECT_NE(MenuSprite(sprite).data, nullptr);
    EXPECT_GT(MenuSprite(sprite).width, 0);
  }
  EXPECT_EQ(MenuSprite(59).width, 80);
  EXPECT_EQ(MenuSprite(66).width, 60);
  EXPECT_NE(MenuFont[int{'A'}].data, nullptr);
  EXPECT_EQ(MenuFont[int{'a'}].offset, MenuFont[int{'A'}].offset)
      << "small letters show as capitals";
  EXPECT_EQ(Game(), DemoPalette(DemoLight::Day));

  LoadMenuPictureSet(kMenuScreenMode, kLevelMapScreen);
  EXPECT_EQ(LevelMapPictureBytes, 1280u * 960);
  for (int sprite : {33, 37, 70, 139, 239, 246, 249, 270, 274, 275, 305}) {
    SCOPED_TRACE(sprite);
    EXPECT_NE(MenuSprite(sprite).data, nullptr);
  }
  EXPECT_EQ(MenuFont[int{'A'}].offset, MenuSecondFont[int{'A'}].offset)
      << "the map font is shifted";
  EXPECT_NE(MenuShadeTable, nullptr);

  for (uint8_t screen : {kSetupScreen, kPanelScreen, kSaveScreen, kCreditsScreen}) {
    SCOPED_TRACE(int{screen});
    MenuPicture = nullptr;
    LoadMenuPictureSet(kMenuScreenMode, screen);
    EXPECT_EQ(MenuPictureBytes, 640u * 480);
  }
}

// The level map's icons are as large as a level's place on it (40 x 40, 6 pixels wide
// before), and so is every frame of the next level's opening and pulse and of a won level's;
// the walking marker has an arrow for each heading, the help notes a frame.
TEST_F(DemoMenuScreens, TheLevelMapsIconsFillALevelsPlace) {
  LoadMenuPictureSet(kMenuScreenMode, kLevelMapScreen);
  const auto frames = [](int first, int last) {
    std::vector<int> list;
    for (int frame = first; frame <= last; ++frame) {
      list.push_back(frame);
    }
    return list;
  };
  for (const std::vector<int>& icon :
       {frames(kIconInitial, kIconInitial + 2), frames(kIconFinished, kIconFinished + 6),
        frames(kIconOpening, kIconOpening + 13), frames(270, 273),
        frames(kBonusIconFinished, kBonusIconFinished + 7)}) {
    for (const int frame : icon) {
      SCOPED_TRACE(frame);
      EXPECT_EQ(MenuSprite(frame).width, 40);
      EXPECT_EQ(MenuSprite(frame).height, 40);
    }
  }
  for (const int arrow : frames(1, 32)) {
    EXPECT_GE(MenuSprite(arrow).width, 16) << arrow;
  }
  for (const int piece : {237, 238}) {
    EXPECT_EQ(MenuSprite(piece).width, 8) << piece;
  }
}

// The lobby shows the wizard's portrait in the colour its player holds: each colour's portrait
// and palette come from the screens file, drawn in the portrait area, its robe in that colour.
TEST_F(DemoMenuScreens, TheLobbyShowsAPortraitInEachPlayerColour) {
  LoadMenuPictureSet(kMenuScreenMode, kSetupScreen);
  const uint8_t* palette = MenuPaletteOrGame();
  std::set<std::vector<uint8_t>> robes;
  for (uint16_t colour = 0; colour < 8; ++colour) {
    SCOPED_TRACE(colour);
    LobbyData lobby{};
    lobby.LobbyColour = colour;
    CopyMenuPictureToScreen();
    const std::vector<uint8_t> before(ScreenBuffer, ScreenBuffer + 640 * 480);
    PortraitState = kPortraitLoad;
    for (int step = 0; step < 40 && PortraitState != kPortraitShown; ++step) {
      StepPortrait(lobby);
    }
    EXPECT_EQ(PortraitState, kPortraitShown);
    int changed = 0;
    for (int i = 0; i < 640 * 480; ++i) {
      changed += ScreenBuffer[i] != before[static_cast<std::size_t>(i)];
    }
    EXPECT_GT(changed, 120 * 170 / 4) << "the portrait stands in the lobby's picture";
    // The robe's ramp (the wood entries of the portrait's palette), bright and its own.
    const std::vector<uint8_t> robe(palette + 3 * 208, palette + 3 * 224);
    EXPECT_GT(robe[3 * 12] + robe[3 * 12 + 1] + robe[3 * 12 + 2], 60);
    robes.insert(robe);
  }
  EXPECT_EQ(robes.size(), 8u);
  PortraitState = kPortraitReset;
}

// The language screen draws from the main menu's sprites whichever of its picture sets it
// loads (12 over the main menu's set, 14 alone at a first start): its two buttons' faces,
// as large as their 60 x 60 places, at those places, and the main menu's arrow as its pointer.
TEST_F(DemoMenuScreens, TheLanguageScreenDrawsItsButtonsAndPointerFromEitherSet) {
  for (const int face : {35, 36, 76, 77}) {
    EXPECT_EQ(DemoMainMenuSprite(face).width, 60) << face;
    EXPECT_EQ(DemoMainMenuSprite(face).height, 60) << face;
  }
  const int16_t pointerX = MenuPointerX, pointerY = MenuPointerY;
  const uint8_t buttons = MenuButtons;
  const std::vector<uint8_t> roads[] = {{kMainMenuScreen, kPanelScreen}, {kSaveScreen}};
  for (const std::vector<uint8_t>& road : roads) {
    SCOPED_TRACE(int{road.back()});
    ForgetMenuPictureSet();
    for (const uint8_t screen : road) {
      LoadMenuPictureSet(kMenuScreenMode, screen);
    }
    CopyMenuPictureToScreen();
    MenuPointerX = 10;
    MenuPointerY = 10;
    MenuButtons = 0;
    LanguageScreenButtons();
    EXPECT_TRUE(ScreenShows(DemoMainMenuSprite(35), 291, 205)) << "the next-language button";
    EXPECT_TRUE(ScreenShows(DemoMainMenuSprite(77), 288, 99)) << "the done button";
    DrawSprite(500, 300, MenuSprite(37), 1);
    EXPECT_TRUE(ScreenShows(DemoMainMenuSprite(39), 500, 300)) << "the pointer";
    EXPECT_EQ(MenuSprite(37).width, MenuSprite(39).width);
    EXPECT_EQ(MenuSprite(37).height, MenuSprite(39).height);
  }
  MenuPointerX = pointerX;
  MenuPointerY = pointerY;
  MenuButtons = buttons;
}

// The screens that copy the menu picture or draw into it through TitlePicture (the lobby, the
// key and language screens) find the loaded set's picture there, and once the set's pieces go
// (a set without a picture, the front end starting again) it points at none of them.
TEST_F(DemoMenuScreens, TheScreensThatCopyTheMenuPictureFindTheLoadedOne) {
  for (const uint8_t screen :
       {kMainMenuScreen, kSetupScreen, kPanelScreen, kSaveScreen, kCreditsScreen}) {
    SCOPED_TRACE(int{screen});
    LoadMenuPictureSet(kMenuScreenMode, screen);
    EXPECT_EQ(TitlePicture, MenuPicture);
    EXPECT_EQ(TitlePictureBytes, 640u * 480);
  }
  // The lobby's picture reaches the screen.
  LoadMenuPictureSet(kMenuScreenMode, kSetupScreen);
  screen_.target.Fill(0);
  CopyMenuPictureToScreen();
  EXPECT_TRUE(std::equal(MenuPicture, MenuPicture + 640 * 480, ScreenBuffer));
  LoadMenuPictureSet(kMenuScreenMode, kLevelMapScreen);
  EXPECT_EQ(TitlePicture, nullptr) << "the map's set holds no menu picture";
  LoadMenuPictureSet(kMenuScreenMode, kMainMenuScreen);
  ForgetMenuPictureSet();
  EXPECT_EQ(TitlePicture, nullptr);
  EXPECT_EQ(TitlePictureBytes, 0u);
}

}  // namespace
