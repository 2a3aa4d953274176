#pragma once
// The things of a terrain cell as the cell passes draw them, after the cell's ground: each
// visible thing of the cell's list, in list order, its shadow on the ground under it and
// then its upright image, scaled by distance, shaded by distance, seen from its side; and
// the mirror images of a water reflection.
#include <array>
#include <cstdint>
#include <span>

#include "engine/render/thing_sprite.h"

class TmapCache;

// Receives the thing passes' images instead of DrawThingSprite (tests).
class ThingSpriteOutput {
 public:
  virtual ~ThingSpriteOutput() = default;
  virtual void Sprite(const SpriteDrawParams& params, uint8_t thingPassFlag,
                      SpriteAnchor anchor) = 0;
};

// What the thing passes work on: the renderer's members of the running world pass.
struct ThingPassTarget {
  RendererPassState& pass;  // the view position and yaw, ShadowsOn, NotDayLevel, ThingPassFlag
  SpriteTarget sprite;
  std::span<const GridVertex> grid;
  const std::array<uint8_t, 60>& selectTables;  // SpriteSelectTables
  TmapCache& tmaps;
  ThingSpriteOutput* spy = nullptr;  // null: DrawThingSprite
};

// The things of the cell whose far-left grid vertex is `vertexIndex`: shadows (when on) and
// upright images. Stamps and marks every tmap it sizes.
void DrawCellThings(const ThingPassTarget& target, int32_t vertexIndex);
// Their mirror images in the water: drawn from the negated height, without shadows.
void DrawReflectedCellThings(const ThingPassTarget& target, int32_t vertexIndex);

// The first three depth offsets of a rider of each of the five groups, by the carrier's
// facing.
inline constexpr std::array<std::array<int16_t, 3>, 5> kAttachOffsetTable = {{
    {390, 289, 129},
    {440, 326, 146},
    {430, 319, 142},
    {420, 311, 139},
    {420, 311, 139},
}};
