// The end credits and the multiplayer result: the result text's lines, the credit pages'
// timing, the screens' pieces of the menu screen data, and the key or button that ends them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/menus/level_select_map.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/menus/result_screens.h"
#include "engine/ui/output/screen_output.h"
#include "tests/support/log_capture.h"
#include "tests/support/process_hooks.h"
#include "tests/support/screen_output_hooks.h"
#include "tests/support/sprite_set_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/demo_screen_data.h"
#include "tests/ui/text_fixture.h"

namespace {

constexpr uint32_t kFontTabAt = 1459898;
constexpr uint32_t kFontDatAt = 1458684;
constexpr uint32_t kPaletteAt = 1543007;
constexpr uint32_t kBackgroundAt = 1463629;
constexpr std::size_t kBackgroundBytes = 79378;
constexpr uint8_t kPaletteSeed = 9;

TEST(SplitResultLines, BreaksAtLineFeedsAndDropsTheCarriageReturnBeforeThem) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"A\r\nB", {"A", "B"}},
      {"", {}},
      {"one line", {"one line"}},
      {"ends\n", {"ends"}},
      {"\n\nC", {"", "", "C"}},
      {"a\r\r\nb\r", {"a\r", "b\r"}},  // only the one right before a break goes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MatchResultText = c.text;
    std::vector<std::string> lines;
    SplitResultLines(lines);
    EXPECT_EQ(lines, c.lines);
  }
  MatchResultText.clear();
}

TEST(CreditPager, TwentyOnePagesOfAtLeastThreeSecondsThenTheFirstAfterSix) {
  CreditPager pager(1000);
  std::vector<std::size_t> firsts = {pager.First()};
  std::vector<uint32_t> shown;
  uint32_t pageStart = 1000;
  for (uint32_t now = 1000; now < 1000 + 30 * 700; now += 7) {
    pager.Advance(now);
    if (pager.First() != firsts.back()) {
      firsts.push_back(pager.First());
      shown.push_back(now - pageStart);
      pageStart = now;
    }
    if (pager.First() == 0 && firsts.size() > 1) {
      break;
    }
  }
  ASSERT_EQ(firsts.size(), 22u);  // 21 pages, then the first again
  EXPECT_EQ(firsts.back(), 0u);
  for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
    EXPECT_GE(shown[i], kCreditPageTime) << i;
    EXPECT_LT(shown[i], kCreditPageTime + 7) << i;
    EXPECT_STREQ(CreditLines[firsts[i + 1] - 1], "!") << i;
  }
  EXPECT_GE(shown.back(), kLastCreditPageTime);
  std::size_t lines = 0;
  while (CreditLines[lines] != nullptr) {
    ++lines;
  }
  EXPECT_EQ(lines, 117u);
}

class ResultScreenTest : public UiTest {
 protected:
  ResultScreenTest() {
    UnderHarness = true;
    ResolvedCdFolder = folder_.MakeDir("CD");
    PutMenuFont(font_, 6, 8);
    MenuFont = font_.data();
    MenuPalette = GamePalette;
    WriteScreenData();
  }
  ~ResultScreenTest() override {
    UnderHarness = harness_;
    ResolvedCdFolder = cdFolder_;
    std::memcpy(GamePalette, palette_, sizeof palette_);
    MenuFont = fixtureFont_;
    MenuKey = MenuKeyPress{};
    MenuButtons = 0;
    MatchResultText.clear();
  }

  // The credits font: TAB entry k is a k % 7 + 2 wide glyph, 12 high for entry 66 (the "A"
  // of a font whose glyph c is entry c + 1), 8 high otherwise.
  static SpriteSetWriter CreditsFont() {
    SpriteSetWriter font;
    font.AppendDat(SpriteSetWriter::Encode(SpriteSetWriter::IndexBitmap(1, 2, 2)));
    for (int k = 0; k < 98; ++k) {
      font.AddEntry(0, static_cast<uint8_t>(k % 7 + 2), k == 66 ? 12 : 8);
    }
    return font;
  }

