// The thing table: slots, the free stack, the expendable list and the cell lists, by
// scripted cases and by a long random run against a plain reference model.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/shell/core/map_cells.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/process_exit.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "regression/harness.h"
#include "tests/support/thing_world.h"

namespace {

// Builds a position whose high byte is the cell and low byte the fraction. For example, At(3, 4)
// gives x 0x340 and y 0x440. The default 0x40 keeps the thing inside the cell rather than on its
// edge.
constexpr Axis3D At(int cellX, int cellY, int fraction = 0x40) {
  return {static_cast<uint16_t>(cellX * 256 + fraction),
          static_cast<uint16_t>(cellY * 256 + fraction), 0};
}

// Walks a cell's chain head first, from MapThingIndexPlane through word_0x16_22, until index 0.
// The size cap turns a cyclic chain into a long list that fails the comparison instead of a loop
// that never ends.
std::vector<int> CellList(int cell) {
  std::vector<int> list;
  for (uint16_t index = MapThingIndexPlane[cell]; index != 0 && list.size() < kThingCount;
       index = ThingAt(index).word_0x16_22) {
    list.push_back(index);
  }
  return list;
}

std::vector<int> ExpendableIndexes() {
  std::vector<int> list;
  // dword_0x11e6 holds the index of the last entry, not a count, so the loop is inclusive and -1
  // means the list is empty.
  for (int i = 0; i <= D41A0_0.dword_0x11e6; ++i) {
    list.push_back(ThingIndex(D41A0_0.dword_0x11EA[i]));
  }
  return list;
}

// Every thing 1..999 live as a class-5 thing, one per cell along row 7.
void FillTable(ThingWorld& world) {
  // Fills every slot from 1 up, with x = i % 256 and row 7 + i / 256. Thing 300, for example,
  // lands in cell (44, 8). The ASSERT returns only from this helper, so callers go on after a
  // failure.
  for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
    ASSERT_NE(world.Spawn(5, 0, 0, At(i % 256, 7 + i / 256)), nullptr);
  }
}

// --- Scripted cases ---------------------------------------------------------------------

struct ScriptedCase {
  const char* name;
  std::function<void(ThingWorld&)> run;
  // False skips the invariant check, for cases that deliberately leave the cell lists stale.
  bool leavesListsConsistent = true;
};

// A fresh table hands out 1, 2 and 3 in order. word_0x14_20 follows dword_0x8's low half plus the
// index and wraps: 0xFFFF, 0x0000, 0x0001.
void RefillHandsOutAscendingWithDefaults(ThingWorld&) {
  D41A0_0.dword_0x8 = 0x1234FFFE;
  ThingCompareMask[2] = 1;
  for (int expected = 1; expected <= 3; ++expected) {
    Thing* thing = AllocThing();
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(ThingIndex(thing), expected);
    EXPECT_EQ(+thing->dword_0x4, 300);
    EXPECT_EQ(+thing->struct_byte_0xc_12_15, 8u);
    EXPECT_EQ(+thing->word_0x14_20, static_cast<uint16_t>(0xFFFE + expected));
    EXPECT_EQ(+thing->word_0x1A_26, expected);
    EXPECT_EQ(+thing->word_0x2A_42, 100);
    EXPECT_EQ(+thing->byte_0x39_57, 250);
    EXPECT_EQ(+thing->byte_0x3E_62, expected);
    EXPECT_EQ(+thing->byte_0x41_65, 255);
    EXPECT_EQ(+thing->byte_0x42_66, 255);
    EXPECT_EQ(+thing->byte_0x43_67, 10);
    EXPECT_EQ(+thing->word_0x82_130, 16);
    EXPECT_EQ(+thing->dword_0xA0_160x, &ThingTypeTable[0]);
    EXPECT_EQ(+thing->dword_0xA4_164x, &UnownedPlayerRecord);
    EXPECT_EQ(+thing->type_0x3F_63, 0);
    EXPECT_EQ(+thing->word_0x16_22, 0);
  }
  // Allocation clears this compare-mask entry even though it started at 1.
  EXPECT_EQ(ThingCompareMask[2], 0);
  EXPECT_EQ(+ThingAt(0).dword_0xA4_164x, &UnownedPlayerRecord);
}

