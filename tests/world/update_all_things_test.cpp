// One turn of the world: the order of its steps in the normal, paused, multiplayer and cave
// variants, the walk over the things, the per-turn lists, the level orders, the wizard lift,
// bad class and state bytes, and the determinism of many turns.
#include "engine/world/update_all_things.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstring>
#include <functional>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/map_planes.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/thing_table.h"
#include "tests/support/process_hooks.h"
#include "tests/support/recording_procedures.h"
#include "tests/support/thing_world.h"
#include "tests/world/thing_rows.h"

namespace {

// Keeps GameModeFlags for the scope and puts them back.
class ModeFlagsScope {
 public:
  // Copies the whole flag array, so pause or multiplayer bits a test sets are undone even if an
  // expectation fails.
  ModeFlagsScope() { std::memcpy(saved_, GameModeFlags, sizeof saved_); }
  ~ModeFlagsScope() { std::memcpy(GameModeFlags, saved_, sizeof saved_); }

 private:
  uint8_t saved_[sizeof GameModeFlags];
};

// 0x8080 is offset 0x80 into cell 0x80, by the cell * 256 + offset rule.
constexpr Axis3D kMiddle{0x8080, 0x8080, 0x4000};

// "name#thing" for each recorded call ("name" alone without a thing).
std::vector<std::string> CallLines(const RecordingProcedures& procedures) {
  std::vector<std::string> lines;
  for (const ProcedureCall& call : procedures.Calls()) {
    // A negative thing index means a call made for no thing, such as the turn-wide services.
    lines.push_back(call.thing < 0 ? call.name : call.name + "#" + std::to_string(call.thing));
  }
  return lines;
}

// The missiles' procedures and those of the creatures of kinds 21 and 22 the order tests use
// are built; the order tests have them record their calls under their names, as the
// placeholders of the procedures still pending do.
class RecordedBuilt {
 public:
  // For this object's lifetime, all six procedure identifiers run one recorder instead of their
  // own code. NameOf must return the names the order tests expect, so built and placeholder calls
  // can be compared in one list. Creatures in state 169 are named Kind21Roam and every other
  // creature state gets the kind-22 name. Missiles are named by state 0, 5 or 6, with any other
  // state named as a return flight.
  explicit RecordedBuilt(RecordingProcedures& procedures)
      : scope_({0x246B30, 0x247280, 0x2472A0, 0x247B30, 0x207070, 0x207960},
               [&procedures](Thing* thing) { procedures.Record(NameOf(*thing), thing); }) {}

