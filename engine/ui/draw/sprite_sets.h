#pragma once
// Sprite sets and fonts: the DAT+TAB pairs behind every 2D picture, their descriptor
// arrays, which sets a level loads for its map type and screen mode, and the font choice.
//
// TAB: 6-byte entries (u32 DAT offset, u8 width, u8 height), little-endian. DAT: the coded
// rows back to back; per row signed control bytes: 1..127 literal pixels follow, -1..-128
// skip that many, 0 ends the row.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/ui/ui.h"

// Descriptor array lengths: the resource-loaded sets, and the menu screens and web sprites.
inline constexpr uint32_t kSpriteSetCapacity = 1700;
inline constexpr uint32_t kMenuSpriteCapacity = 1000;
inline constexpr std::size_t kTabEntryBytes = 6;

// 1 after a 320 x 200 load, 8 after a high-resolution load (the text primitives then use
// the HFONT3 descriptors).
extern uint32_t FontSetKind;
// The font DrawStringToBuffer uses in the 320 x 200 layout and at FontSetKind 1.
extern SpriteDescriptor* CurrentFont;
// The web overlay sprites (kMenuSpriteCapacity entries).
extern SpriteDescriptor* WebSprites;
// The block that holds the second eye's image while the sprite sets own it; its size.
extern uint8_t* MenuWorkBlock;
extern std::size_t MenuWorkBlockBytes;
// SecondEyeBuffer's offset inside MenuWorkBlock.
inline constexpr std::size_t kSecondEyeOffset = 200000;

// CurrentFont := the descriptors of font `number` (FontTable index 0-3) when its first
// glyph has data, else FONT0's. The chosen array.
SpriteDescriptor* SelectFont(int number);

// The eight file names of a map type (0 day, 1 night, 2 cave), relative to the CD folder.
struct SpriteSetFiles {
  std::string lowDat, lowTab, highDat, highTab, webLowDat, webLowTab, webHighDat, webHighTab;
};
// False for a map type above 2 (no names).
bool SpriteSetFilesFor(uint8_t mapType, SpriteSetFiles& files);

// Where the web TAB starts in the web block: the first multiple of 8 above the DAT's size.
inline constexpr std::size_t WebTabOffsetFor(std::size_t datBytes) {
  return (datBytes + 8) & ~std::size_t{7};
}

// Loads the web sprites of `mapType` for ScreenMode into an owned block: the TAB's byte
// count; 0 when a file cannot be opened or memory runs out; the loader's negative result
// for a damaged or oversized file. A failed load leaves no web sprites.
int32_t LoadWebSprites(uint8_t mapType);

// Frees MenuWorkBlock (SecondEyeBuffer is cleared with it) and the web block, and empties
// the web descriptors (shutdown, and a clean slate between tests).
void ReleaseSpriteSetBlocks();
