#pragma once
// The game's 6-bit palette on its way to the screen: set, read back and faded.
#include <cstdint>

inline constexpr int kGamePaletteBytes = 768;

// The palette a fade starts from, read back from the platform's copy.
extern uint8_t FadeSourcePalette[kGamePaletteBytes];
// Progress of an incremental fade: its step and whether one is under way.
extern int16_t FadeStep;
extern uint8_t FadeRunning;

// Makes `palette` (768 bytes of 6-bit R, G, B) the screen's: the platform's copy, its 256
// colours at 8 bits (each value x 4 in 8-bit arithmetic) and, once the window exists, the
// palette of its 8-bit screen.
void SetPalette(const uint8_t* palette);
// FadeSourcePalette := the platform's copy of the palette.
void CapturePalette();
// Fades from the palette on screen toward `target` (null: black) in `steps` steps (at least
// 1), presenting the unchanged screen after each and sleeping `delayMs` when above 0.
// Incremental (non-zero): one step per call, yielding the step shown (0 first, `steps` at
// the end, where the target is shown). Full: every step but the target itself in one call,
// yielding `steps`; once the window's close was asked for, only the last of them is set,
// neither presented nor waited for. Starts the platform first unless under the harness.
int16_t FadePalette(const uint8_t* target, uint8_t steps, uint8_t incremental, int32_t delayMs);