 private:
  static const char* NameOf(const Thing& thing) {
    if (thing.type_0x3F_63 == 5) {
      return thing.byte_0x45_69 == 169 ? "Kind21Roam" : "Kind22IdleState_207960";
    }
    switch (thing.byte_0x45_69) {
      case 0:
        return "FireballFlightState_246B30";
      case 5:
        return "MissileFlightState_247280";
      case 6:
        return "MissileFlightState_2472A0";
      default:
        return "ReturnFlightState_247B30";
    }
  }
  ScopedThingProcedures scope_;
};

std::vector<int> ListIndexes(Thing* head) {
  std::vector<int> indexes;
  Thing* thing = head;
  // Follows next_0 until a null pointer or thing 0. A non-empty list must end at thing 0, never at
  // null. A null head gives an empty list and no check.
  for (; thing != nullptr && thing != &ThingAt(0); thing = thing->next_0) {
    indexes.push_back(ThingIndex(thing));
  }
  if (head != nullptr) {
    EXPECT_EQ(thing, &ThingAt(0)) << "a list ends at thing 0";
  }
  return indexes;
}

enum class Variant { Normal, Paused, Multiplayer, Cave };

struct TurnOrderCase {
  const char* name;
  Variant variant;
  std::vector<std::string> calls;
};

// The mana ball (thing 3) and the building (thing 5) run their built procedures, which the
// recording sees no call of.
const std::vector<std::string> kWalk = {"Kind21Roam#1", "Kind22IdleState_207960#2",
                                        "MissileFlightState_247280#4"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

void PrintTo(const TurnOrderCase& turn, std::ostream* out) { *out << turn.name; }

class TurnOrder : public testing::TestWithParam<TurnOrderCase> {};

TEST_P(TurnOrder, StepsRunInOrder) {
  const TurnOrderCase& turn = GetParam();
  ModeFlagsScope flags;
  ThingWorld world(turn.variant == Variant::Cave ? LevelKind::Cave : LevelKind::Day);
  if (turn.variant == Variant::Paused) {
    GameModeFlags[kPauseFlagByte] |= kPauseFlag;
  }
  if (turn.variant == Variant::Multiplayer) {
    GameModeFlags[kMultiplayerFlagByte] |= kMultiplayerFlag;
  }
  RecordingProcedures procedures;
  RecordedBuilt built(procedures);
  Thing* ordered = world.Spawn(5, 21, 169, kMiddle);  // kind 21, roaming, with a level order
  ordered->byte_0x48_72 = 1;
  world.Spawn(5, 22, 176, kMiddle);  // kind 22, idle
  world.Spawn(10, 39, 41, kMiddle);  // a mana ball (built: the recording sees no call)
  world.Spawn(9, 5, 5, kMiddle);     // a missile
  world.Spawn(10, 45, 52, kMiddle);  // the building the guardian watches
  // 5 is the building's index, and the expected DestroyMissilesNear#5 call is on that thing.
  D41A0_0.word_0x3654A = 5;
  D41A0_0.dword_0x8 = 12345;

  UpdateAllThings();

  EXPECT_EQ(CallLines(procedures), turn.calls);
  // The game seed takes one step of s * 9377 + 9439 in 32 bits each turn, even when paused. For
  // example, 12345 becomes 115,768,504.
  EXPECT_EQ(D41A0_0.dword_0x8, 12345u * 9377u + 9439u);
  // Each spawned counter starts at its index. A paused turn leaves them there, and every other
  // turn raises each by one.
  const uint8_t counterStep = turn.variant == Variant::Paused ? 0 : 1;
  for (int index = 1; index <= 5; ++index) {
    EXPECT_EQ(ThingAt(index).byte_0x3E_62, static_cast<uint8_t>(index + counterStep));
  }
  // The wake step runs for the creatures and the mana model in a single-player turn: their
  // counters, 250 from allocation, count down.
  const bool woken = turn.variant == Variant::Normal || turn.variant == Variant::Cave;
  for (int index = 1; index <= 3; ++index) {
    EXPECT_EQ(+ThingAt(index).byte_0x39_57, woken ? 249 : 250) << index;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Worlds, TurnOrder,
    testing::Values(
        TurnOrderCase{"normal", Variant::Normal,
                      Join({{"CreatureCheckLevelOrder#1", "AiRecordHostility", "TallyPlayerMana"},
                            kWalk,
                            {"DestroyMissilesNear#5"}})},
        TurnOrderCase{"paused", Variant::Paused, {}},
        TurnOrderCase{"multiplayer", Variant::Multiplayer,
                      Join({{"CreatureCheckLevelOrder#1", "AiRecordHostility", "TallyPlayerMana"},
                            kWalk,
                            {"DestroyMissilesNear#5"}})},
        TurnOrderCase{"cave", Variant::Cave,
                      Join({{"CreatureCheckLevelOrder#1", "AiRecordHostility", "TallyPlayerMana"},
                            kWalk,
                            {"DestroyMissilesNear#5"}})}),
    [](const testing::TestParamInfo<TurnOrderCase>& info) { return std::string(info.param.name); });

// A creature whose life fell below 0 during the order checks is not woken but reset.
TEST(UpdateAllThings, ACreatureDyingBeforeTheWakeStepGetsItsWakeBytesReset) {
  ModeFlagsScope flags;
  ThingWorld world;
  Thing* creature = world.Spawn(5, 22, 176, kMiddle);
  creature->byte_0x48_72 = 1;
  // Starts the wake bytes away from their reset values of 250 and 0, so the reset can be seen.
  creature->byte_0x39_57 = 7;
  creature->byte_0x3A_58 = 9;
  // The life drop happens inside the order check, before the wake step, yet the creature's own
  // procedure still runs in the walk.
  RecordingProcedures procedures([](const ProcedureCall& call, Thing* thing) {
    if (call.name == "CreatureCheckLevelOrder") {
      thing->dword_0x8 = -1;
    }
    return 0;
  });
  RecordedBuilt built(procedures);
  UpdateAllThings();
  EXPECT_EQ(creature->byte_0x39_57, 250);
  EXPECT_EQ(creature->byte_0x3A_58, 0);
  EXPECT_EQ(CallLines(procedures),
            (std::vector<std::string>{"CreatureCheckLevelOrder#1", "AiRecordHostility",
                                      "TallyPlayerMana", "Kind22IdleState_207960#1"}));
}

// --- The walk ---

struct WalkCase {
  const char* name;
  std::function<void(ThingWorld&)> setUp;
  std::function<void(const ProcedureCall&, Thing*)> script;
  std::vector<std::string> firstTurn;
  std::vector<std::string> secondTurn;
};

// The two turn-wide calls every unpaused turn makes, here with no creature carrying a level order.
const std::vector<std::string> kQuiet = {"AiRecordHostility", "TallyPlayerMana"};

void SpawnThree(ThingWorld& world) {
  world.Spawn(9, 5, 5, kMiddle);  // 1: MissileFlightState_247280
  world.Spawn(9, 6, 6, kMiddle);  // 2: MissileFlightState_2472A0
  world.Spawn(9, 0, 0, kMiddle);  // 3: a fireball
}

Thing* SpawnReturnFlight() {
  // Takes whatever slot AllocThing gives and makes it class 9 state 10, which NameOf reports as a
  // return flight. It is not linked to any cell.
  Thing* missile = AllocThing();
  missile->type_0x3F_63 = 9;
  missile->byte_0x45_69 = 10;
  return missile;
}

const WalkCase kWalkCases[] = {
    {"created above runs in the same turn",
     SpawnThree,
     [](const ProcedureCall& call, Thing*) {
       if (call.name == "MissileFlightState_247280") {
         // The new thing takes slot 4, above thing 1, so it runs later in the same walk. On the
         // second turn another one is made in slot 5.
         SpawnReturnFlight();
       }
     },
     {"MissileFlightState_247280#1", "MissileFlightState_2472A0#2", "FireballFlightState_246B30#3",
      "ReturnFlightState_247B30#4"},
     {"MissileFlightState_247280#1", "MissileFlightState_2472A0#2", "FireballFlightState_246B30#3",
      "ReturnFlightState_247B30#4", "ReturnFlightState_247B30#5"}},
    {"created below waits for the next turn",
     [](ThingWorld& world) {
       SpawnThree(world);
       // Freeing thing 1 leaves the lowest free slot below the fireball, which is thing 3.
       FreeThing(&ThingAt(1));
     },
     [](const ProcedureCall& call, Thing*) {
       // The type check makes this allocate only once, into slot 1. That slot is behind the walk,
       // so its first run comes next turn.
       if (call.name == "FireballFlightState_246B30" && ThingAt(1).type_0x3F_63 == 0) {
         SpawnReturnFlight();
       }
     },
     {"MissileFlightState_2472A0#2", "FireballFlightState_246B30#3"},
     {"ReturnFlightState_247B30#1", "MissileFlightState_2472A0#2", "FireballFlightState_246B30#3"}},
    {"a thing freed by an earlier one is skipped",
     SpawnThree,
     [](const ProcedureCall& call, Thing*) {
       // Thing 1 frees thing 2 before the walk reaches it, so thing 2 never runs. The type check
       // keeps an already freed slot from being freed again.
       if (call.name == "MissileFlightState_247280" && ThingAt(2).type_0x3F_63 != 0) {
         FreeThing(&ThingAt(2));
       }
     },
     {"MissileFlightState_247280#1", "FireballFlightState_246B30#3"},
     {"MissileFlightState_247280#1", "FireballFlightState_246B30#3"}},
    {"a dead thing is freed at the start of the next turn",
     SpawnThree,
     [](const ProcedureCall& call, Thing* thing) {
       if (call.name == "MissileFlightState_2472A0") {
         // A thing marked dead still finishes this turn. At the start of the next turn it is freed
         // rather than run.
         thing->struct_byte_0xc_12_15 |= kThingDead;
       }
     },
     {"MissileFlightState_247280#1", "MissileFlightState_2472A0#2", "FireballFlightState_246B30#3"},
     {"MissileFlightState_247280#1", "FireballFlightState_246B30#3"}},
};

void PrintTo(const WalkCase& walk, std::ostream* out) { *out << walk.name; }

class Walk : public testing::TestWithParam<WalkCase> {};

TEST_P(Walk, RunsLiveThingsInIndexOrder) {
  const WalkCase& walk = GetParam();
  ThingWorld world;
  walk.setUp(world);
  RecordingProcedures procedures([&](const ProcedureCall& call, Thing* thing) {
    walk.script(call, thing);
    return 0;
  });
  RecordedBuilt built(procedures);
  UpdateAllThings();
  EXPECT_EQ(CallLines(procedures), Join({kQuiet, walk.firstTurn}));
  procedures.Clear();
  UpdateAllThings();
  EXPECT_EQ(CallLines(procedures), Join({kQuiet, walk.secondTurn}));
  // An empty string means the world's lists and cells are consistent after both turns.
  EXPECT_EQ(world.CheckInvariants(), "");
}

INSTANTIATE_TEST_SUITE_P(Scripts, Walk, testing::ValuesIn(kWalkCases),
                         [](const testing::TestParamInfo<WalkCase>& info) {
                           // Test parameter names may hold only letters, digits and underscores,
                           // so every other character becomes an underscore.
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) {
                               c = '_';
                             }
                           }
                           return name;
                         });

struct NoRecordCase {
  unsigned thingClass;
  unsigned state;
  bool dies;  // marked dead, freed next turn; otherwise left alone with its counter
};

// Things whose class and state have no valid record die; disabled records do nothing.
TEST(UpdateAllThings, ThingsWithoutAValidRecordDieAndDisabledRecordsLeaveTheCounter) {
  const NoRecordCase cases[] = {
      {10, 39, true},  {10, 63, true}, {10, 47, true},  {3, 13, true},   {5, 235, true},
      {4, 0, true},    {12, 3, true},  {1, 0, true},    {16, 0, true},   {255, 255, true},
      {10, 46, false}, {5, 40, false}, {5, 233, false}, {10, 82, false},
  };
  for (const NoRecordCase& row : cases) {
    SCOPED_TRACE(testing::Message() << "class " << row.thingClass << " state " << row.state);
    ThingWorld world;
    RecordingProcedures procedures;
    Thing* thing = world.Spawn(static_cast<uint8_t>(row.thingClass), 0,
                               static_cast<uint8_t>(row.state), kMiddle);
    const uint8_t counter = thing->byte_0x3E_62;
    UpdateAllThings();
    std::vector<std::string> lines = CallLines(procedures);
    // A class-5 kind-0 thing is listed and woken whatever its state, so that call is dropped
    // before comparing.
    std::erase(lines, "WakeGroupNearPlayer#1");  // creatures of kind 0 are listed and woken
    EXPECT_EQ(lines, kQuiet);
    EXPECT_EQ((thing->struct_byte_0xc_12_15 & kThingDead) != 0, row.dies);
    EXPECT_EQ(thing->type_0x3F_63, row.thingClass);
    // In every row the counter is left as spawned, whether the thing dies or is disabled.
    EXPECT_EQ(thing->byte_0x3E_62, counter);
    UpdateAllThings();
    // Death takes two turns to show: the first turn only marks the thing, and the second frees it,
    // zeroing its class.
    EXPECT_EQ(thing->type_0x3F_63 == 0, row.dies);
  }
}

// --- Per-turn lists ---

TEST(PerTurnLists, HoldTheirClassesAndModelsInIndexOrderEndingAtThingZero) {
  ThingWorld world;
  struct Spawned {
    uint8_t thingClass, model, state;
    int32_t life;
  };
  const Spawned things[] = {
      {5, 2, 16, 0},   {5, 2, 17, -1},  {5, 0, 180, 5},  {5, 3, 232, 0},  {5, 27, 234, 0},
      {5, 2, 18, 100}, {3, 0, 0, 0},    {3, 1, 1, -1},   {10, 39, 41, 0}, {10, 40, 41, 0},
      {10, 57, 41, 0}, {10, 45, 52, 0}, {9, 4, 4, 0},    {10, 42, 42, 0}, {10, 67, 13, 0},
      {10, 78, 78, 0}, {11, 12, 12, 0}, {11, 31, 31, 0}, {11, 13, 13, 0}, {10, 41, 2, 0},
      {2, 0, 0, 0},    {5, 40, 0, 0},   {5, 28, 224, 0}, {3, 0, 2, 7},
  };
  for (const Spawned& spawned : things) {
    Thing* thing = world.Spawn(spawned.thingClass, spawned.model, spawned.state, kMiddle);
    // The life value goes into dword_0x8. For example, thing 2 differs from things 1 and 6 in its
    // state and a life of -1, and is not listed.
    thing->dword_0x8 = spawned.life;
  }
  RebuildPerTurnThingLists();
  for (int kind = 0; kind < kCreatureKindLists; ++kind) {
    // Among the creatures spawned, only things 1 and 6 reach kind list 2 and thing 23 reaches kind
    // list 28; every other kind list stays empty.
    const std::vector<int> expected = kind == 2    ? std::vector<int>{1, 6}
                                      : kind == 28 ? std::vector<int>{23}
                                                   : std::vector<int>{};
    EXPECT_EQ(ListIndexes(CreatureKindLists[kind]), expected) << "kind " << kind;
  }
  // Lists 0 to 4 hold, in index order: the model-0 wizards 7 and 24 (wizard 8 has life -1); the
  // class-10 models 39, 40 and 57; the building 12; the class-9 thing 13; and things 14 to 18.
  // Things 19 and 20 are in no list.
  EXPECT_EQ(ListIndexes(TurnThingLists[0]), (std::vector<int>{7, 24}));
  EXPECT_EQ(ListIndexes(TurnThingLists[1]), (std::vector<int>{9, 10, 11}));
  EXPECT_EQ(ListIndexes(TurnThingLists[2]), (std::vector<int>{12}));
  EXPECT_EQ(ListIndexes(TurnThingLists[3]), (std::vector<int>{13}));
  EXPECT_EQ(ListIndexes(TurnThingLists[4]), (std::vector<int>{14, 15, 16, 17, 18}));
}

// A take-over of an expendable thing empties the lists for the rest of the turn: later
// creatures are neither checked nor woken.
TEST(PerTurnLists, ATakeOverDuringTheOrderChecksEmptiesThemForTheRestOfTheTurn) {
  ModeFlagsScope flags;
  ThingWorld world;
  // Fills every slot from 1 on. All but 1 and 2 are expendable, so with no free slot an allocation
  // must take over thing 3.
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    Thing* thing = world.Spawn(2, 0, 10, kMiddle);  // scenery that does nothing
    if (index > 2) {
      thing->struct_byte_0xc_12_15 |= kThingExpendable;
    }
  }
  for (int index : {1, 2}) {
    Thing& creature = ThingAt(index);
    creature.type_0x3F_63 = 5;
    creature.subtype_0x40_64 = static_cast<uint8_t>(20 + index);           // kinds 21 and 22
    creature.byte_0x45_69 = static_cast<uint8_t>(index == 1 ? 169 : 176);  // roam, idle
    creature.byte_0x48_72 = 1;
  }
  RebuildThingFreeLists();  // the stack is empty; things 3..999 may be taken over
  RecordingProcedures procedures([](const ProcedureCall& call, Thing*) {
    if (call.name == "CreatureCheckLevelOrder") {
      // The take-over happens while thing 1's order is checked. The expected calls show thing 2
      // then goes unchecked and unwoken, though both creatures still run in the walk.
      EXPECT_EQ(ThingIndex(AllocThing()), 3);
    }
    return 0;
  });
  RecordedBuilt built(procedures);
  UpdateAllThings();
  EXPECT_EQ(
      CallLines(procedures),
      (std::vector<std::string>{"CreatureCheckLevelOrder#1", "AiRecordHostility", "TallyPlayerMana",
                                "Kind21Roam#1", "Kind22IdleState_207960#2"}));
}

