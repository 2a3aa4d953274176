// The cached reader of the menu screen data file, the menu picture sets it loads, and the
// menu clock.
#include "engine/ui/menus/menu_picture_sets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/rnc.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/title_screen.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/output/frame_output.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/ui.h"

namespace {

using Bytes = std::vector<uint8_t>;

FILE* ScreenFile = nullptr;
// The menu work area of the 1995 program: no piece unpacked to more.
constexpr uint32_t kMaxPieceBytes = 3000000;

// The pieces of the loaded set, each in a buffer of its own sized to its unpacked bytes.
struct LoadedPieces {
  Bytes picture, spriteDat, spriteTab, fontDat, fontTab, secondFontDat, secondFontTab;
  Bytes levelMap, shadeTable, levelMapPiece, mirrorFrame;
};
LoadedPieces Pieces;

SpriteDescriptor SpriteStore[kMenuSpriteCapacity];
SpriteDescriptor FontStore[kMenuSpriteCapacity];
SpriteDescriptor SecondFontStore[kMenuSpriteCapacity];

bool OpenScreenFile(const char* path) {
  if (ScreenFile != nullptr) {
    return true;
  }
  if (path == nullptr) {
    return false;
  }
  ScreenFile = myopen(path, kOpenRead);
  return ScreenFile != nullptr;
}

// Reads `length` bytes at `offset` into `destination`; short reads leave the rest as it was.
void ReadRaw(uint8_t* destination, uint32_t offset, uint32_t length) {
  if (std::fseek(ScreenFile, static_cast<long>(offset), SEEK_SET) == 0) {
    myread(ScreenFile, destination, length);
  }
}

// The unpacked size of a method-1 RNC piece of `length` bytes at `piece`; 0 for any other.
uint32_t PackedPieceSize(const uint8_t* piece, uint32_t length) {
  RncHeader header;
  if (!ReadRncHeader(piece, length, header) || piece[3] != 1) {
    return 0;
  }
  return header.unpackedSize;
}

// Unpacks a method-1 piece in place when its unpacked bytes fit `capacity`; false when it
// stays as read.
bool UnpackPiece(uint8_t* piece, uint32_t length, std::size_t capacity) {
  const uint32_t unpacked = PackedPieceSize(piece, length);
  if (unpacked == 0) {
    return false;
  }
  if (unpacked > capacity) {
    // mend: the 1995 reader unpacked past the end of a destination too small for the piece.
    Log().warn("Menu screen piece unpacks to {} bytes, {} fit; left packed", unpacked, capacity);
    return false;
  }
  const int32_t result = RncUnpack(piece, length, piece, capacity);
  if (result < 0) {
    Log().warn("Menu screen piece does not unpack (RNC error {})", result);
    return false;
  }
  return true;
}

void CloseScreenFile() {
  if (ScreenFile != nullptr) {
    std::fclose(ScreenFile);
    ScreenFile = nullptr;
  }
}

void ClearScreen() {
  const bool lowRes = (ScreenMode & 1) != 0;
  const std::size_t bytes = lowRes ? 64000 : 307200;
  if (ScreenBuffer != nullptr) {
    std::memset(ScreenBuffer, 0,
                std::min<std::size_t>(bytes, std::size_t{ScreenWidth} * ScreenHeight));
  }
  if (lowRes) {
    PaceAndPresentFrame(MenuFrameRateLimit);
  } else {
    PaceAndPresentFrameWithMessages(0, MenuFrameRateLimit);
  }
}

void ReadPalette(const char* path, MenuScreenPiece piece) {
  Bytes palette;
  ReadScreenPiece(path, palette, piece);
  std::copy_n(palette.begin(), std::min<std::size_t>(palette.size(), kGamePaletteBytes),
              GamePalette);
}

// mend: the screens that copy or draw into "the menu picture" through TitlePicture (the
// lobby, the key and language screens, the network wait) got nothing from a loaded set, as
// only MenuPicture was pointed at it, and showed black; in the 1995 program the two are one
// buffer, so both point at the loaded picture.
void PointAtPicture(uint8_t* picture, std::size_t bytes) {
  MenuPicture = TitlePicture = picture;
  MenuPictureBytes = TitlePictureBytes = bytes;
}

void UsePicture(Bytes& picture) { PointAtPicture(picture.data(), picture.size()); }

// Whether `pointer` points into the loaded piece `piece`.
bool PointsInto(const uint8_t* pointer, const Bytes& piece) {
  return pointer != nullptr && !piece.empty() && pointer >= piece.data() &&
         pointer < piece.data() + piece.size();
}

// Forgets `pointer` (and its size) when it points into `piece`.
template <typename Byte>
void ForgetPointerInto(const Bytes& piece, Byte*& pointer, std::size_t* bytes = nullptr) {
  if (PointsInto(pointer, piece)) {
    pointer = nullptr;
    if (bytes != nullptr) {
      *bytes = 0;
    }
  }
}

// The loaded pieces go, and every pointer into them (the title's own buffer is TitlePicture's
// again when it did not point into the picture).
// mend: only TitlePicture was forgotten; MenuPicture kept the main menu's picture after the
// level map's load freed it, and the level map's pictures and the shade table were kept after
// the main menu's, so a later load of a set that failed left the screens drawing from freed
// memory.
void DropPieces() {
  ForgetPointerInto(Pieces.picture, TitlePicture, &TitlePictureBytes);
  ForgetPointerInto(Pieces.picture, MenuPicture, &MenuPictureBytes);
  ForgetPointerInto(Pieces.levelMap, LevelMapPicture, &LevelMapPictureBytes);
  ForgetPointerInto(Pieces.levelMapPiece, LevelMapPiece);
  ForgetPointerInto(Pieces.mirrorFrame, MirrorFramePicture, &MirrorFramePictureBytes);
  ForgetPointerInto(Pieces.shadeTable, MenuShadeTable);
  Pieces = LoadedPieces{};
}

// Screens 4 and 14 keep the local wizard's name in the work area before their picture.
void KeepWizardName(Bytes& picture) {
  const char* name = LocalPlayerRecord().WizardName_0x39f_2BFA_12157;
  picture.insert(picture.begin(), name, name + 32);
  PointAtPicture(picture.data() + 32, picture.size() - 32);
}

void BuildSpritesAndFont() {
  BuildMenuDescriptors(Pieces.spriteTab, Pieces.spriteDat, SpriteStore);
  BuildMenuDescriptors(Pieces.fontTab, Pieces.fontDat, FontStore);
  MenuSprites = SpriteStore;
  MenuFont = FontStore;
}

void SetScreenSprites(uint16_t first, const uint16_t (&rest)[4]) {
  MenuScreenSprites[0] = first;
  std::copy(std::begin(rest), std::end(rest), MenuScreenSprites + 1);
}

void LoadMainMenuPieces(const char* path, bool saveScreen) {
  namespace P = MenuPieces;
  if (saveScreen) {
    ReadScreenPiece(path, Pieces.fontDat, P::kMenuFontDat);
    ReadScreenPiece(path, Pieces.fontTab, P::kMenuFontTab);
    ReadScreenPiece(path, Pieces.spriteDat, P::kMainSpriteDat);
    ReadScreenPiece(path, Pieces.spriteTab, P::kMainSpriteTab);
    ReadScreenPiece(path, Pieces.picture, P::kPanelPicture);
    ReadPalette(path, P::kPanelPalette);
  } else {
    ReadPalette(path, P::kMainPalette);
    ReadScreenPiece(path, Pieces.picture, P::kMainPicture);
    ReadScreenPiece(path, Pieces.spriteDat, P::kMainSpriteDat);
    ReadScreenPiece(path, Pieces.spriteTab, P::kMainSpriteTab);
    ReadScreenPiece(path, Pieces.fontDat, P::kMenuFontDat);
    ReadScreenPiece(path, Pieces.fontTab, P::kMenuFontTab);
    CloseScreenFile();
  }
  KeepWizardName(Pieces.picture);
  BuildSpritesAndFont();
  if (!saveScreen) {
    SetScreenSprites(72, {68, 69, 70, 71});
  }
}

void LoadLevelMapPieces(const char* path) {
  namespace P = MenuPieces;
  ReadScreenPiece(path, Pieces.fontDat, P::kMapFontDat);
  ReadScreenPiece(path, Pieces.fontTab, P::kMapFontTab);
  ReadScreenPiece(path, Pieces.secondFontDat, P::kMapSecondFontDat);
  ReadScreenPiece(path, Pieces.secondFontTab, P::kMapSecondFontTab);
  ReadPalette(path, P::kMapPalette);
  ReadScreenPiece(path, Pieces.levelMap, P::kLevelMapPicture);
  ReadScreenPiece(path, Pieces.spriteDat, P::kMapSpriteDat);
  ReadScreenPiece(path, Pieces.spriteTab, P::kMapSpriteTab);
  ReadScreenPiece(path, Pieces.shadeTable, P::kShadeTable);
  ReadScreenPiece(path, Pieces.levelMapPiece, P::kLevelMapPiece);
  ReadScreenPiece(path, Pieces.mirrorFrame, P::kMirrorFramePicture);
  CloseScreenFile();
  LevelMapPicture = Pieces.levelMap.data();
  LevelMapPictureBytes = Pieces.levelMap.size();
  MenuShadeTable = Pieces.shadeTable.data();
  LevelMapPiece = Pieces.levelMapPiece.data();
  MirrorFramePicture = Pieces.mirrorFrame.data();
  MirrorFramePictureBytes = Pieces.mirrorFrame.size();
  BuildSpritesAndFont();
  BuildMenuDescriptors(Pieces.secondFontTab, Pieces.secondFontDat, SecondFontStore);
  MenuSecondFont = SecondFontStore;
  // kept: the map's font is listed one entry late, its glyph of c at entry c + 1.
  MenuFont = FontStore + 1;
  SetScreenSprites(254, {255, 256, 257, 258});
}

void LoadSetupPieces(const char* path) {
  namespace P = MenuPieces;
  ReadPalette(path, P::kSetupPalette);
  ReadScreenPiece(path, Pieces.picture, P::kSetupPicture);
  ReadScreenPiece(path, Pieces.spriteDat, P::kSetupSpriteDat);
  ReadScreenPiece(path, Pieces.spriteTab, P::kSetupSpriteTab);
  ReadScreenPiece(path, Pieces.fontDat, P::kMenuFontDat);
  ReadScreenPiece(path, Pieces.fontTab, P::kMenuFontTab);
  UsePicture(Pieces.picture);
  BuildSpritesAndFont();
}

void LoadPictureOnly(const char* path, MenuScreenPiece picture, MenuScreenPiece palette) {
  ReadScreenPiece(path, Pieces.picture, picture);
  ReadPalette(path, palette);
  UsePicture(Pieces.picture);
}

void PatchExtendedFonts(uint8_t screen) {
  if (!ConfigGlobals.extendedFonts) {
    return;
  }
  if (screen == kMainMenuScreen) {
    LoadFixedFonts(0, "4b");
    LoadFixedFonts(3, "FONT1");
  } else if (screen == kLevelMapScreen) {
    LoadFixedFonts(0, "6b");
    LoadFixedFonts(1, "6c");
    LoadFixedFonts(3, "FONT1");
  } else if (screen == kSetupScreen) {
    LoadFixedFonts(0, "4b");
  }
}

}  // namespace

