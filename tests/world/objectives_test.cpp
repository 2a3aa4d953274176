/*
 * Exercises the level objective code: InitObjectives turns the level record's eight objective
 * slots into a packed table, BindObjectiveTargets attaches spawned things to it, UpdateObjectives
 * checks each player against it every tick, and SpawnNearPlayerEvent places a thing near the local
 * wizard. Each test builds a level with LevelRecordBuilder, copies its editor image into D41A0_0
 * with LoadLevel, and only then calls InitObjectives, so binding and updating always see a freshly
 * built table. All of this works on global state (D41A0_0, GameModeFlags, TurnTick, the map
 * planes), reset per scope by ThingWorld and the scoped helpers. A last test runs a cave level for
 * 500 turns and compares its state digest across runs.
 */
#include "engine/world/objectives.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/world/collisions.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/support/building_params_writer.h"
#include "tests/support/demo_language.h"
#include "tests/support/language_file_writer.h"
#include "tests/support/level_fakes.h"
#include "tests/support/level_record_builder.h"
#include "tests/support/loaded_texts.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_procedures.h"
#include "tests/support/sprite_set_writer.h"
#include "tests/support/state_digest.h"
#include "tests/support/thing_world.h"
#include "tests/support/turn_level.h"

namespace {

// Position units per map cell: cell c is written as c * kCell and read back with >> 8.
constexpr uint16_t kCell = 256;

// Marks all eight slots unused, so a test only sets the slots it needs; a later Objective call on
// a slot overwrites it.
LevelRecordBuilder NoObjectives() {
  LevelRecordBuilder level;
  for (std::size_t j = 0; j < 8; ++j) {
    level.Objective(j, kNoObjective, 0, 0, 0);
  }
  return level;
}

// Reads exactly sizeof str_2FECE bytes from the builder's image, whatever else the image holds.
void LoadLevel(const LevelRecordBuilder& level) {
  const std::vector<uint8_t> image = level.EditorImage();
  std::memcpy(&D41A0_0.str_2FECE, image.data(), sizeof D41A0_0.str_2FECE);
}

// Multiplayer on for the scope.
class ScopedMultiplayer {
 public:
  // Saves the whole flag byte before setting the bit, so the destructor restores the previous mode
  // even when multiplayer was already on.
  ScopedMultiplayer() : saved_(GameModeFlags[kMultiplayerFlagByte]) {
    GameModeFlags[kMultiplayerFlagByte] |= kMultiplayerFlag;
  }
  ~ScopedMultiplayer() { GameModeFlags[kMultiplayerFlagByte] = saved_; }

