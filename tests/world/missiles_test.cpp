// The class-9 missiles: the flight's range, ground, water and ceiling, the retry of an
// impact that cannot be made, the target sets and their cones, homing, reflection,
// absorption by spell turrets, the statistics, a row per variant, and damaged members.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/collisions.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/thing_motion.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_wizards.h"
#include "tests/support/thing_world.h"

namespace {

// Packs a map cell and an offset inside it into one 16-bit coordinate as cell * 256 + offset. The
// default 128 is the cell's middle, so At(20) is 5248 and At(100, 128 - 300) is 25600 - 172 =
// 25428.
constexpr uint16_t At(int cell, int offset = 128) {
  return static_cast<uint16_t>(cell * 256 + offset);
}
// The land's height of 10 at 32 world units a step, which gives 320. Missiles that dive onto the
// land are expected to end at this z.
constexpr int kGround = 10 * 32;
// A flying height between the ground at 320 and the ceiling plane at 120 * 32 = 3840. Level flight
// and the pitch test's three 384-unit climbs (2000 + 1152 = 3152) stay under the ceiling.
constexpr uint16_t kHigh = 2000;
// Heading 512 is the one whose step grows x alone, with y unchanged, as the flight tests check.
// Headings and pitches run 2048 to a full turn, so 256 is 45 degrees.
constexpr uint16_t kEast = 512;
constexpr uint8_t kWaterTile = 0;
constexpr uint8_t kLandTile = 1;
constexpr uint8_t kDisabledRow = 37;  // class 10's creation row 37 is disabled

// Reads the dead bit from the thing's flag word; RunUntilDead stops on it.
bool Dead(const Thing* thing) { return (thing->struct_byte_0xc_12_15 & kThingDead) != 0; }
// Narrows a table index to the 16 bits of the link fields (owner, target, launcher) it is compared
// with.
uint16_t IndexOf(const Thing* thing) { return static_cast<uint16_t>(ThingIndex(thing)); }
// Reads a 16-bit field as signed so that wrapped values such as a heading difference or a z below
// zero compare as negatives.
int16_t Signed(uint16_t value) { return static_cast<int16_t>(value); }

// Things of class 10 made from creation row `row`, told apart by the model the row gives.
std::vector<Thing*> Made(unsigned thingClass, uint8_t model) {
  // Collects matching things in index order, so back() is the match with the highest slot; the
  // bolt tests depend on that.
  std::vector<Thing*> things;
  // Slot 0 is never scanned, so whatever sits in slot 0 is never counted.
  for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
    Thing& thing = ThingAt(i);
    if (thing.type_0x3F_63 == thingClass && thing.subtype_0x40_64 == model) {
      things.push_back(&thing);
    }
  }
  return things;
}

// The model a creation row makes, learnt by making one in a corner and freeing it.
uint8_t ModelOfRow(unsigned thingClass, unsigned row) {
  // The probe is made at cell 250, far from where the tests place things, and is read before
  // anything else happens.
  Axis3D corner{At(250), At(250), 0};
  Thing* thing = CreateFromCreationRow(thingClass, row, corner);
  const uint8_t model = thing->subtype_0x40_64;
  // Freeing the probe keeps it out of later Made counts, which match on model alone.
  FreeThing(thing);
  return model;
}

// A flat world of land at height 10 (z 320), a cave's ceiling at 120 (z 3840), the owner's
// wizard far in a corner.
struct MissileWorld {
  // The constructor body runs after every member is built, so the sound and experience recorders
  // are already active when the owner spawns and the model probes run.
  explicit MissileWorld(LevelKind kind = LevelKind::Day) : world(kind) {
    world.FillTerrain(10, 1, kLandTile);
    // Every cell's limit becomes 120. The cave case reads this as a ceiling at z 3840.
    std::memset(MapLimitPlane, 120, kMapCells);
    owner = SpawnWizard(world, {.slot = 0, .at = {At(5), At(5), kGround}});
    // The owner's own owner field names itself, as each Rival's does. Missiles copy this index and
    // pass it on to their effects.
    owner->word_0x1A_26 = IndexOf(owner);
    // Rows 0 and 5 of class 10 are learned by model so that Made can count impact effects and
    // splashes apart. The landing test first asserts that the two models differ.
    effectModel = ModelOfRow(10, 0);
    splashModel = ModelOfRow(10, 5);
  }
  // A missile of `kind` made as launchers make it, flying east level at `at`, its impact a
  // class-10 row-0 effect.
  Thing* Missile(uint8_t kind, Axis3D at, uint16_t heading = kEast, uint16_t pitch = 0) {
    // The missile's kind is the class-9 creation row, so the row's defaults (its life, its state)
    // come from the table.
    Thing* missile = CreateFromCreationRow(9, kind, at);
    missile->word_0x1A_26 = IndexOf(owner);
    // Both words of each pair get the same value, so any change the homing test sees in
    // word_0x1C_28 is measured from the given heading.
    missile->word_0x1C_28 = missile->word_0x20_32 = heading;
    missile->word_0x1E_30 = missile->word_0x22_34 = pitch;
    // Impact class 10, row 0, with 40 in word_0x2A_42. The tests find that 40 copied onto effects,
    // doubled to 80 by a bit-4 reflection, and cut by bolt shields.
    missile->byte_0x43_67 = 10;
    missile->byte_0x44_68 = 0;
    missile->word_0x2A_42 = 40;
    return missile;
  }
  // A solid wizard of another player slot.
  Thing* Rival(Axis3D at, int slot = 1, uint8_t model = 0) {
    Thing* rival = SpawnWizard(world, {.slot = slot, .model = model, .at = at});
    rival->word_0x1A_26 = IndexOf(rival);
    // The solid flag makes the rival a candidate of the collision scans; without it the missile
    // flies through.
    rival->struct_byte_0xc_12_15 |= kThingSolid;
    return rival;
  }
  // The scoped members record sounds, sprites and experience awards for the fixture's lifetime.
  // Each case builds a fresh MissileWorld, so its expectations see only that case's events.
  ThingWorld world;
  ScopedThingSprites sprites;
  ScopedSoundRecording sounds;
  ScopedExperienceRecording experience;
  Thing* owner;
  uint8_t effectModel, splashModel;
};

