// Spell objects (class 15) in the world: their creation, the pick-up of a lying spell by a
// wizard, the renewal of renewing spells, the hand-over of a held spell, and the placing of
// what a cast launches at the casting hand.
#include "engine/actors/actors.h"
#include "engine/actors/spells/spells.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_state.h"
#include "engine/world/collisions.h"
#include "engine/world/create_thing.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"

namespace {
constexpr uint16_t kSpellAnimation = 77;
constexpr int kSpellClass = 15;
}  // namespace

// Takes a slot from AllocThing and returns null when none is free. The new thing is marked class
// 15 of `kind` and linked into the cell at `position`. It is given the spell animation and its
// sizes, and it starts at level 0.
Thing* CreateSpellObject(Axis3D& position, uint8_t kind, uint8_t state) {
  Thing* object = AllocThing();
  if (object == nullptr) {
    return nullptr;
  }
  object->type_0x3F_63 = kSpellClass;
  object->subtype_0x40_64 = kind;
  // A dword_0x8 of 0 is the "lies for ever" lifetime that LifetimeRunOut skips, so a newly created
  // object never times out until something sets a count.
  object->dword_0x4 = object->dword_0x8 = 0;
  object->struct_byte_0xc_12_15 &= ~kThingNewFlag;
  object->byte_0x45_69 = state;
  LinkThingToCell(object, &position);
  SetThingAnimation(*object, kSpellAnimation);
  // Overlaps reads these fields as reaches: pitch on x, roll on y, fov on z. Yaw is added to z
  // before that comparison. So the object reaches 768 each way on x and y and 1280 on z.
  object->array_0x52_82.pitch = object->array_0x52_82.roll = 768;
  object->array_0x52_82.fov = 1280;
  SetSpellThingLevel(object, 0);
  return object;
}

namespace {

constexpr uint32_t kHiddenFlag = 0x1;
constexpr uint32_t kRemoveFlag = 0x400;
constexpr uint32_t kOwnerColourFlag = 0x2000000;
// Stored in word_0x36_54 by Take. While that field is nonzero, SpellObjectDrop returns without
// handing the spell over.
constexpr uint16_t kTakeOverCoolDown = 64;
constexpr uint32_t kLeftHandFlag = 0x100;
constexpr uint32_t kRightHandFlag = 0x200;

// A lying spell counts its life down (0: for ever): true when it has run out.
bool LifetimeRunOut(Thing& object) {
  // On the call that finds 1, the count drops to 0, the remove flag is set and the function
  // returns true. A count of 3 gives false, false, true. The decrement runs in unsigned
  // arithmetic, so it wraps instead of overflowing.
  if (object.dword_0x8 == 0) {
    return false;
  }
  const int32_t life = object.dword_0x8;
  object.dword_0x8 = static_cast<int32_t>(static_cast<uint32_t>(life) - 1);
  if (life == 1) {
    object.struct_byte_0xc_12_15 |= kRemoveFlag;
    return true;
  }
  return false;
}

// Sinks 128 a call and snaps to the ground when it would pass it. For example, z 300 over ground
// 200 gives 172, which is clamped to 200. A thing at or below the ground is set straight onto it.
void FallToGround(Thing& object) {
  Axis3D& at = object.array_0x4C_76;
  const int ground = TerrainHeightAt(at.x, at.y);
  if (at.z > ground) {
    at.z = static_cast<uint16_t>(at.z - 128);
    if (at.z <= ground) {
      at.z = static_cast<uint16_t>(ground);
    }
  } else {
    at.z = static_cast<uint16_t>(ground);
  }
}

// An axis-aligned box test. Each gap is a wrapped 16-bit difference, so coordinates on either side
// of the wrap compare the short way: x 10 against x 65530 gives a gap of 16. Every axis must be
// closer than the sum of both reaches.
bool Overlaps(const Thing& object, const Thing& wizard) {
  const auto gap = [](uint16_t a, uint16_t b) {
    const int16_t d = static_cast<int16_t>(a - b);
    return static_cast<int16_t>(d < 0 ? -d : d);
  };
  const ViewAngles& o = object.array_0x52_82;
  const ViewAngles& w = wizard.array_0x52_82;
  const Axis3D& p = object.array_0x4C_76;
  const Axis3D& q = wizard.array_0x4C_76;
  return gap(p.x, q.x) < static_cast<int16_t>(o.pitch + w.pitch) &&
         gap(p.y, q.y) < static_cast<int16_t>(o.roll + w.roll) &&
         gap(static_cast<uint16_t>(q.z + w.yaw), static_cast<uint16_t>(p.z + o.yaw)) <
             static_cast<int16_t>(o.fov + w.fov);
}

// A nonzero word_0x4A_74 is the hand SpellObjectDrop recorded (2 left, 1 right). It sends the
// spell back to that hand and is then cleared. Otherwise the left hand is chosen when it is empty,
// or when the right hand is already full. So with both hands full, the left spell is replaced. The
// hand's sub-index gets the level the book holds for `kind`.
void PutInHand(Thing& object, SpellBook& book, int kind) {
  const uint8_t level = book.array_0x437_1079x.SpellIndex[kind];
  bool left;
  if (object.word_0x4A_74 != 0) {
    left = object.word_0x4A_74 == 2;
    object.word_0x4A_74 = 0;
  } else {
    left = HandSpell(book.SpellIndexLeft_0x451_1105) == -1 ||
           HandSpell(book.SpellIndexRight_0x453_1107) != -1;
  }
  if (left) {
    book.SpellIndexLeft_0x451_1105 = static_cast<int16_t>(kind);
    book.SubSpellIndexLeft_1109 = level;
  } else {
    book.SpellIndexRight_0x453_1107 = static_cast<int16_t>(kind);
    book.SubSpellIndexRight_1110 = level;
  }
}

void Take(Thing& object, Thing& wizard, SpellBook& book, int kind, uint8_t newState) {
  RequestThingSound(static_cast<uint16_t>(ThingIndex(&wizard)), -1, 18);
  // Sets the hidden flag and clears the owner colour flag in one assignment. Any other flag bits
  // are kept.
  object.struct_byte_0xc_12_15 = (object.struct_byte_0xc_12_15 | kHiddenFlag) & ~kOwnerColourFlag;
  object.word_0x28_40 = static_cast<uint16_t>(ThingIndex(&wizard));
  object.byte_0x45_69 = newState;
  object.word_0x36_54 = kTakeOverCoolDown;
  // The book slot holds the object's thing index. A nonzero slot is what SpellObjectPickUp reads
  // as "this wizard already has the spell".
  book.array_0x333_819x.SpellEnabled[kind] = static_cast<uint16_t>(ThingIndex(&object));
  book.array_0x403_1027x.SpellIndex[kind] = 1;
  PutInHand(object, book, kind);
  // Runs after PutInHand, so the object's level matches the book's level for `kind`, which was
  // also copied into the hand.
  SetSpellThingLevel(&object, book.array_0x437_1079x.SpellIndex[kind]);
}

}  // namespace