// --- Level orders ---

class LevelOrders : public testing::Test {
 protected:
  // Level-order entries are read through this accessor. Entry 0 is never processed: the tests only
  // expect changes in entries 1 and up.
  LevelOrderState& Order(int entry) { return D41A0_0.array_0x365F4[entry]; }
  ThingWorld world_;
  RecordingProcedures procedures_;
};

TEST_F(LevelOrders, AKindTargetIsGoneOneTurnAfterItsLastCreatureDied) {
  Thing* creature = world_.Spawn(5, 2, 16, kMiddle);
  D41A0_0.countStageVars_0x36E00 = 1;
  // Type 3 watches a creature kind, with the kind in the dword. Bit 0x04 of byte_1 marks the
  // target as gone, for example 0x02 becoming 0x06.
  Order(1).str_0x3647A_byte_0 = 3;
  Order(1).str_0x3647A_byte_1 = 0x02;
  Order(1).str_0x3647C_4.dword = 2;
  UpdateAllThings();
  // While a kind-2 creature is alive, the flags stay 0x02.
  EXPECT_EQ(Order(1).str_0x3647A_byte_1, 0x02);
  creature->dword_0x8 = -1;
  UpdateAllThings();
  EXPECT_EQ(Order(1).str_0x3647A_byte_1, 0x06);
}

