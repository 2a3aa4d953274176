// Text layout against the drawing it issues: the help box of a 120-character text at scale 2
// (measure, place, frame size, frame, text) into a 1,280 x 960 screen, and a 400-character
// black-banded text box (type 0), each timed in turns with the same glyph blits, frame
// sprites and band fills issued directly from a list made once. Before timing, the list is
// drawn and must give the very image the routine gives. Target: ratio <= 1.5.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bench/paired_ratio.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/ingame/text_box.h"
#include "engine/ui/output/screen_output.h"
#include "tests/support/demo_font.h"
#include "tests/support/demo_palette.h"
#include "tests/support/sprite_book.h"

namespace {

// The draw target is a 1,280 x 960 screen of one byte per pixel, so screen_ holds 1,228,800 bytes.
constexpr int kWidth = 1280;
constexpr int kHeight = 960;
// kScale is passed to every help-box step and stored in each help-box Step. kInk is the help
// text's colour, both in the box settings and in the listed glyphs.
constexpr uint8_t kScale = 2;
constexpr uint8_t kInk = 15;

// A sprite set's descriptors over its own bytes, drawable at ScreenMode 8.
struct Font {
  // The Font owns copies of the writer's bytes, and the descriptors are built over those copies,
  // so the descriptors point into memory the Font itself keeps.
  std::vector<uint8_t> dat, tab;
  std::vector<SpriteDescriptor> array = std::vector<SpriteDescriptor>(kSpriteSetCapacity);
  explicit Font(const SpriteSetWriter& writer) : dat(writer.dat()), tab(writer.tab()) {
    uint8_t* tabBegin = tab.data();
    uint8_t* tabEnd = tab.data() + tab.size();
    uint8_t* datBase = dat.data();
    std::size_t datBytes = dat.size();
    SpriteDescriptor* descriptors = array.data();
    // sub_6EB90 receives a list of entries made of the addresses of these locals. The second
    // entry, headed by &SpriteListEnd with the rest null, closes the list.
    SpriteSetEntry list[2] = {
        {&tabBegin, &tabEnd, &datBase, &descriptors, &datBytes, kSpriteSetCapacity},
        {&SpriteListEnd, nullptr, nullptr, nullptr, nullptr, 0}};
    sub_6EB90(list);
  }
};

// One drawing step of the list: a sprite, a glyph in a colour, or a rectangle fill.
struct Step {
  // sprite is null for fills. width and height are read only by fills, and colour only by glyphs
  // and fills.
  enum Kind { kSprite, kGlyph, kFill } kind;
  const SpriteDescriptor* sprite;
  int x, y, width, height;
  uint8_t scale, colour;
};

void Replay(const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    switch (s.kind) {
      case Step::kSprite:
        DrawSprite(int16_t(s.x), int16_t(s.y), *s.sprite, s.scale);
        break;
      case Step::kGlyph:
        // The glyph flag is raised around each glyph blit alone and cleared after it, so a sprite
        // step that follows draws without it.
        SpriteDrawFlags = kGlyphDrawFlag;
        BlitSpriteRle(s.sprite->width, s.sprite->height, uint16_t(s.y), s.x, s.sprite->data,
                      s.sprite->bytesLeft, s.colour, s.scale);
        SpriteDrawFlags = 0;
        break;
      case Step::kFill:
        FillRectClipped(int16_t(s.x), int16_t(s.y), int16_t(s.width), int16_t(s.height), s.colour);
        break;
    }
  }
}

// Words of 3 to 9 letters, `length` characters in all.
std::string Words(std::size_t length) {
  std::string text;
  for (int word = 0; text.size() < length; ++word) {
    // Word k has 3 + 5k mod 7 letters, each the letter 'a' + k mod 26: "aaa", then 8 'b's, 6 'c's
    // and 4 'd's. Each word is followed by a space.
    text.append(std::size_t(3 + word * 5 % 7), char('a' + word % 26));
    text += ' ';
  }
  // Cuts the text to exactly `length` characters, so it may end inside a word or on a word's
  // space.
  text.resize(length);
  return text;
}

class TextScene {
 public:
  TextScene()
      : large_(DemoFont({2, DemoColour(DemoRamp::Snow, 15), DemoColour(DemoRamp::Sky, 10),
                         DemoColour(DemoRamp::Grey, 1), true})),
        menu_(DemoFont({1, DemoColour(DemoRamp::Gold, 15), DemoColour(DemoRamp::Gold, 10),
                        DemoColour(DemoRamp::Grey, 1)})),
        target_(screen_.data(), screen_.size(), kWidth, kHeight) {
    ScreenMode = 8;
    StereoMode() = 0;
    FontSetKind = 8;
    *FontTable[2].descriptors = large_.array.data();
    // The box corner, side and edge sprites are solid blocks. HelpBoxSteps reads their widths and
    // heights back from hud_.
    hud_.Solid(kBoxCornerSprite, 12, 12);
    hud_.Solid(kBoxSideSprite, 12, 14);
    hud_.Solid(kBoxEdgeSprite, 16, 6);
    *SpriteSetTable[kMapTypeSpriteSet].descriptors = hud_.data();
    MenuFont = menu_.array.data() + 1;  // the menu layout: glyph c is entry c
    // Sprites 83 and 82 are the tile and the side piece that BandedSteps lays out. 83 is also the
    // last argument Banded passes to DrawTextBox.
    menuSprites_.Solid(83, 16, 12);
    menuSprites_.Solid(82, 6, 14);
    MenuSprites = menuSprites_.data();
    palette_ = DemoPalette(DemoLight::Day);
    MenuPalette = palette_.data();
  }

