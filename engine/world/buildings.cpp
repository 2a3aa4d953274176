// Buildings rise on their footprint over their life, stand taking damage and claims while
// they house villagers, and fall either to their next shape or to a ruin that sinks.
#include "engine/world/buildings.h"

#include <algorithm>
#include <cstdint>

#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/collisions.h"
#include "engine/world/create_thing.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/footprint_objects.h"
#include "engine/world/objectives.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"

namespace {

// The low three bits of a terrain byte hold its kind; RaiseCell turns a cell whose kind is 0 into
// land.
constexpr uint8_t kTerrainKindMask = 0x07;
constexpr uint8_t kLandKeepingHighBits = 0xF0;  // kind := land, bits 1 to 3 cleared
constexpr uint8_t kLand = 1;
// Values of byte_0x45_69: a castle part ends its rise by readying its castle and dying, a rising
// building becomes standing, and a standing one falls once its budget goes negative.
constexpr uint8_t kStateCastlePart = 48;
constexpr uint8_t kStateRising = 51;
constexpr uint8_t kStateStanding = 52;
constexpr uint8_t kStateFalling = 53;
constexpr uint8_t kGuardedShape = 68;
constexpr uint16_t kSiteReady = 2;
// A raised ceiling is kept 80 above the higher of the cell and the target height, capped at 255.
constexpr int kCeilingClearance = 80;
constexpr uint16_t kClaimedAnimation = 177;
constexpr int16_t kClaimSound = 4;
// Stored in the attacking wizard's record on every hit the building survives.
constexpr uint16_t kWizardHitMemory = 200;
constexpr uint32_t kHidden = 0x1;
constexpr uint32_t kClaimLocked = 0x200000;  // flag byte 2 bit 5

// Creature creation rows of the villagers and the states they start in.
struct VillagerKind {
  unsigned creation;
  uint8_t state;
};
// The two kinds used by name: a plain villager flees a damaged building or leaves a ruin with 1 to
// 3 left, and a builder leaves with the last one.
constexpr VillagerKind kPlainVillager{4, 33};
constexpr VillagerKind kBuilder{12, 97};
// Picked by seed % 12, so rows weigh 2, 2, 5 and 3 in 12: a remainder of 7 gives {13, 105}.
constexpr VillagerKind kVillagerKinds[] = {{4, 33},   {4, 33},   {14, 113}, {14, 113},
                                           {13, 105}, {13, 105}, {13, 105}, {13, 105},
                                           {13, 105}, {12, 97},  {12, 97},  {12, 97}};

// Creates at SpawnPosition, which callers set first; the state is written only when creation
// succeeds, and a null result passes through to callers, who check it.
Thing* MakeVillager(VillagerKind kind) {
  Thing* villager = CreateFromCreationRow(5, kind.creation, SpawnPosition);
  if (villager != nullptr) {
    villager->byte_0x45_69 = kind.state;
  }
  return villager;
}

void SpawnAtDoor(const Thing* building) {
  const Axis3D& at = building->array_0x4C_76;
  // The door lies pitch units along x from the building: at (1000, 2000, 64) with pitch 96 the
  // villager appears at (1096, 2000, 64).
  SpawnPosition = {static_cast<uint16_t>(at.x + building->array_0x52_82.pitch), at.y, at.z};
}

bool HousesVillagers(const FootprintShape& shape) {
  return (shape.flags & kShapeHousesVillagers) != 0;
}

int32_t Villagers(const Thing* building) { return static_cast<int32_t>(building->dword_0x10_16); }

// Keeps only the bits of `keep`, then sets kind to land: keep 0xF0 on 0x3A gives 0x31.
void TurnToLand(int cell, uint8_t keep) {
  MapTerrainPlane[cell] = static_cast<uint8_t>((MapTerrainPlane[cell] & keep) | kLand);
}

// --- Rising ---

void FinishRising(Thing* thing, const FootprintShape& shape, const FootprintSquare& square) {
  // Once the rise is over, every cell the shape does not mark as kept is retiled, whatever the
  // state.
  ForEachFootprintCell(shape, square, [](const FootprintCell& c) {
    if (c.code != kFootprintKeeps) {
      ReTileRectProtected(c.cell, c.cell);
    }
  });
  switch (thing->byte_0x45_69) {
    case kStateCastlePart:
      if (Thing* castle = FollowedThing(thing->word_0x28_40)) {
        castle->word_0x2E_46 = kSiteReady;
      }
      NotifyCastlesOnFootprint(thing);
      MarkThingDead(thing);
      break;
    case kStateRising:
      thing->byte_0x45_69 = kStateStanding;
      // dword_0x8 turns from the rise countdown into the damage budget: word_0x2A_42 of 25 gives
      // 25,000.
      thing->dword_0x8 = static_cast<int32_t>(thing->word_0x2A_42) * 1000;
      // The hidden bit is set only for an unowned building and cleared for an owned one.
      thing->struct_byte_0xc_12_15 = (thing->struct_byte_0xc_12_15 & ~kHidden) |
                                     (thing->playerEntityIndex_0x94_148 == 0 ? kHidden : 0);
      // The height before settling on the terrain is kept in axis_0x9A_154x.z; Upgrade starts the
      // next shape at it.
      thing->axis_0x9A_154x.z = thing->array_0x4C_76.z;
      thing->array_0x4C_76.z =
          static_cast<uint16_t>(TerrainHeightAt(thing->array_0x4C_76.x, thing->array_0x4C_76.y));
      // kept: both frames lie round the square's first cell, not round its centre.
      SmoothFrame(square.x0, square.y0, square.height / 2, square.width / 2, 2);
      SmoothFrame(square.x0, square.y0, square.height / 2, square.width / 2, 5);
      NotifyCastlesOnFootprint(thing);
      break;
    default:
      break;
  }
}

void RaiseCell(const FootprintCell& c, int z32, int32_t turnsLeft, bool ceiling) {
  const int height = MapHeightPlane[c.cell];
  // kept: byte stores; a target above 255 wraps.
  MapHeightPlane[c.cell] = static_cast<uint8_t>(height + ((z32 - height) + c.offset) / turnsLeft);
  if ((MapTerrainPlane[c.cell] & kTerrainKindMask) == 0) {
    TurnToLand(c.cell, kLandKeepingHighBits);
    ReTileRectProtected(c.cell, c.cell);
  }
  if (ceiling) {
    // The limit only rises, by the same fraction: height 46 and z32 60 want 140, so a limit of 100
    // with 5 turns left becomes 108.
    const int wanted =
        std::min(std::max<int>(MapHeightPlane[c.cell], z32) + kCeilingClearance, 255);
    if (MapLimitPlane[c.cell] < wanted) {
      MapLimitPlane[c.cell] = static_cast<uint8_t>(MapLimitPlane[c.cell] +
                                                   (wanted - MapLimitPlane[c.cell]) / turnsLeft);
    }
    CeilingClearanceRule(c.cell);
  }
}

void PaintRisingShape(const FootprintShape& shape, const FootprintSquare& square) {
  // Two separate passes: every non-kept cell is made land with tile 1 before any feature tile is
  // painted.
  ForEachFootprintCell(shape, square, [](const FootprintCell& c) {
    if (c.code != kFootprintKeeps) {
      TurnToLand(c.cell, kLandKeepingHighBits);
      MapTilePlane[c.cell] = 1;
    }
  });
  ForEachFootprintCell(shape, square, [](const FootprintCell& c) {
    if (c.code != kFootprintKeeps) {
      // kept: the column is the direction and the cell's x the kind, but 0 in a row's first
      // column.
      PaintFeatureTile(c.column, c.cell, c.code, c.column == 0 ? 0 : c.x);
    }
  });
}

// --- Standing ---

void TakeDamage(Thing* building, const FootprintShape& shape) {
  ThingInteractionSlots& slots = building->str_0x5E_94;
  const uint16_t attacker = slots.word_0x62_98;
  // Damage is subtracted as unsigned and read back as signed; 500 left and 700 dealt give -200, so
  // the building falls and its slots are left uncleared.
  building->dword_0x8 =
      static_cast<int32_t>(static_cast<uint32_t>(building->dword_0x8) - slots.dword_0x5E_94);
  // Holds this turn's attacker: UpdateBuilding zeroes it on each call, and ReleaseVillager passes
  // it to each villager's damage slot.
  building->word_0x26_38 = attacker;
  if (building->dword_0x8 < 0) {
    building->word_0x24_36 = attacker;
    building->byte_0x45_69 = kStateFalling;
    return;
  }
  slots.dword_0x5E_94 = 0;
  slots.word_0x62_98 = 0;
  // With more than two villagers the count drops by one for any shape, but only a shape that
  // houses villagers sends a plain villager out of its door with the attacker in damage slot 1.
  if (Villagers(building) > 2) {
    building->dword_0x10_16 -= 1;
    if (HousesVillagers(shape)) {
      SpawnAtDoor(building);
      if (Thing* fleeing = MakeVillager(kPlainVillager)) {
        WriteDamageSlot(fleeing, 1, attacker);
      }
    }
  }
  const Thing* wizard = FollowedThing(attacker);
  WizardRecord* record = WizardRecordOf(wizard);
  // The record is marked only when WizardRecordOf yields one and the attacker's subtype is 0 or 1.
  if (record != nullptr && wizard->subtype_0x40_64 <= 1) {
    record->word_0x248_584 = kWizardHitMemory;
  }
}

void TakeClaim(Thing* building) {
  ThingInteractionSlots& slots = building->str_0x5E_94;
  const uint16_t claimant = slots.word_0x68_104;
  const uint32_t strength = slots.dword_0x64_100;
  // Both slots are cleared before any check, so a refused claim is spent too.
  slots.dword_0x64_100 = 0;
  slots.word_0x68_104 = 0;
  // mend: a claimant index past the table (a damaged save) named memory past the things.
  const Thing* claimer = FollowedThing(claimant);
  // Refused with no claimant, an unknown thing, the present owner, or a zero-strength claim on a
  // locked building; a claim with strength overrides the lock and sets it again.
  if (claimant == 0 || claimer == nullptr || claimant == building->playerEntityIndex_0x94_148 ||
      (strength == 0 && (building->struct_byte_0xc_12_15 & kClaimLocked))) {
    return;
  }
  building->playerEntityIndex_0x94_148 = claimant;
  RequestThingSound(claimant, -1, kClaimSound);
  building->struct_byte_0xc_12_15 &= ~kHidden;
  if (strength != 0) {
    building->struct_byte_0xc_12_15 |= kClaimLocked;
  }
  const int slot =
      claimer->dword_0xA4_164x != nullptr ? claimer->dword_0xA4_164x->playerColorIndex_0x38_56 : 0;
  SetThingAnimation(*building, kClaimedAnimation);
  // The claimed frame is 177 plus the claimer's colour index: colour 3 gives 180; a claimer
  // without a player record uses slot 0.
  building->word_0x5A_90 =
      static_cast<uint16_t>(kClaimedAnimation + UiServices.playerColourIndex(slot));
}

void ReleaseFromFullBuilding(Thing* building) {
  const int32_t capacity = building->word_0x84_132;
  if (capacity <= 5 || Villagers(building) != capacity) {
    return;
  }
  // Only a full building of more than 5 may release one: capacity 32 lets remainders 29 to 31 pass
  // (3 in 32), capacity 6 only 5 (1 in 6).
  if (StepThingSeed(building) % capacity > capacity - capacity / 16 - 2) {
    SpawnAtDoor(building);
    SpawnVillager(building);
  }
}

void NoteDistanceToLocalWizard(const Thing* building) {
  PlayerRecord& local = LocalPlayerRecord();
  const Thing& wizard = ThingAtIndex(local.playerIndex_0x00a_2BE4_11240);
  WizardRecord& record = local.dword_0x3E6_2BE4_12228;
  const uint32_t distance = Distance3D(building->array_0x4C_76, wizard.array_0x4C_76);
  // This only ever lowers maxDistance_0x19E_414, so it holds the least distance from any housing
  // building to the local wizard.
  if (distance < record.maxDistance_0x19E_414) {
    record.maxDistance_0x19E_414 = distance;
  }
}

// --- Falling ---

void Upgrade(Thing* old, uint8_t nextShape) {
  Axis3D at = old->array_0x4C_76;
  // On a failed creation the old building is removed with no successor.
  Thing* next = CreateFromCreationRow(10, 45, at);
  if (next == nullptr) {
    old->byte_0x3D_61 = 0;
    MarkThingDead(old);
    return;
  }
  PlaceFootprintObject(next, nextShape);
  next->array_0x4C_76.z = old->axis_0x9A_154x.z;
  // Carried over so that the next shape's ruin places the same level things.
  next->byte_0x41_65 = old->byte_0x41_65;
  if (old->playerEntityIndex_0x94_148 != 0) {
    // kept: an upgraded owned building stays hidden until it has risen.
    next->struct_byte_0xc_12_15 |= kHidden;
    next->playerEntityIndex_0x94_148 = old->playerEntityIndex_0x94_148;
    SetThingAnimation(*next, kClaimedAnimation);
    next->word_0x5A_90 = old->word_0x5A_90;
  }
  MoveBuildingObjectives(old, next);
  const FootprintShape shape = ShapeOfThing(old);
  ForEachFootprintCell(shape, SquareOf(old, shape), [](const FootprintCell& c) {
    // The built-on flag is cleared on every cell except those kept in both code and offset, after
    // the objectives have moved and before the old thing dies.
    if (c.code != kFootprintKeeps || c.offset != kFootprintKeeps) {
      MapTerrainPlane[c.cell] &= static_cast<uint8_t>(~kTerrainBuiltOn);
    }
  });
  MarkThingDead(old);
}

Thing* ReleaseVillager(Thing* building, const FootprintShape& shape) {
  if (Villagers(building) <= 0) {
    return nullptr;
  }
  // The count drops for every shape, but a villager appears only for a shape that houses them.
  building->dword_0x10_16 -= 1;
  if (!HousesVillagers(shape)) {
    return nullptr;
  }
  const int32_t left = Villagers(building);
  // The kind follows the count left: 0 gives a builder, 1 to 3 a plain villager, more a random
  // kind.
  Thing* villager = left == 0   ? MakeVillager(kBuilder)
                    : left <= 3 ? MakeVillager(kPlainVillager)
                                : SpawnVillager(building);
  if (villager != nullptr) {
    WriteDamageSlot(villager, 1, building->word_0x26_38);
  }
  return villager;
}

void SinkRuinCell(Thing* building, const FootprintCell& c) {
  const int height = MapHeightPlane[c.cell];
  // A cell lower than its offset goes to 0; otherwise 21 in 50 sink by the offset, the rest also
  // gain 0 to 19: height 60, offset 20 gives 40 or 40 to 59.
  if (c.offset >= height) {
    MapHeightPlane[c.cell] = 0;
  } else if (StepThingSeed(building) % 50 < 21) {
    MapHeightPlane[c.cell] = static_cast<uint8_t>(height - c.offset);
  } else {
    // This branch advances the seed twice, once for the choice and once for the gain.
    MapHeightPlane[c.cell] = static_cast<uint8_t>(height + StepThingSeed(building) % 20 - c.offset);
  }
}

int RuinLevel(const Thing* building, const FootprintSquare& s) {
  // Subtype 0 uses its own height in map units; others average the four corners: 40, 44, 48 and 52
  // give 46.
  if (building->subtype_0x40_64 == 0) {
    return building->array_0x4C_76.z >> 5;
  }
  auto height = [](int x, int y) { return MapHeightPlane[WrappedCell(x, y)]; };
  const int x1 = s.x0 + s.width, y1 = s.y0 + s.height;
  return (height(s.x0, s.y0) + height(x1, s.y0) + height(s.x0, y1) + height(x1, y1)) / 4;
}

void Ruin(Thing* building) {
  const FootprintShape shape = ShapeOfThing(building);
  const FootprintSquare square = SquareOf(building, shape);
  const int level = RuinLevel(building, square);
  int n = 0;
  ForEachFootprintCell(shape, square, [&](const FootprintCell& c) {
    if (c.code == kFootprintKeeps && c.offset == kFootprintKeeps) {
      return;
    }
    // Cells are 256 to a row, so the spawn lies on the cell's corner in 256-unit coordinates; z is
    // level x 32, and every eighth cell (n = 0, 8, 16) is 320 lower: level 46 gives 1472 or 1152.
    SpawnPosition = {static_cast<uint16_t>(c.x << 8), static_cast<uint16_t>((c.cell >> 8) << 8),
                     static_cast<uint16_t>(level * 32 - (n % 8 == 0 ? 320 : 0))};
    ++n;
    // One villager per cell leaves until the count is used up.
    ReleaseVillager(building, shape);
    // Keeps only bits 4 to 6 of the terrain byte before setting land.
    TurnToLand(c.cell, 0x70);
    ReTileRect(c.cell, c.cell);
    if (c.offset != kFootprintKeeps) {
      SinkRuinCell(building, c);
    }
  });
  // Smoothing waits until every cell has sunk, so each cell is smoothed against final heights
  // within the footprint.
  ForEachFootprintCell(shape, square,
                       [](const FootprintCell& c) { SmoothCellToNeighbours(c.cell); });
  if (building->byte_0x41_65 != 0) {
    PlaceLevelThings(building->byte_0x41_65, true);
  }
  if (building->byte_0x46_70 == kGuardedShape) {
    D41A0_0.word_0x3654A = 0;
  }
  // kept: on the scratch thing 0 (a castle losing a level) the dead flag stays; nothing
  // frees thing 0.
  MarkThingDead(building);
}

}  // namespace