void BuildMenuDescriptors(Bytes& tab, Bytes& dat, SpriteDescriptor* descriptors) {
  uint8_t* tabBegin = tab.data();
  uint8_t* tabEnd = tab.data() + tab.size();
  uint8_t* datBase = dat.empty() ? nullptr : dat.data();
  SpriteDescriptor* array = descriptors;
  const std::size_t datBytes = dat.size();
  SpriteSetEntry list[2] = {{&tabBegin, &tabEnd, &datBase, &array, &datBytes, kMenuSpriteCapacity},
                            {&SpriteListEnd, nullptr, nullptr, nullptr, nullptr, 0}};
  sub_6EB90(list);
}

uint8_t* MenuPicture = nullptr;
std::size_t MenuPictureBytes = 0;
uint8_t* LevelMapPicture = nullptr;
std::size_t LevelMapPictureBytes = 0;
uint8_t* LevelMapPiece = nullptr;
uint8_t* MirrorFramePicture = nullptr;
std::size_t MirrorFramePictureBytes = 0;
uint16_t MenuScreenSprites[5] = {};
uint32_t MenuScreenRunningOffset = 0;

int ReadScreenPiece(const char* path, Bytes& out, MenuScreenPiece piece, std::size_t room) {
  if (!OpenScreenFile(path)) {
    return 0;
  }
  out.assign(std::max<std::size_t>(piece.length, room), 0);
  ReadRaw(out.data(), piece.offset, piece.length);
  const uint32_t unpacked = PackedPieceSize(out.data(), piece.length);
  if (unpacked > out.size() && unpacked <= kMaxPieceBytes) {
    out.resize(unpacked);
  }
  if (UnpackPiece(out.data(), piece.length, out.size())) {
    out.resize(std::max<std::size_t>(unpacked, room));
  }
  MenuScreenRunningOffset = piece.offset + piece.length;
  return static_cast<int>(MenuScreenRunningOffset);
}