  void HelpBox() {
    // HelpBoxSettings gives a fresh box on every call, so each timed call measures and places from
    // the same start.
    TextBox box = HelpBoxSettings();
    MeasureTextBox(box, help_.c_str(), kScale);
    PlaceTextBox(box, kScale);
    SizeTextBoxFrame(box, kScale);
    DrawTextBoxFrame(box, kScale);
    DrawTextBoxText(box, help_.c_str(), kScale);
  }
  void Banded() { DrawTextBox(banded_.c_str(), 40, 600, 100, kFramedMenuBox, 0, 83); }

  // The help box's drawing as a list: its frame pieces, then its glyphs.
  std::vector<Step> HelpBoxSteps() const {
    // Repeats HelpBox's first three steps on a fresh box, so the list uses the same frame and text
    // area the routine draws.
    TextBox box = HelpBoxSettings();
    MeasureTextBox(box, help_.c_str(), kScale);
    PlaceTextBox(box, kScale);
    SizeTextBoxFrame(box, kScale);
    std::vector<Step> steps;
    const SpriteBook& hud = hud_;
    const SpriteDescriptor &corner = hud[kBoxCornerSprite], &side = hud[kBoxSideSprite],
                           &edge = hud[kBoxEdgeSprite];
    // lines is the number of text rows the frame spans. With s = 2 and a LineHeight of 14, a
    // TextHeight of 84 gives 84 / 28 = 3.
    const int s = kScale, lines = box.TextHeight / (s * box.LineHeight);
    // The outer corner sits one scaled side width left of FrameLeft and one scaled edge height
    // above FrameTop. right is where the right-hand pieces start.
    const int left = box.FrameLeft - side.width * s, top = box.FrameTop - edge.height * s;
    const int right = box.FrameLeft + box.FrameWidth;
    auto piece = [&](const SpriteDescriptor& d, int x, int y) {
      steps.push_back({Step::kSprite, &d, x, y, 0, 0, kScale, 0});
    };
    piece(corner, left, top);
    piece(corner, right, top);
    // One side piece per text row on each side, placed below the top corners. The bottom corners
    // follow the last row.
    for (int i = 0; i < lines; ++i) {
      piece(side, left, top + corner.height * s + i * side.height * s);
      piece(side, right, top + corner.height * s + i * side.height * s);
    }
    piece(corner, left, top + corner.height * s + lines * side.height * s);
    piece(corner, right, top + corner.height * s + lines * side.height * s);
    // Edges run along the top and the bottom in steps of the scaled edge width, from FrameLeft up
    // to right.
    for (int x = box.FrameLeft; x < right; x += edge.width * s) {
      piece(edge, x, top);
      piece(edge, x, box.FrameTop + box.FrameHeight);
    }
    const SpriteDescriptor* font = large_.array.data();
    // Characters per line are the text width over the scaled character width. For example, a
    // TextWidth of 432 gives 432 / 16 = 27.
    const std::vector<std::string> text =
        FillLines(help_.c_str(), box.TextWidth / (s * box.CharWidth));
    for (std::size_t k = 0; k < text.size(); ++k) {
      int x = box.TextLeft;
      const int y = box.TextTop + int(k) * s * box.LineHeight;
      for (const unsigned char c : text[k]) {
        // Glyph c is descriptor c + 1, so a space advances by font[33], the space's entry, and
        // draws nothing.
        if (c == ' ') {
          x += s * font[33].width;
          continue;
        }
        steps.push_back({Step::kGlyph, &font[c + 1], x, y, 0, 0, kScale, kInk});
        x += s * font[c + 1].width;
      }
    }
    return steps;
  }

