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

// One sprite of a loaded DAT+TAB pair. `offset` is where its coded rows begin in the DAT;
// sizes are in 640 x 480 units once drawable. Drawable (after sub_6EB90): `data` points at
// the rows and `bytesLeft` counts the DAT bytes from there to the DAT's end, so no reader
// runs past the file. Otherwise (after ExpandSpriteTablesLowRes, or with the DAT missing or
// the offset past its end) `data` is null and `bytesLeft` 0: the sprite draws nothing.
struct SpriteDescriptor {
  uint8_t* data;
  uint8_t width;
  uint8_t height;
  uint32_t offset;
  uint32_t bytesLeft;
};
// Binds one DAT+TAB pair to its descriptor array. The first four fields refer to the
// variables that hold the loaded data (every load puts it at a new address); `datBytes`
// refers to a variable holding the DAT's size, or is null when the DAT is a buffer of the
// resource table (whose size the table keeps); `capacity` is the array's length.
struct SpriteSetEntry {
  uint8_t** tabBegin;
  uint8_t** tabEnd;
  uint8_t** datBase;
  SpriteDescriptor** descriptors;
  const std::size_t* datBytes;
  uint32_t capacity;
};
// The TAB-begin slot of the entry that ends a list.
extern uint8_t* SpriteListEnd;
// Lists, each closed by an end entry: 0 pointers, 1 FONT0, 2 FONT1 (the menu list) | 4 the
// map type's sprite set | 6 HFONT3 | 8 BUILD0-0 | 10 an empty list.
inline constexpr int kSpriteSetEntries = 11;
inline constexpr int kMenuSpriteList = 0;
inline constexpr int kMapTypeSpriteSet = 4;
inline constexpr int kLargeFontList = 6;
inline constexpr int kBuildingSpriteList = 8;
inline constexpr int kEmptySpriteList = 10;
extern SpriteSetEntry SpriteSetTable[kSpriteSetEntries];
// The fonts by number: 0 FONT0, 1 FONT1, 2 HFONT3, 3 FONT1 again (copies of entries 1, 2, 6
// and 2 of SpriteSetTable, made before any code runs). FontTable is the same object.
extern SpriteSetEntry SpriteSetSubTable[4];
inline constexpr SpriteSetEntry (&FontTable)[4] = SpriteSetSubTable;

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

// The start-up's "active sprite set": the menu list (pointers, FONT0, FONT1), not the map
// type's set of entry 4. Entry `index` of the sprite-set table (null outside it).
SpriteSetEntry* ActiveSpriteSetEntry();
SpriteSetEntry* SpriteSetTableEntry(int index);
// Makes every descriptor of the list that starts at `entry` drawable from its loaded TAB and
// DAT (sizes doubled in the 320 x 200 mode); the first step of the level initialisation.
void sub_6EB90(SpriteSetEntry* entry);
// Turns the list's descriptors back into bare DAT offsets and TAB sizes (halved in the
// 320 x 200 mode); run before a list's files are reloaded or the screen mode changes.
void ExpandSpriteTablesLowRes(SpriteSetEntry* entry);
// Loads the current level's map-type sprite set for ScreenMode, its fonts and web sprites.
void LoadSpriteSets();
// The PNG replacements of the menu graphics and of font `font` ("HFONT3").
void LoadFixedMenuGraphics();
void LoadFixedFonts(int font, const char* type);
