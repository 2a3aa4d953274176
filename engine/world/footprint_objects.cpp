// Placing a footprint object on its square and stamping its shape into the ground at once.
#include "engine/world/footprint_objects.h"

#include <algorithm>

#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/collisions.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"

namespace {

// The low three bits of a terrain byte hold its kind; StampFootprintShape turns kind 0 into kLand
// (1) and keeps the other bits.
constexpr uint8_t kTerrainKindMask = 0x07;
constexpr uint8_t kLand = 1;
constexpr uint8_t kGuardedShape = 68;
constexpr uint8_t kSiteBlockerModel = 42;
constexpr int32_t kRisingTurns = 30;
constexpr int kCeilingClearance = 80;
constexpr uint8_t kClaimable = 0x2;

// The height lookup goes through WrappedCell, so any int coordinate reaches a cell: (-1, 0) reads
// cell 255.
uint8_t HeightAt(int x, int y) { return MapHeightPlane[WrappedCell(x, y)]; }

}  // namespace

// Each coordinate is masked to 8 bits and y becomes the high byte: (300, 2) gives (2 << 8) | 44 =
// 556.
int WrappedCell(int x, int y) { return ((y & 255) << 8) | (x & 255); }

FootprintSquare SquareAround(const Thing* thing, int width, int height) {
  const Axis3D& at = thing->array_0x4C_76;
  // Adding half a cell (128) before the shift rounds to the nearest grid point; x = 1000 with
  // width 4 gives 1128 >> 8 = 4, then 4 - 2 = 2.
  return {((at.x + 128) >> 8) - width / 2, ((at.y + 128) >> 8) - height / 2, width, height};
}

FootprintSquare SquareOf(const Thing* thing, const FootprintShape& shape) {
  return SquareAround(thing, shape.width, shape.height);
}

FootprintShape ShapeOfThing(const Thing* thing) { return FootprintShapeAt(thing->byte_0x46_70); }

// Takes the minimum height over the shape's (possibly halved) square centred on the cell, with
// wrap; the minimum starts at 0xFF, so a square of all-255 cells gives 255.
uint8_t FootprintLowestHeight(uint8_t shape, int cellX, int cellY) {
  const FootprintShape footprint = FootprintShapeAt(shape);
  if (footprint.width <= 0 || footprint.height <= 0) {
    return HeightAt(cellX, cellY);  // a shape of no cells stands on its own cell
  }
  const int x0 = cellX - footprint.width / 2;
  const int y0 = cellY - footprint.height / 2;
  uint8_t lowest = 0xFF;
  for (int row = 0; row < footprint.height; ++row) {
    for (int column = 0; column < footprint.width; ++column) {
      lowest = std::min(lowest, HeightAt(x0 + column, y0 + row));
    }
  }
  return lowest;
}

uint8_t UsableNextShape(uint8_t shape) {
  // mend: a next shape past the tables or without a grid created a building nothing could
  // read; it counts as none, so the building ruins.
  return FootprintShapeAt(shape).data != nullptr ? shape : 0;
}

bool RaisesCeiling(const FootprintShape& shape) {
  return CaveLevel != 0 && (shape.flags & kShapeKeepsCaveCeiling) == 0;
}

bool FootprintBlocked(const Thing* thing) {
  bool blocked = false;
  // The flag is ORed across the whole marker list; once set it stays set, and the walk still runs
  // to the list's end.
  ForEachInList(TurnThingLists[kTurnListMarkers], [&](Thing* other) {
    blocked =
        blocked || (other->type_0x3F_63 == 10 && other->subtype_0x40_64 == kSiteBlockerModel &&
                    BoxesOverlapInXY(thing, other));
  });
  return blocked;
}

