// Creating things by creation id: every id reaches its routine, the refusals and reserves,
// the seeds, the routine families (one table), the creatures built from constants and
// their counters.
#include "engine/world/create_thing.h"
#include "engine/shell/core/floor_services.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/support/level_fakes.h"
#include "tests/support/log_capture.h"
#include "tests/support/thing_world.h"
#include "tests/world/footprint_fixture.h"

namespace {

// 0x0B40 >> 8 = 11 and 0x1460 >> 8 = 20. CreateThing may move the position it is given, so each
// call copies this into a local.
constexpr Axis3D kAt{0x0B40, 0x1460, 0x0300};  // cell (11, 20)

// Keeps GameModeFlags and LevelRunFlags for the scope.
class FlagsScope {
 public:
  // Copies the whole GameModeFlags array and LevelRunFlags, then writes them back on destruction,
  // so a case that sets the multiplayer flag leaves later cases as they were.
  FlagsScope() : runFlags_(LevelRunFlags) { std::memcpy(saved_, GameModeFlags, sizeof saved_); }
  ~FlagsScope() {
    std::memcpy(GameModeFlags, saved_, sizeof saved_);
    LevelRunFlags = runFlags_;
  }

 private:
  uint8_t saved_[sizeof GameModeFlags];
  uint8_t runFlags_;
};

// Counts slots with a nonzero class, starting at 1 so slot 0 is never counted.
int LiveThings() {
  int count = 0;
  for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
    count += ThingAt(i).type_0x3F_63 != 0;
  }
  return count;
}

// Takes things off the free stack until `free` are left.
void LeaveFree(int free) {
  while (FreeThingCount() > free) {
    // Class 2 makes the taken things count as live, so tests measure what a creation adds against
    // a raised baseline.
    AllocThing()->type_0x3F_63 = 2;
  }
}

bool Linked(const Thing& thing) { return (thing.struct_byte_0xc_12_15 & kThingInCell) != 0; }

// The ids the unlisted-id stop serves although a class table enables them.
bool StopsById(unsigned thingClass, unsigned index) {
  // Indexes 5 to 11 inclusive are 7 ids, which is why the full walk expects 2 * 7 stops, one per
  // level kind.
  return thingClass == 11 && index >= 5 && index <= 11;
}

// Walks every enabled creation record of every class on a day and a cave level. The class-11 ids
// in StopsById must throw FatalStop after logging the stop line, recording exit code 1 and a 10000
// sleep. Every other id must create without an exit and keep the world's invariants.
TEST(CreateThing, EveryEnabledRowReachesItsRoutineOrTheStop) {
  ScopedThingSprites sprites;
  int stopped = 0;
  for (unsigned thingClass = 0; thingClass < kThingClassCount; ++thingClass) {
    for (unsigned index = 0; index < CreationRecordCount(thingClass); ++index) {
      const ThingStateRecord& record = *CreationRecordOf(thingClass, index);
      if (record.enabled == 0) {
        continue;
      }
      SCOPED_TRACE(testing::Message() << "class " << thingClass << " index " << index);
      for (LevelKind kind : {LevelKind::Day, LevelKind::Cave}) {
        ThingWorld world(kind);
        Axis3D at = kAt;
        if (StopsById(thingClass, index)) {
          ScopedLogCapture log;
          EXPECT_THROW(CreateThing(record.id, at), FatalStop);
          char expected[96];
          std::snprintf(expected, sizeof expected,
                        "no procedure for id %08X (class 11, state %u, thing -1): stopping",
                        record.id, index);
          EXPECT_TRUE(log.sink().Contains(expected)) << expected;
          EXPECT_EQ(world.ExitCodes(), std::vector<int>{1});
          EXPECT_EQ(world.Sleeps(), std::vector<unsigned>{10000});
          ++stopped;
          continue;
        }
        CreateThing(record.id, at);
        EXPECT_TRUE(world.ExitCodes().empty());
        EXPECT_EQ(world.CheckInvariants(), "");
      }
    }
  }
  EXPECT_EQ(stopped, 2 * 7);
}

// Null ids return nullptr without taking a free thing. The second list must stop with exit code 1
// and still leave no live thing.
TEST(CreateThing, NullIdsMakeNothingAndUnlistedIdsStop) {
  ScopedThingSprites sprites;
  const uint32_t nullIds[] = {0,        0x22edc0, 0x22ee80, 0x22ee90, 0x22f750,
                              0x230020, 0x230030, 0x230690, 0x231a10, 0x231a80};
  for (uint32_t id : nullIds) {
    ThingWorld world;
    Axis3D at = kAt;
    const int free = FreeThingCount();
    EXPECT_EQ(CreateThing(id, at), nullptr) << std::hex << id;
    EXPECT_EQ(FreeThingCount(), free);
    EXPECT_EQ(LiveThings(), 0);
  }
  // Disabled creature kinds, class-11 indexes 5-11, and ids in no table.
  for (uint32_t id : {0x22cb60u, 0x22cde0u, 0x231bc0u, 0x22b821u, 0x232a10u, 0x100000u}) {
    ThingWorld world;
    Axis3D at = kAt;
    EXPECT_THROW(CreateThing(id, at), FatalStop) << std::hex << id;
    EXPECT_EQ(world.ExitCodes(), std::vector<int>{1});
    EXPECT_EQ(LiveThings(), 0);
  }
}

