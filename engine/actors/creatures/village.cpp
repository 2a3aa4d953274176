// The village creatures. A builder wanders, chooses the nearest building, walks to it and
// tries its four sides for a new building; once it has built it lives like a townie.
// Townies and villagers wander until a house with room is near and walk in. All three flee
// when hurt. Also the site test of a new castle, which weighs the same buildings.
#include "engine/actors/creatures/village.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/footprint_shapes.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/world.h"

namespace {

constexpr uint8_t kBuilderBase = 96;
constexpr uint8_t kTownieBase = 104;
constexpr uint8_t kVillagerBase = 112;
constexpr uint8_t kBuilderKind = 12;
constexpr uint8_t kBuildState = kBuilderBase + kIdle;
constexpr uint8_t kBuilderRoamState = kBuilderBase + kRoam;
constexpr uint8_t kWalkToBuildingState = kBuilderBase + kAttack;
constexpr uint8_t kChooseBuildingState = kBuilderBase + kFollow;
constexpr uint8_t kTownieState = kTownieBase + kRoam;
constexpr uint8_t kBuildingModel = 45;
constexpr uint8_t kRisingBuildingState = 51;
constexpr uint8_t kCastleModel = 2;
constexpr uint8_t kSiteBlockerModel = 67;
constexpr uint32_t kBuildingReach = 2560;
constexpr uint32_t kDoorReach = 2048;
constexpr int kSideSpacing = 256;
constexpr int kSideShift = 1280;
constexpr int kSlopeLimit = 16;
constexpr int kFirstDesign = 17;
constexpr int kDesignTries = 77;
constexpr int kCastleClearance = 2560;
constexpr uint8_t kTerrainClosed = 0x08;

bool IsBuilding(const Thing& thing) {
  return thing.type_0x3F_63 == 10 && thing.subtype_0x40_64 == kBuildingModel;
}

// Byte 2 of a design's parameters.
uint8_t DesignFlags(unsigned design) {
  // mend: a design number of 76 or more (a damaged save) read past the 76 records.
  return design < kFootprintShapes ? BuildingParameterTable[4 * design + 2] : 0;
}

int AbsoluteDelta(uint16_t a, uint16_t b) { return std::abs(static_cast<int16_t>(a - b)); }

// Whether `at` lies within the thing's half widths widened by (wx, wy).
bool WithinWidened(const Thing& thing, const Axis3D& at, int wx, int wy) {
  return AbsoluteDelta(at.x, thing.array_0x4C_76.x) <=
             static_cast<int16_t>(thing.array_0x52_82.pitch) + wx &&
         AbsoluteDelta(at.y, thing.array_0x4C_76.y) <=
             static_cast<int16_t>(thing.array_0x52_82.roll) + wy;
}

// Whether a building, a castle or (with `blockers`) a site blocker of the mixed list lies
// within its half widths widened by (wx, wy) of `at`.
bool NearBuildingOrCastle(const Axis3D& at, int wx, int wy, bool blockers) {
  bool near = false;
  const auto test = [&](Thing* thing, uint8_t thingClass, uint8_t model) {
    near = near || (thing->type_0x3F_63 == thingClass && thing->subtype_0x40_64 == model &&
                    WithinWidened(*thing, at, wx, wy));
  };
  ForEachInList(TurnThingLists[kTurnListBuildings],
                [&](Thing* thing) { test(thing, 10, kBuildingModel); });
  ForEachInList(TurnThingLists[kTurnListLivingPlayers],
                [&](Thing* thing) { test(thing, 3, kCastleModel); });
  if (blockers) {
    ForEachInList(TurnThingLists[kTurnListMarkers],
                  [&](Thing* thing) { test(thing, 10, kSiteBlockerModel); });
  }
  return near;
}

// The wizard who hurts a village creature is marked for a while.
void MarkWizardAttacker(const Thing& creature) {
  const Thing& attacker = ThingAtIndex(creature.word_0x26_38);
  WizardRecord* record = WizardRecordOf(&attacker);
  if (IsWizardThing(attacker) && record != nullptr) {
    record->word_0x248_584 = 200;
  }
}

// The damage check of the village creatures: true when it killed the creature or sent it
// fleeing from its attacker, which ends the procedure's own step.
bool Frightened(Thing& creature, uint8_t base) {
  const DamageOutcome outcome = CreatureTakeDamage(creature, base);
  if (outcome == DamageOutcome::Hurt) {
    MarkWizardAttacker(creature);
    SetSubstate(creature, base, kFlee);
  }
  return outcome != DamageOutcome::None;
}

// A village creature that flees runs.
void RunWhenFleeing(Thing& creature, uint8_t base) {
  if (creature.byte_0x45_69 == base + kFlee) {
    creature.word_0x82_130 = creature.word_0x84_132;
  }
}

void BackToRoaming(Thing& builder, int32_t timer) {
  SetKindTimer(builder, timer);
  builder.byte_0x45_69 = kBuilderRoamState;
  builder.word_0x96_150 = 0;
}

// While a builder that has built is still about, no other builder builds.
bool AnyBuilderHasBuilt() {
  bool built = false;
  ForEachInList(CreatureKindLists[kBuilderKind],
                [&](Thing* builder) { built = built || builder->byte_0x3D_61 != 0; });
  return built;
}

// The place beside the building on side `side` (1 east, 2 west, 3 south, 4 north of it) for
// a new building of half extents (sx, sy), shifted by up to two cells at random.
void PlaceBeside(Axis3D& place, const Thing& building, int side, int sx, int sy, uint16_t r1,
                 uint16_t r2) {
  const int shiftX = (r1 % 3) * kSideSpacing;
  const int shiftY = (r2 % 3) * kSideSpacing;
  const int awayX = shiftX + static_cast<int16_t>(building.array_0x52_82.pitch) + sx + 256;
  const int awayY = shiftY + static_cast<int16_t>(building.array_0x52_82.roll) + sy + 256;
  int dx = 0, dy = 0;
  switch (side) {
    case 1:
      dx = awayX;
      dy = shiftY - kSideShift;
      break;
    case 2:
      dx = -awayX;
      dy = shiftY - kSideShift;
      break;
    case 3:
      dx = shiftX - kSideShift;
      dy = awayY;
      break;
    case 4:
      dx = shiftX - kSideShift;
      dy = -awayY;
      break;
    default:
      break;  // a timer from a damaged save: the building's own place, which is taken
  }
  place.x = static_cast<uint16_t>(place.x + dx);
  place.y = static_cast<uint16_t>(place.y + dy);
}

// The house nearest the creature (squared horizontal distance); null when there is none.
Thing* NearestHouse(const Thing& creature) {
  Thing* nearest = nullptr;
  uint32_t nearestDistance = 0;
  ForEachInList(TurnThingLists[kTurnListBuildings], [&](Thing* building) {
    if (!IsBuilding(*building) || !(DesignFlags(building->byte_0x46_70) & kDesignHouse)) {
      return;
    }
    const uint32_t distance = HorizontalDistanceSquared(creature, *building);
    if (nearest == nullptr || distance < nearestDistance) {
      nearest = building;
      nearestDistance = distance;
    }
  });
  return nearest;
}

// The townie's and the villager's step: walk to the chosen house and in, or wander and
// choose the nearest house.
void SeekHouse(Thing& creature, uint8_t base) {
  CreatureMoveStep(creature);
  if (!ThinkTurn(creature)) {
    return;
  }
  if (creature.word_0x96_150 == 0) {
    RandomTurn(creature);
    if (Thing* house = NearestHouse(creature)) {
      creature.word_0x96_150 = static_cast<uint16_t>(ThingIndex(house));
      creature.word_0x82_130 = static_cast<uint16_t>(creature.word_0x86_134 + 12);
    }
    return;
  }
  Thing& house = ThingAtIndex(creature.word_0x96_150);
  if (IsBuilding(house)) {
    if (Distance3D(creature.array_0x4C_76, house.array_0x4C_76) > kDoorReach) {
      creature.word_0x20_32 = DirectionTo(creature, house);
      return;
    }
    if (static_cast<int16_t>(house.word_0x84_132) > static_cast<int32_t>(house.dword_0x10_16)) {
      // In it goes: the die state removes a creature whose timer runs, releasing nothing.
      ++house.dword_0x10_16;
      SetKindTimer(creature, 1);
      SetSubstate(creature, base, kDie);
      return;
    }
  }
  creature.word_0x96_150 = 0;
  creature.word_0x82_130 = creature.word_0x86_134;
}

void HouseDwellerUpdate(Thing& creature, uint8_t base) {
  if (!Frightened(creature, base)) {
    SeekHouse(creature, base);
  }
  RunWhenFleeing(creature, base);
}

}  // namespace

