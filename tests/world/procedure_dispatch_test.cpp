// The procedure dispatcher: one procedure per known id with its arguments, nothing for the
// ids that do nothing, the orderly stop for every other id, and the new-procedure tracer.
#include "engine/world/procedure_dispatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/debug_text.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/thing_table.h"
#include "tests/support/log_capture.h"
#include "tests/support/process_hooks.h"
#include "tests/support/recording_procedures.h"
#include "tests/support/thing_world.h"
#include "tests/world/thing_rows.h"

namespace {

std::vector<std::string> debugText;
void CaptureDebugText(const char* text) { debugText.emplace_back(text); }

// Captures DebugPrintf and sets the tracer option for the scope, with a fresh tracer.
class TracerScope {
 public:
  explicit TracerScope(uint8_t noShow)
      : previousOption_(CommandLineOptions.no_show_new_procedures) {
    debugText.clear();
    previousOutput_ = SetDebugTextOutput(CaptureDebugText);
    CommandLineOptions.no_show_new_procedures = noShow;
    ResetProcedureTracer();
  }
  ~TracerScope() {
    SetDebugTextOutput(previousOutput_);
    CommandLineOptions.no_show_new_procedures = previousOption_;
    ResetProcedureTracer();
  }

 private:
  uint8_t previousOption_;
  DebugTextOutput previousOutput_;
};

// A thing of the class in the state, standing in the middle of the map.
Thing* ThingIn(ThingWorld& world, unsigned thingClass, unsigned state, uint8_t model = 0) {
  return world.Spawn(static_cast<uint8_t>(thingClass), model, static_cast<uint8_t>(state),
                     {0x8080, 0x8080, 0});
}

// Every enabled row of every update table runs exactly one procedure, with the thing; the
// rows that do nothing run none; the rest stop.
TEST(ProcedureDispatch, EveryEnabledRowRunsOneProcedureDoesNothingOrStops) {
  const auto stops = StopRows();
  const auto nothing = NothingRows();
  const auto built = BuiltRows();
  int stopped = 0;
  for (unsigned thingClass = 0; thingClass < kThingClassCount; ++thingClass) {
    for (unsigned state = 0; state < UpdateRecordCount(thingClass); ++state) {
      const ThingStateRecord& record = *UpdateRecordOf(thingClass, state);
      if (record.enabled == 0) {
        continue;
      }
      SCOPED_TRACE(testing::Message() << "class " << thingClass << " state " << state);
      ThingWorld world;
      ScopedLogCapture log;
      RecordingProcedures procedures;
      Thing* thing = ThingIn(world, thingClass, state);
      if (stops.count({thingClass, state})) {
        EXPECT_THROW(CallThingProcedure(record.id, thing), FatalStop);
        EXPECT_EQ(world.ExitCodes(), std::vector<int>{1});
        EXPECT_EQ(world.Sleeps(), std::vector<unsigned>{10000});
        EXPECT_EQ(log.sink().Lines().back().rfind("no procedure for id ", 0), 0u);
        EXPECT_TRUE(procedures.Calls().empty());
        ++stopped;
        continue;
      }
      CallThingProcedure(record.id, thing);
      EXPECT_TRUE(world.ExitCodes().empty());
      if (nothing.count({thingClass, state}) || built.count({thingClass, state})) {
        EXPECT_TRUE(procedures.Calls().empty());
      } else if (thingClass == 5) {
        // Creature states may run built procedures, which record only the placeholder they
        // call, if any, with the thing.
        ASSERT_LE(procedures.Calls().size(), 1u);
        for (const ProcedureCall& call : procedures.Calls()) {
          EXPECT_EQ(call.thing, ThingIndex(thing));
        }
      } else {
        ASSERT_EQ(procedures.Calls().size(), 1u);
        EXPECT_EQ(procedures.Calls()[0].thing, ThingIndex(thing));
      }
    }
  }
  EXPECT_EQ(stopped, static_cast<int>(stops.size()));
}

// The id chooses the procedure, whatever state the thing is in: class 10's state 63
// carries the id of state 41.
TEST(ProcedureDispatch, TheIdNotTheThingsStateChoosesTheProcedure) {
  ThingWorld world;
  Thing* thing = ThingIn(world, 10, 7);
  EXPECT_EQ(UpdateRecordOf(10, 63)->id, UpdateRecordOf(10, 41)->id);
  std::vector<int> ran;
  ScopedThingProcedures kind26Order({UpdateRecordOf(5, 215)->id},
                                    [&ran](Thing* called) { ran.push_back(ThingIndex(called)); });
  CallThingProcedure(UpdateRecordOf(5, 215)->id, thing);
  EXPECT_EQ(ran, std::vector<int>{ThingIndex(thing)});
}

// The actors stand on the world and put their procedures in its table at start-up; what
// they register runs, and taking it back (null) leaves the id unanswered again.
TEST(ProcedureDispatch, RegisteredProceduresRunUntilTakenBack) {
  constexpr ProcedureId kFreeId = 0x1F3920;  // in the tables' range, in no record
  ThingWorld world;
  Thing* thing = ThingIn(world, 5, 3);
  ASSERT_FALSE(RunThingProcedure(kFreeId, thing));
  static Thing* ran = nullptr;
  const ThingProcedureEntry entry{kFreeId, [](Thing* t) { ran = t; }};
  RegisterThingProcedures({&entry, 1});
  EXPECT_TRUE(RunThingProcedure(kFreeId, thing));
  EXPECT_EQ(ran, thing);
  const ThingProcedureEntry none{kFreeId, nullptr};
  RegisterThingProcedures({&none, 1});
  EXPECT_FALSE(RunThingProcedure(kFreeId, thing));
}

TEST(ProcedureDispatch, IdsOutsideTheTablesRangeAreRefused) {
  ThingWorld world;
  Thing* thing = ThingIn(world, 5, 3);
  for (ProcedureId id : {0x1F3900u, 0x1F3918u, 0x2507F0u, 0u}) {
    SCOPED_TRACE(id);
    ScopedLogCapture log;
    const ThingProcedureEntry entry{id, [](Thing*) { FAIL() << "must not run"; }};
    RegisterThingProcedures({&entry, 1});
    char expected[96];
    std::snprintf(expected, sizeof expected,
                  "procedure id %08X lies outside the update tables' ids: not registered", id);
    EXPECT_TRUE(log.sink().Contains(expected)) << expected;
    EXPECT_FALSE(RunThingProcedure(id, thing));
  }
}

struct UnknownId {
  ProcedureId id;
  unsigned thingClass;
  unsigned state;
};

TEST(ProcedureDispatch, UnknownIdsStopWithACriticalLineAfterTenSeconds) {
  for (const UnknownId& unknown :
       {UnknownId{0, 13, 4}, UnknownId{0x1234, 2, 3}, UnknownId{0xFFFFFFFF, 5, 9}}) {
    ThingWorld world;
    ScopedLogCapture log;
    RecordingProcedures procedures;
    Thing* thing = ThingIn(world, unknown.thingClass, unknown.state);
    EXPECT_FALSE(RunThingProcedure(unknown.id, thing));
    EXPECT_THROW(CallThingProcedure(unknown.id, thing), FatalStop);
    EXPECT_EQ(world.ExitCodes(), std::vector<int>{1});
    EXPECT_EQ(world.Sleeps(), std::vector<unsigned>{10000});
    char expected[128];
    std::snprintf(expected, sizeof expected,
                  "no procedure for id %08X (class %u, state %u, thing %d): stopping", unknown.id,
                  unknown.thingClass, unknown.state, ThingIndex(thing));
    EXPECT_TRUE(log.sink().Contains(expected)) << expected;
    EXPECT_TRUE(procedures.Calls().empty());
  }
}

TEST(ProcedureTracer, FirstCallOfEachIdPrintsTheCountSoFarRepeatsAreSilent) {
  ThingWorld world;
  RecordingProcedures procedures;
  TracerScope tracer(0);
  Thing* thing = ThingIn(world, 3, 0);
  CallThingProcedure(0x23F010, thing);
  CallThingProcedure(0x23F010, thing);
  CallThingProcedure(0x241A90, thing);
  EXPECT_EQ(debugText, (std::vector<std::string>{"0 - new procedure:0023F010\n",
                                                 "2 - new procedure:00241A90\n"}));
  // An unknown id is traced before the stop: its line is printed too.
  EXPECT_THROW(CallThingProcedure(0x1234, thing), FatalStop);
  EXPECT_EQ(debugText.back(), "3 - new procedure:00001234\n");
}

TEST(ProcedureTracer, AnIdIsCountedAt255TimesAndIdsPastTheTableAreIgnored) {
  TracerScope tracer(0);
  for (int call = 0; call < 300; ++call) {
    TraceProcedureCall(0x23F010);
  }
  TraceProcedureCall(0x260000);
  TraceProcedureCall(0xFFFFFFFF);
  TraceProcedureCall(0x25FFFF);
  EXPECT_EQ(debugText, (std::vector<std::string>{"0 - new procedure:0023F010\n",
                                                 "255 - new procedure:0025FFFF\n"}));
}

TEST(ProcedureTracer, IsOffWithTheDefaultOptions) {
  CommandLineOptionSet defaults;
  EXPECT_EQ(defaults.no_show_new_procedures, 1);
  ThingWorld world;
  int ran = 0;
  ScopedThingProcedures kind23Roam({UpdateRecordOf(5, 185)->id}, [&ran](Thing*) { ++ran; });
  TracerScope tracer(1);
  CallThingProcedure(UpdateRecordOf(5, 185)->id, ThingIn(world, 5, 185));
  EXPECT_TRUE(debugText.empty());
  EXPECT_EQ(ran, 1);
}

}  // namespace
