// A user level's entities and stages, as any file may hold them, drawn into the map views at
// zooms and offsets from the input: nothing reads outside the entity table or the planes, or
// writes outside the 512 x 512 pixels (the sanitizers watch a view of exactly that size).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "editor/editor_document.h"
#include "editor/map_views.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static auto record = std::make_unique<LevelRecord>();
  static EditorDocument document(*record);
  static std::vector<uint32_t> pixels(kMapViewSize * kMapViewSize);
  constexpr std::size_t kFrameBytes = 16;
  if (size < kFrameBytes) {
    return 0;
  }
  uint8_t frameBytes[kFrameBytes];
  std::memcpy(frameBytes, data, kFrameBytes);
  data += kFrameBytes;
  size -= kFrameBytes;

  std::memset(record.get(), 0, sizeof(LevelRecord));
  std::memcpy(record.get(), data, std::min(size, sizeof(LevelRecord)));
  std::memcpy(document.EditorEntityTable.data(), record->array_0x30311,
              sizeof record->array_0x30311);
  for (std::size_t i = 0; i < kEditorEntityCount; ++i) {
    document.EntitySelectedFlags[i] = (frameBytes[15] >> (i % 8)) & 1;
  }

  // Zoom 1 ... 64 as the views hold it (powers of two) or any float the input makes.
  float zoom = static_cast<float>(1 << (frameBytes[0] % 7));
  if (frameBytes[1] & 1) {
    std::memcpy(&zoom, frameBytes + 2, sizeof zoom);
    if (!(zoom >= 1.0f && zoom <= 64.0f)) {
      zoom = 1.0f;
    }
  }
  int offsetX = 0;
  int offsetY = 0;
  std::memcpy(&offsetX, frameBytes + 6, 2);
  std::memcpy(&offsetY, frameBytes + 8, 2);
  offsetX = static_cast<int16_t>(offsetX);
  offsetY = static_cast<int16_t>(offsetY);
  const MapViewFrame frame{frameBytes[10] % 4, zoom, offsetX, offsetY};
  MapSelectionBox box{
      static_cast<int8_t>(frameBytes[11]) * 4, static_cast<int8_t>(frameBytes[12]) * 4,
      static_cast<int8_t>(frameBytes[13]) * 4, static_cast<int8_t>(frameBytes[14]) * 4};
  // The pixels are a vector of exactly one view: a write past it is caught.
  DrawMapView(document, MapViewTarget{pixels.data(), kMapViewSize}, frame,
              (frameBytes[1] & 2) != 0 ? &box : nullptr);
  return 0;
}
