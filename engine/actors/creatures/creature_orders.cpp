// Level orders and creature orders: the level's scripted orders bound to placed creatures
// and carried from order to order, and the order procedures of substate 7 (also run by the
// creatures that spells and the guardian make).
#include <cstdlib>
#include <cstring>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/angles.h"
#include "engine/world/collisions.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"

namespace {

// The table holds 11 entries, 0 to 10, and an order number indexes it directly.
constexpr int kLevelOrders = 10;  // entries 1-10; entry 0 carries no order
constexpr uint32_t kNoKind = 0xFFFFFFFF;
constexpr uint16_t kLevelEntries = 1200;

LevelOrderState* OrderTable() { return D41A0_0.array_0x365F4; }
const LevelOrderEntry* OrderSource() { return D41A0_0.str_2FECE.array_0x3647A; }

// The order of number n when it carries one: 1-10 with a kind.
LevelOrderState* ValidOrder(unsigned n) {
  return n >= 1 && n <= kLevelOrders && OrderTable()[n].str_0x3647A_byte_0 != 0 ? &OrderTable()[n]
                                                                                : nullptr;
}

// Entry 0 (no order) for a number outside the table, so readers stay inside it.
LevelOrderState& OrderAt(unsigned n) { return OrderTable()[n <= kLevelOrders ? n : 0]; }

int OrderCount() {
  // mend: the count of a damaged save would index past the 11 entries.
  return D41A0_0.countStageVars_0x36E00 <= kLevelOrders ? D41A0_0.countStageVars_0x36E00
                                                        : kLevelOrders;
}

// The state word packs the next order number in its low byte and a take counter in its high byte:
// 0x0305 means next order 5, counter 3.
uint8_t NextOf(const LevelOrderState& order) { return order.str_0x3647A_2.word & 0xFF; }
uint8_t CounterOf(const LevelOrderState& order) { return order.str_0x3647A_2.word >> 8; }

bool TargetsAThing(uint8_t kind) {
  return kind == 3 || kind == 4 || kind == 5 || kind == 8 || kind == 9;
}

// The kind of the level entry, or none for an index past the entries.
uint32_t EntryKind(uint16_t entry) {
  // mend: an entry index of 1,200 or more read past the level's entries.
  return entry < kLevelEntries ? D41A0_0.str_2FECE.array_0x30311[entry].subtype_0x30311 : kNoKind;
}

// Share selection: whether the c-th creature offered the order takes it.
bool ShareTakes(uint8_t flags, uint8_t c) {
  // Offered in turn with c = 0 to 7, kShareA alone takes 0, 1, 2, 4, 5 and 6 (three in four),
  // kShareB alone takes 0, 2, 4 and 6, both together take 0 and 4, and with neither flag every
  // creature takes it.
  switch (flags & (kShareA | kShareB)) {
    case kShareA:
      return c % 4 != 3;
    case kShareB:
      return c % 2 == 0;
    case kShareA | kShareB:
      return c % 4 == 0;
    default:
      return true;
  }
}

// The state byte holds base + substate with eight states per kind: kind 24 has base 192, the cave
// stalker's kBase.
uint8_t BaseOf(const Thing& creature) { return static_cast<uint8_t>(creature.subtype_0x40_64 * 8); }

// Sends the creature back to roaming with no order number, no marker in byte_0x49_73 and no
// remembered target or count.
void LeaveOrders(Thing& creature) {
  SetSubstate(creature, BaseOf(creature), kRoam);
  creature.byte_0x48_72 = 0;
  creature.byte_0x49_73 = 0;
  creature.word_0x4A_74 = 0;
}

// A finished order chains to its next order, or ends the orders when the next number is 0.
void Advance(Thing& creature, const LevelOrderState& order) {
  if (NextOf(order) != 0) {
    CreatureApplyLevelOrder(&creature, NextOf(order));
  } else {
    LeaveOrders(creature);
  }
}

bool Attacking(uint8_t substate) { return substate == kAttack || substate == kFlee; }

// The thing an order points at, or null.
Thing* OrderThing(const LevelOrderState& order) {
  int index = 0;
  return PointsIntoThingArray(order.str_0x3647C_4.thing, index) ? &ThingAt(index) : nullptr;
}

// Forgetting a dead target lets PathTarget pick a new one of the kind on its next call.
void DropDeadRemembered(Thing& creature) {
  if (creature.word_0x4A_74 != 0 && !IsLiving(ThingAtIndex(creature.word_0x4A_74))) {
    creature.word_0x4A_74 = 0;
  }
}

// The difference is taken in 16 bits, so positions across the wrap count as close: a = 10 and b =
// 65530 give int16_t(-65520) = 16.
int Difference(uint16_t a, uint16_t b) { return std::abs(static_cast<int16_t>(a - b)); }

uint16_t PlaceX(const LevelOrderState& order) { return order.str_0x3647C_4.axis.word; }
uint16_t PlaceY(const LevelOrderState& order) { return order.str_0x3647C_4.axis.word_2; }

// The test is a square of half-width reach, not a circle.
bool Near(const Thing& creature, uint16_t x, uint16_t y, int reach) {
  return Difference(x, creature.array_0x4C_76.x) <= reach &&
         Difference(y, creature.array_0x4C_76.y) <= reach;
}

// Decides whether the running order is done. Kind 1 ends within 2048 of its place; kind 3 with its
// target gone waits until no attack or flight runs, while kinds 4, 5, 8 and 9 advance at once;
// kind 9 on a placed thing also ends within 3072 of it; kind 6 counts word_0x4A_74 down; kind 7
// waits for a pulse flag. Kind 2 and any other kind never end here.
void EvaluateLevelOrder(Thing& creature, uint8_t substate) {
  const unsigned n = creature.byte_0x48_72;
  if (n == 0) {
    return;  // kept: entry 0 carries no order and is never evaluated to anything
  }
  LevelOrderState* order = ValidOrder(n);
  if (order == nullptr) {
    // mend: such a number read past the table, or left the creature frozen in its order.
    LeaveOrders(creature);
    return;
  }
  const uint8_t flags = order->str_0x3647A_byte_1;
  switch (order->str_0x3647A_byte_0) {
    case 1:
      if (Near(creature, PlaceX(*order), PlaceY(*order), 2048)) {
        Advance(creature, *order);
      }
      return;
    case 3:
      if (flags & kTargetGone) {
        creature.word_0x4A_74 = 0;
        if (!Attacking(substate)) {
          Advance(creature, *order);
        }
      } else if (flags & kTargetIsKind) {
        DropDeadRemembered(creature);
      }
      return;
    case 4:
    case 5:
    case 8:
    case 9:
      if (flags & kTargetGone) {
        Advance(creature, *order);
      } else if (flags & kTargetIsKind) {
        const uint8_t kind = order->str_0x3647A_byte_0;
        if (kind == 4 || kind == 5) {
          DropDeadRemembered(creature);
        }
      } else if (order->str_0x3647A_byte_0 == 9) {
        const Thing* target = OrderThing(*order);
        if (target != nullptr &&
            Near(creature, target->array_0x4C_76.x, target->array_0x4C_76.y, 3072)) {
          Advance(creature, *order);
        }
      }
      return;
    case 6:
      // kept: a count of 0 wraps and waits 65,536 evaluations.
      if (--creature.word_0x4A_74 == 0) {
        Advance(creature, *order);
      }
      return;
    case 7:
      if (flags & (kPulseLate | kPulseEarly)) {
        // The release clears the gone flag of the kind-targeted orders before this creature moves
        // on.
        LevelOrdersRelease();
        Advance(creature, *order);
      }
      return;
    default:
      return;
  }
}

// --- The order procedures ---

// The damage check of the orders; true when the creature was killed or hurt (a hurt one
// answers an attacker that is not of its own kind).
bool OrderDamage(Thing& creature, uint8_t base) {
  // A hurt returns true even when the attacker is of the creature's own kind, so the caller skips
  // its move that call; only another kind makes it turn on the attacker, and marker 10 makes
  // CreatureCheckLevelOrder reapply the order once the fight ends.
  switch (CreatureTakeDamage(creature, base, creature.subtype_0x40_64 != 27)) {
    case DamageOutcome::Killed:
      return true;
    case DamageOutcome::Hurt: {
      const Thing& attacker = ThingAtIndex(creature.word_0x26_38);
      if (attacker.type_0x3F_63 != creature.type_0x3F_63 ||
          attacker.subtype_0x40_64 != creature.subtype_0x40_64) {
        creature.word_0x96_150 = creature.word_0x26_38;
        creature.byte_0x49_73 = 10;
        SetSubstate(creature, base, HurtSubstate(creature));
      }
      CreatureKeepHeight(creature);
      return true;
    }
    case DamageOutcome::None:
      break;
  }
  return false;
}

bool Blocked(const Thing& creature) { return creature.struct_byte_0xc_12_15 & kCreatureBlocked; }

// Every 8th turn: toward `direction` unless blocked, every 64th turn the random turn, then
// the spread step.
void SteerToward(Thing& creature, uint16_t direction) {
  // Callers run this every 8th turn; a blocked creature keeps its old wanted heading, the random
  // turn of every 64th turn replaces the new one, and the spread step always runs.
  if (!Blocked(creature)) {
    creature.word_0x20_32 = direction;
    if ((creature.byte_0x3E_62 & 63) == 0) {
      RandomTurn(creature);
    }
  }
  SpreadStep(creature, OwnBox(creature));
}

void TurnToAttack(Thing& creature, uint8_t base, uint16_t target) {
  creature.word_0x96_150 = target;
  creature.byte_0x49_73 = 10;
  SetSubstate(creature, base, HurtSubstate(creature));
}

// dx and dy are 16-bit, so the heading takes the short way across the wrap; OrderAt falls back to
// entry 0 for a bad order number.
void OrderGoTo(Thing& creature, uint8_t base) {
  if (OrderDamage(creature, base)) {
    return;
  }
  CreatureMoveStep(creature);
  if ((creature.byte_0x3E_62 & 7) == 0) {
    const LevelOrderState& order = OrderAt(creature.byte_0x48_72);
    const int16_t dx = static_cast<int16_t>(PlaceX(order) - creature.array_0x4C_76.x);
    const int16_t dy = static_cast<int16_t>(PlaceY(order) - creature.array_0x4C_76.y);
    SteerToward(creature, VectorAngle(dx, dy));
  }
}

// A type with flag bit 2 set neither moves nor wobbles; others wobble every 16th turn unless
// blocked.
void OrderStay(Thing& creature, uint8_t base) {
  if (OrderDamage(creature, base) || (TypeOf(creature).flags & 2)) {
    return;
  }
  CreatureMoveStep(creature);
  if ((creature.byte_0x3E_62 & 15) == 0 && !Blocked(creature)) {
    Wobble(creature);
  }
}

// Inside a 3072 square around its place the creature stays, outside it walks back. Still in its
// order state under marker 2 on a think turn, a PlayerSearch that returns true sets marker 10, so
// the guard order is applied again later.
void OrderGuardArea(Thing& creature, uint8_t base) {
  const LevelOrderState& order = OrderAt(creature.byte_0x48_72);
  if (Near(creature, PlaceX(order), PlaceY(order), 3072)) {
    OrderStay(creature, base);
  } else {
    OrderGoTo(creature, base);
  }
  if (creature.byte_0x45_69 == base + kOrder && creature.byte_0x49_73 == 2 && ThinkTurn(creature) &&
      PlayerSearch(creature, base)) {
    creature.byte_0x49_73 = 10;
  }
}

// With the subject chosen by kind, the first fellow on the same order with a remembered target
// shares it, so the group follows one thing. Otherwise the nearest creature of the order's target
// kind wins by squared horizontal distance, a tie keeping the earlier one; an empty list gives 0.
uint16_t PickKindTarget(const Thing& creature) {
  const LevelOrderState& order = OrderAt(creature.byte_0x48_72);
  if (order.str_0x3647A_byte_1 & kSubjectIsKind) {
    uint16_t shared = 0;
    ForEachInList(CreatureKindList(creature.subtype_0x40_64), [&](Thing* fellow) {
      if (shared == 0 && fellow != &creature && fellow->byte_0x48_72 == creature.byte_0x48_72 &&
          fellow->word_0x4A_74 != 0) {
        shared = fellow->word_0x4A_74;
      }
    });
    if (shared != 0) {
      return shared;
    }
  }
  Thing* nearest = nullptr;
  uint32_t nearestDistance = 0;
  ForEachInList(CreatureKindList(order.str_0x3647C_4.dword), [&](Thing* candidate) {
    const uint32_t distance = HorizontalDistanceSquared(creature, *candidate);
    if (nearest == nullptr || distance < nearestDistance) {
      nearest = candidate;
      nearestDistance = distance;
    }
  });
  return nearest != nullptr ? static_cast<uint16_t>(ThingIndex(nearest)) : 0;
}

// The thing an order of kind 3, 4 or 5 follows: a creature of the target kind (chosen once
// and remembered) or the thing placed from the target entry; null when there is none.
Thing* PathTarget(Thing& creature) {
  // The kind choice is made once and kept in word_0x4A_74 until something clears it.
  const LevelOrderState& order = OrderAt(creature.byte_0x48_72);
  if (order.str_0x3647A_byte_1 & kTargetIsKind) {
    if (creature.word_0x4A_74 == 0) {
      creature.word_0x4A_74 = PickKindTarget(creature);
    }
    Thing& target = ThingAtIndex(creature.word_0x4A_74);
    return IsNone(target) ? nullptr : &target;
  }
  Thing* target = OrderThing(order);
  return target != nullptr && !IsNone(*target) ? target : nullptr;
}

// Every 8th turn it steers at the target; once both are within the sum of their box halves (pitch)
// on each axis, the wanted heading is set pointing from the target back at the creature, so it
// stops pressing into it. With no target it wobbles every 16th turn unless blocked.
void OrderFollowPath(Thing& creature, uint8_t base) {
  if (OrderDamage(creature, base)) {
    return;
  }
  CreatureMoveStep(creature);
  if ((creature.byte_0x3E_62 & 7) != 0) {
    return;
  }
  if (Thing* target = PathTarget(creature)) {
    SteerToward(creature, DirectionTo(creature, *target));
    const int reach = static_cast<int16_t>(creature.array_0x52_82.pitch) +
                      static_cast<int16_t>(target->array_0x52_82.pitch);
    if (Difference(creature.array_0x4C_76.x, target->array_0x4C_76.x) < reach &&
        Difference(creature.array_0x4C_76.y, target->array_0x4C_76.y) < reach) {
      creature.word_0x20_32 = DirectionTo(*target, creature);
    }
  } else if ((creature.byte_0x3E_62 & 15) == 0 && !Blocked(creature)) {
    Wobble(creature);
  }
}

bool WithinRange(const Thing& creature, const Thing& other) {
  return Distance3D(creature.array_0x4C_76, other.array_0x4C_76) <=
         static_cast<uint32_t>(TypeOf(creature).range);
}

// The range test runs on the same 8th turns as the steering, even after a hurt made
// OrderFollowPath return early.
void OrderAttackTarget(Thing& creature, uint8_t base) {
  OrderFollowPath(creature, base);
  if ((creature.byte_0x3E_62 & 7) != 0) {
    return;
  }
  Thing* target = PathTarget(creature);
  if (target != nullptr && WithinRange(creature, *target)) {
    TurnToAttack(creature, base, static_cast<uint16_t>(ThingIndex(target)));
  }
}

// Goes after whatever the target is after, its word_0x96_150, and does nothing while that is 0.
void OrderAttackTargetOwner(Thing& creature, uint8_t base) {
  OrderFollowPath(creature, base);
  if ((creature.byte_0x3E_62 & 7) != 0) {
    return;
  }
  Thing* target = PathTarget(creature);
  if (target == nullptr || target->word_0x96_150 == 0) {
    return;
  }
  if (WithinRange(creature, ThingAtIndex(target->word_0x96_150))) {
    TurnToAttack(creature, base, target->word_0x96_150);
  }
}

// The carrier is the thing at word_0x28_40; kind 16 hangs 896 below it and kind 25 512 below,
// other kinds keep their own z, and z is held at 0 or above. Both headings copy the carrier's.
void OrderRide(Thing& creature) {
  const Thing& carrier = ThingAtIndex(creature.word_0x28_40);
  if (IsNone(carrier) || carrier.dword_0x8 < 0) {
    creature.struct_byte_0xc_12_15 |= kThingDead;
  }
  int z = creature.array_0x4C_76.z;
  if (creature.subtype_0x40_64 == 16) {
    z = carrier.array_0x4C_76.z - 896;
  } else if (creature.subtype_0x40_64 == 25) {
    z = carrier.array_0x4C_76.z - 512;
  }
  if (z <= 0) {
    z = 0;
  }
  MoveThingTo(&creature,
              {carrier.array_0x4C_76.x, carrier.array_0x4C_76.y, static_cast<uint16_t>(z)});
  creature.word_0x20_32 = creature.word_0x1C_28 = carrier.word_0x1C_28;
}

// Slows by 8 each call while facing word_0x96_150; at 16 or less kinds 0, 19 and 21 get fixed
// speeds back and marker 16 hands the creature to OrderSummoned. Speed 40 gives 32, 24, then 16 on
// the third call. A dead target sets marker 16 at once.
void OrderApproach(Thing& creature) {
  CreatureMoveStep(creature);
  if (creature.dword_0x8 < 0) {
    creature.struct_byte_0xc_12_15 |= kThingDead;
    return;
  }
  const Thing& target = ThingAtIndex(creature.word_0x96_150);
  if (!IsLiving(target)) {
    creature.byte_0x49_73 = 16;
    return;
  }
  creature.word_0x20_32 = DirectionTo(creature, target);
  const int speed = static_cast<int16_t>(creature.word_0x82_130) - 8;
  creature.word_0x82_130 = static_cast<uint16_t>(speed);
  if (speed <= 16) {
    switch (creature.subtype_0x40_64) {
      case 0:
        creature.word_0x82_130 = 30;
        break;
      case 19:
        creature.word_0x82_130 = 76;
        break;
      case 21:
        creature.word_0x82_130 = 96;
        break;
      default:
        break;
    }
    creature.byte_0x49_73 = 16;
  }
}

bool SameKind(const Thing& a, const Thing& b) {
  return a.type_0x3F_63 == b.type_0x3F_63 && a.subtype_0x40_64 == b.subtype_0x40_64;
}

// Being killed sets word_0x2E_46 to 1. A hurt from another kind that is not the master at
// word_0x28_40 turns it on the attacker and gives the master experience; otherwise it steers every
// 8th turn at word_0x96_150.
void OrderWander(Thing& creature, uint8_t base) {
  switch (CreatureTakeDamage(creature, base, creature.subtype_0x40_64 != 27)) {
    case DamageOutcome::Killed:
      creature.word_0x2E_46 = 1;
      return;
    case DamageOutcome::Hurt: {
      CreatureMoveStep(creature);
      const Thing& attacker = ThingAtIndex(creature.word_0x26_38);
      if (!SameKind(attacker, creature) && creature.word_0x26_38 != creature.word_0x28_40) {
        creature.word_0x96_150 = creature.word_0x26_38;
        SetSubstate(creature, base, HurtSubstate(creature));
        SpellAwardExperience(creature.word_0x28_40, 19, 1);
      }
      return;
    }
    case DamageOutcome::None:
      break;
  }
  CreatureMoveStep(creature);
  const Thing& target = ThingAtIndex(creature.word_0x96_150);
  if ((creature.byte_0x3E_62 & 7) == 0 && !IsNone(target)) {
    SteerToward(creature, DirectionTo(creature, target));
  }
}

// word_0x2E_46 is a life count: marker 13 spends 1 per call, a dead master sets it to 0, and at 0
// or below the creature makes row-10 entry 0 (plus entry 73 under marker 13) and dies. Without a
// target it follows its master and spends 4 more, so marker 13 starting at 100 loses 5 a call and
// dies on the 21st call.
void OrderSummoned(Thing& creature, uint8_t base) {
  Thing& master = ThingAtIndex(creature.word_0x28_40);
  if (!IsLiving(master)) {
    creature.word_0x2E_46 = 0;
  } else if (creature.byte_0x49_73 == 13) {
    --creature.word_0x2E_46;
  }
  if (static_cast<int16_t>(creature.word_0x2E_46) <= 0) {
    Axis3D at = creature.array_0x4C_76;
    if (creature.byte_0x49_73 == 13) {
      CreateFromCreationRow(10, 73, at);
    }
    at = creature.array_0x4C_76;
    CreateFromCreationRow(10, 0, at);
    creature.struct_byte_0xc_12_15 |= kThingDead;
    return;
  }
  const Thing* target = &ThingAtIndex(creature.word_0x96_150);
  // A target that is dead or has dword_0x8 of 0 is dropped; a rival wizard is sought only every
  // 8th turn.
  if (!IsLiving(*target) || target->dword_0x8 == 0) {
    target = nullptr;
    creature.word_0x96_150 = 0;
    if ((creature.byte_0x3E_62 & 7) == 0) {
      if (Thing* enemy = AiNearestRivalWizard(&creature, &master)) {
        target = enemy;
        creature.word_0x96_150 = static_cast<uint16_t>(ThingIndex(enemy));
      }
    }
  }
  if (target == nullptr) {
    creature.word_0x96_150 = static_cast<uint16_t>(ThingIndex(&master));
    OrderWander(creature, base);
    creature.word_0x2E_46 = static_cast<uint16_t>(creature.word_0x2E_46 - 4);
    creature.word_0x96_150 = 0;
    return;
  }
  OrderWander(creature, base);
  if ((creature.byte_0x3E_62 & 7) == 0 &&
      Distance3D(creature.array_0x4C_76, target->array_0x4C_76) <
          static_cast<uint32_t>(TypeOf(creature).range)) {
    SetSubstate(creature, base, kAttack);
  }
}

constexpr uint32_t kFlickerA = 0x2000000;  // flag byte 3 bit 1
constexpr uint32_t kFlickerB = 0x4000000;  // flag byte 3 bit 2

// Both flicker bits are cleared first; modes 1 and 3 then set the first, mode 2 the second, and
// mode 0 neither.
void SetFlicker(Thing& thing, int mode) {
  thing.struct_byte_0xc_12_15 &= ~(kFlickerA | kFlickerB);
  if (mode == 1 || mode == 3) {
    thing.struct_byte_0xc_12_15 |= kFlickerA;
  } else if (mode == 2) {
    thing.struct_byte_0xc_12_15 |= kFlickerB;
  }
}

// The flicker mode on the creature and its chain.
void ApplyFlicker(Thing& creature, int mode) {
  SetFlicker(creature, mode);
  ForEachInChain(creature, [mode](Thing& member) {
    SetFlicker(member, mode);
    return false;
  });
}

// In the middle of the countdown, at least 16 away from both word_0x30_48 and 0, the creature
// flickers 4 turns in 32 with age & 3 as the mode (age 17 gives 1, 18 gives 2, 16 gives 0); within
// 16 of either end it takes mode 2 on every even turn.
int FlickerMode(const Thing& creature) {
  const int countdown = static_cast<int16_t>(creature.word_0x2E_46);
  const int length = static_cast<int16_t>(creature.word_0x30_48);
  const int age = creature.byte_0x3E_62;
  if (countdown >= 16 && countdown <= length - 16) {
    return (age & 28) == 16 ? age & 3 : 0;
  }
  return (age & 1) == 0 ? 2 : 0;
}

int16_t CountDown(Thing& creature) {
  creature.word_0x2E_46 = static_cast<uint16_t>(creature.word_0x2E_46 - 1);
  return static_cast<int16_t>(creature.word_0x2E_46);
}

// When the countdown ends, the order number saved in the low byte of word_0x4A_74 returns with
// marker 10, so CreatureCheckLevelOrder reapplies it, and the flicker stops. Until then the
// creature wanders toward its master and takes the master's target, or else the master's attacker.
void OrderBlinkIn(Thing& creature, uint8_t base) {
  if (CountDown(creature) <= 0) {
    creature.byte_0x48_72 = static_cast<uint8_t>(creature.word_0x4A_74 & 0xFF);
    creature.byte_0x49_73 = 10;
    creature.word_0x96_150 = 0;
    creature.word_0x28_40 = 0;
    ApplyFlicker(creature, 0);
    return;
  }
  ApplyFlicker(creature, FlickerMode(creature));
  const Thing& master = ThingAtIndex(creature.word_0x28_40);
  if (IsNone(master) || master.dword_0x8 <= 0) {
    return;
  }
  // The creature's own target stays when the master has neither.
  uint16_t target = creature.word_0x96_150;
  creature.word_0x96_150 = static_cast<uint16_t>(ThingIndex(&master));
  OrderWander(creature, base);
  const uint16_t mastersEnemy =
      master.word_0x96_150 != 0 ? master.word_0x96_150 : master.word_0x26_38;
  if (mastersEnemy != 0) {
    target = mastersEnemy;
  }
  creature.word_0x96_150 = target;
  const Thing& other = ThingAtIndex(target);
  if (IsNone(other)) {
    return;
  }
  // Another creature blinking under the same master is never a target, nor is a dead thing; a
  // living target within range is attacked and earns the master experience.
  const bool fellow = other.word_0x28_40 == creature.word_0x28_40 && other.byte_0x49_73 == 14;
  if (fellow || !IsLiving(other)) {
    creature.word_0x96_150 = 0;
  } else if (Distance3D(creature.array_0x4C_76, other.array_0x4C_76) <
             static_cast<uint32_t>(TypeOf(creature).range)) {
    SetSubstate(creature, base, kAttack);
    SpellAwardExperience(creature.word_0x28_40, 24, 1);
  }
}

}  // namespace

