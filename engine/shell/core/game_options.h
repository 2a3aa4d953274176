#pragma once
// The player's options and the sound switches: the screens set them (CONFIG.DAT, the option
// keys, the pause menu), the sound layer and the level start read them.
#include <cstdint>

// The key table of the game options (DOS scan codes).
extern uint8_t GameOptionKeys[10];
// The game options that CONFIG.DAT keeps.
struct GameOptionsRecord {
  uint16_t wordBeforeVolumes = 0;  // the language word; its low byte is the language number
  uint16_t soundVolume = 0;
  uint16_t musicVolume = 0;
  uint8_t help = 0;
  uint8_t dayBrightness = 0;
  uint8_t caveBrightness = 0;
  uint8_t nightBrightness = 0;
  // Kept from the file and written back; nothing reads them.
  uint16_t spareWord = 0;
  uint32_t spareDword = 0;
  uint8_t spareBytes[2] = {};
};
extern GameOptionsRecord GameOptions;
// Set by every change of an option CONFIG.DAT keeps; cleared when the file is written.
extern uint8_t ConfigDirty;

// The sound and music switches the front end and the sound layer share.
struct FrontEndDataRecord {
  uint8_t digitalSound = 1;  // a digital sound device is present (the byte before the block)
  uint8_t musicOn = 1;       // the player has music on
  uint8_t soundOn = 1;       // the player has sound effects on
  uint8_t musicDevice = 1;   // a music device is present
  uint8_t digitalReady = 0;  // the SAMPLE handles are allocated
  uint8_t soundBank = 255;   // the sound bank in memory, 255 none
};
extern FrontEndDataRecord FrontEndData;
// 1 after sound, 2 after music was switched back on from the pause menu; while the game is
// paused the per-frame sound update runs only when it is non-zero.
extern uint8_t InGameSoundState;
// In-game option 17: while it is not 0 the 3D view draws no names over the wizards.
extern uint8_t WizardNamesOff;