// A full table yields null and leaves no partial write: the state hash is unchanged.
void FullTableGivesNullAndChangesNothing(ThingWorld& world) {
  FillTable(world);
  const uint64_t before = world.StateHash();
  EXPECT_EQ(AllocThing(), nullptr);
  EXPECT_EQ(world.StateHash(), before);
}

void ExpendableIsTakenOverLowestFirst(ThingWorld& world) {
  FillTable(world);
  for (int index : {5, 9, 12}) {
    ThingAt(index).struct_byte_0xc_12_15 |= kThingExpendable;
  }
  RebuildThingFreeLists();  // the caller keeps the list
  // The rebuild lists expendables highest first, so popping from the back takes thing 5, the
  // lowest.
  EXPECT_EQ(ExpendableIndexes(), (std::vector<int>{12, 9, 5}));
  // The creature-kind and turn list heads point at things 1 and 2, not at 5, yet the takeover
  // below is expected to clear every head.
  for (Thing*& head : CreatureKindLists) {
    head = &ThingAt(1);
  }
  for (Thing*& head : TurnThingLists) {
    head = &ThingAt(2);
  }
  // The cell is read before the takeover because allocation resets the thing's position.
  const int oldCell = PositionCell(ThingAt(5).array_0x4C_76);
  Thing* thing = AllocThing();
  ASSERT_EQ(ThingIndex(thing), 5);
  EXPECT_EQ(+thing->struct_byte_0xc_12_15, 8u);  // a new thing, not linked
  EXPECT_EQ(CellList(oldCell), std::vector<int>{});
  for (Thing* head : CreatureKindLists) {
    EXPECT_EQ(head, nullptr);
  }
  for (Thing* head : TurnThingLists) {
    EXPECT_EQ(head, nullptr);
  }
  EXPECT_EQ(ExpendableIndexes(), (std::vector<int>{12, 9}));
}

// Freeing thing 9 from {12, 9, 5} moves the last entry, 5, into its place, giving {12, 5}, so list
// order is not kept. The freed slot goes on the stack and is handed out before any expendable.
void FreeInTheMiddleOfTheListMovesTheLastEntryThere(ThingWorld& world) {
  FillTable(world);
  for (int index : {5, 9, 12}) {
    ThingAt(index).struct_byte_0xc_12_15 |= kThingExpendable;
  }
  RebuildThingFreeLists();
  FreeThing(&ThingAt(9));
  EXPECT_EQ(ExpendableIndexes(), (std::vector<int>{12, 5}));
  EXPECT_EQ(AllocThing(), &ThingAt(9));  // freed onto the stack
}

// New links go to the head, so thing 2 heads the cell with thing 1 after it.
// word_0x18_24_next_entity holds the back link to the previous thing, so thing 1's is 2. Removing
// the head zeroes that back link, and a second unlink of an unflagged thing does nothing.
void TwoThingsInOneCellThenUnlinkHeadAndOnly(ThingWorld& world) {
  Thing* first = world.Spawn(5, 0, 0, At(10, 10, 0x10));
  Thing* second = world.Spawn(5, 0, 0, At(10, 10, 0xF0));
  const int cell = CellIndex(10, 10);
  EXPECT_EQ(CellList(cell), (std::vector<int>{2, 1}));
  EXPECT_EQ(+first->word_0x18_24_next_entity, 2);
  EXPECT_EQ(+second->word_0x18_24_next_entity, 0);
  UnlinkThingFromCell(second);
  EXPECT_EQ(CellList(cell), std::vector<int>{1});
  EXPECT_EQ(+first->word_0x18_24_next_entity, 0);
  EXPECT_EQ(second->struct_byte_0xc_12_15 & kThingInCell, 0u);
  UnlinkThingFromCell(first);
  EXPECT_EQ(MapThingIndexPlane[cell], 0);
  const uint64_t before = world.StateHash();
  UnlinkThingFromCell(first);  // not linked: nothing
  EXPECT_EQ(world.StateHash(), before);
}