TEST(CreateThing, StartPositionsAreStoredNotMade) {
  ThingWorld world;
  // Start position ids step by 0x20 per player. Each stores the position in
  // D41A0_0.array_0x2362[player] and returns nullptr, so the free count stays at a fresh world's
  // 999.
  for (uint32_t player = 0; player < 8; ++player) {
    Axis3D at{static_cast<uint16_t>(0x100 * player + 7), 0x2233, static_cast<uint16_t>(player)};
    EXPECT_EQ(CreateThing(kStartPositionId + 0x20 * player, at), nullptr);
    EXPECT_EQ(+D41A0_0.array_0x2362[player].x, +at.x);
    EXPECT_EQ(+D41A0_0.array_0x2362[player].y, 0x2233);
    EXPECT_EQ(+D41A0_0.array_0x2362[player].z, player);
  }
  EXPECT_EQ(FreeThingCount(), 999);
}

TEST(CreateThing, NamedCreatureInitialisersAndSpellObjectsAreCalled) {
  ThingWorld world;
  std::vector<std::string> calls;
  // Each hook records its name and returns nullptr, so the list shows which service each id
  // reached and in what order.
  const auto record = [&](const char* name) {
    return [&calls, name](Axis3D&) {
      calls.push_back(name);
      return nullptr;
    };
  };
  ScopedHook k0(ActorServices.createSegmentedCreature, record("kind0"));
  ScopedHook k2(ActorServices.createBee, record("kind2"));
  ScopedHook k3(ActorServices.createWorm, record("kind3"));
  ScopedHook k13(ActorServices.createTownie, record("kind13"));
  ScopedHook k19(ActorServices.createFly, record("kind19"));
  ScopedHook k21(ActorServices.createCreatureKind21, record("kind21"));
  ScopedHook k25(ActorServices.createCreatureKind25, record("kind25"));
  ScopedHook k27(ActorServices.createCreatureKind27, record("kind27"));
  ScopedHook spell(ActorServices.createSpellObject, [&](Axis3D&, uint8_t kind, uint8_t state) {
    calls.push_back("spell" + std::to_string(kind) + "/" + std::to_string(state));
    return nullptr;
  });
  // 0x2321a0 + 0x20 * 25 reaches spell kind 25 with state 75, while 0x2321a0 and 0x232120 both
  // reach kind 0, state 0.
  for (uint32_t id : {0x22c240u, 0x22c590u, 0x22c6f0u, 0x22cf40u, 0x22d6b0u, 0x22d8f0u, 0x22de00u,
                      0x22e000u, 0x2321a0u, 0x2321a0u + 0x20 * 25, 0x232120u}) {
    Axis3D at = kAt;
    CreateThing(id, at);
  }
  EXPECT_EQ(calls,
            (std::vector<std::string>{"kind0", "kind2", "kind3", "kind13", "kind19", "kind21",
                                      "kind25", "kind27", "spell0/0", "spell25/75", "spell0/0"}));
}

// Each id is tried with one free thing too few and with exactly enough. When short, it returns
// nullptr and makes nothing; with enough, it makes `made` things. The winged carrier needs 15 free
// but makes 1, and the effect ring needs as many as EffectRingSize.
TEST(CreateThing, ReservesOfFreeThings) {
  ScopedThingSprites sprites;
  struct Case {
    const char* name;
    uint32_t id;
    int needed;
    int made;  // things made with exactly `needed` free
    LevelKind kind = LevelKind::Day;
    uint8_t ringSize = 0;
  };
  const Case cases[] = {
      {"whirlwind", 0x230040, 12, 12},
      {"satellites", 0x2302a0, 26, 26},
      {"winged carrier", 0x22da00, 15, 1},
      {"effect ring of 4", 0x232800, 4, 4, LevelKind::Day, 4},
      {"effect ring of 8", 0x232800, 8, 8, LevelKind::Day, 8},
      {"index 59", 0x22fb50, 32, 1},
      {"index 60", 0x22fc10, 32, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int free : {c.needed - 1, c.needed}) {
      ThingWorld world(c.kind);
      // EffectRingSize is a global, so it is set for each run and zeroed after the loop.
      EffectRingSize = c.ringSize;
      LeaveFree(free);
      const int before = LiveThings();
      Axis3D at = kAt;
      Thing* thing = CreateThing(c.id, at);
      EXPECT_EQ(thing != nullptr, free == c.needed);
      EXPECT_EQ(LiveThings() - before, free == c.needed ? c.made : 0);
      EXPECT_EQ(world.CheckInvariants(), "");
    }
  }
  EffectRingSize = 0;
}

