#pragma once
// The screen output's hooks for a scope: the level palette step replaced (a recording or an
// empty stand-in, for frames that are not about the palette), and where presented frames
// and message texts go.
#include <functional>
#include <utility>

#include "engine/ui/output/frame_output.h"
#include "engine/ui/output/level_palette.h"

class ScopedLevelPaletteHook {
 public:
  explicit ScopedLevelPaletteHook(std::function<void()> step = [] {})
      : previous_(SetLevelPaletteHook(std::move(step))) {}
  ~ScopedLevelPaletteHook() { SetLevelPaletteHook(std::move(previous_)); }
  ScopedLevelPaletteHook(const ScopedLevelPaletteHook&) = delete;
  ScopedLevelPaletteHook& operator=(const ScopedLevelPaletteHook&) = delete;

 private:
  std::function<void()> previous_;
};

// The platform's output again at the end of the scope.
class ScopedFrameOutput {
 public:
  explicit ScopedFrameOutput(FrameOutput output) { SetFrameOutput(std::move(output)); }
  ~ScopedFrameOutput() { SetFrameOutput({}); }
  ScopedFrameOutput(const ScopedFrameOutput&) = delete;
  ScopedFrameOutput& operator=(const ScopedFrameOutput&) = delete;
};
