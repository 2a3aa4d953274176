/*
 * Tests and applies contact between things. A thing's box comes from four signed fields of
 * array_0x52_82 placed around its position, and horizontal differences wrap in 16 bits so the
 * map's seam is seamless. Searches walk either a ring scan or the cell square around a thing's
 * footprint, and keep candidates by owner, class and model filter, solidity and box overlap.
 * Effects land in 6-byte slots of the target's str_0x5E_94, each an i32 amount and the source
 * owner; depending on the caller, amounts add up, overwrite, or claim a slot once. Moves, castle
 * growth and killing on a cell read the same cell and terrain planes.
 */
#include "engine/world/collisions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/shell/core/angles.h"
#include "engine/shell/core/map_cells.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/footprint_shapes.h"
#include "engine/world/ring_scan.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/world.h"

namespace {

// When the actor's class filter (byte_0x41_65) or model filter (byte_0x42_66) holds this value,
// every target passes on that field.
constexpr uint8_t kAnyFilter = 0xFF;

struct Box {
  int halfX, halfY, halfZ, centreZ;
};
// The box halves come from pitch (x), roll (y) and fov (z), each read as signed 16 bits. Yaw lifts
// the box centre above the position's z.
Box BoxOf(const Thing* thing) {
  const ViewAngles& box = thing->array_0x52_82;
  return {static_cast<int16_t>(box.pitch), static_cast<int16_t>(box.roll),
          static_cast<int16_t>(box.fov), thing->array_0x4C_76.z + static_cast<int16_t>(box.yaw)};
}

// The difference is read as signed 16 bits, so positions on either side of the map's seam stay
// close: 10 − 65530 gives 16.
int Difference16(uint16_t a, uint16_t b) { return static_cast<int16_t>(a - b); }

// The comparisons are strict: two boxes of half size 128 whose centres are 256 apart only touch,
// and do not overlap.
bool OverlapInXY(const Thing* a, const Thing* b) {
  const Box boxA = BoxOf(a), boxB = BoxOf(b);
  return std::abs(Difference16(a->array_0x4C_76.x, b->array_0x4C_76.x)) < boxA.halfX + boxB.halfX &&
         std::abs(Difference16(a->array_0x4C_76.y, b->array_0x4C_76.y)) < boxA.halfY + boxB.halfY;
}

bool IsSolid(const Thing* thing) { return (thing->struct_byte_0xc_12_15 & kThingSolid) != 0; }
bool IsCastle(const Thing* thing) {
  return thing->type_0x3F_63 == 3 && thing->subtype_0x40_64 == 2;
}
bool IsFootprintObject(const Thing* thing) {
  return thing->type_0x3F_63 == 10 && thing->subtype_0x40_64 == 45;
}
bool OtherOwner(const Thing* actor, const Thing* target) {
  return target->word_0x1A_26 != actor->word_0x1A_26;
}
bool PassesFilter(const Thing* actor, const Thing* target) {
  return (actor->byte_0x41_65 == kAnyFilter || target->type_0x3F_63 == actor->byte_0x41_65) &&
         (actor->byte_0x42_66 == kAnyFilter || target->subtype_0x40_64 == actor->byte_0x42_66);
}

// Interaction slot k: an i32 amount and a u16 source, 6 bytes per slot.
struct SlotRef {
  // Every access goes through memcpy, so a slot at any 6-byte offset is read and written without
  // alignment needs. Slot k starts 6 × k bytes into str_0x5E_94.
  uint8_t* bytes;
  int32_t Amount() const {
    int32_t amount;
    std::memcpy(&amount, bytes, 4);
    return amount;
  }
  uint16_t Source() const {
    uint16_t source;
    std::memcpy(&source, bytes + 4, 2);
    return source;
  }
  void Set(int32_t amount, uint16_t source) const {
    std::memcpy(bytes, &amount, 4);
    std::memcpy(bytes + 4, &source, 2);
  }
};
SlotRef SlotOf(Thing* thing, int k) {
  return {reinterpret_cast<uint8_t*>(&thing->str_0x5E_94) + 6 * k};
}

// A pending amount from another source adds up; an empty slot takes the amount. The source
// becomes the actor's owner.
void Accumulate(Thing* target, int k, int32_t amount, const Thing* actor) {
  // Any non-zero source counts as pending. The sum wraps through unsigned arithmetic rather than
  // overflowing: 30 pending plus 20 gives 50.
  const SlotRef slot = SlotOf(target, k);
  const int32_t total = slot.Source() != 0
                            ? static_cast<int32_t>(static_cast<uint32_t>(slot.Amount()) +
                                                   static_cast<uint32_t>(amount))
                            : amount;
  slot.Set(total, actor->word_0x1A_26);
}

// Rounds a fine coordinate to the nearest cell: 895 gives 3 and 896 gives 4.
int CentreCell(uint16_t coordinate) { return (coordinate + 128) >> 8; }
// The half x size rounded up to whole cells: 300 gives 2. The footprint square is then 2r + 1
// cells on a side.
int FootprintRadius(const Thing* thing) { return (BoxOf(thing).halfX + 255) / 256; }

// kept: a half size above 127 cells makes the square wider than the map, so cells are
// visited twice.
template <typename Visit>
void ForEachThingInFootprint(const Thing* thing, Visit visit) {
  const int r = FootprintRadius(thing);
  const int centreX = CentreCell(thing->array_0x4C_76.x),
            centreY = CentreCell(thing->array_0x4C_76.y);
  for (int dy = -r; dy <= r; ++dy) {
    for (int dx = -r; dx <= r; ++dx) {
      ForEachThingInCell(CellIndex(centreX + dx, centreY + dy), visit);
    }
  }
}

template <typename Accept>
Thing* FirstInRings(Thing* thing, Accept accept) {
  // A ring slot of 0 means no scan could start, so nothing is found.
  const int slot = BeginRingScan(0, FootprintRadius(thing));
  if (slot == 0) {
    return nullptr;
  }
  const int centreX = CentreCell(thing->array_0x4C_76.x),
            centreY = CentreCell(thing->array_0x4C_76.y);
  RingOffsetEntry offset;
  // kept: the scan leaves out the last entry of its last ring, as every ring scan does.
  while (StepRingScan(slot, offset)) {
    if (Thing* found = FindThingInCell(RingScanCell(centreX, centreY, offset), accept)) {
      EndRingScan(slot);
      return found;
    }
  }
  return nullptr;
}

// A class 10, model 57 target counts when its word_0x28_40 differs from the searcher's owner. The
// other candidates are class 5 model 22, class 10 models 39 and 40, and footprint objects whose
// shape lacks kShapeCarriesNoMana. These also need both their owner and their
// playerEntityIndex_0x94_148 to differ from the searcher's owner.
bool SpecialCandidate(const Thing* searcher, const Thing* target) {
  const uint8_t thingClass = target->type_0x3F_63, model = target->subtype_0x40_64;
  const uint16_t owner = searcher->word_0x1A_26;
  if (thingClass == 10 && model == 57) {
    return target->word_0x28_40 != owner;
  }
  const bool candidate =
      (thingClass == 5 && model == 22) || (thingClass == 10 && (model == 39 || model == 40)) ||
      (IsFootprintObject(target) &&
       (FootprintShapeAt(target->byte_0x46_70).flags & kShapeCarriesNoMana) == 0);
  return candidate && target->word_0x1A_26 != owner && target->playerEntityIndex_0x94_148 != owner;
}

// Castles (from the turn list of living player things) whose box meets the actor's.
template <typename Visit>
void ForEachOverlappingCastle(const Thing* actor, Visit visit) {
  ForEachInList(TurnThingLists[kTurnListLivingPlayers], [&](Thing* castle) {
    if (IsCastle(castle) && BoxesOverlap(actor, castle)) {
      visit(castle);
    }
  });
}

// Under Tenth, scenery of class 2, model 0 takes a tenth of the amount: 45 becomes 4.
enum class ScenerySplit { Whole, Tenth };

// Step 3 of the damage scans: things of the footprint that take damage.
int DamageFootprint(Thing* actor, uint16_t amount, ScenerySplit split, bool skipBuildings) {
  int reached = 0;
  ForEachThingInFootprint(actor, [&](Thing* target) {
    if (OtherOwner(actor, target) && !IsCastle(target) &&
        !(skipBuildings && IsFootprintObject(target)) && (target->byte_0x38_56 & kAcceptsDamage) &&
        IsSolid(target) && PassesFilter(actor, target) && BoxesOverlap(actor, target)) {
      const bool tenth =
          split == ScenerySplit::Tenth && target->type_0x3F_63 == 2 && target->subtype_0x40_64 == 0;
      Accumulate(target, 0, tenth ? amount / 10 : amount, actor);
      ++reached;
    }
  });
  return reached;
}

int DamageCastlesOfOthers(Thing* actor, uint16_t amount) {
  int reached = 0;
  ForEachOverlappingCastle(actor, [&](Thing* castle) {
    if (OtherOwner(actor, castle)) {
      Accumulate(castle, 0, amount, actor);
      ++reached;
    }
  });
  return reached;
}

// Buildings whose x and y ranges meet the actor's and whose sprite shows at its centre.
int DamageBuildings(Thing* actor, uint16_t amount) {
  int reached = 0;
  ForEachInList(TurnThingLists[kTurnListBuildings], [&](Thing* building) {
    if (IsFootprintObject(building) && OverlapInXY(actor, building) &&
        FootprintCentrePixel(FootprintShapeAt(building->byte_0x46_70), building->array_0x4C_76.x,
                             building->array_0x4C_76.y) != 255) {
      Accumulate(building, 0, amount, actor);
      ++reached;
    }
  });
  return reached;
}

// The move test's probe cell: tiles the thing may not enter, and on cave levels the
// ceiling. 0 when the thing may stand there.
uint32_t ProbeCell(const Thing* thing, const ThingTypeRecord& kind, uint16_t x, uint16_t y) {
  const int cell = CellIndex(x >> 8, y >> 8);
  const uint32_t blocking = CellTileMoveMask(MapTilePlane[cell]) & ~kind.allowedTiles;
  if (blocking != 0) {
    return blocking;
  }
  if (CaveLevel != 0) {
    if (MapTerrainPlane[cell] & kTerrainLimitFlag) {
      return 1;
    }
    if (TerrainHeightAt(x, y) + kind.minimumHeight + BoxOf(thing).halfZ > LimitHeightAt(x, y)) {
      return 1;
    }
  }
  return 0;
}

}  // namespace