// The count is the highest entry with a kind, and entries below it without one keep zeros. The low
// 4 bits are the kind and bits 0x80, 0x40, 0x10 and 0x20 become the subject-kind, target-kind and
// share flags, so 0xC3 is kind 3 with both subject and target chosen by kind. Places become
// coordinates, cell 5 turning into 1280; kinds 6 and 7 keep the raw number; kind targets store the
// entry's kind.
void LevelOrder() {
  std::memset(OrderTable(), 0, sizeof D41A0_0.array_0x365F4);
  int count = 0;
  for (int j = 1; j <= kLevelOrders; ++j) {
    if (OrderSource()[j].index_0x3647A_0 & 15) {
      count = j;
    }
  }
  D41A0_0.countStageVars_0x36E00 = static_cast<uint8_t>(count);
  for (int j = 1; j <= count; ++j) {
    const LevelOrderEntry& source = OrderSource()[j];
    const uint8_t kind = source.index_0x3647A_0 & 15;
    if (kind == 0) {
      continue;
    }
    LevelOrderState& order = OrderTable()[j];
    const uint8_t bits = source.index_0x3647A_0;
    order.str_0x3647A_byte_0 = kind;
    order.str_0x3647A_byte_1 = static_cast<uint8_t>(
        ((bits & 0x80) ? kSubjectIsKind : 0) | ((bits & 0x40) ? kTargetIsKind : 0) |
        ((bits & 0x10) ? kShareA : 0) | ((bits & 0x20) ? kShareB : 0));
    const uint16_t a = source.str_0x3647C_4.axis.word;
    const uint16_t b = source.str_0x3647C_4.axis.word_2;
    order.str_0x3647C_4.raw = 0;
    if (kind == 1 || kind == 2) {
      order.str_0x3647C_4.axis.word = static_cast<uint16_t>(a * 256);
      order.str_0x3647C_4.axis.word_2 = static_cast<uint16_t>(b * 256);
    } else if (kind == 6 || kind == 7) {
      order.str_0x3647C_4.dword = a;
    } else if (TargetsAThing(kind) && (order.str_0x3647A_byte_1 & kTargetIsKind)) {
      order.str_0x3647C_4.dword = EntryKind(a);
    }
    order.str_0x3647A_2.word = source.stage_0x3647A_1;
  }
}

