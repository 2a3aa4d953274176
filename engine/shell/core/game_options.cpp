/*
 * Storage and starting values for the options and sound switches.
 */
#include "engine/shell/core/game_options.h"

uint8_t GameOptionKeys[10] = {};
GameOptionsRecord GameOptions;
uint8_t ConfigDirty = 0;
FrontEndDataRecord FrontEndData;
uint8_t InGameSoundState = 0;
uint8_t WizardNamesOff = 0;
