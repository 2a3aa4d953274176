/*
 * Helpers shared by the effects that reshape land. They read and write the map planes (height,
 * limit, terrain, tile) at the cell under a thing, spawn and move effect things, draw scatter
 * spots from a thing's own seed, and hand experience to an owner through ActorServices. Both move
 * helpers leave SpawnPosition holding the last position written, which later spawns read.
 */
#include "engine/world/terrain_effects.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/shell/core/angles.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_cells.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/collisions.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/terrain_generator.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"

namespace {

constexpr uint8_t kLowFourBits = 0x0F;
constexpr uint8_t kTerrainClosed = 0x08;
constexpr uint8_t kKindBitsLand = 0x01;
constexpr uint8_t kClearKindBits1And2 = static_cast<uint8_t>(~0x06);
constexpr uint8_t kLandTile = 1;
constexpr uint8_t kBrightestLight = 63;
// IsWaterTile scans this list linearly, so the order of entries does not matter.
constexpr std::array<uint8_t, 14> kWaterTiles = {0,  37, 38,  44,  45,  46,  47,
                                                 81, 83, 104, 105, 109, 114, 116};

}  // namespace

uint16_t IndexOfThing(const Thing* thing) { return static_cast<uint16_t>(ThingIndex(thing)); }

int32_t EffectCounter(const Thing* thing) { return static_cast<int32_t>(thing->dword_0x10_16); }

void SetEffectCounter(Thing* thing, int32_t value) {
  thing->dword_0x10_16 = static_cast<uint32_t>(value);
}

bool IsWizardThing(const Thing* thing) {
  return thing->type_0x3F_63 == 3 && thing->subtype_0x40_64 == 0;
}

void MarkCellClosedByHeight(int cell) {
  // Only the low 16 bits index the planes, so a larger cell number wraps back into range.
  const int index = cell & 0xFFFF;
  // A cell whose ground is level with its limit counts as closed; any lower height reopens it.
  if (MapHeightPlane[index] >= MapLimitPlane[index]) {
    MapTerrainPlane[index] |= kTerrainClosed;
  } else {
    MapTerrainPlane[index] &= static_cast<uint8_t>(~kTerrainClosed);
  }
}

GridPoint NearestGridPoint(const Thing* thing) {
  // Adding 128 rounds to the nearest point: x = 0x1280 is in cell 18 but gives point 19. The mask
  // wraps point 256 back to 0.
  return {((thing->array_0x4C_76.x + 128) >> 8) & 255, ((thing->array_0x4C_76.y + 128) >> 8) & 255};
}

int CellUnder(const Thing* thing) { return PositionCell(thing->array_0x4C_76); }

bool OverOpenWater(const Thing* thing) {
  return (MapTerrainPlane[CellUnder(thing)] & kLowFourBits) == 0;
}

bool IsCave() { return CaveLevel != 0; }

uint8_t BrightestShade() { return ShadeForMapType(kBrightestLight, D41A0_0.str_2FECE.MapType); }

Thing* SpawnEffect(unsigned state, Axis3D& position, uint16_t owner) {
  Thing* effect = CreateFromCreationRow(10, state, position);
  // The owner is written only when creation succeeds; a null result is returned untouched.
  if (effect != nullptr) {
    effect->word_0x1A_26 = owner;
  }
  return effect;
}

void MoveEffect(Thing* thing, const Axis3D& position) {
  SpawnPosition = position;
  MoveThingTo(thing, SpawnPosition);
}

void MoveUnlinkedEffect(Thing* thing, const Axis3D& position) {
  SpawnPosition = position;
  if (thing->struct_byte_0xc_12_15 & kThingInCell) {
    // mend: moving a linked thing in place left it in the list of a cell it no longer
    // stands in, and its later unlink cut that cell's list.
    MoveThingTo(thing, SpawnPosition);
  } else {
    thing->array_0x4C_76 = SpawnPosition;
  }
}

void StepEffectFrame(Thing* thing) {
  // The frame stops at the frame count and never passes it.
  if (thing->byte_0x5C_92 < thing->byte_0x5D_93) {
    thing->byte_0x5C_92 += 1;
  }
}

Axis3D ScatterPosition(Thing* thing, const RingOffsetEntry& offset, int spacing) {
  const Axis3D& at = thing->array_0x4C_76;
  // The declarators run in order, so sx takes the first seed step and sy the second. Each
  // remainder is 0..128, so before the ring offset the spot lies 160 to 32 units below and left of
  // the thing.
  const uint16_t sx = StepThingSeed(thing), sy = StepThingSeed(thing);
  return {static_cast<uint16_t>(at.x + sx % 129 + offset.dx * spacing - 160),
          static_cast<uint16_t>(at.y + sy % 129 + offset.dy * spacing - 160), at.z};
}

// This passes when the step mod 157 is 79..156, which is 78 of the 157 values.
bool ScatterRollPasses(Thing* thing) { return (StepThingSeed(thing) % 157) / 79 == 1; }

bool IsWaterTile(uint8_t tile) {
  return std::find(kWaterTiles.begin(), kWaterTiles.end(), tile) != kWaterTiles.end();
}

void MakeCellLand(int cell) {
  const int index = cell & 0xFFFF;
  // Bit 3, the closed flag, and the upper bits are kept. For example, 0x0E becomes 0x08 | 1 =
  // 0x09.
  MapTerrainPlane[index] =
      static_cast<uint8_t>((MapTerrainPlane[index] & kClearKindBits1And2) | kKindBitsLand);
  MapTilePlane[index] = kLandTile;
}

void AwardEffectExperience(uint16_t owner, uint8_t kind, int count) {
  // A zero or negative count awards nothing.
  if (count > 0) {
    ActorServices.spellAwardExperience(owner, kind, count);
  }
}

void RollDownSlope(Thing* ball) {
  const int cx = ball->array_0x4C_76.x >> 8, cy = ball->array_0x4C_76.y >> 8;
  const int h00 = MapHeightPlane[CellIndex(cx, cy)], h10 = MapHeightPlane[CellIndex(cx + 1, cy)];
  const int h01 = MapHeightPlane[CellIndex(cx, cy + 1)];
  const int h11 = MapHeightPlane[CellIndex(cx + 1, cy + 1)];
  Axis3D& v = ball->axis_0x9A_154x;
  // Left-column heights minus right-column heights push the ball downhill. With v.x = 0, h00 = h01
  // = 20 and h10 = h11 = 10, the sum is 20, and 20 * 250 / 256 gives 19. The factor 250/256 slows
  // every step.
  v.x = static_cast<uint16_t>((AsSigned(v.x) + h01 - h11 - h10 + h00) * 250 / 256);
  v.y = static_cast<uint16_t>((AsSigned(v.y) + h10 - h01 - h11 + h00) * 250 / 256);
}