 private:
  uint8_t saved_;
};

// Objective j of the packed table that InitObjectives fills.
const Objective& ObjectiveAt(int j) { return D41A0_0.struct_0x3654C[j]; }
// Per-player objective state of a slot: stage marks, current objective, countdown and level end.
auto& StatusOf(int slot) { return D41A0_0.struct_0x3659C[slot].substr_3659C; }
// Address of a level entry, which is what the table stores as the reference for entry-based kinds
// until a thing is bound.
LevelThingEntry* EntryAt(int index) { return &D41A0_0.str_2FECE.array_0x30311[index]; }

// Each case puts one objective in slot 2 and a mana share of 50 in slot 5; the slots between are
// unused, so the table packs them as objectives 0 and 1.
TEST(InitObjectives, EachKindStoresWhatItTests) {
  struct Case {
    const char* name;
    uint8_t kind;
    uint16_t parameter, x, y;
    int entry;  // the ref names this level entry, or -1: the ref is `number`
    uint32_t number;
    Axis2D point;
  };
  // Worked values: kinds 4 and 5 turn cell (3, 4) into (768, 1024) by times 256; kind 3 stores
  // parameter minus one, so 2 gives 1 and 0 wraps to 0xFFFFFFFF; kinds 7 and 9 store the value
  // read from the named entry, 17 and 33.
  const Case cases[] = {
      {"mana share", 0, 40, 3, 4, -1, 40, {0, 0}},
      {"destroy", 1, 7, 0, 0, 7, 0, {0, 0}},
      {"destroy for good", 2, 8, 0, 0, 8, 0, {0, 0}},
      {"defeat a wizard", 3, 2, 0, 0, -1, 1, {0, 0}},
      {"defeat wizard 0 - 1", 3, 0, 0, 0, -1, 0xFFFFFFFF, {0, 0}},
      {"bring a thing", 4, 9, 3, 4, 9, 0, {768, 1024}},
      {"fly to a place", 5, 6, 5, 6, -1, 6, {1280, 1536}},
      {"collect a thing", 6, 10, 0, 0, 10, 0, {0, 0}},
      {"kill a kind", 7, 11, 0, 0, -1, 17, {0, 0}},
      {"tear down a building chain", 9, 12, 0, 0, -1, 33, {0, 0}},
      {"an unknown kind", 12, 4, 0, 0, -1, 3, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThingWorld world;
    LevelRecordBuilder level = NoObjectives();
    // Entry 11 and the parameters of entry 12 supply the 17 and 33 that kinds 7 and 9 copy.
    level.Entry(11, 5, 17, 0, 0).EntryParams(12, 0, 0, 0, 33);
    level.Objective(2, c.kind, c.parameter, c.x, c.y).Objective(5, 0, 50, 0, 0);
    LoadLevel(level);
    // Stale values left from a previous level, so the expectations show that InitObjectives clears
    // the shown target and every slot's countdown.
    D41A0_0.str_2FECE.word_0x2FED5 = 7;
    D41A0_0.struct_0x3659C[3].substr_3659C.ObjectiveDone_2 = 9;
    InitObjectives();
    EXPECT_EQ(+D41A0_0.stageIndex_0x36E01, 2);
    EXPECT_EQ(+D41A0_0.str_2FECE.word_0x2FED5, 0);
    const Objective& first = ObjectiveAt(0);
    EXPECT_EQ(+first.str_3654C_byte0, c.kind);
    EXPECT_EQ(+first.str_3654D_byte1, 0);
    if (c.entry >= 0) {
      EXPECT_EQ(+first.str_36552_un.raw, reinterpret_cast<uint64_t>(EntryAt(c.entry)));
    } else {
      EXPECT_EQ(+first.str_36552_un.dword, c.number);
    }
    EXPECT_EQ(+first.str_3654E_axis.x, c.point.x);
    EXPECT_EQ(+first.str_3654E_axis.y, c.point.y);
    EXPECT_EQ(+ObjectiveAt(1).str_36552_un.dword, 50u);
    // With two objectives, every slot gets its first two stages pending and the third unused,
    // whether or not the player takes part.
    for (int slot = 0; slot < 8; ++slot) {
      EXPECT_EQ(+StatusOf(slot).stage_0x3659F[0], kObjectivePending);
      EXPECT_EQ(+StatusOf(slot).stage_0x3659F[1], kObjectivePending);
      EXPECT_EQ(+StatusOf(slot).stage_0x3659F[2], kObjectiveUnused);
      EXPECT_EQ(+StatusOf(slot).ObjectiveDone_2, 0);
    }
  }
}

// Parameter 1200 names an entry past the table, so the six kinds that read an entry are dropped,
// one warning each, and only kinds 0 and 5 are packed.
TEST(InitObjectives, EntryParametersPastTheTableAreDroppedWithAWarning) {
  ThingWorld world;
  ScopedLogCapture log;
  LevelRecordBuilder level = NoObjectives();
  const uint8_t kinds[] = {1, 2, 4, 6, 7, 9, 0, 5};
  for (std::size_t j = 0; j < 8; ++j) {
    level.Objective(j, kinds[j], 1200, 1, 1);
  }
  LoadLevel(level);
  InitObjectives();
  EXPECT_EQ(+D41A0_0.stageIndex_0x36E01, 2);  // the mana share and the place stay
  EXPECT_EQ(+ObjectiveAt(0).str_3654C_byte0, 0);
  EXPECT_EQ(+ObjectiveAt(1).str_3654C_byte0, 5);
  EXPECT_EQ(log.sink().LinesAtOrAbove(spdlog::level::warn).size(), 6u);
  // Index 1199 is still accepted, so the bound lies between 1199 and 1200.
  level.Objective(0, 1, 1199, 0, 0);
  LoadLevel(level);
  InitObjectives();
  EXPECT_EQ(+ObjectiveAt(0).str_36552_un.raw, reinterpret_cast<uint64_t>(EntryAt(1199)));
}

// With nothing to meet, twenty updates must neither announce nor end the level.
TEST(InitObjectives, AllUnusedGivesNoneAndMultiplayerGivesTheLastWizardObjective) {
  ThingWorld world;
  LoadLevel(NoObjectives());
  InitObjectives();
  EXPECT_EQ(+D41A0_0.stageIndex_0x36E01, 0);
  for (int frame = 0; frame < 20; ++frame) {
    UpdateObjectives();
  }
  EXPECT_EQ(+D41A0_0.byte_0x36E02, 0);
  EXPECT_EQ(+StatusOf(0).IsLevelEnd_0, 0);

  LevelRecordBuilder level = NoObjectives();
  level.Objective(0, 5, 1, 1, 1);
  LoadLevel(level);
  // Declared halfway through, so only the second InitObjectives runs in multiplayer; there the
  // level's place objective is replaced by a single kind-8 objective.
  ScopedMultiplayer multiplayer;
  InitObjectives();
  EXPECT_EQ(+D41A0_0.stageIndex_0x36E01, 1);
  EXPECT_EQ(+ObjectiveAt(0).str_3654C_byte0, 8);
  for (int slot = 0; slot < 8; ++slot) {
    EXPECT_EQ(+StatusOf(slot).stage_0x3659F[0], kObjectivePending);
  }
}

// Objectives 0 to 3 (kinds 1, 2, 4, 6) name entries 1 to 4; objective 4 is kind 3 for colour 2
// (parameter 3 minus one); objective 5, kind 5, names no entry.
TEST(BindObjectiveTargets, EntriesAndWizardsBindOnce) {
  ThingWorld world;
  LevelRecordBuilder level = NoObjectives();
  level.Objective(0, 1, 1, 0, 0).Objective(1, 2, 2, 0, 0).Objective(2, 4, 3, 0, 0);
  level.Objective(3, 6, 4, 0, 0).Objective(4, 3, 3, 0, 0).Objective(5, 5, 1, 0, 0);
  LoadLevel(level);
  InitObjectives();
  Thing* made[5] = {};
  // Index 0 of made stays null so made[k] lines up with entry k.
  for (int index = 1; index <= 4; ++index) {
    made[index] = world.Spawn(5, 0, 0, {0, 0, 0});
    BindObjectiveTargets(EntryAt(index), made[index]);
  }
  Thing* other = world.Spawn(5, 0, 0, {0, 0, 0});
  BindObjectiveTargets(EntryAt(1), other);  // already bound: stays
  for (int j = 0; j < 3; ++j) {
    // Kinds 1, 2 and 4 replace the entry address with the Thing pointer and mark the objective
    // bound.
    EXPECT_EQ(+ObjectiveAt(j).str_36552_un.raw, reinterpret_cast<uint64_t>(made[j + 1])) << j;
    EXPECT_EQ(+ObjectiveAt(j).str_3654D_byte1, kObjectiveBound) << j;
  }
  // Kind 6 stores the thing's index rather than its pointer.
  EXPECT_EQ(+ObjectiveAt(3).str_36552_un.raw, static_cast<uint64_t>(ThingIndex(made[4])));
  EXPECT_EQ(+ObjectiveAt(3).str_3654D_byte1, kObjectiveBound);
  EXPECT_EQ(+ObjectiveAt(5).str_3654D_byte1, 0);  // kind 5 binds nothing
  // Kind 3 binds the wizard (class 3, model 0 or 1) of player colour 2.
  Thing* creature = world.Spawn(5, 0, 0, {0, 0, 0});
  Thing* castle = world.Spawn(3, 2, 0, {0, 0, 0});
  Thing* wrongColour = world.Spawn(3, 0, 0, {0, 0, 0});
  Thing* wizard = world.Spawn(3, 1, 0, {0, 0, 0});
  WizardRecord& two = D41A0_0.array_0x2BDE[2].dword_0x3E6_2BE4_12228;
  WizardRecord& three = D41A0_0.array_0x2BDE[3].dword_0x3E6_2BE4_12228;
  two.playerColorIndex_0x38_56 = 2;
  three.playerColorIndex_0x38_56 = 3;
  creature->dword_0xA4_164x = castle->dword_0xA4_164x = wizard->dword_0xA4_164x = &two;
  wrongColour->dword_0xA4_164x = &three;
  // A creature, a class-3 thing of model 2, and a model-0 wizard of colour 3 all leave objective 4
  // unbound; a null entry is allowed for this path.
  for (Thing* thing : {creature, castle, wrongColour}) {
    BindObjectiveTargets(nullptr, thing);
    EXPECT_EQ(+ObjectiveAt(4).str_3654D_byte1, 0);
  }
  BindObjectiveTargets(nullptr, wizard);
  EXPECT_EQ(+ObjectiveAt(4).str_36552_un.raw, reinterpret_cast<uint64_t>(wizard));
  EXPECT_EQ(+ObjectiveAt(4).str_3654D_byte1, kObjectiveBound);
}

// A single-player level with one objective, the local wizard at the origin of cell (100, 100)
// and player slot 0 in the game.
struct ObjectiveWorld {
  // Owns the thing table for the test; destroyed with the fixture.
  ThingWorld world;
  Thing* wizard;
  uint64_t manaTotal = 0;
  // Replaces the level's mana total for the fixture's lifetime, so mana cases set it through
  // manaTotal.
  ScopedHook<uint64_t()> total{ActorServices.levelManaTotal, [this] { return manaTotal; }};

  // Each definition is {kind, parameter, cell x, cell y} for the slot of the same index.
  explicit ObjectiveWorld(std::vector<std::array<uint16_t, 4>> definitions) {
    LevelRecordBuilder level = NoObjectives();
    for (std::size_t j = 0; j < definitions.size(); ++j) {
      level.Objective(j, static_cast<uint8_t>(definitions[j][0]), definitions[j][1],
                      definitions[j][2], definitions[j][3]);
    }
    LoadLevel(level);
    wizard = world.Spawn(3, 0, 0, {100 * kCell, 100 * kCell, 500});
    // Slot 0 becomes the one player in the game, with the wizard as its thing; InitObjectives runs
    // after this setup.
    Record(0).playerIndex_0x00a_2BE4_11240 = static_cast<uint16_t>(ThingIndex(wizard));
    Record(0).byte_0x006_2BE4_11236 = 1;
    D41A0_0.NumberOfPlayers_0xe = 1;
    InitObjectives();
  }
  static PlayerRecord& Record(int slot) { return D41A0_0.array_0x2BDE[slot]; }
  static WizardRecord& Wizard(int slot) { return Record(slot).dword_0x3E6_2BE4_12228; }
  // Spawns a thing of the given class and binds it to a level entry, as objectives referring to
  // that entry expect.
  Thing* Bind(int entry, uint8_t thingClass = 5) {
    Thing* thing = world.Spawn(thingClass, 0, 0, {0, 0, 0});
    BindObjectiveTargets(EntryAt(entry), thing);
    return thing;
  }
  // Reads slot 0's stage mark for objective j.
  bool Met(int j = 0) const { return StatusOf(0).stage_0x3659F[j] == kObjectiveMet; }
};

using Definition = std::array<uint16_t, 4>;

// Entry `i` of the wizard's list of things that kind 6 looks for (packed: no reference).
void SetListEntry(WizardRecord& wizard, int i, uint16_t index) {
  // Writes two bytes at byte offset 2 * i from the list's start; memcpy avoids relying on the
  // packed field's alignment.
  std::memcpy(reinterpret_cast<uint8_t*>(&wizard.str_0x1AC_428.word_2BDE_12658) + 2 * i, &index, 2);
}

TEST(UpdateObjectives, EachKindsTest) {
  struct Case {
    const char* name;
    Definition definition;
    std::function<void(ObjectiveWorld&)> setUp;
    bool met;
  };
  // Castle mana plus wizard mana is compared with the level total as a percentage: 30 + 10 of 100
  // is 40 %.
  const auto castleWith = [](uint32_t castleMana, uint32_t wizardMana, uint64_t total) {
    return [=](ObjectiveWorld& w) {
      Thing* castle = w.world.Spawn(3, 2, 0, {0, 0, 0});
      castle->dword_0x90_144 = castleMana;
      ObjectiveWorld::Wizard(0).CastleEntityIndex_0x3A_58 =
          static_cast<uint16_t>(ThingIndex(castle));
      ObjectiveWorld::Wizard(0).dword_0x13C_316 = wizardMana;
      w.manaTotal = total;
    };
  };
  const auto moveWizard = [](int dx, int dy) {
    return [=](ObjectiveWorld& w) {
      w.wizard->array_0x4C_76.x = static_cast<uint16_t>(w.wizard->array_0x4C_76.x + dx);
      w.wizard->array_0x4C_76.y = static_cast<uint16_t>(w.wizard->array_0x4C_76.y + dy);
    };
  };
  // Places the thing bound to entry 1 dx units from cell (100, 100) in x; a carrier of 1 stands
  // for the local wizard's index.
  const auto carried = [](int dx, uint16_t carrier) {
    return [=](ObjectiveWorld& w) {
      Thing* thing = w.Bind(1);
      thing->array_0x4C_76 = {static_cast<uint16_t>(100 * kCell + dx), 100 * kCell, 0};
      thing->word_0x28_40 = carrier == 1 ? static_cast<uint16_t>(ThingIndex(w.wizard)) : carrier;
    };
  };
  // Binds a colour-2 wizard to the kind-3 objective, then sets whether slot 2 is still in the
  // game.
  const auto wizardOfColourTwo = [](bool stillIn) {
    return [=](ObjectiveWorld& w) {
      ObjectiveWorld::Wizard(2).playerColorIndex_0x38_56 = 2;
      Thing* two = w.world.Spawn(3, 0, 0, {0, 0, 0});
      two->dword_0xA4_164x = &ObjectiveWorld::Wizard(2);
      BindObjectiveTargets(nullptr, two);
      ObjectiveWorld::Record(2).byte_0x006_2BE4_11236 = stillIn ? 1 : 0;
    };
  };
  // Worked limits: the two 0xFFFFFFFF values sum to 0x1FFFFFFFE, all of the total, so the sum is
  // kept in 64 bits; a total of 0 meets not even a 0 % share; distances of 767 meet and 768 do
  // not, per axis, since (767, -767) meets though its straight-line length exceeds 768; moving the
  // wizard to x = -10 near target (0, 0) meets because positions wrap at 65536.
  const Case cases[] = {
      {"40 % of the mana", {0, 40, 0, 0}, castleWith(30, 10, 100), true},
      {"short of 41 %", {0, 41, 0, 0}, castleWith(30, 10, 100), false},
      {"no castle", {0, 1, 0, 0}, [](ObjectiveWorld& w) { w.manaTotal = 100; }, false},
      {"no mana in the level", {0, 0, 0, 0}, castleWith(30, 10, 0), false},
      {"sums past 32 bits",
       {0, 100, 0, 0},
       castleWith(0xFFFFFFFF, 0xFFFFFFFF, 0x1FFFFFFFEull),
       true},
      {"destroyed", {1, 1, 0, 0}, [](ObjectiveWorld& w) { w.Bind(1)->dword_0x8 = -1; }, true},
      {"still alive", {1, 1, 0, 0}, [](ObjectiveWorld& w) { w.Bind(1)->dword_0x8 = 0; }, false},
      {"unbound", {1, 1, 0, 0}, [](ObjectiveWorld&) {}, false},
      {"destroyed for good",
       {2, 1, 0, 0},
       [](ObjectiveWorld& w) { w.Bind(1)->dword_0x8 = -1; },
       true},
      {"destroyed but coming back",
       {2, 1, 0, 0},
       [](ObjectiveWorld& w) {
         // A thing marked destroyed but with byte_0x3D_61 set does not meet kind 2.
         Thing* t = w.Bind(1);
         t->dword_0x8 = -1;
         t->byte_0x3D_61 = 1;
       },
       false},
      {"wizard 2 out", {3, 3, 0, 0}, wizardOfColourTwo(false), true},
      {"wizard 2 still in", {3, 3, 0, 0}, wizardOfColourTwo(true), false},
      {"wizard never made", {3, 3, 0, 0}, [](ObjectiveWorld&) {}, false},
      {"brought within 767", {4, 1, 100, 100}, carried(-767, 1), true},
      {"brought to 768", {4, 1, 100, 100}, carried(768, 1), false},
      {"carried by someone else", {4, 1, 100, 100}, carried(0, 999), false},
      {"flown within 767", {5, 0, 101, 101}, moveWizard(256 + 767, 256 - 767), true},
      {"flown to 768 in y", {5, 0, 101, 101}, moveWizard(256, 256 + 768), false},
      {"flown to across the seam", {5, 0, 0, 0}, moveWizard(-100 * kCell - 10, -100 * kCell), true},
      {"collected",
       {6, 1, 0, 0},
       [](ObjectiveWorld& w) {
         // Puts the bound thing's index in entry 7 of the local wizard's list, which is enough for
         // kind 6.
         SetListEntry(ObjectiveWorld::Wizard(0), 7, static_cast<uint16_t>(ThingIndex(w.Bind(1))));
       },
       true},
      {"not collected", {6, 1, 0, 0}, [](ObjectiveWorld& w) { w.Bind(1); }, false},
      {"no creature of the kind", {7, 1, 0, 0}, [](ObjectiveWorld&) {}, true},
      {"a creature of the kind lives",
       {7, 1, 0, 0},
       [](ObjectiveWorld& w) {
         // The per-turn lists are rebuilt so the update sees the new creature.
         w.world.Spawn(5, 0, 8, {0, 0, 0});  // entry 1 is zero: kind 0
         RebuildPerTurnThingLists();
       },
       false},
      {"an unknown kind", {12, 1, 0, 0}, [](ObjectiveWorld&) {}, false},
  };
  // A new fixture per case resets the world; with one objective, meeting it also ends the level
  // and raises the announcement byte.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectiveWorld w({c.definition});
    c.setUp(w);
    UpdateObjectives();
    EXPECT_EQ(w.Met(), c.met);
    EXPECT_EQ(+StatusOf(0).IsLevelEnd_0, c.met ? 1 : 0);
    EXPECT_EQ(+D41A0_0.byte_0x36E02, c.met ? 1 : 0);
  }
}

// Objectives: reach cell (50, 50), then 30 % and 60 % mana shares; ObjectiveText_1 holds the index
// of the current objective.
TEST(UpdateObjectives, TheManaTargetShowsWhileTheCurrentShareIsPending) {
  ObjectiveWorld w({{5, 0, 50, 50}, {0, 30, 0, 0}, {0, 60, 0, 0}});
  UpdateObjectives();
  EXPECT_EQ(+D41A0_0.str_2FECE.word_0x2FED5, 0);  // the place is the current objective
  StatusOf(0).ObjectiveText_1 = 1;
  UpdateObjectives();
  EXPECT_EQ(+D41A0_0.str_2FECE.word_0x2FED5, 30);
  D41A0_0.str_2FECE.word_0x2FED5 = 0;
  StatusOf(0).ObjectiveText_1 = 2;
  // 40 of 100 meets the 30 % share but not the 60 % one.
  Thing* castle = w.world.Spawn(3, 2, 0, {0, 0, 0});
  castle->dword_0x90_144 = 40;
  ObjectiveWorld::Wizard(0).CastleEntityIndex_0x3A_58 = static_cast<uint16_t>(ThingIndex(castle));
  w.manaTotal = 100;
  UpdateObjectives();  // 30 % is met first in the pass, so the current 60 % does not show
  EXPECT_EQ(+D41A0_0.str_2FECE.word_0x2FED5, 0);
  EXPECT_EQ(+StatusOf(0).ObjectiveText_1, 0);  // the place is pending again first
  StatusOf(0).ObjectiveText_1 = 2;
  UpdateObjectives();
  EXPECT_EQ(+D41A0_0.str_2FECE.word_0x2FED5, 60);
  D41A0_0.str_2FECE.word_0x2FED5 = 9;
  UpdateObjectives();
  EXPECT_EQ(+D41A0_0.str_2FECE.word_0x2FED5, 9);  // a target already shown stays
  // 60 of 100 meets the current share, so its shown target is cleared.
  castle->dword_0x90_144 = 60;
  UpdateObjectives();
  EXPECT_EQ(+D41A0_0.str_2FECE.word_0x2FED5, 0);
}

TEST(UpdateObjectives, CurrentOnlyKindsAnnouncementsAndTheLevelEnd) {
  // 0: fly to cell (100, 100); 1: fly to (120, 120); 2: destroy entry 1.
  ObjectiveWorld w({{5, 0, 100, 100}, {5, 0, 120, 120}, {1, 1, 0, 0}});
  // Objective 2 must know its target before any update.
  Thing* target = w.Bind(1);
  // The wizard sits on objective 1's place while objective 0 is still current.
  w.wizard->array_0x4C_76 = {120 * kCell, 120 * kCell, 500};
  UpdateObjectives();
  EXPECT_FALSE(w.Met(1));  // at its place, but it is not the current objective
  EXPECT_EQ(+D41A0_0.byte_0x36E02, 0);
  w.wizard->array_0x4C_76 = {100 * kCell, 100 * kCell, 500};
  UpdateObjectives();
  EXPECT_TRUE(w.Met(0));
  EXPECT_EQ(+StatusOf(0).ObjectiveText_1, 1);
  EXPECT_EQ(+D41A0_0.byte_0x36E02, 1);
  // Cleared so each later check sees only announcements from that update.
  D41A0_0.byte_0x36E02 = 0;
  target->dword_0x8 = -1;  // a later objective alone completes: no announcement
  UpdateObjectives();
  EXPECT_TRUE(w.Met(2));
  EXPECT_EQ(+StatusOf(0).ObjectiveText_1, 1);
  EXPECT_EQ(+D41A0_0.byte_0x36E02, 0);
  EXPECT_EQ(+StatusOf(0).IsLevelEnd_0, 0);
  // Meeting the last pending objective ends the level, and being current it is announced.
  w.wizard->array_0x4C_76 = {120 * kCell, 120 * kCell, 500};
  UpdateObjectives();
  EXPECT_EQ(+StatusOf(0).IsLevelEnd_0, 1);
  EXPECT_EQ(+D41A0_0.byte_0x36E02, 1);
  D41A0_0.byte_0x36E02 = 0;
  D41A0_0.struct_0x3654C[0].str_3654D_byte1 |= kObjectiveOutsideEvent;
  UpdateObjectives();  // a finished player is not tested any more
  EXPECT_EQ(+D41A0_0.byte_0x36E02, 0);
  EXPECT_NE(D41A0_0.struct_0x3654C[0].str_3654D_byte1 & kObjectiveOutsideEvent, 0);
}

// Kind 12 is never met by a test of its own, so objective 1 can only be met by the outside event
// flag.
TEST(UpdateObjectives, CountdownAndOutsideEvents) {
  ObjectiveWorld w({{12, 0, 0, 0}, {12, 0, 0, 0}});
  // The countdown drops one per update: 2, then 1, then 0; the flagged objective is met on the
  // update after it reaches 0, and the flag is then cleared.
  StatusOf(0).ObjectiveDone_2 = 2;
  D41A0_0.struct_0x3654C[1].str_3654D_byte1 = kObjectiveOutsideEvent;
  UpdateObjectives();
  UpdateObjectives();
  EXPECT_FALSE(w.Met(1));
  EXPECT_EQ(+StatusOf(0).ObjectiveDone_2, 0);
  UpdateObjectives();
  EXPECT_TRUE(w.Met(1));
  EXPECT_EQ(+D41A0_0.struct_0x3654C[1].str_3654D_byte1, 0);
  EXPECT_EQ(+D41A0_0.byte_0x36E02, 0);  // the current objective, 0, was passed before
  EXPECT_EQ(+StatusOf(0).ObjectiveText_1, 0);
}

// No objectives in multiplayer still leaves the last-wizard objective, which slot 1 meets by being
// the only one in the game.
TEST(UpdateObjectives, MultiplayerTellsTheOthersWithACutText) {
  ThingWorld world;
  ScopedMultiplayer multiplayer;
  LoadLevel(NoObjectives());
  InitObjectives();
  D41A0_0.NumberOfPlayers_0xe = 3;
  D41A0_0.LevelIndex_0xc = 0;
  // A 60-character text, so the expectations show it is cut to 48 characters in the notification.
  const std::string longText(60, 'w');
  std::vector<int> asked;
  ScopedHook<const char*(int)> text(UiServices.gameText, [&](int index) {
    asked.push_back(index);
    return longText.c_str();
  });
  D41A0_0.array_0x2BDE[1].byte_0x006_2BE4_11236 = 1;  // only slot 1 is left
  UpdateObjectives();
  EXPECT_EQ(+StatusOf(0).IsLevelEnd_0, 0);
  EXPECT_EQ(+StatusOf(1).IsLevelEnd_0, 1);
  EXPECT_EQ(+StatusOf(2).IsLevelEnd_0, 0);
  EXPECT_EQ(asked, std::vector<int>{kAllObjectivesMetText});
  const PlayerRecord& one = D41A0_0.array_0x2BDE[1];
  EXPECT_EQ(std::string(one.CurrentNotificationText_0x01c_2BFA_11258), std::string(48, 'w'));
  EXPECT_EQ(+one.CurrentNotificationDuration_0x04d_2C2B_11307, 60);
  EXPECT_EQ(+one.word_0x04f_2C2D_11309, 4);
  EXPECT_EQ(+D41A0_0.byte_0x36E02, 0);
  // A count a save may hold: more than eight players are eight, none are none.
  for (int16_t players : {int16_t{0}, int16_t{-3}, int16_t{200}}) {
    D41A0_0.NumberOfPlayers_0xe = players;
    D41A0_0.stageIndex_0x36E01 = 250;
    UpdateObjectives();
  }
}

// A match of three, seen on the machine of player 0, whose player is out of it as player 2
// is: player 1 is the last wizard left and meets the match's objective. The others read it on
// player 1's message line in the demo's words, the language file's objective messages: "has
// met every task" when that was its last objective, "has met a task" when one more (a
// second one, as a save may hold) is still to meet. Entries 28 and 29, shown once, are level
// titles.
TEST(UpdateObjectives, InAMatchTheOthersReadTheDemosNoticeOnTheLinesOfThePlayerWhoMetIt) {
  struct Case {
    const char* name;
    bool secondObjective;
    int wantText;
  };
  std::map<int, std::string> demoTexts;
  for (int n = 0; n < LanguageFileWriter::kTexts; ++n) {
    demoTexts[n] = DemoText(n);
  }
  const LoadedTexts texts(demoTexts);
  // wantText is the demo text index each case expects on player 1's line.
  for (const Case& c : {Case{"the last objective met", false, 431},
                        Case{"an objective met, another to meet", true, 430}}) {
    SCOPED_TRACE(c.name);
    ThingWorld world;
    ScopedMultiplayer multiplayer;
    LoadLevel(NoObjectives());
    // Three players are placed in the world, slots 0 to 2.
    PlacePlayers(world, 3, false);
    InitObjectives();  // a match's one objective: be the last wizard left
    if (c.secondObjective) {
      // Appends a second objective by hand: the stage count grows and each placed slot gets stage
      // 1 pending, which InitObjectives did not set.
      Objective& reach = D41A0_0.struct_0x3654C[D41A0_0.stageIndex_0x36E01++];
      reach.str_3654C_byte0 = 5;  // reach a place, far from every wizard
      reach.str_3654E_axis = {0x8000, 0x8000};
      for (int slot = 0; slot < 3; ++slot) {
        StatusOf(slot).stage_0x3659F[1] = kObjectivePending;
      }
    }
    // Slots 0 and 2 leave the game, so slot 1 is the last wizard.
    D41A0_0.array_0x2BDE[0].byte_0x006_2BE4_11236 = 0;
    D41A0_0.array_0x2BDE[2].byte_0x006_2BE4_11236 = 0;
    UpdateObjectives();
    const PlayerRecord& met = D41A0_0.array_0x2BDE[1];
    EXPECT_EQ(met.CurrentNotificationText_0x01c_2BFA_11258, DemoText(c.wantText));
    EXPECT_EQ(+met.word_0x04f_2C2D_11309, 4);
    EXPECT_EQ(+StatusOf(1).IsLevelEnd_0, c.secondObjective ? 0 : 1);
    EXPECT_EQ(+D41A0_0.byte_0x36E02, 0) << "this machine's player met nothing";
  }
}

// Shape 10 leads to 11, 11 to 12, and 12 ends the chain; entry 4 names shape 10 and objective 0
// (kind 9) names entry 4.
TEST(UpdateObjectives, BuildingChainIsCheckedEverySixteenthTick) {
  // Shapes 10 -> 11 -> 12 make the chain; a building of shape 12 stands.
  SpriteSetWriter shapes;
  for (int s = 0; s < 14; ++s) {
    shapes.AddCoded(1, 1, {0, 0});
  }
  ScopedFootprintShapes installed(shapes);
  ScopedBuildingParams params(
      BuildingParamsWriter().Design(10, 1, 0, 11).Design(11, 1, 0, 12).Design(12, 1, 0, 0).Bytes());
  LevelRecordBuilder level = NoObjectives();
  level.Entry(4, 10, 45, 0, 0).EntryParams(4, 0, 0, 0, 10).Objective(0, 9, 4, 0, 0);
  ThingWorld world;
  LoadLevel(level);
  InitObjectives();
  // A class-10 thing of model 45, matching entry 4, standing as shape 12.
  Thing* building = world.Spawn(10, 45, 0, {0, 0, 0});
  building->byte_0x46_70 = 12;
  RebuildPerTurnThingLists();
  // TurnTick is global, so the test restores it at the end.
  const uint8_t savedTick = TurnTick;
  // Tick 16 is checked and the chain still stands; tick 17 is skipped even after the rebuild; tick
  // 32 checks again and finds the chain gone.
  TurnTick = 16;
  UpdateObjectives();
  EXPECT_EQ(+StatusOf(0).stage_0x3659F[0], kObjectivePending);
  building->byte_0x46_70 = 13;  // rebuilt as something off the chain
  TurnTick = 17;
  UpdateObjectives();
  EXPECT_EQ(+StatusOf(0).stage_0x3659F[0], kObjectivePending);
  TurnTick = 32;
  UpdateObjectives();
  EXPECT_EQ(+StatusOf(0).stage_0x3659F[0], kObjectiveMet);
  TurnTick = savedTick;
}

// --- The random event -----------------------------------------------------------------

// A seed whose next two steps give the window offsets `column` and `row` (not every pair is
// possible: the second offset's remainder by 4 follows from the first's).
uint32_t SeedFor(uint32_t column, uint32_t row) {
  // Each step is s * 9377 + 9439 modulo 2 to the 32; the search starts at 1 and stops if the seed
  // wraps back to 0.
  for (uint32_t seed = 1; seed != 0; ++seed) {
    const uint32_t s1 = seed * 9377 + 9439, s2 = s1 * 9377 + 9439;
    if (s1 % 20 == column && s2 % 20 == row) {
      return seed;
    }
  }
  // Returns 0 after recording a failure, so the calling case goes on with some seed.
  ADD_FAILURE() << "no seed for offsets " << column << ", " << row;
  return 0;
}

// A cave level of rock tiles with the local wizard at cell (100, 100) heading north: the window is
// columns 90..109, rows 80..99.
struct EventWorld {
  ThingWorld world{LevelKind::Cave};
  ScopedThingSprites sprites;
  Thing* wizard;
  // Slot 0 is made the only player, in the game, with this wizard as its thing.
  EventWorld() {
    world.FillTerrain(10, 0, 1);  // no terrain bits: the event's thing refuses cells with any
    wizard = world.Spawn(3, 0, 0, {100 * kCell, 100 * kCell, 700});
    D41A0_0.array_0x2BDE[0].playerIndex_0x00a_2BE4_11240 =
        static_cast<uint16_t>(ThingIndex(wizard));
    D41A0_0.array_0x2BDE[0].byte_0x006_2BE4_11236 = 1;
    D41A0_0.NumberOfPlayers_0xe = 1;
  }
  // The class-10 thing the event made, or null.
  Thing* Made() const {
    // Scans from index 1, the first index the tests use for things.
    for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
      if (ThingAt(index).type_0x3F_63 == 10) {
        return &ThingAt(index);
      }
    }
    return nullptr;
  }
};

