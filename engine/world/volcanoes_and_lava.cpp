// Effects that reshape open ground with fire: falling debris and its scatter, the volcano
// with its crater and the vent that erupts after it, lava balls that set fires, the lava
// walker and trail that leave sinking pits, the one-shot crater and the random-event blast.
#include <algorithm>
#include <cstdint>

#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_cells.h"
#include "engine/shell/core/map_planes.h"
#include "engine/world/collisions.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/ring_scan.h"
#include "engine/world/terrain_effects.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"

namespace {

constexpr uint32_t kHidden = 0x1;
// Set on debris spawned by a scatter spawner.
constexpr uint32_t kMadeByEffect = 0x80;
// The low three bits of MapTerrainPlane hold the terrain kind; StartDebris never digs on kind 1.
constexpr uint8_t kTerrainKindMask = 0x07;

constexpr int16_t kSoundRumble = 3;
constexpr int16_t kSoundQuake = 10;
constexpr int16_t kSoundGuardianVolcano = 63;

// State numbers passed to SpawnEffect.
constexpr unsigned kDebrisState = 0;
constexpr unsigned kSplashState = 5;
constexpr unsigned kFireState = 6;
constexpr unsigned kSinkingPitState = 11;
constexpr unsigned kCloudState = 14;
constexpr unsigned kLavaBallState = 16;
constexpr unsigned kFireRingState = 17;
constexpr unsigned kVentState = 18;
constexpr unsigned kBurstState = 19;
constexpr unsigned kEventPuffState = 87;
constexpr unsigned kFountainState = 91;
// Model number of the class-10 fire things that FireNear looks for.
constexpr uint8_t kFireModel = 6;

int CellAt(int x, int y) { return CellIndex(x, y); }

// --- Debris ---

uint8_t DebrisTerrainCode(uint8_t tile) {
  // Tiles 10, 11 and 26 take a painted feature code from debris; 0 means the tile takes none.
  switch (tile) {
    case 10:
      return 21;
    case 11:
      return 22;
    case 26:
      return 20;
    default:
      return 0;
  }
}

void StartDebris(Thing* debris, int ground) {
  // The area effect is applied when the debris starts, unless kEffectNoDamageScan is set.
  if (!(debris->struct_byte_0xc_12_15 & kEffectNoDamageScan)) {
    ApplyAreaEffect(debris, 0, debris->word_0x2A_42);
  }
  const GridPoint point = NearestGridPoint(debris);
  const int cell = CellAt(point.x, point.y);
  const uint8_t tile = MapTilePlane[cell];
  if (const uint8_t code = DebrisTerrainCode(tile)) {
    // The paint direction is bits 16 to 23 of the flag word.
    const int direction = (debris->struct_byte_0xc_12_15 >> 16) & 0xFF;
    PaintFeatureTile(direction, cell, code, 0);
  } else if ((tile < 6 || tile > 34) && (MapTerrainPlane[cell] & kTerrainKindMask) != 1 &&
             debris->array_0x4C_76.z - ground <= 128 && !OverOpenWater(debris)) {
    // Tiles below 6 or above 34 are dug 0 to 6 down around the debris, but only off terrain kind
    // 1, within 128 above the ground and not over open water.
    const uint16_t seed = StepThingSeed(debris);
    AdjustHeightsAroundThing(debris, 0, static_cast<int16_t>(-(seed % 7)), true);
  }
  FirstEffectTurn(debris);
  // The fall step is a signed value from -32 to 32, which UpdateDebris adds to the height each
  // turn while the debris is above ground.
  debris->word_0x2C_44 = static_cast<uint16_t>(StepThingSeed(debris) % 65 - 32);
  RequestThingSound(IndexOfThing(debris), -1, kSoundRumble);
}

// --- Volcano ---

constexpr uint8_t kVolcanoStart = 0;
// The rising state lasts until the volcano's life runs out; the crater state then shapes the top
// in one turn and kills the volcano.
constexpr uint8_t kVolcanoRising = 1;
constexpr uint8_t kVolcanoCrater = 2;
constexpr uint16_t kVolcanoBoxHeight = 0x4000;
constexpr int kCentreHeightBelowTop = 40;
constexpr int kCraterBelowTop = 24;
// All measured below the peak (base + amplitude): the centre cells rise to 40 under it when the
// eruption starts, the crater is cut flat 24 under it, and the crater's centre sits 16 lower
// still.
constexpr int kCraterCentreDepth = 16;

// The radius sits in the box pitch field, the amplitude in word_0x2C_44 and the base height in the
// position's z, all written by StartVolcano.
int VolcanoRadius(const Thing* volcano) { return AsSigned(volcano->array_0x52_82.pitch); }
int Amplitude(const Thing* volcano) { return AsSigned(volcano->word_0x2C_44); }
int Base(const Thing* volcano) { return volcano->array_0x4C_76.z; }

// The cells (cx - R/256 + i, cy - R/256 + j), i, j < R/128.
template <typename Visit>
void ForEachVolcanoCell(const Thing* volcano, Visit visit) {
  // Size 5 gives radius 1280, a side of 10 cells and a first offset of 5, so x runs from cx - 5 to
  // cx + 4.
  const GridPoint centre = NearestGridPoint(volcano);
  const int radius = VolcanoRadius(volcano);
  const int side = radius / 128, first = radius / 256;
  for (int j = 0; j < side; ++j) {
    for (int i = 0; i < side; ++i) {
      visit(centre.x - first + i, centre.y - first + j);
    }
  }
}

uint32_t CornerDistance(const Thing* thing, int x, int y) {
  // Distance from the thing to the corner of cell (x, y); cells are 256 units across.
  return EffectDistance(x * 256 - thing->array_0x4C_76.x, y * 256 - thing->array_0x4C_76.y);
}

void SetCentreCells(const Thing* volcano, int height) {
  const GridPoint centre = NearestGridPoint(volcano);
  // The four cells that share the nearest grid point get the height and the brightest shade.
  for (const auto& [dx, dy] : {std::pair{-1, -1}, {0, -1}, {-1, 0}, {0, 0}}) {
    const int cell = CellAt(centre.x + dx, centre.y + dy);
    MapHeightPlane[cell] = static_cast<uint8_t>(height);
    MapShadePlane[cell] = BrightestShade();
  }
}

void StartVolcano(Thing* volcano) {
  volcano->array_0x52_82.fov = kVolcanoBoxHeight;
  // The size is the low 16 bits of dword_0x4, made odd: 4 becomes 5, which gives radius 1280 in
  // both pitch and roll.
  const int size = (volcano->dword_0x4 & 0xFFFF) | 1;
  // kept: the radius is stored in the i16 box, so sizes of 128 and up read back negative.
  volcano->array_0x52_82.pitch = volcano->array_0x52_82.roll = static_cast<uint16_t>(size << 8);
  const GridPoint centre = NearestGridPoint(volcano);
  // The base is the lowest height on the border of the square around the centre. The amplitude is
  // 2 * size + 100, capped so the peak stays at or below 255: size 5 over base 60 gives min(110,
  // 195) = 110.
  const int base =
      RectBorderMin(centre.x - size, centre.y - size, 2 * size, 2 * size, MapHeightPlane);
  volcano->array_0x4C_76.z = static_cast<uint16_t>(base);
  volcano->word_0x2C_44 = static_cast<uint16_t>(std::min(2 * size + 100, 255 - base));
  volcano->byte_0x46_70 = kVolcanoRising;
}

void RaiseVolcanoCell(const Thing* volcano, int x, int y, int32_t life) {
  const int radius = VolcanoRadius(volcano), base = Base(volcano);
  const int cell = CellAt(x, y);
  const int distance = static_cast<int>(CornerDistance(volcano, x, y));
  if (distance < radius) {
    // Inside the radius the target is the base plus the raised-cosine profile at the cell's corner
    // distance. A lower cell closes the gap by gap / life, so it lands on the target when life is
    // 1; height 60, target 170 and life 10 give 71. Higher cells are kept.
    const int target = base + RaisedCosineProfile(Amplitude(volcano), distance, radius);
    const int height = MapHeightPlane[cell];
    const int raised = height < target ? height + (target - height) / life : height;
    // Cells near the middle are passed with the rock flag set. For radius 1280, (5 * 128 - 769) &
    // ~0xFF is -256, so the limit is 1280 + 256 - 512 = 1024.
    const bool rock = distance <= radius - ((((radius >> 8) * 128 - 769)) & ~0xFF) - 512;
    SetCellHeight(x, y, static_cast<int16_t>(raised), rock, true);
    // In a cave the ceiling rises the same way toward 64 above the new height, at most 254.
    if (IsCave()) {
      const int limit = std::min(raised + 64, 254);
      const int ceiling = MapLimitPlane[cell];
      if (ceiling < limit) {
        MapLimitPlane[cell] = static_cast<uint8_t>(ceiling + (limit - ceiling) / life);
      }
    }
  }
  // In a cave every visited cell is rechecked for closing, even outside the radius.
  if (IsCave()) {
    MarkCellClosedByHeight(cell);
  }
}

void StartEruption(Thing* volcano) {
  // The vent, or the fountain when D41A0_0.byte_0x36E03 is set, is spawned on the terrain under
  // the volcano's centre and owned by the volcano's owner.
  SetCentreCells(volcano, Base(volcano) + Amplitude(volcano) - kCentreHeightBelowTop);
  const Axis3D& at = volcano->array_0x4C_76;
  SpawnPosition = {at.x, at.y, static_cast<uint16_t>(TerrainHeightAt(at.x, at.y))};
  SpawnEffect(D41A0_0.byte_0x36E03 ? kFountainState : kVentState, SpawnPosition,
              volcano->word_0x1A_26);
}

void RiseVolcano(Thing* volcano) {
  // Life counts down first; once it is below 1 the state moves to the crater, and no cells are
  // raised that turn.
  volcano->dword_0x8 = WrappingAdd(volcano->dword_0x8, -1);
  const int32_t life = volcano->dword_0x8;
  if (life < 1) {
    volcano->byte_0x46_70 = kVolcanoCrater;
    return;
  }
  ForEachVolcanoCell(volcano, [&](int x, int y) { RaiseVolcanoCell(volcano, x, y, life); });
  const uint16_t self = IndexOfThing(volcano);
  // Damage, with castles marked, is credited as kind-18 experience only while byte_0x36E03 is
  // clear.
  if (!D41A0_0.byte_0x36E03) {
    AwardEffectExperience(volcano->word_0x1A_26, 18,
                          ApplyDamageMarkCastles(volcano, volcano->word_0x2A_42));
  }
  RequestThingSound(self, -1, kSoundQuake);
  if (D41A0_0.byte_0x36E03 && (volcano->byte_0x3E_62 & 3) == 0) {
    RequestThingSound(self, -1, kSoundGuardianVolcano);
  }
  // The eruption starts once, on the turn life reaches 3, three turns before the crater state is
  // set.
  if (life == 3) {
    StartEruption(volcano);
  }
}

void OpenCrater(Thing* volcano) {
  // Each cell of the square above the crater top is cut down to it and the centre cells go 16
  // lower; the volcano dies in the same turn.
  const int top = Amplitude(volcano) + Base(volcano) - kCraterBelowTop;
  ForEachVolcanoCell(volcano, [&](int x, int y) {
    const int cell = CellAt(x, y);
    if (MapHeightPlane[cell] > top) {
      MapHeightPlane[cell] = static_cast<uint8_t>(top);
    }
  });
  SetCentreCells(volcano, top - kCraterCentreDepth);
  MarkThingDead(volcano);
}

// --- Sinking pit ---

int PitLargestRing(const Thing* pit) { return AsSigned(pit->array_0x52_82.pitch) / 256; }

// Rings first to last, with last capped at the largest ring (box pitch / 256), are each lowered by
// 3 around the nearest grid point.
void LowerRingCells(const Thing* pit, int first, int last) {
  const GridPoint centre = NearestGridPoint(pit);
  ForEachRingOffset(first, std::min(PitLargestRing(pit), last), [&](const RingOffsetEntry& o) {
    AdjustCellHeight(centre.x + o.dx, centre.y + o.dy, -3, false);
  });
}

// --- Lava ball ---

constexpr int kBallSpeedLimit = 80;
// Horizontal speed is held to ±80 per turn, and gravity takes 28 from the vertical speed each
// turn.
constexpr int kBallGravity = 28;
// A fire within 128 of a landing point keeps a lava ball from starting another there.
constexpr int kFireSearch = 128;

bool FireNear(const Axis3D& at) {
  // The 2 by 2 cells cover the square 128 either side of the point: x = 4688 gives (4688 - 128) >>
  // 8 = 17, so cells 17 and 18, spanning 4352 to 4863.
  const int firstX = (at.x - kFireSearch) >> 8, firstY = (at.y - kFireSearch) >> 8;
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      if (FindThingInCell(CellAt(firstX + i, firstY + j), [&](Thing* thing) {
            return thing->type_0x3F_63 == 10 && thing->subtype_0x40_64 == kFireModel &&
                   Distance3D(thing->array_0x4C_76, at) < kFireSearch;
          })) {
        return true;
      }
    }
  }
  return false;
}