// A puff steps the game seed once, seed * 9377 + 9439 with uint32 wrap, and takes dword_0x4 as the
// stepped seed mod range plus base. Its own 16-bit seed starts at its index plus the stepped seed
// and is stepped once. word_0x82_130 becomes that seed mod 53 plus 51, so it lies in 51 to 103.
TEST(CreateThing, PuffsStepTheGameSeedOthersTheirOwn) {
  ScopedThingSprites sprites;
  struct Case {
    uint32_t id;
    uint32_t range, base;
  };
  for (const Case& c : {Case{0x22f9e0, 23, 17}, Case{0x22fa20, 33, 28}, Case{0x22fa60, 23, 17}}) {
    ThingWorld world;
    D41A0_0.dword_0x8 = 0x12345678;
    const uint32_t stepped = 0x12345678u * 9377u + 9439u;
    Axis3D at = kAt;
    Thing* puff = CreateThing(c.id, at);
    ASSERT_NE(puff, nullptr);
    EXPECT_EQ(+D41A0_0.dword_0x8, stepped);
    EXPECT_EQ(+puff->dword_0x4, static_cast<int32_t>(stepped % c.range + c.base));
    // The thing's own seed started from the stepped game seed and stepped once.
    const uint16_t own = static_cast<uint16_t>(ThingIndex(puff) + stepped);
    const uint16_t s1 = static_cast<uint16_t>(own * 9377 + 9439);
    EXPECT_EQ(+puff->word_0x82_130, s1 % 53 + 51);
    EXPECT_EQ(puff->struct_byte_0xc_12_15 & 0x20008u, 0x20000u);
  }
  ThingWorld world;
  D41A0_0.dword_0x8 = 77;
  Axis3D at = kAt;
  ASSERT_NE(CreateThing(0x22bc40, at), nullptr);  // a tree steps only its own seed
  EXPECT_EQ(+D41A0_0.dword_0x8, 77u);
}

// One routine family a row: the id, the level, what the test sets up, what must hold.
struct FamilyCase {
  const char* name;
  uint32_t id;
  LevelKind kind;
  std::function<void(Thing* thing, const Axis3D& at)> check;
};