// Returns 1 when a wizard took the object and 0 otherwise. `object` is dereferenced at once. An
// expired lifetime, or any of the low two bits of byte_0x3E_62, stops the pick-up before any
// wizard is looked at.
int SpellObjectPickUp(Thing* object, uint8_t kind, uint8_t newState) {
  if (LifetimeRunOut(*object)) {
    return 0;
  }
  FallToGround(*object);
  if ((object->byte_0x3E_62 & 3) != 0) {
    return 0;
  }
  Thing* taker = nullptr;
  WizardRecord* takerRecord = nullptr;
  ForEachInList(TurnThingLists[kTurnListLivingPlayers], [&](Thing* wizard) {
    WizardRecord* record = WizardRecordOf(wizard);
    // Once a taker is found, every later wizard is skipped, including the hiding check below. So
    // the first overlapping wizard in list order wins. Only model-0 wizards with a non-negative
    // dword_0x8 take part.
    if (taker || record == nullptr || wizard->subtype_0x40_64 != 0 || wizard->dword_0x8 < 0) {
      return;
    }
    SpellBook& book = record->str_611;
    const int ownKind = object->subtype_0x40_64;
    // Hides the lying object on the local wizard's side when that wizard already holds a spell of
    // the object's own subtype. The take test below uses the `kind` argument instead.
    if (IsLocalWizard(*record) && !(object->struct_byte_0xc_12_15 & kHiddenFlag) &&
        IsSpellKind(ownKind) && book.array_0x333_819x.SpellEnabled[ownKind] != 0) {
      object->struct_byte_0xc_12_15 |= kHiddenFlag;
    }
    if (Overlaps(*object, *wizard) && book.array_0x333_819x.SpellEnabled[kind] == 0) {
      taker = wizard;
      takerRecord = record;
    }
  });
  if (taker == nullptr) {
    return 0;
  }
  Take(*object, *taker, takerRecord->str_611, kind, newState);
  return 1;
}

