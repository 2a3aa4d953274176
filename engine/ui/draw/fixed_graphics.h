#pragma once
// Replacement pictures for the high-resolution map-type sprites and for font glyphs
// (LoadFixedMenuGraphics and LoadFixedFonts, declared with the sprite sets): each PNG file,
// named by the index it replaces, is coded in the nearest colours of the current palette and
// patched into the loaded set, so every drawing primitive shows it unawares.
//
// Sprite files: <fixedMenuGraphicsFolder>/DAY, NIGHT or CAVE/HSPR?0-0.DAT_<index>.png. Font
// files: <extendedFontsFolder>/<type folder>/<index>.png. A picture that does not decode, is
// more than 255 pixels a side or names an index outside the set is skipped with a log line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/shell/core/floor_hook.h"

// While a slot is set, the loader of that name runs it instead (tests watch the calls).
struct FixedGraphicsHookTable {
  FloorHook<void()> loadFixedMenuGraphics{"FixedGraphicsHooks.loadFixedMenuGraphics", kTestStandIn};
  FloorHook<void(int font, const char* type)> loadFixedFonts{"FixedGraphicsHooks.loadFixedFonts",
                                                             kTestStandIn};
};
extern FixedGraphicsHookTable FixedGraphicsHooks;

// The room for patches kept after the sprite set's used DAT bytes.
inline constexpr std::size_t kSpritePatchRoom = 1048576;
// The largest side a replacement picture may have: sizes live in 8-bit fields.
inline constexpr int kMaxReplacementSide = 255;

// The DAT bytes the sprites of a TAB use: up to the end of the rows of the sprite that
// starts last (the first of equal offsets), at most `datCapacity`.
std::size_t UsedSpriteDatBytes(const uint8_t* tab, std::size_t entries, const uint8_t* dat,
                               std::size_t datCapacity);

// Codes the PNG at `path` into the nearest colours of `palette` and appends it to the DAT
// at `*dat`, a buffer of the resource table (grown, with its bytes, when the patch does not
// fit), at `used`; TAB entry `index` is pointed at it with the picture's size. True when
// patched; `used` then counts the patch too.
bool PatchMenuSprite(uint8_t* tab, uint8_t** dat, std::size_t& used, int index,
                     const std::string& path, const uint8_t* palette);

// The index a replacement file names: the decimal number at the start of `text`, as a
// standard string-to-integer conversion reads it; false when there is none or it does not
// fit an int.
bool ParseReplacementIndex(const std::string& text, int& index);