// Linking an already linked thing is ignored even with a different position. Movers must unlink
// first, as the random run does.
void RelinkOfALinkedThingChangesNothing(ThingWorld& world) {
  Thing* thing = world.Spawn(5, 0, 0, At(3, 4));
  const uint64_t before = world.StateHash();
  const Axis3D elsewhere = At(200, 100);
  LinkThingToCell(thing, &elsewhere);
  EXPECT_EQ(world.StateHash(), before);
}

// A freed thing keeps its dead flag but loses its type. Freeing it again, or freeing thing 0,
// changes nothing, and the slot comes back first from the stack top, before thing 2.
void DoubleFreeAndThingZeroChangeNothing(ThingWorld& world) {
  Thing* thing = world.Spawn(5, 0, 0, At(3, 4));
  thing->struct_byte_0xc_12_15 |= kThingDead;
  FreeThing(thing);
  EXPECT_EQ(+thing->type_0x3F_63, 0);
  EXPECT_TRUE(thing->struct_byte_0xc_12_15 & kThingDead);  // kept until handed out again
  const uint64_t before = world.StateHash();
  FreeThing(thing);
  FreeThing(&ThingAt(0));
  EXPECT_EQ(world.StateHash(), before);
  EXPECT_EQ(AllocThing(), thing);
  EXPECT_EQ(ThingIndex(AllocThing()), 2);
}

// Things 1 to 6 stand in cells (0..5, 0), so thing 2 is in cell (1, 0). The rebuild frees and
// unlinks the dead things 2 and 4 and stacks the lowest free index on top, so 2, 4 and then the
// never-used 7 come out.
void RebuildFreesTheDeadAndStacksLowestOnTop(ThingWorld& world) {
  for (int i = 0; i < 6; ++i) {
    world.Spawn(5, 0, 0, At(i, 0));
  }
  ThingAt(2).struct_byte_0xc_12_15 |= kThingDead;
  ThingAt(4).struct_byte_0xc_12_15 |= kThingDead;
  RebuildThingFreeLists();
  EXPECT_EQ(+ThingAt(2).type_0x3F_63, 0);
  EXPECT_EQ(CellList(CellIndex(1, 0)), std::vector<int>{});
  EXPECT_EQ(ThingIndex(AllocThing()), 2);
  EXPECT_EQ(ThingIndex(AllocThing()), 4);
  EXPECT_EQ(ThingIndex(AllocThing()), 7);
}

// kept: a mover that wrote the position in place unlinks from the new position's cell.
void UnlinkAfterAnInPlaceMoveUsesTheNewCell(ThingWorld& world) {
  Thing* thing = world.Spawn(5, 0, 0, At(1, 1));
  world.Spawn(5, 0, 0, At(2, 2));
  // Only the position changes, not the links, so thing 1 is still listed in cell (1, 1) while its
  // position says (2, 2).
  thing->array_0x4C_76 = At(2, 2);
  UnlinkThingFromCell(thing);
  EXPECT_EQ(MapThingIndexPlane[CellIndex(1, 1)], 1);  // the stale head stays
  // The unlink rewrote the head of the new position's cell, dropping thing 2 from its list. That
  // is why this case skips the invariant check.
  EXPECT_EQ(MapThingIndexPlane[CellIndex(2, 2)], 0);  // the other cell lost its head
}

