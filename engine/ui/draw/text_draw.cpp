// Strings in the resource and menu fonts, and the word-wrapped text box.
#include "engine/ui/draw/text_draw.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/output/screen_output.h"

namespace {

constexpr int kSpaceGlyph = 33;
constexpr int kLineGlyph = 34;
constexpr int kMenuCell = 65;
constexpr int32_t kShadedTile = 275;
constexpr int32_t kShadedSide = 274;
constexpr int kShadeRow = 15;
constexpr int64_t kBandPitch = 640;
// The first line of a black-banded box starts this far below the top tiles' top.
constexpr int kBlackBoxFirstLine = 12;
// The resource-font lines are this much further apart than the font's line height.
constexpr int kResourceLineGap = 2;

int StringRightLimit() {
  return (ScreenMode == 1 || StandardScreenSize()) ? 640 : static_cast<int>(ScreenWidth);
}

void BlitGlyph(const SpriteDescriptor& glyph, int16_t x, int16_t y, uint8_t colour, uint8_t scale) {
  BlitSpriteRle(glyph.width, glyph.height, static_cast<uint16_t>(y), x, glyph.data, glyph.bytesLeft,
                colour, scale);
}

// Row 15 of the menu shading table over `rows` rows of `width` pixels from (x, y).
void DarkenBand(int x, int y, int width, int rows) {
  if (MenuShadeTable == nullptr || ScreenBuffer == nullptr) {
    return;
  }
  const uint8_t* shade = MenuShadeTable + kShadeRow * 256;
  // kept: rows 640 bytes apart in every screen mode.
  // mend: cut at the clip window and the target; the 1995 loop wrote wherever the box lay.
  const int64_t left = std::max<int64_t>({x, ClipLeft, 0});
  const int64_t right = std::min<int64_t>({int64_t{x} + width, ClipRight, kBandPitch});
  const int64_t top = std::max<int64_t>({y, ClipTop, 0});
  const int64_t bottom = std::min<int64_t>(int64_t{y} + rows, ClipBottom);
  const auto target = static_cast<int64_t>(ScreenTargetBytes());
  for (int64_t row = top; row < bottom; ++row) {
    const int64_t end = std::min(right, target - row * kBandPitch);
    for (int64_t column = left; column < end; ++column) {
      uint8_t& pixel = ScreenBuffer[row * kBandPitch + column];
      pixel = shade[pixel];
    }
  }
}

// One text box on its way to the screen: the frame pieces, where the next band and the
// next line go, and how the lines are drawn.
class TextBoxPainter {
 public:
  // Measuring only (`drawing` false), it notes where the box would go and draws nothing.
  TextBoxPainter(int x1, int x2, int y, uint8_t type, uint8_t colour, int32_t frameSprite,
                 bool drawing)
      : x1_(x1), x2_(x2), textY_(y), menuFont_(IsMenuFontType(type)), drawing_(drawing) {
    if (!menuFont_) {
      SelectFont(1);
      const SpriteDescriptor* font = ResourceFontInUse();
      charWidth_ = font[kSpaceGlyph].width;
      lineStep_ = font[kLineGlyph].height + kResourceLineGap;
      colour_ = colour;
    } else {
      charWidth_ = MenuFont[kMenuCell].width;
      lineStep_ = MenuFont[kMenuCell].height;
      colour_ = (type == kShadedMenuBox && frameSprite == 0) ? colour : 0;
      if (type == kFramedMenuBox) {
        SetUpFrame(MenuSprite(frameSprite), MenuSprite(int64_t{frameSprite} - 1), false, y);
      } else if (type == kShadedMenuBox && frameSprite != 0) {
        SetUpFrame(MenuSprite(kShadedTile), MenuSprite(kShadedSide), true, y);
      }
    }
    centre_ = x1_ + (x2_ - x1_) / 2;
  }

  int charWidth() const { return charWidth_; }
  // The right edge the lines wrap against (widened to whole tiles by a frame).
  int right() const { return x2_; }
  // What the box has covered so far.
  const ScreenArea& area() const { return area_; }