std::vector<FamilyCase> FamilyCases() {
  // Checks the four extents in yaw, pitch, roll, fov order.
  const auto box = [](const Thing* t, uint16_t yaw, uint16_t pitch, uint16_t roll, uint16_t fov) {
    EXPECT_EQ(+t->array_0x52_82.yaw, yaw);
    EXPECT_EQ(+t->array_0x52_82.pitch, pitch);
    EXPECT_EQ(+t->array_0x52_82.roll, roll);
    EXPECT_EQ(+t->array_0x52_82.fov, fov);
  };
  return {
      {"class-9 std(21), index 4", 0x22e590, LevelKind::Day,
       [=](Thing* t, const Axis3D&) {
         EXPECT_EQ(+t->subtype_0x40_64, 4);
         EXPECT_EQ(+t->byte_0x45_69, 4);
         EXPECT_EQ(+t->dword_0x4, 21);
         EXPECT_EQ(+t->dword_0x8, 21);
         EXPECT_EQ(+t->word_0x82_130, 384);
         EXPECT_EQ(+t->word_0x84_132, 384);
         EXPECT_EQ(+t->dword_0x90_144, 50u);
         EXPECT_EQ(+t->dword_0xA0_160x, ThingTypeRecordAt(1));
         EXPECT_EQ(t->struct_byte_0xc_12_15 & kThingNewFlag, 0u);
         EXPECT_TRUE(Linked(*t));
         EXPECT_EQ(+t->word_0x5A_90, 210);
         EXPECT_EQ(+t->byte_0x5D_93, 3);
         box(t, 50, 50, 50, 50);  // sprite 210 set to 101 x 101 below
       }},
      {"class-9 index 1: box 2 x (w/2), 5 x (h/2) / 2", 0x22e3b0, LevelKind::Day,
       [=](Thing* t, const Axis3D&) {
         EXPECT_EQ(+t->byte_0x41_65, 10);
         EXPECT_EQ(+t->dword_0xA0_160x, ThingTypeRecordAt(2));
         // With the 201 x 51 sprite, w / 2 = 100 doubles to 200 for pitch and roll, h / 2 = 25
         // gives yaw 25, and 5 * 25 / 2 = 62 gives fov.
         box(t, 25, 200, 200, 62);
       }},
      {"class-9 index 13: box 2 x (w/2), 2 x (h/2)", 0x22eab0, LevelKind::Day,
       [=](Thing* t, const Axis3D&) {
         EXPECT_EQ(+t->dword_0x4, 13);
         EXPECT_EQ(+t->dword_0xA0_160x, ThingTypeRecordAt(0));
         // Same 201 x 51 sprite, but here fov is 2 * 25 = 50.
         box(t, 25, 200, 200, 50);
       }},
      {"class-10 P: position copied, not linked", 0x22fd70, LevelKind::Day,
       [](Thing* t, const Axis3D& at) {
         EXPECT_FALSE(Linked(*t));
         EXPECT_EQ(+t->array_0x4C_76.x, +at.x);
         EXPECT_EQ(+t->array_0x4C_76.z, +at.z);
         // Not linked into the map, so the thing-index plane at its cell is still 0.
         EXPECT_EQ(MapThingIndexPlane[PositionCell(at)], 0);
         EXPECT_EQ(+t->word_0x2A_42, 3000);
       }},
      {"class-10 L", 0x22f490, LevelKind::Day,
       [](Thing* t, const Axis3D& at) {
         EXPECT_TRUE(Linked(*t));
         EXPECT_EQ(MapThingIndexPlane[PositionCell(at)], ThingIndex(t));
         EXPECT_EQ(+t->word_0x5A_90, 36);
       }},
      {"class-10 P then L, -3 and +0", 0x22f8c0, LevelKind::Day,
       [](Thing* t, const Axis3D&) {
         EXPECT_TRUE(Linked(*t));
         EXPECT_EQ(t->struct_byte_0xc_12_15 & 0x9u, 0x1u);
         EXPECT_EQ(+t->array_0x52_82.fov, 512);
       }},
      {"class-10 ground", 0x22f570, LevelKind::Day,
       [](Thing* t, const Axis3D& at) {
         EXPECT_EQ(+t->array_0x4C_76.z, TerrainHeightAt(at.x, at.y));
       }},
      {"tree: the caller's position moves, life 300", 0x22bc40, LevelKind::Day,
       [](Thing* t, const Axis3D& at) {
         EXPECT_EQ(+t->dword_0x8, 300);
         EXPECT_EQ(+t->array_0x4C_76.x, +at.x);
         EXPECT_EQ(+t->array_0x4C_76.y, +at.y);
         // The tree shifts the caller's x or y, or both, by at most 32 and stands where the
         // shifted record says.
         EXPECT_TRUE(at.x != kAt.x || at.y != kAt.y);
         EXPECT_LE(std::abs(at.x - kAt.x), 32);
         EXPECT_LE(std::abs(at.y - kAt.y), 32);
         EXPECT_TRUE(t->word_0x5A_90 == 83 || t->word_0x5A_90 == 84);
       }},
      {"cave scenery refused on a day level", 0x22bfe0, LevelKind::Day,
       [](Thing* t, const Axis3D&) { EXPECT_EQ(t, nullptr); }},
      {"cave scenery on a cave level", 0x22bfe0, LevelKind::Cave,
       [](Thing* t, const Axis3D& at) {
         // On a cave level the scenery keeps the caller's record as given and draws dword_0x4 from
         // 100 to 179.
         ASSERT_NE(t, nullptr);
         EXPECT_EQ(+at.x, +kAt.x);  // the caller's record stays
         EXPECT_GE(+t->dword_0x4, 100);
         EXPECT_LT(+t->dword_0x4, 180);
       }},
      {"barrel refused on a cave level", 0x22c0f0, LevelKind::Cave,
       [](Thing* t, const Axis3D&) { EXPECT_EQ(t, nullptr); }},
      {"vase on a day level", 0x22c120, LevelKind::Day,
       [](Thing* t, const Axis3D&) {
         EXPECT_EQ(+t->byte_0x45_69, 21);
         EXPECT_EQ(+t->word_0x5A_90, 323);
         EXPECT_EQ(+t->word_0x2C_44, 0xFF80);
       }},
      {"wizard on a day level: record 7", 0x22b920, LevelKind::Day,
       [](Thing* t, const Axis3D&) {
         // Day-level wizards use type record 7 and full life 10000, and own themselves through
         // word_0x1A_26.
         EXPECT_EQ(+t->dword_0xA0_160x, ThingTypeRecordAt(7));
         EXPECT_EQ(+t->dword_0x8, 10000);
         EXPECT_EQ(+t->word_0x1A_26, ThingIndex(t));
       }},
      {"computer wizard on a cave level: record 45", 0x22b9c0, LevelKind::Cave,
       [](Thing* t, const Axis3D&) {
         EXPECT_EQ(+t->subtype_0x40_64, 1);
         EXPECT_EQ(+t->dword_0xA0_160x, ThingTypeRecordAt(45));
       }},
      {"castle: column of the row's parity", 0x22ba40, LevelKind::Day,
       [](Thing* t, const Axis3D& at) {
         EXPECT_EQ(+t->byte_0x45_69, 5);
         EXPECT_EQ(+t->array_0x4C_76.x, 12 * 256);  // (11 xor 20) & 1 = 1
         EXPECT_EQ(+t->array_0x4C_76.y, 20 * 256);
         EXPECT_EQ(+t->array_0x4C_76.z, TerrainHeightAt(at.x, at.y));
         EXPECT_EQ(+t->axis_0x9A_154x.x, 12 * 256);
         EXPECT_EQ(+t->axis_0x9A_154x.z, 32 * 5);  // the footprint's lowest height
       }},
      {"class-14 level-end marker A", 0x232570, LevelKind::Day,
       [](Thing* t, const Axis3D&) {
         EXPECT_EQ(+t->byte_0x45_69, 8);
         EXPECT_EQ(+D41A0_0.word_0x36DFE, ThingIndex(t));
         EXPECT_EQ(t->struct_byte_0xc_12_15 & kThingHidden, kThingHidden);
       }},
      {"class-14 cave door refused on a day level", 0x2326c0, LevelKind::Day,
       [](Thing* t, const Axis3D&) { EXPECT_EQ(t, nullptr); }},
      {"class-14 cave door", 0x2326c0, LevelKind::Cave,
       [](Thing* t, const Axis3D&) {
         EXPECT_EQ(+t->byte_0x45_69, 7);
         EXPECT_EQ(+t->dword_0x8, 0);
         EXPECT_TRUE(Linked(*t));
       }},
      {"class-11 trigger 31 in a single-player game", 0x231ff0, LevelKind::Day,
       [](Thing* t, const Axis3D& at) {
         EXPECT_EQ(+t->byte_0x45_69, 31);
         EXPECT_FALSE(Linked(*t));
         EXPECT_EQ(+t->array_0x4C_76.y, +at.y);
         EXPECT_EQ(+D41A0_0.byte_0x36E0B & 1, 1);
         EXPECT_EQ(+D41A0_0.byte_0x36E02, 1);
       }},
      {"mana ball of 2560 (index 58)", 0x2310a0, LevelKind::Day,
       [](Thing* t, const Axis3D&) {
         EXPECT_EQ(+t->subtype_0x40_64, 39);
         EXPECT_EQ(+t->dword_0x90_144, 2560u);
       }},
      {"index 35: AllocThing's defaults, class 0", 0x230f20, LevelKind::Day,
       [](Thing* t, const Axis3D&) {
         EXPECT_EQ(+t->type_0x3F_63, 0);
         EXPECT_EQ(+t->dword_0x4, 300);
       }},
  };
}

