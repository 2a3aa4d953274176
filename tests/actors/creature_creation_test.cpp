// The creatures that build themselves: the segmented bodies with their mana, spacing and
// boxes, a short thing supply, the refusals that leave everything as it was, and the
// townie's four looks.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/world/create_thing.h"
#include "engine/world/thing_table.h"
#include "tests/support/level_fakes.h"
#include "tests/support/thing_world.h"

namespace {

constexpr Axis3D kAt{0x8080, 0x8080, 0x300};

// Lists the head and then each thing reached through word_0x34_52 until the link leads to index 0,
// so the size is the head plus its parts.
std::vector<Thing*> Chain(Thing* head) {
  std::vector<Thing*> things{head};
  for (Thing* t = &ThingAtIndex(head->word_0x34_52); t != &ThingAt(0);
       t = &ThingAtIndex(t->word_0x34_52)) {
    things.push_back(t);
  }
  return things;
}

// Spawns class 2 things until only `free` slots remain, giving a creation a short supply; a count
// already at or below `free` is left as it is.
void LeaveFree(ThingWorld& world, int free) {
  while (FreeThingCount() > free) {
    world.Spawn(2, 0, 0, {0x1000, 0x1000, 0});
  }
}

// Kind 0 builds a head and 16 segments, 17 things in the chain.
TEST(CreatureCreation, TheSegmentedCreatureCarriesItsBody) {
  ThingWorld world;
  ScopedThingSprites sprites;
  Axis3D at = kAt;
  Thing* head = CreateSegmentedCreature(at);
  ASSERT_NE(head, nullptr);
  const std::vector<Thing*> body = Chain(head);
  ASSERT_EQ(body.size(), 17u);
  // The head and every segment after the first hold 140 mana, segment 0 alone 2250.
  EXPECT_EQ(+head->dword_0x90_144, 140u);
  EXPECT_EQ(+head->word_0x36_54, 96);
  EXPECT_EQ(+head->word_0x5A_90, 40);
  EXPECT_EQ(+body[1]->dword_0x90_144, 2250u) << "segment 0 copied the head's mana";
  // Each segment links word_0x32_50 to the thing before it (the head for segment 0) and
  // word_0x1A_26 to the head, keeps its place in byte_0x3E_62, shows animation 19 plus its place
  // and is spaced by half that shape's width.
  for (int i = 0; i < 16; ++i) {
    const Thing& segment = *body[size_t(i + 1)];
    SCOPED_TRACE(i);
    EXPECT_EQ(+segment.byte_0x45_69, 232);
    EXPECT_EQ(+segment.word_0x32_50, ThingIndex(body[size_t(i)]));
    EXPECT_EQ(+segment.word_0x1A_26, ThingIndex(head));
    EXPECT_EQ(+segment.byte_0x3E_62, i);
    EXPECT_EQ(+segment.word_0x5A_90, 19 + i);
    EXPECT_EQ(+segment.word_0x36_54, sprites.Shape(uint16_t(19 + i)).width / 2);
    EXPECT_EQ(+segment.dword_0x8, +segment.dword_0x4);
    if (i > 0) {
      EXPECT_EQ(+segment.dword_0x90_144, 140u);
    }
  }
  // An empty string from CheckInvariants means no invariant of the thing table failed after the
  // build.
  EXPECT_EQ(world.CheckInvariants(), "");
}

// The worm's head box is 60% of shape 88 and each segment's 65% of shape 89 + i; the first
// segment's spacing is 125% of its pitch, so a width of 40 gives pitch 26 and spacing 32.
TEST(CreatureCreation, TheWormsBoxesShrinkAndItsFirstSegmentSpacesFurther) {
  ThingWorld world;
  ScopedThingSprites sprites;
  Axis3D at = kAt;
  Thing* head = CreateWorm(at);
  ASSERT_NE(head, nullptr);
  const std::vector<Thing*> body = Chain(head);
  ASSERT_EQ(body.size(), 17u);
  const ThingAnimationShape headShape = sprites.Shape(88);
  EXPECT_EQ(+head->array_0x52_82.pitch, headShape.width * 60 / 100);
  EXPECT_EQ(+head->array_0x52_82.fov, headShape.height * 60 / 100);
  EXPECT_EQ(+head->dword_0x90_144, 2250u);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    const Thing& segment = *body[size_t(i + 1)];
    const ThingAnimationShape shape = sprites.Shape(uint16_t(89 + i));
    const int pitch = shape.width * 65 / 100;
    EXPECT_EQ(+segment.array_0x52_82.pitch, pitch);
    EXPECT_EQ(+segment.array_0x52_82.roll, pitch);
    EXPECT_EQ(+segment.array_0x52_82.fov, shape.height * 65 / 100);
    EXPECT_EQ(+segment.word_0x36_54, i == 0 ? pitch * 125 / 100 : pitch);
    EXPECT_EQ(+segment.dword_0x90_144, 140u);
  }
}

