// Class-2 scenery: trees that burn, stones and the stone circle, cave scenery that breaks,
// and barrels and vases that are thrown about by hits and smash. Scenery on water becomes
// a splash.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_cells.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/collisions.h"
#include "engine/world/create_thing.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_motion.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"

namespace {

// Cleared when a tree catches fire, when cave scenery breaks, and by ThrownObjectUpdate on a
// thrown object's first turn; this file never sets it.
constexpr uint32_t kStopsOthers = 0x8;       // flag byte 0 bit 3
// StoneCircleState sets it on each living wizard inside the circle's box; nothing in this file
// clears it.
constexpr uint32_t kInStoneCircle = 0x1000;  // a wizard's flag bit 12
constexpr int kMaxPlayers = 8;
constexpr uint8_t kTreeBurning = 1, kTreeBurnt = 2, kCaveSceneryBroken = 19;
// A burning tree loses one life a turn and is marked burnt once its life is under 60; from the 130
// that SetAlight gives on a seed remainder of 0, that takes 71 turns.
constexpr int32_t kBurntBelow = 60;
// Each turn a thrown object's vertical speed word_0x2C_44 drops by 24 and is clamped to ±192; the
// same 192 caps the base of a bounce.
constexpr int kFallStep = 24;
constexpr int kFallLimit = 192;
// A cell is steep when its corner heights, summed by row or by column, differ by more than this.
constexpr int kSteepness = 20;

// Reads a 16-bit field as signed, so 0xFFF0 gives -16; heights and speeds go through it before
// they are compared or added.
int16_t Signed(uint16_t value) { return static_cast<int16_t>(value); }

// Standing scenery is set to the terrain height under it every turn, so reshaped ground carries it
// along.
void KeepToGround(Thing* thing) {
  Axis3D& at = thing->array_0x4C_76;
  at.z = static_cast<uint16_t>(TerrainHeightAt(at.x, at.y));
}

// On a water cell the thing becomes a splash that carries its owner.
void SplashTest(Thing* thing) {
  Axis3D at = thing->array_0x4C_76;
  if (CellTileMoveMask(MapTilePlane[PositionCell(at)]) != 1) {
    return;
  }
  // The thing is marked dead whether or not the creation row gave a splash.
  if (Thing* splash = CreateFromCreationRow(10, 5, at)) {
    splash->word_0x1A_26 = thing->word_0x1A_26;
  }
  MarkThingDead(thing);
}

void Puff(Thing* thing) {
  Axis3D at = thing->array_0x4C_76;
  // The created thing is not kept, and a failed creation is ignored.
  CreateFromCreationRow(10, 13, at);
}

// A hit of this turn: its damage, and the slot cleared.
bool TakeHit(Thing* thing, int32_t& damage) {
  ThingInteractionSlots& slots = thing->str_0x5E_94;
  // A non-zero word_0x62_98 marks a hit; the callers apply dword_0x5E_94 and then zero
  // word_0x62_98 themselves.
  if (slots.word_0x62_98 == 0) {
    return false;
  }
  damage = static_cast<int32_t>(slots.dword_0x5E_94);
  return true;
}

void SetAlight(Thing* tree) {
  // word_0x62_98 still holds the hitter's index here, because TreeStandingState clears it only
  // after SetAlight returns.
  const Thing& attacker = ThingAtIndex(tree->str_0x5E_94.word_0x62_98);
  Axis3D at = tree->array_0x4C_76;
  Thing* fire = CreateFromCreationRow(10, 6, at);
  if (fire == nullptr) {
    return;  // kept: the tree stands on with its life below 0
  }
  fire->word_0x1A_26 = attacker.word_0x1A_26;
  // Three quarters of the tree's signed fov: 200 gives 150.
  fire->word_0x2C_44 = static_cast<uint16_t>(Signed(tree->array_0x52_82.fov) * 3 / 4);
  const int z = tree->array_0x4C_76.z;
  // The fire sits 128 below the tree but never under 0: z 300 gives 172, and z 100 gives 0.
  fire->array_0x4C_76.z = static_cast<uint16_t>(z <= 128 ? 0 : z - 128);
  // The tree and the fire get the same life, drawn once from the tree's seed.
  const int32_t life = StepThingSeed(tree) % 60 + 130;
  fire->dword_0x8 = life;
  tree->dword_0x8 = life;
  // The tree stops blocking others and is relinked into its cell at a copy of its own unchanged
  // position.
  tree->struct_byte_0xc_12_15 &= ~kStopsOthers;
  tree->byte_0x45_69 = kTreeBurning;
  const Axis3D place = tree->array_0x4C_76;
  UnlinkThingFromCell(tree);
  LinkThingToCell(tree, &place);
}

// The probe of the eight around the scratch point with the lowest ground, on steep ground.
void SlideDownhill(const Thing* thing, Axis3D& scratch) {
  const int cell = PositionCell(scratch);
  const int h00 = MapHeightPlane[cell], h10 = MapHeightPlane[CellStep(cell, 1, 0)];
  const int h01 = MapHeightPlane[CellStep(cell, 0, 1)];
  const int h11 = MapHeightPlane[CellStep(cell, 1, 1)];
  // Corners of 100 and 100 on one row and 70 and 70 on the next give 60 against 0, so the cell is
  // steep. A flat or gently sloped cell leaves the point unchanged.
  const int steepness = std::max(std::abs(h10 + h00 - h11 - h01), std::abs(h00 + h01 - h11 - h10));
  if (steepness <= kSteepness) {
    return;
  }
  Axis3D lowest = scratch;
  int lowestGround = 0;
  for (int probe = 0; probe < 8; ++probe) {
    // The probes point in eight directions 256 angle units apart, starting at the heading
    // word_0x1C_28, each 64 units out. On a tie the earlier probe is kept.
    const Axis3D at = StepAlong(scratch, thing->word_0x1C_28 + 256 * probe, 64);
    const int ground = TerrainHeightAt(at.x, at.y);
    if (probe == 0 || ground < lowestGround) {
      lowest = at;
      lowestGround = ground;
    }
  }
  // Only x and y move; the fall code sets z.
  scratch.x = lowest.x;
  scratch.y = lowest.y;
}

// A hit on landed ground throws the thing up again.
void Bounce(Thing* thing, int32_t damage) {
  // Damage up to 7 gives a base of 2; higher damage gives a quarter of it, at most 192. A random
  // share below the base is then added, so damage 40 gives 10 to 19.
  int r = std::min(damage > 7 ? damage / 4 : 2, kFallLimit);
  r += StepThingSeed(thing) % r;
  thing->word_0x2C_44 = static_cast<uint16_t>(r);
  // r is at least 2, so r / 2 is never 0; the drift lasts 1 to r / 2 turns along a random heading.
  thing->word_0x82_130 = static_cast<uint16_t>(StepThingSeed(thing) % (r / 2) + 1);
  thing->word_0x1C_28 = StepThingSeed(thing) & kAngleMask;
  // z rises by r at once, lifting the thing clear of the ground it landed on.
  thing->array_0x4C_76.z = static_cast<uint16_t>(thing->array_0x4C_76.z + r);
}

void ThrownObjectUpdate(Thing* thing) {
  if (thing->struct_byte_0xc_12_15 & kStopsOthers) {
    // kept: solid only on its first turn.
    thing->struct_byte_0xc_12_15 &= ~kStopsOthers;
    return;
  }
  // In the air the thing moves word_0x82_130 units along its heading, a distance that shrinks by
  // one each turn. On the ground the drift stops and steep ground slides it.
  Axis3D scratch = thing->array_0x4C_76;
  if (TerrainHeightAt(scratch.x, scratch.y) < Signed(scratch.z)) {
    if (thing->word_0x82_130 != 0) {
      scratch = StepAlong(scratch, thing->word_0x1C_28, thing->word_0x82_130);
    }
  } else {
    thing->word_0x82_130 = 0;
    SlideDownhill(thing, scratch);
  }
  MoveThingTo(thing, scratch);
  if (thing->word_0x82_130 != 0) {
    --thing->word_0x82_130;
  }
  // The old speed moves z this turn and the stored speed drops by 24: vz 10 raises z by 10 and
  // leaves -14.
  const int vz = Signed(thing->word_0x2C_44);
  thing->word_0x2C_44 = static_cast<uint16_t>(std::clamp(vz - kFallStep, -kFallLimit, kFallLimit));
  Axis3D& at = thing->array_0x4C_76;
  int z = Signed(at.z) + vz;
  const int ground = TerrainHeightAt(at.x, at.y);
  // Touching the ground counts as landed, and z is then held at ground height.
  const bool landed = ground >= z;
  if (landed) {
    z = ground;
  }
  at.z = static_cast<uint16_t>(z);
  int32_t damage = 0;
  if (TakeHit(thing, damage)) {
    // Only a hit on the ground throws the thing up; a hit in the air just costs life.
    if (landed) {
      Bounce(thing, damage);
    }
    thing->dword_0x8 = WrappingAdd(thing->dword_0x8, -damage);
    thing->str_0x5E_94.word_0x62_98 = 0;
  }
  // Below 0 life the thing puffs and dies. A surviving object is checked for water only when
  // landed, so one in the air never splashes.
  if (thing->dword_0x8 < 0) {
    Puff(thing);
    MarkThingDead(thing);
  } else if (landed) {
    SplashTest(thing);
  }
}

void StandExpendable(Thing* thing) {
  // Stones and standing objects take no hits here; they are only flagged kThingExpendable and kept
  // to the ground.
  thing->struct_byte_0xc_12_15 |= kThingExpendable;
  KeepToGround(thing);
}

}  // namespace