bool BoxesOverlap(const Thing* a, const Thing* b) {
  const Box boxA = BoxOf(a), boxB = BoxOf(b);
  return OverlapInXY(a, b) && std::abs(boxA.centreZ - boxB.centreZ) < boxA.halfZ + boxB.halfZ;
}

bool BoxesOverlapInXY(const Thing* a, const Thing* b) { return OverlapInXY(a, b); }

// A move within the same cell only stores the new position. A move into another cell unlinks the
// thing and relinks it at the new position.
void MoveThingTo(Thing* thing, const Axis3D& position) {
  const Axis3D& at = thing->array_0x4C_76;
  if ((at.x >> 8) == (position.x >> 8) && (at.y >> 8) == (position.y >> 8)) {
    thing->array_0x4C_76 = position;
    return;
  }
  UnlinkThingFromCell(thing);
  LinkThingToCell(thing, &position);
}

// Returns 0 when the move passes, else the non-zero value of the first test that fails. The tile
// test probes the target point, then points 256 fine units apart along the heading, up to the
// box's larger half size: a reach of 300 gives two probes. The pitch test takes the smaller of the
// angle and its complement to a full turn, and compares it with the slope limit when climbing and
// the descent limit otherwise.
uint32_t TestThingMove(Thing* thing, const Axis3D& position, int flags) {
  const ThingTypeRecord& kind = *thing->dword_0xA0_160x;
  if (flags & kMoveTestHeight) {
    const int ground = TerrainHeightAt(position.x, position.y);
    if (position.z < ground + kind.minimumHeight || position.z > ground + kind.topHeight) {
      return 1;
    }
  }
  if (flags & kMoveTestTiles) {
    const Box box = BoxOf(thing);
    const int reach = std::max(box.halfX, box.halfY);
    const int heading = thing->word_0x1C_28 & kAngleMask;
    uint16_t x = position.x, y = position.y;
    for (int walked = 0; walked <= reach; walked += 256) {
      if (const uint32_t blocking = ProbeCell(thing, kind, x, y)) {
        return blocking;
      }
      x = static_cast<uint16_t>(x + (SineTable[heading] >> 8));
      y = static_cast<uint16_t>(y - (SineTable[heading + 512] >> 8));
    }
  }
  if (flags & kMoveTestPitch) {
    const int angle = PitchAngle(thing->array_0x4C_76, position) & kAngleMask;
    if (angle == 0) {
      return 0;
    }
    const int size = std::min(angle, kAngleTurn - angle);
    // A negative signed pitch climbs (the target is higher).
    const int limit = angle > kAngleTurn / 2 ? kind.slopeLimit : kind.descentLimit;
    if (size > limit) {
      return 1;
    }
  }
  return 0;
}