// Kind 0 with 16 free builds the head and 15 segments; with 15 free it refuses whole and takes no
// thing; the worm shortens to the 5 things it can get.
TEST(CreatureCreation, AShortSupplyShortensTheBody) {
  struct Case {
    const char* name;
    Thing* (*create)(Axis3D&);
    int free;
    int things;  // 0: refused
  };
  const Case cases[] = {
      {"kind 0 with 16 free: 15 segments", CreateSegmentedCreature, 16, 16},
      {"kind 0 with 15 free: refused", CreateSegmentedCreature, 15, 0},
      {"the worm with 5 free", CreateWorm, 5, 5},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    LeaveFree(world, test.free);
    Axis3D at = kAt;
    Thing* head = test.create(at);
    // A refusal counts as 0 things, so the free count must then be unchanged.
    EXPECT_EQ(head == nullptr ? 0 : static_cast<int>(Chain(head).size()), test.things);
    EXPECT_EQ(FreeThingCount(), test.free - test.things);
    EXPECT_EQ(world.CheckInvariants(), "");
  }
}

// Bees are refused at night and in caves, kind 27 in caves and when only 50 things are free; each
// refusal must leave the free count and both counters in D41A0_0 as they were.
TEST(CreatureCreation, RefusalsLeaveThingsAndCountersAlone) {
  struct Case {
    const char* name;
    LevelKind level;
    Thing* (*create)(Axis3D&);
    uint8_t kind;
    int free;  // 0: all
  };
  const Case cases[] = {
      {"a bee at night", LevelKind::Night, CreateBee, 2, 0},
      {"a bee in a cave", LevelKind::Cave, CreateBee, 2, 0},
      {"kind 27 in a cave", LevelKind::Cave, CreateCreatureKind27, 27, 0},
      {"kind 27 with 50 free", LevelKind::Day, CreateCreatureKind27, 27, 50},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world(test.level);
    ScopedThingSprites sprites;
    if (test.free > 0) {
      LeaveFree(world, test.free);
    }
    // Presetting the kind's array_0x10 entry to 7 makes any change to it visible.
    D41A0_0.array_0x10[test.kind] = 7;
    const int free = FreeThingCount();
    const int32_t top = D41A0_0.dword_0x35;
    Axis3D at = kAt;
    EXPECT_EQ(test.create(at), nullptr);
    EXPECT_EQ(FreeThingCount(), free);
    EXPECT_EQ(+D41A0_0.dword_0x35, top);
    EXPECT_EQ(+D41A0_0.array_0x10[test.kind], 7);
  }
}

// Kind 27's 50 parts all link word_0x32_50 to the head and fall in five groups of ten: part 11
// gives (11 - 1) / 10 = 1 for its group and, starting that group, state 233, while parts 12 to 20
// take 234.
TEST(CreatureCreation, KindTwentySevenBuildsFiveArmsOfTen) {
  ThingWorld world;
  Axis3D at = kAt;
  Thing* head = CreateCreatureKind27(at);
  ASSERT_NE(head, nullptr);
  const std::vector<Thing*> chain = Chain(head);
  ASSERT_EQ(chain.size(), 51u);
  for (int i = 1; i <= 50; ++i) {
    const Thing& part = *chain[size_t(i)];
    EXPECT_EQ(+part.byte_0x45_69, (i - 1) % 10 == 0 ? 233 : 234) << i;
    EXPECT_EQ(+part.byte_0x3B_59, (i - 1) / 10) << i;
    EXPECT_EQ(+part.word_0x32_50, ThingIndex(head));
  }
}

TEST(CreatureCreation, TownieLooksFollowItsGenerator3To3To2To1) {
  ThingWorld world;
  ScopedThingSprites sprites;
  std::map<int, int> looks;
  // Each seed of D41A0_0.dword_0x8 makes one townie, which is freed at once so the table never
  // fills over the 65,536 creations.
  for (uint32_t seed = 0; seed < 65536; ++seed) {
    D41A0_0.dword_0x8 = seed;
    Axis3D at = kAt;
    Thing* townie = CreateTownie(at);
    ASSERT_NE(townie, nullptr);
    ++looks[townie->word_0x5A_90];
    EXPECT_EQ(+townie->array_0x52_82.pitch, 128);
    FreeThing(townie);
  }
  // 65,536 generator values over 9 residues: 7,282 for residues 0-7 ... 7,280 for 8.
  ASSERT_EQ(looks.size(), 4u);
  // The count of look 239 is the unit: 242 and 271 come three times as often and 241 twice, within
  // the few values the uneven residues shift.
  const int unit = looks[239];
  EXPECT_NEAR(looks[242], 3 * unit, 6);
  EXPECT_NEAR(looks[271], 3 * unit, 6);
  EXPECT_NEAR(looks[241], 2 * unit, 4);
  EXPECT_GT(unit, 7000);
}

}  // namespace
