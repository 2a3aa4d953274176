// Level orders from the level record: their preparation, their binding to placed creatures,
// the share selection, the evaluation that carries creatures from order to order, the
// creature orders of summoned, riding, approaching and blinking creatures, and bad numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/actors/creature_fixture.h"
#include "tests/support/level_fakes.h"
#include "tests/support/level_record_builder.h"

namespace {

// Loads hand-built level records through ConvertLevelRecord, prepares their orders with LevelOrder
// and checks the order table D41A0_0.array_0x365F4. It then drives creatures through
// CreatureApplyLevelOrder, CreatureCheckLevelOrder and CreatureRunOrder. Each test builds a fresh
// ThingWorld and, where orders matter, calls Load before LevelOrder, since the orders come from
// the converted record. Apply binds a creature to an order number, Check moves a creature that has
// finished its order to the order's next number, and Run is given the creature's kind times eight.
// The later tests set creature fields by hand to check riding, approaching, summoned lifetimes and
// blinking.
constexpr Axis3D kAt{0x8080, 0x8080, 0};

// Returns a reference, so a test can overwrite a prepared entry after LevelOrder, as the
// evaluation and bad-number tests do.
LevelOrderState& Order(int n) { return D41A0_0.array_0x365F4[n]; }

// Fills D41A0_0.str_2FECE from the builder's stored bytes; every test calls it before LevelOrder.
void Load(const LevelRecordBuilder& builder) {
  ConvertLevelRecord(builder.Stored().data(), D41A0_0.str_2FECE);
}

// Packs a into the low half and b into the high half: Value(10, 20) is 10 | 20 << 16 = 1,310,730,
// which LevelOrder turns into the place (2,560, 5,120) checked below.
uint32_t Value(uint16_t a, uint16_t b = 0) { return uint32_t{a} | uint32_t{b} << 16; }

// Five orders are written, and countStageVars_0x36E00 counts all five, the empty ones included;
// order 1 is never written and stays zero.
TEST(LevelOrders, PreparedFromTheLevelRecord) {
  ThingWorld world;
  LevelRecordBuilder level;
  // Entry 7 is the only placed entry; its kind, 17, is what order 5's target becomes once 0x40
  // marks the target as a kind.
  level.Entry(7, 5, 17, 3, 3)
      .LevelOrder(2, 0x01 | 0x10 | 0x80, 5, 9, Value(10, 20))  // go to (10, 20), share bit A
      .LevelOrder(3, 0x00, 4, 0, Value(1))                     // empty: stays empty
      .LevelOrder(4, 0x06, 0, 0, Value(30))                    // wait 30 turns
      .LevelOrder(5, 0x03 | 0x40 | 0x20, 0, 1, Value(7))       // attack kind of entry 7
      .LevelOrder(6, 0x00, 0, 0, 0);
  Load(level);
  LevelOrder();
  EXPECT_EQ(+D41A0_0.countStageVars_0x36E00, 5);
  EXPECT_EQ(+Order(1).str_0x3647A_byte_0, 0);
  // byte_0 holds the order kind from the low flag bits, 1 for the go-to here.
  EXPECT_EQ(+Order(2).str_0x3647A_byte_0, 1);
  // The 0x80 and 0x10 flag bits come out as kSubjectIsKind and kShareA.
  EXPECT_EQ(+Order(2).str_0x3647A_byte_1, kSubjectIsKind | kShareA);
  // Place coordinates are stored times 256: 10 becomes 2,560 and 20 becomes 5,120.
  EXPECT_EQ(+Order(2).str_0x3647C_4.axis.word, 10 * 256);
  EXPECT_EQ(+Order(2).str_0x3647C_4.axis.word_2, 20 * 256);
  // The word holds the next order number in its low byte and a counter in its high byte, so next 5
  // with counter 0 reads as 5.
  EXPECT_EQ(+Order(2).str_0x3647A_2.word, 5) << "next 5, counter 0";
  EXPECT_EQ(+Order(3).str_0x3647A_byte_0, 0);
  // An order whose kind bits are zero stays empty, and even the next number 4 given by the record
  // is cleared.
  EXPECT_EQ(+Order(3).str_0x3647A_2.word, 0);
  // A wait order keeps its turn count whole in the dword.
  EXPECT_EQ(+Order(4).str_0x3647C_4.dword, 30u);
  // The 0x40 and 0x20 bits arrive as kTargetIsKind and kShareB.
  EXPECT_EQ(+Order(5).str_0x3647A_byte_1, kTargetIsKind | kShareB);
  EXPECT_EQ(+Order(5).str_0x3647C_4.dword, 17u) << "the kind of entry 7";
}

// PlaceLevelThings binds each placed creature to the order that names its entry or its kind, and
// replaces an order target given as an entry number with the placed thing.
TEST(LevelOrders, PlacedCreaturesTakeTheirOrdersAndTargets) {
  ThingWorld world;
  ScopedThingSprites sprites;
  ScopedSpellTable spells;
  LevelRecordBuilder level;
  level
      .Entry(1, 5, 4, 10, 10)   // an archer named by order 1
      .Entry(2, 5, 4, 11, 10)   // an archer: order 2 (its kind)
      .Entry(3, 5, 12, 12, 10)  // a builder: order 3's target
      .Entry(4, 5, 14, 13, 10)  // a villager: no order
      .LevelOrder(1, 0x01, 0, 1, Value(40, 40))
      .LevelOrder(2, 0x06 | 0x80, 0, 2, Value(12))
      .LevelOrder(3, 0x03, 0, 4000, Value(3))
      .LevelOrder(4, 0x05, 0, 5000, Value(65535));
  Load(level);
  LevelOrder();
  // Placement runs after LevelOrder, so the orders exist when the creatures are placed and order
  // 3's target entry can be bound.
  PlaceLevelThings(0, false);
  std::vector<Thing*> creatures;
  // The checks below assume class-5 things are found in entry order, so creatures[0] is entry 1.
  for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
    if (ThingAt(i).type_0x3F_63 == 5) {
      creatures.push_back(&ThingAt(i));
    }
  }
  ASSERT_EQ(creatures.size(), 4u);
  EXPECT_EQ(+creatures[0]->byte_0x48_72, 1);
  EXPECT_EQ(+creatures[0]->byte_0x49_73, 1);
  // 39 is kind 4's state base 32 plus 7, the same offset that 143 has over kind 17's 136 in the
  // share test.
  EXPECT_EQ(+creatures[0]->byte_0x45_69, 39);
  EXPECT_EQ(+creatures[1]->byte_0x48_72, 2);
  EXPECT_EQ(+creatures[1]->word_0x4A_74, 12) << "the wait count";
  // The builder is only order 3's target and the villager is named by no order; the subjects 4,000
  // and 5,000 match no entry.
  EXPECT_EQ(+creatures[2]->byte_0x48_72, 0);
  EXPECT_EQ(+creatures[3]->byte_0x48_72, 0);
  Thing* const target = Order(3).str_0x3647C_4.thing;
  Thing* const none = Order(4).str_0x3647C_4.thing;
  EXPECT_EQ(target, creatures[2]);
  EXPECT_EQ(none, nullptr) << "entry 65,535 names nothing";
}