// One turn of the missile's state procedure, with this turn's lists.
void RunTurn(Thing* missile) {
  // The per-turn lists are rebuilt first so that scans inside the procedure see things spawned or
  // freed since the last turn.
  RebuildPerTurnThingLists();
  // The procedure is looked up anew each call from the missile's current state byte_0x45_69, so a
  // state change made during one turn picks the next turn's procedure.
  CallThingProcedure(ValidUpdateRecordOf(9, missile->byte_0x45_69)->id, missile);
}

// Turns until the missile is dead (at most `limit`); -1 when it still flies.
int RunUntilDead(Thing* missile, int limit = 100) {
  // Turns count from 1, so the return value is the number of calls including the one that killed
  // the missile.
  for (int turn = 1; turn <= limit; ++turn) {
    RunTurn(missile);
    if (Dead(missile)) {
      return turn;
    }
  }
  return -1;
}

// ---------------------------------------------------------------------------------------
// The common flight

TEST(MissileFlight, LifeOf21MakesTwentyTwoMovesThenHandsItsImpactOver) {
  MissileWorld w;
  const Axis3D start{At(20), At(100), kHigh};
  Thing* missile = w.Missile(2, start);
  // The parameter 7 is expected to reappear on the effect as both its parameter and its life.
  missile->byte_0x46_70 = 7;
  // A class-15 thing of model 5, far away, serves as the launching object named by word_0x26_38.
  missile->word_0x26_38 = IndexOf(w.world.Spawn(15, 5, 0, {At(200), At(200), 0}));
  // Row 2 creates the missile with a life of 21.
  ASSERT_EQ(+missile->dword_0x8, 21);
  // The life runs from 21 down past 0, which takes 22 turns of 384 units east each: 22 * 384 =
  // 8448 past the start.
  EXPECT_EQ(RunUntilDead(missile), 22);
  EXPECT_EQ(missile->array_0x4C_76.x, start.x + 22 * 384);
  const std::vector<Thing*> effects = Made(10, w.effectModel);
  ASSERT_EQ(effects.size(), 1u);
  const Thing* effect = effects[0];
  EXPECT_EQ(effect->array_0x4C_76.x, missile->array_0x4C_76.x);
  EXPECT_EQ(+effect->word_0x1A_26, IndexOf(w.owner));
  EXPECT_EQ(+effect->word_0x1C_28, kEast);
  EXPECT_EQ(+effect->word_0x2A_42, 40);
  EXPECT_EQ(+effect->byte_0x46_70, 7);
  EXPECT_EQ(+effect->dword_0x8, 7) << "state 2 gives the effect the parameter as its life";
  EXPECT_EQ(+effect->word_0x96_150, 0) << "nothing hit";
  EXPECT_TRUE(w.experience.Awards().empty()) << "no hit, no experience";
}

// A positive pitch dives and a negative one climbs: z loses speed x sin(pitch) >> 16 and the
// step east is speed x cos(pitch) >> 16, each shift rounding down (so 45 degrees up climbs
// 272 and down dives 271).
TEST(MissileFlight, APitchedMissileClimbsOrDivesAlongItsPitch) {
  struct Case {
    const char* name;
    uint16_t pitch;
    int dx, dz;  // a turn's move
  };
  // Each case is checked over three turns, so a move must repeat exactly each turn. A straight-up
  // or straight-down pitch has a cosine of 0 and leaves x where it was.
  const Case cases[] = {
      {"level", 0, 384, 0},
      {"45 degrees down", 256, 271, -271},
      {"45 degrees up", 2048 - 256, 271, 272},
      {"straight down", 512, 0, -384},
      {"straight up", 2048 - 512, 0, 384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh world per case keeps the earlier cases' missiles and effects out of this one.
    MissileWorld w;
    const Axis3D start{At(20), At(100), kHigh};
    Thing* missile = w.Missile(2, start, kEast, c.pitch);
    for (int turn = 1; turn <= 3; ++turn) {
      RunTurn(missile);
      ASSERT_FALSE(Dead(missile));
      EXPECT_EQ(missile->array_0x4C_76.x - start.x, turn * c.dx) << "turn " << turn;
      EXPECT_EQ(missile->array_0x4C_76.y, start.y);
      EXPECT_EQ(missile->array_0x4C_76.z - start.z, turn * c.dz) << "turn " << turn;
    }
  }
}

struct HandOverCase {
  uint8_t kind;
  int32_t life, maxLife;  // the effect's after the hand-over; kUntouched: as created
  uint8_t parameter;      // the effect's byte_0x46_70
};
// A sentinel meaning "compare with what a plain row-0 effect is created with" rather than with a
// value the hand-over sets.
constexpr int32_t kUntouched = -12345;

// Each state gives the effect the missile's parameter (43 here) in its own way.
TEST(MissileFlight, EachStateHandsTheParameterOnInItsOwnWay) {
  // For example, kind 26 sets both the life and the max life to 344 and passes on 43, kind 23 sets
  // both to 32 and passes on 0, and kind 6 touches neither.
  const HandOverCase cases[] = {
      {2, 43, kUntouched, 43}, {5, 43, kUntouched, 43}, {3, 43, 43, 43},
      {4, kUntouched, 43, 0},  {30, kUntouched, 43, 0}, {22, 43, kUntouched, 0},
      {23, 32, 32, 0},         {26, 344, 344, 43},      {6, kUntouched, kUntouched, 43},
      {28, 30, 30, 43},
  };
  for (const HandOverCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << +c.kind);
    MissileWorld w;
    Axis3D corner{At(250), At(250), 0};
    // A plain row-0 effect is made and freed first to learn the row's created life and max life
    // for the kUntouched cases.
    const Thing* plain = CreateFromCreationRow(10, 0, corner);
    const int32_t createdLife = plain->dword_0x8, createdMax = plain->dword_0x4;
    FreeThing(const_cast<Thing*>(plain));
    Thing* missile = w.Missile(c.kind, {At(60), At(100), kHigh});
    missile->byte_0x46_70 = 43;
    // A life of 0 makes the first turn the last, so the hand-over happens within the single
    // RunTurn.
    missile->dword_0x8 = 0;
    RunTurn(missile);
    ASSERT_TRUE(Dead(missile));
    std::vector<Thing*> effects = Made(10, w.effectModel);
    // Row-0 things with no owner, or with a life of 4, are left out so that exactly the
    // hand-over's effect remains to be checked.
    std::erase_if(effects,
                  [](const Thing* e) { return e->word_0x1A_26 == 0 || e->dword_0x8 == 4; });
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(+effects[0]->dword_0x8, c.life == kUntouched ? createdLife : c.life);
    EXPECT_EQ(+effects[0]->dword_0x4, c.maxLife == kUntouched ? createdMax : c.maxLife);
    EXPECT_EQ(+effects[0]->byte_0x46_70, c.parameter);
  }
}

