#pragma once
// The HUD's text box: a text laid out in lines of words, placed near a point inside limits,
// drawn with the current font and framed by the HUD set's sprites 171 (corner), 172 (side
// piece) and 173 (top and bottom piece). The objective box, the help box, the tooltips and
// the pause texts use it. Coordinates in the 640 x 480 reference space; fields are 16-bit
// and wrap.
#include <cstdint>
#include <string>
#include <vector>

struct TextBox {
  int16_t AnchorX = 0;  // the point the box is centred on; after placement the text's centre
  int16_t AnchorY = 0;
  int16_t TextWidth = 0;  // written by MeasureTextBox
  int16_t TextHeight = 0;
  int16_t TextLeft = 0;  // written by PlaceTextBox
  int16_t TextTop = 0;
  int16_t WrapWidth = 0;    // the widest line allowed
  int16_t HeightLimit = 0;  // kept for the box's owners; not read here
  int16_t CharWidth = 0;    // one character and one line at scale 1
  int16_t LineHeight = 0;
  int16_t MinX = 0;  // the rectangle the box stays in
  int16_t MaxX = 0;
  int16_t MinY = 0;
  int16_t MaxY = 0;
  int16_t PointX = 0;  // the point a tooltip refers to
  int16_t PointY = 0;
  int16_t LineEndX = 0;  // the end of the tooltip's pointer line
  int16_t LineEndY = 0;
  int16_t HelpWords[2] = {};  // the help box's own
  int16_t FrameLeft = 0;      // written by SizeTextBoxFrame
  int16_t FrameTop = 0;
  int16_t FrameWidth = 0;
  int16_t FrameHeight = 0;
  uint8_t HelpFlags[4] = {};  // the help box's own
  uint8_t TextColour = 0;
  uint8_t HelpBytes[2] = {};  // the help box's own
};

// The HUD set's frame sprites.
inline constexpr int kBoxCornerSprite = 171;
inline constexpr int kBoxSideSprite = 172;
inline constexpr int kBoxEdgeSprite = 173;

// TextWidth and TextHeight of `text` at `scale`: one line when it fits WrapWidth, else the
// width shrinks by a character at a time until the last line is at least half full.
void MeasureTextBox(TextBox& box, const char* text, uint8_t scale);
// TextLeft and TextTop from the anchor, kept inside the limits (the corner sprite's size
// inside the minimum); the anchor moves to the text's centre.
void PlaceTextBox(TextBox& box, uint8_t scale);
// The text's lines with DrawString, one LineHeight apart, in TextColour.
void DrawTextBoxText(const TextBox& box, const char* text, uint8_t scale);
// The frame around the text, in whole side and edge pieces. Without frame sprites the frame
// is the text's own rectangle.
void SizeTextBoxFrame(TextBox& box, uint8_t scale);
// The frame's sprites; nothing without frame sprites.
void DrawTextBoxFrame(const TextBox& box, uint8_t scale);

// The anchor of a tooltip for its point: right of and above the point, or left of it near
// MaxX and below it near MinY.
void PlaceTooltipAnchor(TextBox& box, uint8_t scale);
// The tooltip's pointer line from the point to the line end, with a highlight beside it;
// nothing when the line ends at the anchor.
void DrawTooltipLine(const TextBox& box);

// The words of `text` between blanks in order: two blanks give an empty word, a blank at
// the end none after it.
std::vector<std::string> SplitWords(const char* text);
// The words in lines of at most `maxChars` characters, one blank between words; a longer
// word stands alone on its line.
std::vector<std::string> FillLines(const char* text, int maxChars);