// After a successful pick-up, a fresh object of the same kind appears at the same spot with state
// 3 * kind + 2. For example, kind 5 gives state 15, then 17. If no slot is free, nothing is placed
// and no error follows.
void RenewingSpellPickUp(Thing* object, uint8_t kind, uint8_t newState) {
  if (SpellObjectPickUp(object, kind, newState) == 1) {
    if (Thing* fresh =
            CreateSpellObject(object->array_0x4C_76, kind, static_cast<uint8_t>(3 * kind))) {
      fresh->byte_0x45_69 = static_cast<uint8_t>(fresh->byte_0x45_69 + 2);
    }
  }
}

// Does nothing while the take-over cool-down runs. Otherwise the cast is ended first, while
// word_0x28_40 still names the owner, so its effects come off the right wizard. The object is then
// unhidden, pointed at `taker` through word_0x26_38, and moved to the owner's position.
void SpellObjectDrop(Thing* object, Thing* taker) {
  if (object->word_0x36_54 != 0) {
    return;
  }
  const int kind = object->subtype_0x40_64;
  Thing& owner = ThingAtIndex(object->word_0x28_40);
  // mend: a spell dropped while it was casting left its work on the owner for ever (shields,
  // reflection, invisibility, speed, a ride); the cast's end runs first.
  EndSpellCast(*object);
  object->struct_byte_0xc_12_15 &= ~kHiddenFlag;
  object->byte_0x45_69 = 78;
  object->dword_0x10_16 = 0;
  object->word_0x26_38 = static_cast<uint16_t>(ThingIndex(taker));
  MoveThingTo(object, owner.array_0x4C_76);
  WizardRecord* record = WizardRecordOf(&owner);
  // Without a wizard record, or with a kind outside the book's range, the object is still handed
  // over but no book slot is touched.
  if (record == nullptr || !IsSpellKind(kind)) {
    return;
  }
  SpellBook& book = record->str_611;
  book.array_0x333_819x.SpellEnabled[kind] = 0;
  object->word_0x4A_74 = 0;
  // Records the emptied hand for PutInHand: 1 right, 2 left. The left check runs last, so a spell
  // held in both hands is recorded as left.
  if (book.SpellIndexRight_0x453_1107 == kind) {
    book.SpellIndexRight_0x453_1107 = -1;
    object->word_0x4A_74 = 1;
  }
  if (book.SpellIndexLeft_0x451_1105 == kind) {
    book.SpellIndexLeft_0x451_1105 = -1;
    object->word_0x4A_74 = 2;
  }
}

// With no hand flag on the caster, the launch point is left unchanged. With a hand flag, a
// transformation with a ridden creature raises the point to the creature's top (z + yaw). Any
// other kind moves the point 256 units sideways at the heading plus or minus a quarter turn: minus
// for the left hand, plus otherwise.
int SpellLaunchEffect(Thing* caster, Thing* launched, Thing* object) {
  Axis3D at = launched->array_0x4C_76;
  const uint32_t hands = caster->struct_byte_0xc_12_15 & (kLeftHandFlag | kRightHandFlag);
  if (hands != 0) {
    const Axis3D before = at;
    if (object->subtype_0x40_64 == 4 && object->word_0x96_150 != 0) {
      const Thing& creature = ThingAtIndex(object->word_0x96_150);
      at.z = static_cast<uint16_t>(creature.array_0x4C_76.z + creature.array_0x52_82.yaw);
    } else {
      const int side = (hands & kLeftHandFlag) ? -512 : 512;
      // The mask keeps the angle within the table's 2048-step circle. Index angle + 512, a quarter
      // turn on, reaches up to 2559, so SineTable must hold at least 2560 entries.
      const int angle = (caster->word_0x1C_28 + side) & 0x7FF;
      at.x = static_cast<uint16_t>(at.x + ((SineTable[angle] * 256) >> 16));
      at.y = static_cast<uint16_t>(at.y - ((SineTable[angle + 512] * 256) >> 16));
    }
    // A sideways point that falls under the terrain is dropped in favour of the unshifted point.
    if (TerrainHeightAt(at.x, at.y) > at.z) {
      at = before;
    }
  }
  // mend: the chain came from game state unchecked; a bad index or a cycle now ends the walk.
  uint16_t next = launched->word_0x34_52;
  // Each link is read before its thing is moved, and the walk stops at a 0 link. Every chained
  // thing ends up at the same point as the launched one.
  for (int links = 0; next != 0 && next < kThingCount && links < 999; ++links) {
    Thing& chained = ThingAt(next);
    next = chained.word_0x34_52;
    MoveThingTo(&chained, at);
  }
  MoveThingTo(launched, at);
  return 0;
}
