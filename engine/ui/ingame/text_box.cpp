// The HUD text box: measure, place, frame size, frame, text; tooltips; words and lines.
#include "engine/ui/ingame/text_box.h"

#include <algorithm>
#include <cstring>

#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/resource_table.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/ingame/hud_drawing.h"

namespace {

// Offsets of a tooltip's anchor from its point, times the scale.
constexpr int kTooltipRight = 25;
constexpr int kTooltipLeft = 135;
constexpr int kTooltipBelow = 66;
constexpr int kTooltipAbove = 94;
// The colour table entries of the tooltip's line and of its highlight.
constexpr int kTooltipLineColour = 0;
constexpr int kTooltipHighlightColour = 3840;

const SpriteDescriptor& HudSprite(int index) {
  return (*SpriteSetTable[kMapTypeSpriteSet].descriptors)[index];
}

// The frame's sprites at a scale, or none to draw with.
struct FrameSprites {
  const SpriteDescriptor& corner = HudSprite(kBoxCornerSprite);
  const SpriteDescriptor& side = HudSprite(kBoxSideSprite);
  const SpriteDescriptor& edge = HudSprite(kBoxEdgeSprite);
  int scale;

  explicit FrameSprites(uint8_t s) : scale(s) {}
  // mend: sprites of no width or height (a set without them) divided by zero and looped
  // for ever; the box goes without a frame.
  bool usable() const {
    return scale != 0 && corner.width != 0 && corner.height != 0 && side.width != 0 &&
           side.height != 0 && edge.width != 0 && edge.height != 0;
  }
};

void DrawFramePiece(const SpriteDescriptor& sprite, int x, int y, uint8_t scale) {
  DrawSprite(static_cast<int16_t>(x), static_cast<int16_t>(y), sprite, scale);
}

// Calls `line`(start, length) for each line of FillLines, given as a stretch of `text` itself
// (its words lie one blank apart there too): a text box drawn every frame needs no heap.
template <typename LineCall>
void ForEachFilledLine(const char* text, int maxChars, LineCall&& line) {
  const char* start = text;
  std::size_t length = 0;  // 0: the line is empty so far
  for (const char* at = text; *at != '\0';) {
    const char* blank = std::strchr(at, ' ');
    const std::size_t size = blank != nullptr ? std::size_t(blank - at) : std::strlen(at);
    if (length == 0) {
      start = at;
      length = size;
    } else if (static_cast<int64_t>(length + 1 + size) <= maxChars) {
      length += 1 + size;
    } else {
      line(start, length);
      start = at;
      length = size;
    }
    if (blank == nullptr) {
      break;
    }
    at = blank + 1;
  }
  if (length != 0) {
    line(start, length);
  }
}

}  // namespace

void MeasureTextBox(TextBox& box, const char* text, uint8_t scale) {
  box.TextWidth = 0;
  box.TextHeight = 0;
  const std::size_t length = std::strlen(text);
  if (length == 0) {
    return;
  }
  const int charWidth = scale * box.CharWidth;
  const int64_t width = int64_t{charWidth} * static_cast<int64_t>(length);
  int wrap = box.WrapWidth;
  int64_t lines = 1;
  if (width <= wrap) {
    box.TextWidth = static_cast<int16_t>(width);
  } else {
    // The wrap width shrinks until the last line is at least half full.
    // mend: the width is tested before the remainder, which divided by zero at 0.
    while (wrap > 0 && width % wrap < wrap / 2) {
      wrap -= charWidth;
    }
    if (wrap > 0) {
      // kept: the characters per line round up here, down where the text is drawn.
      const int perLine = (wrap + charWidth - 1) / charWidth;
      lines = 0;
      ForEachFilledLine(text, perLine, [&](const char*, std::size_t) { ++lines; });
      box.TextWidth = static_cast<int16_t>(wrap);
    }
  }
  box.TextHeight = static_cast<int16_t>(scale * lines * box.LineHeight);
}

void PlaceTextBox(TextBox& box, uint8_t scale) {
  const SpriteDescriptor& corner = HudSprite(kBoxCornerSprite);
  int left = std::max(box.AnchorX - box.TextWidth / 2, box.MinX + corner.width * scale);
  if (left + box.TextWidth >= box.MaxX) {
    left = box.MaxX - box.TextWidth;
  }
  int top = std::max(box.AnchorY - box.TextHeight / 2, box.MinY + corner.height * scale);
  if (top + box.TextHeight >= box.MaxY) {
    top = box.MaxY - box.TextHeight;
  }
  box.TextLeft = static_cast<int16_t>(left);
  box.TextTop = static_cast<int16_t>(top);
  box.AnchorX = static_cast<int16_t>(box.TextLeft + box.TextWidth / 2);
  box.AnchorY = static_cast<int16_t>(box.TextTop + box.TextHeight / 2);
}

