// The widgets drawn into a software renderer, each compared with a picture drawn by hand from
// its geometry: where its images, fills, frames and texts go and in which colours. The kit's
// images are the synthetic ones (each a colour of its own in a white frame), so a wrong image
// or place shows.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "editor/kit/kiss.h"
#include "editor/kit/kiss_widgets.h"
#include "tests/editor/kiss_canvas.h"

namespace {

constexpr SDL_Color kGrey{128, 128, 128, 255};

// Fixture that owns a software canvas and a visible window filling it; each test calls Open first,
// and widgets made with window_ as parent draw only while it stays visible.
class KissDrawTest : public ::testing::Test {
 protected:
  // A canvas that fails to start records a fatal failure that ends only this helper, so the test
  // body still runs after it.
  void Open(int w, int h) {
    canvas_ = std::make_unique<KissCanvas>(w, h);
    ASSERT_TRUE(canvas_->started());
    canvas_->Clear(kGrey);
    KissWindowNew(&window_, nullptr, 0, 0, w, h);
    window_.visible = 1;
  }
  SDL_Renderer* renderer() const { return canvas_->renderer(); }
  const KissFolderImage& image(const char* name) const { return canvas_->image(name); }
  // The picture a test expects, on the canvas's grey.
  KissPicture Expected() const {
    const KissPixels size = canvas_->Pixels();
    return KissPicture(size.w, size.h, kGrey);
  }
  // An empty difference string means a match. The canvas is cleared afterwards, so each check in a
  // test sees only what was drawn since the previous check.
  void ExpectDrawn(const KissPicture& expected, const std::string& what) {
    EXPECT_EQ(KissPictureDifference(canvas_->Pixels(), expected.Pixels()), "") << what;
    canvas_->Clear(kGrey);
  }
  // Gives the y of a one-line text centred on a widget row whose top is y and whose height is
  // KissLeft.h. It is half the row minus half the font height, each halved by integer division.
  int TextLineY(int y) const { return y + KissLeft.h / 2 - KissTextFont.fontheight / 2; }

