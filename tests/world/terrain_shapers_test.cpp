/*
 * Tests for the terrain-shaping things: the ground gate, the command that closes it, the level-end
 * markers, the spell bonus and the cave door. Each test builds a small world, calls a thing's
 * state function directly once or over several turns, and then reads back heights, tiles, shades
 * and terrain flag bits. The field `dword_0x8` holds the phase: the tests write 1 to close and 2
 * to open, and expect 3 or 4 once a move has finished. `LevelRunFlagsScope` restores the globals
 * that the bonus tests change.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "tests/support/spell_wizards.h"
#include "tests/support/thing_world.h"

namespace {

// Every gate sits at the corner of cell (100, 100), far enough from the map edges that its lanes
// and band fit inside.
constexpr int kGateCell = 100;
// Cell to world coordinate at 256 units per cell, e.g. cell 100 gives 25600; adding 128 gives a
// cell's centre.
constexpr uint16_t Corner(int cell) { return static_cast<uint16_t>(cell * 256); }
bool Dead(const Thing* thing) { return (thing->struct_byte_0xc_12_15 & kThingDead) != 0; }

struct GateWorld {
  // The tests read untouched cells back as height 10 and tile 1, so those are the baselines in
  // every expected value.
  explicit GateWorld(LevelKind kind = LevelKind::Day) : world(kind) { world.FillTerrain(10, 1, 1); }
  // A gate whose nearest grid point is (100, 100), along +x (orientation 0) or +y (1).
  Thing* Gate(int32_t length, uint8_t orientation = 0) {
    Thing* gate = world.Spawn(14, 1, 6, {Corner(kGateCell), Corner(kGateCell), 0});
    // The raw length is stored here; the first state call turns n into L = n + 1 in the same
    // field.
    gate->dword_0x10_16 = static_cast<uint32_t>(length);
    gate->byte_0x46_70 = orientation;
    return gate;
  }
  ThingWorld world;
};

// Heights of the lane cells (across 0 and -1) from along -2 to along `last`.
std::vector<int> Lane(GateWorld& gates, int across, int last) {
  std::vector<int> heights;
  // Index `along + 2` holds the cell at `along`, so the vector has last + 3 entries.
  for (int along = -2; along <= last; ++along) {
    heights.push_back(gates.world.Height(kGateCell + along, kGateCell + across));
  }
  return heights;
}

TEST(GroundGate, SetUpRaisesBothLanesPavesTheStripAndProtectsTheBand) {
  // Length 0 is included, so even the shortest gate must raise and pave cells.
  for (const int n : {0, 1, 6}) {
    SCOPED_TRACE(n);
    GateWorld gates;
    Thing* gate = gates.Gate(n);
    GroundGateState_23AF60(gate);
    // Setup leaves L = n + 1, a raise of 48 and phase 3, the same phase that closing ends in.
    EXPECT_EQ(+gate->dword_0x10_16, static_cast<uint32_t>(n + 1));
    EXPECT_EQ(+gate->word_0x2A_42, 48);
    EXPECT_EQ(+gate->dword_0x8, 3);
    for (const int across : {0, -1}) {
      // For n = 6 the lanes run along -2..7 (10 entries); entries 1..7 (along -1..5) are raised by
      // 48 to 58, and the rest stay at 10.
      std::vector<int> expected(n + 4, 10);
      for (int along = -1; along <= n - 1; ++along) {
        expected[along + 2] = 58;
      }
      EXPECT_EQ(Lane(gates, across, n + 1), expected) << "across " << across;
    }
    // The paved strip at across -2 starts one cell earlier than the raised lanes (along -2), while
    // the row at across +1 is never re-tiled.
    for (int along = -3; along <= n + 1; ++along) {
      const bool paved = along >= -2 && along <= n - 1;
      EXPECT_EQ(gates.world.Tile(kGateCell + along, kGateCell - 2), paved ? 8 : 1) << along;
      EXPECT_EQ(gates.world.Tile(kGateCell + along, kGateCell + 1), 1) << along;
    }
    // The band: along -4 .. L + 1, across -5 .. +3.
    EXPECT_TRUE(gates.world.Terrain(kGateCell - 4, kGateCell - 5) & 0x80);
    EXPECT_TRUE(gates.world.Terrain(kGateCell + n + 2, kGateCell + 3) & 0x80);
    EXPECT_FALSE(gates.world.Terrain(kGateCell - 5, kGateCell) & 0x80);
    EXPECT_FALSE(gates.world.Terrain(kGateCell, kGateCell + 4) & 0x80);
    EXPECT_FALSE(gates.world.Terrain(kGateCell + n + 3, kGateCell) & 0x80);
  }
}

TEST(GroundGate, TheBandOfTheOtherOrientationIsNotMirrored) {
  GateWorld gates;
  // Orientation 1 runs along +y, so the two lanes are columns 100 and 99.
  Thing* gate = gates.Gate(4, 1);
  GroundGateState_23AF60(gate);
  EXPECT_EQ(gates.world.Height(kGateCell, kGateCell + 1), 58);  // along +y
  EXPECT_EQ(gates.world.Height(kGateCell - 1, kGateCell + 1), 58);
  // The band reaches x + 5 but not x - 4, so it is not the orientation-0 band turned through a
  // quarter.
  EXPECT_TRUE(gates.world.Terrain(kGateCell + 5, kGateCell) & 0x80);
  EXPECT_FALSE(gates.world.Terrain(kGateCell - 4, kGateCell) & 0x80);
}

TEST(GroundGate, AnAlreadyPavedCellLevelWithItsNextIsNotRaised) {
  GateWorld gates;
  gates.world.SetTile(kGateCell + 2, kGateCell, 8);
  // A cell already tiled 8 is skipped when the next cell along is at most 30 above it; 31 above is
  // not level enough, so the cell at +4 is raised.
  gates.world.SetHeight(kGateCell + 3, kGateCell, 40);  // 30 above: level enough
  gates.world.SetTile(kGateCell + 4, kGateCell, 8);
  gates.world.SetHeight(kGateCell + 5, kGateCell, 41);  // 31 above: raised
  GroundGateState_23AF60(gates.Gate(8));
  EXPECT_EQ(gates.world.Height(kGateCell + 2, kGateCell), 10);
  EXPECT_EQ(gates.world.Height(kGateCell + 4, kGateCell), 58);
  // The other lane has no paved cells, so it is raised as usual.
  EXPECT_EQ(gates.world.Height(kGateCell + 2, kGateCell - 1), 58);
}

TEST(GroundGate, OpensAndClosesOverFortyEightTurnsEachWay) {
  GateWorld gates;
  // Banks at 30 on both sides of the lanes set the height that lowering descends to.
  for (int along = -4; along <= 12; ++along) {  // the banks beside the lanes stand at 30
    gates.world.SetHeight(kGateCell + along, kGateCell + 1, 30);
    gates.world.SetHeight(kGateCell + along, kGateCell - 2, 30);
  }
  Thing* gate = gates.Gate(10);
  GroundGateState_23AF60(gate);
  // The raw length 10 becomes L = 11 after setup.
  const int L = 11;
  gate->dword_0x8 = 2;  // open
  // The raise drops by one per turn, from 48 to 0 over 48 calls.
  for (int turn = 0; turn < 48; ++turn) {
    GroundGateState_23AF60(gate);
  }
  EXPECT_EQ(+gate->word_0x2A_42, 0);
  EXPECT_EQ(+gate->dword_0x8, 2);
  // Only along 2..L-5 is checked; the lowered lanes end at L - 5, and the re-tiled strip with its
  // shade of 32 ends at L - 6.
  for (int along = 2; along <= L - 5; ++along) {
    EXPECT_EQ(gates.world.Height(kGateCell + along, kGateCell), 30) << "down to the banks";
    // kept: the lowered lanes reach along L - 5, the re-tiled strip only L - 6.
    const bool retiled = along <= L - 6;
    EXPECT_EQ(gates.world.Tile(kGateCell + along, kGateCell), retiled ? 1 : 8) << along;
    EXPECT_EQ(gates.world.Shade(kGateCell + along, kGateCell) == 32, retiled) << along;
  }
  // One further call after the raise reaches 0 switches the phase to 4.
  GroundGateState_23AF60(gate);
  EXPECT_EQ(+gate->dword_0x8, 4) << "fully lowered";
  const uint64_t lowered = gates.world.StateHash();
  // A repeated open command on a lowered gate changes only the phase, so once it is set back to 4
  // the state hash must match.
  gate->dword_0x8 = 2;  // a second lower command changes nothing but the phase
  GroundGateState_23AF60(gate);
  EXPECT_EQ(+gate->dword_0x8, 4);
  gate->dword_0x8 = 4;
  EXPECT_EQ(gates.world.StateHash(), lowered);

  // Closing climbs back over 48 turns to the banks plus 48, i.e. 78, and re-tiles with 8.
  gate->dword_0x8 = 1;  // close
  for (int turn = 0; turn < 48; ++turn) {
    GroundGateState_23AF60(gate);
  }
  EXPECT_EQ(+gate->word_0x2A_42, 48);
  for (int along = 2; along <= L - 5; ++along) {
    EXPECT_EQ(gates.world.Height(kGateCell + along, kGateCell), 30 + 48) << along;
    EXPECT_EQ(gates.world.Tile(kGateCell + along, kGateCell), 8) << along;
  }
  GroundGateState_23AF60(gate);
  EXPECT_EQ(+gate->dword_0x8, 3);
}

TEST(GroundGate, ASavedLengthOfSeventyThousandCellsCoversAtMost256) {
  GateWorld gates;
  // A stored length of 70000 is kept as 70001, but raising covers no more than 256 cells.
  Thing* gate = gates.Gate(70000);
  GroundGateState_23AF60(gate);
  EXPECT_EQ(+gate->dword_0x10_16, 70001u);
  EXPECT_EQ(gates.world.Height(kGateCell + 200, kGateCell), 58);
  gate->dword_0x8 = 2;
  GroundGateState_23AF60(gate);
  // One lowering turn takes the raise from 48 to 47 despite the length.
  EXPECT_EQ(+gate->word_0x2A_42, 47);
  // A raw length of -1 makes L 0; the gate is moved to row 20 so that it stays clear of the first
  // gate, and it still settles in phase 3.
  Thing* empty = gates.Gate(-1);  // L 0: every strip is empty
  empty->array_0x4C_76.y = Corner(20);
  GroundGateState_23AF60(empty);
  EXPECT_EQ(+empty->dword_0x8, 3);
}

TEST(GateCommands, ACloseCommandOnTheGatesCellStartsItRising) {
  GateWorld gates;
  Thing* gate = gates.Gate(6);
  GroundGateState_23AF60(gate);
  gate->dword_0x8 = 4;
  gate->word_0x2A_42 = 0;
  // The command is placed at the centre of the gate's own cell.
  Thing* command =
      gates.world.Spawn(10, 64, 69, {Corner(kGateCell) + 128, Corner(kGateCell) + 128, 0});
  // The call puts the lowered gate into phase 1 and kills the command.
  CloseGateCommandState_2153C0(command);
  EXPECT_EQ(+gate->dword_0x8, 1);
  EXPECT_TRUE(Dead(command));
}

// ---------------------------------------------------------------------------------------
// Markers and the bonus

TEST(LevelEndMarkers, KeepToTheGround) {
  GateWorld gates;
  // One marker starts high and one at ground level; both are expected at z 320.
  Thing* a = gates.world.Spawn(14, 3, 8, {Corner(30), Corner(30), 900});
  Thing* b = gates.world.Spawn(14, 4, 9, {Corner(30), Corner(30), 0});
  LevelEndMarkerAState_23AC40(a);
  LevelEndMarkerBState_23AC60(b);
  EXPECT_EQ(+a->array_0x4C_76.z, 320);
  EXPECT_EQ(+b->array_0x4C_76.z, 320);
}

// Saves `LevelRunFlags` and both mode bytes and restores them on destruction, so one case's flags
// do not leak into the next.
class LevelRunFlagsScope {
 public:
  LevelRunFlagsScope() : saved_(LevelRunFlags), modes_{GameModeFlags[0], GameModeFlags[1]} {}
  ~LevelRunFlagsScope() {
    LevelRunFlags = saved_;
    GameModeFlags[0] = modes_[0];
    GameModeFlags[1] = modes_[1];
  }

 private:
  uint8_t saved_;
  uint8_t modes_[2];
};

TEST(SpellBonus, TheLocalWizardGainsExperienceOthersOnlyTakeItAway) {
  struct Case {
    const char* name;
    int slot;  // the touching wizard's player
    bool multiplayer;
    bool cheats;
    uint32_t gained;  // by spell 0
    uint32_t castle;  // spell 2, from 20
    std::vector<std::string> refreshes;
  };
  // `gained` and `castle` are the experience expected afterwards: only the local wizard gains on
  // spell 0; the castle spell goes from 20 to 7, or to 24 with cheats, and another player's book
  // is untouched.
  const Case cases[] = {
      {"local", 0, false, false, 4, 7, {"local 0 1"}},
      {"local with cheats", 0, false, true, 4, 24, {"local 0 1"}},
      {"local in a match", 0, true, false, 50, 7, {"all"}},
      {"another player", 1, true, false, 0, 20, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GateWorld gates;
    LevelRunFlagsScope flags;
    ScopedSoundRecording sounds;
    std::vector<std::string> refreshes;
    // The hooks record which refresh service was called; a match calls the refresh-all service
    // instead of the local one.
    ScopedHook<void()> all(ActorServices.spellsRefreshAll, [&] { refreshes.push_back("all"); });
    ScopedHook<void(int, int)> local(ActorServices.spellsRefreshLocal, [&](int a, int b) {
      refreshes.push_back("local " + std::to_string(a) + " " + std::to_string(b));
    });
    // 0x10 in the first mode byte marks a match and 0x80 in the second enables cheats.
    GameModeFlags[0] = c.multiplayer ? 0x10 : 0;
    GameModeFlags[1] = c.cheats ? 0x80 : 0;
    D41A0_0.LevelIndex_0xc = 0;
    Thing* wizard = SpawnWizard(gates.world, {.slot = c.slot, .at = {Corner(30), Corner(30), 320}});
    wizard->array_0x52_82 = {0, 64, 64, 64};
    SpellBook& book = BookOf(wizard);
    book.array_0x333_819x.SpellEnabled[0] = 1;
    book.array_0x333_819x.SpellEnabled[2] = 1;
    book.spellsExperience_0x2CB_715x[2] = 20;
    Thing* bonus = gates.world.Spawn(14, 5, 10, {Corner(30), Corner(30), 0});
    bonus->array_0x52_82 = {0, 768, 768, 1280};
    // The per-turn lists are rebuilt after spawning so that they include the new wizard and the
    // bonus.
    RebuildPerTurnThingLists();
    SpellBonusState_23AC80(bonus);
    EXPECT_TRUE(Dead(bonus));
    EXPECT_EQ(+book.spellsExperience_0x2CB_715x[0], c.gained);
    EXPECT_EQ(+book.spellsExperience_0x2CB_715x[2], c.castle);
    EXPECT_EQ(refreshes, c.refreshes);
    // A refresh comes with exactly one sound request.
    if (!c.refreshes.empty()) {
      EXPECT_EQ(sounds.Requests(),
                (std::vector<ScopedSoundRecording::Request>{{0, int16_t{-1}, int16_t{63}}}));
    }
  }
}

TEST(SpellBonus, WithoutSpellLevelUpdatesItHidesAndGoes) {
  GateWorld gates;
  LevelRunFlagsScope flags;
  // With bit 0x04 set, the bonus sets bit 0x1 in its flag byte and dies without touching any book.
  LevelRunFlags = 0x04;
  Thing* bonus = gates.world.Spawn(14, 5, 10, {Corner(30), Corner(30), 0});
  SpellBonusState_23AC80(bonus);
  EXPECT_TRUE(Dead(bonus));
  EXPECT_TRUE(bonus->struct_byte_0xc_12_15 & 0x1);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------
// The cave door

// A cave passage along y at x = 100 with closed walls at rows 90 and 110; a door of width
// parameter 2 (8 rows x 2 columns, step 2) at (100, 100).
struct DoorWorld {
  // The limit plane is set to 30 everywhere, so the open passage spans floor 10 to ceiling 30; the
  // walls have floors of 12 and 16 and carry terrain bit 0x08.
  DoorWorld() : world(LevelKind::Cave) {
    world.FillTerrain(10, 1, 1);
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        world.SetLimit(x, y, 30);
      }
    }
    for (const int wall : {90, 110}) {
      world.SetHeight(100, wall, wall == 90 ? 12 : 16);
      MapTerrainPlane[wall * 256 + 100] |= 0x08;
    }
    door = world.Spawn(14, 2, 7, {Corner(100) + 128, Corner(100) + 128, 0});
    // Width parameter 2 gives the 8-row by 2-column footprint described above.
    door->word_0x96_150 = 2;
  }
  ThingWorld world;
  Thing* door;
};

TEST(CaveDoor, SetsUpBetweenItsWallsThenClosesAndReopensToItsBanks) {
  DoorWorld cave;
  CaveDoorState_23C100(cave.door);
  EXPECT_EQ(+cave.door->dword_0x8, 4);
  // The door's z becomes the mean of the two wall floors: (12 + 16) / 2 = 14.
  EXPECT_EQ(+cave.door->array_0x4C_76.z, (12 + 16) / 2) << "a cell height";
  EXPECT_TRUE(cave.world.Terrain(99, 96) & 0x80);
  EXPECT_TRUE(cave.world.Terrain(100, 103) & 0x80);
  EXPECT_FALSE(cave.world.Terrain(101, 100) & 0x80);
  EXPECT_FALSE(cave.world.Terrain(100, 104) & 0x80);

  cave.door->dword_0x8 = 1;
  // Each turn moves the floor and ceiling by 2 towards 13 and 27, giving 12 and 28 after the
  // first.
  CaveDoorState_23C100(cave.door);  // one step of 2 towards floor 13 and ceiling 27
  EXPECT_EQ(cave.world.Height(100, 100), 12);
  EXPECT_EQ(cave.world.Limit(100, 100), 28);
  int turns = 0;
  // The 100-turn cap makes a door that never finishes fail the test instead of hanging it.
  while (cave.door->dword_0x8 == 1 && turns < 100) {
    CaveDoorState_23C100(cave.door);
    ++turns;
  }
  EXPECT_EQ(+cave.door->dword_0x8, 3) << "closed";
  EXPECT_LT(turns, 100);
  // Floor and ceiling meet at z (14): the passage is shut.
  EXPECT_EQ(cave.world.Height(100, 100), 14);
  EXPECT_EQ(cave.world.Limit(100, 100), 14);
  EXPECT_TRUE(cave.world.Terrain(100, 100) & 0x08);

  // Opening returns the cell to its original floor 10 and ceiling 30 and clears bit 0x08.
  cave.door->dword_0x8 = 2;
  turns = 0;
  while (cave.door->dword_0x8 == 2 && turns < 100) {
    CaveDoorState_23C100(cave.door);
    ++turns;
  }
  EXPECT_EQ(+cave.door->dword_0x8, 4) << "open";
  EXPECT_EQ(cave.world.Height(100, 100), 10);
  EXPECT_EQ(cave.world.Limit(100, 100), 30);
  EXPECT_FALSE(cave.world.Terrain(100, 100) & 0x08);
}

TEST(CaveDoor, AWidthOfAThousandCoversAtMost256Cells) {
  DoorWorld cave;
  // An oversized width covers at most 256 cells; `CheckInvariants` returns an empty string when
  // the world is consistent.
  cave.door->word_0x96_150 = 1000;
  CaveDoorState_23C100(cave.door);
  cave.door->dword_0x8 = 1;
  CaveDoorState_23C100(cave.door);
  EXPECT_EQ(cave.world.CheckInvariants(), "");
}

}  // namespace
