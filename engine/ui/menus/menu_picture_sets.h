#pragma once
// What a loaded menu picture set leaves for the screens that draw it: the pieces of
// DATA/SCREENS/HSCREEN0.DAT beyond the sprites, fonts, palette and shade table of
// engine/ui/draw/menu_screen.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/draw/menu_screen.h"
#include "engine/ui/draw/sprite_sets.h"

// Its path in the game data folder.
std::string MenuScreenFilePath();

// One piece of the screen data file: where it lies and how long it is there.
struct MenuScreenPiece {
  uint32_t offset;
  uint32_t length;
};
// The pieces of the menu screens, in the file's fixed layout.
namespace MenuPieces {
inline constexpr MenuScreenPiece kMainPalette{0, 768};
inline constexpr MenuScreenPiece kMainPicture{768, 168081};
inline constexpr MenuScreenPiece kMainSpriteDat{168849, 102213};
inline constexpr MenuScreenPiece kMainSpriteTab{271062, 411};
inline constexpr MenuScreenPiece kSetupPalette{271473, 768};
inline constexpr MenuScreenPiece kSetupPicture{272241, 82233};
inline constexpr MenuScreenPiece kSetupSpriteDat{354474, 21216};
inline constexpr MenuScreenPiece kSetupSpriteTab{375690, 148};
inline constexpr MenuScreenPiece kMapSpriteDat{492477, 103577};
inline constexpr MenuScreenPiece kMapSpriteTab{596054, 1027};
inline constexpr MenuScreenPiece kPanelPicture{597081, 134382};
inline constexpr MenuScreenPiece kPanelPalette{731463, 768};
inline constexpr MenuScreenPiece kLevelMapPicture{732231, 556419};
inline constexpr MenuScreenPiece kMapPalette{1288650, 768};
inline constexpr MenuScreenPiece kMenuFontDat{1289418, 1226};
inline constexpr MenuScreenPiece kMenuFontTab{1290644, 548};
inline constexpr MenuScreenPiece kShadeTable{1291192, 6760};
inline constexpr MenuScreenPiece kLevelMapPiece{1297952, 20581};
inline constexpr MenuScreenPiece kMirrorFramePicture{1318533, 13195};
inline constexpr MenuScreenPiece kCreditsPicture{1331728, 126188};
inline constexpr MenuScreenPiece kCreditsPalette{1457916, 768};
inline constexpr MenuScreenPiece kMapFontDat{1458684, 1214};
inline constexpr MenuScreenPiece kMapFontTab{1459898, 589};
inline constexpr MenuScreenPiece kMapSecondFontDat{1460487, 1191};
inline constexpr MenuScreenPiece kMapSecondFontTab{1461678, 543};
// The end credits and the network result: the level map's two fonts over this picture, in
// this palette.
inline constexpr MenuScreenPiece kEndScreenPicture{1463629, 79378};
inline constexpr MenuScreenPiece kEndScreenPalette{1543007, 768};
// The lobby's wizard portraits, one for each player colour: a plain picture of
// kPortraitWidth x kPortraitHeight and its palette, after every other piece of the file.
inline constexpr int kPortraitWidth = 120;
inline constexpr int kPortraitHeight = 170;
inline constexpr uint32_t kFirstPortraitOffset = 1557528;
inline constexpr uint32_t kPortraitPictureBytes = kPortraitWidth * kPortraitHeight;
constexpr MenuScreenPiece PortraitPicture(int colour) {
  return {kFirstPortraitOffset + static_cast<uint32_t>(colour) * (kPortraitPictureBytes + 768),
          kPortraitPictureBytes};
}
constexpr MenuScreenPiece PortraitPalette(int colour) {
  return {PortraitPicture(colour).offset + kPortraitPictureBytes, 768};
}
}  // namespace MenuPieces

// Reads one piece from the cached reader's file (ReadScreenChunk, menus.h) into `out`, made as
// long as the piece unpacks to when it is RNC-packed (within the menu work area), else as the
// piece, and `room` bytes at least (zeros past the piece). Returns the running offset; 0 when
// the file cannot be opened, `out` then as it was.
int ReadScreenPiece(const char* path, std::vector<uint8_t>& out, MenuScreenPiece piece,
                    std::size_t room = 0);

// The menu screens that have picture sets.
inline constexpr uint8_t kMainMenuScreen = 4;
inline constexpr uint8_t kLevelMapScreen = 6;
inline constexpr uint8_t kSetupScreen = 7;
inline constexpr uint8_t kPanelScreen = 12;
inline constexpr uint8_t kSaveScreen = 14;
inline constexpr uint8_t kCreditsScreen = 15;
// The screen mode the picture sets load in: 640 x 480 menus.
inline constexpr uint8_t kMenuScreenMode = 8;

// The loaded pieces (null until a set brings them; each as unpacked). The background
// picture is 640 x 480 bytes once unpacked.
extern uint8_t* MenuPicture;
extern std::size_t MenuPictureBytes;
extern uint8_t* LevelMapPicture;  // 1,280 x 960
extern std::size_t LevelMapPictureBytes;
extern uint8_t* LevelMapPiece;
extern uint8_t* MirrorFramePicture;  // the level map's frame
extern std::size_t MirrorFramePictureBytes;
// The five sprite numbers of the loaded screen (main menu and level map).
extern uint16_t MenuScreenSprites[5];
// The running offset of the cached reader: the end of the last piece read.
extern uint32_t MenuScreenRunningOffset;

// Makes `descriptors` (kMenuSpriteCapacity of them) drawable from a TAB and DAT as the
// sprite-set builder does (sizes doubled in the 320 x 200 mode).
void BuildMenuDescriptors(std::vector<uint8_t>& tab, std::vector<uint8_t>& dat,
                          SpriteDescriptor* descriptors);
// Closes the cached screen file, forgets the loaded pieces and empties the menu sprites and
// fonts (the front end starts every call from here).
void ForgetMenuPictureSet();
