// Fuzzes the thing passes and the sprite drawing: the input chooses the view, the projection,
// the things with their links and records, damaged tmap headers, the help and direct sprites;
// a write outside the view or a read outside a table fails.
#include <cstdint>
#include <cstdlib>

#include "engine/shell/core/logging.h"
#include "tests/support/thing_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (!MainLogger) {
    InitLogging(2);
  }
  ThingScene scene(LevelKind::Day, 640, 480);
  if (!DrawThingCase(scene, data, size).empty()) {
    std::abort();
  }
  return 0;
}
