#pragma once
// The recording world pass: in a test binary that uses it, the world pass hook of the three
// renderers records each call (the view they were given, the renderer's EyeOffset and the
// ViewPort at the time) and then runs an optional painter, in place of drawing the world.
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

// The calls since the last ClearWorldPasses, in order.
std::vector<WorldPassCall>& RecordedWorldPasses();
// Clears the record and the painter.
void ClearWorldPasses();
// Run after a call is recorded, for example to fill the view.
void SetWorldPassPainter(std::function<void(const WorldPassCall&)> painter);