// Picks the lowest order naming this very entry, or failing that the lowest naming its kind. With
// model9 the number is only kept in word_0x4A_74, which OrderBlinkIn reads back as an order
// number; otherwise it is applied now. Every thing-targeting order naming this entry as its target
// then points at this creature and loses its gone flag.
void CreatureAssignLevelOrder(LevelThingEntry* entry, Thing* creature, bool model9) {
  const LevelThingEntry* entries = D41A0_0.str_2FECE.array_0x30311;
  const uint16_t e = static_cast<uint16_t>(entry - entries);
  const int count = OrderCount();
  int chosen = 0;
  for (int j = 1; j <= count && chosen == 0; ++j) {
    const LevelOrderState& order = OrderTable()[j];
    if (order.str_0x3647A_byte_0 != 0 && !(order.str_0x3647A_byte_1 & kSubjectIsKind) &&
        OrderSource()[j].str_0x3647A_2.word == e) {
      chosen = j;
    }
  }
  for (int j = 1; j <= count && chosen == 0; ++j) {
    const LevelOrderState& order = OrderTable()[j];
    if (order.str_0x3647A_byte_0 != 0 && (order.str_0x3647A_byte_1 & kSubjectIsKind) &&
        EntryKind(OrderSource()[j].str_0x3647A_2.word) == entry->subtype_0x30311) {
      chosen = j;
    }
  }
  if (chosen != 0) {
    if (model9) {
      creature->word_0x4A_74 = static_cast<uint16_t>(chosen);
    } else {
      CreatureApplyLevelOrder(creature, static_cast<int16_t>(chosen));
    }
  }
  for (int j = 1; j <= count; ++j) {
    LevelOrderState& order = OrderTable()[j];
    if (TargetsAThing(order.str_0x3647A_byte_0) && !(order.str_0x3647A_byte_1 & kTargetIsKind) &&
        OrderSource()[j].str_0x3647C_4.axis.word == e) {
      order.str_0x3647C_4.thing = creature;
      order.str_0x3647A_byte_1 &= static_cast<uint8_t>(~kTargetGone);
    }
  }
}