void PlaceFootprintObject(Thing* thing, uint8_t shapeNumber) {
  const FootprintShape shape = FootprintShapeAt(shapeNumber);
  if (shape.data == nullptr) {
    // mend: level entries, next-shape bytes and saves named shapes past the 76 parameter
    // records and the sprite table, which were read unchecked.
    Log().warn("footprint object {}: shape {} has no grid; removed", ThingIndex(thing),
               +shapeNumber);
    MarkThingDead(thing);
    return;
  }
  thing->dword_0x10_16 = 2;
  // A full 8 x 8 shape stores 64 >> 4 = 4.
  thing->word_0x84_132 = static_cast<uint16_t>((shape.fullWidth * shape.fullHeight) >> 4);
  Axis3D& at = thing->array_0x4C_76;
  // Clearing the low byte snaps x and y to a cell corner; the square below is computed from that
  // snapped position.
  at.x &= 0xFF00;
  at.y &= 0xFF00;
  FootprintSquare square{(at.x >> 8) - shape.width / 2, (at.y >> 8) - shape.height / 2, shape.width,
                         shape.height};
  // A square whose start cell has odd x0 + y0 is moved one cell along +x, and x0 is advanced to
  // match, so every placed square starts on even parity.
  if ((square.x0 + square.y0) & 1) {
    MoveThingTo(thing, {static_cast<uint16_t>(at.x + 256), at.y, at.z});
    square.x0 += 1;
  }
  SetExtentsFromSprite(thing, shapeNumber);
  const int x1 = square.x0 + square.width, y1 = square.y0 + square.height;
  // The corners are the square's bounding points, x1 and y1 being one past the last cell; heights
  // 10, 12, 14 and 16 sum to 52, average 13, giving z = 416.
  const int corners = HeightAt(x1, square.y0) + HeightAt(x1, y1) + HeightAt(square.x0, square.y0) +
                      HeightAt(square.x0, y1);
  thing->array_0x4C_76.z = static_cast<uint16_t>(32 * (corners >> 2));
  thing->byte_0x46_70 = shapeNumber;
  thing->dword_0x8 = kRisingTurns;
  thing->word_0x2A_42 = shape.value;
  thing->byte_0x3D_61 = shape.nextShape;
  thing->byte_0x41_65 = 0;
  // The mana worth is reset first and set only for shapes without kShapeCarriesNoMana: value 64
  // gives 64 * 1000 >> 7 = 500.
  thing->dword_0x90_144 = 0;
  if ((shape.flags & kShapeCarriesNoMana) == 0) {
    thing->byte_0x38_56 |= kClaimable;
    thing->dword_0x90_144 = static_cast<uint32_t>(shape.value) * 1000 >> 7;
  }
  // Only shape 68 records the thing's index in the game state.
  if (shapeNumber == kGuardedShape) {
    D41A0_0.word_0x3654A = static_cast<uint16_t>(ThingIndex(thing));
  }
}

// Leaves the ground untouched for a gridless or blocked shape. The first pass kills creatures on
// each cell and sets height, terrain kind and ceiling; the second paints tiles once every cell of
// the square has been changed.
void StampFootprintShape(Thing* thing) {
  const FootprintShape shape = ShapeOfThing(thing);
  if (shape.data == nullptr || FootprintBlocked(thing)) {
    return;
  }
  const FootprintSquare square = SquareOf(thing, shape);
  // z / 32 turns the thing's height back into height-plane units, the inverse of the * 32 in
  // PlaceFootprintObject.
  const int z32 = thing->array_0x4C_76.z >> 5;
  const bool ceiling = RaisesCeiling(shape);
  ForEachFootprintCell(shape, square, [&](const FootprintCell& c) {
    KillCreaturesOnCell(c.cell, thing->word_0x1A_26);
    if (c.offset != kFootprintKeeps) {
      // kept: a byte store; z32 + offset above 255 wraps.
      MapHeightPlane[c.cell] = static_cast<uint8_t>(z32 + c.offset);
      if ((MapTerrainPlane[c.cell] & kTerrainKindMask) == 0) {
        MapTerrainPlane[c.cell] = (MapTerrainPlane[c.cell] & ~kTerrainKindMask) | kLand;
        ReTileRectProtected(c.cell, c.cell);
      }
    }
    if (ceiling) {
      // The ceiling is raised to 80 above the higher of the new ground and z32, capped at 255, and
      // is never lowered: ground 100 and z32 90 give 180, so a ceiling of 150 becomes 180.
      const int wanted =
          std::min(std::max<int>(MapHeightPlane[c.cell], z32) + kCeilingClearance, 255);
      MapLimitPlane[c.cell] = static_cast<uint8_t>(std::max<int>(MapLimitPlane[c.cell], wanted));
      CeilingClearanceRule(c.cell);
    }
  });
  // A code of kFootprintKeeps leaves that cell's tile unpainted.
  ForEachFootprintCell(shape, square, [&](const FootprintCell& c) {
    if (c.code != kFootprintKeeps) {
      PaintFeatureTile(0, c.cell, c.code, 0);
    }
  });
}

void NotifyCastlesOnFootprint(Thing* thing) {
  // Each living player thing whose box overlaps the footprint in x and y is passed to
  // castleAddPart.
  ForEachInList(TurnThingLists[kTurnListLivingPlayers], [&](Thing* player) {
    // kept: every living player thing, wizards and balloons too.
    if (BoxesOverlapInXY(thing, player)) {
      ActorServices.castleAddPart(player);
    }
  });
}
