// Balloons: they fly between their castle and their player's orbs, pick the orbs up and
// unload them into the castle.
#include <cstdint>

#include "engine/actors/actors.h"
#include "engine/actors/ai/computer_wizards.h"
#include "engine/actors/players/players.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_state.h"
#include "engine/world/collisions.h"
#include "engine/world/effect_conventions.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"

namespace {

constexpr uint32_t kCaveMode = 0x1;      // flag byte 0 bit 0: under a low ceiling
constexpr uint32_t kOrbReserved = 0x40;  // flag byte 0 bit 6 of an orb
constexpr uint8_t kCaveCellBit = 0x08;
constexpr int kHover = 512;
constexpr int kSink = 16;
constexpr int kReserveReach = 1024, kCaveReserveReach = 2048;
constexpr uint16_t kOpenSpeed = 96, kLowSpeed = 48;
constexpr int kModeSound = 22;
constexpr uint8_t kModeSoundTurns = 32;

bool CaveMap() { return D41A0_0.str_2FECE.MapType == 2; }
int Ground(const Axis3D& at) { return TerrainHeightAt(at.x, at.y); }
int16_t Delta(uint16_t to, uint16_t from) { return static_cast<int16_t>(to - from); }
uint16_t IndexOf(const Thing& thing) { return static_cast<uint16_t>(ThingIndex(&thing)); }

uint32_t HorizontalDistance(const Thing& a, const Thing& b) {
  return EffectDistance(Delta(b.array_0x4C_76.x, a.array_0x4C_76.x),
                        Delta(b.array_0x4C_76.y, a.array_0x4C_76.y));
}

void StandOver(const Thing& thing) {
  SpawnPosition.x = thing.array_0x4C_76.x;
  SpawnPosition.y = thing.array_0x4C_76.y;
}

// Near its own orb the balloon reserves it, and takes it once their boxes meet; true when
// it moves on by its speed.
bool ApproachOrb(Thing& balloon, Thing& orb) {
  if (orb.playerEntityIndex_0x94_148 != balloon.word_0x1A_26) {
    return false;  // another player's orb: the balloon hovers
  }
  const uint32_t d = HorizontalDistance(balloon, orb);
  if (d > static_cast<uint32_t>(CaveMap() ? kCaveReserveReach : kReserveReach)) {
    orb.struct_byte_0xc_12_15 &= ~kOrbReserved;
  } else {
    orb.struct_byte_0xc_12_15 |= kOrbReserved;
    orb.word_0x96_150 = IndexOf(balloon);
    if (BoxesOverlap(&balloon, &orb)) {
      // kept: balloons overfill; what an orb holds all goes in.
      balloon.dword_0x90_144 += orb.dword_0x90_144;
      balloon.playerEntityIndex_0x94_148 = orb.playerEntityIndex_0x94_148;
      balloon.dword_0x8 = balloon.dword_0x4;
      balloon.word_0x96_150 = 0;
      orb.struct_byte_0xc_12_15 |= kThingDead;
    }
  }
  if (static_cast<int16_t>(balloon.word_0x82_130) < static_cast<int64_t>(d)) {
    return true;
  }
  StandOver(orb);
  return false;
}

// Over its castle and low enough the balloon unloads; true when it is still on its way.
bool ApproachCastle(Thing& balloon, Thing& castle) {
  const int64_t level = static_cast<int32_t>(castle.dword_0x10_16);
  if (static_cast<int16_t>(balloon.word_0x82_130) * level <
      static_cast<int64_t>(HorizontalDistance(balloon, castle))) {
    return true;
  }
  if (Ground(balloon.array_0x4C_76) + kHover >= balloon.array_0x4C_76.z && level > 0) {
    StandOver(castle);
    castle.dword_0x90_144 += balloon.dword_0x90_144;
    balloon.playerEntityIndex_0x94_148 = balloon.word_0x1A_26;
    balloon.dword_0x8 = balloon.dword_0x4;
    balloon.dword_0x90_144 = 0;
  }
  return false;
}

// The target the balloon flies to: none for index 0 or a free slot (saves hold any).
Thing* TargetOf(const Thing& balloon) {
  Thing& target = ThingAtIndex(balloon.word_0x96_150);
  return balloon.word_0x96_150 != 0 && &target != &ThingAt(0) && target.type_0x3F_63 != 0 ? &target
                                                                                          : nullptr;
}

bool Steer(Thing& balloon) {
  Thing* target = TargetOf(balloon);
  if (target == nullptr) {
    return false;
  }
  balloon.word_0x1C_28 = VectorAngle(Delta(target->array_0x4C_76.x, balloon.array_0x4C_76.x),
                                     Delta(target->array_0x4C_76.y, balloon.array_0x4C_76.y));
  switch (target->type_0x3F_63) {
    case 10:
      return ApproachOrb(balloon, *target);
    case 3:
      return ApproachCastle(balloon, *target);
    default:
      return true;
  }
}

void MoveBySpeed(const Thing& balloon) {
  const int32_t speed = static_cast<int16_t>(balloon.word_0x82_130);
  Advance(SpawnPosition, Climb(SpawnPosition, speed, balloon.word_0x1E_30), balloon.word_0x1C_28);
}

void KeepHoverHeight(Axis3D& at) {
  const int ground = Ground(at);
  int z = at.z;
  if (z > ground) {
    z -= kSink;
  }
  if (z < ground + kHover) {
    z = ground + kHover;
  }
  at.z = static_cast<uint16_t>(z);
}

void TakeHits(Thing& balloon) {
  ThingInteractionSlots& hit = balloon.str_0x5E_94;
  if (balloon.dword_0x8 < 0 || hit.word_0x62_98 == 0) {
    return;
  }
  balloon.dword_0x8 = WrappingAdd(balloon.dword_0x8, -static_cast<int32_t>(hit.dword_0x5E_94));
  if (WizardRecord* record = PlayerRecordOf(balloon)) {
    record->byte_0x197_407 = 4;
  }
  if (balloon.dword_0x8 >= 0) {
    hit.word_0x62_98 = 0;
    hit.dword_0x5E_94 = 0;
  } else {
    balloon.word_0x24_36 = hit.word_0x62_98;  // its castle releases its mana and removes it
  }
}

// The cave's low passages: under a low ceiling the balloon slows down and stays below it.
void BalloonMove(Axis3D& at, Thing& balloon) {
  const int halfHeight = static_cast<int16_t>(balloon.array_0x52_82.fov);
  const int ground = Ground(at);
  const bool low = (MapTerrainPlane[PositionCell(at)] & kCaveCellBit) != 0 ||
                   LimitHeightAt(at.x, at.y) < ground + kHover + halfHeight;
  bool changed = false;
  if (balloon.struct_byte_0xc_12_15 & kCaveMode) {
    if (!low) {
      balloon.struct_byte_0xc_12_15 &= ~kCaveMode;
      balloon.word_0x82_130 = kOpenSpeed;
      changed = true;
    }
  } else if (low) {
    balloon.struct_byte_0xc_12_15 |= kCaveMode;
    balloon.word_0x82_130 = kLowSpeed;
    changed = true;
  }
  if (balloon.byte_0x46_70 > 0) {
    --balloon.byte_0x46_70;
  }
  if (changed && balloon.byte_0x46_70 == 0) {
    RequestThingSound(IndexOf(balloon), -1, kModeSound);
    balloon.byte_0x46_70 = kModeSoundTurns;
  }
  KeepHoverHeight(at);
  if (!(balloon.struct_byte_0xc_12_15 & kCaveMode)) {
    const int ceiling = LimitHeightAt(at.x, at.y) - halfHeight;
    if (at.z > ceiling) {
      at.z = static_cast<uint16_t>(ceiling);
    }
  }
}

}  // namespace

void BalloonUpdate(Thing* balloon) {
  SpawnPosition = balloon->array_0x4C_76;
  if (Steer(*balloon)) {
    MoveBySpeed(*balloon);
  }
  if (CaveMap()) {
    BalloonMove(SpawnPosition, *balloon);
  } else {
    KeepHoverHeight(SpawnPosition);
  }
  MoveThingTo(balloon, SpawnPosition);
  TakeHits(*balloon);
}