  std::unique_ptr<KissCanvas> canvas_;
  KissWindow window_;
};

TEST_F(KissDrawTest, AWindowIsAWhiteFillInADoubleBlueFrame) {
  Open(240, 140);
  KissWindow window;
  KissWindowNew(&window, nullptr, 10, 10, 200, 100);
  // A new window starts hidden, so the draw answers 0 and leaves the canvas grey.
  EXPECT_EQ(KissWindowDraw(&window, renderer()), 0);
  ExpectDrawn(Expected(), "a hidden window");
  window.visible = 1;
  KissWindowDraw(&window, renderer());
  const SDL_Rect rect{10, 10, 200, 100};
  // The fill comes first so that the double frame is painted over its edge, as the window draws
  // it.
  ExpectDrawn(Expected().Fill(rect, kKissWhite).DoubleFrame(rect, kKissBlue), "decorated");
  // With decorate cleared, only the white fill remains.
  window.decorate = 0;
  KissWindowDraw(&window, renderer());
  ExpectDrawn(Expected().Fill(rect, kKissWhite), "plain");
}

TEST_F(KissDrawTest, ALabelDrawsItsLinesOneLineHeightApart) {
  Open(200, 100);
  KissLabel label;
  // The third line is empty but still takes a line's height, so "ef" sits three line heights below
  // "ab".
  ASSERT_EQ(KissLabelNew(&label, &window_, "ab\ncd\n\nef", 20, 10), 0);
  KissLabelDraw(&label, renderer());
  const int lh = KissTextFont.lineheight;
  ExpectDrawn(Expected()
                  .Text("ab", 20, 10, KissTextFont, kKissBlack)
                  .Text("cd", 20, 10 + lh, KissTextFont, kKissBlack)
                  .Text("ef", 20, 10 + 3 * lh, KissTextFont, kKissBlack),
              "three lines and an empty one");
  // Hiding the parent makes the label's draw answer 0, copy the hidden state into label.visible
  // and paint nothing.
  window_.visible = 0;
  EXPECT_EQ(KissLabelDraw(&label, renderer()), 0);
  EXPECT_EQ(label.visible, 0) << "the label takes its window's visibility";
  ExpectDrawn(Expected(), "in a hidden window");
}

TEST_F(KissDrawTest, AButtonShowsTheImageOfItsStateWithItsTextCentred) {
  Open(200, 100);
  KissButton button;
  ASSERT_EQ(KissButtonNew(&button, &window_, "FILTR", 30, 20), 0);
  // The text is centred in the default 68 x 18 button image: the left edge plus 34, minus half the
  // text width, using integer division.
  const int tx = 30 + 68 / 2 - KissTextWidth(&KissButtonFont, "FILTR", nullptr) / 2;
  const int ty = 20 + 18 / 2 - KissButtonFont.fontheight / 2;
  struct State {
    int active;
    int prelight;
    const char* image;
  };
  // Active wins over prelight: both set still shows the active image.
  const State states[] = {
      {0, 0, "kiss_normal"}, {0, 1, "kiss_prelight"}, {1, 0, "kiss_active"}, {1, 1, "kiss_active"}};
  for (const State& state : states) {
    button.active = state.active;
    button.prelight = state.prelight;
    KissButtonDraw(&button, renderer());
    ExpectDrawn(Expected()
                    .Image(image(state.image), 30, 20)
                    .Text("FILTR", tx, ty, KissButtonFont, kKissBlack),
                state.image);
  }
  // An icon button: its image stands for normal and active, the kit's prelight stays.
  KissButton icon;
  // Given an image, the button takes its rect from that image rather than from the 68 x 18
  // default.
  ASSERT_EQ(KissButtonNew(&icon, &window_, "", 100, 50, &KissSelected), 0);
  EXPECT_EQ(icon.rect.w, 16);
  for (const State& state : states) {
    icon.active = state.active;
    icon.prelight = state.prelight;
    KissButtonDraw(&icon, renderer());
    // Only the inactive, prelit state shows the kit's prelight image; every other state shows the
    // button's own image. No text is drawn because the text is empty.
    const char* shown = state.active || !state.prelight ? "kiss_selected" : "kiss_prelight";
    ExpectDrawn(Expected().Image(image(shown), 100, 50), shown);
  }
}

TEST_F(KissDrawTest, ASelectButtonShowsItsSelection) {
  Open(100, 100);
  KissSelectButton select;
  // The select button is drawn as one image only, with no text, chosen by its selected flag.
  ASSERT_EQ(KissSelectNew(&select, &window_, 40, 30), 0);
  KissSelectDraw(&select, renderer());
  ExpectDrawn(Expected().Image(image("kiss_unselected"), 40, 30), "unselected");
  select.selected = 1;
  KissSelectDraw(&select, renderer());
  ExpectDrawn(Expected().Image(image("kiss_selected"), 40, 30), "selected");
}

TEST_F(KissDrawTest, AScrollbarPlacesItsSliderByTheFraction) {
  Open(40, 470);
  KissScrollbar bar;
  ASSERT_EQ(KissScrollbarNew(&bar, &window_, 10, 10), 0);
  // 0.333 checks the rounding: 372 * 0.333 = 123.876, which lround makes 124.
  for (double fraction : {0.0, 0.5, 0.333, 1.0}) {
    bar.fraction = fraction;
    int draw = 0;
    // Drawing alone does not move the slider; a pass with no event is what places sliderrect from
    // the fraction.
    KissScrollbarEvent(&bar, nullptr, &draw);  // the pass that places the slider
    KissScrollbarDraw(&bar, renderer());
    // The slider top is the bar top 10, plus the 16-pixel up arrow, plus a 4-pixel gap, plus the
    // fraction of the 372-pixel travel. For example, 0.5 gives 30 + 186 = 216.
    const int sliderY = 10 + 16 + 4 + static_cast<int>(std::lround(372 * fraction));
    // The down arrow sits at the bottom of the 444-pixel bar, so its top is 16 above the end.
    ExpectDrawn(Expected()
                    .Image(image("kiss_up"), 10, 10)
                    .Image(image("kiss_vslider"), 10, sliderY)
                    .Image(image("kiss_down"), 10, 10 + 444 - 16),
                "fraction " + std::to_string(fraction));
  }
}

TEST_F(KissDrawTest, AnEntryFramesItsTextBlueOrGreenWhileActive) {
  Open(1100, 800);
  KissEntry entry;
  ASSERT_EQ(KissEntryNew(&entry, &window_), 0);
  // KissEntryNew takes no position; the entry is expected at (716, 765), 180 wide and 12 taller
  // than the font.
  const SDL_Rect rect{716, 765, 180, KissTextFont.fontheight + 12};
  KissEntryDraw(&entry, renderer());
  // The text starts 6 pixels right of and below the rect's corner, at (722, 771).
  ExpectDrawn(Expected()
                  .Fill(rect, kKissWhite)
                  .DoubleFrame(rect, kKissBlue)
                  .Text("user-level1", 722, 771, KissTextFont, kKissBlack),
              "inactive");
  // While active, the frame turns green and the text turns blue.
  entry.active = 1;
  KissEntryDraw(&entry, renderer());
  ExpectDrawn(Expected()
                  .Fill(rect, kKissWhite)
                  .DoubleFrame(rect, kKissGreen)
                  .Text("user-level1", 722, 771, KissTextFont, kKissBlue),
              "active");
  // Bytes that are no UTF-8 show as replacement characters.
  std::strcpy(entry.text,
              "a\xFF"
              "b\xC3");
  // Back to inactive, so blue frame and black text. Each bad byte, the last one included, shows as
  // one replacement character.
  entry.active = 0;
  KissEntryDraw(&entry, renderer());
  ExpectDrawn(Expected()
                  .Fill(rect, kKissWhite)
                  .DoubleFrame(rect, kKissBlue)
                  .Text("a\xEF\xBF\xBD"
                        "b\xEF\xBF\xBD",
                        722, 771, KissTextFont, kKissBlack),
              "invalid UTF-8");
}

TEST_F(KissDrawTest, AListBoxColoursItsLinesByTheirMarkersAndCutsThemToItsWidth) {
  Open(420, 200);
  KissArray lines;
  KissArrayNew(&lines);
  // A 62-character line, too wide for the box, so it is drawn cut.
  const std::string longLine = std::string(60, '7') + "NA";
  for (const char* line : {"skipped", "0001|0002NA", "0002|0003SA", "0003|0004NI", "0004|0005SI",
                           longLine.c_str(), "x"}) {
    KissArrayAppendString(&lines, line);
  }
  const int lh = KissTextFont.lineheight;
  KissTextbox box;
  // A height of 12 + 5 line heights + 3 holds five whole rows; the 3 spare pixels do not make a
  // sixth.
  ASSERT_EQ(KissTextboxNew(&box, &window_, &lines, 10, 10, 400, 12 + 5 * lh + 3), 0);
  box.firstline = 1;
  box.highlightline = 1;
  KissTextboxDraw(&box, renderer());
  const SDL_Rect rect{10, 10, 400, 12 + 5 * lh + 3};
  // The cut is one less than KissMaxLength over the 388-pixel inner width. The next check pins it
  // to whole advances of the fixed-width font.
  const int cut = KissMaxLength(&KissTextFont, 400 - 12, longLine.c_str()) - 1;
  EXPECT_EQ(cut, (400 - 12) / KissTextFont.advance);
  KissPicture expected = Expected();
  // Rows start 6 pixels inside the frame, one line height apart. The last two characters choose
  // the colour: NA black, SA blue, NI red, SI magenta. The highlight bar spans the inner 388
  // pixels.
  expected.Fill(rect, kKissWhite)
      .DoubleFrame(rect, kKissBlue)
      .Fill({16, 16 + lh, 388, lh}, kKissLightBlue)
      .Text("0001|0002NA", 16, 16, KissTextFont, kKissBlack)
      .Text("0002|0003SA", 16, 16 + lh, KissTextFont, kKissBlue)
      .Text("0003|0004NI", 16, 16 + 2 * lh, KissTextFont, kKissRed)
      .Text("0004|0005SI", 16, 16 + 3 * lh, KissTextFont, kKissMagenta)
      .Text(longLine.substr(0, static_cast<size_t>(cut)), 16, 16 + 4 * lh, KissTextFont,
            kKissBlack);
  ExpectDrawn(expected, "five lines from the second");

  // The last lines leave rows empty.
  box.firstline = 5;
  // firstline 5 shows only the cut long line and "x"; a highlightline of -1 marks no row.
  box.highlightline = -1;
  KissTextboxDraw(&box, renderer());
  ExpectDrawn(
      Expected()
          .Fill(rect, kKissWhite)
          .DoubleFrame(rect, kKissBlue)
          .Text(longLine.substr(0, static_cast<size_t>(cut)), 16, 16, KissTextFont, kKissBlack)
          .Text("x", 16, 16 + lh, KissTextFont, kKissBlack),
      "two lines");

  KissTextbox low;
  // A height of 12 + lh - 1 leaves room for no whole line, so New answers -1 and the box then
  // draws nothing.
  EXPECT_EQ(KissTextboxNew(&low, &window_, &lines, 10, 10, 400, 12 + lh - 1), -1);
  EXPECT_EQ(KissTextboxDraw(&low, renderer()), 0);
  ExpectDrawn(Expected(), "a box lower than a line");
  KissArrayFree(&lines);
}

TEST_F(KissDrawTest, HexFieldsShowLabelArrowsAndValue) {
  Open(260, 80);
  uint8_t byte = 0xA5;
  KissHexByteField byteField;
  // With a label width of 80 at x 10, the left arrows are at 90 and 100, the value at 110, and the
  // right arrows at 143 and 153, each arrow 10 wide.
  ASSERT_EQ(KissHexByteNew(&byteField, &window_, &byte, "DY/NG/CV:", 10, 10, 80), 0);
  // Both a prelit arrow (index 1) and an active arrow (index 2) show the _sel image; arrows 0 and
  // 3 stay plain.
  byteField.arrows[1].prelight = 1;
  byteField.arrows[2].active = 1;
  KissHexByteDraw(&byteField, renderer());
  ExpectDrawn(Expected()
                  .Text("DY/NG/CV:", 10, TextLineY(10), KissTextFont, kKissBlack)
                  .Image(image("kiss_left"), 90, 10)
                  .Image(image("kiss_left_sel"), 100, 10)
                  .Text("A5", 110, TextLineY(10), KissTextFont, kKissBlack)
                  .Image(image("kiss_right_sel"), 143, 10)
                  .Image(image("kiss_right"), 153, 10),
              "byte field");

  uint16_t word = 0xBEEF;
  KissHexWordField wordField;
  // With a label width of 70, four left arrows run from 80 to 110, the value sits at 120, and four
  // right arrows run from 178 to 208. arrows[7] is the last right arrow.
  ASSERT_EQ(KissHexWordNew(&wordField, &window_, &word, "SEED:", 10, 40, 70), 0);
  wordField.arrows[7].prelight = 1;
  KissHexWordDraw(&wordField, renderer());
  KissPicture expected = Expected();
  expected.Text("SEED:", 10, TextLineY(40), KissTextFont, kKissBlack);
  for (int k = 0; k < 4; ++k) {
    expected.Image(image("kiss_left"), 80 + 10 * k, 40)
        .Image(image(k == 3 ? "kiss_right_sel" : "kiss_right"), 178 + 10 * k, 40);
  }
  expected.Text("BEEF", 120, TextLineY(40), KissTextFont, kKissBlack);
  ExpectDrawn(expected, "word field");
}

TEST_F(KissDrawTest, TheNumberSelectorSitsAtTheLevelPlace) {
  Open(400, 260);
  uint16_t level = 42;
  KissNumberSelector selector;
  ASSERT_EQ(KissNumberNew(&selector, &window_, &level), 0);
  // The number selector takes no position; its row is expected at y 230, with "Level:" at 250,
  // arrows at 320 and 358, and the value at 330.
  selector.arrows[0].active = 1;
  KissNumberDraw(&selector, renderer());
  ExpectDrawn(Expected()
                  .Text("Level:", 250, TextLineY(230), KissTextFont, kKissBlack)
                  .Image(image("kiss_left_sel"), 320, 230)
                  .Text("42", 330, TextLineY(230), KissTextFont, kKissBlack)
                  .Image(image("kiss_right"), 358, 230),
              "level 42");
}

TEST_F(KissDrawTest, AnImageViewShowsItsSurfaceAsItIsNow) {
  Open(120, 100);
  // ARGB8888 stores each pixel in one uint32_t, so pitch / 4 is the row stride in pixels.
  SDL_Surface* map = SDL_CreateRGBSurfaceWithFormat(0, 32, 24, 32, SDL_PIXELFORMAT_ARGB8888);
  const auto paint = [&](uint8_t shift) {
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 32; ++x) {
        // Red is x * 8 + shift, green is y * 10 and blue is shift. Every channel stays within 0 to
        // 255, since x < 32 and y < 24 give at most 251 and 230.
        static_cast<uint32_t*>(map->pixels)[y * (map->pitch / 4) + x] = SDL_MapRGB(
            map->format, static_cast<uint8_t>(x * 8 + shift), static_cast<uint8_t>(y * 10), shift);
      }
    }
  };
  // Zoom 1 at offset (0, 0) shows one surface pixel per screen pixel, with the map's corner at
  // (50, 60).
  float zoom = 1;
  int ox = 0;
  int oy = 0;
  KissImageView view;
  ASSERT_EQ(KissImageViewNew(&view, &window_, map, 50, 60, &zoom, &ox, &oy), 0);
  // The second pass repaints the surface with shift 3, so the view must show the new pixels rather
  // than those it showed before.
  for (uint8_t shift : {uint8_t{0}, uint8_t{3}}) {
    paint(shift);
    KissImageViewDraw(&view, renderer());
    KissPicture expected = Expected();
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 32; ++x) {
        expected.Fill({50 + x, 60 + y, 1, 1}, SDL_Color{static_cast<uint8_t>(x * 8 + shift),
                                                        static_cast<uint8_t>(y * 10), shift, 255});
      }
    }
    ExpectDrawn(expected, "painted with " + std::to_string(shift));
  }
  // A redraw of the same pixels keeps the texture; one changed pixel, the surface's last, is
  // drawn.
  SDL_Texture* const kept = view.texture;
  KissImageViewDraw(&view, renderer());
  EXPECT_EQ(view.texture, kept) << "made anew for the same pixels";
  // Only the last pixel, (31, 23), changes, to red 9, green 8, blue 7.
  static_cast<uint32_t*>(map->pixels)[23 * (map->pitch / 4) + 31] =
      SDL_MapRGB(map->format, 9, 8, 7);
  KissImageViewDraw(&view, renderer());
  // At reads the pixel as RGB without alpha, so the changed pixel must read 0x090807.
  EXPECT_EQ(canvas_->Pixels().At(50 + 31, 60 + 23), 0x090807u) << "the changed pixel";
  SDL_FreeSurface(map);
}

