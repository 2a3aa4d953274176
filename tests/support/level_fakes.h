#pragma once
// Fakes of what placing a level's things reads from other subsystems, each for its scope:
// the thing sprite shapes (sizes and frame counts by animation), the spell table and the
// building parameters of BLDGPRM.DAT.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/shell/core/floor_services.h"
#include "tests/support/spell_table_writer.h"

// Animation a answers Default(a) unless Set gave it another shape.
class ScopedThingSprites {
 public:
  ScopedThingSprites();
  ScopedThingSprites(const ScopedThingSprites&) = delete;
  ScopedThingSprites& operator=(const ScopedThingSprites&) = delete;

  void Set(uint16_t animation, ThingAnimationShape shape) { shapes_[animation] = shape; }
  ThingAnimationShape Shape(uint16_t animation) const;
  // Width 64 + 16 x (a mod 13), height 96 + (a mod 200), frames 1 + a mod 7.
  static ThingAnimationShape Default(uint16_t animation);

 private:
  std::map<uint16_t, ThingAnimationShape> shapes_;
  ScopedHook<ThingAnimationShape(uint16_t)> hook_;
};

// The building parameters as BLDGPRM.DAT bytes gave them, put back at the end of the scope.
class ScopedBuildingParams {
 public:
  explicit ScopedBuildingParams(const std::vector<uint8_t>& bytes);
  ~ScopedBuildingParams();
  ScopedBuildingParams(const ScopedBuildingParams&) = delete;
  ScopedBuildingParams& operator=(const ScopedBuildingParams&) = delete;

 private:
  std::vector<uint8_t> saved_;
};

class SpriteSetWriter;

// The building sprite set (BUILD0-0) as the resource table holds it: the writer's TAB and DAT
// in buffers of the table, the previous variables put back at the end of the scope.
class ScopedFootprintShapes {
 public:
  explicit ScopedFootprintShapes(const SpriteSetWriter& shapes);
  ~ScopedFootprintShapes();
  ScopedFootprintShapes(const ScopedFootprintShapes&) = delete;
  ScopedFootprintShapes& operator=(const ScopedFootprintShapes&) = delete;

 private:
  uint8_t* savedData_;
  uint8_t* savedIndex_;
  uint8_t* savedIndexEnd_;
};
