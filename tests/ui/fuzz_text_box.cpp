// Text and text-box bytes under libFuzzer: the text is drawn as a text box of every type
// with the input's places, frame sprite and sprite sizes (0 included), and laid out through
// the HUD text box's chain (measure, place, frame size, text, tooltip line, frame) with the
// input's box fields and scale, into guarded targets.
//
// Input: 25 bytes of settings (missing bytes read as 0), then the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/resource_table.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/ingame/text_box.h"
#include "engine/ui/output/screen_output.h"
#include "tests/support/guarded_target.h"
#include "tests/support/sprite_book.h"
#include "tests/ui/fuzz_input.h"

// The settings are read in this order: a mode byte, six size bytes, the x1, x2 and y words, the
// frame byte, the anchor and wrap words, the char width, line height and scale bytes, and the
// point's x word, 25 bytes in all; the rest of the input is the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzReader in{data, size};
  auto word = [&in] { return static_cast<int16_t>(in.Word()); };
  const uint8_t mode = in.Byte();
  // Sizes are reduced modulo 40 or 24, so a width or height of 0 can occur.
  const uint8_t tileWidth = in.Byte() % 40, tileHeight = in.Byte() % 40;
  const uint8_t sideWidth = in.Byte() % 40, sideHeight = in.Byte() % 40;
  const uint8_t cellWidth = in.Byte() % 24, cellHeight = in.Byte() % 24;
  const int x1 = word(), x2 = word(), y = word();
  // One input value in four draws with frame 0; the others use 83, the menu sprite that is given
  // the tile size below.
  const int32_t frame = in.Byte() % 4 == 0 ? 0 : 83;
  TextBox box;
  box.AnchorX = word();
  box.AnchorY = word();
  box.WrapWidth = word();
  box.CharWidth = static_cast<int16_t>(in.Byte() % 20);
  box.LineHeight = static_cast<int16_t>(in.Byte() % 30);
  const uint8_t scale = in.Byte() % 5;
  box.MinX = 20;
  box.MaxX = 620;
  box.MinY = 20;
  box.MaxY = 460;
  box.PointX = word();
  // The point's y is fixed at 3 below the anchor; only its x comes from the input.
  box.PointY = static_cast<int16_t>(box.AnchorY + 3);
  // The string keeps every remaining byte, but the draws take c_str(), so they see the text only
  // up to its first zero byte.
  const std::string text(reinterpret_cast<const char*>(data) + in.pos, size - in.pos);

  ScreenMode = (mode & 1) ? 1 : 8;
  const int width = (mode & 1) ? 320 : 640, height = (mode & 1) ? 200 : 480;
  SpriteBook menu(kMenuSpriteCapacity), font(kMenuSpriteCapacity), hud(kSpriteSetCapacity);
  menu.Solid(83, tileWidth, tileHeight);
  menu.Solid(82, sideWidth, sideHeight);
  menu.Solid(275, tileWidth, tileHeight);
  menu.Solid(274, sideWidth, sideHeight);
  // The font gets 257 glyphs, indices 0 to 256, all of the cell size.
  for (int c = 0; c < 257; ++c) {
    font.Solid(c, cellWidth, cellHeight);
  }
  hud.Solid(kBoxCornerSprite, tileWidth, sideHeight);
  hud.Solid(kBoxSideSprite, sideWidth, sideHeight);
  hud.Solid(kBoxEdgeSprite, tileWidth, tileHeight);
  // These tables are static, so they outlive each call; every colour entry is 7.
  static uint8_t shade[16 * 256];
  static std::vector<uint8_t> colours(65536, 7);
  // The HUD set's descriptors and the font are saved here and put back at the end, and ColourData
  // is reset to null.
  SpriteDescriptor* const savedHud = *SpriteSetTable[kMapTypeSpriteSet].descriptors;
  SpriteDescriptor* const savedFont = CurrentFont;
  MenuSprites = menu.data();
  MenuFont = font.data();
  MenuShadeTable = shade;
  CurrentFont = font.data();
  FontSetKind = 1;
  *SpriteSetTable[kMapTypeSpriteSet].descriptors = hud.data();
  ColourData = colours.data();

  GuardedTarget screen(width, height);
  {
    ScopedDrawTarget target(screen.pixels(), screen.size(), uint32_t(width), uint32_t(height));
    // Each of the box types 0, 1, 4 and 5 is drawn in colour 9 with the same text and places.
    for (const uint8_t type : {uint8_t{0}, uint8_t{1}, uint8_t{4}, uint8_t{5}}) {
      DrawTextBox(text.c_str(), x1, x2, y, type, 9, frame);
    }
    CheckGuards(screen, "text box");
    MeasureTextBox(box, text.c_str(), scale);
    PlaceTextBox(box, scale);
    SizeTextBoxFrame(box, scale);
    // The line end starts at the frame's top-left corner before the text is drawn.
    box.LineEndX = box.FrameLeft;
    box.LineEndY = box.FrameTop;
    DrawTextBoxText(box, text.c_str(), scale);
    DrawTooltipLine(box);
    DrawTextBoxFrame(box, scale);
    PlaceTooltipAnchor(box, scale);
  }
  CheckGuards(screen, "HUD text box");
  *SpriteSetTable[kMapTypeSpriteSet].descriptors = savedHud;
  CurrentFont = savedFont;
  ColourData = nullptr;
  return 0;
}
