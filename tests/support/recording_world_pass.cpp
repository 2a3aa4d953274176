/*
 * Records world passes instead of drawing them. The constructor clears the record and installs
 * Record as the hook. Record stores the view, the eye offset and the current ViewPort, then hands
 * the stored entry to the painter if one is set.
 */
#include "tests/support/recording_world_pass.h"

#include <utility>

#include "engine/render/game_render.h"

namespace {

std::function<void(const WorldPassCall&)>& Painter() {
  // Function-local statics are built on first use, so the hook works whatever order statics start
  // in.
  static std::function<void(const WorldPassCall&)> painter;
  return painter;
}

void Record(const char* renderer, const WorldPassView& view, int32_t eyeOffset) {
  RecordedWorldPasses().push_back(WorldPassCall{renderer, view, eyeOffset, ViewPort});
  if (Painter()) {
    Painter()(RecordedWorldPasses().back());
  }
}

}  // namespace

ScopedWorldPassRecording::ScopedWorldPassRecording() {
  ClearWorldPasses();
  SetWorldPassHook(&Record);
}

ScopedWorldPassRecording::~ScopedWorldPassRecording() {
  SetWorldPassHook(nullptr);
  ClearWorldPasses();
}

std::vector<WorldPassCall>& RecordedWorldPasses() {
  static std::vector<WorldPassCall> calls;
  return calls;
}

void ClearWorldPasses() {
  RecordedWorldPasses().clear();
  Painter() = nullptr;
}

void SetWorldPassPainter(std::function<void(const WorldPassCall&)> painter) {
  Painter() = std::move(painter);
}