// The counter before the increment decides the share, and it rises even for a creature the share
// refuses, wrapping at 256. A taken order clears the remembered target, enters the order substate
// and makes the order's kind the marker in byte_0x49_73; kind 6 loads its wait count.
void CreatureApplyLevelOrder(Thing* creature, int16_t n) {
  LevelOrderState* order = n == 0 ? nullptr : ValidOrder(static_cast<uint16_t>(n));
  if (order == nullptr) {
    // mend: a number outside 1-10 read past the table, and one naming an empty entry left
    // the creature in its order state with no order to run; both leave the orders.
    LeaveOrders(*creature);
    return;
  }
  const uint8_t c = CounterOf(*order);
  order->str_0x3647A_2.word = static_cast<uint16_t>(((c + 1) & 0xFF) << 8 | NextOf(*order));
  if (!ShareTakes(order->str_0x3647A_byte_1, c)) {
    LeaveOrders(*creature);
    return;
  }
  creature->word_0x4A_74 = 0;
  SetSubstate(*creature, BaseOf(*creature), kOrder);
  creature->byte_0x48_72 = static_cast<uint8_t>(n);
  creature->byte_0x49_73 = order->str_0x3647A_byte_0;
  if (order->str_0x3647A_byte_0 == 6) {
    creature->word_0x4A_74 = order->str_0x3647C_4.axis.word;
  }
}