TEST_F(LevelOrders, APointerTargetIsGoneWhenItsThingDiesOrIsMarkedDead) {
  Thing* dying = world_.Spawn(5, 2, 16, kMiddle);
  Thing* marked = world_.Spawn(5, 2, 16, kMiddle);
  D41A0_0.countStageVars_0x36E00 = 4;
  for (int entry = 1; entry <= 4; ++entry) {
    Order(entry).str_0x3647A_byte_0 = static_cast<uint8_t>(entry == 4 ? 9 : 4);
  }
  // Type 4 watches a single thing through a pointer.
  Order(1).str_0x3647C_4.thing = dying;
  Order(2).str_0x3647C_4.thing = marked;
  // Entry 3 points outside the thing table, and entry 4, of type 9, points one byte into a thing.
  // Neither gets the gone bit.
  Order(3).str_0x3647C_4.thing = reinterpret_cast<Thing*>(&D41A0_0);  // outside the things
  Order(4).str_0x3647C_4.thing = reinterpret_cast<Thing*>(reinterpret_cast<char*>(dying) + 1);
  dying->dword_0x8 = -1;
  // The walk marks the creature with life -1 dead in this turn, so entry 1 is flagged at once,
  // while the merely living entry 2 stays 0x00.
  UpdateAllThings();  // the walk marks the dead...
  EXPECT_EQ(Order(1).str_0x3647A_byte_1, 0x04);
  EXPECT_EQ(Order(2).str_0x3647A_byte_1, 0x00);
  marked->struct_byte_0xc_12_15 |= kThingDead;
  UpdateAllThings();  // ...and a freed thing keeps its dead flag
  EXPECT_EQ(Order(2).str_0x3647A_byte_1, 0x04);
  EXPECT_EQ(Order(3).str_0x3647A_byte_1, 0x00);
  EXPECT_EQ(Order(4).str_0x3647A_byte_1, 0x00);
}