// Every case makes the same event window from offsets 5 and 4 and varies only the water cells.
TEST(SpawnNearPlayerEvent, FindsTheFirstPlainWaterCellOfItsWindow) {
  // Without an enabled creation record for class 10, model 86, no case could find a thing.
  ASSERT_NE(CreationRecordOf(10, 86), nullptr);
  ASSERT_NE(CreationRecordOf(10, 86)->enabled, 0u);
  struct Case {
    const char* name;
    uint32_t column, row;
    std::vector<std::array<int, 3>> water;  // x, y, terrain bits
    int foundX, foundY;                     // -1: nothing made
  };
  // Offsets 5 and 4: the first row is 84, looked at in columns 95 and 106; later rows in
  // columns 90 and 101.
  const Case cases[] = {
      {"offset 0 of a later row", 5, 4, {{90, 85, 0}, {101, 86, 0}}, 90, 85},
      {"offset 11 of a later row", 5, 4, {{101, 85, 0}}, 101, 85},
      {"offset 5 of a later row is never looked at", 5, 4, {{95, 85, 0}}, -1, -1},
      {"offset 5 of the first row", 5, 4, {{95, 84, 0}, {90, 85, 0}}, 95, 84},
      {"offset 16 of the first row", 5, 4, {{106, 84, 0}}, 106, 84},
      {"offset 0 of the first row is never looked at", 5, 4, {{90, 84, 0}}, -1, -1},
      {"marked water is passed over", 5, 4, {{90, 85, 0x08}, {101, 85, 0}}, 101, 85},
      {"rows before the first are never looked at", 5, 4, {{90, 83, 0}}, -1, -1},
      {"the last row", 5, 4, {{101, 99, 0}}, 101, 99},
      {"past the last row", 5, 4, {{90, 100, 0}}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventWorld w;
    // Tile 0 makes a cell water; bits are OR-ed into the terrain plane of the 256-wide map.
    for (const auto& [x, y, bits] : c.water) {
      w.world.SetTile(x, y, 0);
      MapTerrainPlane[y * 256 + x] |= static_cast<uint8_t>(bits);
    }
    const uint32_t seed = SeedFor(c.column, c.row);
    D41A0_0.dword_0x8 = seed;
    SpawnNearPlayerEvent();
    // One run of the event steps the seed exactly twice.
    EXPECT_EQ(+D41A0_0.dword_0x8, (seed * 9377 + 9439) * 9377 + 9439);
    Thing* made = w.Made();
    if (c.foundX < 0) {
      EXPECT_EQ(made, nullptr);
    } else {
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->array_0x4C_76.x >> 8, c.foundX);
      EXPECT_EQ(made->array_0x4C_76.y >> 8, c.foundY);
    }
    // An empty string means the thing tables keep their invariants after the event.
    EXPECT_EQ(w.world.CheckInvariants(), "");
  }
}