uint8_t PickBuildingDesign() {
  D41A0_0.dword_0x8 = D41A0_0.dword_0x8 * 9377 + 9439;
  unsigned design = D41A0_0.dword_0x8 % 60 + kFirstDesign;
  for (int attempt = 0; attempt < kDesignTries; ++attempt) {
    // mend: a first pick of 76 tested the record past the 76 designs; it wraps to 17 first,
    // as every later step does.
    if (design >= kFootprintShapes) {
      design = kFirstDesign;
    }
    if (DesignFlags(design) & kDesignBuildersPutUp) {
      return static_cast<uint8_t>(design);
    }
    ++design;
  }
  return kFirstDesign;
}

bool CellSlopeCheck(const Axis3D& at, int w, int h, int limit) {
  const int cx = at.x >> 8;
  const int cy = at.y >> 8;
  int x0 = cx - w / 2;
  const int y0 = cy - h / 2;
  // The corners lie on the cells of one parity, as footprints are laid.
  if ((x0 + y0) & 1) {
    ++x0;
  }
  const auto height = [](int x, int y) { return MapHeightPlane[((y & 255) << 8) | (x & 255)]; };
  const int corners[] = {height(x0, y0), height(x0 + w, y0), height(x0 + w, y0 + h),
                         height(x0, y0 + h)};
  const auto [lowest, highest] = std::minmax_element(std::begin(corners), std::end(corners));
  return *highest - *lowest < limit;
}