  // The pieces the two screens read, at their places in the menu screen data.
  void WriteScreenData() const {
    const std::string path = folder_.MakeDir("CD/DATA/SCREENS") + "/HSCREEN0.DAT";
    std::vector<uint8_t> data(kPaletteAt + 768, 0);
    const SpriteSetWriter font = CreditsFont();
    std::memcpy(&data[kFontDatAt], font.dat().data(), font.dat().size());
    std::memcpy(&data[kFontTabAt], font.tab().data(), font.tab().size());
    for (std::size_t i = 0; i < 768; ++i) {
      data[kPaletteAt + i] = static_cast<uint8_t>((kPaletteSeed + i) % 64);
    }
    for (std::size_t i = 0; i < kBackgroundBytes; ++i) {
      data[kBackgroundAt + i] = static_cast<uint8_t>(i % 251 + 1);
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
  }

  // The input of each read, by its number (from 1).
  std::function<void(int read)> input_ = [](int) {};
  int reads_ = 0;
  int presents_ = 0;
  uint32_t now_ = 0;
  // What the first frame's read saw of the screen's state.
  struct Seen {
    std::vector<uint8_t> screen;
    uint8_t glyphWidths[3] = {};
    uint8_t glyphAHeight = 0;
    uint8_t palette0 = 0;
  };
  Seen seen_;
  bool sawFrame_ = false;

  ScopedHook<void()> read_{MenuHooks.readMenuInput, [this] {
                             ++reads_;
                             MenuButtons = 0;
                             MenuKey = MenuKeyPress{};
                             if (!sawFrame_ && presents_ > 1 && ScreenBuffer != nullptr) {
                               sawFrame_ = true;
                               seen_.screen.assign(ScreenBuffer,
                                                   ScreenBuffer + ScreenTargetBytes());
                               for (int c = 0; c < 3; ++c) {
                                 seen_.glyphWidths[c] = MenuFont[c].width;
                               }
                               seen_.glyphAHeight = MenuFont[65].height;
                               seen_.palette0 = MenuPalette[0];
                             }
                             input_(reads_);
                           }};
  ScopedHook<void()> clear_{MenuHooks.clearMenuInput, [] { MenuButtons = 0; }};
  ScopedHook<uint32_t()> clock_{MenuHooks.menuTime, [this] { return now_ += 4; }};
  InstalledScreen screen_{640, 480};
  ScopedTextState text_;
  ScopedProcessHooks process_;
  ScopedFrameOutput output_{
      {[this](const uint8_t*) { ++presents_; }, [](const char*, uint8_t*) {}}};
  SpriteBook font_{kMenuSpriteCapacity};
  TempDir folder_;

 private:
  bool harness_ = UnderHarness;
  std::string cdFolder_ = ResolvedCdFolder;
  SpriteDescriptor* fixtureFont_ = MenuFont;
  uint8_t palette_[768] = {};
  bool savedPalette_ = [this] {
    std::memcpy(palette_, GamePalette, sizeof palette_);
    return true;
  }();
};

TEST_F(ResultScreenTest, TheCreditsEndOnAKeyOrAButton) {
  struct Case {
    const char* name;
    std::function<void(int)> input;
    bool framesShown;
  };
  const std::vector<Case> cases = {
      {"a key on the 20th read", [](int read) { MenuKey.scanCode = read == 20 ? 57 : 0; }, true},
      {"a click on the 20th read", [](int read) { MenuButtons = read == 20 ? 1 : 0; }, true},
      {"a key held from the start", [](int) { MenuKey.scanCode = 57; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reads_ = 0;
    presents_ = 0;
    sawFrame_ = false;
    input_ = c.input;
    EndCreditsScreen();
    ASSERT_TRUE(sawFrame_);
    EXPECT_EQ(seen_.screen[0], c.framesShown ? 1 : 0);  // the background, or the cleared screen
    EXPECT_EQ(MenuKey.scanCode, 0);
    EXPECT_EQ(MenuFont, font_.data());  // the menu font is put back
    EXPECT_EQ(ScreenBuffer[0], 0);      // the screen is cleared at the end
    if (c.framesShown) {
      EXPECT_LT(reads_, 25);
    }
  }
}

TEST_F(ResultScreenTest, TheCreditsShowTheirBackgroundPaletteAndFont) {
  input_ = [](int read) { MenuKey.scanCode = read == 5 ? 57 : 0; };
  EndCreditsScreen();
  ASSERT_TRUE(sawFrame_);
  EXPECT_EQ(seen_.screen[0], 1);
  EXPECT_EQ(seen_.screen[3], 4);
  // Glyph c is TAB entry c + 1.
  EXPECT_EQ(seen_.glyphWidths[0], 3);
  EXPECT_EQ(seen_.glyphWidths[1], 4);
  EXPECT_EQ(seen_.glyphWidths[2], 5);
  EXPECT_EQ(seen_.glyphAHeight, 12);
  EXPECT_EQ(seen_.palette0, kPaletteSeed);
}

TEST_F(ResultScreenTest, TheResultStaysThreeSecondsThenEndsOnInputAndIsForgotten) {
  MatchResultText = "1. MERLIN 3\r\n2. MORGANA 1\n";
  input_ = [](int) { MenuButtons = 1; };
  NetworkResultScreen();
  EXPECT_TRUE(MatchResultText.empty());
  EXPECT_GE(now_, 300u);
  // The input is read only once the three seconds have passed; the drains read it too.
  EXPECT_TRUE(sawFrame_);
  EXPECT_EQ(seen_.glyphAHeight, 12);
  EXPECT_EQ(MenuFont, font_.data());
}

// The rows and columns of the screen's pixels that differ from the picture.
struct WrittenBox {
  int left = 640, right = -1, top = 480, bottom = -1;
  WrittenBox(const std::vector<uint8_t>& screen, const std::vector<uint8_t>& picture) {
    for (std::size_t i = 0; i < screen.size(); ++i) {
      if (screen[i] != picture[i]) {
        const int x = static_cast<int>(i % 640), y = static_cast<int>(i / 640);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
};

// Both screens drawn from the demo's screen data, whose fonts and picture are RNC-packed as
// the 1995 file packs them: the first frame shows the picture, and over it only the lines,
// centred from y 200 down in the credits font (glyphs 6 pixels wide and 7 high with their
// gaps), and no piece is left packed.
TEST_F(ResultScreenTest, BothScreensShowTheirPictureAndLinesFromPackedPieces) {
  namespace P = MenuPieces;
  WriteDemoScreenData(folder_, "CD");
  const std::vector<uint8_t> picture = UnpackedPiece(P::kEndScreenPicture);
  ASSERT_EQ(picture.size(), 640u * 480);
  for (MenuScreenPiece font : {P::kMapFontDat, P::kMapSecondFontDat}) {
    ASSERT_GT(UnpackedPiece(font).size(), font.length);
  }
  struct Case {
    const char* name;
    std::function<void()> screen;
    std::vector<std::string> lines;  // the first frame's
    int firstLineY;
  };
  const Case cases[] = {
      {"the end credits",
       [] { EndCreditsScreen(); },
       {CreditLines, CreditLines + CreditPager(0).End()},
       200},
      {"the network result",
       [] {
         MatchResultText = "1. MERLIN 3\r\n2. MORGANA 1";
         NetworkResultScreen();
       },
       {"1. MERLIN 3", "2. MORGANA 1"},
       210},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedLogCapture log;
    std::vector<std::string> texts;
    ScopedHook<void(const char*)> watch(TextDrawHooks.drawn,
                                        [&](const char* text) { texts.push_back(text); });
    reads_ = 0;
    presents_ = 0;
    sawFrame_ = false;
    input_ = [](int read) { MenuKey.scanCode = read == 20 ? 57 : 0; };

    c.screen();

    ASSERT_TRUE(sawFrame_);
    ASSERT_EQ(seen_.screen.size(), picture.size());
    std::size_t longest = 0;
    for (const std::string& line : c.lines) {
      longest = std::max(longest, line.size());
    }
    const WrittenBox box(seen_.screen, picture);
    EXPECT_NEAR(box.left + box.right, 10 + 620, 12) << "centred";
    EXPECT_NEAR(box.right - box.left + 1, 6 * static_cast<int>(longest), 6);
    EXPECT_EQ(box.top, c.firstLineY);
    EXPECT_LT(box.bottom, 400);
    for (const std::string& line : c.lines) {
      EXPECT_NE(std::find(texts.begin(), texts.end(), line), texts.end()) << line;
    }
    ExpectNoPieceLeftPacked(log.sink());
  }
}

}  // namespace