TEST_F(LevelOrders, AKind7PulseClearsOneBitPerTurnAndOtherKindsAreLeftAlone) {
  D41A0_0.countStageVars_0x36E00 = 3;
  Order(1).str_0x3647A_byte_0 = 7;
  // A type-7 entry clears its pulse bits one per turn: 0x19 becomes 0x09, then 0x01, then stays
  // 0x01. Bit 0x01 is never touched, and type 6 keeps 0x18.
  Order(1).str_0x3647A_byte_1 = 0x18 | 0x01;
  Order(2).str_0x3647A_byte_0 = 6;
  Order(2).str_0x3647A_byte_1 = 0x18;
  Order(3).str_0x3647A_byte_0 = 5;
  Order(3).str_0x3647A_byte_1 = 0x02;
  // Kind 200 matches no creature, so this entry is gone on the first turn: 0x02 becomes 0x06.
  Order(3).str_0x3647C_4.dword = 200;  // no such kind: gone at once
  UpdateAllThings();
  EXPECT_EQ(Order(1).str_0x3647A_byte_1, 0x09);
  EXPECT_EQ(Order(2).str_0x3647A_byte_1, 0x18);
  EXPECT_EQ(Order(3).str_0x3647A_byte_1, 0x06);
  UpdateAllThings();
  EXPECT_EQ(Order(1).str_0x3647A_byte_1, 0x01);
  UpdateAllThings();
  EXPECT_EQ(Order(1).str_0x3647A_byte_1, 0x01);
}