void SetFireAt(Thing* ball, Axis3D& at) {
  SpawnPosition = at;
  if (Thing* fire = SpawnEffect(kFireState, SpawnPosition, ball->word_0x1A_26)) {
    // The new fire gets a life of 30 and three times its damage, and the ball's effect counter is
    // reset to 0.
    fire->dword_0x8 = 30;
    fire->word_0x2A_42 = static_cast<uint16_t>(fire->word_0x2A_42 * 3);
  }
  SetEffectCounter(ball, 0);
}

// --- Vent ---

constexpr int32_t kVentQuietTurns = 2501;
constexpr int32_t kVentShortCycle = 128;
constexpr int32_t kVentLastTurn = 126;
// Written into the displaced vent's dword_0x10_16 when another vent takes over.
constexpr uint32_t kDisplacedVentCounter = 250;
// Each lava ball turns the vent's heading by 0x500.
constexpr uint16_t kVentTurnPerBall = 0x500;
constexpr uint16_t kVentMissilePitch = static_cast<uint16_t>(-386);
constexpr int kVentMissileReach = 0x600;

bool GroundUnder(const Thing* thing) {
  // The vent counts as grounded only while its height equals the terrain height exactly, so
  // terrain moved under it ends it.
  return thing->array_0x4C_76.z == TerrainHeightAt(thing->array_0x4C_76.x, thing->array_0x4C_76.y);
}