  void EmitLine(const std::string& line, bool last) {
    const int length = static_cast<int>(line.size());
    if (!menuFont_) {
      if (length != 0) {
        const int x = centre_ - length * charWidth_ / 2;
        CoverLine(line, x);
        if (drawing_) {
          DrawString(line.c_str(), static_cast<int16_t>(x), static_cast<int16_t>(textY_), colour_,
                     1);
        }
      }
      textY_ += lineStep_;
      return;
    }
    if (framed_) {
      Band(bandY_);
      bandY_ += side_->height;
    }
    // kept: a line of one character is not drawn.
    if (length != 1) {
      int centre = centre_;
      // kept: the last line of a darkened box is centred right of its first tile.
      if (last && framed_ && shaded_) {
        const int left = x1_ + tile_->width;
        centre = left + (x2_ - left) / 2;
      }
      const int x = centre - length * charWidth_ / 2;
      CoverLine(line, x);
      if (drawing_) {
        DrawMenuString(line.c_str(), static_cast<uint16_t>(x), static_cast<uint16_t>(textY_),
                       colour_);
      }
    }
    textY_ += lineStep_;
  }

  // Two more bands under the lines and the bottom row of tiles, where the bands go next.
  void CloseFrame() {
    if (!framed_) {
      return;
    }
    Band(bandY_);
    Band(bandY_ + side_->height);
    TileRow(bandY_ + 2 * side_->height);
  }

 private:
  static bool IsMenuFontType(uint8_t type) {
    return type == kFramedMenuBox || type == kPlainMenuBox || type == kShadedMenuBox;
  }

  void SetUpFrame(const SpriteDescriptor& tile, const SpriteDescriptor& side, bool shaded, int y) {
    // mend: frame sprites without a size divided by zero and looped for ever; the text is
    // laid out as in a box without a frame.
    if (tile.width == 0 || tile.height == 0 || side.width == 0 || side.height == 0) {
      return;
    }
    framed_ = true;
    tile_ = &tile;
    side_ = &side;
    shaded_ = shaded;
    width_ = x2_ - x1_;
    if (width_ % tile.width != 0) {
      width_ = tile.width * (width_ / tile.width + 1);
      x2_ = x1_ + width_ - side.width;
    }
    if (!shaded_ && drawing_) {
      black_ = NearestPaletteColour(MenuPalette, 0, 0, 0);
    }
    TileRow(y);
    bandY_ = y + tile.height;
    Band(bandY_);
    textY_ = y + (shaded ? side.height : kBlackBoxFirstLine);
    bandY_ += side.height;
  }

  void Cover(int x, int y, int width, int height) {
    const ScreenArea piece{x, y, x + width, y + height};
    if (piece.Empty()) {
      return;
    }
    area_ =
        area_.Empty()
            ? piece
            : ScreenArea{std::min(area_.left, piece.left), std::min(area_.top, piece.top),
                         std::max(area_.right, piece.right), std::max(area_.bottom, piece.bottom)};
  }

  // A line's characters up to its last that is no blank (blanks draw nothing): at the menu
  // font's pitch, or each as wide as its glyph in the resource font.
  void CoverLine(const std::string& line, int x) {
    const std::size_t last = line.find_last_not_of(" \t");
    if (last == std::string::npos) {
      return;
    }
    int width = static_cast<int>(last + 1) * charWidth_;
    if (!menuFont_) {
      const SpriteDescriptor* font = ResourceFontInUse();
      width = 0;
      for (std::size_t i = 0; i <= last; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        width += c == ' ' || c == '\t' ? charWidth_ : font[c + 1].width;
      }
    }
    Cover(x, textY_, width, lineStep_);
  }

  void TileRow(int y) {
    for (int64_t x = 0; x < width_; x += tile_->width) {
      Cover(static_cast<int>(x1_ + x), y, tile_->width, tile_->height);
      if (drawing_) {
        DrawSprite(static_cast<int16_t>(x1_ + x), static_cast<int16_t>(y), *tile_, 1);
      }
    }
  }