TEST_F(LevelOrders, ACountBeyondTheTableReadsOnlyTheTable) {
  // A count of 255 is larger than the table. Only entries 1 to 10 change, each losing its 0x10
  // pulse bit in one turn, and entry 0 stays untouched.
  D41A0_0.countStageVars_0x36E00 = 255;
  for (LevelOrderState& order : D41A0_0.array_0x365F4) {
    order.str_0x3647A_byte_0 = 7;
    order.str_0x3647A_byte_1 = 0x10;
  }
  UpdateAllThings();
  EXPECT_EQ(Order(0).str_0x3647A_byte_1, 0x10);
  for (int entry = 1; entry < 11; ++entry) {
    EXPECT_EQ(Order(entry).str_0x3647A_byte_1, 0x00);
  }
}

// --- Wizard lift ---

TEST(UpdateAllThings, OnlyLivingModel0WizardsBelowGroundAreLifted) {
  ThingWorld world;
  world.FillTerrain(20, 1);
  RecordingProcedures procedures;
  // The lift target is the terrain height under the point plus 256.
  const int lifted = TerrainHeightAt(kMiddle.x, kMiddle.y) + 256;
  struct Wizard {
    uint8_t model;
    int32_t life;
    int16_t z;
    int16_t expected;
  };
  // Wizards below the target rise to it, including a life of 0 and a negative z; one at or above
  // the target keeps its z. Model 1 and life -1 are not moved.
  const Wizard wizards[] = {
      {0, 0, 0, static_cast<int16_t>(lifted)},
      {0, 0, -5, static_cast<int16_t>(lifted)},
      {0, 0, static_cast<int16_t>(lifted), static_cast<int16_t>(lifted)},
      {0, 0, static_cast<int16_t>(lifted + 1), static_cast<int16_t>(lifted + 1)},
      {1, 0, 0, 0},
      {0, -1, 0, 0},
  };
  std::vector<Thing*> things;
  for (const Wizard& wizard : wizards) {
    // State 7 runs nothing: only the lift moves them.
    Thing* thing =
        world.Spawn(3, wizard.model, 7, {kMiddle.x, kMiddle.y, static_cast<uint16_t>(wizard.z)});
    thing->dword_0x8 = wizard.life;
    things.push_back(thing);
  }
  UpdateAllThings();
  for (std::size_t i = 0; i < things.size(); ++i) {
    EXPECT_EQ(static_cast<int16_t>(things[i]->array_0x4C_76.z), wizards[i].expected) << i;
  }
}

// --- Bad input ---