const ScriptedCase kScriptedCases[] = {
    {"RefillHandsOutAscendingWithDefaults", RefillHandsOutAscendingWithDefaults},
    {"FullTableGivesNullAndChangesNothing", FullTableGivesNullAndChangesNothing},
    {"ExpendableIsTakenOverLowestFirst", ExpendableIsTakenOverLowestFirst},
    {"FreeInTheMiddleOfTheListMovesTheLastEntryThere",
     FreeInTheMiddleOfTheListMovesTheLastEntryThere},
    {"TwoThingsInOneCellThenUnlinkHeadAndOnly", TwoThingsInOneCellThenUnlinkHeadAndOnly},
    {"RelinkOfALinkedThingChangesNothing", RelinkOfALinkedThingChangesNothing},
    {"DoubleFreeAndThingZeroChangeNothing", DoubleFreeAndThingZeroChangeNothing},
    {"RebuildFreesTheDeadAndStacksLowestOnTop", RebuildFreesTheDeadAndStacksLowestOnTop},
    {"UnlinkAfterAnInPlaceMoveUsesTheNewCell", UnlinkAfterAnInPlaceMoveUsesTheNewCell, false},
};

// Lets gtest print a case by its name instead of the struct's raw bytes.
void PrintTo(const ScriptedCase& c, std::ostream* out) { *out << c.name; }

class ThingTableScript : public testing::TestWithParam<ScriptedCase> {};

TEST_P(ThingTableScript, Runs) {
  // Each case gets its own ThingWorld, so no table state carries from one case to the next.
  ThingWorld world;
  GetParam().run(world);
  if (GetParam().leavesListsConsistent) {
    EXPECT_EQ(world.CheckInvariants(), "");
  }
}

// Test names come from the case names, which must therefore be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, ThingTableScript, testing::ValuesIn(kScriptedCases),
                         [](const testing::TestParamInfo<ScriptedCase>& info) {
                           return info.param.name;
                         });

// --- The fixture's checker and hooks: a checker that misses a fault proves nothing -------

struct Corruption {
  const char* name;
  std::function<void()> apply;
  const char* message;  // a part of the checker's complaint
};

// Each corruption is applied to two things sharing one cell and an otherwise fresh stack.
// ListCycle points thing 1 forward to the head, giving 2, 1, 2. StackTopTooHigh sets 999 while
// only 997 slots, indices 0 to 996, are free.
const Corruption kCorruptions[] = {
    {"FlaggedButUnlisted", [] { ThingAt(3).struct_byte_0xc_12_15 |= kThingInCell; },
     "in no cell list"},
    {"ListedWithoutFlag", [] { ThingAt(1).struct_byte_0xc_12_15 &= ~kThingInCell; },
     "without the in-cell flag"},
    {"WrongBackLink", [] { ThingAt(1).word_0x18_24_next_entity = 7; }, "links back"},
    {"ListedInAnotherCell", [] { ThingAt(2).array_0x4C_76 = At(9, 9); }, "but is listed in cell"},
    {"ListCycle", [] { ThingAt(1).word_0x16_22 = 2; }, "met twice"},
    {"LiveThingOnTheStack", [] { D41A0_0.pointers_0x246[D41A0_0.dword_0x35] = &ThingAt(1); },
     "does not belong"},
    {"ThingZeroOnTheStack", [] { D41A0_0.pointers_0x246[D41A0_0.dword_0x35] = &ThingAt(0); },
     "is thing 0"},
    {"StackedTwice", [] { D41A0_0.pointers_0x246[0] = D41A0_0.pointers_0x246[1]; }, "twice"},
    {"StackTopTooHigh", [] { D41A0_0.dword_0x35 = 999; }, "top index"},
    {"ExpendableWithoutFlag",
     [] {
       // A one-entry expendable list naming thing 1, which lacks kThingExpendable.
       D41A0_0.dword_0x11e6 = 0;
       D41A0_0.dword_0x11EA[0] = &ThingAt(1);
     },
     "does not belong"},
};

void PrintTo(const Corruption& c, std::ostream* out) { *out << c.name; }

class InvariantChecker : public testing::TestWithParam<Corruption> {};

TEST_P(InvariantChecker, NamesTheBrokenInvariant) {
  ThingWorld world;
  world.Spawn(5, 0, 0, At(4, 4));  // thing 2 first in the cell, thing 1 after it
  world.Spawn(5, 0, 0, At(4, 4));
  // Checked before the corruption, so a complaint afterwards can only come from it.
  ASSERT_EQ(world.CheckInvariants(), "");
  GetParam().apply();
  // The checker is run again in the message so a failure shows its full complaint.
  EXPECT_NE(world.CheckInvariants().find(GetParam().message), std::string::npos)
      << world.CheckInvariants();
}