void EndVent(Thing* vent) {
  MarkThingDead(vent);
  // kept: cleared whichever vent erupts now.
  D41A0_0.word_0x31 = 0;
}

// mend: an index of 1,000 or more (a save) named memory past the things; it is no vent.
// kept: index 0 is thing 0 and takes the write.
void TakeOverEruption(Thing* vent) {
  // D41A0_0.word_0x31 names the one vent that is erupting. A new eruption writes 250 into the
  // previous vent's dword_0x10_16 and takes its place.
  if (Thing* previous = FollowedThing(D41A0_0.word_0x31)) {
    previous->dword_0x10_16 = kDisplacedVentCounter;
  }
  D41A0_0.word_0x31 = IndexOfThing(vent);
  SpawnPosition = vent->array_0x4C_76;
  // A burst is spawned at the vent; if one is made, it replaces the burst recorded in word_0x33,
  // which is killed.
  if (Thing* burst = SpawnEffect(kBurstState, SpawnPosition, vent->word_0x1A_26)) {
    if (Thing* previous = FollowedThing(D41A0_0.word_0x33)) {
      MarkThingDead(previous);
    }
    D41A0_0.word_0x33 = IndexOfThing(burst);
  }
}

void ThrowFireRingMissile(Thing* vent) {
  SpawnPosition = vent->array_0x4C_76;
  // The ring missile comes from creation row 9, variant 0, with life 1 and kFireRingState in
  // byte_0x44_68. It is aimed 0x600 ahead along the vent's heading, at the terrain height there.
  Thing* missile = CreateFromCreationRow(9, 0, SpawnPosition);
  if (missile == nullptr) {
    return;
  }
  missile->word_0x1A_26 = vent->word_0x1A_26;
  missile->word_0x1E_30 = kVentMissilePitch;
  missile->byte_0x43_67 = 10;
  missile->byte_0x44_68 = kFireRingState;
  missile->dword_0x8 = 1;
  missile->word_0x1C_28 = vent->word_0x1C_28 & kAngleMask;
  Axis3D target = StepAlong(vent->array_0x4C_76, vent->word_0x1C_28, kVentMissileReach);
  target.z = static_cast<uint16_t>(TerrainHeightAt(target.x, target.y));
  missile->axis_0x9A_154x = target;
}