struct LandingCase {
  const char* name;
  uint8_t kind;
  LevelKind level;
  uint8_t tile;
  uint16_t pitch;  // 256 dives, 1792 climbs
  bool splashes;   // else the impact effect
};

TEST(MissileFlight, GroundWaterAndCeilingEndTheFlight) {
  const LandingCase cases[] = {
      {"land", 2, LevelKind::Day, kLandTile, 256, false},
      {"water", 2, LevelKind::Day, kWaterTile, 256, true},
      {"kind 4 on water", 4, LevelKind::Day, kWaterTile, 256, false},
      {"kind 22 on water", 22, LevelKind::Day, kWaterTile, 256, false},
      {"kind 24 on water", 24, LevelKind::Day, kWaterTile, 256, false},
      {"kind 26 on water", 26, LevelKind::Day, kWaterTile, 256, false},
      {"kind 23 on water", 23, LevelKind::Day, kWaterTile, 256, true},
      {"fireball on water", 0, LevelKind::Day, kWaterTile, 256, true},
      {"cave ceiling", 2, LevelKind::Cave, kLandTile, 1792, false},
  };
  for (const LandingCase& c : cases) {
    SCOPED_TRACE(c.name);
    MissileWorld w(c.level);
    w.world.FillTerrain(10, 1, c.tile);
    // Diving cases start 200 above the ground, so one 271-unit dive reaches it. Climbing starts at
    // 3700, 140 under the 3840 ceiling, so one 272-unit climb passes it.
    const uint16_t z = c.pitch == 256 ? kGround + 200 : 3700;
    Thing* missile = w.Missile(c.kind, {At(100), At(100), z}, kEast, c.pitch);
    RunTurn(missile);
    EXPECT_TRUE(Dead(missile));
    ASSERT_NE(w.splashModel, w.effectModel);
    // Kinds 4, 22, 24 and 26 make the plain impact even over water, while kinds 0, 2 and 23
    // splash.
    EXPECT_EQ(Made(10, w.splashModel).size(), c.splashes ? 1u : 0u);
    EXPECT_EQ(Made(10, w.effectModel).size(), c.splashes ? 0u : 1u);
    // In the cave the missile stops below the ceiling by its own array_0x52_82.fov, read as
    // signed; elsewhere it rests on the ground at 320.
    const int expectedZ =
        c.level == LevelKind::Cave ? 120 * 32 - Signed(missile->array_0x52_82.fov) : kGround;
    EXPECT_EQ(Signed(missile->array_0x4C_76.z), expectedZ);
  }
}

TEST(MissileFlight, AnImpactThatCannotBeMadeIsTriedAgainEachTurn) {
  MissileWorld w;
  Thing* missile = w.Missile(2, {At(30), At(30), kHigh});
  // Row 37 cannot be created, so each turn's impact attempt fails and the missile stays alive.
  missile->byte_0x44_68 = kDisabledRow;
  EXPECT_EQ(RunUntilDead(missile, 30), -1);
  // The life keeps counting down past zero while the impact is retried.
  EXPECT_LT(+missile->dword_0x8, 0);
  // With a creatable row restored, the very next turn makes the effect and ends the flight.
  missile->byte_0x44_68 = 0;
  RunTurn(missile);
  EXPECT_TRUE(Dead(missile));
  EXPECT_EQ(Made(10, w.effectModel).size(), 1u);

  // The fireball's state marks it dead all the same.
  Thing* fireball = w.Missile(0, {At(30), At(60), kHigh});
  fireball->byte_0x44_68 = kDisabledRow;
  // The fireball dies after its 22 turns even though its impact could not be made.
  EXPECT_EQ(RunUntilDead(fireball, 30), 22);
}

// ---------------------------------------------------------------------------------------
// Targets

struct ConeCase {
  const char* name;
  int headingOff;  // the missile's heading past the direction to the target
  int pitchOff;
  int distance;
  bool chosen;
};

// Each offset is applied on its own: ±113 in heading or 113 in pitch is still inside the cone and
// 114 is not; a distance of 5120 is still in reach and 5121 is not.
TEST(AcquireTarget, TheConesAndTheReachAreInclusive) {
  const ConeCase cases[] = {
      {"ahead", 0, 0, 2000, true},       {"yaw 113", 113, 0, 2000, true},
      {"yaw 114", 114, 0, 2000, false},  {"yaw -113", -113, 0, 2000, true},
      {"pitch 113", 0, 113, 2000, true}, {"pitch 114", 0, 114, 2000, false},
      {"reach 5120", 0, 0, 5120, true},  {"reach 5121", 0, 0, 5121, false},
  };
  for (const ConeCase& c : cases) {
    SCOPED_TRACE(c.name);
    MissileWorld w;
    const Axis3D from{At(60), At(100), kHigh};
    Thing* target = w.Rival({static_cast<uint16_t>(from.x + c.distance), from.y, kHigh});
    target->array_0x52_82.yaw = 0;
    Thing* missile = w.Missile(0, from, static_cast<uint16_t>(kEast + c.headingOff),
                               static_cast<uint16_t>(c.pitchOff & 2047));
    RunTurn(missile);
    EXPECT_EQ(+missile->word_0x96_150, c.chosen ? IndexOf(target) : 0);
    // Choosing a target also writes 100 into the target's player record at word_0x36_54; an
    // unchosen target's record keeps 0.
    EXPECT_EQ(+RecordOf(target).word_0x36_54, c.chosen ? 100 : 0);
  }
}

