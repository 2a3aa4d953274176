// Creature kind 27, the five-armed burrower: its set-up, the hits its arms take (at most 76 a
// hit, handed on to the head), an arm's collapse, 100 turns away and regrowth with 920-1839
// life, the head that dies only when hurt with no arm left, the burrowing cycle and its jump
// of 2,048-3,840, the head's move, and the arms' shots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/world/mana_balls.h"
#include "engine/world/terrain_queries.h"
#include "tests/actors/creature_fixture.h"
#include "tests/actors/late_kinds_fixture.h"
#include "tests/support/level_fakes.h"
#include "tests/support/spell_wizards.h"

namespace {

// The burrower's spawn point; MakeBurrower replaces its z with the ground height there.
constexpr Axis3D kAt{0x8080, 0x8080, 0};
constexpr uint8_t kGround = 4;  // x 32 = 128
// The head's life, both as made and after any hit that does not kill it.
constexpr int32_t kUnhurt = 1000000;

struct Burrower {
  Thing* head;
  // Each arm's first member, reached from the previous arm's last link.
  std::vector<Thing*> roots;               // arms 0-4
  std::vector<std::vector<Thing*>> links;  // nine per arm
};

// A burrower standing on flat land, as a level's entry places it.
Burrower MakeBurrower(ThingWorld& world, Axis3D at = kAt) {
  world.FillTerrain(kGround, 1, kLandTile);
  at.z = static_cast<uint16_t>(TerrainHeightAt(at.x, at.y));
  Burrower burrower{MakeCreature(27, at), {}, {}};
  Thing* member = burrower.head;
  for (int arm = 0; arm < 5; ++arm) {
    member = &ThingAt(member->word_0x34_52);
    burrower.roots.push_back(member);
    burrower.links.emplace_back();
    for (int k = 0; k < 9; ++k) {
      member = &ThingAt(member->word_0x34_52);
      burrower.links.back().push_back(member);
    }
  }
  burrower.head->byte_0x3E_62 = 1;
  return burrower;
}

// The head standing still under an order that does nothing: each turn moves only the arms.
void HoldStill(Thing* head) {
  // 223 with byte_0x49_73 at 11 is the order that, per the comment above, does nothing.
  head->byte_0x45_69 = 223;
  head->byte_0x49_73 = 11;
}

// Tests the hidden flag on a thing's flag word, which the collapse and regrowth checks read.
bool Hidden(const Thing* thing) { return (thing->struct_byte_0xc_12_15 & kThingHidden) != 0; }

TEST(FiveArmedBurrower, ItIsMadeWithFiveArmsOfGrowingStrength) {
  ThingWorld world;
  ScopedThingSprites sprites;
  const Burrower b = MakeBurrower(world);
  const Thing& head = *b.head;
  EXPECT_EQ(+head.byte_0x45_69, 217);
  EXPECT_EQ(+head.dword_0x8, kUnhurt);
  EXPECT_EQ(+head.dword_0x4, 36000);
  EXPECT_EQ(+head.dword_0x90_144, 20000u);
  EXPECT_EQ(+head.byte_0x3B_59, 5);
  EXPECT_EQ(+head.dword_0xA0_160x, ThingTypeRecordAt(38));
  EXPECT_EQ(+head.word_0x5A_90, 315);
  EXPECT_EQ(+head.array_0x52_82.pitch, 1024);
  EXPECT_EQ(+head.array_0x52_82.fov, 1536);
  EXPECT_EQ(+head.byte_0x39_57, 17);
  // Arm life rises by 4,600 per arm, starting at 1,380.
  const int32_t lives[] = {1380, 5980, 10580, 15180, 19780};
  for (int arm = 0; arm < 5; ++arm) {
    SCOPED_TRACE(arm);
    const Thing& root = *b.roots[arm];
    EXPECT_EQ(+root.dword_0x8, lives[arm]);
    EXPECT_EQ(+root.dword_0x4, lives[arm]);
    EXPECT_EQ(+root.word_0x5A_90, 316);
    EXPECT_EQ(+root.dword_0xA0_160x, ThingTypeRecordAt(44));
    EXPECT_EQ(+root.word_0x82_130, 16);
    EXPECT_NE(+root.array_0x4C_76.x, +kAt.x) << "placed out along its arm";
    for (const Thing* link : b.links[arm]) {
      EXPECT_EQ(+link->word_0x5A_90, 317);
      // Both high bits, 31 and 29, are set on every link.
      EXPECT_EQ(link->struct_byte_0xc_12_15 & 0xA0000000u, 0xA0000000u);
    }
  }
  // An empty string means every world invariant holds.
  EXPECT_EQ(world.CheckInvariants(), "");
}

struct HitCase {
  const char* name;
  uint32_t damage;
  uint8_t phase;
  int32_t lifeLost;
  bool headLearns;
};

TEST(FiveArmedBurrower, AnArmLosesAtMost76AHitAndTheHeadTurnsOnTheAttacker) {
  // A hit is capped at 76 life. While reaching (phase 3) the cap still holds; while collapsing
  // (phase 7) the arm takes nothing and the head learns nothing.
  const HitCase cases[] = {
      {"a small hit", 50, 1, 50, true},
      {"a big hit", 5000, 1, 76, true},
      {"just 76", 76, 1, 76, true},
      {"while reaching", 5000, 3, 76, true},
      {"while it collapses", 5000, 7, 0, false},
  };
  for (const HitCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    const Burrower b = MakeBurrower(world);
    // Placed away from the burrower, so the hit's attacker is a real thing.
    Thing* wizard = SpawnWizard(world, {.at = {0x2000, 0x2000, 0}});
    Thing* root = b.roots[2];
    root->byte_0x46_70 = test.phase;
    root->byte_0x44_68 = 0;
    // The pending hit goes on arm 2's root, in the same slots the creature tests use.
    root->str_0x5E_94.dword_0x5E_94 = test.damage;
    root->str_0x5E_94.word_0x62_98 = IndexOf(wizard);
    const int32_t life = root->dword_0x8;
    RunTurn(b.head);
    EXPECT_EQ(life - root->dword_0x8, test.lifeLost);
    const ThingInteractionSlots& headHit = b.head->str_0x5E_94;
    EXPECT_EQ(headHit.word_0x62_98 == IndexOf(wizard), test.headLearns);
    if (!test.headLearns) {
      continue;
    }
    // The head receives the full amount, not the capped loss; for a 5000 hit, the arm loses 76 and
    // the head records 5000.
    EXPECT_EQ(+headHit.dword_0x5E_94, test.damage);
    EXPECT_EQ(+root->str_0x5E_94.word_0x62_98, 0) << "the hit is taken once";
    // Its next turn the head turns on the attacker, unhurt.
    b.head->dword_0x8 = 5;
    RunTurn(b.head);
    EXPECT_EQ(+b.head->byte_0x45_69, 218);
    EXPECT_EQ(+b.head->word_0x96_150, IndexOf(wizard));
    EXPECT_EQ(+b.head->dword_0x8, kUnhurt);
  }
}

// An arm shot off collapses link by link, stays away 100 turns and grows back.
TEST(FiveArmedBurrower, AnArmShotOffCollapsesStaysAwayAndGrowsBack) {
  ThingWorld world;
  ScopedThingSprites sprites;
  const Burrower b = MakeBurrower(world);
  HoldStill(b.head);
  Thing* root = b.roots[1];
  Thing* wizard = SpawnWizard(world, {.at = {0x2000, 0x2000, 0}});
  // Life 10 against a 500 hit sends the root into its collapse.
  root->dword_0x8 = 10;
  root->str_0x5E_94.dword_0x5E_94 = 500;
  root->str_0x5E_94.word_0x62_98 = IndexOf(wizard);
  std::vector<int> phases;
  int away = 0;
  int32_t regrown = 0;
  // Runs until the root is back at phase 1 or below after its first change, with at most 400
  // turns.
  for (int turn = 0; turn < 400 && regrown == 0; ++turn) {
    RunTurn(b.head);
    const int phase = root->byte_0x46_70;
    if (phases.empty() || phases.back() != phase) {
      phases.push_back(phase);
      if (phase == 9) {
        // Gone: the root and its nine links are hidden, one arm fewer.
        EXPECT_TRUE(Hidden(root));
        for (const Thing* link : b.links[1]) {
          EXPECT_TRUE(Hidden(link));
        }
        EXPECT_EQ(+b.head->byte_0x3B_59, 4);
      }
    }
    // Counts turns spent in phases 9 and 10, the time the arm is gone.
    away += phase == 9 || phase == 10;
    if (phase <= 1 && phases.size() > 1) {
      regrown = root->dword_0x8;
    }
  }
  // Phase 7 first, then 8 through 12, then rest at 0.
  EXPECT_EQ(phases, (std::vector<int>{7, 8, 9, 10, 11, 12, 0}));
  EXPECT_EQ(away, 100);
  EXPECT_GE(regrown, 920);
  EXPECT_LE(regrown, 1839);
  // The head's arm count, which dropped to 4 at phase 9, is back to 5.
  EXPECT_EQ(+b.head->byte_0x3B_59, 5);
  EXPECT_FALSE(Hidden(root));
  for (const Thing* link : b.links[1]) {
    EXPECT_FALSE(Hidden(link));
  }
  EXPECT_EQ(world.CheckInvariants(), "");
}

TEST(FiveArmedBurrower, ARegrownArmHas920To1839Life) {
  for (const uint32_t rolled : {0u, 919u}) {
    ThingWorld world;
    ScopedThingSprites sprites;
    const Burrower b = MakeBurrower(world);
    HoldStill(b.head);
    Thing* root = b.roots[0];
    // Phase 12 with counter 9 makes this turn the one that regrows.
    root->byte_0x46_70 = 12;
    root->dword_0x10_16 = 9;
    // The seed is chosen so the roll gives rolled; the life is 920 + rolled, so 0 and 919 give the
    // bounds 920 and 1839.
    root->word_0x14_20 = SeedRolling(920, rolled);
    RunTurn(b.head);
    EXPECT_EQ(+root->dword_0x8, static_cast<int32_t>(920 + rolled));
    EXPECT_EQ(+root->byte_0x46_70, 0) << "back at rest";
  }
}

struct DeathCase {
  const char* name;
  uint8_t arms;
  uint8_t state;
  uint8_t stateAfter;
};

TEST(FiveArmedBurrower, TheHeadDiesOnlyWhenHurtWithNoArmLeft) {
  // With any arm left, the head goes to attack (218) at full life. With none, a fatal hit sends it
  // to 220.
  const DeathCase cases[] = {
      {"five arms, roaming", 5, 217, 218},
      {"one arm, attacking", 1, 218, 218},
      {"no arm, roaming", 0, 217, 220},
      {"no arm, attacking", 0, 218, 220},
  };
  for (const DeathCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    const Burrower b = MakeBurrower(world);
    Thing* wizard = SpawnWizard(world, {.at = {0x2000, 0x2000, 0}, .life = 1 << 28});
    b.head->byte_0x3B_59 = test.arms;
    b.head->byte_0x45_69 = test.state;
    // 2,000,000 is twice kUnhurt, so the hit kills a head with no arms.
    b.head->str_0x5E_94.dword_0x5E_94 = 2000000;
    b.head->str_0x5E_94.word_0x62_98 = IndexOf(wizard);
    RunTurn(b.head);
    EXPECT_EQ(+b.head->byte_0x45_69, test.stateAfter);
    if (test.stateAfter != 220) {
      EXPECT_EQ(+b.head->dword_0x8, kUnhurt);
      continue;
    }
    EXPECT_EQ(+b.head->word_0x24_36, IndexOf(wizard));
    RunTurn(b.head);  // dies: every thing of it goes to the release
    EXPECT_EQ(+b.head->byte_0x45_69, 221);
    EXPECT_EQ(+b.roots[4]->byte_0x45_69, 221);
    RunTurn(b.head);  // its 20,000 mana in 16 orbs, and it is gone
    // 20,000 mana makes 16 orbs, the most one release makes.
    EXPECT_EQ(CountThings(10, 39), 16);
    EXPECT_TRUE(Removed(b.head));
    for (int arm = 0; arm < 5; ++arm) {
      EXPECT_TRUE(Removed(b.roots[arm]));
      EXPECT_TRUE(Removed(b.links[arm][8]));
    }
  }
}

// Step by step the head sinks in two stages, jumps, rises in two stages and turns to attack.
TEST(FiveArmedBurrower, TheBurrowingCycleSinksJumpsAndRises) {
  ThingWorld world;
  ScopedThingSprites sprites;
  const Burrower b = MakeBurrower(world);
  // State 216 with the counter at 0 starts the burrowing cycle from its first step.
  b.head->byte_0x45_69 = 216;
  b.head->dword_0x10_16 = 0;
  b.head->word_0x96_150 = 77;
  std::vector<uint32_t> fades;
  const Axis3D start = b.head->array_0x4C_76;
  bool jumped = false;
  for (int c = 0; c <= 18; ++c) {
    RunTurn(b.head);
    // Only the two fade bits are kept, for comparison with a link's bits.
    const uint32_t fade = b.head->struct_byte_0xc_12_15 & (kFadeHintEarly | kFadeHintLate);
    // A link of arm 3 carries the same fade bits as the head on every turn.
    EXPECT_EQ(b.links[3][4]->struct_byte_0xc_12_15 & (kFadeHintEarly | kFadeHintLate), fade) << c;
    fades.push_back(fade == kFadeHintEarly ? 1 : fade == kFadeHintLate ? 2 : 0);
    if (c == 0) {
      // The first turn of the cycle clears the target and sets word_0x5A_90 to 337.
      EXPECT_EQ(+b.head->word_0x96_150, 0);
      EXPECT_EQ(+b.head->word_0x5A_90, 337);
    }
    if (c == 9) {
      jumped = b.head->array_0x4C_76.x != start.x;
    }
  }
  EXPECT_TRUE(jumped);
  // Three turns show no fade, three show early, nine show late, three show early again, and then
  // there is no fade.
  EXPECT_EQ(fades,
            (std::vector<uint32_t>{0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 0}));
  EXPECT_EQ(+b.head->byte_0x45_69, 218);
  // The cycle ends in attack with phase 1.
  EXPECT_EQ(+b.head->byte_0x46_70, 1);
  EXPECT_EQ(world.CheckInvariants(), "");
}

TEST(FiveArmedBurrower, ItsJumpGoesOn2048To3840InXAndY) {
  ThingWorld world;
  ScopedThingSprites sprites;
  const Burrower b = MakeBurrower(world);
  std::set<int> steps;
  // Seeds 0 to 4095 in steps of 7, each starting from counter 9 so the very next turn jumps from
  // the head's current place.
  for (uint32_t seed = 0; seed < 4096; seed += 7) {
    b.head->byte_0x45_69 = 216;
    b.head->dword_0x10_16 = 9;
    b.head->word_0x14_20 = static_cast<uint16_t>(seed);
    const Axis3D from = b.head->array_0x4C_76;
    RunTurn(b.head);
    // The differences go through int16_t so that a wrapped coordinate still gives a signed step.
    const int dx = static_cast<int16_t>(b.head->array_0x4C_76.x - from.x);
    const int dy = static_cast<int16_t>(b.head->array_0x4C_76.y - from.y);
    // Each step is (n + 8) * 256 with n from 0 to 7: 8 * 256 = 2048 and 15 * 256 = 3840.
    ASSERT_GE(dx, 2048);
    ASSERT_LE(dx, 3840);
    ASSERT_GE(dy, 2048);
    ASSERT_LE(dy, 3840);
    steps.insert(dx);
  }
  EXPECT_EQ(steps.size(), 8u) << "eight steps of 256";
  EXPECT_EQ(world.CheckInvariants(), "");
}

TEST(FiveArmedBurrower, AJumpIntoWaterGoesOnAlongItsHeadingToLand) {
  ThingWorld world;
  ScopedThingSprites sprites;
  const Burrower b = MakeBurrower(world);
  for (int y = 0; y < 256; ++y) {
    // Tiles 0x88 to 0x9F are water in every row, a band lying across the +x jump.
    for (int x = 0x88; x < 0xA0; ++x) {
      world.SetTile(x, y, kWaterTile);
    }
  }
  Thing* head = b.head;
  head->byte_0x45_69 = 216;
  head->dword_0x10_16 = 9;
  head->word_0x1C_28 = head->word_0x20_32 = 512;  // toward +x
  head->word_0x14_20 = 0;
  // The first step of seed 0 is 9439; 9439 & 7 = 7 gives a jump of (7 + 8) * 256 = 3840, landing
  // at 0x8F80 on water tile 0x8F.
  const uint16_t s1 = static_cast<uint16_t>(0 * 9377 + 9439);
  const Axis3D from = head->array_0x4C_76;
  const int landing = from.x + ((s1 & 7) + 8) * 256;
  RunTurn(head);
  const int onward = head->array_0x4C_76.x - landing;
  EXPECT_GT(onward, 0);
  // It carries on in steps of 768 (three tiles). From 0x8F80, six steps reach 0xA180, tile 0xA1,
  // the first land past 0x9F.
  EXPECT_EQ(onward % 768, 0);
  EXPECT_GE(head->array_0x4C_76.x >> 8, 0xA0);
  EXPECT_LT(head->array_0x4C_76.x >> 8, 0xA0 + 3) << "the first place the ground takes it";
}

struct MoveCase {
  const char* name;
  uint16_t wanted;
  bool waterAhead;
  uint8_t stateAfter;
  uint16_t heading;
  bool moved;
};

// The head's move: free ground takes it; blocked while turning it only turns; blocked while
// headed where it wants it gives up and burrows.
TEST(FiveArmedBurrower, BlockedItTurnsOrBurrows) {
  // Blocked while still turning from 512 toward 700, it turns 22 to 534 without moving. Blocked
  // while already at the wanted heading, it goes to 216 with its counter reset.
  const MoveCase cases[] = {
      {"free ground", 512, false, 217, 512, true},
      {"blocked while turning", 700, true, 217, 534, false},
      {"blocked, headed where it wants", 512, true, 216, 512, false},
  };
  for (const MoveCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    // Standing on tile 0x80 near its east edge, so a water column at 0x81 lies straight ahead
    // along heading 512.
    const Burrower b = MakeBurrower(world, {0x80F0, 0x8080, 0});
    if (test.waterAhead) {
      for (int y = 0; y < 256; ++y) {
        world.SetTile(0x81, y, kWaterTile);
      }
    }
    Thing* head = b.head;
    head->word_0x1C_28 = 512;
    head->word_0x20_32 = test.wanted;
    head->dword_0x10_16 = 5;
    const Axis3D from = head->array_0x4C_76;
    RunTurn(head);
    EXPECT_EQ(+head->byte_0x45_69, test.stateAfter);
    EXPECT_EQ(+head->word_0x1C_28, test.heading);
    EXPECT_EQ(head->array_0x4C_76.x != from.x, test.moved);
    if (test.stateAfter == 216) {
      EXPECT_EQ(+head->dword_0x10_16, 0u);
    }
  }
}

// A reaching arm fires at its target: the light missile once, or the lightning at every shot.
TEST(FiveArmedBurrower, AReachingArmFiresOnceOrFiveTimesByItsWeapon) {
  std::set<uint32_t> weapons;
  // Tries seeds until both weapons have appeared, up to 40 seeds.
  for (uint16_t seed = 0; seed < 40 && weapons.size() < 2; ++seed) {
    ThingWorld world;
    ScopedThingSprites sprites;
    ScopedSoundRecording sounds;
    const Burrower b = MakeBurrower(world);
    HoldStill(b.head);
    b.head->byte_0x39_57 = 0;  // asleep: the other arms look for nothing
    Thing* wizard = SpawnWizard(world, {.at = {0x8080, 0x7000, 300}, .life = 1 << 28});
    Thing* root = b.roots[0];
    root->word_0x14_20 = seed;
    // Phase 2 starts the reach; the loop below runs until the root is back at 0, with at most 100
    // turns.
    root->byte_0x46_70 = 2;
    root->word_0x96_150 = IndexOf(wizard);
    int turns = 0;
    do {
      RunTurn(b.head);
    } while (root->byte_0x46_70 != 0 && ++turns < 100);
    ASSERT_EQ(+root->byte_0x46_70, 0) << "the shots are over";
    const uint32_t weapon = root->dword_0x88_136;
    weapons.insert(weapon);
    // Weapon 2 makes five missiles; any other weapon makes one.
    const int expected = weapon == 2 ? 5 : 1;
    EXPECT_EQ(CountThings(9), expected) << "weapon " << weapon;
    for (uint32_t i = 1; i < kThingCount; ++i) {
      const Thing& missile = ThingAt(i);
      if (missile.type_0x3F_63 == 9) {
        EXPECT_EQ(+missile.word_0x2A_42, 850);
        EXPECT_EQ(+missile.word_0x96_150, IndexOf(wizard));
        EXPECT_EQ(+missile.dword_0xA0_160x, ThingTypeRecordAt(47));
        EXPECT_EQ(+missile.byte_0x44_68, weapon == 2 ? 23 : 0);
      }
    }
    const std::vector<int16_t> all = sounds.Sounds();
    // Sound 17 plays five times whichever weapon is used. The shot sound, 23 or 15, plays once per
    // missile.
    EXPECT_EQ(std::count(all.begin(), all.end(), int16_t{17}), 5) << "every shot due sounds";
    const int16_t shotSound = weapon == 2 ? 23 : 15;
    EXPECT_EQ(std::count(all.begin(), all.end(), shotSound), expected);
  }
  // Both weapon values, 1 and 2, appeared across the seeds.
  EXPECT_EQ(weapons, (std::set<uint32_t>{1, 2}));
}

TEST(FiveArmedBurrower, AnAttackOrderSendsItsSwayingArmsAtTheTarget) {
  ThingWorld world;
  ScopedThingSprites sprites;
  const Burrower b = MakeBurrower(world);
  Thing* wizard = SpawnWizard(world, {.at = {0x2000, 0x2000, 0}});
  b.head->byte_0x45_69 = 223;
  b.head->byte_0x49_73 = 10;  // substate 7 turns to the attack
  b.head->word_0x96_150 = IndexOf(wizard);
  for (Thing* root : b.roots) {
    root->byte_0x46_70 = 1;
  }
  // Arm 3 is at phase 5 instead of 1, and it alone is expected to miss the target.
  b.roots[3]->byte_0x46_70 = 5;
  RunTurn(b.head);
  EXPECT_EQ(+b.head->byte_0x45_69, 218);
  // The order byte stays at 10 after the head turns to attack.
  EXPECT_EQ(+b.head->byte_0x49_73, 10);
  EXPECT_EQ(+b.head->word_0x5A_90, 315);
  for (int arm = 0; arm < 5; ++arm) {
    SCOPED_TRACE(arm);
    EXPECT_EQ(b.roots[arm]->word_0x96_150 == IndexOf(wizard), arm != 3);
  }
}

TEST(FiveArmedBurrower, EveryRowOfKind27RunsWithoutStopping) {
  for (unsigned state = 216; state < 224; ++state) {
    if (state == 222) {
      continue;  // never entered: the class table stops there
    }
    // Every state is combined with a spread of phases set on all five roots, each aimed at the
    // wizard.
    for (const uint8_t phase : {0, 3, 5, 7, 9, 12, 13, 15, 16}) {
      SCOPED_TRACE(testing::Message() << "state " << state << " phase " << +phase);
      ThingWorld world;
      ScopedThingSprites sprites;
      const Burrower b = MakeBurrower(world);
      Thing* wizard = SpawnWizard(world, {.at = {0x8080, 0x7800, 0}, .life = 1 << 28});
      b.head->byte_0x45_69 = static_cast<uint8_t>(state);
      b.head->word_0x96_150 = IndexOf(wizard);
      b.head->byte_0x49_73 = 2;
      for (Thing* root : b.roots) {
        root->byte_0x46_70 = phase;
        root->word_0x96_150 = IndexOf(wizard);
      }
      RebuildLists();
      // Stops early once the head has been removed, since a dead burrower's release ends with its
      // removal.
      for (int turn = 0; turn < 300 && !Removed(b.head); ++turn) {
        RunTurn(b.head);
      }
      // No run may record an exit code or break a world invariant.
      EXPECT_TRUE(world.ExitCodes().empty());
      EXPECT_EQ(world.CheckInvariants(), "");
    }
  }
}

}  // namespace