// Returns false when the vent died.
bool Erupt(Thing* vent, int32_t turn) {
  if (!GroundUnder(vent)) {
    EndVent(vent);
    return false;
  }
  if (turn == 0) {
    TakeOverEruption(vent);
  }
  SpawnPosition = vent->array_0x4C_76;
  if (Thing* ball = SpawnEffect(kLavaBallState, SpawnPosition, vent->word_0x1A_26)) {
    // The seed is stepped whether or not a ball was made, so the vent's later rolls follow the
    // same sequence either way.
    ball->word_0x14_20 = StepThingSeed(vent);
  } else {
    StepThingSeed(vent);
  }
  vent->word_0x1C_28 = static_cast<uint16_t>(vent->word_0x1C_28 + kVentTurnPerBall);
  if (turn == 0) {
    ThrowFireRingMissile(vent);
  }
  // The ball from a turn above 126 is the last: the vent dies, but its counter is still advanced.
  if (turn > kVentLastTurn) {
    EndVent(vent);
  }
  SetEffectCounter(vent, turn + 1);
  return true;
}

}  // namespace

void UpdateDebris(Thing* thing) {
  // While the low two bits of dword_0x10_16 are set, the debris waits one turn per decrement until
  // it reaches a multiple of 4; 7 waits three turns.
  if (thing->dword_0x10_16 & 3) {
    thing->dword_0x10_16 -= 1;
    return;
  }
  thing->dword_0x8 = WrappingAdd(thing->dword_0x8, -1);
  // The debris still runs at life -1 and dies when the decrement goes below it, so a starting life
  // of 0 gives one active turn.
  if (thing->dword_0x8 < -1) {
    MarkThingDead(thing);
    return;
  }
  thing->struct_byte_0xc_12_15 &= ~kHidden;
  Axis3D& at = thing->array_0x4C_76;
  const int ground = TerrainHeightAt(at.x, at.y);
  if (!(thing->struct_byte_0xc_12_15 & kEffectStarted)) {
    StartDebris(thing, ground);
  }
  int z = at.z;
  // Only debris above the ground moves by its fall step, and it never ends below the ground.
  if (z > ground) {
    z += AsSigned(thing->word_0x2C_44);
  }
  if (z <= ground) {
    z = ground;
  }
  if (IsCave()) {
    // In a cave the debris is kept below the ceiling by its box fov field.
    z = std::min(z, LimitHeightAt(at.x, at.y) - AsSigned(thing->array_0x52_82.fov));
  }
  at.z = static_cast<uint16_t>(z);
  StepEffectFrame(thing);
}