TEST(CreateThing, RoutineFamilies) {
  for (const FamilyCase& c : FamilyCases()) {
    SCOPED_TRACE(c.name);
    ThingWorld world(c.kind);
    // Ground is at 10 with the creation cell raised to 40, so rows that snap to the ground show
    // TerrainHeightAt rather than kAt.z.
    world.FillTerrain(10, 0);
    world.SetHeight(11, 20, 40);
    ScopedThingSprites sprites;
    // The class-9 box rows derive their extents from these sizes; 209 and 195 share 201 x 51.
    sprites.Set(210, {101, 101, 3});
    sprites.Set(209, {201, 51, 2});
    sprites.Set(195, {201, 51, 2});
    FlagsScope flags;
    // The castle's footprint (shape 35) reaches down to a dip at height 5.
    footprint_fixture::ScopedScreenMode mode(0);
    ScopedFootprintShapes shapes(footprint_fixture::ShapeBook(
        {{35,
          footprint_fixture::Uniform(5, 5, footprint_fixture::kKeep, footprint_fixture::kKeep)}}));
    world.SetHeight(14, 22, 5);
    Axis3D at = kAt;
    c.check(CreateThing(c.id, at), at);
    EXPECT_EQ(world.CheckInvariants(), "");
  }
}

// With the multiplayer flag set, trigger 31 is refused and byte_0x36E02 stays 0.
TEST(CreateThing, MultiplayerRefusesTriggerThirtyOne) {
  ThingWorld world;
  FlagsScope flags;
  GameModeFlags[kMultiplayerFlagByte] |= kMultiplayerFlag;
  Axis3D at = kAt;
  EXPECT_EQ(CreateThing(0x231ff0, at), nullptr);
  EXPECT_EQ(+D41A0_0.byte_0x36E02, 0);
  EXPECT_NE(CreateThing(0x231fd0, at), nullptr);  // trigger 30 is made
}