// Turns 1, 7 and 9 leave the seed as it was; turn 16 is one on which the event runs.
TEST(SpawnNearPlayerEvent, WhenAndForWhomItRuns) {
  EventWorld w;
  w.world.SetTile(90, 85, 0);
  const uint32_t seed = SeedFor(5, 4);
  for (uint32_t turn : {1u, 7u, 9u}) {
    D41A0_0.array_0x2BDE[0].Turn_2BE0_11248 = turn;
    D41A0_0.dword_0x8 = seed;
    SpawnNearPlayerEvent();
    EXPECT_EQ(+D41A0_0.dword_0x8, seed) << turn;
  }
  D41A0_0.array_0x2BDE[0].Turn_2BE0_11248 = 16;
  D41A0_0.array_0x2BDE[0].byte_0x006_2BE4_11236 = 0;
  SpawnNearPlayerEvent();
  EXPECT_EQ(+D41A0_0.dword_0x8, seed);  // the slot is out of the game
  EXPECT_EQ(w.Made(), nullptr);
  {
    ScopedMultiplayer multiplayer;
    // With zero or negative players the seed steps once and nothing more happens.
    for (int16_t players : {int16_t{0}, int16_t{-1}}) {
      D41A0_0.NumberOfPlayers_0xe = players;
      D41A0_0.dword_0x8 = seed;
      SpawnNearPlayerEvent();
      EXPECT_EQ(+D41A0_0.dword_0x8, seed * 9377 + 9439);  // stepped, then stopped
    }
    // This call has no expectation: it must return with 300 players.
    D41A0_0.NumberOfPlayers_0xe = 300;  // eight at most
    SpawnNearPlayerEvent();
  }
  D41A0_0.array_0x2BDE[0].byte_0x006_2BE4_11236 = 1;
  D41A0_0.array_0x2BDE[0].playerIndex_0x00a_2BE4_11240 = 4000;  // a save's bad index
  SpawnNearPlayerEvent();
  EXPECT_EQ(w.Made(), nullptr);
}

