#pragma once
// One prepared tmap image of a thing put into the 3D view: scaled to its projected size,
// clipped to the view, colour 0 transparent, combined with the screen through the colour
// table by a drawing mode, and (on the main path) tilted with the view's roll along the scan
// tables of the world pass. An upright image also carries its player's name label and
// registers its thing with the in-game help.
#include <array>
#include <cstdint>
#include <span>

#include "engine/render/draw_world.h"
#include "engine/render/scan_tables.h"
#include "engine/render/terrain_grid.h"

#include "engine/shell/core/in_game_help.h"
#include "engine/shell/core/thing_record.h"

// A thing's drawing flags: bytes 2-3 of its flag word.
inline uint16_t DrawingFlags(const Thing& thing) {
  return static_cast<uint16_t>(thing.struct_byte_0xc_12_15 >> 16);
}
// Drawing flag: the renderer reports each upright image it draws in bit 0x40 of word_0x2A_42.
inline constexpr uint16_t kReportDrawingFlag = 0x4000;
inline constexpr uint16_t kDrawnReportBit = 0x40;

// What the thing passes hand to DrawThingSprite for one image; the drawing rewrites the
// corner, the clipped size and the two source positions.
struct SpriteDrawParams {
  int32_t Shade = 0;  // bits 8 and up: the shade row of the colour table (0x2000 = row 32)
  int32_t Mode = 0;   // drawing mode 0..8
  const uint8_t* Pixels = nullptr;  // the tmap's first pixel
  int32_t ScreenY = 0;              // reference point in view pixels; rewritten to the first corner
  int32_t ScreenX = 0;
  int32_t SourceStep = 0;    // the tmap width, negative for a mirrored image
  int32_t SourceHeight = 0;  // the tmap height
  int32_t Colour = 0;        // low byte: the palette index of modes 4 and 5
  int32_t SourceWidth = 0;   // bytes per source row
  int32_t ProjWidth = 0;     // drawn size in pixels
  int32_t ProjHeight = 0;
  int32_t SourceRowPos = 0;     // 16.16 source row (work field)
  int32_t SourceColumnPos = 0;  // 16.16 source column (work field)
  Thing* CurrentThing = nullptr;
};

// Which image of a thing is drawn: its shadow, its upright image or its water reflection.
enum class SpriteAnchor : uint32_t { Shadow = 0, Upright = 1, Reflection = 2 };

// One sprite row of a tilted image: where its run of pixels starts along the line, how many
// it draws and how many of the image's columns it leaves out at its start.
struct SpriteSpan {
  int32_t start;
  int32_t count;
  int32_t skip;
};

// The two places where the renderers' thing drawing differs.
struct ThingPassDifferences {
  uint8_t nameBarBackground = 0;  // the colour under a name label's life bar
  // The HD renderer gives the help no topic for a creature of model 22 in state 180.
  bool noTopicForModel22State180 = false;
};

// What DrawThingSprite draws with: the renderer's members of the running world pass.
struct SpriteTarget {
  const RendererPassState& pass;           // ThingPassFlag chooses the untilted path
  const ViewProjectionRecord& projection;  // SinRoll, CosRoll
  const ScanStateRecord& scan;
  std::span<const ScanRecord> scanRecords;
  std::span<const int32_t> scanSteps;
  std::span<int32_t> columnTable;   // room for WidthPlusHeight + 1 source columns
  std::span<SpriteSpan> spanTable;  // room for WidthPlusHeight rows
  std::span<uint8_t> runPixels;     // room for WidthPlusHeight source pixels of one row
  ThingPassDifferences differences;
};

// Draws the image of `params` into the current ViewPort through ColourLookupBlock. Path A
// (ThingPassFlag set) draws it untilted and unmirrored; path B tilts it with the roll and
// turns shadows and reflections upside down. Modes above 8 (above 7 on path A) draw nothing.
// The images the thing passes prepare are drawn inside the view whatever their size or
// place; a direct caller hands images as they do: SourceStep +-SourceWidth (never negative
// on path A), Shade within 0..0x3FFF, and the scan tables of the current view.
void DrawThingSprite(const SpriteTarget& target, SpriteDrawParams& params, SpriteAnchor anchor);

// The box colour, the top and left edges and the bottom and right edges of a name label, by
// map type (0 day, 1 night, 2 cave).
struct LabelFrameColours {
  uint8_t box;
  uint8_t light;
  uint8_t dark;
};
inline constexpr std::array<LabelFrameColours, 3> kMapTypeFrameColours = {
    {{170, 99, 13}, {51, 17, 59}, {51, 136, 59}}};

// The name and life bar of the wizard `wizard` over its image, whose first corner in view
// pixels is (x, y) and whose drawn width is `width`, with the 2D drawing in the view's
// rectangle on the screen (the view port's). Nothing when it does not fit.
void DrawPlayerNameLabel(const ThingPassDifferences& differences, const Thing& wizard, uint16_t x,
                         int16_t y, uint16_t width);

// Registers `thing`, drawn at (x, y) in view pixels, with the in-game help entry of its
// topic: the entry following it takes the position, an entry still looking takes the
// nearest thing of its topic.
void ThingMarkerSprite(const ThingPassDifferences& differences, const InGameHelpAccess& help,
                       Thing& thing, uint16_t x, uint16_t y);