// On a night level with dynamic lighting on, each of the first three things gets a light, read
// back as thing index, byte_2, byte_3 and byte_1; index 3 adds none.
TEST(CreateThing, LightsAreAttachedToGlowingKinds) {
  ScopedThingSprites sprites;
  ThingWorld world(LevelKind::Night);
  D41A0_0.m_GameSettings.str_0x2196.m_wDynamicLighting = 1;
  Axis3D at = kAt;
  const int effect = ThingIndex(CreateThing(0x22f320, at));   // class 10 index 0
  const int missile = ThingIndex(CreateThing(0x22e2e0, at));  // basic missile
  const int bolt = ThingIndex(CreateThing(0x22e860, at));     // class 9 index 9
  CreateThing(0x22f490, at);                                  // index 3: no light
  std::vector<std::vector<int>> lights;
  for (const DynamicLight& light : D41A0_0.str_0x3664C) {
    if (light.byte_0 != 0) {
      lights.push_back({ThingIndex(light.dword_A), light.byte_2, light.byte_3, light.byte_1});
    }
  }
  EXPECT_EQ(lights, (std::vector<std::vector<int>>{
                        {effect, 128, 7, 1}, {missile, 128, 1, 0}, {bolt, 128, 9, 0}}));
}

// Each index is made in a fresh world, so both things take the same slot and their bytes can be
// compared whole. Index 69 must give subtype 54 and state 59, just as 54 does.
TEST(CreateThing, IndexSixtyNineMakesWhatIndexFiftyFourMakes) {
  ScopedThingSprites sprites;
  std::vector<uint8_t> images[2];
  int slot = 0;
  for (uint8_t index : {54, 69}) {
    ThingWorld world;
    const ThingStateRecord* record = CreationRecordOf(10, index);
    ASSERT_NE(record, nullptr);
    Axis3D at = kAt;
    Thing* thing = CreateThing(record->id, at);
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(+thing->subtype_0x40_64, 54);
    EXPECT_EQ(+thing->byte_0x45_69, 59);
    const auto* bytes = reinterpret_cast<const uint8_t*>(thing);
    images[slot++].assign(bytes, bytes + sizeof(Thing));
  }
  EXPECT_EQ(images[0], images[1]);
}

// The creatures built from constants, transcribed from the creature descriptions (speeds in
// run / walk / current order).
struct CreatureRow {
  uint8_t kind;
  uint8_t state;
  uint16_t run, walk, current;
  int32_t maxLife;
  uint32_t mana;
  uint16_t damage;
  int record;
  uint32_t timer;  // 1000: the thing's index mod 100
  uint16_t animation;
  int yaw;  // -1: the sprite's half height
  uint16_t pitch, roll, fov;
};
// No row's timer is 1000, so that value can stand for the index-mod-100 rule.
constexpr uint32_t kIndexMod100 = 1000;