void UpdateScatterSpawner(Thing* thing) {
  if (LifeRanOut(thing)) {
    return;
  }
  if (FirstEffectTurn(thing)) {
    RequestThingSound(IndexOfThing(thing), -1, kSoundRumble);
  }
  // Each turn, debris is spawned only on the ring named by the effect counter, one piece per
  // offset whose scatter roll passes. Each piece copies the spawner's heading.
  const int ring = EffectCounter(thing);
  ForEachRingOffset(ring, ring, [&](const RingOffsetEntry& offset) {
    if (!ScatterRollPasses(thing)) {
      return;
    }
    SpawnPosition = ScatterPosition(thing, offset, 192);
    if (Thing* debris = SpawnEffect(kDebrisState, SpawnPosition, thing->word_0x1A_26)) {
      debris->word_0x1C_28 = thing->word_0x1C_28;
      debris->struct_byte_0xc_12_15 |= kMadeByEffect;
    }
  });
}

void UpdateVolcano(Thing* thing) {
  // One step per turn: the start, then rising each turn until life runs out, then the crater.
  switch (thing->byte_0x46_70) {
    case kVolcanoStart:
      StartVolcano(thing);
      break;
    case kVolcanoRising:
      RiseVolcano(thing);
      break;
    case kVolcanoCrater:
      OpenCrater(thing);
      break;
    default:
      break;
  }
}