// --- Many turns -------------------------------------------------------------------------

// A cave level with water cells, lit things, objectives and the local wizard flying a loop,
// run for `turns` turns of the frame's order: lights off, the turn (which runs the event),
// lights on, objectives.
uint64_t RunCaveLevel(int turns) {
  ThingWorld world(LevelKind::Cave);
  ScopedThingSprites sprites;
  RecordingProcedures procedures;
  // Fixed patterns fill every plane; tile 0 on every thirteenth cell gives the event its water.
  for (int cell = 0; cell < kMapCells; ++cell) {
    MapHeightPlane[cell] = static_cast<uint8_t>((cell * 7 + (cell >> 8) * 3) % 50);
    MapTilePlane[cell] = cell % 13 == 0 ? 0 : 1;
    MapShadePlane[cell] = static_cast<uint8_t>(cell % 61);
    MapLimitPlane[cell] = 250;
  }
  LevelRecordBuilder level = NoObjectives();
  level.Entry(3, 5, 4, 0, 0);
  // Objectives: reach cell (110, 100), destroy the thing bound to entry 3, and kind 7 on entry 3.
  level.Objective(0, 5, 0, 110, 100).Objective(1, 1, 3, 0, 0).Objective(2, 7, 3, 0, 0);
  LoadLevel(level);
  D41A0_0.str_2FECE.MapType = 2;
  D41A0_0.m_GameSettings.str_0x2196.m_wDynamicLighting = 1;
  // Fixed values for this run, so every run starts from the same state.
  D41A0_0.dword_0x36DF2 = 237587;
  D41A0_0.dword_0x8 = 4242;
  D41A0_0.NumberOfPlayers_0xe = 1;
  Thing* wizard = world.Spawn(3, 0, 0, {100 * kCell, 100 * kCell, 2000});
  PlayerRecord& local = D41A0_0.array_0x2BDE[0];
  local.playerIndex_0x00a_2BE4_11240 = static_cast<uint16_t>(ThingIndex(wizard));
  local.byte_0x006_2BE4_11236 = 1;
  InitObjectives();
  Thing* target = world.Spawn(5, 4, 32, {105 * kCell, 100 * kCell, 400});
  BindObjectiveTargets(EntryAt(3), target);
  // Thirty lit class-10 things with varying light values, spread over columns 90 to 119 and rows
  // 95 to 101.
  for (int i = 0; i < 30; ++i) {
    Thing* lit = world.Spawn(10, 0, 4,  // state 4 lives on
                             {static_cast<uint16_t>((90 + i) * kCell),
                              static_cast<uint16_t>((95 + i % 7) * kCell), 600});
    lit->dword_0x8 = 40 + i;
    AddDynamicLight(lit, static_cast<uint8_t>(80 + i), static_cast<uint8_t>(1 + i % 11),
                    static_cast<uint8_t>(i & 1));
  }
  for (int turn = 0; turn < turns; ++turn) {
    RemoveLightsFromShading();
    UpdateAllThings();
    // word_0x1C_28 changes every turn, so it differs across the run.
    wizard->word_0x1C_28 = static_cast<uint16_t>(turn * 13);
    // The wizard moves 40 units east for 100 turns, then west for 100: from x = 25600 it is within
    // 767 of cell 110's 28160 after 45 turns.
    MoveThingTo(wizard,
                {static_cast<uint16_t>(wizard->array_0x4C_76.x + (turn % 200 < 100 ? 40 : -40)),
                 wizard->array_0x4C_76.y, 2000});
    // Destroying the target at turn 300 lets objective 1 be met later in the run.
    if (turn == 300) {
      target->dword_0x8 = -1;
    }
    ++local.Turn_2BE0_11248;
    ApplyLightsToShading();
    UpdateObjectives();
  }
  EXPECT_EQ(world.CheckInvariants(), "");
  // The run did what it is for: places reached, a target destroyed, events made, lights on.
  EXPECT_EQ(+StatusOf(0).stage_0x3659F[0], kObjectiveMet);
  EXPECT_EQ(+StatusOf(0).stage_0x3659F[1], kObjectiveMet);
  int effects = 0;
  for (int index = 1; index < static_cast<int>(kThingCount); ++index) {
    effects += ThingAt(index).type_0x3F_63 == 10 ? 1 : 0;
  }
  EXPECT_GT(effects, 30);
  EXPECT_GT(+D41A0_0.word_0x36DFA, 0);
  // Digest of the level state, compared across runs by the caller.
  return LevelStateDigest();
}

// Two runs in one process must give the same digest, and it must match a fixed value.
TEST(WorldEffects, FiveHundredCaveTurnsAreTheSameEveryRun) {
  const uint64_t first = RunCaveLevel(500);
  EXPECT_EQ(RunCaveLevel(500), first);
  EXPECT_EQ(first, 2113551639145036313ull);  // the golden value of this level
}

}  // namespace
