/*
 * Tests the volcano effect and the things that follow from it (vent, lava ball, lava walker,
 * sinking pit, debris). Each case builds a fresh EffectWorld, places effects with Effect, sets
 * fields and D41A0_0 flags by hand, and steps them with Turn or TurnsUntilDead. It then checks the
 * height, shade, limit and terrain planes, the live things counted by class and model, and the
 * sound and experience logs. Volcanoes all sit on grid point kC and differ only by the size
 * written to dword_0x4 and the life given to Effect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_table.h"
#include "tests/world/terrain_effects_fixture.h"

namespace {

using namespace terrain_effects_fixture;

// Expected cells below are computed from this point, so moving the volcano means changing only
// this value.
constexpr int kC = 100;  // the volcano's grid point

// A size-s volcano's whole life: start, rising, crater.
Thing* RaiseVolcano(EffectWorld& w, int32_t size, int32_t life = 32) {
  // The life argument is what later appears in dword_0x8 and counts the volcano's turns down.
  Thing* volcano = w.Effect(9, 9, kC, kC, life);
  volcano->dword_0x4 = size;
  // Allows up to 100 turns, which leaves room for the default life of 32.
  TurnsUntilDead(volcano, 100);
  return volcano;
}

TEST(Volcano, RisesOnItsSquareOnlyAndLeavesACraterAndAVent) {
  EffectWorld w;
  Thing* volcano = RaiseVolcano(w, 11);
  EXPECT_TRUE(Dead(volcano));
  // The size is kept scaled by 256: 11 gives 2816.
  EXPECT_EQ(+volcano->array_0x52_82.pitch, 11 * 256);
  EXPECT_EQ(+volcano->word_0x2C_44, 122);  // 2s + 100
  int changedOutside = 0, highest = 0;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const int height = MapHeightPlane[Cell(x, y)];
      // The box is half open, [kC - 11, kC + 11), 22 cells a side, so column kC + 11 already
      // counts as outside.
      const bool inside = x >= kC - 11 && x < kC + 11 && y >= kC - 11 && y < kC + 11;
      changedOutside += !inside && height != kGround;
      highest = std::max(highest, height);
    }
  }
  EXPECT_EQ(changedOutside, 0);
  EXPECT_EQ(highest, kGround + 122 - 24);  // capped at the crater's rim
  // These four cells share the corner at kC and form the crater floor, 16 below the rim.
  for (const auto& [x, y] : {std::pair{kC - 1, kC - 1}, {kC, kC - 1}, {kC - 1, kC}, {kC, kC}}) {
    // 122 - 24 - 16 puts the floor 82 above the flat ground.
    EXPECT_EQ(+MapHeightPlane[Cell(x, y)], kGround + 122 - 24 - 16);
    EXPECT_EQ(+MapShadePlane[Cell(x, y)], 63);
  }
  // Corner distance R - 1 keeps the ground; half way up the flank it rose.
  EXPECT_EQ(+MapHeightPlane[Cell(kC - 11, kC)], kGround);
  EXPECT_GT(MapHeightPlane[Cell(kC - 5, kC)], kGround + 40);
  // The vent is a class 10, model 18 thing, and exactly one must be left once the volcano dies.
  const std::vector<Thing*> vents = LiveThings(10, 18);
  ASSERT_EQ(vents.size(), 1u);
  EXPECT_EQ(+vents[0]->word_0x1A_26, kOwner);
  // CheckInvariants returns an empty string only when the world's tables agree.
  EXPECT_EQ(w.world.CheckInvariants(), "");
}

TEST(Volcano, TheGuardiansVolcanoMakesAFountainHurtsNobodyAndRumbles) {
  EffectWorld w;
  // Setting this flag before the volcano starts selects the guardian's path, which leaves no vent
  // and awards no experience.
  D41A0_0.byte_0x36E03 = 1;
  RaiseVolcano(w, 5);
  EXPECT_TRUE(LiveThings(10, 18).empty());
  EXPECT_TRUE(w.experience.empty());
  const std::vector<int16_t> sounds = w.sounds.Sounds();

  // Only presence is checked: sound 63 must occur at least once, in any order among the others.
  EXPECT_NE(std::count(sounds.begin(), sounds.end(), 63), 0);
}

TEST(Volcano, ASizePastTheBoxsRangeChangesOnlyTheCraterCells) {
  // 129 and -1 both fall outside the box's range, so only the four crater cells may differ from
  // kGround.
  for (const int32_t size : {129, -1}) {
    SCOPED_TRACE(size);
    EffectWorld w;
    RaiseVolcano(w, size);
    int changed = 0;
    // 65536 is the whole 256 by 256 map.
    for (int cell = 0; cell < 65536; ++cell) {
      changed += MapHeightPlane[cell] != kGround;
    }
    EXPECT_EQ(changed, 4);
  }
}

TEST(Volcano, CaveVolcanoLiftsTheCeilingAndMarksTheWholeSquare) {
  EffectWorld w(LevelKind::Cave);
  // The ceiling is set low so the rising ground is sure to reach it on part of the square.
  std::fill(MapLimitPlane, MapLimitPlane + 65536, 30);
  RaiseVolcano(w, 5);
  for (int x = kC - 5; x < kC + 5; ++x) {
    const int cell = Cell(x, kC - 5);
    // Along the square's top row, terrain bit 8 must be set exactly where the height reached the
    // ceiling.
    EXPECT_EQ((MapTerrainPlane[cell] & 8) != 0, MapHeightPlane[cell] >= MapLimitPlane[cell]) << x;
  }
  EXPECT_GT(MapLimitPlane[Cell(kC - 2, kC)], 30);
}

// The vent is made on the rising turn that leaves the volcano 3 life: a volcano that starts
// with 3 rises from 2 and never makes one.
TEST(Volcano, TheVentComesOnTheTurnTheLifeFallsToThree) {
  struct Case {
    int32_t life;
    int ventTurn;  // 0: none
  } cases[] = {{32, 30}, {10, 8}, {4, 2}, {3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.life);
    EffectWorld w;
    Thing* volcano = w.Effect(9, 9, kC, kC, c.life);
    volcano->dword_0x4 = 5;
    int ventTurn = 0;
    // The 40-turn cap is above the largest life tested, so a volcano that never dies fails the
    // Dead check.
    for (int turn = 1; turn <= 40 && !Dead(volcano); ++turn) {
      Turn(volcano);
      if (ventTurn == 0 && !LiveThings(10, 18).empty()) {
        ventTurn = turn;
        // This confirms the vent appeared on the turn that left the life at exactly 3.
        EXPECT_EQ(+volcano->dword_0x8, 3);
      }
    }
    EXPECT_TRUE(Dead(volcano));
    EXPECT_EQ(ventTurn, c.ventTurn);
  }
}

// On its first rising turn with 1 life left, a volcano on flat ground of height g lifts its
// middle cell to g + 110 and the cave ceiling over it to that plus 64, but never past 254,
// and never lowers a ceiling already higher.
TEST(Volcano, CaveCeilingRisesSixtyFourOverTheGroundUpTo254) {
  struct Case {
    const char* name;
    uint8_t ground;
    uint8_t ceiling;
    int ceilingAfter;
  } cases[] = {
      {"ground to 189: 253", 79, 100, 253},
      {"ground to 190: 254", 80, 100, 254},
      {"ground to 191: held at 254", 81, 100, 254},
      {"ground to 255: held at 254", 150, 100, 254},
      {"a ceiling at 255 over ground to 210 stays", 100, 255, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectWorld w(LevelKind::Cave);
    w.world.FillTerrain(c.ground, 1, 1);
    std::fill(MapLimitPlane, MapLimitPlane + 65536, c.ceiling);
    // Life 2 makes the second Turn the rising turn with 1 life left.
    Thing* volcano = w.Effect(9, 9, kC, kC, 2);
    volcano->dword_0x4 = 5;
    Turn(volcano);  // start
    Turn(volcano);  // rise with 1 life left: the whole way at once
    // The height is clamped at 255: ground 150 plus 110 would be 260.
    EXPECT_EQ(+MapHeightPlane[Cell(kC, kC)], std::min(c.ground + 110, 255));
    // Traced: ground 79 rises to 189, plus 64 is 253; ground 80 gives 254; ground 81 would give
    // 255 and is held at 254.
    EXPECT_EQ(+MapLimitPlane[Cell(kC, kC)], c.ceilingAfter);
  }
}

// --- The vent ---------------------------------------------------------------------------

struct VentCase {
  const char* name;
  // The vent's counter in dword_0x10_16 before the turn; turnAfter is its value afterwards.
  int32_t turn;
  uint16_t erupting;  // word_0x31 before
  bool groundMoved;
  int32_t turnAfter;
  // Number of class 10, model 16 things alive after the turn.
  int balls;
  bool dies;
};

TEST(EruptingVent, ErruptsTakesOverWaitsAndEnds) {
  // The seed in word_0x14_20 decides the vent's roll: roll5 makes it succeed, miss5 makes it fail.
  const uint16_t roll5 = SeedGiving(5, 0), miss5 = SeedGiving(5, 1);
  const VentCase cases[] = {
      {"t 0 erupts", 0, 0, false, 1, 1, false},
      {"t 16 only counts", 16, 0, false, 17, 0, false},
      {"t 200 only counts", 200, 0, false, 201, 0, false},
      {"t 2501 with another vent erupting counts", 2501, 9, false, 2502, 0, false},
      {"ground moved under an eruption", 0, 0, true, 0, 0, true},
      {"t 127 erupts and ends", 127, 0, false, 128, 1, true},
  };
  for (const VentCase& c : cases) {
    SCOPED_TRACE(c.name);
    EffectWorld w;
    Thing* vent = w.Effect(18, 18, 50, 50, 10);
    // A z of kGround * 32 matches the flat ground; 999 does not, which counts as the ground having
    // moved.
    vent->array_0x4C_76.z = c.groundMoved ? 999 : kGround * 32;
    vent->dword_0x10_16 = static_cast<uint32_t>(c.turn);
    vent->word_0x14_20 = roll5;
    // word_0x31 holds the index of the vent now erupting; 0 means none, and 9 stands for some
    // other thing.
    D41A0_0.word_0x31 = c.erupting;
    Turn(vent);
    EXPECT_EQ(static_cast<int32_t>(vent->dword_0x10_16), c.turnAfter);
    EXPECT_EQ(LiveThings(10, 16).size(), static_cast<size_t>(c.balls));
    EXPECT_EQ(Dead(vent), c.dies);
    if (c.dies) {
      // A vent that dies clears word_0x31 so no later vent finds it still marked as erupting.
      EXPECT_EQ(+D41A0_0.word_0x31, 0);
    }
  }
  // A failed roll leaves the counter.
  EffectWorld w;
  Thing* vent = w.Effect(18, 18, 50, 50, 10);
  vent->array_0x4C_76.z = kGround * 32;
  vent->dword_0x10_16 = 5;
  vent->word_0x14_20 = miss5;
  Turn(vent);
  // The counter stays at 5 because the roll failed.
  EXPECT_EQ(+vent->dword_0x10_16, 5u);
}

TEST(EruptingVent, ANewEruptionTakesOverFromTheVentBefore) {
  EffectWorld w;
  Thing* older = w.Effect(18, 18, 40, 40, 10);
  Thing* oldBurst = w.Effect(19, 19, 40, 40, 10);
  Thing* vent = w.Effect(18, 18, 50, 50, 10);
  vent->array_0x4C_76.z = kGround * 32;
  // word_0x31 and word_0x33 name the older vent and its burst, which the new vent must replace.
  D41A0_0.word_0x31 = static_cast<uint16_t>(ThingIndex(older));
  D41A0_0.word_0x33 = static_cast<uint16_t>(ThingIndex(oldBurst));
  Turn(vent);
  // The older vent's counter is pushed to 250 when it loses the eruption.
  EXPECT_EQ(+older->dword_0x10_16, 250u);
  EXPECT_TRUE(Dead(oldBurst));
  EXPECT_EQ(+D41A0_0.word_0x31, ThingIndex(vent));
  const std::vector<Thing*> bursts = LiveThings(10, 19);
  ASSERT_EQ(bursts.size(), 1u);
  // word_0x33 now names the single new burst.
  EXPECT_EQ(+D41A0_0.word_0x33, ThingIndex(bursts[0]));
  EXPECT_EQ(LiveThings(9).size(), 1u);  // the fire-ring missile
  // The new vent sets 0x500 in word_0x1C_28 when it takes over.
  EXPECT_EQ(+vent->word_0x1C_28, 0x500u);
}

// --- Lava ball, walker, trail, pit, debris ----------------------------------------------

TEST(LavaBall, LandsInWaterWithOneSplashOrOnLandWithAFireUnlessOneBurnsNear) {
  struct Case {
    const char* name;
    uint8_t tile;
    bool fireNear;
    size_t fires;
    size_t splashes;
  } cases[] = {
      {"water", 0, false, 0, 1},
      {"land", 1, false, 1, 0},
      {"land with a fire at 100", 1, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EffectWorld w;
    w.world.SetTile(60, 60, c.tile);
    if (c.fireNear) {
      Thing* fire = w.Effect(6, 4, 60, 60, 100);
      // The fire sits 100 units north of where the ball lands.
      fire->array_0x4C_76 = {At(60, 100 + 16), At(60, 16), kGround * 32};
    }
    Thing* ball = w.Effect(16, 16, 60, 60, 10);
    ball->array_0x4C_76 = {At(60, 16), At(60, 16), kGround * 32 + 10};
    // A downward speed of -100 makes the ball land on this turn.
    ball->word_0x2C_44 = static_cast<uint16_t>(-100);
    Turn(ball);
    EXPECT_EQ(LiveThings(10, 6).size(), c.fires);
    EXPECT_EQ(LiveThings(10, 5).size(), c.splashes);
    // Only the water case kills the ball; on land it survives and bounces.
    EXPECT_EQ(Dead(ball), c.splashes == 1);
    if (!Dead(ball)) {
      EXPECT_EQ(+ball->word_0x2C_44, 32);  // it bounces: -((-100 - 28) / 4)
    }
  }
}

TEST(LavaBall, ClampsItsSpeedAndRollsDownhill) {
  EffectWorld w;
  w.world.SetHeight(71, 70, 10);  // east corner lower: the ball rolls east
  Thing* ball = w.Effect(16, 16, 70, 70, 10);
  ball->array_0x4C_76 = {At(70, 100), At(70, 100), 0};
  // The x speed of -200 is clamped to -80 before it moves the ball.
  ball->axis_0x9A_154x = {static_cast<uint16_t>(-200), 300, 0};
  Turn(ball);
  EXPECT_EQ(static_cast<int16_t>(ball->array_0x4C_76.x), At(70, 20));  // moved -80
  // (-80 + 10) * 250 / 256 is -17500 / 256, truncated toward zero to -68.
  EXPECT_EQ(static_cast<int16_t>(ball->axis_0x9A_154x.x), (-80 + 10) * 250 / 256);
}

TEST(LavaWalker, DiesAfterNineTurnsInWaterLeavingAPitEachTurn) {
  EffectWorld w;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      // Kind 0 on every cell puts the walker in water wherever it goes.
      w.world.SetKind(x, y, 0);
    }
  }
  Thing* walker = w.Effect(15, 15, 80, 80, 1000);
  // The walker is unlinked from its cell and the cell's index cleared, so the plane and the flag
  // agree.
  walker->struct_byte_0xc_12_15 &= ~kThingInCell;  // made unlinked
  MapThingIndexPlane[Cell(80, 80)] = 0;
  EXPECT_EQ(TurnsUntilDead(walker, 50), 9);
  // Nine turns leave eight class 10, model 11 pits.
  EXPECT_EQ(LiveThings(10, 11).size(), 8u);
  for (const Thing* pit : LiveThings(10, 11)) {
    // Each pit records the walker's kind, 15, and starts with life 10.
    EXPECT_EQ(+pit->word_0x26_38, 15);
    EXPECT_EQ(+pit->dword_0x8, 10);
  }
}

TEST(SinkingPit, HurtsFullyOnceThenAFifthAndTwentiethAndAwardsByKind) {
  // The experience awarded depends on the kind in word_0x26_38: 11 gives 16 and 15 gives 17.
  for (const auto& [kind, experience] : {std::pair{11, 16}, {15, 17}}) {
    EffectWorld w;
    Thing* pit = w.Effect(11, 11, 90, 90, 40);
    // word_0x2A_42 is the first hit's damage: 200 lands on the victim in full.
    pit->word_0x2A_42 = 200;
    pit->word_0x26_38 = static_cast<uint16_t>(kind);
    pit->byte_0x3E_62 = 0;  // grows on its first turn
    pit->array_0x52_82.pitch = pit->array_0x52_82.roll = 0x900;
    pit->array_0x52_82.fov = 0x2000;
    // The victim stands on the pit's cell at ground height, so the pit reaches it on both turns.
    Thing* victim = w.world.Spawn(5, 4, 32, {At(90), At(90), kGround * 32});
    victim->byte_0x38_56 = 1;
    victim->array_0x52_82.pitch = victim->array_0x52_82.roll = 100;
    victim->array_0x52_82.fov = 100;
    Turn(pit);
    const uint32_t first = victim->str_0x5E_94.dword_0x5E_94;
    EXPECT_EQ(first, 200u);
    Turn(pit);
    // The second turn adds only 8 to the victim's total.
    EXPECT_EQ(victim->str_0x5E_94.dword_0x5E_94 - first, 8u);
    ASSERT_FALSE(w.experience.empty());
    EXPECT_EQ(std::get<1>(w.experience[0]), experience);
    EXPECT_LT(MapHeightPlane[Cell(90, 90)], kGround);  // it sinks
  }
}

TEST(Debris, WaitsItsDelayThenFallsAndMarksTheGround) {
  EffectWorld w;
  Thing* debris = w.Effect(0, 0, 30, 30, 5);
  // dword_0x10_16 is the delay: for three turns nothing changes.
  debris->dword_0x10_16 = 3;
  debris->array_0x4C_76.z = kGround * 32 + 500;
  for (int turn = 0; turn < 3; ++turn) {
    Turn(debris);
  }
  EXPECT_EQ(+debris->dword_0x8, 5);
  EXPECT_TRUE(w.sounds.Sounds().empty());
  Turn(debris);
  EXPECT_EQ(+debris->dword_0x8, 4);
  // The first falling turn takes one life and plays sound 3.
  EXPECT_EQ(w.sounds.Sounds(), std::vector<int16_t>{3});
  EXPECT_EQ(TurnsUntilDead(debris, 20), 6);  // dies when its life passes -1
}

}  // namespace