int ReadScreenChunk(const char* path, std::span<uint8_t> destination, uint32_t offset,
                    uint32_t length) {
  if (MenuHooks.readScreenChunk.IsSet()) {
    return MenuHooks.readScreenChunk(path, destination, offset, length);
  }
  if (!OpenScreenFile(path)) {
    return 0;
  }
  // A packed piece unpacks to more than its read length: only the destination's own size
  // tells how far it may go.
  const auto read = static_cast<uint32_t>(std::min<std::size_t>(length, destination.size()));
  ReadRaw(destination.data(), offset, read);
  UnpackPiece(destination.data(), read, destination.size());
  MenuScreenRunningOffset = offset + length;
  return static_cast<int>(MenuScreenRunningOffset);
}

void CloseScreenDataFile() {
  if (MenuHooks.closeScreenDataFile.IsSet()) {
    return MenuHooks.closeScreenDataFile();
  }
  CloseScreenFile();
}

void ForgetMenuPictureSet() {
  // mend: the 1995 front end forgot the cached file without closing it.
  CloseScreenFile();
  MenuScreenRunningOffset = 0;
  DropPieces();
  MenuPicture = LevelMapPicture = LevelMapPiece = MirrorFramePicture = nullptr;
  MirrorFramePictureBytes = 0;
  MenuPictureBytes = LevelMapPictureBytes = 0;
  MenuShadeTable = nullptr;
  std::fill(std::begin(SpriteStore), std::end(SpriteStore), SpriteDescriptor{});
  std::fill(std::begin(FontStore), std::end(FontStore), SpriteDescriptor{});
  std::fill(std::begin(SecondFontStore), std::end(SecondFontStore), SpriteDescriptor{});
  std::fill(std::begin(MenuScreenSprites), std::end(MenuScreenSprites), 0);
}

