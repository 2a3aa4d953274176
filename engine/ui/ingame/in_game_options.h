#pragma once
// The twenty options the player changes while a level runs (function keys, and options 1-17
// from the options list): what each toggles, the message it shows, the two bit words the
// list draws from, the list's labels and width.
#include <cstdint>
#include <functional>

#include "engine/shell/core/game_options.h"  // WizardNamesOff, which option 9 toggles

// Bit n - 1 for option n (1..17): the options the list offers and those that are on.
struct OptionFlagsRecord {
  uint32_t available = 0;
  uint32_t on = 0;
};
extern OptionFlagsRecord OptionFlags;

// Applies option `n` (1..20). `down` steps options 6, 7 and 8 the other way; `clamp` stops
// options 6 and 8 at their ends instead of wrapping.
void ToggleGameOption(uint8_t n, bool down, bool clamp);
// A test's observer of each message ShowPlayerMessage shows, called after the line is
// written; empty: none. Returns the observer it replaces.
using PlayerMessageObserver = std::function<void(const char* text, uint8_t kind, uint16_t turns)>;
PlayerMessageObserver SetPlayerMessageObserver(PlayerMessageObserver observer);
// Rebuilds OptionFlags from the devices, the capability bytes and the options.
void UpdateOptionFlags();
// Option 16's switch between the 320 x 200 screen and the high-resolution one (the
// configured game resolution above 640 x 480): sprite sets, palette, screen and pointer are
// rebuilt, and the new size is published.
void SwitchResolution();
// The GameText numbers of option `n`'s on and off labels (0 and 0 outside 1..17).
struct OptionLabels {
  int on = 0;
  int off = 0;
};
OptionLabels OptionLabelTexts(int n);
// The pixel width of the options list: from the longest label of options 1..17.
uint16_t OptionsMenuWidth();