void TreeStandingState_245E20(Thing* tree) {
  tree->struct_byte_0xc_12_15 |= kThingExpendable;
  int32_t damage = 0;
  if (TakeHit(tree, damage)) {
    tree->dword_0x8 = WrappingAdd(tree->dword_0x8, -damage);
    // Life below 0 sets the tree alight.
    if (tree->dword_0x8 < 0) {
      SetAlight(tree);
    }
    tree->str_0x5E_94.word_0x62_98 = 0;
  }
  KeepToGround(tree);
  SplashTest(tree);
}

void TreeBurningState_245F60(Thing* tree) {
  tree->dword_0x8 = WrappingAdd(tree->dword_0x8, -1);
  if (tree->dword_0x8 < kBurntBelow) {
    tree->byte_0x45_69 = kTreeBurnt;
    // Only models 83 and 84 change animation, to 226 and 227 in that order; this repeats on every
    // turn this state runs with life under 60.
    if (tree->word_0x5A_90 == 83 || tree->word_0x5A_90 == 84) {
      SetThingAnimation(*tree, tree->word_0x5A_90 == 83 ? 226 : 227);
    }
  }
  KeepToGround(tree);
  SplashTest(tree);
}

void TreeBurntState_245FF0(Thing* tree) {
  KeepToGround(tree);
  SplashTest(tree);
}