  void Band(int y) {
    if (shaded_) {
      Cover(x1_, y, x2_ - x1_, side_->height);
    } else {
      Cover(x1_, y, std::max(width_, x2_ + side_->width - x1_), side_->height);
    }
    if (!drawing_) {
      return;
    }
    const auto top = static_cast<int16_t>(y);
    if (shaded_) {
      DarkenBand(x1_, y, x2_ - x1_ - side_->width, side_->height);
      DrawSprite(static_cast<int16_t>(x1_), top, *side_, 1);
      DrawSprite(static_cast<int16_t>(x2_ - side_->width), top, *side_, 1);
      return;
    }
    FillRectClipped(static_cast<int16_t>(x1_), top, static_cast<int16_t>(width_),
                    static_cast<int16_t>(side_->height), black_);
    DrawSprite(static_cast<int16_t>(x1_), top, *side_, 1);
    DrawSprite(static_cast<int16_t>(x2_), top, *side_, 1);
  }

  int x1_, x2_;
  int centre_ = 0;
  int textY_;
  bool menuFont_;
  int charWidth_ = 0;
  int lineStep_ = 0;
  uint8_t colour_ = 0;
  bool framed_ = false;
  bool shaded_ = false;
  const SpriteDescriptor* tile_ = nullptr;
  const SpriteDescriptor* side_ = nullptr;
  int width_ = 0;
  int bandY_ = 0;
  uint8_t black_ = 0;
  bool drawing_;
  ScreenArea area_;
};

bool IsBreak(unsigned char c, bool punctuationBreaks) {
  return c == ' ' || (punctuationBreaks && (c == ',' || c == '-' || c == '.'));
}

// Wraps `text` into the box's lines, word by word, and closes its frame.
void LayOutTextBox(const char* text, int x1, uint8_t type, TextBoxPainter& box) {
  const int64_t charWidth = box.charWidth();
  const int64_t wrapLimit = int64_t{box.right()} - 3 * charWidth;
  const bool punctuationBreaks = type == kFramedMenuBox;
  const std::size_t length = std::strlen(text);
  // mend: the line grows with its words; the 1995 buffer of 180 bytes overflowed.
  std::string line;
  std::size_t previousBreak = 0;
  std::size_t lineStartBreak = 0;
  bool firstBreak = true;
  for (std::size_t n = 0; n <= length; ++n) {
    if (n < length && !IsBreak(static_cast<unsigned char>(text[n]), punctuationBreaks)) {
      continue;
    }
    // A break character stays at the end of the word before it.
    const std::size_t end = n < length ? n + 1 : n;
    if (firstBreak) {
      // kept: the first word fills the first line however wide it is.
      line.assign(text, end);
      firstBreak = false;
    } else {
      const std::string_view word(text + previousBreak + 1, end - previousBreak - 1);
      if (x1 + charWidth * static_cast<int64_t>(n - lineStartBreak) > wrapLimit) {
        box.EmitLine(line, false);
        line.assign(word);
        lineStartBreak = previousBreak;
      } else {
        line.append(word);
      }
    }
    previousBreak = n;
  }
  box.CloseFrame();
  box.EmitLine(line, true);
}

}  // namespace

TextDrawHookTable TextDrawHooks;

const SpriteDescriptor* ResourceFontInUse() {
  return FontSetKind == 8 ? *FontTable[2].descriptors : CurrentFont;
}