// 999 things of random class and state bytes: one turn runs the valid enabled records in
// order, marks the others dead, and stops exactly at the first stop record.
TEST(UpdateAllThings, RandomClassAndStateBytesReadNothingOutsideTheTables) {
  // Runs three seeds twice each: once with stop rows present, and once with every stop row swapped
  // out.
  const auto stops = StopRows();
  for (uint32_t seed : {1u, 2u, 3u}) {
    for (bool withStops : {true, false}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << (withStops ? " with stops" : ""));
      ThingWorld world;
      RecordingProcedures procedures;
      std::mt19937 random(seed);
      for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
        // The class is 1 to 255. Half of the time it is cut to 0 to 15, so more things land on
        // valid classes.
        uint8_t thingClass = static_cast<uint8_t>(1 + random() % 255);
        uint8_t state = static_cast<uint8_t>(random());
        if (random() % 2 == 0) {
          thingClass = static_cast<uint8_t>(thingClass % 16);  // more valid classes
        }
        // Every creature state but the stop rows runs a built procedure, which records only
        // the services it calls (the creature tests cover them).
        const bool builtCreatureState =
            thingClass == 5 && stops.count({thingClass, unsigned{state}}) == 0;
        // Built states of the world's own classes (scenery, missiles, effects, triggers,
        // shapers) may end their thing, and the castles and balloons make and end things
        // (their own tests cover them).
        const bool worldClass = thingClass == 2 || thingClass == 9 || thingClass == 10 ||
                                thingClass == 11 || thingClass == 14;
        const bool builtEffectState =
            worldClass && BuiltRows().count({thingClass, unsigned{state}}) != 0;
        const bool castleOrBalloonState =
            thingClass == 3 && (state == 4 || state == 5 || state == 6 || state == 9);
        // Class 0, any state that runs a built procedure, the castle and balloon states, and, in
        // the no-stop run, the stop rows are all turned into class 4.
        if (thingClass == 0 || builtCreatureState || builtEffectState || castleOrBalloonState ||
            (!withStops && stops.count({thingClass, state}))) {
          thingClass = 4;
        }
        world.Spawn(thingClass, static_cast<uint8_t>(random()), state, kMiddle);
      }
      int stopAt = 0;
      // Finds the first thing whose valid, enabled record is a stop row. The walk must throw
      // FatalStop there, after running every thing before it.
      for (int index = 1; index < static_cast<int>(kThingCount) && stopAt == 0; ++index) {
        const Thing& thing = ThingAt(index);
        const ThingStateRecord* record =
            ValidUpdateRecordOf(thing.type_0x3F_63, thing.byte_0x45_69);
        if (record && record->enabled && stops.count({thing.type_0x3F_63, thing.byte_0x45_69})) {
          stopAt = index;
        }
      }
      ASSERT_EQ(stopAt != 0, withStops);
      bool stopped = false;
      try {
        UpdateAllThings();
      } catch (const FatalStop&) {
        stopped = true;
      }
      EXPECT_EQ(stopped, withStops);
      // With a stop, indexes 1 to stopAt - 1 were walked; without one, every slot was.
      const int walked = withStops ? stopAt : static_cast<int>(kThingCount);
      std::vector<int> ran;
      for (const ProcedureCall& call : procedures.Calls()) {
        // Removes the turn-wide and wake calls, leaving only the calls made by the walk itself.
        if (call.name != "AiRecordHostility" && call.name != "TallyPlayerMana" &&
            call.name != "WakeGroupNearPlayer" && call.name != "CreatureCheckLevelOrder") {
          ran.push_back(call.thing);
        }
      }
      std::vector<int> expectedRan;
      for (int index = 1; index < walked; ++index) {
        const Thing& thing = ThingAt(index);
        const ThingStateRecord* record =
            ValidUpdateRecordOf(thing.type_0x3F_63, thing.byte_0x45_69);
        // In the walked range, a thing is dead exactly when its class and state have no valid
        // record.
        EXPECT_EQ((thing.struct_byte_0xc_12_15 & kThingDead) != 0, record == nullptr) << index;
        // A thing is expected to record a call only if its record is enabled and is neither a
        // do-nothing row nor a built row.
        if (record && record->enabled &&
            !NothingRows().count({thing.type_0x3F_63, thing.byte_0x45_69}) &&
            !BuiltRows().count({thing.type_0x3F_63, thing.byte_0x45_69})) {
          expectedRan.push_back(index);
        }
      }
      EXPECT_EQ(ran, expectedRan);
      if (!withStops) {
        // A second turn frees the dead things, and the world must still be consistent afterwards.
        UpdateAllThings();
        EXPECT_EQ(world.CheckInvariants(), "");
      }
    }
  }
}

// --- Determinism ---

// Rows a scripted world creates things in: procedures of every kind, a mismatching row and
// a disabled one.
const ClassState kSpawnRows[] = {{3, 0},   {5, 169}, {5, 176}, {5, 185}, {9, 5},
                                 {10, 13}, {9, 0},   {15, 0},  {9, 6},   {9, 2},
                                 {9, 4},   {10, 63}, {10, 46}, {15, 78}, {5, 232}};

// 64-bit FNV-1a: each byte is xored into the hash, which is then multiplied by the FNV prime.
uint64_t Fnv(uint64_t hash, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hash = (hash ^ bytes[i]) * 0x100000001B3ull;
  }
  return hash;
}

