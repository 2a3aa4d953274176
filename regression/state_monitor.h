#pragma once
// The state monitor's window beside the game's: what tests and benchmarks see of it.
// OpenStateMonitor, UpdateStateMonitor and CloseStateMonitor are in regression/harness.h.
#include <functional>
#include <vector>

#include "regression/state_monitor_watch.h"

struct SDL_Surface;

// The monitor's window is open (a step then lists and draws).
bool StateMonitorOpen();
// What the last step listed, highest TTL first; empty while the monitor is closed.
std::vector<StateMonitorEntry> StateMonitorLines();
// The picture the last step drew (1,600 x 800, 32-bit); null while the monitor is closed.
const SDL_Surface* StateMonitorSurface();

// The file the monitor's text font is looked for under, through the data-file search.
inline constexpr const char* kStateMonitorFontPath = "font/UbuntuMono-B.ttf";
// The font the build places beside the programs, used when the one above is not found.
inline constexpr const char* kStateMonitorShippedFontPath = "font/DejaVuSansMono.ttf";

// Replaces the per-frame step for its scope: every loop of the game calls the step once a
// frame, so a benchmark or test runs its own code between two frames there.
class ScopedStateMonitorStep {
 public:
  explicit ScopedStateMonitorStep(std::function<void()> step);
  ~ScopedStateMonitorStep();
  ScopedStateMonitorStep(const ScopedStateMonitorStep&) = delete;
  ScopedStateMonitorStep& operator=(const ScopedStateMonitorStep&) = delete;

 private:
  std::function<void()> previous_;
};