TEST_F(KissDrawTest, NothingOfAHiddenWindowIsDrawn) {
  Open(1100, 800);
  KissWindow hidden;
  KissWindowNew(&hidden, nullptr, 0, 0, 1100, 800);
  KissArray lines;
  KissArrayNew(&lines);
  KissArrayAppendString(&lines, "line");
  uint8_t byte = 1;
  uint16_t word = 2;
  uint16_t level = 3;
  float zoom = 1;
  int ox = 0;
  int oy = 0;
  // One widget of each kind, all on the one hidden window.
  SDL_Surface* map = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
  KissLabel label;
  KissButton button;
  KissSelectButton select;
  KissScrollbar bar;
  KissEntry entry;
  KissTextbox box;
  KissHexByteField byteField;
  KissHexWordField wordField;
  KissNumberSelector number;
  KissImageView view;
  KissLabelNew(&label, &hidden, "label", 10, 10);
  KissButtonNew(&button, &hidden, "OK", 10, 40);
  KissSelectNew(&select, &hidden, 10, 70);
  KissScrollbarNew(&bar, &hidden, 600, 10);
  KissEntryNew(&entry, &hidden);
  KissTextboxNew(&box, &hidden, &lines, 100, 100, 200, 100);
  KissHexByteNew(&byteField, &hidden, &byte, "B:", 10, 300, 40);
  KissHexWordNew(&wordField, &hidden, &word, "W:", 10, 330, 40);
  KissNumberNew(&number, &hidden, &level);
  KissImageViewNew(&view, &hidden, map, 700, 100, &zoom, &ox, &oy);
  const auto drawAll = [&] {
    // Each draw answers 1 when it paints and 0 when it does not, so the sum counts what was drawn:
    // 0 while hidden, 11 with the window shown.
    return KissWindowDraw(&hidden, renderer()) + KissLabelDraw(&label, renderer()) +
           KissButtonDraw(&button, renderer()) + KissSelectDraw(&select, renderer()) +
           KissScrollbarDraw(&bar, renderer()) + KissEntryDraw(&entry, renderer()) +
           KissTextboxDraw(&box, renderer()) + KissHexByteDraw(&byteField, renderer()) +
           KissHexWordDraw(&wordField, renderer()) + KissNumberDraw(&number, renderer()) +
           KissImageViewDraw(&view, renderer());
  };
  EXPECT_EQ(drawAll(), 0);
  ExpectDrawn(Expected(), "hidden");
  hidden.visible = 1;
  EXPECT_EQ(drawAll(), 11) << "each widget shows with its window";
  // This only checks that something was drawn; the other tests check what.
  EXPECT_NE(KissPictureDifference(canvas_->Pixels(), Expected().Pixels()), "");
  KissArrayFree(&lines);
  SDL_FreeSurface(map);
}

}  // namespace