void CraterBlastState_212E90(Thing* thing) {
  // Lasts one turn: unless over open water, the heights around it are lowered by 0 to 6 with
  // radius argument box pitch / 256, and then it dies.
  if (!OverOpenWater(thing)) {
    const uint16_t seed = StepThingSeed(thing);
    AdjustHeightsAroundThing(thing, AsSigned(thing->array_0x52_82.pitch) / 256,
                             static_cast<int16_t>(-(seed % 7)), true);
  }
  MarkThingDead(thing);
}

void UpdateSinkingPit(Thing* thing) {
  // The effect counter, the pit's current ring, grows on one turn in three.
  if (thing->byte_0x3E_62 % 3 == 0) {
    SetEffectCounter(thing, EffectCounter(thing) + 1);
  }
  if (LifeRanOut(thing)) {
    return;
  }
  if (OverOpenWater(thing)) {
    MarkThingDead(thing);
    return;
  }
  const bool first = !(thing->struct_byte_0xc_12_15 & kEffectStarted);
  // Full damage on the first turn, then a 25th of it each turn. The reach is credited as kind-16
  // experience for type-11 pits and kind-17 for type 15, the type that lava walkers set.
  const uint16_t damage = first ? thing->word_0x2A_42 : thing->word_0x2A_42 / 25;
  const int reached = ApplyDamageMarkCastles(thing, damage);
  if (thing->word_0x26_38 == 11) {
    AwardEffectExperience(thing->word_0x1A_26, 16, reached);
  } else if (thing->word_0x26_38 == 15) {
    AwardEffectExperience(thing->word_0x1A_26, 17, reached);
  }
  const int largest = PitLargestRing(thing);
  int radius = EffectCounter(thing);
  // The ring is capped one below the largest, and on a first turn that hits the cap the outermost
  // ring is lowered as well. With largest 4 and counter 6, rings 0 to 3 are lowered each turn.
  if (radius > largest - 1) {
    radius = largest - 1;
    if (first) {
      LowerRingCells(thing, largest, largest);
    }
  }
  FirstEffectTurn(thing);
  LowerRingCells(thing, 0, radius);
  RequestThingSound(IndexOfThing(thing), -1, kSoundQuake);
}

