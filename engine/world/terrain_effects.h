#pragma once
// What the effects that reshape the land share: the cell and grid point a thing stands
// on, open water under it, spawning a class-10 effect for an owner, stepping a position
// along a heading, the cells made land, and the experience the effects hand their owner.
#include <cstdint>

#include "engine/shell/core/record_fields.h"
#include "engine/world/ring_scan.h"
#include "engine/world/thing_motion.h"

struct Thing;

// A 16-bit member read as the signed value it holds.
inline int16_t AsSigned(uint16_t value) { return static_cast<int16_t>(value); }
// The thing's index in the table, as index members hold it.
uint16_t IndexOfThing(const Thing* thing);
// The general counter `dword_0x10_16`, signed.
int32_t EffectCounter(const Thing* thing);
void SetEffectCounter(Thing* thing, int32_t value);
// A wizard: class 3, model 0.
bool IsWizardThing(const Thing* thing);
// Terrain bit 3 := the ground reaches the ceiling (the ceiling itself stays).
void MarkCellClosedByHeight(int cell);

struct GridPoint {
  int x;
  int y;
};
// The map point nearest the thing: ((x + 128) >> 8, (y + 128) >> 8).
GridPoint NearestGridPoint(const Thing* thing);
// The index of the cell the thing stands in, (x >> 8, y >> 8).
int CellUnder(const Thing* thing);
// The low four bits of the terrain byte of the thing's cell are 0.
bool OverOpenWater(const Thing* thing);
// The level has a ceiling (cave levels).
bool IsCave();
// The shade the map type stores for a light value 63: 63 by day, 1 at night and in caves.
uint8_t BrightestShade();

// Creates class-10 creation state `state` at `position` through its creation row; the new
// thing (null when refused) gets `owner`.
Thing* SpawnEffect(unsigned state, Axis3D& position, uint16_t owner);
// Moves an effect (or a thing it carries) by way of SpawnPosition, whose z later spawns read:
// relinked when its cell changes.
void MoveEffect(Thing* thing, const Axis3D& position);
// An effect that moves without relinking (made unlinked) writes its position in place; one a
// save left linked moves by the cell lists' rule. Also by way of SpawnPosition.
void MoveUnlinkedEffect(Thing* thing, const Axis3D& position);
// Frame += 1 while below the frame count.
void StepEffectFrame(Thing* thing);

// Runs `visit` for every offset of a ring scan of rings `first` .. `last` (nothing when no
// scan slot is free).
template <typename Visit>
void ForEachRingOffset(int first, int last, Visit visit);
// A spawner's spot for a ring offset, from two seed steps s, s' of the thing:
// (x + s % 129 + dx x spacing - 160, y + s' % 129 + dy x spacing - 160, z).
Axis3D ScatterPosition(Thing* thing, const RingOffsetEntry& offset, int spacing);
// One seed step per offset of a spawner's ring; about half of them pass.
bool ScatterRollPasses(Thing* thing);
// A ball resting on the ground rolls down its cell's slope and slows.
void RollDownSlope(Thing* ball);

// The tiles of open and shallow water that reshaping turns into land.
bool IsWaterTile(uint8_t tile);
// A cell made land: terrain kind 1 (bits 1 and 2 cleared) and tile 1.
void MakeCellLand(int cell);

// `SpellAwardExperience` (owner, kind, count) of the wizards' code; nothing for count 0.
void AwardEffectExperience(uint16_t owner, uint8_t kind, int count);

template <typename Visit>
void ForEachRingOffset(int first, int last, Visit visit) {
  const int slot = BeginRingScan(first, last);
  if (slot == 0) {
    return;
  }
  RingOffsetEntry offset;
  while (StepRingScan(slot, offset)) {
    visit(offset);
  }
}

// Whether the whirlwind picks the thing up; its end drops everything in its reach and
// removes it with its segments.
bool WhirlwindCanLift(const Thing* whirlwind, const Thing* thing);
void WhirlwindEnd(Thing* whirlwind);