// A zero pitch, roll or fov falls back to half the sprite's width or height. Kind 22 keeps its
// zeros and also gets mask 3 instead of 1.
TEST(CreateThing, CreaturesBuiltFromConstants) {
  const CreatureRow rows[] = {
      {1, 9, 54, 18, 18, 600, 300, 100, 39, kIndexMod100, 238, -1, 0, 0, 0},
      {4, 33, 30, 0, 30, 1000, 500, 500, 16, kIndexMod100, 0, -1, 128, 128, 256},
      {9, 72, 20, 0, 20, 1000, 500, 500, 21, 16, 220, -1, 128, 128, 128},
      {10, 80, 0, 0, 16, 300000, 150000, 0, 46, 0, 341, 512, 1024, 1024, 1280},
      {12, 97, 54, 24, 24, 1000, 0, 500, 42, 2, 221, -1, 128, 128, 128},
      {14, 113, 54, 18, 18, 1000, 0, 500, 41, 2, 219, -1, 128, 128, 128},
      {15, 121, 30, 0, 30, 1000, 0, 500, 24, kIndexMod100, 0, -1, 128, 128, 128},
      {16, 129, 60, 20, 60, 60000, 30000, 500, 25, 0, 207, 937, 128, 128, 128},
      {17, 137, 68, 20, 68, 10000, 5000, 350, 26, 0, 285, -1, 128, 128, 128},
      {18, 147, 10, 6, 10, 36000, 18000, 500, 27, 100, 286, -1, 512, 512, 512},
      {20, 161, 32, 20, 32, 5500, 2750, 100, 30, 0, 288, -1, 384, 384, 512},
      {22, 176, 128, 16, 16, 2000, 1000, 0, 31, 0, 0, 0, 0, 0, 0},
      {23, 184, 24, 14, 24, 10000, 100, 500, 32, 0, 289, -1, 384, 384, 384},
      {24, 193, 80, 24, 24, 16000, 8000, 1500, 43, 0, 335, -1, 256, 256, 640},
      {26, 209, 25, 25, 25, 4400, 2200, 300, 40, 0, 318, -1, 256, 256, 384},
      {28, 225, 120, 64, 92, 8000, 4000, 2000, 34, 0, 292, -1, 85, 85, 42},
  };
  for (const CreatureRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "kind " << int{row.kind});
    // Kind 24 is only made on a cave level, so its row runs there.
    ThingWorld world(row.kind == 24 ? LevelKind::Cave : LevelKind::Day);
    world.FillTerrain(0, 0, 1);             // land: kind 9 is not made on water
    D41A0_0.str_2FECE.byte_0x2FED2 = 0x02;  // the guardian's level flag
    ScopedThingSprites sprites;
    Axis3D at = kAt;
    Thing* t = CreateThing(CreationRecordOf(5, row.kind)->id, at);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(+t->type_0x3F_63, 5);
    EXPECT_EQ(+t->subtype_0x40_64, row.kind);
    EXPECT_EQ(+t->byte_0x45_69, row.state);
    // The kind's current speed, run speed, walk speed (kind 26 walks at once).
    EXPECT_EQ(+t->word_0x84_132, row.run);
    EXPECT_EQ(+t->word_0x86_134, row.walk);
    EXPECT_EQ(+t->word_0x82_130, row.kind == 26 ? row.walk : row.current);
    EXPECT_EQ(+t->dword_0x4, row.maxLife);
    EXPECT_EQ(+t->dword_0x8, row.maxLife);
    EXPECT_EQ(+t->dword_0x90_144, row.mana);
    EXPECT_EQ(+t->word_0x2A_42, row.damage);
    EXPECT_EQ(+t->byte_0x38_56, row.kind == 22 ? 3 : 1);
    EXPECT_EQ(+t->byte_0x41_65, 3);
    EXPECT_EQ(+t->dword_0xA0_160x, ThingTypeRecordAt(row.record));
    EXPECT_EQ(+t->dword_0x10_16,
              row.timer == kIndexMod100 ? static_cast<uint32_t>(ThingIndex(t) % 100) : row.timer);
    EXPECT_EQ(+t->word_0x5A_90, row.animation);
    const ThingAnimationShape shape = ScopedThingSprites::Default(row.animation);
    if (row.kind != 22) {
      EXPECT_EQ(+t->byte_0x5D_93, shape.frames);
    }
    EXPECT_EQ(+t->array_0x52_82.yaw, +row.yaw < 0 ? shape.height / 2 : row.yaw);
    EXPECT_EQ(+t->array_0x52_82.pitch,
              row.pitch != 0 || row.kind == 22 ? row.pitch : shape.width / 2);
    EXPECT_EQ(+t->array_0x52_82.roll, row.roll != 0 || row.kind == 22 ? row.roll : shape.width / 2);
    EXPECT_EQ(+t->array_0x52_82.fov, row.fov != 0 || row.kind == 22 ? row.fov : shape.height / 2);
    EXPECT_EQ(+t->byte_0x3E_62, 0);  // the first of its kind
    // The kind's creation counter rises from 0 to 1.
    EXPECT_EQ(+D41A0_0.array_0x10[row.kind], 1);
    EXPECT_EQ(world.CheckInvariants(), "");
  }
}

// Without the guardian flag, the guardian id is refused and counter 10 stays 0, and kind 24 is
// refused on a day level. Kind 23 is placed at 8192 and writes that back to the caller's z. Kind
// 22 goes to 12 * 32 + 384 = 768 and leaves the caller's z alone. On water kind 9 is refused and
// nothing stays allocated.
TEST(CreateThing, CreatureRefusalsAndPlacements) {
  ScopedThingSprites sprites;
  {
    ThingWorld world;  // no guardian flag, day level
    Axis3D at = kAt;
    EXPECT_EQ(CreateThing(0x22cd00, at), nullptr);  // guardian
    EXPECT_EQ(CreateThing(0x22dcf0, at), nullptr);  // kind 24 lives in caves
    EXPECT_EQ(FreeThingCount(), 999);
    EXPECT_EQ(+D41A0_0.array_0x10[10], 0);
  }
  {
    ThingWorld world;
    world.FillTerrain(12, 0);
    Axis3D at = kAt;
    Thing* orb = CreateThing(0x22dbf0, at);  // kind 23: always at 8192, caller's z too
    EXPECT_EQ(+orb->array_0x4C_76.z, 8192);
    EXPECT_EQ(+at.z, 8192);
    at = kAt;
    Thing* carrier = CreateThing(0x22da00, at);  // kind 22: ground + 384, caller untouched
    EXPECT_EQ(+carrier->array_0x4C_76.z, 12 * 32 + 384);
    EXPECT_EQ(+at.z, +kAt.z);
  }
  {
    ThingWorld world;
    world.FillTerrain(12, 0, 0);  // water, which kind 9 may not enter
    Axis3D at = kAt;
    EXPECT_EQ(CreateThing(0x22cbb0, at), nullptr);
    EXPECT_EQ(LiveThings(), 0);
    EXPECT_EQ(world.CheckInvariants(), "");
  }
}

