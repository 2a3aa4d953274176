/*
 * Defines the options list's open flag and width, both starting at zero.
 */
#include "engine/ui/ingame/in_game_menus.h"

uint8_t OptionsMenuOpen = 0;
uint16_t MenuWidth = 0;