// Each finder returns the first match in the ring scan's order, or null when none matches.
Thing* FindSolidOverlap(Thing* thing) {
  return FirstInRings(thing, [thing](Thing* target) {
    return IsSolid(target) && PassesFilter(thing, target) && OtherOwner(thing, target) &&
           BoxesOverlap(thing, target);
  });
}

Thing* FindOverlap(Thing* thing) {
  return FirstInRings(thing, [thing](Thing* target) {
    return PassesFilter(thing, target) && OtherOwner(thing, target) && BoxesOverlap(thing, target);
  });
}

Thing* FindSpecialOverlap(Thing* thing) {
  return FirstInRings(thing, [thing](Thing* target) {
    return IsSolid(target) && SpecialCandidate(thing, target) && BoxesOverlap(thing, target);
  });
}

// Slot 0 sums damage to castles of other owners, to buildings and to other footprint things. Slots
// 1 and 2 add up on solid things of any class but 0 whose byte_0x38_56 has bit k set. Any higher
// slot is set only on class 3 things whose slot is still empty, so the first effect to reach it
// keeps it.
int ApplyAreaEffect(Thing* thing, int k, uint16_t amount) {
  if (k == 0) {
    return DamageCastlesOfOthers(thing, amount) + DamageBuildings(thing, amount) +
           DamageFootprint(thing, amount, ScenerySplit::Whole, true);
  }
  int reached = 0;
  ForEachThingInFootprint(thing, [&](Thing* target) {
    if (!OtherOwner(thing, target) || !BoxesOverlap(thing, target)) {
      return;
    }
    if (k <= 2) {
      if (target->type_0x3F_63 != 0 && IsSolid(target) && (target->byte_0x38_56 & (1 << k)) &&
          PassesFilter(thing, target)) {
        Accumulate(target, k, amount, thing);
        ++reached;
      }
    } else if (target->type_0x3F_63 == 3 && SlotOf(target, k).Source() == 0) {
      SlotOf(target, k).Set(amount, thing->word_0x1A_26);
      ++reached;
    }
  });
  return reached;
}