// The counter for kind 4 starts at 254, so three creations get ages 254, 255 and 0 as the byte
// wraps, leaving it at 1. The awake countdown is interval - age % interval + 4. With an interval
// of 10, age 254 gives 10 and age 255 gives 9.
TEST(CreateThing, CreationCountersGiveAgesAndAwakeCountdowns) {
  ScopedThingSprites sprites;
  ThingWorld world;
  D41A0_0.array_0x10[4] = 254;
  Axis3D at = kAt;
  Thing* first = CreateThing(0x22ca10, at);
  Thing* second = CreateThing(0x22ca10, at);
  Thing* third = CreateThing(0x22ca10, at);
  const int interval = ThingTypeRecordAt(16)->thinkInterval;
  EXPECT_EQ(+first->byte_0x3E_62, 254);
  EXPECT_EQ(+second->byte_0x3E_62, 255);
  EXPECT_EQ(+third->byte_0x3E_62, 0);  // the counter wraps
  EXPECT_EQ(+first->byte_0x39_57, interval - 254 % interval + 4);
  EXPECT_EQ(+second->byte_0x39_57, interval - 255 % interval + 4);
  EXPECT_NE(+first->byte_0x39_57, +second->byte_0x39_57);
  EXPECT_EQ(+D41A0_0.array_0x10[4], 1);
  Thing* archer = CreateThing(0x22c490, at);  // kind 1: think interval + 1, no heading
  EXPECT_EQ(+archer->byte_0x39_57, ThingTypeRecordAt(39)->thinkInterval + 1);
  EXPECT_EQ(+archer->word_0x1C_28, 0);
}

// 40000 does not fit a signed 16-bit value, so it reads back as 40000 - 65536 = -25536. The
// whirlwind's 12 parts chain through word_0x34_52 until it is 0. Each part uses sprite 293 plus
// its word_0x2C_44, with yaw half the width, fov 45% and pitch 55% of it, and no fov repeats the
// one before.
TEST(CreateThing, ManaBallSignExtendsItsManaAndWhirlwindWidens) {
  ScopedThingSprites sprites;
  ThingWorld world;
  Axis3D at = kAt;
  EXPECT_EQ(static_cast<int32_t>(CreateManaBall(at, 40000)->dword_0x90_144), 40000 - 65536);
  Thing* head = CreateThing(0x230040, at);
  ASSERT_NE(head, nullptr);
  int previousFov = -1;
  int parts = 0;
  for (Thing* part = head; part != nullptr;
       part = part->word_0x34_52 ? &ThingAt(part->word_0x34_52) : nullptr, ++parts) {
    const uint16_t width = ScopedThingSprites::Default(part->word_0x5A_90).width;
    EXPECT_EQ(+part->word_0x5A_90, 293 + part->word_0x2C_44);
    EXPECT_EQ(+part->array_0x52_82.yaw, width / 2);
    EXPECT_EQ(+part->array_0x52_82.fov, static_cast<uint16_t>(width * 45 / 100));
    EXPECT_EQ(+part->array_0x52_82.pitch, static_cast<uint16_t>(width * 55 / 100));
    EXPECT_NE(+part->array_0x52_82.fov, previousFov);
    previousFov = part->array_0x52_82.fov;
  }
  EXPECT_EQ(parts, 12);
}

// A plain function pointer cannot capture, so CaptureTrace appends to this global.
std::vector<std::string> traced;
void CaptureTrace(const char* text) { traced.emplace_back(text); }

// The tracer reports an id the first time it is seen, null ids included, and stays silent when
// no_show_new_procedures is set; the repeated 0x22f490 is not reported again. The option, the
// output and the tracer state are restored after the loop.
TEST(CreateThing, TracerSeesEachIdFirstUnlessSwitchedOff) {
  ScopedThingSprites sprites;
  const uint8_t savedOption = CommandLineOptions.no_show_new_procedures;
  const DebugTextOutput savedOutput = SetDebugTextOutput(CaptureTrace);
  for (uint8_t noShow : {0, 1}) {
    ThingWorld world;
    traced.clear();
    // Clears the ids already seen, so each run starts as if none had been reported.
    ResetProcedureTracer();
    CommandLineOptions.no_show_new_procedures = noShow;
    Axis3D at = kAt;
    CreateThing(0x22f490, at);
    CreateThing(0x22f490, at);
    CreateThing(0x22edc0, at);  // a null id is traced too
    if (noShow == 0) {
      EXPECT_EQ(traced, (std::vector<std::string>{"0 - new procedure:0022F490\n",
                                                  "2 - new procedure:0022EDC0\n"}));
    } else {
      EXPECT_TRUE(traced.empty());
    }
  }
  CommandLineOptions.no_show_new_procedures = savedOption;
  SetDebugTextOutput(savedOutput);
  ResetProcedureTracer();
}

}  // namespace