INSTANTIATE_TEST_SUITE_P(Cases, InvariantChecker, testing::ValuesIn(kCorruptions),
                         [](const testing::TestParamInfo<Corruption>& info) {
                           return info.param.name;
                         });

// An index read from game state others filled names a thing of the array or thing 0.
TEST(ThingAtIndex, IndexesOutsideTheArrayNameThingZero) {
  // Every index outside 1 to 999, including negatives cast to uint32 such as -1 becoming
  // 0xFFFFFFFF, must resolve to thing 0 of struct_0x6E8E.
  const struct {
    int64_t index;
    int thing;
  } cases[] = {{0, 0},    {1, 1},     {500, 500}, {999, 999},  {1000, 0},
               {1001, 0}, {65535, 0}, {-1, 0},    {-32768, 0}, {0x7FFFFFFF, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(&ThingAtIndex(static_cast<uint32_t>(c.index)), &D41A0_0.struct_0x6E8E[c.thing]);
  }
  // A signed 16-bit field read as is converts the same way.
  const int16_t damaged = -2;
  EXPECT_EQ(&ThingAtIndex(damaged), &D41A0_0.struct_0x6E8E[0]);
}

TEST(ThingWorldFixture, FatalStopsAndWaitsAreRecordedNotCarriedOut) {
  ThingWorld world;
  // ExitProcess throws FatalStop instead of ending the run, and SleepMs only records its argument.
  EXPECT_THROW(ExitProcess(-1), FatalStop);
  SleepMs(5000);
  EXPECT_EQ(world.ExitCodes(), std::vector<int>{-1});
  EXPECT_EQ(world.Sleeps(), std::vector<unsigned>{5000});
  ThingWorld::RecordCall("RequestThingSound(1, -1, 41)");
  EXPECT_EQ(world.Calls(), std::vector<std::string>{"RequestThingSound(1, -1, 41)"});
  // Only one ThingWorld may exist at a time, which is why every test builds and drops its own.
  EXPECT_THROW(ThingWorld second, std::logic_error);
}

// --- Random operations against a reference model ----------------------------------------

// The table as plain containers: the free stack and the expendable list in order, the
// cell lists head first, and what each thing is.
struct ModelThing {
  // live mirrors a non-zero type in the real table, and cell means something only while linked is
  // set.
  bool live = false;
  bool linked = false;
  bool dead = false;
  bool expendable = false;
  int cell = 0;
};

class ThingTableModel {
 public:
  // Index 1 ends up at the back, the top, so the model hands out 1, 2, 3 like a fresh table.
  ThingTableModel() {
    for (int i = kThingCount - 1; i >= 1; --i) {
      stack_.push_back(i);
    }
  }

  // Takes the stack top first and the last expendable second, unlinking that expendable before the
  // record is reset so its cell entry is not lost. It returns 0 when both are empty.
  int Alloc() {
    int index;
    if (!stack_.empty()) {
      index = stack_.back();
      stack_.pop_back();
    } else if (!expendables_.empty()) {
      index = expendables_.back();
      expendables_.pop_back();
      Unlink(index);
    } else {
      return 0;
    }
    // The reset also clears dead and expendable, which the real table keeps until a slot is handed
    // out again.
    things_[index] = ModelThing{.live = true};
    return index;
  }

  // Thing 0 and slots already free are ignored, matching FreeThing. A listed expendable is removed
  // by moving the last entry into its place, and the slot is pushed on top.
  void Free(int index) {
    if (index == 0 || !things_[index].live) {
      return;
    }
    Unlink(index);
    if (things_[index].expendable) {
      auto found = std::find(expendables_.begin(), expendables_.end(), index);
      if (found != expendables_.end()) {
        *found = expendables_.back();
        expendables_.pop_back();
      }
    }
    things_[index].live = false;
    stack_.push_back(index);
  }

  // Ignored when already linked, like LinkThingToCell. push_front puts the thing at the head,
  // matching the real chain's order.
  void Link(int index, int cell) {
    if (things_[index].linked) {
      return;
    }
    things_[index].linked = true;
    things_[index].cell = cell;
    cells_[cell].push_front(index);
  }

  void Unlink(int index) {
    if (!things_[index].linked) {
      return;
    }
    auto& list = cells_[things_[index].cell];
    list.erase(std::find(list.begin(), list.end(), index));
    things_[index].linked = false;
  }

  // Frees the live dead things first and then rebuilds both lists from scratch, walking downward
  // so the lowest index ends at the back (the top). Expendables come out highest first, as {12, 9,
  // 5} does in the scripted case. keepExpendables false stands for the caller setting the last
  // index to -1.
  void Rebuild(bool keepExpendables) {
    for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
      if (things_[i].live && things_[i].dead) {
        Free(i);
      }
    }
    stack_.clear();
    expendables_.clear();
    for (int i = kThingCount - 1; i >= 1; --i) {
      if (!things_[i].live) {
        stack_.push_back(i);
      } else if (things_[i].expendable && keepExpendables) {
        expendables_.push_back(i);
      }
    }
  }

  ModelThing& thing(int index) { return things_[index]; }
  const std::vector<int>& stack() const { return stack_; }
  const std::vector<int>& expendables() const { return expendables_; }
  const std::map<int, std::deque<int>>& cells() const { return cells_; }

 private:
  ModelThing things_[kThingCount];
  std::vector<int> stack_;
  std::vector<int> expendables_;
  // Keyed by cell index, with the front of each deque as the head.
  std::map<int, std::deque<int>> cells_;
};