void LoadMenuPictureSet(uint8_t mode, uint8_t screen) {
  if (MenuHooks.loadMenuPictureSet.IsSet()) {
    return MenuHooks.loadMenuPictureSet(mode, screen);
  }
  MenuPalette = GamePalette;
  MenuScreenRunningOffset = 0;
  CloseScreenFile();
  FadePalette(nullptr, 16, 0, 10);
  std::memset(GamePalette, 0, kGamePaletteBytes);
  ClearScreen();
  const std::string path = MenuScreenFilePath();
  if (mode != kMenuScreenMode || !OpenScreenFile(path.c_str())) {
    // A missing file leaves the previous pictures and descriptors.
    return;
  }
  switch (screen) {
    case kMainMenuScreen:
    case kSaveScreen:
      DropPieces();
      LoadMainMenuPieces(path.c_str(), screen == kSaveScreen);
      break;
    case kLevelMapScreen:
      DropPieces();
      LoadLevelMapPieces(path.c_str());
      break;
    case kSetupScreen:
      DropPieces();
      LoadSetupPieces(path.c_str());
      break;
    case kPanelScreen:
      LoadPictureOnly(path.c_str(), MenuPieces::kPanelPicture, MenuPieces::kPanelPalette);
      break;
    case kCreditsScreen:
      LoadPictureOnly(path.c_str(), MenuPieces::kCreditsPicture, MenuPieces::kCreditsPalette);
      break;
    default:
      return;
  }
  PatchExtendedFonts(screen);
}

std::string MenuScreenFilePath() { return ResolvedCdFolder + "/" + kMenuScreenFile; }

uint32_t MenuTime() {
  if (MenuHooks.menuTime.IsSet()) {
    return MenuHooks.menuTime();
  }
  const int64_t millis = FrameClockNow() / 10000;
  return static_cast<uint32_t>((millis - static_cast<int64_t>(StartClock)) / 10);
}