void LavaWalkerState_213530(Thing* thing) {
  // The effect counter counts turns spent over open water and falls back on land; above 8, or with
  // life below -1, the walker dies.
  if (OverOpenWater(thing)) {
    SetEffectCounter(thing, EffectCounter(thing) + 1);
  } else if (EffectCounter(thing) > 0) {
    SetEffectCounter(thing, EffectCounter(thing) - 1);
  }
  thing->dword_0x8 = WrappingAdd(thing->dword_0x8, -1);
  if (thing->dword_0x8 < -1 || EffectCounter(thing) > 8) {
    MarkThingDead(thing);
    return;
  }
  const uint16_t seed = StepThingSeed(thing);
  // The heading wanders by -45 to 45 (seed % 91 - 45) before each 256 step.
  thing->word_0x1C_28 = static_cast<uint16_t>((thing->word_0x1C_28 + seed % 91 - 45) & kAngleMask);
  MoveUnlinkedEffect(thing, StepAlong(thing->array_0x4C_76, thing->word_0x1C_28, 256));
  SpawnPosition = thing->array_0x4C_76;
  // Each step leaves a sinking pit with the walker's box, life 10 and type 15.
  if (Thing* pit = SpawnEffect(kSinkingPitState, SpawnPosition, thing->word_0x1A_26)) {
    pit->array_0x52_82 = thing->array_0x52_82;
    pit->dword_0x8 = 10;
    pit->word_0x26_38 = 15;
  }
}

void LavaTrailState_2154A0(Thing* thing) {
  if (LifeRanOut(thing)) {
    return;
  }
  if (OverOpenWater(thing)) {
    MarkThingDead(thing);
    return;
  }
  SpawnPosition = thing->array_0x4C_76;
  if (Thing* pit = SpawnEffect(kSinkingPitState, SpawnPosition, thing->word_0x1A_26)) {
    // Each turn leaves a pit with the trail's box fov and a life from byte_0x46_70 read as signed.
    // The trail then moves by word_0x82_130, read signed, when that is nonzero.
    pit->array_0x52_82.fov = thing->array_0x52_82.fov;
    pit->dword_0x8 = static_cast<int8_t>(thing->byte_0x46_70);
  }
  if (thing->word_0x82_130 != 0) {
    MoveUnlinkedEffect(thing, StepAlong(thing->array_0x4C_76, thing->word_0x1C_28,
                                        AsSigned(thing->word_0x82_130)));
  }
}

void UpdateLavaBall(Thing* thing) {
  if (LifeRanOut(thing)) {
    return;
  }
  FirstEffectTurn(thing);
  Axis3D& v = thing->axis_0x9A_154x;
  // The horizontal speed is clamped and written back before it moves the ball.
  const int vx = std::clamp<int>(AsSigned(v.x), -kBallSpeedLimit, kBallSpeedLimit);
  const int vy = std::clamp<int>(AsSigned(v.y), -kBallSpeedLimit, kBallSpeedLimit);
  v.x = static_cast<uint16_t>(vx);
  v.y = static_cast<uint16_t>(vy);
  const Axis3D& at = thing->array_0x4C_76;
  int vz = AsSigned(thing->word_0x2C_44);
  // This turn's move uses the vertical speed from before gravity; gravity is then applied and the
  // result clamped to -384..256.
  Axis3D next{static_cast<uint16_t>(at.x + vx), static_cast<uint16_t>(at.y + vy),
              static_cast<uint16_t>(at.z + vz)};
  vz = std::clamp(vz - kBallGravity, -384, 256);
  const int ground = TerrainHeightAt(next.x, next.y);
  if (static_cast<int>(next.z) < ground) {
    next.z = static_cast<uint16_t>(ground);
    // On landing the vertical speed is reversed at a quarter: -100 becomes -128 after gravity and
    // bounces at 32, while -80 becomes -108 and bounces at 27, which is below 29, so the ball
    // stops.
    vz = -(vz / 4);
    // Landing on a tile whose move mask is 1 splashes and kills the ball; anywhere else it sets a
    // fire unless one is already near.
    if (CellTileMoveMask(MapTilePlane[CellUnder(thing)]) == 1) {
      SpawnPosition = next;
      SpawnEffect(kSplashState, SpawnPosition, thing->word_0x1A_26);
      MarkThingDead(thing);
    } else {
      if (!FireNear(next)) {
        SetFireAt(thing, next);
      }
      if (vz < 29) {
        vz = 0;
      }
    }
  }
  thing->word_0x2C_44 = static_cast<uint16_t>(vz);
  SetEffectCounter(thing, EffectCounter(thing) + 1);
  MoveEffect(thing, next);
  // A ball lying on the ground rolls down the slope.
  if (static_cast<int>(thing->array_0x4C_76.z) == ground) {
    RollDownSlope(thing);
  }
}