// A dying or released creature is skipped. Marker 10 reapplies the order once no attack or flight
// runs, markers 13, 14, 16 and 17 bring back the order substate, 15 reapplies unless idle, and
// every other marker is evaluated.
void CreatureCheckLevelOrder(Thing* creature) {
  const uint8_t substate = static_cast<uint8_t>(creature->byte_0x45_69 - BaseOf(*creature));
  if (substate == kDie || substate == kRelease) {
    return;
  }
  switch (creature->byte_0x49_73) {
    case 10:
      if (!Attacking(substate)) {
        CreatureApplyLevelOrder(creature, creature->byte_0x48_72);
      }
      return;
    case 13:
    case 14:
    case 16:
    case 17:
      if (!Attacking(substate)) {
        SetSubstate(*creature, BaseOf(*creature), kOrder);
      }
      return;
    case 15:
      if (substate != kIdle) {
        CreatureApplyLevelOrder(creature, creature->byte_0x48_72);
      }
      return;
    default:
      EvaluateLevelOrder(*creature, substate);
      return;
  }
}

// Clears the gone flag only on orders whose target is chosen by kind, so those orders stop
// counting their target as gone.
void LevelOrdersRelease() {
  for (int j = 1; j <= OrderCount(); ++j) {
    LevelOrderState& order = OrderTable()[j];
    if (TargetsAThing(order.str_0x3647A_byte_0) &&
        (order.str_0x3647A_byte_1 & (kTargetIsKind | kTargetGone)) ==
            (kTargetIsKind | kTargetGone)) {
      order.str_0x3647A_byte_1 &= static_cast<uint8_t>(~kTargetGone);
    }
  }
}

