/*
 * Defines the shell globals, each starting at zero; LocalPlayerName starts empty and GameSpeed
 * starts at normal speed.
 */
#include "engine/shell/core/shell_globals.h"

int16_t CurrentLevelNumber = 0;
uint32_t GameTurnCounter = 0;
uint8_t TurnTick = 0;
uint8_t LevelTurnState[16] = {};
uint8_t LeftSpellNameTimer = 0;
uint8_t RightSpellNameTimer = 0;
char LocalPlayerName[32] = {};
uint8_t LevelRunFlags = 0;
uint32_t RegressionFrameCounter = 0;
uint8_t GameSpeed = 0;