std::string CompareWithModel(ThingTableModel& model) {
  std::vector<int> stack;
  // The stack is read bottom to top, 0 through dword_0x35 inclusive, the same order as the model's
  // vector.
  for (int i = 0; i <= D41A0_0.dword_0x35; ++i) {
    stack.push_back(ThingIndex(D41A0_0.pointers_0x246[i]));
  }
  if (stack != model.stack()) {
    return "the free stack differs";
  }
  std::vector<int> expendables = ExpendableIndexes();
  if (expendables != model.expendables()) {
    return "the expendable list differs";
  }
  // Only cells the model has touched are compared. Other cells are left to the invariant checker.
  for (const auto& [cell, list] : model.cells()) {
    if (CellList(cell) != std::vector<int>(list.begin(), list.end())) {
      return "the list of cell " + std::to_string(cell) + " differs";
    }
  }
  for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
    // A live thing is told by its non-zero type, which the run sets on each allocation.
    if ((ThingAt(i).type_0x3F_63 != 0) != model.thing(i).live) {
      return "thing " + std::to_string(i) + " liveness differs";
    }
  }
  return "";
}

// A few cells, the map's corners among them, so that lists grow long and wrap.
constexpr int kCells[] = {0, 255, 65280, 65535, 0x1234, 0x1235};

// The cell's low byte becomes x's high byte and its high byte becomes y's. Cell 0x1234, for
// example, gives x in 0x3400..0x34FF and y in 0x1200..0x12FF. z is random and does not choose the
// cell.
Axis3D RandomPositionIn(std::mt19937& random, int cell) {
  return {static_cast<uint16_t>((cell & 255) << 8 | (random() & 255)),
          static_cast<uint16_t>((cell >> 8) << 8 | (random() & 255)),
          static_cast<uint16_t>(random())};
}