// Overwrites slot 1 rather than adding to it.
int MarkOverlappingThings(Thing* thing, uint32_t value) {
  int reached = 0;
  ForEachThingInFootprint(thing, [&](Thing* target) {
    if (OtherOwner(thing, target) && target->type_0x3F_63 != 0 && IsSolid(target) &&
        (target->byte_0x38_56 & kAcceptsMarking) && PassesFilter(thing, target) &&
        BoxesOverlap(thing, target)) {
      SlotOf(target, 1).Set(static_cast<int32_t>(value), thing->word_0x1A_26);
      ++reached;
    }
  });
  return reached;
}

int ApplyDamage(Thing* thing, uint16_t amount) {
  return DamageCastlesOfOthers(thing, amount) +
         DamageFootprint(thing, amount, ScenerySplit::Tenth, false);
}

// Every overlapping castle, the actor's own among them, gets word_0x30_48 = 30. That is the
// non-zero value the castle-site leveller and ground shaper test as busy.
int ApplyDamageMarkCastles(Thing* thing, uint16_t amount) {
  ForEachOverlappingCastle(thing, [](Thing* castle) { castle->word_0x30_48 = 30; });
  return DamageCastlesOfOthers(thing, amount) +
         DamageFootprint(thing, amount, ScenerySplit::Whole, false);
}

