#include "engine/shell/core/process_state.h"

#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/screen_state.h"

ProcessBuffersRecord ProcessBuffers;
std::string ResolvedGameFolder;
std::string ResolvedCdFolder;
std::string ResolvedHighResFolder;
std::string ResolvedFixedMenuFolder;
uint64_t StartClock = 0;

void AllocateProcessBuffers() {
  auto& b = ProcessBuffers;
  b.fileBuffer = new uint8_t[ProcessBuffersRecord::kFileBufferBytes]();
  for (auto& text : b.textBuffers) {
    text = new char[ProcessBuffersRecord::kTextBufferBytes]();
  }
  b.screenBlock = new uint8_t[ProcessBuffersRecord::kScreenBlockBytes]();
  b.largeScratch = new uint8_t[ProcessBuffersRecord::kLargeScratchBytes]();
  for (auto& work : b.workBuffers) {
    work = new uint8_t[ProcessBuffersRecord::kWorkBufferBytes]();
  }
  ScreenBuffer = b.screenBlock + ProcessBuffersRecord::kScreenBufferOffset;
  MapLimitPlane = new uint8_t[ProcessBuffersRecord::kMapLimitPlaneBytes]();
}

void FreeProcessBuffers() {
  auto& b = ProcessBuffers;
  delete[] b.fileBuffer;
  for (auto& text : b.textBuffers) {
    delete[] text;
  }
  delete[] b.screenBlock;
  delete[] b.largeScratch;
  for (auto& work : b.workBuffers) {
    delete[] work;
  }
  delete[] MapLimitPlane;
  b = ProcessBuffersRecord{};
  ScreenBuffer = nullptr;
  MapLimitPlane = nullptr;
}