void BuilderRoam(Thing* thing) {
  Thing& builder = *thing;
  builder.byte_0x3D_61 = 0;
  if (!Frightened(builder, kBuilderBase)) {
    CreatureMoveStep(builder);
    if (ThinkTurn(builder)) {
      RandomTurn(builder);
      const int32_t turns = KindTimer(builder);
      SetKindTimer(builder, turns - 1);
      if (turns == 0) {
        SetKindTimer(builder, 1);
        builder.byte_0x45_69 = kChooseBuildingState;
      }
    }
  }
  RunWhenFleeing(builder, kBuilderBase);
}

void BuilderFollow(Thing* thing) {
  Thing& builder = *thing;
  if (!Frightened(builder, kBuilderBase)) {
    Thing* nearest = nullptr;
    uint32_t nearestDistance = 0;
    ForEachInList(TurnThingLists[kTurnListBuildings], [&](Thing* building) {
      if (!IsBuilding(*building)) {
        return;
      }
      const uint32_t distance = Distance3D(builder.array_0x4C_76, building->array_0x4C_76);
      if (distance != 0 && (nearest == nullptr || distance < nearestDistance)) {
        nearest = building;
        nearestDistance = distance;
      }
    });
    if (nearest != nullptr) {
      builder.word_0x96_150 = static_cast<uint16_t>(ThingIndex(nearest));
      SetKindTimer(builder, 10);
      builder.byte_0x45_69 = kWalkToBuildingState;
    } else {
      SetKindTimer(builder, 5);
      builder.byte_0x45_69 = kBuilderRoamState;
    }
  }
  RunWhenFleeing(builder, kBuilderBase);
}

