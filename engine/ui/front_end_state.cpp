// The front end's globals the game shell shares.
#include "engine/ui/ui.h"

uint8_t LevelPaletteStage = 0;