// North and south are equally far at ±300 across, and the third rival is dead ahead but 3000 away.
// It loses to the 2000-away pair, and of the tied pair the first spawned, north, is kept.
TEST(AcquireTarget, TheLowestScoreWinsAndTheEarlierStaysOnATie) {
  MissileWorld w;
  const Axis3D from{At(60), At(100), kHigh};
  Thing* north = w.Rival({static_cast<uint16_t>(from.x + 2000), At(100, 128 - 300), kHigh}, 1);
  Thing* south = w.Rival({static_cast<uint16_t>(from.x + 2000), At(100, 128 + 300), kHigh}, 2);
  Thing* farther = w.Rival({static_cast<uint16_t>(from.x + 3000), from.y, kHigh}, 3);
  for (Thing* rival : {north, south, farther}) {
    rival->array_0x52_82.yaw = 0;
  }
  Thing* missile = w.Missile(0, from);
  RunTurn(missile);
  EXPECT_EQ(+missile->word_0x96_150, IndexOf(north));
}

struct TargetSetCase {
  const char* name;
  uint8_t kind;
  uint8_t targetClass, targetModel;
  bool awake;
  bool chosen;
};

TEST(AcquireTarget, EachKindHasItsOwnTargetSet) {
  const TargetSetCase cases[] = {
      {"fireball, creature awake", 0, 5, 0, true, true},
      {"fireball, creature asleep", 0, 5, 0, false, false},
      {"fireball, castle", 0, 3, 2, true, true},
      {"mana seeker, ball", 1, 10, 39, true, true},
      {"mana seeker, wizard", 1, 3, 0, true, false},
      {"kind 6 aims at nothing", 6, 3, 0, true, false},
      {"kind 25, creature", 25, 5, 3, true, true},
      {"kind 25, spared kind 13", 25, 5, 13, true, false},
      {"kind 25, wizard", 25, 3, 0, true, false},
  };
  for (const TargetSetCase& c : cases) {
    SCOPED_TRACE(c.name);
    MissileWorld w;
    const Axis3D from{At(60), At(100), kGround};
    Thing* target = w.world.Spawn(c.targetClass, c.targetModel, 0,
                                  {static_cast<uint16_t>(from.x + 2000), from.y, kGround});
    // A positive life lets the target count as alive for the scan.
    target->dword_0x8 = 10;
    // The case's awake flag sets byte_0x39_57 to 5 or to 0.
    target->byte_0x39_57 = c.awake ? 5 : 0;
    Thing* missile = w.Missile(c.kind, from);
    RunTurn(missile);
    EXPECT_EQ(+missile->word_0x96_150, c.chosen ? IndexOf(target) : 0);
    if (c.chosen && c.targetClass == 5 && c.targetModel == 0) {
      EXPECT_EQ(+target->byte_0x3D_61, 32) << "a kind-0 creature learns it is aimed at";
    }
    if (c.targetModel == 2) {
      EXPECT_EQ(UnownedPlayerRecord.word_0x36_54, 0) << "castles share the record of no one";
    }
  }
}

// ---------------------------------------------------------------------------------------
// Homing

TEST(MissileFlight, HomesWithinItsTurnLimitAndFliesStraightOnceTheTargetDies) {
  // The target sits 3000 to the side, well outside a single turn's reach, so the heading can only
  // move by the per-turn limit.
  MissileWorld w;
  const Axis3D from{At(60), At(100), kHigh};
  Thing* target = w.Rival({from.x, static_cast<uint16_t>(from.y + 3000), kHigh});
  Thing* missile = w.Missile(2, from);
  missile->word_0x96_150 = IndexOf(target);
  RunTurn(missile);
  // The limit is read from the missile's own record, so the expectation follows whatever value
  // that record holds.
  const int limit = missile->dword_0xA0_160x->turnLimit;
  EXPECT_EQ(+missile->word_0x1C_28, kEast + limit);
  // A negative life marks the target dead; from then on the heading is left alone.
  target->dword_0x8 = -1;
  RunTurn(missile);
  EXPECT_EQ(+missile->word_0x1C_28, kEast + limit) << "no live target: straight on";
}

// ---------------------------------------------------------------------------------------
// Shields and spell turrets

struct ReflectCase {
  const char* name;
  uint32_t shield;
  uint32_t mana;  // the missile carries 50: a quarter is 12
  uint8_t effectRow;
  bool reflects;
  bool doubles;
};

// A missile that is not reflected dies against the shield, and one that is reflected flies on, now
// owned by the shielded wizard.
TEST(ReflectMissile, ShieldsWithManaTurnReflectableMissilesBack) {
  const ReflectCase cases[] = {
      {"bit 4 doubles", 0x10, 100, 0, true, true},
      {"bit 15 spreads", 0x8000, 100, 0, true, false},
      {"mana at a quarter", 0x8000, 12, 0, true, false},
      {"mana below a quarter", 0x8000, 11, 0, false, false},
      {"effect row 2 is not reflectable", 0x10, 100, 2, false, false},
  };
  for (const ReflectCase& c : cases) {
    SCOPED_TRACE(c.name);
    MissileWorld w;
    const Axis3D from{At(60), At(100), kGround};
    Thing* shielded = w.Rival({static_cast<uint16_t>(from.x + 384), from.y, kGround});
    shielded->struct_byte_0xc_12_15 |= c.shield;
    shielded->dword_0x90_144 = c.mana;
    Thing* missile = w.Missile(2, from);
    missile->byte_0x44_68 = c.effectRow;
    RunTurn(missile);
    EXPECT_EQ(Dead(missile), !c.reflects);
    if (!c.reflects) {
      continue;
    }
    EXPECT_EQ(+missile->word_0x1A_26, IndexOf(shielded));
    EXPECT_EQ(+missile->word_0x96_150, IndexOf(w.owner));
    // Reflection restores the missile's life to its maximum, so the return trip is a full one.
    EXPECT_EQ(+missile->dword_0x8, +missile->dword_0x4);
    EXPECT_EQ(+missile->byte_0x41_65, 3);
    // The toll is the missile's 50 divided by four with integer division: 12. That is why 12 mana
    // still reflects and 11 does not.
    EXPECT_EQ(+shielded->dword_0x90_144, c.mana - 12);
    EXPECT_EQ(+missile->word_0x2A_42, c.doubles ? 80 : 40);
    // The new heading is measured against the exact reverse, kEast + 1024. Bit 4 sends the missile
    // straight back, and bit 15 spreads it within ±22.
    const int turn = Signed(static_cast<uint16_t>(missile->word_0x1C_28 - (kEast + 1024)));
    if (c.doubles) {
      EXPECT_EQ(turn, 0);
    } else {
      EXPECT_GE(turn, -22);
      EXPECT_LE(turn, 22);
    }
    EXPECT_EQ(w.sounds.Sounds(), std::vector<int16_t>{28});
    EXPECT_EQ(w.experience.Awards(),
              (std::vector<ScopedExperienceRecording::Award>{{IndexOf(shielded), 8, 1}}));
    // The missile ends the turn at the shield's x, one 384-unit step from its start.
    EXPECT_EQ(missile->array_0x4C_76.x, shielded->array_0x4C_76.x);
  }
}

