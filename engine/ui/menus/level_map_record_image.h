#pragma once
// The level map's record as the state monitor watches it (its 1995 order).
#include "engine/shell/core/level_map_record_image.h"

struct LevelMapVariables;

// The members this front end keeps, each at its 1995 place; those it does not keep (the
// animation clock, x_WORD_17DB74, the two fillers, the stepper's start) stay 0.
LevelMapRecordImage LevelMapRecordImageOf(const LevelMapVariables& map);