// Eight creatures are offered order 1 in turn, and the share bits decide which offers are taken:
// with none all eight take it, 0x10 skips every fourth, 0x20 every second, and 0x30 takes one in
// four.
TEST(LevelOrders, ShareSelectionOverEightOffers) {
  struct Case {
    uint8_t bits;
    std::string takes;
  };
  for (const Case& test : {Case{0x00, "11111111"}, Case{0x10, "11101110"}, Case{0x20, "10101010"},
                           Case{0x30, "10001000"}}) {
    SCOPED_TRACE(int(test.bits));
    ThingWorld world;
    LevelRecordBuilder level;
    // The share bits are or-ed onto the same kind 0x02, so only they differ between cases.
    level.LevelOrder(1, uint8_t(0x02 | test.bits), 0, 0, Value(1, 1));
    Load(level);
    LevelOrder();
    std::string took;
    for (int i = 0; i < 8; ++i) {
      // Each offer goes to a fresh kind-17 creature, so earlier offers change only the order's
      // counter.
      Thing* creature = SpawnCreature(world, 17, kRoam, kAt);
      CreatureApplyLevelOrder(creature, 1);
      // A creature that takes the order is left in state 143, kind 17's 136 plus 7; one that
      // declines keeps order 0.
      took += creature->byte_0x45_69 == 143 ? '1' : '0';
      EXPECT_EQ(+creature->byte_0x48_72, took.back() == '1' ? 1 : 0);
    }
    EXPECT_EQ(took, test.takes);
    // The high byte counts offers, taken or not, so it reaches 8 after the loop.
    EXPECT_EQ(Order(1).str_0x3647A_2.word >> 8, 8);
  }
}