TEST(ReflectMissile, TheSpreadFollowsTheMissilesSeedAcrossTheWholeRange) {
  std::set<int> turns;
  for (uint16_t seed = 0; seed < 64; ++seed) {
    MissileWorld w;
    const Axis3D from{At(60), At(100), kGround};
    Thing* shielded = w.Rival({static_cast<uint16_t>(from.x + 384), from.y, kGround});
    shielded->struct_byte_0xc_12_15 |= 0x8000;
    Thing* missile = w.Missile(2, from);
    // Seeds step by 977 so the 64 runs land on spread-out values of the seed word the spread is
    // drawn from.
    missile->word_0x14_20 = static_cast<uint16_t>(seed * 977);
    RunTurn(missile);
    turns.insert(Signed(static_cast<uint16_t>(missile->word_0x1C_28 - (kEast + 1024))));
  }
  EXPECT_GE(*turns.begin(), -22);
  EXPECT_LE(*turns.rbegin(), 22);
  // More than 20 distinct turns out of the 45 possible show that the spread covers the range
  // rather than a few fixed values.
  EXPECT_GT(turns.size(), 20u);
}

struct AbsorbCase {
  const char* name;
  uint8_t launcherClass;  // of the thing word_0x26_38 names
  bool setsSpell;
};

TEST(AbsorbIntoMarker, AnOpenSpellTurretTakesTheSpellOfTheLaunchingObject) {
  const AbsorbCase cases[] = {
      {"spell object", 15, true},
      {"a reused slot", 5, false},  // mend: only a spell object hands its spell over
  };
  for (const AbsorbCase& c : cases) {
    SCOPED_TRACE(c.name);
    MissileWorld w;
    const Axis3D from{At(60), At(100), kGround};
    Thing* turret =
        w.world.Spawn(10, 78, 85, {static_cast<uint16_t>(from.x + 384), from.y, kGround});
    turret->struct_byte_0xc_12_15 |= kThingSolid;
    turret->word_0x32_50 = IndexOf(w.owner);
    turret->word_0x36_54 = 0xFFFF;
    turret->array_0x52_82 = {0, 128, 128, 128};
    // The launcher's class decides the case: class 15 hands over its model 5 and its parameter 2,
    // and a class-5 thing hands over nothing.
    Thing* launcher = w.world.Spawn(c.launcherClass, 5, 0, {At(200), At(200), 0});
    launcher->byte_0x46_70 = 2;
    Thing* missile = w.Missile(2, from);
    missile->word_0x26_38 = IndexOf(launcher);
    RunTurn(missile);
    EXPECT_TRUE(Dead(missile));
    // The absorption makes one row-0 effect; no regular impact effect is added to it.
    EXPECT_TRUE(Made(10, w.effectModel).size() == 1u) << "the absorption's puff only";
    EXPECT_EQ(w.sounds.Sounds(), std::vector<int16_t>{26});
    EXPECT_EQ(+turret->word_0x36_54, c.setsSpell ? 5 : 0xFFFF);
    EXPECT_EQ(+turret->word_0x34_52, c.setsSpell ? 2 : 0);
    // The launching object's word_0x2E_46 is set to 1 only when its spell is taken.
    EXPECT_EQ(+launcher->word_0x2E_46, c.setsSpell ? 1 : 0);
  }
}

// ---------------------------------------------------------------------------------------
// Statistics and experience