Thing* SpawnVillager(Thing* building) {
  // Advances the building's seed once per call.
  return MakeVillager(kVillagerKinds[StepThingSeed(building) % 12]);
}

void BuildFootprintObject(Thing* thing) {
  // On the first turn the counter still equals its start value in dword_0x4, and the extents come
  // from the sprite.
  if (thing->dword_0x4 == thing->dword_0x8) {
    SetExtentsFromSprite(thing, thing->byte_0x46_70);
  }
  // A blocked footprint holds the rise without spending a turn.
  if (FootprintBlocked(thing)) {
    return;
  }
  const FootprintShape shape = ShapeOfThing(thing);
  const FootprintSquare square = SquareOf(thing, shape);
  const int z32 = thing->array_0x4C_76.z >> 5;
  thing->dword_0x8 = WrappingAdd(thing->dword_0x8, -1);
  const int32_t turnsLeft = thing->dword_0x8;
  if (turnsLeft < 1) {
    FinishRising(thing, shape, square);
    return;
  }
  // The creatures on the footprint die on the first spent turn only: a start of 20 gives 19 here.
  if (turnsLeft == thing->dword_0x4 - 1) {
    ForEachFootprintCell(shape, square, [&](const FootprintCell& c) {
      KillCreaturesOnCell(c.cell, thing->word_0x1A_26);
    });
  }
  const bool ceiling = RaisesCeiling(shape);
  ForEachFootprintCell(shape, square, [&](const FootprintCell& c) {
    if (c.offset != kFootprintKeeps) {
      RaiseCell(c, z32, turnsLeft, ceiling);
    }
  });
  // Repaints every fifth turn and the last: a start of 20 paints at 15, 10, 5 and 1, then 0
  // finishes.
  if (turnsLeft % 5 == 0 || turnsLeft == 1) {
    PaintRisingShape(shape, square);
  }
}