// Each case places a creature a given x distance from the go-to place or the target thing, applies
// order 1, evaluates it a number of times, and checks whether it has moved on to order 2, the next
// number given to order 1.
TEST(LevelOrders, EvaluationCarriesCreaturesFromOrderToOrder) {
  struct Case {
    const char* name;
    uint8_t kind;
    int dx;     // creature's offset from the place or the target
    int turns;  // evaluations before the next order is expected
    bool advances;
  };
  // Go-to arrival holds up to 2,048 and target arrival up to 3,072 along x, both inclusive; a wait
  // of 10 finishes on the tenth evaluation, not the ninth.
  const Case cases[] = {
      {"go-to: arrived at 2,048", 0x01, 2048, 1, true},
      {"go-to: 2,049 away", 0x01, 2049, 1, false},
      {"arrival at 3,072", 0x09, 3072, 1, true},
      {"arrival at 3,073", 0x09, 3073, 1, false},
      {"wait 10: the tenth evaluation", 0x06, 0, 10, true},
      {"wait 10: the ninth", 0x06, 0, 9, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    LevelRecordBuilder level;
    // The wait order gets its count 10, the others Value(0x80, 0x80), which is the place (0x8000,
    // 0x8000).
    level.LevelOrder(1, test.kind, 2, 0, test.kind == 6 ? Value(10) : Value(0x80, 0x80))
        .LevelOrder(2, 0x02, 0, 0, Value(1, 1));
    Load(level);
    LevelOrder();
    // The place is (0x8000, 0x8000); the target thing stands at (0x8080, 0x8080).
    Thing* target = world.Spawn(2, 0, 0, kAt);
    // Kind 9 measures against a thing, so the target is written into the order directly instead of
    // through a placed entry.
    if (test.kind == 9) {
      Order(1).str_0x3647C_4.thing = target;
    }
    // Kind 9 starts from the target at 0x8080 and the others from the place at 0x8000, so from +
    // dx is dx away either way.
    const uint16_t from = test.kind == 9 ? 0x8080 : 0x8000;
    Thing* creature = SpawnCreature(world, 17, kRoam, {uint16_t(from + test.dx), from, 0});
    CreatureApplyLevelOrder(creature, 1);
    for (int turn = 0; turn < test.turns; ++turn) {
      CreatureCheckLevelOrder(creature);
    }
    // Advancing sets order number 2 and order 2's kind, 2; otherwise the creature keeps order 1
    // and that order's own kind.
    EXPECT_EQ(+creature->byte_0x48_72, test.advances ? 2 : 1);
    EXPECT_EQ(+creature->byte_0x49_73, test.advances ? 2 : test.kind);
  }
}

// A creature under go-to order 1 is hurt through its record str_0x5E_94, whose dword is set and
// whose word_0x62_98 names the attacker; CreatureRunOrder answers, and CreatureCheckLevelOrder
// later returns it to its level order.
TEST(LevelOrders, AttackedCreaturesAnswerAndReturnToTheirOrder) {
  ThingWorld world;
  LevelRecordBuilder level;
  level.LevelOrder(1, 0x01, 0, 0, Value(0x10, 0x10));
  Load(level);
  LevelOrder();
  Thing* creature = SpawnCreature(world, 17, kRoam, kAt, 1);
  Thing* same = SpawnCreature(world, 17, kRoam, kAt);
  Thing* wizard = world.Spawn(3, 0, 0, kAt);
  CreatureApplyLevelOrder(creature, 1);
  // The record is cleared first, so only the two fields set below are seen.
  creature->str_0x5E_94 = {};
  creature->str_0x5E_94.dword_0x5E_94 = 1;
  creature->str_0x5E_94.word_0x62_98 = IndexOf(same);
  CreatureRunOrder(creature, 136);
  EXPECT_EQ(+creature->byte_0x49_73, 1) << "its own kind is ignored";
  // A wizard attacker is answered: order kind 10, state 138 and the wizard as target.
  creature->str_0x5E_94.word_0x62_98 = IndexOf(wizard);
  CreatureRunOrder(creature, 136);
  EXPECT_EQ(+creature->byte_0x49_73, 10);
  EXPECT_EQ(+creature->byte_0x45_69, 138);
  EXPECT_EQ(+creature->word_0x96_150, IndexOf(wizard));
  CreatureCheckLevelOrder(creature);  // still attacking
  EXPECT_EQ(+creature->byte_0x49_73, 10);
  creature->byte_0x45_69 = 137;  // the fight is over
  // Out of the fighting state, the check restores order kind 1 and state 143.
  CreatureCheckLevelOrder(creature);
  EXPECT_EQ(+creature->byte_0x49_73, 1);
  EXPECT_EQ(+creature->byte_0x45_69, 143);
}

// Each case feeds an out-of-range or empty order number, or a target kind past the tables; the
// creature must end in the expected state, with order number, order kind and wait word all zero
// when that state is 137, and the world must still pass CheckInvariants.
TEST(LevelOrders, BadNumbersLeaveTheOrdersWithoutReadingPastTheTables) {
  struct Case {
    const char* name;
    std::function<void(Thing&)> act;
    uint8_t state;  // afterwards
  };
  const std::vector<Case> cases = {
      {"order number 255", [](Thing& c) { CreatureApplyLevelOrder(&c, 255); }, 137},
      {"a negative number", [](Thing& c) { CreatureApplyLevelOrder(&c, -3); }, 137},
      {"an empty entry", [](Thing& c) { CreatureApplyLevelOrder(&c, 3); }, 137},
      {"next 200",
       [](Thing& c) {
         // Order 2 is a go-to with next number 200, and the creature already stands within reach
         // of its place, so the first check tries to move it to order 200.
         CreatureApplyLevelOrder(&c, 2);
         CreatureCheckLevelOrder(&c);  // arrived at once: next is 200
       },
       137},
      {"a saved number 200",
       [](Thing& c) {
         // A creature already in state 143 with order 200 stored is checked directly, without
         // Apply.
         c.byte_0x45_69 = 143;
         c.byte_0x48_72 = 200;
         c.byte_0x49_73 = 1;
         CreatureCheckLevelOrder(&c);
       },
       137},
      {"a saved order number past the table runs its order",
       [](Thing& c) {
         // With order number 77 stored and order kind 2, the run is decided by the order kind and
         // the state stays 143.
         c.byte_0x45_69 = 143;
         c.byte_0x48_72 = 77;
         c.byte_0x49_73 = 2;
         CreatureRunOrder(&c, 136);
       },
       143},
      {"target kind 300",
       [](Thing& c) {
         // Order 4's target kind is overwritten to 300 below; the age byte is set to 8 before the
         // run.
         CreatureApplyLevelOrder(&c, 4);
         c.byte_0x3E_62 = 8;
         CreatureRunOrder(&c, 136);
       },
       143},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    LevelRecordBuilder level;
    // Order 2 goes to (0x8000, 0x8000) with next 200, order 4 attacks a kind, and order 5 names
    // subject entry 5,000; order 3 is never written, so it is empty.
    level.LevelOrder(2, 0x01, 200, 0, Value(0x80, 0x80))
        .LevelOrder(4, 0x05 | 0x40, 0, 0, Value(0))
        .LevelOrder(5, 0x01, 0, 5000, Value(1, 1));
    Load(level);
    LevelOrder();
    // The value 300 is written after LevelOrder, so it stands as given and is not converted from
    // an entry.
    Order(4).str_0x3647C_4.dword = 300;
    Thing* creature = SpawnCreature(world, 17, kRoam, kAt);
    test.act(*creature);
    EXPECT_EQ(+creature->byte_0x45_69, test.state);
    if (test.state == 137) {
      EXPECT_EQ(+creature->byte_0x48_72, 0);
      EXPECT_EQ(+creature->byte_0x49_73, 0);
      EXPECT_EQ(+creature->word_0x4A_74, 0);
    }
    EXPECT_EQ(world.CheckInvariants(), "");
  }
}

// A rider with order kind 12 and its carrier in word_0x28_40 takes the carrier's x and its 700 in
// both word_0x1C_28 and word_0x20_32. Its height depends on its kind: 2,000 less 896 for kind 16,
// 2,000 less 512 for kind 25, while 300 less 512 is held at 0 and kind 17 keeps its own 77. Once
// the carrier's dword_0x8 is -1, the rider is marked dead.
TEST(CreatureOrders, RidersSitUnderTheirCarrier) {
  struct Case {
    uint8_t kind;
    uint16_t carrierZ;
    uint16_t z;
  };
  for (const Case test :
       {Case{16, 2000, 1104}, Case{25, 2000, 1488}, Case{25, 300, 0}, Case{17, 2000, 77}}) {
    SCOPED_TRACE(int(test.kind));
    ThingWorld world;
    Thing* carrier = world.Spawn(5, 22, 177, {0x9080, 0x8080, test.carrierZ});
    carrier->word_0x1C_28 = 700;
    carrier->dword_0x8 = 10;
    Thing* rider = SpawnCreature(world, test.kind, kOrder, {0x8080, 0x8080, 77});
    rider->byte_0x49_73 = 12;
    rider->word_0x28_40 = IndexOf(carrier);
    // Kind 25 times 8 is 200, which still fits the uint8 argument.
    CreatureRunOrder(rider, uint8_t(test.kind * 8));
    EXPECT_EQ(rider->array_0x4C_76.x, 0x9080);
    EXPECT_EQ(rider->array_0x4C_76.z, test.z);
    EXPECT_EQ(+rider->word_0x1C_28, 700);
    EXPECT_EQ(+rider->word_0x20_32, 700);
    EXPECT_EQ(world.CheckInvariants(), "");
    carrier->dword_0x8 = -1;
    CreatureRunOrder(rider, uint8_t(test.kind * 8));
    EXPECT_NE(rider->struct_byte_0xc_12_15 & kThingDead, 0u);
  }
}

// A creature with order kind 17, facing a target 0x1000 away, either slows or switches to order
// kind 16 at a kind-specific speed: kind 0 at 40 drops by 8 to 32 and keeps 17, while kind 0 at 24
// switches at 30, kind 19 at 76, subtype 21 at 96 and kind 17 at 16.
TEST(CreatureOrders, ApproachingCreaturesSlowDownThenHunt) {
  struct Case {
    uint8_t kind;
    uint16_t speed;
    uint16_t speedAfter;
    uint8_t order;
  };
  for (const Case test : {Case{0, 40, 32, 17}, Case{0, 24, 30, 16}, Case{19, 20, 76, 16},
                          Case{21, 24, 96, 16}, Case{17, 24, 16, 16}}) {
    SCOPED_TRACE(std::to_string(test.kind) + " at " + std::to_string(test.speed));
    ThingWorld world;
    // Kind 21 is spawned as kind 17 with only its subtype set to 21, and the run is given 21 * 8 =
    // 168.
    Thing* creature = SpawnCreature(world, test.kind < 21 ? test.kind : 17, kOrder, kAt);
    creature->subtype_0x40_64 = test.kind;
    creature->byte_0x49_73 = 17;
    creature->word_0x82_130 = test.speed;
    creature->word_0x1C_28 = creature->word_0x20_32 = 512;  // straight at the target
    Thing* target = world.Spawn(3, 0, 0, {0x9080, 0x8080, 0});
    creature->word_0x96_150 = IndexOf(target);
    CreatureRunOrder(creature, uint8_t(test.kind * 8));
    EXPECT_EQ(+creature->word_0x82_130, test.speedAfter);
    EXPECT_EQ(+creature->byte_0x49_73, test.order);
    EXPECT_EQ(+creature->word_0x20_32, 512);
  }
}

// A summoned creature with order kind 13 or 16 has lifetime word_0x2E_46 20 and master
// word_0x28_40. Each run takes 5 for kind 13 and 4 for kind 16 with no rival near, takes only 1
// once a rival wizard is found and targeted, and ends the lifetime at once when the master's
// dword_0x8 is -1. A lifetime at or below 0 marks the creature dead.
TEST(CreatureOrders, SummonedCreaturesLiveTheirLifetime) {
  struct Case {
    const char* name;
    uint8_t order;
    bool masterLives;
    bool enemy;
    int16_t lifetimeAfter;  // from 20
  };
  const Case cases[] = {
      {"kind 13 without enemies: 5 a turn", 13, true, false, 15},
      {"kind 16 without enemies: 4 a turn", 16, true, false, 16},
      {"kind 13 with an enemy: 1 a turn", 13, true, true, 19},
      {"the master gone: ends at once", 16, false, false, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    Thing* master = world.Spawn(3, 0, 0, {0x9080, 0x8080, 0});
    master->dword_0x8 = test.masterLives ? 100 : -1;
    Thing* enemy = world.Spawn(3, 1, 0, {0x8080, 0x7080, 0});
    enemy->dword_0x8 = 100;
    // A rival wizard has an owner of its own; one the master owns is no rival.
    enemy->word_0x1A_26 = test.enemy ? IndexOf(enemy) : master->word_0x1A_26;
    // The per-turn lists are rebuilt after the owners are set, so the rival search sees them.
    RebuildPerTurnThingLists();
    Thing* creature = SpawnCreature(world, 17, kOrder, kAt, 8);
    creature->byte_0x49_73 = test.order;
    creature->word_0x28_40 = IndexOf(master);
    creature->word_0x2E_46 = 20;
    CreatureRunOrder(creature, 136);
    EXPECT_EQ(int16_t(creature->word_0x2E_46), test.lifetimeAfter);
    EXPECT_EQ((creature->struct_byte_0xc_12_15 & kThingDead) != 0, test.lifetimeAfter <= 0);
    EXPECT_EQ(+creature->word_0x96_150, test.enemy ? IndexOf(enemy) : 0);
  }
}

// A creature with order kind 14 and its part in word_0x34_52 gets flag bits from the countdown,
// length and age, and in every case the part carries the same bits. At countdown 40 of 64, ages 17
// to 19 give 0x2000000, 0x4000000 and 0x2000000, while ages 16, 20 and 8 give none.
TEST(CreatureOrders, BlinkingCreaturesFlickerByCountdownLengthAndAge) {
  constexpr uint32_t kBits = 0x6000000;  // flag byte 3 bits 1 and 2
  struct Case {
    uint16_t countdown;  // before the step
    uint16_t length;
    uint8_t age;
    uint32_t bits;
  };
  const Case cases[] = {
      {40, 64, 16, 0},         {40, 64, 17, 0x2000000}, {40, 64, 18, 0x4000000},
      {40, 64, 19, 0x2000000}, {40, 64, 20, 0},         {40, 64, 8, 0},
      {10, 64, 16, 0x4000000}, {10, 64, 17, 0},         {60, 64, 18, 0x4000000},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.countdown) + "/" + std::to_string(test.length) + " age " +
                 std::to_string(test.age));
    ThingWorld world;
    Thing* creature = SpawnCreature(world, 17, kOrder, kAt, test.age);
    Thing* part = world.Spawn(5, 17, 232, kAt);
    creature->word_0x34_52 = IndexOf(part);
    creature->byte_0x49_73 = 14;
    creature->word_0x2E_46 = test.countdown;
    creature->word_0x30_48 = test.length;
    CreatureRunOrder(creature, 136);
    EXPECT_EQ(creature->struct_byte_0xc_12_15 & kBits, test.bits);
    EXPECT_EQ(part->struct_byte_0xc_12_15 & kBits, test.bits);
  }
}

// When the countdown is 1 the blink ends: the creature takes order number 3, the value found in
// both bytes of word_0x4A_74, and order kind 10; word_0x28_40 is cleared, and the flicker bit set
// before is removed.
TEST(CreatureOrders, ABlinkInEndsInItsLevelOrder) {
  ThingWorld world;
  Thing* creature = SpawnCreature(world, 17, kOrder, kAt);
  creature->byte_0x49_73 = 14;
  creature->word_0x2E_46 = 1;
  creature->word_0x4A_74 = 0x0303;
  creature->word_0x28_40 = 5;
  creature->struct_byte_0xc_12_15 |= 0x4000000;
  CreatureRunOrder(creature, 136);
  EXPECT_EQ(+creature->byte_0x48_72, 3);
  EXPECT_EQ(+creature->byte_0x49_73, 10);
  EXPECT_EQ(+creature->word_0x28_40, 0);
  EXPECT_EQ(creature->struct_byte_0xc_12_15 & 0x6000000, 0u);
}

}  // namespace
