#include "engine/shell/core/process_state.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/screen_state.h"

ProcessBuffersRecord ProcessBuffers;
std::string ResolvedGameFolder;
std::string ResolvedCdFolder;
std::string ResolvedHighResFolder;
std::string ResolvedFixedMenuFolder;
uint64_t StartClock = 0;

namespace {

// A zeroed array from calloc: large blocks come zeroed from the system, so no page is
// touched until used. A value-initialised new[] wrote all 25 MB of the screen block at
// every start, which made it the slowest step of a run (the harness runs hundreds).
template <typename T>
T* ZeroedArray(std::size_t count) {
  void* array = std::calloc(count, sizeof(T));
  if (array == nullptr) {
    throw std::bad_alloc();
  }
  return static_cast<T*>(array);
}

}  // namespace

void AllocateProcessBuffers() {
  auto& b = ProcessBuffers;
  b.fileBuffer = ZeroedArray<uint8_t>(ProcessBuffersRecord::kFileBufferBytes);
  for (auto& text : b.textBuffers) {
    text = ZeroedArray<char>(ProcessBuffersRecord::kTextBufferBytes);
  }
  b.screenBlock = ZeroedArray<uint8_t>(ProcessBuffersRecord::kScreenBlockBytes);
  b.largeScratch = ZeroedArray<uint8_t>(ProcessBuffersRecord::kLargeScratchBytes);
  for (auto& work : b.workBuffers) {
    work = ZeroedArray<uint8_t>(ProcessBuffersRecord::kWorkBufferBytes);
  }
  ScreenBuffer = b.screenBlock + ProcessBuffersRecord::kScreenBufferOffset;
  MapLimitPlane = ZeroedArray<uint8_t>(ProcessBuffersRecord::kMapLimitPlaneBytes);
}

void FreeProcessBuffers() {
  auto& b = ProcessBuffers;
  std::free(b.fileBuffer);
  for (auto& text : b.textBuffers) {
    std::free(text);
  }
  std::free(b.screenBlock);
  std::free(b.largeScratch);
  for (auto& work : b.workBuffers) {
    std::free(work);
  }
  std::free(MapLimitPlane);
  b = ProcessBuffersRecord{};
  ScreenBuffer = nullptr;
  MapLimitPlane = nullptr;
}