void UpdateBuilding(Thing* thing) {
  thing->word_0x26_38 = 0;
  if (thing->dword_0x8 < 0) {
    thing->byte_0x45_69 = kStateFalling;
  } else {
    const FootprintShape shape = ShapeOfThing(thing);
    if (thing->str_0x5E_94.word_0x62_98 != 0) {
      TakeDamage(thing, shape);
    }
    // Damage may have just set falling, and then claims and villager checks are skipped this turn.
    if (thing->byte_0x45_69 != kStateFalling) {
      TakeClaim(thing);
      if (HousesVillagers(shape)) {
        if ((thing->byte_0x3E_62 & 31) == 0) {
          ReleaseFromFullBuilding(thing);
        }
        NoteDistanceToLocalWizard(thing);
      }
    }
  }
  // Every call, falling ones included, settles the building's height onto the terrain.
  thing->array_0x4C_76.z =
      static_cast<uint16_t>(TerrainHeightAt(thing->array_0x4C_76.x, thing->array_0x4C_76.y));
}

void CollapseFootprintObject(Thing* thing) {
  const uint8_t nextShape = UsableNextShape(thing->byte_0x3D_61);
  // A usable next shape replaces the building; otherwise it becomes a ruin.
  if (nextShape != 0) {
    Upgrade(thing, nextShape);
  } else {
    Ruin(thing);
  }
}
