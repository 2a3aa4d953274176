/*
 * Drives trigger things (class 11) through their update rows and checks what each kind of trigger
 * does when it fires. TriggerWorld prepares one waiting level entry under key 7, and a firing
 * trigger places it as a class-14, model-0 marker. Each Turn call rebuilds the per-turn lists,
 * runs the procedure chosen by the trigger's current state, and then advances its age byte, so
 * tests count calls to reach a given age. Each case builds a fresh TriggerWorld.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_wizards.h"
#include "tests/support/thing_world.h"

namespace {

// The trigger's word_0x1A_26 and the entry's DisId both hold this value, and that shared key is
// how a firing trigger finds what to place.
constexpr uint16_t kKey = 7;
// A cell's corner with fraction 0. For example, Corner(30) is 7680, the start of cell 30.
constexpr uint16_t Corner(int cell) { return static_cast<uint16_t>(cell * 256); }
bool Dead(const Thing* thing) { return (thing->struct_byte_0xc_12_15 & kThingDead) != 0; }

// A world with one level entry waiting for key 7: a plain marker (class 14, model 0).
struct TriggerWorld {
  // Slot 1 of the level entries is the entry under test. It is cleared first so no field left over
  // from an earlier case leaks into it.
  TriggerWorld() {
    world.FillTerrain(10, 1, 1);
    LevelThingEntry& entry = D41A0_0.str_2FECE.array_0x30311[1];
    entry = {};
    entry.type_0x30311 = 14;
    entry.axis2d_4 = {Corner(60), Corner(60)};
    entry.DisId = kKey;
  }
  // The area's half-size goes into the second and third words of array_0x52_82. With the default
  // of 2 that is 512, which the wizard's extent of 64 widens to 576.
  Thing* Trigger(uint8_t state, int16_t halfCells = 2) {
    Thing* trigger = world.Spawn(11, state, state, {Corner(30), Corner(30), 0});
    trigger->word_0x1A_26 = kKey;
    trigger->byte_0x3E_62 = 0;  // an area-test turn
    trigger->array_0x52_82 = {0, static_cast<uint16_t>(halfCells * 256),
                              static_cast<uint16_t>(halfCells * 256), 4096};
    return trigger;
  }
  // The wizard stands on row 30 at z 320, and x is free so cases can place it inside or outside
  // the area. Its extent of 64 adds to the trigger's half-size.
  Thing* Wizard(int slot, uint16_t x, uint8_t model = 0) {
    Thing* wizard = SpawnWizard(world, {.slot = slot, .model = model, .at = {x, Corner(30), 320}});
    wizard->array_0x52_82 = {0, 64, 64, 64};
    return wizard;
  }
  // Calls the trigger's procedure through its row, as the turn does.
  void Turn(Thing* trigger) {
    // Rebuilt on every call so that wizards or creatures moved or spawned between turns appear in
    // the lists the procedure reads.
    RebuildPerTurnThingLists();
    // The row is looked up by byte_0x45_69 at call time, because a procedure may change the state
    // between turns.
    CallThingProcedure(UpdateRecordOf(11, trigger->byte_0x45_69)->id, trigger);
    // The age is advanced after the call, so the first Turn runs at whatever age the test set.
    ++trigger->byte_0x3E_62;
  }
  // Counts every class-14, model-0 thing, which is what the waiting entry becomes once placed.
  int Placed() const {
    int count = 0;
    for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
      count += ThingAt(i).type_0x3F_63 == 14 && ThingAt(i).subtype_0x40_64 == 0;
    }
    return count;
  }
  // One-shot triggers clear the entry's type once they place it. A non-zero type means it can
  // still be placed.
  bool EntryWaits() const { return D41A0_0.str_2FECE.array_0x30311[1].type_0x30311 != 0; }
  ThingWorld world;
  ScopedThingSprites sprites;
};

TEST(AreaTriggers, NoticeAWizardInOrOutOfTheAreaOnTheirEighthTurns) {
  struct Case {
    const char* name;
    uint8_t state;
    uint16_t wizardX;
    uint8_t wizardModel;
    bool fires;
  };
  // The area reaches 512 + 64 from the trigger: 576 is the edge, not inside.
  const Case cases[] = {
      {"inside", 0, Corner(30) + 575, 0, true},
      {"on the edge is outside", 0, Corner(30) + 576, 0, false},
      {"a computer wizard is not seen", 0, Corner(30), 1, false},
      {"outside trigger, wizard outside", 1, Corner(30) + 576, 0, true},
      {"outside trigger, wizard inside", 1, Corner(30), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TriggerWorld triggers;
    Thing* trigger = triggers.Trigger(c.state);
    // Starting at age 1 means the seven turns run at ages 1 to 7, and the eighth runs at age 8,
    // the first area-test turn after 0.
    trigger->byte_0x3E_62 = 1;
    triggers.Wizard(0, c.wizardX, c.wizardModel);
    for (int turn = 0; turn < 7; ++turn) {
      triggers.Turn(trigger);
    }
    EXPECT_FALSE(Dead(trigger)) << "not before its age reaches 8";
    triggers.Turn(trigger);
    EXPECT_EQ(Dead(trigger), c.fires);
    EXPECT_EQ(triggers.Placed(), c.fires ? 1 : 0);
    EXPECT_EQ(triggers.EntryWaits(), !c.fires) << "one-shot triggers clear what they place";
    if (!c.fires) {
      EXPECT_EQ(+trigger->array_0x4C_76.z, 320) << "settled on the ground";
    }
  }
}

// The trigger starts at age 0, which is an area-test turn, so a wizard standing on the trigger
// makes it fire on the first call. Sound 41 is requested for the wizard's index with -1 only when
// the model (subtype_0x40_64) is above 3.
TEST(AreaTriggers, OnlyModelsAboveThreeSound41) {
  struct Case {
    uint8_t state, model;
    bool sounds;
  };
  const Case cases[] = {{0, 0, false}, {0, 3, false}, {0, 4, true}, {12, 12, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << +c.state << " model " << +c.model);
    TriggerWorld triggers;
    ScopedSoundRecording sounds;
    Thing* trigger = triggers.Trigger(c.state);
    trigger->subtype_0x40_64 = c.model;
    Thing* wizard = triggers.Wizard(0, Corner(30));
    triggers.Turn(trigger);
    EXPECT_TRUE(Dead(trigger));
    using Requests = std::vector<ScopedSoundRecording::Request>;
    const Requests expected =
        c.sounds ? Requests{{static_cast<uint16_t>(ThingIndex(wizard)), int16_t{-1}, int16_t{41}}}
                 : Requests{};
    EXPECT_EQ(sounds.Requests(), expected);
  }
}

// With one player only slot 0 is considered. The trigger fires at once and places the entry, but
// keeps both itself and the entry. Its countdown in dword_0x10_16 holds at 10 while the wizard
// stays inside and falls by one per turn once the wizard leaves.
TEST(RepeatTriggers, FireAgainOnlyAfterTenTurnsWithoutAPlayerInside) {
  TriggerWorld triggers;
  Thing* trigger = triggers.Trigger(2);
  D41A0_0.NumberOfPlayers_0xe = 1;
  Thing* wizard = triggers.Wizard(0, Corner(30));
  triggers.Turn(trigger);
  EXPECT_EQ(triggers.Placed(), 1);
  EXPECT_TRUE(triggers.EntryWaits()) << "re-arming triggers keep their entries";
  for (int turn = 0; turn < 20; ++turn) {
    triggers.Turn(trigger);  // the wizard stays: the countdown holds
  }
  EXPECT_EQ(+trigger->dword_0x10_16, 10u);
  // Cell 40 lies beyond the 576 reach from cell 30, so the wizard counts as outside.
  wizard->array_0x4C_76.x = Corner(40);
  for (int turn = 0; turn < 10; ++turn) {
    triggers.Turn(trigger);
  }
  EXPECT_EQ(+trigger->dword_0x10_16, 0u);
  wizard->array_0x4C_76.x = Corner(30);
  // Runs turns until the age is a multiple of 8, so the next call is an area-test turn with the
  // countdown already at 0.
  while (trigger->byte_0x3E_62 & 7) {
    triggers.Turn(trigger);
  }
  triggers.Turn(trigger);
  EXPECT_EQ(triggers.Placed(), 2);
  EXPECT_FALSE(Dead(trigger));
}

// States 12 and 31 each read a marker index from their own field (word_0x36DFE for 12,
// word_0x36DFC for 31). Firing clears bit 1 of that marker's flags, sets the wizard to state 12 or
// 11 with byte_0x46_70 zeroed, and places nothing.
TEST(LevelEndTriggers, SendTheWizardOnItsFlightAndShowTheMarker) {
  for (const uint8_t state : {12, 31}) {
    SCOPED_TRACE(static_cast<int>(state));
    TriggerWorld triggers;
    Thing* marker = triggers.world.Spawn(14, 3, 8, {Corner(50), Corner(50), 0});
    marker->struct_byte_0xc_12_15 |= 1;
    (state == 12 ? D41A0_0.word_0x36DFE : D41A0_0.word_0x36DFC) =
        static_cast<uint16_t>(ThingIndex(marker));
    Thing* trigger = triggers.Trigger(state);
    Thing* wizard = triggers.Wizard(0, Corner(30));
    wizard->byte_0x46_70 = 5;
    triggers.Turn(trigger);
    EXPECT_TRUE(Dead(trigger));
    EXPECT_EQ(+wizard->byte_0x45_69, state == 12 ? 12 : 11);
    EXPECT_EQ(+wizard->byte_0x46_70, 0);
    EXPECT_FALSE(marker->struct_byte_0xc_12_15 & 1);
    EXPECT_EQ(triggers.Placed(), 0) << "nothing is placed";
  }
}

TEST(LevelEndTriggers, FireWhenALivingWizardsPlayerHasEndedTheLevel) {
  struct Case {
    const char* name;
    uint8_t colour;
    bool ended;
    bool fires;
  };
  const Case cases[] = {{"ended", 1, true, true},
                        {"not ended", 1, false, false},
                        {"colour index 9 selects nothing", 9, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TriggerWorld triggers;
    Thing* trigger = triggers.Trigger(4);
    Thing* wizard = triggers.Wizard(1, Corner(90));
    RecordOf(wizard).playerColorIndex_0x38_56 = c.colour;
    // Every status entry gets the same flag, so the result does not depend on which player's entry
    // the trigger reads.
    for (auto& status : D41A0_0.struct_0x3659C) {
      status.substr_3659C.IsLevelEnd_0 = c.ended ? 1 : 0;
    }
    triggers.Turn(trigger);
    EXPECT_EQ(Dead(trigger), c.fires);
  }
}

// The trigger must survive sixteen turns and decide on the seventeenth. It fires with sound 41 and
// places the entry only when no creature of the kinds its state watches is present.
TEST(CreatureWaitTriggers, FireOnTheSeventeenthTurnWithoutTheirKinds) {
  struct Case {
    const char* name;
    uint8_t state;
    uint8_t livingKind;  // 255: none
    bool fires;
  };
  const Case cases[] = {
      {"kind 0 absent", 13, 255, true},           {"kind 0 living", 13, 0, false},
      {"kind 28 living", 44, 28, false},          {"kind 17 absent, 28 living", 33, 28, true},
      {"state 30 ignores kind 12", 30, 12, true}, {"state 30 sees kind 16", 30, 16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TriggerWorld triggers;
    ScopedSoundRecording sounds;
    Thing* trigger = triggers.Trigger(c.state);
    if (c.livingKind != 255) {
      // The creature is spawned far from the trigger at cell 80, so only its kind matters, not its
      // distance.
      Thing* creature = triggers.world.Spawn(5, c.livingKind, 0, {Corner(80), Corner(80), 0});
      // The cases treat a creature with this non-zero dword_0x8 as living.
      creature->dword_0x8 = 10;
    }
    for (int turn = 1; turn <= 16; ++turn) {
      triggers.Turn(trigger);
    }
    EXPECT_FALSE(Dead(trigger));
    triggers.Turn(trigger);
    EXPECT_EQ(Dead(trigger), c.fires);
    EXPECT_EQ(triggers.Placed(), c.fires ? 1 : 0);
    if (c.fires) {
      EXPECT_EQ(sounds.Sounds(), std::vector<int16_t>{41});
    }
  }
}

TEST(ObjectiveTriggers, FireWhenAPlayersObjectiveIsMet) {
  struct Case {
    const char* name;
    uint8_t objective;
    uint8_t count;
    bool fires;
  };
  const Case cases[] = {{"met", 2, 3, true},
                        {"at the count", 3, 3, false},
                        {"a count of 20 reads as 8", 9, 20, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TriggerWorld triggers;
    // State 32 compares the player's stage values, all set to 2 here, against the objective in
    // byte_0x46_70, using stageIndex_0x36E01 as the count. When it fires it sets ObjectiveDone_2
    // for player 0.
    Thing* trigger = triggers.Trigger(32);
    trigger->byte_0x46_70 = c.objective;
    D41A0_0.stageIndex_0x36E01 = c.count;
    for (auto& status : D41A0_0.struct_0x3659C) {
      std::fill(std::begin(status.substr_3659C.stage_0x3659F),
                std::end(status.substr_3659C.stage_0x3659F), 2);
    }
    triggers.Turn(trigger);
    EXPECT_EQ(Dead(trigger), c.fires);
    EXPECT_EQ(D41A0_0.struct_0x3659C[0].substr_3659C.ObjectiveDone_2, c.fires ? 1 : 0);
  }
}

// A trigger of key 0 would place the level start's entries again.
TEST(BadTriggerInput, KeyZeroFiresWithoutPlacingAndTwelvePlayersReadAsEight) {
  TriggerWorld triggers;
  // Both the entry and the trigger use key 0, so any placement would have to match on 0.
  D41A0_0.str_2FECE.array_0x30311[1].DisId = 0;
  Thing* trigger = triggers.Trigger(0);
  trigger->word_0x1A_26 = 0;
  triggers.Wizard(0, Corner(30));
  triggers.Turn(trigger);
  EXPECT_TRUE(Dead(trigger));
  EXPECT_EQ(triggers.Placed(), 0);
  EXPECT_TRUE(triggers.EntryWaits());

  // A repeat trigger with its countdown at 5 and a player count of 12. The count is read as 8, and
  // the countdown drops by one to 4 on this turn.
  Thing* repeat = triggers.Trigger(3);
  repeat->dword_0x10_16 = 5;
  D41A0_0.NumberOfPlayers_0xe = 12;
  triggers.Turn(repeat);
  EXPECT_EQ(+repeat->dword_0x10_16, 4u) << "no player's wizard is outside: the countdown drops";
}

}  // namespace
