#include "tests/support/recording_world_pass.h"

#include <utility>

#include "engine/render/draw_world.h"

namespace {

std::function<void(const WorldPassCall&)>& Painter() {
  static std::function<void(const WorldPassCall&)> painter;
  return painter;
}

void Record(const char* renderer, const WorldPassView& view, int32_t eyeOffset) {
  RecordedWorldPasses().push_back(WorldPassCall{renderer, view, eyeOffset, ViewPort});
  if (Painter()) Painter()(RecordedWorldPasses().back());
}

}  // namespace

std::vector<WorldPassCall>& RecordedWorldPasses() {
  static std::vector<WorldPassCall> calls;
  return calls;
}

void ClearWorldPasses() {
  RecordedWorldPasses().clear();
  Painter() = nullptr;
}

void SetWorldPassPainter(std::function<void(const WorldPassCall&)> painter) { Painter() = std::move(painter); }

// Binaries that use the record get it from the start: the hook stands in for every world pass.
[[maybe_unused]] const bool kRecordingInstalled = [] {
  SetWorldPassHook([](const char* renderer, const WorldPassView& view, int32_t eyeOffset) {
    Record(renderer, view, eyeOffset);
  });
  return true;
}();
