#pragma once
// The life of a thing slot: handing out free slots of the 1,000 things in `D41A0_0` with
// their defaults, giving them back, the free-slot stack and the list of expendable things
// that may be taken over when no slot is free, and the per-cell lists of the things that
// stand in each map cell (heads in MapThingIndexPlane, links in the things).
//
// Thing 0 is never handed out: index 0 means "no thing" in every index field.
#include <cstdint>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"

struct WizardRecord;

// Flag bits of `struct_byte_0xc_12_15` that the table keeps.
inline constexpr uint32_t kThingInCell = 0x4;
inline constexpr uint32_t kThingDead = 0x400;
inline constexpr uint32_t kThingExpendable = 0x20000;

// The owner record of every thing that no player owns: a zero-filled wizard record outside
// the eight player records.
extern WizardRecord UnownedPlayerRecord;

// The wizard's record when `thing` is a class-3 thing with a player's record; else null.
// Castles, balloons, freed things and every other thing share the record of no player, which
// nothing may write: its members are read as zeros by all that has no player.
WizardRecord* WizardRecordOf(const Thing* thing);

// The per-turn lists the update rebuilds each turn (heads; a list ends at thing 0). Taking
// over an expendable thing empties them all until the next rebuild.
inline constexpr int kCreatureKindLists = 29;
inline constexpr int kTurnThingLists = 5;
extern Thing* CreatureKindLists[kCreatureKindLists];
// The list of creature kind `kind`; empty for a kind without one (29 or more: level data
// and saves may name any).
inline Thing* CreatureKindList(uint32_t kind) {
  return kind < kCreatureKindLists ? CreatureKindLists[kind] : nullptr;
}
extern Thing* TurnThingLists[kTurnThingLists];
// The lists of TurnThingLists: living player things (class 3 with life 0 or more), mana
// things, buildings, missiles, level markers.
inline constexpr int kTurnListLivingPlayers = 0;
inline constexpr int kTurnListMana = 1;
inline constexpr int kTurnListBuildings = 2;
inline constexpr int kTurnListMissiles = 3;
inline constexpr int kTurnListMarkers = 4;
// Runs `visit` for every thing of a per-turn list, in order; a list ends at thing 0. The link
// is read after the visit: a thing taken over meanwhile has a null link, which ends the list
// (kept).
template <typename Visit>
void ForEachInList(Thing* head, Visit visit) {
  for (Thing* thing = head; thing != nullptr && thing != &ThingAt(0); thing = thing->next_0) {
    visit(thing);
  }
}
void ClearPerTurnThingLists();

// The thing an index kept in game state names (the local wizard, a chain link, a releaser,
// a castle...): null for an index past the table, which only a damaged save holds.
inline Thing* FollowedThing(uint32_t index) {
  return index < kThingCount ? &ThingAt(static_cast<int>(index)) : nullptr;
}

// A thing an index names that lives: not thing 0, with a class, life 0 or more, not dead.
inline bool IsLiving(const Thing* thing) {
  return thing != nullptr && thing != &ThingAt(0) && thing->type_0x3F_63 != 0 &&
         thing->dword_0x8 >= 0 && !(thing->struct_byte_0xc_12_15 & kThingDead);
}

// The members chained after `head` by word_0x34_52.
template <typename Visit>
void ForEachChainMember(const Thing* head, Visit visit) {
  // mend: the links come from saves too: a link past the table or a cycle ran the walk out
  // of the things or for ever; the walk ends at 0, a bad index or 1,000 links.
  uint16_t index = head->word_0x34_52;
  for (std::size_t links = 0; index != 0 && index < kThingCount && links < kThingCount; ++links) {
    Thing& member = ThingAt(index);
    index = member.word_0x34_52;
    visit(&member);
  }
}

// The first thing in the list of map cell `cell`, in list order, for which `stop` is true;
// null when none is.
template <typename Stop>
Thing* FindThingInCell(int cell, Stop stop) {
  // mend: the links come from saves too: a link outside the table ended nowhere and a cycle
  // was walked for ever; both now end the list.
  uint16_t index = MapThingIndexPlane[cell & 0xFFFF];
  for (std::size_t links = 0; index != 0 && index < kThingCount && links < kThingCount; ++links) {
    Thing& thing = ThingAt(index);
    index = thing.word_0x16_22;
    if (stop(&thing)) {
      return &thing;
    }
  }
  return nullptr;
}
// Runs `visit` for every thing in the list of map cell `cell`, in list order.
template <typename Visit>
void ForEachThingInCell(int cell, Visit visit) {
  FindThingInCell(cell, [&](Thing* thing) {
    visit(thing);
    return false;
  });
}

// The level-start state of the free lists: thing 0 owned by UnownedPlayerRecord, the
// expendable list empty, and every slot 999 down to 1 on the stack, so that thing 1 is
// handed out first. Also what the editor uses to discard every thing.
void RefillFreeThingStack();

// A zeroed thing with the defaults of a new thing, from the top of the free stack or, with
// the stack empty, by taking over the last expendable thing; null when neither has one.
// The new thing is not linked to a cell.
Thing* AllocThing();

// Gives a live thing back: unlinked, off the expendable list, class 0, on top of the stack.
// Its other members (the dead flag among them) stay until the slot is handed out again.
// Thing 0 and things already free are left alone.
void FreeThing(Thing* thing);

// Takes the thing out of the list of the cell of its current position; nothing when it is
// not linked.
void UnlinkThingFromCell(Thing* thing);

// Moves the thing to `position` and makes it the first thing of that cell's list; nothing
// at all (the position stays too) when it is already linked.
void LinkThingToCell(Thing* thing, const Axis3D* position);

// Frees every dead thing, then builds the stack (lowest free index on top) and the
// expendable list (lowest index taken over first) from the array.
void RebuildThingFreeLists();

// True with the thing's index when `pointer` (a pointer member of game state) points at a
// thing of the array.
bool PointsIntoThingArray(const Thing* pointer, int& index);
// The cell index of a position: (y >> 8) * 256 + (x >> 8).
constexpr int PositionCell(const Axis3D& position) {
  return (position.y >> 8) * 256 + (position.x >> 8);
}