void BuilderAttack(Thing* thing) {
  Thing& builder = *thing;
  if (!Frightened(builder, kBuilderBase)) {
    CreatureMoveStep(builder);
    // Two turns of each think interval.
    if (builder.byte_0x3E_62 % TypeOf(builder).thinkInterval / 2 == 0) {
      const Thing& building = ThingAtIndex(builder.word_0x96_150);
      const int32_t turns = KindTimer(builder);
      SetKindTimer(builder, turns - 1);
      if (turns == 0 || building.type_0x3F_63 == 0) {
        SetKindTimer(builder, 5);
        builder.byte_0x45_69 = kBuilderRoamState;
      }
      builder.word_0x20_32 = DirectionTo(builder, building);
      if (Distance3D(builder.array_0x4C_76, building.array_0x4C_76) < kBuildingReach) {
        builder.byte_0x45_69 = kBuildState;
        SetKindTimer(builder, 0);
      }
    }
  }
  RunWhenFleeing(builder, kBuilderBase);
}

void BuilderUpdate(Thing* thing) {
  Thing& builder = *thing;
  const Thing& building = ThingAtIndex(builder.word_0x96_150);
  if (building.type_0x3F_63 == 0 || building.subtype_0x40_64 != kBuildingModel) {
    BackToRoaming(builder, 5);
    return;
  }
  Axis3D& place = SpawnPosition;
  place = building.array_0x4C_76;
  // One side a turn, in the order the timer counts them.
  const int32_t side = KindTimer(builder);
  SetKindTimer(builder, side + 1);
  if (side >= 4) {
    BackToRoaming(builder, 1);
    return;
  }
  const uint8_t design = PickBuildingDesign();
  const FootprintShape shape = FootprintShapeAt(design);
  const int sx = (shape.width + 6) * 128;
  const int sy = (shape.height + 6) * 128;
  const uint16_t r1 = StepCreatureRandom(builder);
  const uint16_t r2 = StepCreatureRandom(builder);
  PlaceBeside(place, building, side + 1, sx, sy, r1, r2);
  if (OnWaterCell(place)) {
    BackToRoaming(builder, 2);
    return;
  }
  if (!CellSlopeCheck(place, sx / 256, sy / 256, kSlopeLimit) ||
      NearBuildingOrCastle(place, sx, sy, true) || AnyBuilderHasBuilt()) {
    return;  // the next turn tries the next side
  }
  Axis3D at = place;
  if (Thing* newBuilding = CreateFromCreationRow(10, kBuildingModel, at)) {
    CreatureSound(builder, 10);
    PlaceFootprintObject(newBuilding, design);
    newBuilding->byte_0x45_69 = kRisingBuildingState;
  }
  // kept: a builder whose building could not be made counts as having built all the same.
  builder.byte_0x3D_61 = 1;
  builder.byte_0x45_69 = kTownieState;
  builder.word_0x96_150 = 0;
}

void TownieUpdate(Thing* thing) { HouseDwellerUpdate(*thing, kTownieBase); }

void VillagerUpdate(Thing* thing) { HouseDwellerUpdate(*thing, kVillagerBase); }

bool CastleSiteIsClear(uint16_t x, uint16_t y) {
  const Axis3D at{x, y, 0};
  if (NearBuildingOrCastle(at, kCastleClearance, kCastleClearance, false)) {
    return false;
  }
  const int cx = x >> 8;
  const int cy = y >> 8;
  for (int row = cy - 8; row < cy; ++row) {
    for (int column = cx - 8; column < cx; ++column) {
      const uint8_t terrain = MapTerrainPlane[((row & 255) << 8) | (column & 255)];
      if ((terrain & kTerrainBuiltOn) || (CaveLevel != 0 && (terrain & kTerrainClosed))) {
        return false;
      }
    }
  }
  return true;
}