  // The banded box's drawing as a list: its lines wrapped as the box wraps them, then the
  // tiles, every band the box draws, and the glyphs.
  std::vector<Step> BandedSteps() const {
    const int x1 = 40, x2 = 600, y = 100;  // 560 wide: whole tiles
    const SpriteDescriptor &tile = menuSprites_[83], &side = menuSprites_[82];
    // Every character advances by the width of 'A' (entry 65), and lines sit one 'A' height apart.
    const int c = MenuFont[65].width, cell = MenuFont[65].height;
    std::vector<std::string> lines;
    std::string line;
    std::size_t previous = 0, start = 0;
    bool first = true;
    // Each pass stops at a space or at the end. The word runs from just after the previous space
    // through this one, so it keeps its trailing space. The first word is taken from index 0.
    for (std::size_t n = 0; n <= banded_.size(); ++n) {
      if (n < banded_.size() && banded_[n] != ' ') {
        continue;
      }
      const std::size_t end = n < banded_.size() ? n + 1 : n;
      const std::string word =
          first ? banded_.substr(0, end) : banded_.substr(previous + 1, end - previous - 1);
      // A line breaks before this word once x1 + c * (n - start) passes x2 - 3c. With c = 8, that
      // happens at more than 536 / 8 = 67 characters. The new line is counted from the space
      // before the word.
      if (!first && x1 + c * int(n - start) > x2 - 3 * c) {
        lines.push_back(line);
        line.clear();
        start = previous;
      }
      line += word;
      first = false;
      previous = n;
    }
    lines.push_back(line);
    std::vector<Step> steps;
    // Bands are filled with the palette entry nearest black.
    const uint8_t black = NearestPaletteColour(MenuPalette, 0, 0, 0);
    auto tiles = [&](int row) {
      for (int x = x1; x < x2; x += tile.width) {
        steps.push_back({Step::kSprite, &tile, x, row, 0, 0, 1, 0});
      }
    };
    auto band = [&](int row) {
      steps.push_back({Step::kFill, nullptr, x1, row, x2 - x1, side.height, 1, black});
      steps.push_back({Step::kSprite, &side, x1, row, 0, 0, 1, 0});
      steps.push_back({Step::kSprite, &side, x2, row, 0, 0, 1, 0});
    };
    // Rows go downward: tiles at y, an opening band, one band per line, a closing band, then tiles
    // below it. With 3 lines, the bands fall at y + tile height plus 0 to 4 side heights.
    tiles(y);
    int row = y + tile.height;
    band(row);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      row += side.height;
      band(row);
    }
    band(row + side.height);
    tiles(row + 2 * side.height);
    band(row);  // the last line's band, on the first closing band
    const int centre = x1 + (x2 - x1) / 2;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      // Lines are centred on x = 40 + 280 = 320 with a fixed advance c. For example, a
      // 40-character line starts at 320 - 20c.
      int x = centre - int(lines[k].size()) * c / 2;
      for (const unsigned char ch : lines[k]) {
        if (ch != ' ') {
          // MenuFont is already offset by one, so it is indexed by the character itself. Text
          // starts 12 pixels below y.
          steps.push_back({Step::kSprite, &MenuFont[ch], x, y + 12 + int(k) * cell, 0, 0, 1, 0});
        }
        x += c;
      }
    }
    return steps;
  }

  // Whether the list draws exactly what `draw` draws.
  template <typename Draw>
  bool Same(Draw draw, const std::vector<Step>& steps) {
    // The screen is cleared before each drawing, so pixels left from an earlier draw cannot make
    // the two images match.
    std::fill(screen_.begin(), screen_.end(), 0);
    draw();
    const std::vector<uint8_t> drawn = screen_;
    std::fill(screen_.begin(), screen_.end(), 0);
    Replay(steps);
    return drawn == screen_;
  }

 private:
  // AnchorX 640 is the screen's middle column, and text wraps at 220 * kScale = 440 pixels. The
  // limits lie 40 pixels inside the sides, 80 below the top and 60 above the bottom.
  static TextBox HelpBoxSettings() {
    TextBox box;
    box.AnchorX = 640;
    box.AnchorY = 300;
    box.WrapWidth = 220 * kScale;
    box.CharWidth = 8;
    box.LineHeight = 14;
    box.MinX = 40;
    box.MaxX = 1240;
    box.MinY = 80;
    box.MaxY = 900;
    box.TextColour = kInk;
    return box;
  }

  Font large_, menu_;
  SpriteBook hud_, menuSprites_;
  std::vector<uint8_t> palette_;
  std::string help_ = Words(120);
  std::string banded_ = Words(400);
  std::vector<uint8_t> screen_ = std::vector<uint8_t>(std::size_t(kWidth) * kHeight);
  // Members are built in declaration order, so screen_ exists when target_ takes its data pointer
  // and size. Declaring target_ above screen_ would pass it a buffer not yet built.
  ScopedDrawTarget target_;
};

void BM_HelpBoxAgainstItsBlits(benchmark::State& state) {
  TextScene scene;
  const std::vector<Step> steps = scene.HelpBoxSteps();
  // The list is checked once before timing. On a mismatch the run is skipped with an error and
  // nothing is timed, so a ratio is reported only for a list that draws the same image.
  if (!scene.Same([&] { scene.HelpBox(); }, steps)) {
    state.SkipWithError("the list does not draw what the help box draws");
    return;
  }
  TimeAgainstReference(
      state, [&] { scene.HelpBox(); }, [&] { Replay(steps); });
}
BENCHMARK(BM_HelpBoxAgainstItsBlits);

void BM_BandedTextBoxAgainstItsBlits(benchmark::State& state) {
  TextScene scene;
  const std::vector<Step> steps = scene.BandedSteps();
  // The same check is made for the banded box against its own list.
  if (!scene.Same([&] { scene.Banded(); }, steps)) {
    state.SkipWithError("the list does not draw what the text box draws");
    return;
  }
  TimeAgainstReference(
      state, [&] { scene.Banded(); }, [&] { Replay(steps); });
}
BENCHMARK(BM_BandedTextBoxAgainstItsBlits);

}  // namespace