// Sizes the castle's box for level + 1 and looks for another castle in the way. It then checks
// each cell of the next level's square that lies outside the current square, for the built-on flag
// or, on caves, the limit flag. The box is set back to the current level before returning.
bool TestCastleGrowth(Thing* castle) {
  const uint32_t level = castle->dword_0x10_16;
  // kept: the box is left at yaw 0 and vertical half size 256 until the castle's next even
  // turn sets its own.
  SetExtentsFromSprite(castle, level + 1);
  bool grows = true;
  ForEachOverlappingCastle(castle, [&](Thing* other) {
    if (other != castle) {
      grows = false;
    }
  });
  if (grows) {
    const FootprintShape now = FootprintShapeAt(level), next = FootprintShapeAt(level + 1);
    const int centreX = CentreCell(castle->array_0x4C_76.x),
              centreY = CentreCell(castle->array_0x4C_76.y);
    // Squares are centred on the centre cell: centre 100 with width 5 spans cells 98 to 102.
    const int nowX = centreX - now.width / 2, nowY = centreY - now.height / 2;
    const int nextX = centreX - next.width / 2, nextY = centreY - next.height / 2;
    for (int y = nextY; grows && y < nextY + next.height; ++y) {
      for (int x = nextX; grows && x < nextX + next.width; ++x) {
        const bool inCurrent =
            x >= nowX && x < nowX + now.width && y >= nowY && y < nowY + now.height;
        const uint8_t terrain = MapTerrainPlane[CellIndex(x, y)];
        if (!inCurrent &&
            ((terrain & kTerrainBuiltOn) || (CaveLevel != 0 && (terrain & kTerrainLimitFlag)))) {
          grows = false;
        }
      }
    }
  }
  SetExtentsFromSprite(castle, level);
  return grows;
}

// Things of the given owner are never touched, and class 2 things are flagged dead outright. A
// class 5 thing whose model is not spared gets dword_0x8 = −1, with both word_0x24_36 and
// word_0x26_38 set to the owner.
void KillCreaturesOnCell(int cell, uint16_t owner) {
  ForEachThingInCell(cell, [owner](Thing* thing) {
    if (thing->word_0x1A_26 == owner) {
      return;
    }
    if (thing->type_0x3F_63 == 2) {
      // kept: scenery of every model, not only trees.
      thing->struct_byte_0xc_12_15 |= kThingDead;
      return;
    }
    if (thing->type_0x3F_63 != 5) {
      return;
    }
    const uint8_t kind = thing->subtype_0x40_64;
    const bool spared = kind == 6 || kind == 8 || kind == 10 || kind == 16 || kind == 22 ||
                        kind == 23 || kind == 27 || (kind == 25 && thing->byte_0x45_69 == 200);
    if (!spared) {
      thing->dword_0x8 = -1;
      thing->word_0x24_36 = owner;
      thing->word_0x26_38 = owner;
    }
  });
}
