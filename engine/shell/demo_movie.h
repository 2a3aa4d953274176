#pragma once
// Demo movies: a level's start state, saved when a demo begins, and the stream of every
// slot's packets turn after turn, in the game folder's MOVIE folder. Player commands 12 and
// 13 ask for a recording or a playback; the turn input hands each packet to MoviePlayback.
#include <cstdint>
#include <string>

#include "engine/shell/core/floor_hook.h"

struct PlayerInput;

// GameModeFlags byte 0.
inline constexpr uint8_t kDemoRecording = 0x02;
inline constexpr uint8_t kDemoPlayback = 0x04;
inline constexpr uint8_t kDemoActive = 0x20;

// The demo the files are named by; nothing changes it, so only demo 0 is written or read.
extern uint16_t DemoNumber;

// "<game folder>/MOVIE/MVI00000.DAT" and the start files "SMAP000.DAT", "SLEV000.DAT".
std::string DemoStreamPath(uint16_t demo);
std::string DemoStartPath(const char* kind, uint16_t demo);

// Saves the start of demo `demo`; false when a start file could not be written whole.
bool MovieWriteStart(uint16_t demo);
// Loads the start of demo `demo`; false, with nothing changed, when its state does not load.
bool MovieReadStart(uint16_t demo);

// Tests stand in for the demo the turn input feeds: while set, MoviePlayback calls it instead.
extern FloorHook<void(PlayerInput* packet)> MoviePlaybackHook;
