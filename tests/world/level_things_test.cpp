// Level things and features: the feature groups and their settle passes, the chains and
// their segment builders, placing the entries of a key, bad entries of any level record,
// and the determinism of a whole placement.
#include "engine/world/level_things.h"
#include "engine/shell/core/floor_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/data/level_loader.h"
#include "engine/shell/data/resource_table.h"
#include "engine/world/create_thing.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"
#include "regression/harness.h"
#include "tests/support/building_params_writer.h"
#include "tests/support/game_tree.h"
#include "tests/support/level_fakes.h"
#include "tests/support/level_record_builder.h"
#include "tests/support/levels_archive_writer.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_procedures.h"
#include "tests/support/sprite_set_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thing_world.h"

namespace {

namespace fs = std::filesystem;

// Procedure ids of features: the volcano, the northward wall, the tunnel and the room.
constexpr uint32_t kVolcanoId = 0x212940;
constexpr uint32_t kWallNorthId = 0x215110;
constexpr uint32_t kTunnelId = 0x215540;
constexpr uint32_t kRoomId = 0x215910;

// One level entry as a test writes it.
struct EntrySpec {
  // index is the slot in the level record's entry array, type and subtype the class and model, x
  // and y the cell; by the tests' use, key 0 entries are placed by PlaceLevelThings(0), a key such
  // as 7 waits for PlaceLevelThings(7), and features carry 0xFFFF.
  int index;
  uint16_t type, subtype, x, y, key;
  // In brace order, {5, 10, 31, 10, 10, 0xFFFF, 0, 1, 0, 2, 2} is entry 5, class 10, model 31 at
  // (10, 10), key 0xFFFF, word10 0, stageTag 1, par1 0, par2 2, par3 2.
  uint16_t word10 = 0, stageTag = 0, par1 = 0, par2 = 0, par3 = 0;
};

// Writes the entries through the level-record writer and loads the record as the game does.
void LoadLevel(const std::vector<EntrySpec>& entries, uint8_t mapType = 0) {
  // The entries pass through the builder's stored layout and ConvertLevelRecord into
  // D41A0_0.str_2FECE, so the tests see the values that conversion leaves rather than
  // LevelThingEntry fields written directly.
  LevelRecordBuilder builder;
  builder.MapType(mapType);
  for (const EntrySpec& e : entries) {
    builder.Entry(e.index, e.type, e.subtype, e.x, e.y)
        .EntryParams(e.index, e.key, e.word10, e.stageTag, e.par1, e.par2, e.par3);
  }
  ConvertLevelRecord(builder.Stored().data(), D41A0_0.str_2FECE);
}

// A reference into the live record: tests read an entry's class after a pass to see whether it was
// consumed (0) or left waiting.
LevelThingEntry& EntryAt(int index) { return D41A0_0.str_2FECE.array_0x30311[index]; }

// Every recorded procedure marks its thing dead once its turn counter reaches `turns`
// (0: at once); a cave door, whose counter the settle pass leaves alone, at once.
RecordingProcedures::Script EndAfter(int turns) {
  // With EndAfter(2), a thing is left running while its counter byte is 0 or 1 and is flagged dead
  // once it reaches 2; a class-14 thing is flagged on its first call whatever its counter.
  return [turns](const ProcedureCall&, Thing* thing) {
    if (thing != nullptr && (thing->byte_0x3E_62 >= turns || thing->type_0x3F_63 == 14)) {
      thing->struct_byte_0xc_12_15 |= kThingDead;
    }
    return 0;
  };
}

// What a level start's placement needs faked, for a test's scope.
struct LevelFakes {
  // Members are destroyed in reverse order, so the procedures go first and the sprites last; the
  // default script ends every recorded procedure on its first call.
  ScopedThingSprites sprites;
  ScopedSpellTable spells;
  RecordingProcedures procedures{EndAfter(0)};
};

// In this chain par1 is the previous entry and par2 the next: head 5 has par1 0, middle 2 links 5
// and 9, tail 9 has par2 0. Two links give two segments of model 32, and the stage tags of all
// three entries end at 0.
TEST(ChainedFeatures, AChainIsBuiltOnceFromItsHeadWhicheverEntryComesFirst) {
  ThingWorld world;
  LevelFakes fakes;
  // Head 5 -> middle 2 -> tail 9, all flagged; the group pass meets the middle first.
  LoadLevel({{5, 10, 31, 10, 10, 0xFFFF, 0, 1, 0, 2, 2},
             {2, 10, 31, 20, 10, 0xFFFF, 0, 1, 5, 9, 7},
             {9, 10, 31, 20, 30, 0xFFFF, 0, 1, 2, 0, 3}});
  // Creating the middle first checks that a chain reached mid-way is still built from its head,
  // and that the later calls for 5 and 9 add no third segment.
  for (int index : {2, 5, 9}) {
    CreateFeatureThing(D41A0_0.str_2FECE, EntryAt(index));
  }
  const std::vector<Thing*> segments = ThingWorld::ThingsOf(10, 32);
  ASSERT_EQ(segments.size(), 2u);
  // The head's segment first: from (10, 10), parameter 2 -> 16, 10 cells long, heading +x.
  EXPECT_EQ(+segments[0]->array_0x4C_76.x, 10 * 256);
  EXPECT_EQ(+segments[0]->byte_0x46_70, 16);
  EXPECT_EQ(+segments[0]->dword_0x8, 10);
  EXPECT_EQ(+segments[0]->word_0x1C_28, 512);
  // Then from the middle: parameter 7 passes as it is, 20 cells along +y.
  EXPECT_EQ(+segments[1]->array_0x4C_76.y, 10 * 256);
  EXPECT_EQ(+segments[1]->byte_0x46_70, 7);
  EXPECT_EQ(+segments[1]->dword_0x8, 20);
  EXPECT_EQ(+segments[1]->word_0x1C_28, 1024);
  for (int index : {2, 5, 9}) {
    EXPECT_EQ(+EntryAt(index).stageTag_12, 0);
  }
}

// One staircase thing as the test compares it: its cell (position divided by 256), its state byte
// and its dword_0x10_16 length.
struct RunThing {
  int x, y;
  uint8_t state;
  uint32_t length;
  bool operator==(const RunThing&) const = default;
};

// Used by gtest to print the run lists when they differ.
std::ostream& operator<<(std::ostream& out, const RunThing& r) {
  return out << "(" << r.x << "," << r.y << " s" << int{r.state} << " n" << r.length << ")";
}

// Each case builds one staircase segment between two cells on a fresh world and compares every
// class-10 model-27 thing made, in the order ThingsOf gives them, with the listed runs of states
// 29 and 28.
TEST(ChainedFeatures, StaircaseRuns) {
  struct Case {
    const char* name;
    int x0, y0, x1, y1;
    std::vector<RunThing> runs;
  };
  // In the swapped case the runs start from (28, 10), the end with the lower y, though the call
  // gives (30, 40) first; a single point makes no thing at all.
  const Case cases[] = {
      {"x-major (10,10)-(40,13)",
       10,
       10,
       40,
       13,
       {{10, 10, 29, 9},
        {19, 10, 28, 3},
        {19, 13, 29, 7},
        {26, 13, 28, 0},
        {26, 13, 29, 7},
        {33, 13, 28, 0},
        {33, 13, 29, 7},
        {40, 13, 28, 0}}},
      {"wrapping (250,5)-(3,5)", 250, 5, 3, 5, {{250, 5, 29, 9}, {3, 5, 28, 0}}},
      {"y-major going up, swapped (30,40)-(28,10)",
       30,
       40,
       28,
       10,
       {{28, 10, 28, 9},
        {28, 19, 29, 2},
        {30, 19, 28, 7},
        {30, 26, 29, 0},
        {30, 26, 28, 7},
        {30, 33, 29, 0},
        {30, 33, 28, 7},
        {30, 40, 29, 0}}},
      {"a point makes nothing", 7, 7, 7, 7, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own world and sprites, so things from one case cannot show up in the next
    // case's ThingsOf.
    ThingWorld world;
    ScopedThingSprites sprites;
    world.FillTerrain(3, 0);
    BuildStaircaseSegment(c.x0, c.y0, c.x1, c.y1, 0);
    std::vector<RunThing> runs;
    for (Thing* t : ThingWorld::ThingsOf(10, 27)) {
      runs.push_back(
          {t->array_0x4C_76.x / 256, t->array_0x4C_76.y / 256, t->byte_0x45_69, t->dword_0x10_16});
    }
    EXPECT_EQ(runs, c.runs);
  }
}

// The parts take z from SpawnPosition, set before the call. The straight part starts where the
// diagonal one ends, 10 - 3 = 7 and 10 + 3 = 13; both carry 0xFFFF (-1 in 16 bits) in
// word_0x1C_28, and word_0x1E_30 is 1 for the diagonal and 0 for the straight part.
TEST(ChainedFeatures, LineSegmentKeepsTheSharedZ) {
  ThingWorld world;
  ScopedThingSprites sprites;
  SpawnPosition.z = 4321;
  BuildLineSegment(10, 10, 4, 13, 0);  // dx -6, dy 3: 3 diagonal steps, then 3 along -x
  const std::vector<Thing*> parts = ThingWorld::ThingsOf(10, 30);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(+parts[0]->dword_0x10_16, 3u);
  EXPECT_EQ(+parts[0]->word_0x1C_28, 0xFFFF);
  EXPECT_EQ(+parts[0]->word_0x1E_30, 1);
  EXPECT_EQ(+parts[1]->array_0x4C_76.x, 7 * 256);
  EXPECT_EQ(+parts[1]->array_0x4C_76.y, 13 * 256);
  EXPECT_EQ(+parts[1]->word_0x1C_28, 0xFFFF);
  EXPECT_EQ(+parts[1]->word_0x1E_30, 0);
  for (Thing* part : parts) {
    EXPECT_EQ(+part->array_0x4C_76.z, 4321);
  }
}

// The recorded procedures and the four feature-id procedures share runOnce, so both append to one
// list, which shows the models in the order GenerateFeatures runs their groups whatever order the
// entries were listed in.
TEST(Features, GroupsRunInOrderWhateverTheEntryOrder) {
  ThingWorld world(LevelKind::Cave);
  LevelFakes fakes;
  ScopedBuildingParams designs(BuildingParamsWriter().Design(3, 100, 0x10).Bytes());
  SpriteSetWriter shapes;
  // Five footprint shapes, indexes 0 to 4, each one cell.
  for (int shape = 0; shape <= 4; ++shape) {
    shapes.AddCoded(1, 1, {0xFF, 0xFF});
  }
  ScopedFootprintShapes footprints(shapes);
  // Entries in reverse group order: 7, 6, 5, 4, 3, 2, 1.
  LoadLevel({{1, 10, 45, 5, 5, 0xFFFF, 0, 0, 4},
             {2, 10, 45, 9, 5, 0xFFFF, 0, 0, 3},
             {3, 10, 27, 5, 9, 0xFFFF},
             {4, 14, 2, 9, 9, 0xFFFF},
             {5, 10, 81, 5, 13, 0xFFFF},
             {6, 10, 9, 9, 13, 0xFFFF},
             {7, 10, 82, 5, 17, 0xFFFF},
             {8, 5, 4, 9, 17, 0}},  // not a feature: stays
            2);
  std::vector<std::string> order;
  // Marking the thing dead on its first call keeps each feature to one line in the order list, so
  // a repeated line would mean a procedure was called again.
  const auto runOnce = [&](Thing* t) {
    order.push_back(std::to_string(t->type_0x3F_63) + "/" + std::to_string(t->subtype_0x40_64));
    t->struct_byte_0xc_12_15 |= kThingDead;
  };
  fakes.procedures.SetScript([&](const ProcedureCall&, Thing* t) {
    runOnce(t);
    return 0;
  });
  ScopedThingProcedures effects({kVolcanoId, kWallNorthId, kTunnelId, kRoomId}, runOnce);
  GenerateFeatures(D41A0_0.str_2FECE);
  // The buildings and the cave door run their built procedures, which the recording does
  // not see: the buildings rose, the door set itself up (open, phase 4) in its group's turn.
  EXPECT_EQ(order, (std::vector<std::string>{"10/82", "10/9", "10/81", "10/27"}));
  ASSERT_EQ(ThingWorld::ThingsOf(14, 2).size(), 1u);
  EXPECT_EQ(+ThingWorld::ThingsOf(14, 2)[0]->dword_0x8, 4);
  const std::vector<Thing*> buildings = ThingWorld::ThingsOf(10, 45);
  ASSERT_EQ(buildings.size(), 2u);
  for (const Thing* building : buildings) {
    EXPECT_EQ(+building->byte_0x45_69, 52);
  }
  // All seven feature entries are consumed; entry 8, a class-5 key-0 entry, is left for the
  // placement.
  for (int index = 1; index <= 7; ++index) {
    EXPECT_EQ(+EntryAt(index).type_0x30311, 0) << index;
  }
  EXPECT_EQ(+EntryAt(8).type_0x30311, 5);
  EXPECT_EQ(world.CheckInvariants(), "");
}

// The volcano makes a creature and debris on each call and ends itself only once its counter
// reaches 3, so it runs at least three times; settling must then remove all it made and the
// volcano itself, while the model-45 building remains.
TEST(Features, SettlingRemovesWhatFeaturesMadeAndKeepsBuildings) {
  ThingWorld world;
  LevelFakes fakes;
  SpriteSetWriter shapes;
  shapes.AddCoded(1, 1, {0xFF, 0xFF});
  ScopedFootprintShapes footprints(shapes);
  LoadLevel({{1, 10, 9, 20, 20, 0xFFFF}, {2, 10, 45, 30, 30, 0xFFFF}});
  int calls = 0;
  ScopedThingProcedures volcano({kVolcanoId}, [&](Thing* t) {
    ++calls;
    Axis3D at = t->array_0x4C_76;
    CreateThing(0x22ca10, at);  // a creature
    CreateThing(0x22f490, at);  // debris
    if (t->byte_0x3E_62 >= 3) {
      t->struct_byte_0xc_12_15 |= kThingDead;
    }
  });
  GenerateFeatures(D41A0_0.str_2FECE);
  EXPECT_GE(calls, 3);
  EXPECT_TRUE(ThingWorld::ThingsOf(5).empty());
  EXPECT_TRUE(ThingWorld::ThingsOf(10, 3).empty());
  EXPECT_TRUE(ThingWorld::ThingsOf(10, 9).empty());
  ASSERT_EQ(ThingWorld::ThingsOf(10, 45).size(), 1u);  // the building stays a thing of the level
  EXPECT_EQ(world.CheckInvariants(), "");
}

TEST(Features, CheckpointsWithDebugSequences) {
  ThingWorld world;
  LevelFakes fakes;
  // The options, the compare frame and the counters are globals, so they are saved here and put
  // back at the end.
  const CommandLineOptionSet savedOptions = CommandLineOptions;
  const int savedFrom = CompareFromFrame;
  CommandLineOptions.debug_sequences = 1;
  CommandLineOptions.debugafterload = 1;
  CompareFromFrame = INT_MAX;  // count only, compare nothing
  CheckpointCounters = {};
  LoadLevel({{1, 10, 9, 20, 20, 0xFFFF}, {2, 10, 11, 21, 20, 0xFFFF}});
  GenerateFeatures(D41A0_0.str_2FECE);
  // These eight checkpoints must stay at zero calls through feature generation, while 0x22A545
  // counts the features.
  for (uint32_t id :
       {0x22A2E3u, 0x22A383u, 0x22A388u, 0x22A3D7u, 0x22A422u, 0x22A427u, 0x22A4D6u, 0x22A52Cu}) {
    const int index = FindCheckpoint(id);
    ASSERT_GE(index, 0) << std::hex << id;
    EXPECT_EQ(+CheckpointCounters.entries[index].calls, 0) << std::hex << id;
  }
  const int feature = FindCheckpoint(0x22A545);
  ASSERT_GE(feature, 0);
  EXPECT_EQ(+CheckpointCounters.entries[feature].calls, 1);  // two features: steps 0 and 1
  CheckpointCounters = {};
  CommandLineOptions = savedOptions;
  CompareFromFrame = savedFrom;
}

// Key-0 entries are placed, counted and cleared, entries with other keys wait, and the level
// orders matching the key change their flags; hooks replace the spell and chain-part services so
// their effects can be counted.
TEST(PlaceLevelThings, LevelStartPlacesCountsAndClears) {
  ThingWorld world;
  LevelFakes fakes;
  // Entry 3, class 5 model 22 with par1 6, becomes a chain of six parts with offsets 1, -1, 2, -2,
  // 3, -3; entry 4 has key 7; entry 7's stageTag 9 and word10 3 end up as the trigger's
  // word_0x1A_26 9 and pitch 3 * 256.
  LoadLevel({{1, 5, 16, 10, 10, 0},
             {2, 5, 13, 11, 10, 0},
             {3, 5, 22, 12, 10, 0, 0, 0, 6},
             {4, 5, 4, 13, 10, 7},
             {5, 15, 2, 14, 10, 0, 0, 3},
             {6, 15, 4, 15, 10, 0, 0, 1},
             {7, 11, 12, 16, 10, 0, 3, 9}});
  // Non-zero values set beforehand show that the placement resets the counter and slot 25 rather
  // than adding to them: the counter ends at 1, counting model 16 only.
  D41A0_0.str_0x364D2.dword_0x364D2 = 55;
  D41A0_0.str_0x364D2.dword_0x364D6[25] = 9;
  // Three level orders: order 1 of kind 7 with target word 7, order 2 of kind 7 with target 0,
  // order 3 of kind 4 with flags 0x06. After key 0 the test expects flags 0, 0x18 and 0x02; after
  // key 7, order 1 gets 0x18.
  D41A0_0.countStageVars_0x36E00 = 3;
  D41A0_0.array_0x365F4[1] = {7, 0, {0}, {}};
  D41A0_0.array_0x365F4[1].str_0x3647C_4.axis.word = 7;
  D41A0_0.array_0x365F4[2] = {7, 0, {0}, {}};  // key 0
  D41A0_0.array_0x365F4[3] = {4, 0x06, {0}, {}};
  // The hook makes a plain class-15 thing carrying the kind and state, so the spells made can be
  // found and their states read.
  ScopedHook spell(ActorServices.createSpellObject, [](Axis3D& at, uint8_t kind, uint8_t state) {
    Thing* t = AllocThing();
    t->type_0x3F_63 = 15;
    t->subtype_0x40_64 = kind;
    t->byte_0x45_69 = state;
    LinkThingToCell(t, &at);
    return t;
  });
  std::vector<int> parts;
  // Each part is marked class 5 and linked from the previous part through word_0x34_52, and its
  // offset is recorded.
  ScopedHook link(ActorServices.kind22LinkPart,
                  [&](Thing*, Thing* part, Thing* previous, int16_t offset) {
                    part->type_0x3F_63 = 5;
                    previous->word_0x34_52 = static_cast<uint16_t>(ThingIndex(part));
                    parts.push_back(offset);
                  });
  std::vector<int> swings;
  ScopedHook swing(ActorServices.kind22Swing,
                   [&](Thing* part) { swings.push_back(ThingIndex(part)); });
  // An objective on each of entries 1..7, to see which entries bind the things made for them.
  for (int index = 1; index <= 7; ++index) {
    // Objective i targets entry i, and bit 0 of str_3654D_byte1 shows a binding; entry 4 is not
    // placed under key 0, so it is the one left unbound.
    D41A0_0.struct_0x3654C[index - 1].str_3654C_byte0 = 1;
    D41A0_0.struct_0x3654C[index - 1].str_36552_un.entry = &EntryAt(index);
  }
  D41A0_0.stageIndex_0x36E01 = 7;
  PlaceLevelThings(0, true);
  std::vector<int> bound;
  for (int index = 1; index <= 7; ++index) {
    if (D41A0_0.struct_0x3654C[index - 1].str_3654D_byte1 & 1) {
      bound.push_back(index);
    }
  }
  EXPECT_EQ(+D41A0_0.str_0x364D2.dword_0x364D2, 1u);  // model 16; not 13 or 22
  EXPECT_EQ(+D41A0_0.str_0x364D2.dword_0x364D6[25], 0u);
  EXPECT_EQ(parts, (std::vector<int>{1, -1, 2, -2, 3, -3}));
  EXPECT_EQ(swings.size(), 6u);  // along the chain of parts
  EXPECT_EQ(bound, (std::vector<int>{1, 2, 3, 5, 6, 7}));
  const std::vector<Thing*> spells = ThingWorld::ThingsOf(15);
  ASSERT_EQ(spells.size(), 2u);
  EXPECT_EQ(+spells[0]->byte_0x45_69, 253);        // form 3: no such state
  EXPECT_EQ(+spells[1]->byte_0x45_69, 3 * 4 + 1);  // form 1
  const std::vector<Thing*> triggers = ThingWorld::ThingsOf(11);
  ASSERT_EQ(triggers.size(), 1u);
  EXPECT_EQ(+triggers[0]->word_0x1A_26, 9);
  EXPECT_EQ(+triggers[0]->array_0x52_82.pitch, 3 * 256);
  EXPECT_EQ(+triggers[0]->array_0x52_82.fov, 4096);
  for (int index : {1, 2, 3, 5, 6, 7}) {
    EXPECT_EQ(+EntryAt(index).type_0x30311, 0) << index;
  }
  EXPECT_EQ(+EntryAt(4).type_0x30311, 5);  // key 7 waits
  EXPECT_EQ(+D41A0_0.array_0x365F4[1].str_0x3647A_byte_1, 0);
  EXPECT_EQ(+D41A0_0.array_0x365F4[2].str_0x3647A_byte_1, 0x18);
  EXPECT_EQ(+D41A0_0.array_0x365F4[3].str_0x3647A_byte_1, 0x02);
  EXPECT_EQ(+D41A0_0.dword_0x11e6, -1);
  EXPECT_EQ(world.CheckInvariants(), "");

  // Key 7 fired twice: its entry is placed once.
  const int creatures = static_cast<int>(ThingWorld::ThingsOf(5, 4).size());
  // The first placement clears the entry, so the second call with key 7 finds nothing to place and
  // the creature count rises by one only.
  PlaceLevelThings(7, true);
  PlaceLevelThings(7, true);
  EXPECT_EQ(static_cast<int>(ThingWorld::ThingsOf(5, 4).size()), creatures + 1);
  EXPECT_EQ(+D41A0_0.array_0x365F4[1].str_0x3647A_byte_1, 0x18);
  // A negative key matches no level order.
  D41A0_0.array_0x365F4[1].str_0x3647A_byte_1 = 0;
  // -1 as a 16-bit word is 0xFFFF, so order 1 is given that target to show that a negative key
  // still matches no order.
  D41A0_0.array_0x365F4[1].str_0x3647C_4.axis.word = 0xFFFF;
  PlaceLevelThings(-1, true);
  EXPECT_EQ(+D41A0_0.array_0x365F4[1].str_0x3647A_byte_1, 0);
}

TEST(PlaceLevelThings, EffectEntriesTakeTheirParameters) {
  ThingWorld world;
  LevelFakes fakes;
  // Model 9 with par1 2 takes the level-2 values of kind 18 (777 and -5), model 22 with par1 1 the
  // level-1 values of kind 21. The model-54 entries use stageTag: 300 gives dword_0x10_16 = (300 *
  // 256)^2 and dword_0x4 = 300 * 8 + 16 = 2,416. Model 34 takes par2 as x and par1 as y at the
  // cell's centre: 4 * 256 + 128 = 1,152.
  fakes.spells.SetLevel(18, 2, 777, -5);  // model 9 uses spell kind 18
  fakes.spells.SetLevel(21, 1, 999, 12);  // model 22 uses spell kind 21
  ScopedHook spellOf(ActorServices.objectTypeToSpell, [](uint8_t model) -> uint8_t {
    return model == 9 ? 18 : model == 22 ? 21 : 0;
  });
  LoadLevel({{1, 10, 9, 10, 10, 0, 0, 0, 2},
             {2, 10, 22, 11, 10, 0, 0, 0, 1},
             {3, 10, 54, 12, 10, 0, 0, 300},
             {4, 10, 54, 13, 10, 0, 0, 2},
             {5, 10, 34, 14, 10, 0, 0, 0, 3, 4}});
  PlaceLevelThings(0, true);
  Thing* model9 = ThingWorld::ThingsOf(10, 9).at(0);
  EXPECT_EQ(+model9->word_0x2A_42, 777);
  EXPECT_EQ(+model9->dword_0x4, -5);
  Thing* model22 = ThingWorld::ThingsOf(10, 22).at(0);
  EXPECT_EQ(+model22->word_0x2A_42, 999);
  EXPECT_EQ(+model22->dword_0x8, 96);
  const std::vector<Thing*> fields = ThingWorld::ThingsOf(10, 54);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(+fields[0]->dword_0x10_16, static_cast<uint32_t>(300 * 256) * (300 * 256));
  EXPECT_EQ(+fields[0]->dword_0x4, 300 * 8 + 16);
  EXPECT_EQ(+fields[1]->dword_0x8, 128);
  Thing* model34 = ThingWorld::ThingsOf(10, 34).at(0);
  EXPECT_EQ(+model34->axis_0x9A_154x.x, 4 * 256 + 128);
  EXPECT_EQ(+model34->axis_0x9A_154x.y, 3 * 256 + 128);
}

// Bad entries of any level record: each row gets its stated outcome, never a stop.
struct BadCase {
  // A name for SCOPED_TRACE, the level's entries, and the case's own check, run after the checks
  // every case shares.
  const char* name;
  std::vector<EntrySpec> entries;
  std::function<void(ThingWorld&, LogCaptureSink&)> check;
};

using Lines = std::vector<std::string>;

// `pairs` two-point chains of line segments from entry 49 on, the second point of each linking
// back to the first: entry 50 to 49, 52 to 51, ...
std::vector<EntrySpec> LoopPairs(int pairs) {
  // For pair p the entries are 49 + 2p and 50 + 2p at x = p % 250 and y = p / 250 * 8, the second
  // 4 cells further in y; only the first has stageTag 1. Pair 0: entry 49 at (0, 0) links to 50,
  // entry 50 at (0, 4) links back to 49.
  std::vector<EntrySpec> entries;
  for (int pair = 0; pair < pairs; ++pair) {
    const int first = 49 + 2 * pair;
    const auto x = static_cast<uint16_t>(pair % 250), y = static_cast<uint16_t>(pair / 250 * 8);
    entries.push_back({first, 10, 29, x, y, 0xFFFF, 0, 1, 0, static_cast<uint16_t>(first + 1)});
    entries.push_back({first + 1, 10, 29, x, static_cast<uint16_t>(y + 4), 0xFFFF, 0, 0, 0,
                       static_cast<uint16_t>(first)});
  }
  return entries;
}

TEST(LevelEntries, BadInputHasItsStatedOutcome) {
  // The warnings holding `text`.
  const auto linesWith = [](LogCaptureSink& log, const std::string& text) {
    // Only warnings and worse are searched.
    Lines found;
    for (const std::string& line : log.LinesAtOrAbove(spdlog::level::warn)) {
      if (line.find(text) != std::string::npos) {
        found.push_back(line);
      }
    }
    return found;
  };
  const auto warned = [&](LogCaptureSink& log, const std::string& text) {
    return !linesWith(log, text).empty();
  };
  // The check that the warnings holding `text` are `expected`, no more.
  const auto warnsExactly = [&](std::string text, Lines expected) {
    // The returned check holds linesWith by reference, so it must run within this test body, as
    // the loop below does.
    return [&linesWith, text, expected](ThingWorld&, LogCaptureSink& log) {
      EXPECT_EQ(linesWith(log, text), expected);
    };
  };
  // The warnings show entry numbers in hex: entry 50 is 032, 5000 is 1388, 4001 is FA1 and 1200 is
  // 4B0.
  const BadCase cases[] = {
      {"class 13 (id 0 rows)",
       {{1, 13, 1, 5, 5, 0}},
       [](ThingWorld&, LogCaptureSink&) { EXPECT_EQ(+EntryAt(1).type_0x30311, 0); }},
      {"class 200",
       {{1, 200, 0, 5, 5, 0}, {2, 200, 0, 5, 5, 0xFFFF}},
       [&](ThingWorld&, LogCaptureSink& log) {
         // The class-200 entry with key 0 is cleared by the placement, with a warning.
         EXPECT_EQ(+EntryAt(1).type_0x30311, 0);
         EXPECT_TRUE(warned(log, "a missing creation record"));
       }},
      {"model 500",
       {{1, 10, 500, 5, 5, 0}, {2, 5, 500, 5, 5, 0}},
       [&](ThingWorld&, LogCaptureSink& log) {
         // The class-5 entry of model 500 is cleared in the same way, and the warning names its
         // class and model.
         EXPECT_EQ(+EntryAt(2).type_0x30311, 0);
         EXPECT_TRUE(warned(log, "class 5 model 500: a missing creation record"));
       }},
      // Entry numbers as the editor's entity list shows them: three hex digits and more.
      // A chain that loops both ways is two loops of one pass.
      {"chain cycle",
       {{1, 10, 29, 5, 5, 0xFFFF, 0, 1, 2, 2}, {2, 10, 29, 8, 5, 0xFFFF, 0, 1, 1, 1}},
       warnsExactly("loops back",
                    {"feature chain of model 29: entry 002 loops back to entry 001, taken as "
                     "the head (2 such loops in this pass, the first shown)"})},
      {"chain index 5000",
       {{1, 10, 31, 5, 5, 0xFFFF, 0, 1, 5000, 5000}},
       warnsExactly("past the level's entries",
                    {"feature chain: entry index 1388 is past the level's entries (2 such "
                     "links in this pass, the first shown)"})},
      // One warning for the whole pass, however many links reach past the entries ...
      {"chain indexes past the entries in every chain",
       {{1, 10, 29, 5, 5, 0xFFFF, 0, 1, 0, 4001},
        {2, 10, 29, 6, 5, 0xFFFF, 0, 1, 0, 4002},
        {3, 10, 28, 7, 5, 0xFFFF, 0, 1, 4003, 4003},
        {4, 10, 80, 8, 5, 0xFFFF, 0, 1, 0, 0xFFFF}},
       warnsExactly("past the level's entries",
                    {"feature chain: entry index FA1 is past the level's entries (5 such "
                     "links in this pass, the first shown)"})},
      // ... or however many chains loop: 200 pairs that each link back to their first.
      {"chains that loop in every pair", LoopPairs(200),
       warnsExactly("loops back",
                    {"feature chain of model 29: entry 032 loops back to entry 031, the "
                     "chain ends (200 such loops in this pass, the first shown)"})},
      {"a loop and a link past the entries in one pass",
       {{0x100, 10, 29, 5, 5, 0xFFFF, 0, 1, 0, 0x101},
        {0x101, 10, 29, 6, 5, 0xFFFF, 0, 0, 0, 0x100},
        {0x102, 10, 29, 7, 5, 0xFFFF, 0, 1, 0, 1200}},
       warnsExactly("feature chain",
                    {"feature chain: entry index 4B0 is past the level's entries",
                     "feature chain of model 29: entry 101 loops back to entry 100, the "
                     "chain ends"})},
      {"spell level 7",
       {{1, 10, 11, 5, 5, 0, 0, 0, 7}},
       [&](ThingWorld&, LogCaptureSink& log) {
         Thing* t = ThingWorld::ThingsOf(10, 11).at(0);
         EXPECT_EQ(+t->word_0x2A_42, 200);  // the creation values stay
         EXPECT_EQ(+t->dword_0x8, 40);
         EXPECT_TRUE(warned(log, "spell level 7"));
       }},
      {"design 250",
       {{1, 10, 45, 5, 5, 0xFFFF, 0, 0, 250}},
       // Made with the buildings of no flags (the last group) and settled like them.
       [](ThingWorld&, LogCaptureSink&) { EXPECT_TRUE(ThingWorld::ThingsOf(10, 45).empty()); }},
      {"kind-22 length -5",
       {{1, 5, 22, 5, 5, 0, 0, 0, 0xFFFB}},
       [&](ThingWorld&, LogCaptureSink& log) {
         // par1 is taken as a signed 16-bit value, so 0xFFFB is -5; lengths out of range are
         // replaced, -5 by 1 and 101 by 15.
         EXPECT_EQ(+ThingWorld::ThingsOf(5, 22).at(0)->byte_0x46_70, 1);
         EXPECT_TRUE(warned(log, "length -5 becomes 1"));
       }},
      {"kind-22 length 101",
       {{1, 5, 22, 5, 5, 0, 0, 0, 101}},
       [&](ThingWorld&, LogCaptureSink& log) {
         EXPECT_EQ(+ThingWorld::ThingsOf(5, 22).at(0)->byte_0x46_70, 15);
         EXPECT_TRUE(warned(log, "length 101 becomes 15"));
       }},
  };
  // Each case starts from a fresh world, fakes and log capture, runs both passes, and must end
  // with no exit code and sound invariants before its own check runs.
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ThingWorld world;
    LevelFakes fakes;
    ScopedLogCapture log;
    LoadLevel(c.entries);
    GenerateFeatures(D41A0_0.str_2FECE);
    PlaceLevelThings(0, true);
    EXPECT_TRUE(world.ExitCodes().empty());
    EXPECT_EQ(world.CheckInvariants(), "");
    c.check(world, log.sink());
  }
}

TEST(LevelEntries, AFeatureThatNeverEndsIsGivenUp) {
  ThingWorld world;
  LevelFakes fakes;
  ScopedLogCapture log;
  // The procedure never marks its thing dead, so only the settle pass's limit ends it; the error
  // names thing 1, class 10, model 9, state 9, as removed.
  ScopedThingProcedures volcano({kVolcanoId}, [](Thing*) {});
  LoadLevel({{1, 10, 9, 5, 5, 0xFFFF}});
  GenerateFeatures(D41A0_0.str_2FECE);
  EXPECT_EQ(log.sink().LinesAtOrAbove(spdlog::level::err),
            std::vector<std::string>{"feature settle: still running after 100000 passes, "
                                     "removed (thing:class/model/state): 1:10/9/9"});
  EXPECT_TRUE(ThingWorld::ThingsOf(10).empty());
  EXPECT_TRUE(world.ExitCodes().empty());
}

TEST(LevelEntries, AClassElevenEntryOfModelFiveToElevenStops) {
  ThingWorld world;
  LevelFakes fakes;
  LoadLevel({{1, 11, 6, 5, 5, 0}});
  // Class 11 with model 6 ends in FatalStop through the recorded exit hook, which records exit
  // code 1.
  EXPECT_THROW(PlaceLevelThings(0, true), FatalStop);
  EXPECT_EQ(world.ExitCodes(), std::vector<int>{1});
}

// The level is written to a LEVELS archive under a temporary game tree and read back through
// LevelDecompress_533B0, so loading, GenerateFeatures and PlaceLevelThings run in the game's order
// on one record.
TEST(LevelStart, AStoredLevelIsLoadedItsFeaturesSettledAndItsThingsPlaced) {
  ConfigGlobals = ConfigGlobalsRecord{};
  ReleaseResourceBuffers();
  ASSERT_EQ(LoadResource(ResourceTable[29]), 1);  // the loader's scratch
  GameTree tree;
  ScopedEnv home("HOME", tree.home().c_str());
  // The sound bank is not this test's business: the loader's request succeeds.
  ScopedHook bank(PlatformServices.loadSoundBank, [](uint8_t) { return false; });
  ScopedHook spellFlags(ActorServices.resetSpellFlags, [] {});
  ThingWorld world;
  LevelFakes fakes;
  // EndAfter(2) lets the staircase's procedures run two turns before ending, and the terrain is
  // then expected to carry kTerrainBuiltOn in at least one cell.
  fakes.procedures.SetScript(EndAfter(2));
  LevelRecordBuilder level;
  level.LevelId(3).MapType(0);
  // A staircase chain (features), trees, a creature and a trigger key's entry.
  level.Entry(1, 10, 28, 10, 10).EntryParams(1, 0xFFFF, 0, 1, 0, 2, 0);
  level.Entry(2, 10, 28, 40, 13).EntryParams(2, 0xFFFF, 0, 1, 1, 0, 0);
  level.Entry(3, 2, 0, 50, 50).EntryParams(3, 0, 0, 0);
  level.Entry(4, 2, 0, 51, 50).EntryParams(4, 0, 0, 0);
  level.Entry(5, 5, 16, 60, 60).EntryParams(5, 0, 0, 0);
  // Entry 6 has key 9, so it waits for PlaceLevelThings(9).
  level.Entry(6, 5, 4, 61, 60).EntryParams(6, 9, 0, 0);
  LevelsArchiveWriter archive;
  archive.AddRecord(level.Stored(), 1);
  archive.WriteTo(fs::path(tree.root()) / "CD_Files" / "LEVELS");
  ASSERT_TRUE(LevelDecompress_533B0(0, D41A0_0.str_2FECE, ""));
  GenerateFeatures(D41A0_0.str_2FECE);
  PlaceLevelThings(0, true);
  EXPECT_EQ(+EntryAt(1).type_0x30311, 0);
  EXPECT_EQ(+EntryAt(2).type_0x30311, 0);
  EXPECT_TRUE(ThingWorld::ThingsOf(10).empty());  // the staircase ran and settled: its walls stand
  EXPECT_NE(std::count_if(MapTerrainPlane, MapTerrainPlane + 65536,
                          [](uint8_t terrain) { return (terrain & kTerrainBuiltOn) != 0; }),
            0);
  EXPECT_EQ(ThingWorld::ThingsOf(2, 0).size(), 2u);
  EXPECT_EQ(ThingWorld::ThingsOf(5).size(), 1u);
  EXPECT_EQ(+D41A0_0.str_0x364D2.dword_0x364D2, 1u);
  EXPECT_EQ(+EntryAt(6).type_0x30311, 5);  // waits for key 9
  PlaceLevelThings(9, true);
  EXPECT_EQ(ThingWorld::ThingsOf(5).size(), 2u);
  EXPECT_EQ(world.CheckInvariants(), "");
  ReleaseResourceBuffers();
}

// Builds a cave level of 119 entries cycling through twelve class/model pairs, places it with keys
// 0, 1 and 2 and returns the world's state hash. Features get key 0xFFFF and the rest i % 3: entry
// 5 is the pair {10, 57} at (35, 65) with key 2.
uint64_t PlaceMixedLevel() {
  ThingWorld world(LevelKind::Cave);
  LevelFakes fakes;
  fakes.procedures.SetScript(EndAfter(2));
  world.FillTerrain(20, 0);
  std::vector<EntrySpec> entries;
  const uint16_t models[][2] = {{2, 0},  {2, 3},  {5, 4},  {5, 16},  {10, 3}, {10, 57},
                                {11, 2}, {14, 5}, {10, 9}, {10, 27}, {14, 2}, {10, 82}};
  for (int i = 1; i < 120; ++i) {
    const auto& m = models[i % std::size(models)];
    entries.push_back(
        {i, m[0], m[1], static_cast<uint16_t>(i * 7 % 256), static_cast<uint16_t>(i * 13 % 256),
         static_cast<uint16_t>(
             (m[0] == 14 && m[1] == 2) || m[1] == 9 || m[1] == 27 || m[1] == 82 ? 0xFFFF : i % 3),
         1, 1, 1, 2, 3});
  }
  LoadLevel(entries, 2);
  GenerateFeatures(D41A0_0.str_2FECE);
  PlaceLevelThings(0, true);
  PlaceLevelThings(1, true);
  PlaceLevelThings(2, false);
  EXPECT_EQ(world.CheckInvariants(), "");
  return world.StateHash();
}

TEST(LevelEntries, TheSameLevelPlacedTwiceGivesTheSameState) {
  // Each call builds its own world and fakes, so equal hashes mean two fresh runs of the same
  // level end in the same state.
  EXPECT_EQ(PlaceMixedLevel(), PlaceMixedLevel());
}

}  // namespace