// Runs `steps` random operations with the invariant checker after each; the final hash.
uint64_t RunRandomOperations(uint32_t seed, int steps) {
  ThingWorld world;
  ThingTableModel model;
  // A fixed seed repeats the exact operation sequence, which the determinism test relies on.
  std::mt19937 random(seed);
  int allocWeight = 6;
  for (int step = 0; step < steps; ++step) {
    // Phases that fill the table and phases that empty it, so the stack runs dry often.
    if (step % 2000 == 0) {
      // The weight ranges over 2 to 10 out of 20. At 10, allocation takes draws 0-9 and freeing
      // 10-11; at 2, allocation takes 0-1 and freeing 2-11. The table therefore fills and drains
      // in turn.
      allocWeight = 2 + random() % 9;
    }
    // Any index, including 0 and free slots, so the no-op paths are exercised as well.
    const int anyThing = random() % kThingCount;
    // Draws split as 12 dead, 13 expendable, 14-15 move, 16-17 plain link, 18 unlink, and 19 a
    // rebuild one time in eight. Marking a thing expendable only lists it at the next rebuild.
    const int operation = random() % 20;
    SCOPED_TRACE("step " + std::to_string(step) + " operation " + std::to_string(operation));
    if (operation < allocWeight) {
      Thing* thing = AllocThing();
      // Both sides must agree on the index, or both run out together.
      const int expected = model.Alloc();
      if (expected == 0) {
        EXPECT_EQ(thing, nullptr);
      } else {
        EXPECT_EQ(ThingIndex(thing), expected);
        // A type of 1 to 15 is never zero, so CompareWithModel sees the thing as live.
        thing->type_0x3F_63 = static_cast<uint8_t>(1 + random() % 15);
        if (random() % 2) {
          const int cell = kCells[random() % std::size(kCells)];
          const Axis3D position = RandomPositionIn(random, cell);
          LinkThingToCell(thing, &position);
          model.Link(expected, cell);
        }
      }
    } else if (operation < 12) {
      FreeThing(&ThingAt(anyThing));  // also thing 0 and free slots
      model.Free(anyThing);
    } else if (operation < 13) {
      if (model.thing(anyThing).live) {
        ThingAt(anyThing).struct_byte_0xc_12_15 |= kThingDead;
        model.thing(anyThing).dead = true;
      }
    } else if (operation < 14) {
      if (model.thing(anyThing).live) {
        ThingAt(anyThing).struct_byte_0xc_12_15 |= kThingExpendable;
        model.thing(anyThing).expendable = true;
      }
    } else if (operation < 18) {
      if (anyThing != 0 && model.thing(anyThing).live) {
        const int cell = kCells[random() % std::size(kCells)];
        const Axis3D position = RandomPositionIn(random, cell);
        const bool move =
            operation < 16;  // a mover unlinks first; a plain link may meet a linked thing
        if (move) {
          UnlinkThingFromCell(&ThingAt(anyThing));
          model.Unlink(anyThing);
        }
        LinkThingToCell(&ThingAt(anyThing), &position);
        model.Link(anyThing, cell);
      }
    } else if (operation < 19) {
      if (anyThing != 0) {
        UnlinkThingFromCell(&ThingAt(anyThing));
        model.Unlink(anyThing);
      }
    } else if (random() % 8 == 0) {
      const bool keep = random() % 2;
      RebuildThingFreeLists();
      if (!keep) {
        // Setting the last index to -1 empties the expendable list, and the model drops its own to
        // match.
        D41A0_0.dword_0x11e6 = -1;
      }
      model.Rebuild(keep);
    }
    // Invariants are checked after every step and the run stops at the first failure, so a single
    // fault does not flood the log.
    const std::string problem = world.CheckInvariants();
    if (!problem.empty()) {
      ADD_FAILURE() << problem;
      break;
    }
    // The full model comparison walks the whole table, so it runs only every hundredth step, plus
    // once at the end.
    if (step % 100 == 0) {
      const std::string difference = CompareWithModel(model);
      if (!difference.empty()) {
        ADD_FAILURE() << difference;
        break;
      }
    }
  }
  EXPECT_EQ(CompareWithModel(model), "");
  return world.StateHash();
}

TEST(ThingTableModelRun, HundredThousandOperationsKeepTheInvariantsAndMatchTheModel) {
  const uint64_t first = RunRandomOperations(7, 100000);
  // A second run with the same seed must end in the same state hash, showing the table depends
  // only on the operations applied.
  EXPECT_EQ(RunRandomOperations(7, 100000), first);
}

}  // namespace