void StandingObjectState_246040(Thing* thing) { StandExpendable(thing); }
void StandingStoneState_246110(Thing* thing) { StandExpendable(thing); }

void StoneCircleState_246080(Thing* circle) {
  // mend: the player count comes from saves too; more than eight read past the records.
  const int players = std::clamp<int>(D41A0_0.NumberOfPlayers_0xe, 0, kMaxPlayers);
  // Each wizard inside the circle's box with life 0 or more gets kInStoneCircle; a player with no
  // followed thing is skipped.
  for (int slot = 0; slot < players; ++slot) {
    Thing* wizard = FollowedThing(D41A0_0.array_0x2BDE[slot].playerIndex_0x00a_2BE4_11240);
    if (wizard != nullptr && wizard->dword_0x8 >= 0 && BoxesOverlap(wizard, circle)) {
      wizard->struct_byte_0xc_12_15 |= kInStoneCircle;
    }
  }
  KeepToGround(circle);
}

void CaveSceneryState_2461B0(Thing* thing) {
  thing->struct_byte_0xc_12_15 |= kThingExpendable;
  int32_t damage = 0;
  if (TakeHit(thing, damage)) {
    thing->dword_0x8 = WrappingAdd(thing->dword_0x8, -damage);
    if (thing->dword_0x8 < 0) {
      // The stored damage is zeroed as the scenery breaks; its animation becomes word_0x5A_90 + 4,
      // and a puff marks the break.
      thing->str_0x5E_94.dword_0x5E_94 = 0;
      thing->byte_0x45_69 = kCaveSceneryBroken;
      thing->struct_byte_0xc_12_15 &= ~kStopsOthers;
      SetThingAnimation(*thing, static_cast<uint16_t>(thing->word_0x5A_90 + 4));
      Puff(thing);
    }
    thing->str_0x5E_94.word_0x62_98 = 0;
  }
  KeepToGround(thing);
  SplashTest(thing);
}

void CaveSceneryBrokenState_246240(Thing* thing) {
  KeepToGround(thing);
  SplashTest(thing);
}

// Barrels and vases share the same thrown-object update.
void BarrelState_2462A0(Thing* thing) { ThrownObjectUpdate(thing); }
void VaseState_246280(Thing* thing) { ThrownObjectUpdate(thing); }