// The things without their pointers, the game seed, the free lists' tops and the cell heads.
uint64_t PointerFreeHash() {
  uint64_t hash = 0xCBF29CE484222325ull;
  // Hashes each thing's bytes from dword_0x4 up to dword_0xA0_160x, leaving out the pointer
  // fields.
  constexpr std::size_t first = offsetof(Thing, dword_0x4);
  constexpr std::size_t last = offsetof(Thing, dword_0xA0_160x);
  for (int index = 0; index < static_cast<int>(kThingCount); ++index) {
    const Thing& thing = ThingAt(index);
    hash = Fnv(hash, reinterpret_cast<const char*>(&thing) + first, last - first);
  }
  const uint32_t seed = D41A0_0.dword_0x8;
  const int32_t tops[2] = {D41A0_0.dword_0x35, D41A0_0.dword_0x11e6};
  hash = Fnv(hash, &seed, sizeof seed);
  hash = Fnv(hash, tops, sizeof tops);
  // Hashes the whole per-cell thing-index plane, kMapCells 16-bit entries.
  return Fnv(hash, MapThingIndexPlane, kMapCells * sizeof(uint16_t));
}

uint64_t RunScriptedWorld(int turns) {
  ThingWorld world;
  world.FillTerrain(10, 1);
  // Cycles the 15 rows over 40 things with models 0 to 2, spread out in steps of 0x300 in x and
  // 0x180 in y. For example, thing 39 sits at (0x8500, 0x5A80).
  for (int i = 0; i < 40; ++i) {
    const ClassState row = kSpawnRows[i % std::size(kSpawnRows)];
    world.Spawn(
        static_cast<uint8_t>(row.first), static_cast<uint8_t>(i % 3),
        static_cast<uint8_t>(row.second),
        {static_cast<uint16_t>(0x1000 + i * 0x300), static_cast<uint16_t>(0x2000 + i * 0x180), 0});
  }
  RecordingProcedures procedures([](const ProcedureCall&, Thing* thing) {
    if (thing == nullptr) {
      return 0;
    }
    // Each call steps the thing's own 16-bit seed and xors in the top half of the game seed, so
    // the script depends on both turn order and per-thing history.
    thing->word_0x14_20 = static_cast<uint16_t>(thing->word_0x14_20 * 9377 + 9439);
    const unsigned roll = thing->word_0x14_20 ^ (D41A0_0.dword_0x8 >> 16);
    switch (roll % 16) {
      case 0:
      case 1: {
        Thing* made = AllocThing();
        if (made) {
          // The row for a new thing is picked as (roll >> 4) mod 15, and its subtype as (roll >>
          // 8) mod 30.
          const ClassState row = kSpawnRows[(roll >> 4) % std::size(kSpawnRows)];
          made->type_0x3F_63 = static_cast<uint8_t>(row.first);
          made->byte_0x45_69 = static_cast<uint8_t>(row.second);
          made->subtype_0x40_64 = static_cast<uint8_t>(roll >> 8) % 30;
          Axis3D at{static_cast<uint16_t>(roll * 7), static_cast<uint16_t>(roll * 13), 0};
          LinkThingToCell(made, &at);
        }
        break;
      }
      case 2:
        thing->struct_byte_0xc_12_15 |= kThingDead;
        break;
      case 3: {
        // The index is 1 + (roll >> 4) mod (kThingCount - 1), so thing 0 is never picked. Empty
        // slots and the calling thing itself are left alone.
        Thing& other = ThingAt(1 + (roll >> 4) % (kThingCount - 1));
        if (other.type_0x3F_63 != 0 && &other != thing) {
          FreeThing(&other);
        }
        break;
      }
      case 4:
        thing->dword_0x8 = -1;
        break;
      default:
        thing->dword_0x8 += static_cast<int32_t>(roll % 5);
        break;
    }
    return static_cast<int>(roll % 2);
  });
  // The creature rows of kinds 21-23 are built; they take the script's turn as placeholders do.
  ScopedThingProcedures built({0x207070, 0x207960, 0x208B20}, [&procedures](Thing* thing) {
    procedures.Record("BuiltCreature", thing);
  });
  for (int turn = 0; turn < turns; ++turn) {
    UpdateAllThings();
  }
  EXPECT_EQ(world.CheckInvariants(), "");
  return PointerFreeHash();
}

TEST(UpdateAllThings, FiveHundredScriptedTurnsAreByteIdenticalAcrossRuns) {
  // Two fresh worlds run the same script, so equal hashes show that nothing carries over between
  // runs; the golden value pins the result itself.
  const uint64_t first = RunScriptedWorld(500);
  const uint64_t second = RunScriptedWorld(500);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, 10681619036616564560ull);  // the golden value of this script
}

}  // namespace
