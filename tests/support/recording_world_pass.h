#pragma once
// The recording world pass: while a ScopedWorldPassRecording lives, the world passes of the
// three renderers record each call (the view they were given, the renderer's EyeOffset and
// the ViewPort at the time) and then run an optional painter, in place of drawing the world.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/draw_world.h"
#include "engine/render/view_port.h"

struct WorldPassCall {
  std::string renderer;  // "Original", "NG" or "HD"
  WorldPassView view;
  int32_t eyeOffset = 0;
  ViewPortRecord viewPort;
};

// Installs the recording hook for its scope (the renderers draw their own passes again after
// it), starting with an empty record and no painter.
class ScopedWorldPassRecording {
 public:
  ScopedWorldPassRecording();
  ~ScopedWorldPassRecording();
  ScopedWorldPassRecording(const ScopedWorldPassRecording&) = delete;
  ScopedWorldPassRecording& operator=(const ScopedWorldPassRecording&) = delete;
};

// The calls since the recording started or was last cleared, in order.
std::vector<WorldPassCall>& RecordedWorldPasses();
// Clears the record and the painter.
void ClearWorldPasses();
// Run after a call is recorded, for example to fill the view.
void SetWorldPassPainter(std::function<void(const WorldPassCall&)> painter);
