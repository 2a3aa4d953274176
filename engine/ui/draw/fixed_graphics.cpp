// The PNG replacements of the map-type sprites and of font glyphs.
#include "engine/ui/draw/fixed_graphics.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/rgba_image.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/resource_table.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/sprite_encoding.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/output/level_palette.h"

FixedGraphicsHookTable FixedGraphicsHooks;

namespace {

constexpr std::string_view kPngEnding = ".png";
constexpr int kFontGlyphs = 256;
constexpr uint32_t kIntroPaletteOffset = 1556760;
constexpr std::size_t kPaletteBytes = 768;

uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void WriteLe32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    p[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

bool EndsWithPng(const std::string& name) {
  if (name.size() < kPngEnding.size()) {
    return false;
  }
  const std::string_view ending = std::string_view(name).substr(name.size() - kPngEnding.size());
  return std::equal(ending.begin(), ending.end(), kPngEnding.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

// The folder `sub` of a configured replacement folder, as it lies on disk; "" when the data
// search finds nothing there or finds no directory.
std::string ReplacementFolder(const std::string& configured, const std::string& sub) {
  const std::string found = FindDataDir(configured, sub);
  if (found.empty() || IsDirectory(found.c_str()) != 1) {
    return {};
  }
  return ResolveDataPath(found);
}

// The names of a folder's files, sorted (those starting with "." left out).
std::vector<std::string> FolderNames(const std::string& folder) {
  const auto listing = std::make_unique<DirectoryListing>(ListDirectory(folder.c_str()));
  return {listing->names, listing->names + listing->count};
}

// --- Sprites ----------------------------------------------------------------------------

const char* const kMapTypeFolders[] = {"DAY", "NIGHT", "CAVE"};

// Map types above 2 take the day's folder and names.
uint8_t ReplacementMapType(uint8_t mapType) { return mapType <= 2 ? mapType : 0; }

// "HSPRD0-0.DAT_" and so on: the HSPR DAT file name of the map type and "_".
std::string SpriteFilePrefix(uint8_t mapType) {
  SpriteSetFiles files;
  SpriteSetFilesFor(ReplacementMapType(mapType), files);
  return files.highDat.substr(files.highDat.find_last_of('/') + 1) + "_";
}

// The palette the sprites are matched against: the map type's, in GamePalette (a file that
// does not load leaves it as it was).
void LoadMapTypePalette(uint8_t mapType) {
  if (const char* file = LevelPaletteFile(mapType, D41A0_0.str_2FECE.byte_0x2FED2)) {
    LoadPackedDataFile(file, GamePalette, sizeof GamePalette);
  }
}

std::size_t HighResTabEntries() {
  if (HighResSpritesIndex == nullptr || HighResSpritesIndexEnd <= HighResSpritesIndex) {
    return 0;
  }
  return static_cast<std::size_t>(HighResSpritesIndexEnd - HighResSpritesIndex) / kTabEntryBytes;
}

// The descriptors of the map-type set anew from the patched TAB and the grown DAT.
void RebuildHighResDescriptors() {
  SpriteSetEntry& set = SpriteSetTable[kMapTypeSpriteSet];
  SpriteSetEntry list[2] = {{&HighResSpritesIndex, &HighResSpritesIndexEnd, &HighResSpritesData,
                             set.descriptors, nullptr, set.capacity},
                            {&SpriteListEnd, nullptr, nullptr, nullptr, nullptr, 0}};
  sub_6EB90(list);
}

// Patches the sprites the folder's files name: the count patched.
int PatchSpritesFromFolder(const std::string& folder, uint8_t mapType, std::size_t& used) {
  const std::string prefix = SpriteFilePrefix(mapType);
  const std::size_t entries = HighResTabEntries();
  int patched = 0;
  for (const std::string& name : FolderNames(folder)) {
    if (name.size() <= prefix.size() + kPngEnding.size() ||
        name.compare(0, prefix.size(), prefix) != 0 || !EndsWithPng(name)) {
      continue;
    }
    int index = 0;
    if (!ParseReplacementIndex(name.substr(prefix.size()), index)) {
      Log().warn("LoadFixedMenuGraphics: cannot parse index from '{}', skipped.", name);
      continue;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= entries) {
      Log().warn("LoadFixedMenuGraphics: index {} out of range [0,{}), skipped.", index, entries);
      continue;
    }
    if (PatchMenuSprite(HighResSpritesIndex, &HighResSpritesData, used, index, folder + "/" + name,
                        GamePalette)) {
      ++patched;
    }
  }
  return patched;
}

// Room for `bytes` in the DAT, growing it (with patch room to spare) when it is short.
bool EnsureDatRoom(uint8_t** dat, std::size_t bytes) {
  return ResourceBufferCapacity(*dat) >= bytes ||
         ReserveResourceBuffer(dat, bytes + kSpritePatchRoom);
}

// --- Fonts ------------------------------------------------------------------------------

struct FontType {
  const char* type;
  const char* folder;
};
constexpr FontType kFontTypes[] = {{"intro", "intro"}, {"4b", "4b"},     {"6c", "4b"},
                                   {"6b", "6b"},       {"HFONT3", "6b"}, {"FONT1", "FONT1"}};

const char* FontTypeFolder(const std::string& type) {
  for (const FontType& known : kFontTypes) {
    if (type == known.type) {
      return known.folder;
    }
  }
  return nullptr;
}

// The descriptors a font number patches: 0 the menu font, 1 the level map's second font, 2
// HFONT3, 3 FONT1; null for another number or a font without its array.
SpriteDescriptor* FontGlyphs(int font) {
  switch (font) {
    case 0:
      return MenuFont;
    case 1:
      return MenuSecondFont;
    case 2:
    case 3:
      return FontTable[font].descriptors != nullptr ? *FontTable[font].descriptors : nullptr;
    default:
      return nullptr;
  }
}

// The coded rows of every patched glyph, by the descriptor that points at them.
// mend: the 1995 loader kept one patch buffer per font and freed it at the next call that
// patched (or at one that patched nothing) while glyphs patched earlier still pointed into
// it. A glyph's bytes are replaced here only when that same descriptor is patched again, so
// no descriptor is left pointing at freed bytes, whichever font array it lies in; a font
// patched over and over holds one copy per glyph.
std::unordered_map<const SpriteDescriptor*, std::vector<uint8_t>>& GlyphPatches() {
  static std::unordered_map<const SpriteDescriptor*, std::vector<uint8_t>> patches;
  return patches;
}

// The intro's palette, read from the menu screens' file (a file too short leaves the palette
// as it was).
void ReadIntroPalette() {
  FILE* file = myopen((ResolvedCdFolder + "/" + kMenuScreenFile).c_str(), kOpenRead);
  if (file == nullptr) {
    return;
  }
  uint8_t palette[kPaletteBytes];
  if (std::fseek(file, kIntroPaletteOffset, SEEK_SET) == 0 &&
      myread(file, palette, sizeof palette) == sizeof palette) {
    std::memcpy(GamePalette, palette, sizeof palette);
  }
  std::fclose(file);
}

struct GlyphPicture {
  int glyph;
  RgbaImage image;
};

// The pictures of the folder's files that can replace a glyph, in listing order.
std::vector<GlyphPicture> ReadGlyphPictures(const std::string& folder, int glyphOffset) {
  std::vector<GlyphPicture> pictures;
  for (const std::string& name : FolderNames(folder)) {
    if (name.size() <= kPngEnding.size() || !EndsWithPng(name)) {
      continue;
    }
    int index = 0;
    if (!ParseReplacementIndex(name.substr(0, name.size() - kPngEnding.size()), index)) {
      Log().warn("LoadFixedFonts: cannot parse index from '{}', skipped.", name);
      continue;
    }
    if (index < 0 || index >= kFontGlyphs) {
      Log().warn("LoadFixedFonts: index {} out of range [0,{}), skipped.", index, kFontGlyphs);
      continue;
    }
    const std::string path = folder + "/" + name;
    GlyphPicture picture{index + glyphOffset, {}};
    if (!LoadImageRGBA(path, picture.image)) {
      Log().warn("LoadFixedFonts: failed to load '{}', skipped.", path);
      continue;
    }
    if (picture.image.width > kMaxReplacementSide || picture.image.height > kMaxReplacementSide) {
      Log().warn("LoadFixedFonts: font '{}' too large ({}x{}), skipped.", path, picture.image.width,
                 picture.image.height);
      continue;
    }
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

// Points `glyph` at the coded picture, sized as the sprite sets size their descriptors.
void PatchGlyph(SpriteDescriptor* glyphs, const GlyphPicture& picture) {
  const RgbaImage& image = picture.image;
  SpriteDescriptor& glyph = glyphs[picture.glyph];
  std::vector<uint8_t>& bytes = GlyphPatches()[&glyph];
  bytes = EncodeImageAsSprite(image, GamePalette);
  const bool lowRes = (ScreenMode & 1) != 0;
  // kept: doubled sizes of 128 and above wrap in the 8-bit fields, as in the sprite sets.
  glyph.width = static_cast<uint8_t>(lowRes ? image.width * 2 : image.width);
  glyph.height = static_cast<uint8_t>(lowRes ? image.height * 2 : image.height);
  glyph.data = bytes.data();
  glyph.offset = 0;
  glyph.bytesLeft = static_cast<uint32_t>(bytes.size());
  Log().debug("LoadFixedFonts: patched font {} ({}x{}, {} RLE bytes).", picture.glyph, image.width,
              image.height, bytes.size());
}

}  // namespace

std::size_t UsedSpriteDatBytes(const uint8_t* tab, std::size_t entries, const uint8_t* dat,
                               std::size_t datCapacity) {
  if (tab == nullptr || dat == nullptr || entries == 0) {
    return 0;
  }
  std::size_t last = 0;
  for (std::size_t i = 1; i < entries; ++i) {
    if (ReadLe32(tab + i * kTabEntryBytes) > ReadLe32(tab + last * kTabEntryBytes)) {
      last = i;
    }
  }
  std::size_t at = ReadLe32(tab + last * kTabEntryBytes);
  const uint8_t rows = tab[last * kTabEntryBytes + 5];
  // mend: the walk stops at the DAT's end; a damaged last sprite ran on through memory.
  for (int row = 0; row < rows && at < datCapacity; ++row) {
    while (at < datCapacity) {
      const auto control = static_cast<int8_t>(dat[at++]);
      if (control == 0) {
        break;
      }
      if (control > 0) {
        at += static_cast<std::size_t>(control);
      }
    }
  }
  return std::min(at, datCapacity);
}

bool PatchMenuSprite(uint8_t* tab, uint8_t** dat, std::size_t& used, int index,
                     const std::string& path, const uint8_t* palette) {
  RgbaImage image;
  if (!LoadImageRGBA(path, image)) {
    Log().warn("LoadFixedMenuGraphics: failed to load '{}'.", path);
    return false;
  }
  if (image.width > kMaxReplacementSide || image.height > kMaxReplacementSide) {
    Log().warn("LoadFixedMenuGraphics: sprite '{}' too large ({}x{} > 255x255), skipped.", path,
               image.width, image.height);
    return false;
  }
  const std::vector<uint8_t> rle = EncodeImageAsSprite(image, palette);
  // mend: the 1995 loader wrote patches past its 1 MiB of room; the DAT grows instead.
  if (used > UINT32_MAX - rle.size() || !EnsureDatRoom(dat, used + rle.size())) {
    Log().error("LoadFixedMenuGraphics: no room for sprite '{}', skipped.", path);
    return false;
  }
  std::memcpy(*dat + used, rle.data(), rle.size());
  uint8_t* entry = tab + static_cast<std::size_t>(index) * kTabEntryBytes;
  WriteLe32(entry, static_cast<uint32_t>(used));
  entry[4] = static_cast<uint8_t>(image.width);
  entry[5] = static_cast<uint8_t>(image.height);
  Log().debug(
      "LoadFixedMenuGraphics: patched sprite {} from '{}' ({}x{}, {} RLE bytes at offset {}).",
      index, path, image.width, image.height, rle.size(), used);
  used += rle.size();
  return true;
}

bool ParseReplacementIndex(const std::string& text, int& index) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(start, &end, 10);
  if (end == start || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
    return false;
  }
  index = static_cast<int>(value);
  return true;
}

void LoadFixedMenuGraphics() {
  if (FixedGraphicsHooks.loadFixedMenuGraphics.IsSet()) {
    return FixedGraphicsHooks.loadFixedMenuGraphics();
  }
  const uint8_t mapType = D41A0_0.str_2FECE.MapType;
  LoadMapTypePalette(mapType);
  const std::size_t entries = HighResTabEntries();
  if (HighResSpritesData == nullptr || entries == 0) {
    Log().warn("LoadFixedMenuGraphics: buffers not loaded, skipping.");
    return;
  }
  std::size_t used = UsedSpriteDatBytes(HighResSpritesIndex, entries, HighResSpritesData,
                                        ResourceBufferCapacity(HighResSpritesData));
  Log().debug("LoadFixedMenuGraphics: DAT buffer used size: {} bytes.", used);
  // The DAT stays a buffer of the resource table, grown in place of the old one: the next
  // load of the set reuses it, so repeated loads neither leak nor leave a descriptor behind.
  if (!ReserveResourceBuffer(&HighResSpritesData, used + kSpritePatchRoom)) {
    Log().error("LoadFixedMenuGraphics: failed to allocate extended DAT buffer.");
    return;
  }
  const char* folderName = kMapTypeFolders[ReplacementMapType(mapType)];
  const std::string folder = ReplacementFolder(ConfigGlobals.fixedMenuGraphicsFolder, folderName);
  if (folder.empty()) {
    Log().debug("LoadFixedMenuGraphics: patch folder '{}' not found, nothing to do.",
                ConfigGlobals.fixedMenuGraphicsFolder + "/" + folderName);
    return;
  }
  const int patched = PatchSpritesFromFolder(folder, mapType, used);
  if (patched == 0) {
    Log().debug("LoadFixedMenuGraphics: no sprites patched for map type '{}'.", folderName);
    return;
  }
  RebuildHighResDescriptors();
  Log().info("LoadFixedMenuGraphics: patched {} sprite(s) for map type '{}'.", patched, folderName);
}

void LoadFixedFonts(int font, const char* type) {
  if (FixedGraphicsHooks.loadFixedFonts.IsSet()) {
    return FixedGraphicsHooks.loadFixedFonts(font, type);
  }
  SpriteDescriptor* glyphs = FontGlyphs(font);
  if (glyphs == nullptr) {
    Log().warn("LoadFixedFonts: invalid fontStructIndex {}.", font);
    return;
  }
  const std::string typeText = type != nullptr ? type : "";
  const char* typeFolder = FontTypeFolder(typeText);
  if (typeFolder == nullptr) {
    Log().warn("LoadFixedFonts: unknown type '{}', skipping.", typeText);
    return;
  }
  if (typeText == "intro") {
    ReadIntroPalette();
  }
  const std::string folder = ReplacementFolder(ConfigGlobals.extendedFontsFolder, typeFolder);
  if (folder.empty()) {
    Log().debug("LoadFixedFonts: patch folder '{}' not found, nothing to do.",
                ConfigGlobals.extendedFontsFolder + "/" + typeFolder);
    return;
  }
  // The resource fonts list the glyph of character c at c + 1.
  const std::vector<GlyphPicture> pictures = ReadGlyphPictures(folder, font >= 2 ? 1 : 0);
  if (pictures.empty()) {
    Log().debug("LoadFixedFonts: no valid PNG files found for type '{}', nothing to do.", typeText);
    return;
  }
  // Glyphs without a picture keep what they show, an earlier patch included.
  for (const GlyphPicture& picture : pictures) {
    PatchGlyph(glyphs, picture);
  }
  const int patched = static_cast<int>(pictures.size());
  Log().info("LoadFixedFonts: patched {}/{} font(s) for type '{}', {} kept original.", patched,
             kFontGlyphs, typeText, kFontGlyphs - patched);
}