void DrawStringToBuffer(const char* text, int16_t x, int16_t y, uint8_t colour, uint8_t scale) {
  TextDrawHooks.drawn(text);
  const SpriteDescriptor* font = ResourceFontInUse();
  const int limit = StringRightLimit();
  const int16_t startX = x;
  SpriteDrawFlags = kGlyphDrawFlag;
  // The text ends at the first character that starts at or beyond the limit, even a newline.
  for (const auto* c = reinterpret_cast<const unsigned char*>(text); *c != 0 && x < limit; ++c) {
    switch (*c) {
      case '\t':
      case ' ':
        x = static_cast<int16_t>(x + scale * font[kSpaceGlyph].width);
        break;
      case '\n':
        x = startX;
        y = static_cast<int16_t>(y + scale * font[kLineGlyph].height);
        break;
      case '\r':
        break;
      default: {
        const SpriteDescriptor& glyph = font[*c + 1];
        if (ScreenMode & 1) {
          BlitGlyph(glyph, x, y, colour, 1);
        } else if (ScreenMode & 8) {
          BlitGlyph(glyph, x, y, colour, scale);
        }
        x = static_cast<int16_t>(x + scale * glyph.width);
      }
    }
  }
  SpriteDrawFlags = 0;
}

void DrawString(const char* text, int16_t x, int16_t y, uint8_t colour, uint8_t scale) {
  DrawStringToBuffer(text, x, y, colour, scale);
  RepeatForSecondEye([&] { DrawStringToBuffer(text, x, y, colour, scale); });
}

int DrawStringCentred(const char* text, int16_t x1, int16_t x2, uint16_t y, uint8_t colour) {
  const int width = ResourceFontInUse()[kSpaceGlyph].width;
  const auto length = static_cast<int>(std::strlen(text));
  const int centre = x1 + (x2 - x1) / 2;
  if (length == 0) {
    return centre;
  }
  const int x = centre - static_cast<int>(static_cast<uint32_t>(length * width) / 2);
  DrawString(text, static_cast<int16_t>(x), static_cast<int16_t>(y), colour, 1);
  return x + length * width;
}

void DrawMenuString(const char* text, uint16_t x, uint16_t y, uint8_t colour) {
  TextDrawHooks.drawn(text);
  const SpriteDescriptor& cell = MenuFont[kMenuCell];
  const uint16_t startX = x;
  if (colour != 0) {
    SpriteDrawFlags = kGlyphDrawFlag;
  }
  for (const auto* c = reinterpret_cast<const unsigned char*>(text); *c != 0 && x < 640; ++c) {
    switch (*c) {
      case '\r':
        break;
      case '\n':
        x = startX;
        y = static_cast<uint16_t>(y + cell.height);
        break;
      case '\t':
      case ' ':
        x = static_cast<uint16_t>(x + cell.width);
        break;
      default: {
        const SpriteDescriptor& glyph = MenuFont[*c];
        if (colour == 0) {
          DrawSprite(static_cast<int16_t>(x), static_cast<int16_t>(y), glyph, 1);
        } else if (ScreenMode & 9) {
          BlitGlyph(glyph, static_cast<int16_t>(x), static_cast<int16_t>(y), colour, 1);
        }
        x = static_cast<uint16_t>(x + cell.width);
      }
    }
  }
  SpriteDrawFlags = 0;
}

int DrawMenuStringCentred(const char* text, uint16_t x1, uint16_t x2, uint16_t y, uint8_t colour) {
  const int width = MenuFont[kMenuCell].width;
  const auto length = static_cast<int>(std::strlen(text));
  int x = x1 + (x2 - x1) / 2;
  // kept: a text of one character is not drawn.
  if (length != 1) {
    x -= length * width / 2;
    DrawMenuString(text, static_cast<uint16_t>(x), y, colour);
  }
  return x + length * width;
}

void DrawTextBox(const char* text, int x1, int x2, int y, uint8_t type, uint8_t colour,
                 int32_t frameSprite) {
  TextDrawHooks.drawn(text);
  TextBoxPainter box(x1, x2, y, type, colour, frameSprite, true);
  LayOutTextBox(text, x1, type, box);
}

ScreenArea TextBoxArea(const char* text, int x1, int x2, int y, uint8_t type, int32_t frameSprite) {
  TextBoxPainter box(x1, x2, y, type, 0, frameSprite, false);
  LayOutTextBox(text, x1, type, box);
  return box.area();
}

bool ScreenArea::Meets(const ScreenArea& other) const {
  return !Empty() && !other.Empty() && left < other.right && other.left < right &&
         top < other.bottom && other.top < bottom;
}
