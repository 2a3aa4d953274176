/*
 * Scoped fakes for level placement. Each class saves an engine value in its constructor and
 * restores it in its destructor, so each belongs on a test's stack. ScopedThingSprites registers,
 * through ScopedHook on RenderServices.thingAnimationShape, a lambda that answers from its map or
 * from Default. ScopedBuildingParams overwrites BuildingParameterTable. ScopedFootprintShapes
 * points the building sprite globals at resource-table buffers holding a SpriteSetWriter's TAB and
 * DAT.
 */
#include "tests/support/level_fakes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/shell/data/resource_table.h"
#include "engine/world/world.h"
#include "tests/support/sprite_set_writer.h"

ScopedThingSprites::ScopedThingSprites()
    : hook_(RenderServices.thingAnimationShape,
            [this](uint16_t animation) { return Shape(animation); }) {}

ThingAnimationShape ScopedThingSprites::Shape(uint16_t animation) const {
  const auto found = shapes_.find(animation);
  return found != shapes_.end() ? found->second : Default(animation);
}

ThingAnimationShape ScopedThingSprites::Default(uint16_t animation) {
  // For animation 20: width 64 + 16 x 7 = 176, height 96 + 20 = 116, frames 1 + 6 = 7.
  return {static_cast<uint16_t>(64 + 16 * (animation % 13)),
          static_cast<uint16_t>(96 + animation % 200), static_cast<uint8_t>(1 + animation % 7)};
}

ScopedBuildingParams::ScopedBuildingParams(const std::vector<uint8_t>& bytes)
    : saved_(std::begin(BuildingParameterTable), std::end(BuildingParameterTable)) {
  // Zeroing first leaves the rest of the table 0 when bytes are shorter than it; min keeps longer
  // input within the table.
  std::fill(std::begin(BuildingParameterTable), std::end(BuildingParameterTable), 0);
  std::copy_n(bytes.begin(), std::min(bytes.size(), sizeof BuildingParameterTable),
              BuildingParameterTable);
}

ScopedBuildingParams::~ScopedBuildingParams() {
  std::copy(saved_.begin(), saved_.end(), BuildingParameterTable);
}

namespace {

// A buffer of the resource table holding exactly `bytes` (a fresh one: the variable starts
// null), so the engine sees the data's end where the writer put it.
uint8_t* TableBufferWith(const std::vector<uint8_t>& bytes) {
  uint8_t* buffer = nullptr;
  // At least one byte is reserved, so an empty TAB or DAT still gets a buffer to point at.
  ReserveResourceBuffer(&buffer, std::max<std::size_t>(bytes.size(), 1));
  std::copy(bytes.begin(), bytes.end(), buffer);
  return buffer;
}

}  // namespace

ScopedFootprintShapes::ScopedFootprintShapes(const SpriteSetWriter& shapes)
    : savedData_(BuildingSpritesData),
      savedIndex_(BuildingSpritesIndex),
      savedIndexEnd_(BuildingSpritesIndexEnd) {
  BuildingSpritesData = TableBufferWith(shapes.dat());
  BuildingSpritesIndex = TableBufferWith(shapes.tab());
  // The end is the TAB buffer plus the TAB's size, so the engine sees exactly the writer's
  // entries.
  BuildingSpritesIndexEnd = BuildingSpritesIndex + shapes.tab().size();
}

ScopedFootprintShapes::~ScopedFootprintShapes() {
  BuildingSpritesData = savedData_;
  BuildingSpritesIndex = savedIndex_;
  BuildingSpritesIndexEnd = savedIndexEnd_;
}
