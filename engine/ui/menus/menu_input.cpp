// The front end's menu input, sampled once per frame.
#include "engine/ui/menus/menus.h"

uint8_t MenuButtons = 0;
int16_t MenuPointerX = 0;
int16_t MenuPointerY = 0;
MenuKeyPress MenuKey;

FrontEndHooks MenuHooks;
