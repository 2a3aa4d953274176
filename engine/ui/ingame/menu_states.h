#pragma once
// The players' menu states: what each player's screen shows during a level (the byte
// MenuState_0x3DF of its PlayerRecord), the one routine that changes it, and the state the
// local player's transitions keep for the dialogs, the pointer and the stereo output.
#include <cstdint>

struct PlayerRecord;

// Values of MenuState_0x3DF. 1, 2 and 4 are accepted but draw nothing, as does any value
// above 14.
inline constexpr uint8_t kMenuFlying = 0;
inline constexpr uint8_t kMenuMessagePanel = 3;
inline constexpr uint8_t kMenuSpellPanel = 5;
inline constexpr uint8_t kMenuMap = 6;
inline constexpr uint8_t kMenuMapScores = 7;
inline constexpr uint8_t kMenuMapSpellPanel = 8;
inline constexpr uint8_t kMenuOptions = 9;
inline constexpr uint8_t kMenuVolume = 10;
inline constexpr uint8_t kMenuMapOptions = 11;
inline constexpr uint8_t kMenuMapVolume = 12;
inline constexpr uint8_t kMenuConfirm = 13;
inline constexpr uint8_t kMenuMapConfirm = 14;

// The local player's state before its last change: the confirm dialog and the volume
// sliders return to it.
extern uint8_t PreviousMenuState;
// The suspension of the second eye's output while menus or the pause are shown: its depth
// and the StereoMode to restore.
extern uint8_t PauseStereoCount;
extern uint8_t SavedStereoMode;
// The pointer sprite the menus show (an index of the pointer sprite set) and the
// controller's menu navigation (0 off). Nothing in the game changes either from 0.
extern uint8_t PointerShapeIndex;
extern uint8_t MenuNavigation;

// The key test of the films and menus: a key held since the latch was armed is not taken
// for a new press until the hold-off has run out.
inline constexpr uint8_t kMenuKeyHoldOff = 64;  // frames
struct MenuKeyLatchRecord {
  uint8_t rememberedKey = 0;
  uint8_t holdOff = 0;
  uint8_t latched = 0;
};
extern MenuKeyLatchRecord MenuKeyLatch;
// Remembers the key now down (LastKeyScan), a hold-off of 64, the latch cleared.
void RearmMenuKeyLatch();
