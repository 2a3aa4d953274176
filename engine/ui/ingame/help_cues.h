#pragma once
// What the level's sound cues set and read of the in-game help (their services are declared
// in engine/ui/ui.h): the announcement switch, the level-end display state and the objective
// display mode.
#include <cstdint>

// On: when the objective box's countdown runs out, the objective's page is shown next.
extern uint8_t AnnouncementSwitch;
// 8 while the level's end speech starts.
extern uint8_t LevelEndDisplayState;
// 2 keeps the announcement from restarting after the end speech (ObjectiveDisplayMode()).
extern uint8_t ObjectiveDisplaySetting;