void DrawTextBoxText(const TextBox& box, const char* text, uint8_t scale) {
  const int charWidth = scale * box.CharWidth;
  // mend: a box without a character width divided by zero; it has no lines.
  if (charWidth == 0) {
    return;
  }
  int64_t k = 0;
  ForEachFilledLine(text, box.TextWidth / charWidth, [&](const char* start, std::size_t length) {
    const auto y = static_cast<int16_t>(box.TextTop + k++ * scale * box.LineHeight);
    char line[256];
    if (length < sizeof line) {
      std::memcpy(line, start, length);
      line[length] = '\0';
      DrawString(line, box.TextLeft, y, box.TextColour, scale);
    } else {
      DrawString(std::string(start, length).c_str(), box.TextLeft, y, box.TextColour, scale);
    }
  });
}

void SizeTextBoxFrame(TextBox& box, uint8_t scale) {
  const FrameSprites frame(scale);
  if (!frame.usable()) {
    box.FrameLeft = box.TextLeft;
    box.FrameTop = box.TextTop;
    box.FrameWidth = box.TextWidth;
    box.FrameHeight = box.TextHeight;
    return;
  }
  const int s = scale;
  const int edgeWidth = frame.edge.width * s;
  const int sideHeight = frame.side.height * s;
  box.FrameWidth =
      static_cast<int16_t>(edgeWidth * ((7 * s + edgeWidth + box.TextWidth) / edgeWidth));
  box.FrameLeft = static_cast<int16_t>(box.TextLeft - (box.FrameWidth - box.TextWidth) / 2);
  box.FrameHeight =
      static_cast<int16_t>(2 * s * (frame.corner.height - frame.edge.height) +
                           sideHeight * ((sideHeight + box.TextHeight - s) / sideHeight));
  box.FrameTop = static_cast<int16_t>(box.TextTop - (box.FrameHeight - box.TextHeight) / 2);
}

void DrawTextBoxFrame(const TextBox& box, uint8_t scale) {
  const FrameSprites frame(scale);
  if (!frame.usable()) {
    return;
  }
  const int s = scale;
  const int lineStep = s * box.LineHeight;
  // mend: a box without a line height divided by zero; its frame has no side pieces.
  const int lines = lineStep != 0 ? box.TextHeight / lineStep : 0;
  const int left = box.FrameLeft - frame.side.width * s;
  const int top = box.FrameTop - frame.edge.height * s;
  const int right = box.FrameLeft + box.FrameWidth;
  const int firstSide = top + frame.corner.height * s;
  DrawFramePiece(frame.corner, left, top, scale);
  DrawFramePiece(frame.corner, right, top, scale);
  for (int i = 0; i < lines; ++i) {
    const int y = firstSide + i * frame.side.height * s;
    DrawFramePiece(frame.side, left, y, scale);
    DrawFramePiece(frame.side, right, y, scale);
  }
  const int bottom = firstSide + lines * frame.side.height * s;
  DrawFramePiece(frame.corner, left, bottom, scale);
  DrawFramePiece(frame.corner, right, bottom, scale);
  for (int x = box.FrameLeft; x < box.FrameLeft + box.FrameWidth; x += frame.edge.width * s) {
    DrawFramePiece(frame.edge, x, top, scale);
    DrawFramePiece(frame.edge, x, box.FrameTop + box.FrameHeight, scale);
  }
}

void PlaceTooltipAnchor(TextBox& box, uint8_t scale) {
  const int s = scale;
  box.AnchorX = static_cast<int16_t>(box.PointX + kTooltipLeft * s >= box.MaxX
                                         ? box.PointX - kTooltipLeft * s
                                         : box.PointX + kTooltipRight * s);
  box.AnchorY = static_cast<int16_t>(box.PointY - kTooltipBelow * s < box.MinY
                                         ? box.PointY + kTooltipBelow * s
                                         : box.PointY - kTooltipAbove * s);
}

void DrawTooltipLine(const TextBox& box) {
  if (box.LineEndX == box.AnchorX && box.LineEndY == box.AnchorY) {
    return;
  }
  // kept: the line's colours are fixed entries of the colour table, not the box's.
  DrawHudLine(box.PointX, box.PointY, box.LineEndX, box.LineEndY, ColourData[kTooltipLineColour]);
  // One screen pixel to the right: two reference units in the 320 x 200 mode.
  const int shift = (ScreenMode & 1) ? 2 : 1;
  DrawHudLine(static_cast<int16_t>(box.PointX + shift), box.PointY,
              static_cast<int16_t>(box.LineEndX + shift), box.LineEndY,
              ColourData[kTooltipHighlightColour]);
}

std::vector<std::string> SplitWords(const char* text) {
  std::vector<std::string> words;
  for (const char* at = text; *at != '\0';) {
    const char* blank = std::strchr(at, ' ');
    if (blank == nullptr) {
      words.emplace_back(at);
      break;
    }
    words.emplace_back(at, blank);
    at = blank + 1;
  }
  return words;
}

std::vector<std::string> FillLines(const char* text, int maxChars) {
  std::vector<std::string> lines;
  ForEachFilledLine(text, maxChars, [&](const char* start, std::size_t length) {
    lines.emplace_back(start, length);
  });
  return lines;
}
