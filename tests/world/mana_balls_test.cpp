/*
 * Exercises the mana-ball behaviour of the world engine through GoogleTest cases: the look a ball
 * takes from its mana, merging, claims and pushes, rolling, being carried, fading, the guarded
 * ball, and the magnets, banners, claim beams and fountain that act on balls. Each case builds a
 * fresh ManaWorld, creates balls with CreateManaBall or CreateFromCreationRow, writes raw Thing
 * fields directly, runs one or more update calls and then checks fields in the thing table reached
 * through ThingAt. Scoped recorders and hooks capture sound requests, experience awards and player
 * colour lookups for one case only, so table-driven tests rebuild everything inside their loop to
 * keep cases independent.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "engine/shell/core/angles.h"
#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/data/spell_table.h"
#include "engine/world/collisions.h"
#include "engine/world/create_thing.h"
#include "engine/world/mana_balls.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/thing_procedures.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_wizards.h"
#include "tests/support/thing_world.h"

namespace {

// Width of one terrain cell in world units. At() places a point inside a cell by adding an offset,
// by default 128 for the cell's middle, so At(20) is 20 * 256 + 128 = 5248.
constexpr uint16_t kCell = 256;
constexpr uint16_t At(int cell, int offset = 128) {
  return static_cast<uint16_t>(cell * kCell + offset);
}
// Reinterprets a 16-bit field as signed, so negative speeds and position deltas compare as
// negative numbers; 0xFFC0, for example, reads as -64.
int16_t Signed(uint16_t value) { return static_cast<int16_t>(value); }
bool Dead(const Thing* thing) { return (thing->struct_byte_0xc_12_15 & kThingDead) != 0; }
// Table index of a thing, taken from its distance to slot 0. This is the value the tests store in
// owner, carrier, claimant and pusher fields.
uint16_t IndexOf(const Thing* thing) { return static_cast<uint16_t>(thing - &ThingAt(0)); }
// Counts live things of one class. The loop starts at slot 1, so slot 0 is never counted; the
// guarded-ball tests use it with class 9 to count bolts.
int CountClass(uint8_t thingClass) {
  int count = 0;
  for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
    count += ThingAt(i).type_0x3F_63 == thingClass && !Dead(&ThingAt(i));
  }
  return count;
}

// A flat day world with sprites for every animation.
struct ManaWorld {
  // Every cell gets the same terrain, which gives a flat floor; the tests treat z 320 as resting
  // on it.
  explicit ManaWorld(LevelKind kind = LevelKind::Day) : world(kind) { world.FillTerrain(10, 1); }
  Thing* Ball(int cellX, int cellY, uint32_t mana) {
    // New balls start in the middle of the given cell at z 320, the resting height the other tests
    // assume.
    Axis3D at{At(cellX), At(cellY), 320};
    return CreateManaBall(at, mana);
  }
  ThingWorld world;
  ScopedThingSprites sprites;
};

// ---------------------------------------------------------------------------------------
// The look

TEST(ManaLook, StepsFollowTheThresholdsWith9192And18384) {
  // Each pair is mana and the expected step. The pairs sit on both sides of each threshold,
  // 256/257, 9192/9193 and 18384/18385, and at negative and very large mana, which must give steps
  // 0 and 7.
  const std::pair<int32_t, int> cases[] = {{-5, 0},    {0, 0},     {256, 0},    {257, 1},
                                           {9000, 5},  {9192, 5},  {9193, 6},   {10000, 6},
                                           {18384, 6}, {18385, 7}, {1 << 30, 7}};
  for (const auto& [mana, step] : cases) {
    // Streaming the mana value makes a failure name the input that broke.
    EXPECT_EQ(ManaLookStep(mana), step) << mana;
  }
}

TEST(ManaLook, AnimationAndBoxFollowManaAndOwnersColour) {
  struct Case {
    const char* name;
    int32_t mana;
    int ownerKind;  // 0 none, 1 wizard of colour slot 2, 2 wizard of slot 9, 3 index 1000,
                    // 4 a creature
    uint16_t animation;
    uint16_t box;
  };
  // Unowned balls expect 52 plus the look step (100 mana is step 0, 300 is step 1, 20000 is step
  // 7) and boxes 13, 28 and 112 for those steps. The hook adds one to whatever it is given, which
  // is why the wizard case with record index 2 expects colour 3, that is 105 + 8 * 3 + 1 = 130. An
  // out-of-table owner and a creature owner fall back to the unowned animation.
  const Case cases[] = {
      {"unowned, step 0", 100, 0, 52, 13},
      {"unowned, step 1", 300, 0, 53, 28},
      {"unowned, step 7", 20000, 0, 59, 112},
      {"wizard's colour 3", 300, 1, 105 + 8 * 3 + 1, 28},
      {"colour index 9: no base", 300, 2, 1, 28},
      {"owner past the table", 300, 3, 53, 28},
      {"a creature owns no colour", 300, 4, 53, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh world per case, so things spawned in an earlier case cannot turn up as owners here.
    ManaWorld mana;
    // Replaces the player colour lookup for this case; the ScopedHook puts the old one back when
    // the iteration ends.
    ScopedHook<uint8_t(int)> colours(UiServices.playerColourIndex,
                                     [](int slot) { return static_cast<uint8_t>(slot + 1); });
    // Created with 0 mana; the case's mana is written afterwards, so the look has to be recomputed
    // from the field.
    Thing* ball = mana.Ball(20, 20, 0);
    WizardRecord& record = D41A0_0.array_0x2BDE[2].dword_0x3E6_2BE4_12228;
    // Per the Case comment, the creature kind spawns class 5 and every other kind spawns class 3.
    // The owner points at wizard record slot 2.
    Thing* owner = mana.world.Spawn(c.ownerKind == 4 ? 5 : 3, 0, 0, {At(40), At(40), 0});
    owner->dword_0xA4_164x = &record;
    record.playerColorIndex_0x38_56 = c.ownerKind == 2 ? 9 : 2;
    // 0 stands for no owner, and 1000 is an index past the table.
    ball->playerEntityIndex_0x94_148 = c.ownerKind == 0   ? 0
                                       : c.ownerKind == 3 ? 1000
                                                          : IndexOf(owner);
    ball->dword_0x90_144 = static_cast<uint32_t>(c.mana);
    // An animation no look produces forces UpdateManaBallLook to see a change, so the frame and
    // frame count are reset and can be checked.
    ball->word_0x5A_90 = 0xFFFF;
    UpdateManaBallLook(ball);
    EXPECT_EQ(+ball->word_0x5A_90, c.animation);
    // A changed look restarts at frame 0 with the new animation's full frame count.
    EXPECT_EQ(+ball->byte_0x5C_92, 0);
    EXPECT_EQ(+ball->byte_0x5D_93, ScopedThingSprites::Default(c.animation).frames);
    EXPECT_EQ(+ball->array_0x52_82.yaw, c.box);
    EXPECT_EQ(+ball->array_0x52_82.fov, c.box);
    EXPECT_EQ(+ball->array_0x52_82.pitch, c.box);
    EXPECT_EQ(+ball->array_0x52_82.roll, c.box);
  }
}

TEST(ManaLook, AnUnchangedLookKeepsItsFrame) {
  ManaWorld mana;
  Thing* ball = mana.Ball(20, 20, 300);
  // 300 mana already has the look the ball was created with, so a frame set by hand must survive
  // the update.
  ball->byte_0x5C_92 = 3;
  UpdateManaBallLook(ball);
  EXPECT_EQ(+ball->byte_0x5C_92, 3);
}

// ---------------------------------------------------------------------------------------
// Merging

TEST(ManaMerge, ManaAlwaysAddsAndTheCasesPickTheOwner) {
  // Indexes into owners[] below: None is index 0, WizardA and WizardB are things a and b, and
  // Building is a class-10 thing.
  enum Owner { None, WizardA, WizardB, Building };
  struct Case {
    const char* name;
    Owner mine, theirs;
    bool theirsLocked;
    Owner result;
    bool locked;
  };
  // WizardB is the richer one (200 against 100). A lock carries over only when an ownerless ball
  // takes the other ball's owner; an owned ball that keeps its owner against an unowned locked
  // ball ends unlocked.
  const Case cases[] = {
      {"none takes theirs and their lock", None, WizardA, true, WizardA, true},
      {"none takes theirs without lock", None, WizardA, false, WizardA, false},
      {"none and none", None, None, false, None, false},
      {"owned keeps against none", WizardA, None, true, WizardA, false},
      {"building yields to a wizard", Building, WizardA, false, WizardA, false},
      {"wizard keeps against a building", WizardA, Building, false, WizardA, false},
      {"richer wizard keeps", WizardB, WizardA, false, WizardB, false},
      {"poorer wizard yields", WizardA, WizardB, false, WizardB, false},
      {"same owner", WizardA, WizardA, false, WizardA, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManaWorld mana;
    Thing* a = mana.world.Spawn(3, 0, 0, {At(40), At(40), 0});
    Thing* b = mana.world.Spawn(3, 0, 0, {At(41), At(40), 0});
    Thing* building = mana.world.Spawn(10, 45, 52, {At(42), At(40), 0});
    // These amounts make b the richer wizard in the richer and poorer cases.
    a->dword_0x8C_140 = 100;
    b->dword_0x8C_140 = 200;
    const uint16_t owners[] = {0, IndexOf(a), IndexOf(b), IndexOf(building)};
    // Both balls sit in the same cell; the ball passed first to MergeManaBalls is the one that
    // survives.
    Thing* ball = mana.Ball(20, 20, 1000);
    Thing* other = mana.Ball(20, 20, 500);
    ball->playerEntityIndex_0x94_148 = owners[c.mine];
    other->playerEntityIndex_0x94_148 = owners[c.theirs];
    if (c.theirsLocked) {
      other->struct_byte_0xc_12_15 |= kManaClaimLocked;
    }
    MergeManaBalls(ball, other);
    // 1000 + 500, whichever owner wins.
    EXPECT_EQ(+ball->dword_0x90_144, 1500u);
    EXPECT_EQ(+ball->playerEntityIndex_0x94_148, owners[c.result]);
    EXPECT_EQ((ball->struct_byte_0xc_12_15 & kManaClaimLocked) != 0, c.locked);
    // Class 0 marks the other ball's slot as freed.
    EXPECT_EQ(+other->type_0x3F_63, 0) << "freed";
    // After freeing a slot, the table must still pass the world's consistency checks.
    EXPECT_EQ(mana.world.CheckInvariants(), "");
  }
}

// A ball whose filter (from a save) lets it find a wizard merges nothing.
TEST(ManaMerge, OnlyManaThingsAreMergedAway) {
  ManaWorld mana;
  Thing* ball = mana.Ball(20, 20, 1000);
  Thing* wizard = mana.world.Spawn(3, 0, 0, {At(20), At(20), 320});
  // Gives the wizard a value in the mana field, to show it is not added: the ball keeps 1000 and
  // the wizard keeps class 3.
  wizard->dword_0x90_144 = 77;
  MergeManaBalls(ball, wizard);
  EXPECT_EQ(+wizard->type_0x3F_63, 3);
  EXPECT_EQ(+ball->dword_0x90_144, 1000u);
}

TEST(ManaMerge, RestingOnTheGroundMergesOverlappingBallsOfAnotherOwnerUnlessFading) {
  struct Case {
    const char* name;
    bool sameThingOwner, fading;
    bool merged;
  };
  // word_0x1A_26 is compared between the two balls; equal values never merge.
  const Case cases[] = {{"merges", false, false, true},
                        {"same owner word never merges", true, false, false},
                        {"a fading ball takes nothing", false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManaWorld mana;
    Thing* ball = mana.Ball(20, 20, 1000);
    Thing* other = mana.Ball(20, 20, 500);
    // Both balls rest at 320 with no vertical speed, so UpdateManaBall takes the resting path that
    // looks for overlapping balls.
    ball->array_0x4C_76.z = other->array_0x4C_76.z = 320;
    ball->word_0x2C_44 = 0;
    ball->word_0x1A_26 = 7;
    other->word_0x1A_26 = c.sameThingOwner ? 7 : 8;
    if (c.fading) {
      ball->struct_byte_0xc_12_15 |= kManaFading;
      // A nonzero life keeps the fading ball from ending on this turn, so only the merge is under
      // test.
      ball->dword_0x8 = 100;
    }
    UpdateManaBall(ball);
    EXPECT_EQ(+other->type_0x3F_63 == 0, c.merged);
    EXPECT_EQ(+ball->dword_0x90_144, c.merged ? 1500u : 1000u);
  }
}

// ---------------------------------------------------------------------------------------
// Claims and pushes

TEST(ManaClaims, StrongClaimsAlwaysWinWeakOnesOnlyWhileUnlocked) {
  struct Case {
    const char* name;
    bool locked;
    uint32_t strength;
    bool claimantIsOwner;
    bool taken;
    bool lockedAfter;
  };
  // Strength 0 is a weak claim and 1 a strong one. A strong claim always takes the ball and also
  // sets the lock, a weak one is refused by a lock, and the owner claiming its own ball changes
  // nothing.
  const Case cases[] = {
      {"weak on unlocked", false, 0, false, true, false},
      {"weak on locked", true, 0, false, false, true},
      {"strong on locked", true, 1, false, true, true},
      {"strong on unlocked locks", false, 1, false, true, true},
      {"owner's own claim", false, 1, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManaWorld mana;
    ScopedSoundRecording sounds;
    Thing* ball = mana.Ball(20, 20, 300);
    Thing* owner = mana.world.Spawn(3, 0, 0, {At(40), At(40), 0});
    Thing* claimant = mana.world.Spawn(3, 0, 0, {At(41), At(40), 0});
    ball->playerEntityIndex_0x94_148 = IndexOf(owner);
    ball->struct_byte_0xc_12_15 |= kManaCarried;
    ball->word_0x96_150 = 0;
    if (c.locked) {
      ball->struct_byte_0xc_12_15 |= kManaClaimLocked;
    }
    ball->str_0x5E_94.word_0x68_104 = c.claimantIsOwner ? IndexOf(owner) : IndexOf(claimant);
    ball->str_0x5E_94.dword_0x64_100 = c.strength;
    UpdateManaBall(ball);
    EXPECT_EQ(+ball->playerEntityIndex_0x94_148, c.taken ? IndexOf(claimant) : IndexOf(owner));
    EXPECT_EQ((ball->struct_byte_0xc_12_15 & kManaClaimLocked) != 0, c.lockedAfter);
    // The claim fields are cleared whether or not the claim succeeded, so a claim lasts only one
    // turn.
    EXPECT_EQ(+ball->str_0x5E_94.word_0x68_104, 0);
    EXPECT_EQ(+ball->str_0x5E_94.dword_0x64_100, 0u);
    using Requests = std::vector<ScopedSoundRecording::Request>;
    // A taken ball produces exactly one sound request, made for the claimant with arguments -1 and
    // 4; a refused claim is silent.
    const Requests expected =
        c.taken ? Requests{{IndexOf(claimant), int16_t{-1}, int16_t{4}}} : Requests{};
    EXPECT_EQ(sounds.Requests(), expected);
  }
}

TEST(ManaClaims, APushHeadsTheBallForItsPusherAtThePushSpeed) {
  ManaWorld mana;
  Thing* ball = mana.Ball(20, 20, 300);
  // Five cells further along y, which the comment calls due south.
  Thing* pusher = mana.world.Spawn(10, 54, 59, {At(20), At(25), 0});  // due south
  ball->byte_0x39_57 = 0;  // resting: only the push moves it
  ball->array_0x4C_76.z = 320;
  ball->word_0x2C_44 = 0;
  ball->str_0x5E_94.word_0x76_118 = 40;
  ball->str_0x5E_94.word_0x7A_122 = IndexOf(pusher);
  UpdateManaBall(ball);
  // Heading 1024 faces the pusher, and the ball moves 40, the push speed, along y only.
  EXPECT_EQ(+ball->word_0x1C_28, 1024);
  EXPECT_EQ(+ball->array_0x4C_76.y, At(20) + 40);
  EXPECT_EQ(+ball->array_0x4C_76.x, At(20));
  // The pusher field is cleared after one use.
  EXPECT_EQ(+ball->str_0x5E_94.word_0x7A_122, 0);
}

// ---------------------------------------------------------------------------------------
// Rolling

TEST(ManaRolling, ABounceBelow17Stops) {
  // Both cases start 10 above the resting height, so the fall reaches the ground on this turn; -52
  // comes back up as 17 and -48 stops at 0.
  for (const auto& [vz, bounce] : {std::pair<int, int>{-52, 17}, {-48, 0}}) {
    SCOPED_TRACE(vz);
    ManaWorld mana;
    Thing* ball = mana.Ball(20, 20, 300);
    ball->array_0x4C_76.z = 330;
    ball->word_0x2C_44 = static_cast<uint16_t>(vz);
    UpdateManaBall(ball);
    EXPECT_EQ(+ball->array_0x4C_76.z, 320);
    EXPECT_EQ(Signed(ball->word_0x2C_44), bounce);
  }
}

TEST(ManaRolling, OnTheGroundTheSlopeAndFrictionSlowItAndItsSpeedIsClamped) {
  ManaWorld mana;
  // Cells 21,20 and 21,21 are raised, so the ground rises east of the ball.
  mana.world.SetHeight(21, 20, 16);  // uphill to the east
  mana.world.SetHeight(21, 21, 16);
  Thing* ball = mana.Ball(20, 20, 300);
  // Starts 10 units into cell 20 on both axes, so a move of 64 stays inside the cell: At(20, 10) +
  // 64 = At(20, 74).
  ball->array_0x4C_76 = {At(20, 10), At(20, 10), 320};
  ball->word_0x2C_44 = 0;
  ball->axis_0x9A_154x = {200, 0, 0};  // clamped to 64
  UpdateManaBall(ball);
  // The position moves by the clamped 64 before the slope and friction change the speed.
  EXPECT_EQ(+ball->array_0x4C_76.x, At(20, 74));
  // vx := (64 + 10 - 16 - 16 + 10) x 250 / 256
  EXPECT_EQ(Signed(ball->axis_0x9A_154x.x), 52 * 250 / 256);
  EXPECT_EQ(Signed(ball->axis_0x9A_154x.y), 0);
}

TEST(ManaRolling, BoxedInUnderACaveCeilingTheBallFindsAWayOutOrSlips) {
  // Heading 0 (north): the first way out is 512 + 170, east and a little south.
  constexpr int kFirst = 512 + 170;
  // The way-out point is 256 units along angle kFirst, using the 16-bit-scaled sine table; y is
  // subtracted because north is smaller y, so this angle ends slightly south.
  const uint16_t wayOutX = static_cast<uint16_t>(At(20) + ((256 * SineTable[kFirst]) >> 16));
  const uint16_t wayOutY = static_cast<uint16_t>(At(20) - ((256 * SineTable[kFirst + 512]) >> 16));
  struct Case {
    const char* name;
    bool pushed;
    bool eastOpen;
    uint16_t x, y;
    uint16_t heading;
  };
  // With no open cell the ball slips 64 along both x and y and keeps heading 0; a pushed ball
  // stays put and only turns to heading 1024, toward its pusher.
  const Case cases[] = {
      {"first angle east", false, true, wayOutX, wayOutY, kFirst},
      {"no room anywhere: slip south-east", false, false, At(20) + 64, At(20) + 64, 0},
      {"a pushed ball stays", true, true, At(20), At(20), 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManaWorld mana(LevelKind::Cave);
    // The cave limit is 10 everywhere, except cells 22 to 39 along x when east is open, which
    // gives that strip more room.
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        mana.world.SetLimit(x, y, c.eastOpen && x >= 22 && x < 40 ? 100 : 10);
      }
    }
    Thing* ball = mana.Ball(20, 20, 300);
    ball->array_0x4C_76.z = 320;
    ball->word_0x1C_28 = 0;
    ball->axis_0x9A_154x = {0, 0, 0};
    ball->word_0x2C_44 = 0;
    if (c.pushed) {
      Thing* pusher = mana.world.Spawn(10, 54, 59, {At(20), At(21), 0});
      ball->str_0x5E_94.word_0x76_118 = 30;
      ball->str_0x5E_94.word_0x7A_122 = IndexOf(pusher);
    }
    UpdateManaBall(ball);
    EXPECT_EQ(+ball->array_0x4C_76.x, +c.x);
    EXPECT_EQ(+ball->array_0x4C_76.y, +c.y);
    EXPECT_EQ(+ball->word_0x1C_28, +c.heading);
    // Every case expects the same downward speed of -128.
    EXPECT_EQ(Signed(ball->word_0x2C_44), -128);
    EXPECT_EQ(mana.world.CheckInvariants(), "");
  }
}

// ---------------------------------------------------------------------------------------
// Carriers and fading

TEST(ManaCarried, TheBallFollowsItsCarrierAndDropsWhenItCannot) {
  struct Case {
    const char* name;
    uint8_t carrierClass, carrierModel;
    int carrierDx;  // east of the ball
    uint16_t carrierZ;
    bool carriedAfter;
    Axis3D expected;
  };
  // A near carrier pulls the ball to its x and lifts it 32. A carrier 600 units away pulls the
  // ball only 16. Past 1024 units the ball is dropped and keeps its position, and a class-3 thing
  // of model 0 is no carrier.
  const Case cases[] = {
      {"player's carrier near: climbs 32", 3, 3, 8, 900, true, {At(20) + 8, At(20), 352}},
      {"above the band: sinks by the climb", 3, 3, 0, 0, true, {At(20), At(20), 320 - 32}},
      {"far: moves 16", 3, 3, 600, 320, true, {At(20) + 16, At(20), 320}},
      {"beyond 1024: dropped", 3, 3, 1025, 320, false, {At(20), At(20), 320}},
      {"a wizard is no carrier", 3, 0, 8, 320, false, {At(20), At(20), 320}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManaWorld mana;
    mana.world.FillTerrain(0, 1);
    Thing* ball = mana.Ball(20, 20, 300);
    ball->array_0x4C_76.z = 320;
    if (c.carrierZ == 0) {
      ball->array_0x4C_76.z = 320;
    }
    Thing* carrier = mana.world.Spawn(c.carrierClass, c.carrierModel, 0,
                                      {static_cast<uint16_t>(At(20) + c.carrierDx), At(20),
                                       static_cast<uint16_t>(c.carrierZ == 0 ? 0 : c.carrierZ)});
    if (c.carrierZ == 0) {
      carrier->array_0x4C_76.z = 320 - 600;  // the ball is above the band's top
    }
    ball->struct_byte_0xc_12_15 |= kManaCarried;
    // The carrier is named by table index together with the carried flag.
    ball->word_0x96_150 = IndexOf(carrier);
    UpdateManaBall(ball);
    EXPECT_EQ((ball->struct_byte_0xc_12_15 & kManaCarried) != 0, c.carriedAfter);
    EXPECT_EQ(+ball->array_0x4C_76.x, +c.expected.x);
    EXPECT_EQ(+ball->array_0x4C_76.y, +c.expected.y);
    EXPECT_EQ(+ball->array_0x4C_76.z, +c.expected.z);
  }
}

TEST(ManaFading, LifeCountsDownSettingTheHintsAndEndsAtZero) {
  ManaWorld mana;
  Thing* ball = mana.Ball(20, 20, 300);
  ball->struct_byte_0xc_12_15 |= kManaFading;
  ball->byte_0x39_57 = 0;
  // Life 13: the first turn leaves 12 and sets the early hint; six more leave 6 with the late hint
  // in its place; five more leave 1, still alive; the next turn reaches 0 and ends the ball.
  ball->dword_0x8 = 13;
  UpdateManaBall(ball);
  EXPECT_TRUE(ball->struct_byte_0xc_12_15 & kFadeHintEarly);
  for (int i = 0; i < 6; ++i) {
    UpdateManaBall(ball);
  }
  EXPECT_EQ(+ball->dword_0x8, 6);
  EXPECT_TRUE(ball->struct_byte_0xc_12_15 & kFadeHintLate);
  EXPECT_FALSE(ball->struct_byte_0xc_12_15 & kFadeHintEarly);
  for (int i = 0; i < 5; ++i) {
    UpdateManaBall(ball);
  }
  EXPECT_FALSE(Dead(ball));
  UpdateManaBall(ball);
  EXPECT_TRUE(Dead(ball));
}

TEST(ManaBall, AWhirlwindsHoldSkipsTheTurnOnce) {
  ManaWorld mana;
  Thing* ball = mana.Ball(20, 20, 300);
  ball->struct_byte_0xc_12_15 |= kHeldByWhirlwind;
  // A claim is pending while the ball is held; after the turn the hold flag is cleared, but the
  // owner is still 0.
  ball->str_0x5E_94.word_0x68_104 = IndexOf(mana.world.Spawn(3, 0, 0, {At(40), At(40), 0}));
  UpdateManaBall(ball);
  EXPECT_FALSE(ball->struct_byte_0xc_12_15 & kHeldByWhirlwind);
  EXPECT_EQ(+ball->playerEntityIndex_0x94_148, 0) << "the claim waits";
}

// ---------------------------------------------------------------------------------------
// The guarded ball

TEST(GuardedManaBall, EachGuardLevelAnswersClaimsOnItsOwnTurns) {
  struct Case {
    uint8_t level;
    std::vector<int> bolts;  // class-9 things after each claimed turn
    int explodesOnTurn;      // 0: never within 10 turns
  };
  // Level 0 fires one bolt and explodes on the first claimed turn. Level 1 adds a bolt every
  // second turn and explodes on the ninth. Levels 2 and 3 keep a single bolt and explode on turn
  // 3. Level 4 neither fires nor explodes within ten turns.
  const Case cases[] = {
      {0, {1}, 1},       {1, {0, 1, 1, 2, 2, 3, 3, 4, 4}, 9},    {2, {1, 1, 1}, 3},
      {3, {1, 1, 1}, 3}, {4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.level));
    ManaWorld mana;
    ScopedExperienceRecording experience;
    Axis3D at{At(20), At(20), 320};
    // Creation row 10/57 builds the guarded ball; the assert pins the byte_0x45_69 value the rest
    // of the test relies on.
    Thing* ball = CreateFromCreationRow(10, 57, at);
    ASSERT_NE(ball, nullptr);
    ASSERT_EQ(ball->byte_0x45_69, 62);
    ball->byte_0x46_70 = c.level;
    ball->word_0x28_40 = 77;  // loyal to another player
    ball->byte_0x39_57 = 0;
    Thing* claimant = mana.world.Spawn(3, 0, 0, {At(30), At(20), 320});
    ball->str_0x5E_94.word_0x68_104 = IndexOf(claimant);
    int turn = 0;
    // Stops when the ball dies or the expected list runs out, so on an explosion turn equals the
    // explosion turn.
    while (!Dead(ball) && turn < static_cast<int>(c.bolts.size())) {
      UpdateGuardedManaBall(ball);
      EXPECT_EQ(CountClass(9), c.bolts[turn]) << "turn " << turn + 1;
      ++turn;
    }
    EXPECT_EQ(Dead(ball), c.explodesOnTurn != 0);
    if (c.explodesOnTurn != 0) {
      EXPECT_EQ(turn, c.explodesOnTurn);
      // The explosion records one award, to 77 (the ball's word_0x28_40), with arguments 22 and 1.
      EXPECT_EQ(experience.Awards(), (std::vector<ScopedExperienceRecording::Award>{{77, 22, 1}}));
    }
  }
}

// Two guarded balls meeting on the ground: the rolling one takes the other's loyalty, owner,
// guard level and damage when its own guard is weaker, or when their loyalties differ and
// its seed steps to an odd value; the mana always adds up.
TEST(GuardedManaBall, MeetingBallsKeepTheStrongerGuardOrACoinBetweenLoyalties) {
  struct Case {
    const char* name;
    uint8_t level, otherLevel;
    bool sameLoyalty;
    uint16_t seed;  // 0 steps to an odd value, 1 to an even one
    bool takesTheOthers;
  };
  // Meeting balls swap to the other ball's values when their own guard level is lower, or when the
  // loyalties differ and the seed steps to an odd value, even for the stronger ball; mana adds to
  // 1500 in every case.
  const Case cases[] = {
      {"weaker: takes the other's", 1, 2, true, 1, true},
      {"stronger: keeps its own", 2, 1, true, 0, false},
      {"equal, one loyalty: keeps its own", 2, 2, true, 0, false},
      {"equal, two loyalties, odd: takes the other's", 2, 2, false, 0, true},
      {"equal, two loyalties, even: keeps its own", 2, 2, false, 1, false},
      {"stronger, two loyalties, odd: takes the other's", 3, 1, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManaWorld mana;
    Axis3D at{At(20), At(20), 320};
    Thing* ball = CreateFromCreationRow(10, 57, at);
    Thing* other = CreateFromCreationRow(10, 57, at);
    ASSERT_NE(other, nullptr);
    // Marks this ball as the rolling one; with no vertical speed it is on the ground when it meets
    // the other.
    ball->byte_0x39_57 = 1;
    ball->word_0x2C_44 = 0;
    ball->word_0x1A_26 = 7;
    other->word_0x1A_26 = 8;
    ball->word_0x14_20 = c.seed;
    ball->byte_0x46_70 = c.level;
    other->byte_0x46_70 = c.otherLevel;
    ball->word_0x28_40 = 70;
    other->word_0x28_40 = c.sameLoyalty ? 70 : 71;
    // Distinct owner, damage and mana on each ball, so the expectations show which ball's values
    // were kept.
    ball->playerEntityIndex_0x94_148 = 0;
    other->playerEntityIndex_0x94_148 = 5;
    ball->word_0x2A_42 = 100;
    other->word_0x2A_42 = 200;
    ball->dword_0x90_144 = 1000;
    other->dword_0x90_144 = 500;
    UpdateGuardedManaBall(ball);
    EXPECT_EQ(+other->type_0x3F_63, 0) << "freed";
    EXPECT_EQ(+ball->dword_0x90_144, 1500u);
    const bool t = c.takesTheOthers;
    EXPECT_EQ(+ball->byte_0x46_70, t ? c.otherLevel : c.level);
    EXPECT_EQ(+ball->word_0x28_40, t ? (c.sameLoyalty ? 70 : 71) : 70);
    EXPECT_EQ(+ball->playerEntityIndex_0x94_148, t ? 5 : 0);
    EXPECT_EQ(+ball->word_0x2A_42, t ? 200 : 100);
  }
}

// A thrown guarded ball slows by 4 a turn until its speed is 4 or less, and goes on at that.
TEST(GuardedManaBall, AThrownBallSlowsByFourToAtMostFour) {
  struct Case {
    int16_t speed;
    std::vector<int> steps;  // x gained each turn, heading east, level
  };
  // Speed 20 goes 16, 12, 8, 4 and then stays at 4; 6 drops to 2 and 5 to 1, and both keep that; 4
  // is already slow enough; -10 slows toward zero as -6, then stays at -2.
  const Case cases[] = {
      {20, {16, 12, 8, 4, 4, 4}}, {6, {2, 2, 2}}, {5, {1, 1}}, {4, {4, 4, 4}}, {-10, {-6, -2, -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    ManaWorld mana;
    // Started at z 2000, so the ball stays airborne and the gravity step shows on every turn.
    Axis3D at{At(20), At(20), 2000};
    Thing* ball = CreateFromCreationRow(10, 57, at);
    ball->word_0x82_130 = static_cast<uint16_t>(c.speed);
    // Heading 512 is east, so each turn's x gain equals the speed used.
    ball->word_0x1C_28 = 512;
    ball->word_0x1E_30 = 0;
    ball->word_0x2C_44 = 128;
    std::vector<int> steps;
    int vz = 128;
    for (size_t turn = 0; turn < c.steps.size(); ++turn) {
      const uint16_t x = ball->array_0x4C_76.x, z = ball->array_0x4C_76.z;
      UpdateGuardedManaBall(ball);
      steps.push_back(Signed(static_cast<uint16_t>(ball->array_0x4C_76.x - x)));
      vz -= 16;
      // Vertical speed starts at 128 and loses 16 a turn before the move, so z changes by 112, 96,
      // 80 and so on.
      EXPECT_EQ(ball->array_0x4C_76.z - z, vz) << "gravity 16 a turn";
    }
    EXPECT_EQ(steps, c.steps);
  }
}

TEST(GuardedManaBall, ItsOwnPlayersClaimIsDroppedAndABadClaimantIgnored) {
  // 77 is the ball's own loyalty value, and 1000 an index past the table; neither may fire a bolt,
  // and both claims are cleared.
  for (const uint16_t claimant : {uint16_t{77}, uint16_t{1000}}) {
    ManaWorld mana;
    Axis3D at{At(20), At(20), 320};
    Thing* ball = CreateFromCreationRow(10, 57, at);
    ball->byte_0x46_70 = 0;
    ball->word_0x28_40 = 77;
    ball->str_0x5E_94.word_0x68_104 = claimant;
    UpdateGuardedManaBall(ball);
    EXPECT_FALSE(Dead(ball));
    EXPECT_EQ(+ball->str_0x5E_94.word_0x68_104, 0);
    EXPECT_EQ(CountClass(9), 0);
  }
}

TEST(GuardedManaBall, TheBoltIsAimedAtTheClaimantFromTheBallsCentre) {
  ManaWorld mana;
  ScopedSoundRecording sounds;
  Axis3D at{At(20), At(20), 320};
  Thing* ball = CreateFromCreationRow(10, 57, at);
  ball->byte_0x46_70 = 0;
  ball->word_0x2A_42 = 55;
  // Ten cells further along y, so the aim is straight along y.
  Thing* claimant = mana.world.Spawn(3, 0, 0, {At(20), At(30), 320});
  ball->str_0x5E_94.word_0x68_104 = IndexOf(claimant);
  UpdateGuardedManaBall(ball);
  Thing* bolt = nullptr;
  for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
    if (ThingAt(i).type_0x3F_63 == 9) {
      bolt = &ThingAt(i);
    }
  }
  ASSERT_NE(bolt, nullptr);
  EXPECT_EQ(+bolt->word_0x96_150, IndexOf(claimant));
  // Both angle fields are expected to be 1024, facing the claimant.
  EXPECT_EQ(+bolt->word_0x1C_28, 1024);
  EXPECT_EQ(+bolt->word_0x20_32, 1024);
  // The bolt takes the ball's word_0x2A_42, the value the merging test moves along with the guard.
  EXPECT_EQ(+bolt->word_0x2A_42, 55);
  // The bolt starts at the ball's height plus its box's fov value, the centre named by the test.
  EXPECT_EQ(+bolt->array_0x4C_76.z, 320 + ball->array_0x52_82.fov);
  // The third element of the first sound request must be 9.
  EXPECT_EQ(std::get<2>(sounds.Requests().at(0)), 9);
}

// ---------------------------------------------------------------------------------------
// Beams, banners, magnets, the fountain

TEST(ManaMagnet, PullsUnpushedManaStrictlyWithinItsReach) {
  ManaWorld mana;
  Thing* magnet = mana.world.Spawn(10, 54, 59, {At(20), At(20), 0});
  magnet->dword_0x8 = 10;
  // dword_0x10_16 holds the reach squared; strictly within means a ball exactly 100 away, like
  // edge, is not pulled.
  magnet->dword_0x10_16 = 100 * 100;
  Thing* near = mana.Ball(20, 20, 300);
  near->array_0x4C_76.x = At(20) + 30;
  Thing* edge = mana.Ball(20, 20, 300);
  edge->array_0x4C_76.x = At(20) + 100;
  Thing* pushed = mana.Ball(20, 20, 300);
  // A ball already pushed by index 5 keeps that pusher and is not pulled.
  pushed->str_0x5E_94.word_0x7A_122 = 5;
  Thing* fast = mana.Ball(20, 20, 300);
  // This ball lies 60 away, twice near's 30, and expects a push speed of 42 against near's 30.
  fast->array_0x4C_76.y = At(20) - 60;
  // The magnet searches the per-turn lists, so they are rebuilt after the balls are spawned.
  RebuildPerTurnThingLists();
  ManaMagnetState_219D80(magnet);
  EXPECT_EQ(+near->str_0x5E_94.word_0x7A_122, IndexOf(magnet));
  EXPECT_EQ(+near->str_0x5E_94.word_0x76_118, 30);
  EXPECT_EQ(+fast->str_0x5E_94.word_0x76_118, 42);
  EXPECT_EQ(+edge->str_0x5E_94.word_0x7A_122, 0);
  EXPECT_EQ(+pushed->str_0x5E_94.word_0x7A_122, 5);
}

TEST(ManaBanner, AWizardsClaimHandsOverEverythingTheBannerOwns) {
  for (const bool byWizard : {true, false}) {
    ManaWorld mana;
    // Spawned at z 999; the update must bring the banner down to 320.
    Thing* banner = mana.world.Spawn(10, 40, 42, {At(20), At(20), 999});
    Thing* owned = mana.Ball(21, 20, 300);
    owned->playerEntityIndex_0x94_148 = IndexOf(banner);
    Thing* claimant = mana.world.Spawn(byWizard ? 3 : 5, 0, 0, {At(30), At(20), 0});
    banner->str_0x5E_94.word_0x68_104 = IndexOf(claimant);
    BannerState_217AE0(banner);
    EXPECT_EQ(+banner->array_0x4C_76.z, 320);
    EXPECT_TRUE(Dead(banner));
    // Only a class-3 claimant receives what the banner owned; with a class-5 claimant the ball
    // still names the banner, although the banner dies either way.
    EXPECT_EQ(+owned->playerEntityIndex_0x94_148, byWizard ? IndexOf(claimant) : IndexOf(banner));
  }
}

TEST(ClaimBeams, MarkClaimableThingsWithTheirStrength) {
  // State 12 marks claims with strength 0 and state 77 with strength 1.
  for (const uint8_t state : {12, 77}) {
    ManaWorld mana;
    Thing* beam = mana.world.Spawn(10, 12, state, {At(20), At(20), 320});
    beam->word_0x1A_26 = 9;
    beam->dword_0x8 = 5;
    beam->byte_0x41_65 = 0xFF;
    beam->byte_0x42_66 = 0xFF;
    beam->array_0x52_82 = {0, 200, 200, 200};
    beam->byte_0x5D_93 = 1;
    Thing* ball = mana.Ball(20, 20, 300);
    ball->array_0x4C_76.z = 320;
    // The ball is flagged solid, which the beam needs in order to mark it.
    ball->struct_byte_0xc_12_15 |= kThingSolid;
    // Runs whatever procedure the update record for class 10 in this state names.
    CallThingProcedure(UpdateRecordOf(10, state)->id, beam);
    // The claim carries the beam's word_0x1A_26 of 9.
    EXPECT_EQ(+ball->str_0x5E_94.word_0x68_104, 9);
    EXPECT_EQ(+ball->str_0x5E_94.dword_0x64_100, state == 77 ? 1u : 0u);
    EXPECT_EQ(+beam->byte_0x5C_92, 1);
    EXPECT_EQ(+beam->dword_0x10_16, 1u);
  }
}

TEST(ManaFountain, SpillsThreeFadingBallsAndAwardsExperienceOnEvenAges) {
  ManaWorld mana;
  ScopedExperienceRecording experience;
  Thing* fountain = mana.world.Spawn(10, 91, 98, {At(20), At(20), 320});
  // The fountain's seed; the lambda below replays it to predict every ball.
  fountain->word_0x14_20 = 1234;
  // Age 2 is even and awards experience; after the age is set to 3, the award count must stay at
  // 26.
  fountain->byte_0x3E_62 = 2;
  LocalPlayerRecord().playerIndex_0x00a_2BE4_11240 = 42;
  UpdateManaFountain(fountain);
  std::vector<Thing*> balls;
  for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
    if (ThingAt(i).type_0x3F_63 == 10 && ThingAt(i).subtype_0x40_64 == 39) {
      balls.push_back(&ThingAt(i));
    }
  }
  ASSERT_EQ(balls.size(), 3u);
  uint16_t seed = 1234;
  // Same step as the fountain's seed, drawn in the order its values are expected: speed, vertical
  // speed, two draws for colour and mana, then heading, for each ball in table order.
  const auto step = [&seed] { return seed = static_cast<uint16_t>(seed * 9377 + 9439); };
  for (Thing* ball : balls) {
    EXPECT_TRUE(ball->struct_byte_0xc_12_15 & kManaFading);
    EXPECT_EQ(+ball->dword_0x8, 140);
    // Speed is at least 64 and, from the modulus, below 768.
    const int speed = std::max(step() % 768, 64);
    EXPECT_EQ(+ball->word_0x82_130, speed);
    EXPECT_EQ(+ball->word_0x2C_44, (step() & 0x7F) + 128);
    const uint16_t a = step(), b = step();
    // Mana is b % 2560 + 1, so it runs from 1 to 2560 and is never 0.
    EXPECT_EQ(+ball->dword_0x90_144, b % 2560 + 1u);
    // a % 9 - 1 picks the colour base, and the look step comes from the ball's mana.
    EXPECT_EQ(+ball->word_0x5A_90, PlayerColourSpriteBase(a % 9 - 1) + ManaLookStep(b % 2560 + 1));
    EXPECT_EQ(+ball->word_0x1C_28, step() & 0x7FF);
    EXPECT_EQ(+ball->array_0x4C_76.z, 320 + 96);
  }
  ASSERT_EQ(experience.Awards().size(), 26u);
  EXPECT_EQ(experience.Awards()[3], (ScopedExperienceRecording::Award{
                                        42, 3, SpellLevel(3, 2).singlePlayerThreshold / 512}));
  fountain->byte_0x3E_62 = 3;
  UpdateManaFountain(fountain);
  EXPECT_EQ(experience.Awards().size(), 26u);
}

}  // namespace
