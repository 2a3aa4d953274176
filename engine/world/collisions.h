#pragma once
// Collisions and cell scans: the box-overlap rule, the move test, the searches for the
// first overlapping thing, the scans that hand effect values to every thing a box touches,
// the castle growth test and the removal of creatures from a cell.
//
// A thing's box is `array_0x52_82` read as signed 16-bit values: x half size `pitch`, y half
// size `roll`, vertical half size `fov` and vertical offset `yaw` (the box centre is at
// z + yaw). Footprint and ring scans centre on the nearest grid point of the thing's
// position; a footprint scan of half size n visits the (2r + 1)^2 cells around it, r =
// (n + 255) / 256, rows outer, each cell's things in list order.
//
// Effects never apply what they hand out: they fill the target's interaction slots
// (`str_0x5E_94`) and the target's own procedure applies them.
#include <cstdint>

#include "engine/shell/core/record_fields.h"

struct Thing;

// Flag bit of `struct_byte_0xc_12_15`: the thing stops others.
inline constexpr uint32_t kThingSolid = 0x8;

// Bits of the effect mask `byte_0x38_56`.
inline constexpr uint8_t kAcceptsDamage = 0x1;
inline constexpr uint8_t kAcceptsMarking = 0x2;

// Flags of TestThingMove.
inline constexpr int kMoveTestTiles = 1;
inline constexpr int kMoveTestHeight = 2;
inline constexpr int kMoveTestPitch = 4;

bool BoxesOverlap(const Thing* a, const Thing* b);
// The same rule in x and y only.
bool BoxesOverlapInXY(const Thing* a, const Thing* b);

// Moves a thing to `position`: in place while its cell stays the same, else out of the old
// cell's list and into the new one's.
void MoveThingTo(Thing* thing, const Axis3D& position);

// (TestThingMove is declared in engine/world/world.h.)

// The first thing of rings 0..r around the thing that passes its target filter, has another
// owner and overlaps its box: solid ones only, any, or the special candidates (below). Null
// when there is none or no scan slot is free.
Thing* FindSolidOverlap(Thing* thing);
Thing* FindOverlap(Thing* thing);
// Candidates: class-5 model 22, class-10 models 39 and 40, class-10 model 45 whose shape
// carries mana, class-10 model 57 (skipped when its word_0x28_40 is the searcher's owner);
// the others are skipped when their owner or player is the searcher's owner.
Thing* FindSpecialOverlap(Thing* thing);

// The area scans; each returns the number of things it reached.
// Slot k (0-5, mask bit 2^k) of the things the thing's box touches. k = 0 is damage (castles,
// buildings whose centre shows, other things); k = 1, 2 accumulate; k >= 3 only fills the
// empty slot k of player things.
int ApplyAreaEffect(Thing* thing, int k, uint16_t amount);
// Slot 1 := (value, owner) without accumulating, on things that accept marking.
int MarkOverlappingThings(Thing* thing, uint32_t value);
// Damage to castles of other owners and the footprint's things; scenery of model 0 gets a
// tenth of it.
int ApplyDamage(Thing* thing, uint16_t amount);
// As ApplyDamage without the tenth rule; every overlapping castle of any owner first gets
// its word_0x30_48 := 30.
int ApplyDamageMarkCastles(Thing* thing, uint16_t amount);

// Whether the castle can take its next larger footprint; the castle's box is left at its
// current size either way.
bool TestCastleGrowth(Thing* castle);

// Kills the scenery and the creatures of map cell `cell` that `owner` does not own; some
// creature kinds are spared.
void KillCreaturesOnCell(int cell, uint16_t owner);