// Markers 1 to 9 run the order of that kind, 6 to 9 just staying put; 10 sends the creature to its
// hurt substate, and the higher markers run OrderRide, OrderSummoned, OrderBlinkIn and
// OrderApproach.
void CreatureRunOrder(Thing* thing, uint8_t base) {
  Thing& creature = *thing;
  switch (creature.byte_0x49_73) {
    case 1:
      OrderGoTo(creature, base);
      break;
    case 2:
      OrderGuardArea(creature, base);
      break;
    case 3:
      OrderAttackTarget(creature, base);
      break;
    case 4:
      OrderAttackTargetOwner(creature, base);
      break;
    case 5:
      OrderFollowPath(creature, base);
      break;
    case 6:
    case 7:
    case 8:
    case 9:
      OrderStay(creature, base);
      break;
    case 10:
      SetSubstate(creature, base, HurtSubstate(creature));
      break;
    case 12:
      OrderRide(creature);
      break;
    case 13:
    case 16:
      OrderSummoned(creature, base);
      break;
    case 14:
      OrderBlinkIn(creature, base);
      break;
    case 17:
      OrderApproach(creature);
      break;
    default:
      break;  // 11, 15: nothing
  }
}

// Only marker 14 filters: each call advances the flicker and spends one of the countdown, and the
// target is hidden when the countdown runs out, when it is the master at word_0x28_40, or when the
// master has an enemy other than it. With no master every target passes.
Thing* CreatureBlinkVisibility(Thing* creature, Thing* target) {
  if (creature->byte_0x49_73 != 14) {
    return target;
  }
  ApplyFlicker(*creature, FlickerMode(*creature));
  if (CountDown(*creature) <= 0) {
    return nullptr;
  }
  const Thing& rider = ThingAtIndex(creature->word_0x28_40);
  if (IsNone(rider)) {
    return target;
  }
  if (&rider == target) {
    return nullptr;
  }
  const uint16_t ridersEnemy = rider.word_0x96_150 != 0 ? rider.word_0x96_150 : rider.word_0x26_38;
  if (ridersEnemy != 0 && &ThingAtIndex(ridersEnemy) != target) {
    return nullptr;
  }
  return target;
}