TEST(MissileImpact, CountsTheWizardsShotsAndHitsAndAwardsTheSpell) {
  struct Case {
    const char* name;
    uint8_t kind;
    bool counted;
    uint8_t spell;  // awarded for the hit (the object's model 5, or the fireball's 0)
  };
  // Kind 2 hits without touching the shot and hit counters. The award is the launcher's model 5
  // for kinds 2 and 3 and spell 0 for the fireball.
  const Case cases[] = {{"fireball", 0, true, 0}, {"kind 2", 2, false, 5}, {"kind 3", 3, true, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MissileWorld w;
    const Axis3D from{At(60), At(100), kGround};
    Thing* rival = w.Rival({static_cast<uint16_t>(from.x + 384), from.y, kGround});
    Thing* launcher = w.world.Spawn(15, 5, 0, {At(200), At(200), 0});
    Thing* missile = w.Missile(c.kind, from);
    missile->word_0x26_38 = IndexOf(launcher);
    // The rival is preset as the target, one 384-unit step away, so the first turn's move meets
    // it.
    missile->word_0x96_150 = IndexOf(rival);
    RunTurn(missile);
    ASSERT_TRUE(Dead(missile));
    EXPECT_EQ(+RecordOf(w.owner).dword_0x165_357, c.counted ? 1u : 0u);
    EXPECT_EQ(+RecordOf(w.owner).dword_0x169_361, c.counted ? 1u : 0u);
    EXPECT_EQ(w.owner->word_0x96_150, IndexOf(rival)) << "the wizard's last target";
    EXPECT_EQ(w.experience.Awards(),
              (std::vector<ScopedExperienceRecording::Award>{{IndexOf(w.owner), c.spell, 1}}));
  }
}

// ---------------------------------------------------------------------------------------
// The variants

TEST(WizardOnlyFlight, MakesItsImpactOnlyOnAWizard) {
  for (const bool wizard : {true, false}) {
    SCOPED_TRACE(wizard ? "wizard" : "creature");
    MissileWorld w;
    const Axis3D from{At(60), At(100), kGround};
    const Axis3D there{static_cast<uint16_t>(from.x + 384), from.y, kGround};
    // The creature is class 5 of model 3, given the same solid flag and extents as the wizard so
    // that only the thing's class differs.
    Thing* hit = wizard ? w.Rival(there) : w.world.Spawn(5, 3, 0, there);
    hit->struct_byte_0xc_12_15 |= kThingSolid;
    hit->array_0x52_82 = {0, 128, 128, 128};
    Thing* missile = w.Missile(7, from);
    RunTurn(missile);
    EXPECT_TRUE(Dead(missile));
    EXPECT_EQ(Made(10, w.effectModel).size(), wizard ? 1u : 0u);
    // The shot counter rises even when the creature hit makes no effect.
    EXPECT_EQ(+RecordOf(w.owner).dword_0x165_357, 1u) << "the shot counts either way";
  }
}

TEST(LongFlight, ItsImpactIsRow38CarryingTheMissilesEffect) {
  MissileWorld w;
  Thing* missile = w.Missile(12, {At(60), At(100), kHigh});
  // The missile's own effect row, 16, must turn up in the row-38 effect's byte_0x44_68.
  missile->byte_0x44_68 = 16;
  // Row 12's life gives 6 turns, one more than a life of 5, as the life-21 flight gives 22.
  EXPECT_EQ(RunUntilDead(missile), 6);
  const std::vector<Thing*> effects = Made(10, ModelOfRow(10, 38));
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(+effects[0]->word_0x96_150, 44546) << "nothing hit";
  EXPECT_EQ(+effects[0]->byte_0x43_67, 10);
  EXPECT_EQ(+effects[0]->byte_0x44_68, 16);
}

TEST(LongFlight, AMarkerOnTheFirstTurnLengthensItAndFreesOnlyAKind12Link) {
  for (const bool linkIsMissile : {true, false}) {
    SCOPED_TRACE(linkIsMissile ? "kind-12 link" : "a stranger");
    MissileWorld w;
    const Axis3D from{At(6), At(5), kHigh};
    // The turret sits six cells east at the missile's height, inside the first turn's scan.
    Thing* turret = w.world.Spawn(10, 78, 85, {At(12), At(5), kHigh});
    turret->word_0x32_50 = IndexOf(w.owner);
    turret->word_0x36_54 = 0xFFFF;
    Thing* linked = linkIsMissile ? w.Missile(12, {At(200), At(200), kHigh})
                                  : w.Rival({At(200), At(200), kHigh});
    Thing* missile = w.Missile(12, from);
    missile->word_0x34_52 = IndexOf(linked);
    RunTurn(missile);
    EXPECT_EQ(+missile->word_0x96_150, IndexOf(turret));
    // The marker adds 32 to the maximum life of 5, giving 37, and the first turn's countdown
    // leaves 36.
    EXPECT_EQ(+missile->dword_0x4, 5 + 32);
    EXPECT_EQ(+missile->dword_0x8, 5 + 32 - 1);
    // Freeing clears the linked thing's class to 0; a linked wizard keeps its class.
    EXPECT_EQ(linked->type_0x3F_63 == 0, linkIsMissile);
  }
}

TEST(HitOnlyFlight, EndsWithoutAnyEffectUnlessItHits) {
  MissileWorld w;
  Thing* missile = w.Missile(17, {At(60), At(100), kHigh});
  // Flying with nothing to hit, the kind-17 missile dies on its 11th turn and leaves no effect
  // behind.
  EXPECT_EQ(RunUntilDead(missile), 11);
  EXPECT_TRUE(Made(10, w.effectModel).empty());
  EXPECT_TRUE(Made(10, ModelOfRow(10, 12)).empty());
}

TEST(ManaFlights, HitManaWithTheNarrowerScanAndFeedTheManaSpell) {
  struct Case {
    const char* name;
    uint8_t kind;
    uint8_t effectRow;
    uint8_t firstRow;  // made before the effect; 255: none
  };
  const Case cases[] = {
      {"mana seeker", 1, 0, 255},
      {"hit-only", 17, 0, 12},
      {"hit-only draining", 17, 69, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MissileWorld w;
    const Axis3D from{At(60), At(100), kGround};
    // A class-10 ball of model 39 in state 41, solid and with extents of 128, is the mana the
    // narrower scan can pick.
    Thing* ball = w.world.Spawn(10, 39, 41, {static_cast<uint16_t>(from.x + 384), from.y, kGround});
    ball->struct_byte_0xc_12_15 |= kThingSolid;
    ball->array_0x52_82 = {0, 128, 128, 128};
    Thing* solidWizard = w.Rival({static_cast<uint16_t>(from.x + 384), from.y, kGround});
    // The wizard stands on the same spot, but its small extents of 8 keep it out of the narrower
    // scan, so the ball is what gets hit.
    solidWizard->array_0x52_82 = {0, 8, 8, 8};  // not a candidate of the narrower scan
    Thing* missile = w.Missile(c.kind, from);
    missile->byte_0x44_68 = c.effectRow;
    // The value 77 should be copied onto the effect in the cases that first make another row.
    missile->dword_0x10_16 = 77;
    const uint8_t effectModel = ModelOfRow(10, c.effectRow);
    // The count is taken before the turn because some rows may already have been made by the
    // fixture's probes.
    const size_t before = Made(10, effectModel).size();
    RunTurn(missile);
    EXPECT_TRUE(Dead(missile));
    const std::vector<Thing*> effects = Made(10, effectModel);
    ASSERT_EQ(effects.size(), before + 1);
    const Thing* effect = effects.back();
    EXPECT_EQ(+effect->word_0x1A_26, IndexOf(w.owner));
    EXPECT_EQ(+effect->word_0x96_150, c.kind == 17 ? IndexOf(ball) : 0)
        << "the mana seeker's effect takes owner, heading and pitch only";
    if (c.firstRow != 255) {
      EXPECT_FALSE(Made(10, ModelOfRow(10, c.firstRow)).empty());
      EXPECT_EQ(+effect->dword_0x10_16, 77u);
    }
    using Awards = std::vector<ScopedExperienceRecording::Award>;
    // Only the mana seeker awards its spell, 1, to the owner; the hit-only missile here has no
    // spell object to award.
    const Awards expected = c.kind == 1 ? Awards{{IndexOf(w.owner), 1, 1}} : Awards{};
    EXPECT_EQ(w.experience.Awards(), expected)
        << "the mana seeker feeds its spell whoever launched it; the hit-only missile only a "
           "spell object's";
  }
}

TEST(AreaBlastFlight, SoundsByTheSeedAndDamagesTheAreaAtItsEnd) {
  for (const uint32_t seed : {10u, 11u}) {
    SCOPED_TRACE(seed);
    MissileWorld w;
    // Diving at 256 from 100 above the ground, the blast lands on its first turn.
    Thing* missile = w.Missile(13, {At(60), At(100), kGround + 100}, kEast, 256);
    Thing* near = w.world.Spawn(5, 3, 0, {At(61), At(100), kGround});
    near->struct_byte_0xc_12_15 |= kThingSolid;
    near->byte_0x38_56 = 1;
    near->array_0x52_82 = {0, 256, 256, 256};
    // The shared seed picks the sound by parity: 10 gives 33 and 11 gives 34.
    D41A0_0.dword_0x8 = seed;
    RunTurn(missile);
    EXPECT_TRUE(Dead(missile));
    EXPECT_EQ(w.sounds.Sounds(), std::vector<int16_t>{static_cast<int16_t>(seed & 1 ? 34 : 33)});
    // The seed advances once: for 10 that is 10 * 9377 + 9439 = 103209.
    EXPECT_EQ(D41A0_0.dword_0x8, seed * 9377u + 9439u);
    int32_t damage;
    // The damage is read as the first four bytes of str_0x5E_94, copied out to avoid an unaligned
    // cast.
    std::memcpy(&damage, &near->str_0x5E_94, 4);
    EXPECT_EQ(damage, 40);
  }
}

TEST(ImpactAtOnce, MakesTheEffectOnItsFirstTurn) {
  MissileWorld w;
  // Spawning class 9, row 0 straight into state 19 skips the flight, so the first turn is the
  // impact.
  Thing* missile = w.world.Spawn(9, 0, 19, {At(60), At(100), kHigh});
  missile->byte_0x43_67 = 10;
  missile->word_0x1A_26 = IndexOf(w.owner);
  missile->word_0x2A_42 = 9;
  RunTurn(missile);
  EXPECT_TRUE(Dead(missile));
  const std::vector<Thing*> effects = Made(10, w.effectModel);
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(+effects[0]->word_0x1A_26, IndexOf(w.owner));
  EXPECT_EQ(+effects[0]->word_0x2A_42, 9);
}

TEST(BoltStrike, TracesItsPathInOneTurnAndLaysEightSegmentsAStep) {
  MissileWorld w;
  // The early thing is freed after the bolt is made, which leaves a free slot below the bolt's
  // index for segments to land in.
  Thing* early = w.world.Spawn(10, 0, 0, {At(200), At(200), 0});  // frees a slot below the bolt
  Thing* bolt = w.Missile(9, {At(60), At(100), kHigh});
  FreeThing(early);
  RunTurn(bolt);
  EXPECT_TRUE(Dead(bolt));
  const std::vector<Thing*> segments = Made(9, 9);
  std::vector<Thing*> laid;
  for (Thing* segment : segments) {
    if (segment != bolt) {
      laid.push_back(segment);
    }
  }
  // A life of 9 gives 10 steps, and each step lays 8 segments: 80.
  ASSERT_EQ(laid.size(), 10u * 8u) << "life 9: ten steps";
  for (Thing* segment : laid) {
    EXPECT_EQ(+segment->byte_0x45_69, 14);
    // Segments laid below the bolt's slot start with dword_0x4 of -1 and those above it with 0,
    // which changes how long they live.
    EXPECT_EQ(+segment->dword_0x4, ThingIndex(segment) < ThingIndex(bolt) ? -1 : 0);
    EXPECT_EQ(+segment->word_0x1A_26, IndexOf(w.owner));
  }
  // The walk wavers along the way and converges on the end point.
  EXPECT_EQ(+laid.back()->array_0x4C_76.z, kHigh);
  // The last segment ends 10 steps of 384 east of the start, where the effect is also placed.
  EXPECT_EQ(laid.back()->array_0x4C_76.x, At(60) + 10 * 384);
  int wavering = 0;
  for (const Thing* segment : laid) {
    wavering += segment->array_0x4C_76.z != kHigh;
  }
  // More than ten segments off the start height show that the walk wavers rather than running
  // straight.
  EXPECT_GT(wavering, 10);
  const std::vector<Thing*> effects = Made(10, w.effectModel);
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(+effects[0]->word_0x96_150, 44546);
  EXPECT_EQ(effects[0]->array_0x4C_76.x, At(60) + 10 * 384);

  // A segment lives while its life, counted down each turn, is not below 0.
  Thing* segment = laid.back();
  // A segment made with -1 dies on its first turn, and one made with 0 lives one turn more.
  const int turns = segment->dword_0x4 < 0 ? 1 : 2;
  EXPECT_EQ(RunUntilDead(segment), turns);
}

TEST(BoltStrike, EveryBoltConvergesOnItsEndPoint) {
  for (uint16_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    MissileWorld w;
    Thing* bolt = w.Missile(9, {At(60), At(100), kHigh});
    bolt->word_0x14_20 = static_cast<uint16_t>(seed * 4099);
    RunTurn(bolt);
    const std::vector<Thing*> laid = Made(9, 9);
    // Made returns things in index order, so back() is the last segment laid, whatever the seed.
    ASSERT_EQ(laid.size(), 81u);  // the bolt and its segments, laid in index order
    EXPECT_EQ(+laid.back()->array_0x4C_76.z, kHigh);
    EXPECT_EQ(laid.back()->array_0x4C_76.y, At(100));
  }
}

TEST(BoltStrike, AShieldCutsTheDamageByItsStrength) {
  struct Case {
    const char* name;
    uint32_t shield;
    uint32_t mana;
    uint16_t damage;
  };
  // The strong shield quarters the 40 to 10 and the weak one halves it to 20. Each needs a set
  // amount of mana (12 and 6), and one less leaves the full 40.
  const Case cases[] = {{"strong", 0x8000, 12, 10},
                        {"strong without mana", 0x8000, 11, 40},
                        {"weak", 0x10, 6, 20},
                        {"weak without mana", 0x10, 5, 40},
                        {"none", 0, 0, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MissileWorld w;
    const Axis3D from{At(60), At(100), kGround};
    Thing* rival = w.Rival({static_cast<uint16_t>(from.x + 800), from.y, kGround});
    rival->struct_byte_0xc_12_15 |= c.shield;
    rival->dword_0x90_144 = c.mana;
    Thing* bolt = w.Missile(9, from);
    RunTurn(bolt);
    const std::vector<Thing*> effects = Made(10, w.effectModel);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(+effects[0]->word_0x96_150, IndexOf(rival));
    EXPECT_EQ(+effects[0]->word_0x2A_42, c.damage);
  }
}

TEST(ReturnFlight, ArrivesAtItsPointOrGuardsTheCastleOrReleasesTheSpell) {
  struct Case {
    const char* name;
    uint8_t effectClass, effectRow;
    bool hasCastle;
    bool made, dies, released;
  };
  const Case cases[] = {
      {"arrives", 10, 0, false, true, true, false},
      {"a castle stands", 3, 0, true, false, true, false},
      {"row disabled", 10, kDisabledRow, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MissileWorld w;
    int levelSet = -100;
    // The hook records the level the spell object is set to; -100 means it was never called.
    ScopedHook<void(Thing*, int)> level(ActorServices.setSpellThingLevel,
                                        [&](Thing*, int value) { levelSet = value; });
    Thing* spell = w.world.Spawn(15, 2, 0, {At(200), At(200), 0});
    spell->word_0x2E_46 = 1;
    spell->word_0x2C_44 = 3;
    // Slot 2 of the owner's spell book names the spell object, which the flight releases in the
    // disabled-row case.
    BookOf(w.owner).array_0x333_819x.SpellEnabled[2] = IndexOf(spell);
    // A castle index of 77 stands for a standing castle, and 0 for none.
    RecordOf(w.owner).CastleEntityIndex_0x3A_58 = c.hasCastle ? 77 : 0;
    Thing* missile = w.Missile(10, {At(60), At(100), kHigh});
    missile->byte_0x43_67 = c.effectClass;
    missile->byte_0x44_68 = c.effectRow;
    // The return point is six cells east at the missile's y; every case is expected to reach its
    // x.
    missile->axis_0x9A_154x = {At(66), At(100), 0};
    // The flight starts at a speed of 300; the speed rises during the flight, as the expectation
    // below checks.
    missile->word_0x82_130 = 300;
    const int turns = RunUntilDead(missile, 20);
    EXPECT_EQ(turns != -1, c.dies);
    EXPECT_EQ(missile->array_0x4C_76.x, At(66));
    EXPECT_GT(+missile->word_0x82_130, 300) << "2 a turn towards the cruise speed";
    EXPECT_EQ(Made(10, w.effectModel).size(), c.made ? 1u : 0u);
    EXPECT_EQ(+spell->word_0x2E_46, c.released ? 0 : 1);
    EXPECT_EQ(levelSet, c.released ? 2 : -100);
  }
}

TEST(MarkerHunterFlight, LocksOnARivalsTurretAndMakesItFall) {
  MissileWorld w;
  Thing* rival = w.Rival({At(200), At(200), kGround});
  Thing* turret = w.world.Spawn(10, 78, 85, {At(9), At(5), kHigh});
  turret->word_0x32_50 = IndexOf(rival);
  turret->dword_0x8 = 100;
  turret->word_0x2A_42 = 1;  // its level: a turret of level 2 is out of reach
  turret->array_0x52_82 = {0, 128, 128, 128};
  Thing* hunter = w.Missile(29, {At(6), At(5), kHigh});
  hunter->word_0x2A_42 = 2;
  RunTurn(hunter);
  EXPECT_EQ(+hunter->word_0x96_150, IndexOf(turret));
  EXPECT_EQ(+hunter->dword_0x4, 32);
  EXPECT_GE(RunUntilDead(hunter, 10), 1);
  EXPECT_EQ(+turret->byte_0x46_70, 8);
}

// ---------------------------------------------------------------------------------------
// Damaged members

TEST(Missiles, FollowedIndexesPastTheTableNameNoThing) {
  struct Case {
    const char* name;
    uint8_t kind;
    void (*damage)(Thing* missile);
  };
  const Case cases[] = {
      {"owner", 3, [](Thing* m) { m->word_0x1A_26 = 1000; }},
      {"target", 2, [](Thing* m) { m->word_0x96_150 = 1000; }},
      {"spell object", 0, [](Thing* m) { m->word_0x26_38 = 1000; }},
      {"long flight link", 12, [](Thing* m) { m->word_0x34_52 = 1000; }},
      {"return flight owner", 10, [](Thing* m) { m->word_0x1A_26 = 1000; }},
      {"bolt owner", 9, [](Thing* m) { m->word_0x1A_26 = 1000; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MissileWorld w;
    Thing* missile = w.Missile(c.kind, {At(60), At(100), kGround + 100}, kEast, 128);
    c.damage(missile);
    // The destination is set at the missile's own position so that kind 10 arrives at once. The
    // dive at pitch 128 from 100 above the ground ends the other kinds quickly.
    missile->axis_0x9A_154x = missile->array_0x4C_76;
    // Thing 0's flags are saved so the run can be shown to leave slot 0 untouched, even though the
    // index 1000 lies past the table.
    const uint32_t zeroFlags = ThingAt(0).struct_byte_0xc_12_15;
    EXPECT_NE(RunUntilDead(missile, 30), -1);
    EXPECT_EQ(+ThingAt(0).struct_byte_0xc_12_15, zeroFlags);
    EXPECT_EQ(+ThingAt(0).word_0x96_150, 0);
    // An empty string from CheckInvariants means the table stayed consistent after the damaged
    // run.
    EXPECT_EQ(w.world.CheckInvariants(), "");
  }
}

}  // namespace