void UpdateEruptingVent(Thing* thing) {
  const int32_t turn = EffectCounter(thing);
  // A dormant vent restarts on a 1-in-100 roll, only while no vent is erupting and only if it is
  // still on the ground; otherwise its counter keeps advancing.
  if (turn >= kVentQuietTurns) {
    if (StepThingSeed(thing) % 100 == 0 && D41A0_0.word_0x31 == 0) {
      if (!GroundUnder(thing)) {
        MarkThingDead(thing);
        return;
      }
      SetEffectCounter(thing, 0);
      Erupt(thing, 0);
      return;
    }
  } else if (turn == 0) {
    Erupt(thing, 0);
    return;
  } else if (turn < kVentShortCycle && (turn & 15) != 0) {
    if (StepThingSeed(thing) % 5 == 0) {
      Erupt(thing, turn);
    }
    return;
  }
  SetEffectCounter(thing, turn + 1);
}

void UpdateEruptionBurst(Thing* thing) {
  // The burst keeps working while dword_0x8 was non-negative before this turn's decrement; when it
  // ends, it clears its word_0x33 record.
  const int32_t before = thing->dword_0x8;
  thing->dword_0x8 = WrappingAdd(before, -1);
  if (before < 0) {
    MarkThingDead(thing);
    D41A0_0.word_0x33 = 0;
  } else {
    const int32_t life = thing->dword_0x8;
    SetEffectCounter(thing, 0);
    ForEachRingOffset(0, 0, [&](const RingOffsetEntry& offset) {
      if (!ScatterRollPasses(thing)) {
        return;
      }
      SpawnPosition = ScatterPosition(thing, offset, 192);
      // On odd lives, each passing ring-0 offset gets four clouds at headings 512 apart. They
      // start at 256 when life / 2 is odd and at 0 otherwise: life 7 gives 256, 768, 1280, 1792
      // and life 5 gives 0, 512, 1024, 1536.
      if (life & 1) {
        const uint16_t first = static_cast<uint16_t>(((life / 2) & 1) * 256);
        for (int k = 0; k < 4; ++k) {
          if (Thing* cloud = SpawnEffect(kCloudState, SpawnPosition, thing->word_0x1A_26)) {
            cloud->word_0x1C_28 = static_cast<uint16_t>(first + 512 * k);
          }
        }
      }
    });
    Axis3D& at = thing->array_0x4C_76;
    // The burst is kept on the terrain.
    at.z = static_cast<uint16_t>(TerrainHeightAt(at.x, at.y));
  }
  // The area effect runs every turn, the dying one included.
  ApplyAreaEffect(thing, 0, thing->word_0x2A_42);
}

void EventBlastState_212120(Thing* thing) {
  if (!GroundUnder(thing)) {
    MarkThingDead(thing);
    return;
  }
  // The puff comes once, on the turn the life equals dword_0x4 less 5.
  if (thing->dword_0x8 == WrappingAdd(thing->dword_0x4, -5)) {
    SpawnPosition = thing->array_0x4C_76;
    CreateFromCreationRow(10, kEventPuffState, SpawnPosition);
  }
  // This steps the shared game seed with the same formula UpdateAllThings uses each turn, so the
  // sound roll also changes the seed's later values.
  D41A0_0.dword_0x8 = D41A0_0.dword_0x8 * 9377u + 9439u;
  if ((D41A0_0.dword_0x8 & 1) == 0) {
    // The sound plays on even seed values, numbered word_0x5A_90 - 282.
    RequestThingSound(IndexOfThing(thing), -1, static_cast<int16_t>(thing->word_0x5A_90 - 282));
  }
  if (LifeRanOut(thing)) {
    return;
  }
  StepEffectFrame(thing);
}
