/*
 * Defines the global 504-byte table LevelTmapMarks, with every entry starting at zero.
 */
#include "engine/render/render.h"

uint8_t LevelTmapMarks[504] = {};
