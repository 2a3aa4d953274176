// Creature kind 22, the winged mana carrier: lengths from level entries, growth and its stop
// at 15, shrinking that never passes the head, the wing beat and hover, the hits its parts
// pass on, the colour wave from the hit part, and the delivery to the castle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/data/level_loader.h"
#include "engine/world/mana_balls.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/actors/creature_fixture.h"
#include "tests/actors/late_kinds_fixture.h"
#include "tests/support/level_fakes.h"
#include "tests/support/level_record_builder.h"
#include "tests/support/log_capture.h"
#include "tests/support/spell_wizards.h"
#include "tests/world/thing_rows.h"

namespace {

// One position shared by creatures made directly, by the neighbour carrier in the shrink test and
// by the castle in the delivery cases.
constexpr Axis3D kAt{0x8080, 0x8080, 0};
// The sprite base of a carrier that no player owns. ExpectLooks adds each thing's size offset from
// kSizes to this base.
constexpr uint16_t kUnownedLook = 52;
// Indexed as [head length / 2][|place|]. It gives the offset added to the colour base for the head
// (column 0) and for each part. For example, length 15 gives row 7, so the head gets base + 7 and
// a part at place -3 gets base + 4.
constexpr uint8_t kSizes[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}, {2, 1, 0, 0, 0, 0, 0, 0},
    {3, 2, 1, 0, 0, 0, 0, 0}, {4, 3, 2, 1, 0, 0, 0, 0}, {5, 4, 3, 3, 1, 0, 0, 0},
    {6, 5, 4, 3, 2, 1, 0, 0}, {7, 6, 5, 4, 3, 2, 1, 0},
};

// The byte is read as signed so the minus wing's places come back negative, for example -3 rather
// than 253.
int PlaceOf(const Thing* part) { return static_cast<int8_t>(part->byte_0x46_70); }

// Walks the chain from the head through word_0x34_52 until an index of 0. The result is in chain
// order, which the tests compare with FullWings.
std::vector<Thing*> PartsOf(const Thing* head) {
  std::vector<Thing*> parts;
  // The kThingCount cap ends the walk even if the links form a loop, so a broken chain fails an
  // expectation instead of hanging the test.
  for (uint16_t next = head->word_0x34_52; next != 0 && parts.size() < kThingCount;) {
    parts.push_back(&ThingAt(next));
    next = parts.back()->word_0x34_52;
  }
  return parts;
}

// The signed places of all parts, in the same chain order as PartsOf.
std::vector<int> PlacesOf(const Thing* head) {
  std::vector<int> places;
  for (const Thing* part : PartsOf(head)) {
    places.push_back(PlaceOf(part));
  }
  return places;
}

// The places of a carrier of length n along its chain: +1, -1, +2, -2, ...
std::vector<int> FullWings(int length) {
  std::vector<int> places;
  // An odd length n has n/2 pairs. Length 1 gives an empty list, and length 7 gives {1, -1, 2, -2,
  // 3, -3}.
  for (int k = 1; k <= length / 2; ++k) {
    places.push_back(k);
    places.push_back(-k);
  }
  return places;
}

// A carrier placed by the level's entry of length `length`, the way a level start makes one.
Thing* PlacedCarrier(uint16_t length, uint16_t cellX = 0x80, uint16_t cellY = 0x80) {
  // A one-entry level is built, converted and placed, so the carrier goes through the same
  // creation path as at level start. The length rides in the entry's last parameter.
  LevelRecordBuilder level;
  level.Entry(1, 5, 22, cellX, cellY).EntryParams(1, 0, 0, 0, length);
  ConvertLevelRecord(level.Stored().data(), D41A0_0.str_2FECE);
  PlaceLevelThings(0, true);
  // Every part is expected to be in state 180 (see the length test). So the first type 5, subtype
  // 22 thing in any other state is the head. Returns nullptr when nothing was placed.
  for (uint32_t i = 1; i < kThingCount; ++i) {
    Thing& thing = ThingAt(i);
    if (thing.type_0x3F_63 == 5 && thing.subtype_0x40_64 == 22 && thing.byte_0x45_69 != 180) {
      return &thing;
    }
  }
  return nullptr;
}

// Counts every kind-22 thing still present, heads and parts alike. Zero means a whole carrier,
// chain included, is gone.
int LiveCarrierThings() {
  int count = 0;
  for (uint32_t i = 1; i < kThingCount; ++i) {
    const Thing& thing = ThingAt(i);
    count += thing.type_0x3F_63 == 5 && thing.subtype_0x40_64 == 22 && !Removed(&thing);
  }
  return count;
}

// The size and box each thing of the carrier should have for the colour base.
void ExpectLooks(const Thing* head, uint16_t base) {
  // The row comes from the head's length, so every part is checked against that length's row. The
  // box checks use integer division: a sprite 40 high gives pitch and fov of 22 (40 * 55 / 100)
  // and yaw of 20.
  const int row = head->byte_0x46_70 / 2;
  EXPECT_EQ(+head->word_0x5A_90, base + kSizes[row][0]);
  for (const Thing* part : PartsOf(head)) {
    SCOPED_TRACE(PlaceOf(part));
    EXPECT_EQ(+part->word_0x5A_90, base + kSizes[row][std::abs(PlaceOf(part))]);
    const int height = ScopedThingSprites::Default(part->word_0x5A_90).height;
    EXPECT_EQ(+part->array_0x52_82.pitch, height * 55 / 100);
    EXPECT_EQ(+part->array_0x52_82.fov, height * 55 / 100);
    EXPECT_EQ(+part->array_0x52_82.yaw, height / 2);
  }
}

struct LengthCase {
  // The high byte plays no part, which is why 0x10D gives 13.
  uint16_t entry;  // par1 of the level entry; its low byte is the signed length
  int length;
};

TEST(WingedManaCarrier, ALevelEntrysLengthIsClampedToAnOddLengthOfTheTable) {
  // Only the signed low byte counts. 0xFFFF and 0x80 read as -1 and -128 and become 1. An even 2
  // rounds up to the odd 3. 16 and 127 stop at 15. 0x10D keeps its low byte 13 unchanged.
  const LengthCase cases[] = {
      {static_cast<uint16_t>(-1), 1},
      {0, 1},
      {1, 1},
      {2, 3},
      {7, 7},
      {15, 15},
      {16, 15},
      {127, 15},
      {0x80, 1},
      {0x10D, 13},
  };
  for (const LengthCase& test : cases) {
    SCOPED_TRACE(test.entry);
    // A new world, sprite set and log capture for each case, so no things or log lines carry over
    // between cases.
    ThingWorld world;
    ScopedThingSprites sprites;
    ScopedLogCapture log;
    Thing* head = PlacedCarrier(test.entry);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(+head->byte_0x46_70, test.length);
    EXPECT_EQ(PlacesOf(head), FullWings(test.length));
    ExpectLooks(head, kUnownedLook);
    // Every placed part starts in state 180, holds its head's index in word_0x96_150 and carries
    // no mana in dword_0x90_144.
    for (const Thing* part : PartsOf(head)) {
      EXPECT_EQ(+part->byte_0x45_69, 180);
      EXPECT_EQ(+part->word_0x96_150, IndexOf(head));
      EXPECT_EQ(+part->dword_0x90_144, 0u);
    }
    // The length as given is recomputed the same way as the carrier reads it. The log line is
    // expected exactly when the carrier changed it; for example, 0x10D gives 13 == 13 and logs
    // nothing.
    const int given = static_cast<int8_t>(test.entry & 0xFF);
    EXPECT_EQ(
        log.sink().Contains("level entry of creature kind 22: length " + std::to_string(given) +
                            " becomes " + std::to_string(test.length)),
        given != test.length);
    // An empty string means every world invariant held after placement.
    EXPECT_EQ(world.CheckInvariants(), "");
  }
}

struct GrowthCase {
  const char* name;
  uint16_t length;
  uint16_t countdown;
  uint32_t mana;
  int lengthAfter;
  uint16_t countdownAfter;
  uint32_t manaAfter;
};

TEST(WingedManaCarrier, ItGrowsAPairEvery1024TurnsUpTo15WhileItsManaGrowsTo50000) {
  // A countdown of 0 grows a pair (13 to 15) and restarts the countdown at 1024. Mana gains 1000
  // while it is below 50000, so 49500 still steps to 50500 but 50000 stays put. A countdown of 5
  // only steps down to 4.
  const GrowthCase cases[] = {
      {"a pair grows at the tips", 13, 0, 1000, 15, 1024, 2000},
      {"at 15 only the mana grows", 15, 0, 1000, 15, 1024, 2000},
      {"the mana's last step", 15, 0, 49500, 15, 1024, 50500},
      {"the mana stops", 15, 0, 50000, 15, 1024, 50000},
      {"between the growths", 13, 5, 1000, 13, 4, 1000},
  };
  for (const GrowthCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* head = PlacedCarrier(test.length);
    // On the head this field is the growth countdown; on each part the same field held the head's
    // index.
    head->word_0x96_150 = test.countdown;
    head->dword_0x90_144 = test.mana;
    Kind22IdleState_207960(head);
    EXPECT_EQ(+head->byte_0x46_70, test.lengthAfter);
    EXPECT_EQ(PlacesOf(head), FullWings(test.lengthAfter));
    EXPECT_EQ(+head->word_0x96_150, test.countdownAfter);
    EXPECT_EQ(+head->dword_0x90_144, test.manaAfter);
    ExpectLooks(head, kUnownedLook);
    EXPECT_EQ(world.CheckInvariants(), "");
  }
}

// mend: a lone head of length 1 grows its first pair at places +1 and -1.
TEST(WingedManaCarrier, ALoneHeadGrowsItsFirstPairNextToIt) {
  ThingWorld world;
  ScopedThingSprites sprites;
  Thing* head = PlacedCarrier(1);
  ASSERT_TRUE(PartsOf(head).empty());
  // Grows the lone head to the target length 3. The first pair must appear at places +1 and -1,
  // with nothing at the tips.
  Kind22Build(head, 3);
  EXPECT_EQ(+head->byte_0x46_70, 3);
  EXPECT_EQ(PlacesOf(head), (std::vector<int>{1, -1}));
}

// mend: with one thing free a pair cannot grow, and the one taken goes back at once.
TEST(WingedManaCarrier, APairThatFindsNoSecondThingLeavesTheFreeThingsAsTheyWere) {
  ThingWorld world;
  ScopedThingSprites sprites;
  Thing* head = PlacedCarrier(13);
  // Fills the world with other things until a single free slot remains. That is one short of the
  // two a pair needs.
  while (FreeThingCount() > 1) {
    world.Spawn(2, 0, 0, {0x1000, 0x1000, 0});
  }
  // The growth from 13 to 15 must fail as a whole. Length and part count stay at 13 and 12, the
  // free count is back to 1, and that slot can still be allocated.
  Kind22Build(head, 15);
  EXPECT_EQ(+head->byte_0x46_70, 13);
  EXPECT_EQ(PartsOf(head).size(), 12u);
  EXPECT_EQ(FreeThingCount(), 1);
  EXPECT_NE(AllocThing(), nullptr);
}

// Delivering, it shrinks a pair every second turn after its wait; a head made by its
// creation entry alone (length 15, no part) only gets shorter, the things round it untouched.
TEST(WingedManaCarrier, ShrinkingNeverWalksPastTheHead) {
  // The same shrink is run on a placed carrier with 14 parts and on a head made directly that has
  // length 15 but an empty chain.
  for (const bool withParts : {true, false}) {
    SCOPED_TRACE(withParts ? "placed with its wings" : "made without parts");
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* head = withParts ? PlacedCarrier(15) : MakeCreature(22, kAt);
    ASSERT_EQ(+head->byte_0x46_70, 15);
    // A second carrier in state 176 at the same spot. It must survive, showing the shrink removes
    // only this carrier's own things.
    Thing* neighbour = world.Spawn(5, 22, 176, kAt);  // another carrier, no part of this one
    // The state and dword_0x10_16 value this test sets before the shrink turns it expects.
    head->byte_0x45_69 = 179;
    head->dword_0x10_16 = 2;
    std::vector<int> lengths;
    // The age cap of 20 bounds the loop if the head were never removed.
    for (uint8_t age = 0; age < 20 && !Removed(head); ++age) {
      head->byte_0x3E_62 = age;
      Kind22FollowState_207BD0(head);
      lengths.push_back(head->byte_0x46_70);
      if (withParts) {
        // Only the placed carrier has a chain to compare. After each shrink the remaining parts
        // must still form full wings for the new length.
        EXPECT_EQ(PlacesOf(head), FullWings(head->byte_0x46_70)) << +age;
      }
    }
    // The first two ages keep 15. Then each even age drops a pair, reaching 1 at age 14. Age 16
    // removes the head, so 17 lengths are recorded.
    EXPECT_EQ(lengths, (std::vector<int>{15, 15, 13, 13, 11, 11, 9, 9, 7, 7, 5, 5, 3, 3, 1, 1, 1}));
    EXPECT_TRUE(Removed(head));
    EXPECT_FALSE(Removed(neighbour));
    // The count of 1 is the neighbour's head alone, so no part of the shrunk carrier is left.
    EXPECT_EQ(LiveCarrierThings(), 1);  // the neighbour
  }
}

struct CastleCase {
  const char* name;
  int distance;  // from the carrier to its player's castle
  int32_t castleMana, capacity;
  uint32_t carried;
  bool castle;
  bool playerDead;
  uint8_t age;
  uint16_t speed;  // walk speed 16
  uint8_t stateAfter;
  bool keepsPlayer;
};

TEST(WingedManaCarrier, OverACastleWithRoomItDeliversElseItIsNobodysAgain) {
  // 1000 + 3000 fits under 8000 and delivers (179). 6000 + 3000 does not fit, and 5000 + 3000
  // hitting 8000 exactly also fails, so room must be strictly left. Those failures and the
  // castleless or dead player make it nobody's again (177). Distance 2000, age 33 (not a multiple
  // of 32) and a speed still above 16 all leave it travelling (178).
  const CastleCase cases[] = {
      {"room in the castle", 200, 1000, 8000, 3000, true, false, 32, 16, 179, true},
      {"the castle full", 200, 6000, 8000, 3000, true, false, 32, 16, 177, false},
      {"exactly full with its mana", 200, 5000, 8000, 3000, true, false, 32, 16, 177, false},
      {"on its way", 2000, 1000, 8000, 3000, true, false, 32, 16, 178, true},
      {"not a 32nd turn", 200, 6000, 8000, 3000, true, false, 33, 16, 178, true},
      {"still pushed by a hit", 200, 6000, 8000, 3000, true, false, 32, 40, 178, true},
      {"a player without a castle", 200, 0, 0, 3000, false, false, 32, 16, 177, false},
      {"a dead player", 200, 1000, 8000, 3000, true, true, 32, 16, 177, false},
  };
  for (const CastleCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    // Terrain is filled so the carrier and castle stand on land.
    world.FillTerrain(4, 1, kLandTile);
    Thing* head = PlacedCarrier(15);
    Thing* wizard = SpawnWizard(world, {.slot = 2, .at = {0x2000, 0x2000, 0}});
    if (test.castle) {
      // The castle is moved only along y from the head, so the distance from the carrier is
      // exactly test.distance.
      GiveCastle(
          world, wizard,
          {head->array_0x4C_76.x, static_cast<uint16_t>(head->array_0x4C_76.y - test.distance), 0},
          test.castleMana, test.capacity);
    }
    if (test.playerDead) {
      // A negative dword_0x8 is how these tests mark a thing as dead.
      wizard->dword_0x8 = -1;
    }
    head->byte_0x45_69 = 178;
    head->playerEntityIndex_0x94_148 = IndexOf(wizard);
    head->dword_0x90_144 = test.carried;
    head->word_0x96_150 = 100;  // no growth this turn
    head->byte_0x39_57 = 0;
    head->word_0x82_130 = static_cast<uint16_t>(test.speed + 2);  // the move slows it by 2
    head->byte_0x3E_62 = test.age;
    Kind22Attack(head);
    EXPECT_EQ(+head->byte_0x45_69, test.stateAfter);
    EXPECT_EQ(+head->playerEntityIndex_0x94_148, test.keepsPlayer ? IndexOf(wizard) : 0);
    // A delivery start sets dword_0x10_16 to 128, and a failure sets it to 0.
    if (test.stateAfter == 179) {
      EXPECT_EQ(+head->dword_0x10_16, 128u);
    }
    if (test.stateAfter == 177) {
      EXPECT_EQ(+head->dword_0x10_16, 0u);
      // The wave takes the colour back to the unowned look.
      for (int turn = 0; turn < 20 && head->byte_0x45_69 == 177; ++turn) {
        Kind22Roam(head);
      }
      EXPECT_EQ(+head->byte_0x45_69, 176);
      ExpectLooks(head, kUnownedLook);
    }
  }
}

struct DeliveryCase {
  const char* name;
  int32_t castleMana, capacity;
  uint32_t carried;
  bool castle;
  int32_t castleManaAfter;
};

TEST(WingedManaCarrier, AtLengthOneItHandsItsManaToTheCastleAndVanishes) {
  // 1000 + 3000 gives 4000. 7000 + 3000 is cut at the 8000 capacity. With no castle the mana
  // simply goes with the carrier.
  const DeliveryCase cases[] = {
      {"all of it", 1000, 8000, 3000, true, 4000},
      {"up to the castle's capacity", 7000, 8000, 3000, true, 8000},
      {"no castle left", 0, 0, 3000, false, 0},
  };
  for (const DeliveryCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* head = PlacedCarrier(3);
    Thing* wizard = SpawnWizard(world, {.slot = 1, .at = {0x2000, 0x2000, 0}});
    Thing* castle =
        test.castle ? GiveCastle(world, wizard, kAt, test.castleMana, test.capacity) : nullptr;
    head->byte_0x45_69 = 179;
    head->dword_0x10_16 = 0;
    head->playerEntityIndex_0x94_148 = IndexOf(wizard);
    head->dword_0x90_144 = test.carried;
    // The parts are collected while the chain is whole so each can be checked once the head is
    // gone.
    const std::vector<Thing*> parts = PartsOf(head);
    // Age 2 is an even turn, so length 3 drops its last pair and stays alive at length 1.
    head->byte_0x3E_62 = 2;
    Kind22FollowState_207BD0(head);  // the last pair goes
    EXPECT_EQ(+head->byte_0x46_70, 1);
    EXPECT_FALSE(Removed(head));
    // The next even age, with length 1, hands the mana over and removes the head.
    head->byte_0x3E_62 = 4;
    Kind22FollowState_207BD0(head);
    EXPECT_TRUE(Removed(head));
    for (const Thing* part : parts) {
      EXPECT_TRUE(Removed(part));
    }
    if (castle != nullptr) {
      EXPECT_EQ(static_cast<int32_t>(castle->dword_0x90_144), test.castleManaAfter);
    }
  }
}

// The whole way in turns: a wizard's missile claims a part, the colour runs out from that
// part, the carrier flies to the castle and hands its mana over.
TEST(WingedManaCarrier, AClaimedCarrierRecoloursFromTheHitPartThenDeliversItsMana) {
  ThingWorld world;
  ScopedThingSprites sprites;
  world.FillTerrain(4, 1, kLandTile);
  Thing* head = PlacedCarrier(15);
  // The wizard in slot 0 owns the castle and makes the claim.
  Thing* wizard = SpawnWizard(world, {.slot = 0, .at = {0x7000, 0x8080, 0x400}});
  // The castle sits under the head with 2000 of 60000 filled. There is ample room for the 5000
  // carried, so the delivery is never cut short.
  Thing* castle = GiveCastle(world, wizard, head->array_0x4C_76, 2000, 60000);
  const uint16_t base = PlayerColourSpriteBase(0);
  // If the player's base matched the unowned one, the recolour checks below would pass without any
  // change.
  ASSERT_NE(base, kUnownedLook);
  head->dword_0x90_144 = 5000;
  Thing* hit = nullptr;
  for (Thing* part : PartsOf(head)) {
    if (PlaceOf(part) == 3) {
      hit = part;
    }
  }
  ASSERT_NE(hit, nullptr);
  // The claim is written straight into the part's hit fields: the wizard's index and a nonzero
  // strength.
  hit->str_0x5E_94.word_0x68_104 = IndexOf(wizard);
  hit->str_0x5E_94.dword_0x64_100 = 1;
  ScopedSoundRecording sounds;
  // One turn must turn the head to 177 for this wizard and clear the part's claim.
  UpdateAllThings();
  EXPECT_EQ(+head->byte_0x45_69, 177);
  EXPECT_EQ(+head->playerEntityIndex_0x94_148, IndexOf(wizard));
  EXPECT_EQ(+hit->str_0x5E_94.word_0x68_104, 0);
  // The claim sound must appear among the requests with this wizard as its source.
  const ScopedSoundRecording::Request claimSound{IndexOf(wizard), -1, 4};
  EXPECT_NE(std::find(sounds.Requests().begin(), sounds.Requests().end(), claimSound),
            sounds.Requests().end());
  // Each turn the wave reaches one place further both ways from place 3.
  std::vector<int> recoloured(16, -1);
  // The loop stops as soon as the state leaves 177, so every first turn must fall inside the wave.
  for (int turn = 0; turn < 16 && head->byte_0x45_69 == 177; ++turn) {
    UpdateAllThings();
    const int row = head->byte_0x46_70 / 2;
    if (recoloured[7] < 0 && head->word_0x5A_90 == base + kSizes[row][0]) {
      recoloured[7] = turn;
    }
    for (const Thing* part : PartsOf(head)) {
      const int place = PlaceOf(part);
      if (recoloured[place + 7] < 0 && part->word_0x5A_90 == base + kSizes[row][std::abs(place)]) {
        recoloured[place + 7] = turn;
      }
    }
  }
  for (int place = -7; place <= 7; ++place) {
    // The wave starts at place 3 on turn 0. Place 0, the head, turns on turn 3, and place -7 turns
    // on turn 10.
    EXPECT_EQ(recoloured[place + 7], std::abs(place - 3)) << "place " << place;
  }
  EXPECT_EQ(+head->byte_0x45_69, 178);
  const int32_t castleMana = static_cast<int32_t>(castle->dword_0x90_144);
  // Up to 400 turns are allowed to fly, shrink and hand over. The castle must then hold exactly
  // 5000 more.
  for (int turn = 0; turn < 400 && LiveCarrierThings() > 0; ++turn) {
    UpdateAllThings();
  }
  EXPECT_EQ(LiveCarrierThings(), 0);
  EXPECT_EQ(static_cast<int32_t>(castle->dword_0x90_144), castleMana + 5000);
  EXPECT_EQ(world.CheckInvariants(), "");
}

struct RelayCase {
  const char* name;
  int place;
  int16_t rate;
  bool awake;
  uint8_t headState;
  bool relayed;
};

TEST(WingedManaCarrier, APartPassesItsHitsOnToTheBody) {
  // A tip at place 7 pushes the spin by 56 and place 1 pushes it by 8. 220 ± 56 may pass the ±227
  // limit. A sleeping part or a head in 177 passes nothing on.
  const RelayCase cases[] = {
      {"a wing tip", 7, 100, true, 176, true},
      {"next to the body", 1, -11, true, 176, true},
      {"the spin's limit", -7, 220, true, 178, true},
      {"asleep", 7, 100, false, 176, false},
      {"while the colour changes", 7, 100, true, 177, false},
  };
  for (const RelayCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* head = PlacedCarrier(15);
    // A plain creature as the source of the hit, away from the carrier so its direction from the
    // part is well defined.
    Thing* attacker = world.Spawn(5, 2, 16, {0x7000, 0x7000, 0});
    head->byte_0x45_69 = test.headState;
    head->word_0x2C_44 = static_cast<uint16_t>(test.rate);
    Thing* part = nullptr;
    for (Thing* each : PartsOf(head)) {
      // byte_0x39_57 at 10 counts as awake and 0 as asleep for these cases.
      each->byte_0x39_57 = test.awake ? 10 : 0;
      each->str_0x5E_94.word_0x62_98 = IndexOf(attacker);
      if (PlaceOf(each) == test.place) {
        part = each;
      }
    }
    ASSERT_NE(part, nullptr);
    // Every other part's hit is cleared, so only the chosen part can pass anything to the head.
    for (Thing* each : PartsOf(head)) {
      if (each != part) {
        each->str_0x5E_94.word_0x62_98 = 0;
      }
    }
    Kind22DieState_207CA0(part);
    // A hit that is not passed on leaves the spin as it was and stays on the part.
    if (!test.relayed) {
      EXPECT_EQ(static_cast<int16_t>(head->word_0x2C_44), test.rate);
      EXPECT_NE(+part->str_0x5E_94.word_0x62_98, 0);
      continue;
    }
    // The head's speed becomes 16 + (128 - 16) / 4 = 44.
    EXPECT_EQ(+head->word_0x82_130, 16 + (128 - 16) / 4);
    const uint16_t away = DirectionTo(*attacker, *part);
    EXPECT_EQ(+head->word_0x1C_28, away);
    EXPECT_EQ(+head->word_0x20_32, away);
    // The push grows with distance from the body: |place| * 56 / 7, so 56 at a tip and 8 next to
    // the body.
    const int push = std::abs(test.place) * 56 / 7;
    // Angles run over 2048 units, so bit 0x400 tells which half-turn the push direction lies in
    // relative to the part's heading. That decides the sign.
    const int sign = ((away - part->word_0x2C_44) & 0x400) ? -1 : 1;
    int rate = test.rate + sign * push;
    // A rate that lands within ±10 is moved out to ±11 by its sign, so -11 + 8 = -3 becomes -11.
    // The clamp then keeps 220 + 56 = 276 at 227.
    if (std::abs(rate) <= 10) {
      rate = rate > 0 ? 11 : -11;
    }
    rate = std::max(-227, std::min(227, rate));
    EXPECT_EQ(static_cast<int16_t>(head->word_0x2C_44), rate);
    // After relaying, no part keeps a pending hit.
    for (const Thing* each : PartsOf(head)) {
      EXPECT_EQ(+each->str_0x5E_94.word_0x62_98, 0);
    }
  }
}

struct ClaimCase {
  const char* name;
  uint32_t strength;
  bool seenStrong;  // a strong claim turned it before
  bool alreadyThePlayer;
  bool turns;
  bool markedStrong;  // the part remembers a strong claim
};

TEST(WingedManaCarrier, AWizardsClaimOnAPartTurnsTheCarrierToThatPlayer) {
  // Strength 5 counts as strong and 0 as weak. A weak claim on a part already marked by a strong
  // one does nothing. A claim by the carrier's own player neither turns it nor marks the part.
  const ClaimCase cases[] = {
      {"a strong claim", 5, false, false, true, true},
      {"a weak claim", 0, false, false, true, false},
      {"a weak claim after a strong one", 0, true, false, false, true},
      {"a strong claim after a strong one", 5, true, false, true, true},
      {"its own player's claim", 5, false, true, false, false},
  };
  for (const ClaimCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* head = PlacedCarrier(15);
    Thing* wizard = SpawnWizard(world, {.slot = 3, .at = {0x2000, 0x2000, 0}});
    // Chain order is +1, -1, +2, -2, +3, so index 4 is place +3.
    Thing* part = PartsOf(head)[4];  // place +3
    part->byte_0x39_57 = 10;
    if (test.seenStrong) {
      part->struct_byte_0xc_12_15 |= 0x200000;
    }
    if (test.alreadyThePlayer) {
      head->playerEntityIndex_0x94_148 = IndexOf(wizard);
    }
    part->str_0x5E_94.word_0x68_104 = IndexOf(wizard);
    part->str_0x5E_94.dword_0x64_100 = test.strength;
    Kind22DieState_207CA0(part);
    EXPECT_EQ(head->byte_0x45_69 == 177, test.turns);
    if (test.turns) {
      EXPECT_EQ(+head->playerEntityIndex_0x94_148, IndexOf(wizard));
      // With the hit at place +3, the head's dword_0x10_16 is expected to be 768.
      EXPECT_EQ(+head->dword_0x10_16, 3u << 8);
    }
    EXPECT_EQ((part->struct_byte_0xc_12_15 & 0x200000) != 0, test.markedStrong);
    // Every case clears the claim on the part, whether or not it turned the carrier.
    EXPECT_EQ(+part->str_0x5E_94.word_0x68_104, 0);
  }
}

TEST(WingedManaCarrier, AHitOnTheHeadSpeedsItAwayAndOnlyAKillEndsIt) {
  ThingWorld world;
  ScopedThingSprites sprites;
  Thing* head = PlacedCarrier(7);
  Thing* wizard = SpawnWizard(world, {.slot = 1, .at = {0x8080, 0x9080, 0}});
  head->byte_0x39_57 = 10;
  head->word_0x82_130 = 16;
  head->dword_0x90_144 = 5000;
  // A hit of 200 on the head itself, coming from the wizard, who is also the claimant.
  head->str_0x5E_94.dword_0x5E_94 = 200;
  head->str_0x5E_94.word_0x62_98 = IndexOf(wizard);
  head->str_0x5E_94.word_0x68_104 = IndexOf(wizard);
  const int32_t life = head->dword_0x8;
  Kind22IdleState_207960(head);
  EXPECT_EQ(+head->dword_0x8, life);  // the damage is not applied
  // The hit adds damage / 4 to the speed: 16 + 50 = 66. The heading points from the wizard to the
  // head.
  EXPECT_EQ(+head->word_0x82_130, 16 + 200 / 4);
  EXPECT_EQ(+head->word_0x20_32, DirectionTo(*wizard, *head));
  // A head hit also claims: state 177 for the wizard's player, with the hit cleared.
  EXPECT_EQ(+head->byte_0x45_69, 177);
  EXPECT_EQ(+head->playerEntityIndex_0x94_148, IndexOf(wizard));
  EXPECT_EQ(+head->str_0x5E_94.word_0x62_98, 0);

  // Killed: its mana goes out as one orb and the head goes with all its parts.
  head->byte_0x45_69 = 176;
  // With a negative dword_0x8 the same update moves the head to 181.
  head->dword_0x8 = -1;
  Kind22IdleState_207960(head);
  EXPECT_EQ(+head->byte_0x45_69, 181);
  // The parts are captured before release so their removal can be checked afterwards.
  const std::vector<Thing*> parts = PartsOf(head);
  Kind22ReleaseState_207CC0(head);
  EXPECT_TRUE(Removed(head));
  for (const Thing* part : parts) {
    EXPECT_TRUE(Removed(part));
  }
  int orbs = 0;
  for (uint32_t i = 1; i < kThingCount; ++i) {
    // A type 10, subtype 39 thing is the orb the release makes. There must be exactly one, holding
    // the full 5000.
    if (ThingAt(i).type_0x3F_63 == 10 && ThingAt(i).subtype_0x40_64 == 39) {
      ++orbs;
      EXPECT_EQ(+ThingAt(i).dword_0x90_144, 5000u);
    }
  }
  EXPECT_EQ(orbs, 1);
  // One more full update must leave no kind-22 thing alive.
  UpdateAllThings();
  EXPECT_EQ(LiveCarrierThings(), 0);
}

struct BeatCase {
  const char* name;
  int length;
  uint8_t beat;
  uint16_t wings;  // bit 0 rising, bit 1 side
  uint8_t beatAfter;
  uint16_t wingsAfter;
  bool sound;
};

TEST(WingedManaCarrier, LongWingsBeatUpAndDownFasterAtTheEnds) {
  // Rising moves by 2 near the top, 5 in the middle and 6 at the bottom. At 99 it gains 1, reaches
  // 100 and clears the rising bit. Falling moves by 4. At 5 or 6 the fall ends at 0, turns rising
  // and flips the side bit. Sound 48 plays only on the low cases. Length 9 is too short to beat.
  const BeatCase cases[] = {
      {"rising slowly at the top", 15, 97, 1, 99, 1, false},
      {"over the top", 15, 99, 1, 100, 0, false},
      {"rising in the middle", 15, 50, 1, 55, 1, false},
      {"rising fast at the bottom", 15, 10, 1, 16, 1, true},
      {"falling", 15, 70, 0, 66, 0, false},
      {"down: up again on the other side", 15, 5, 0, 0, 3, true},
      {"down on the other side", 13, 6, 2, 0, 1, true},
      {"short wings do not beat", 9, 50, 1, 50, 1, false},
  };
  for (const BeatCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    ScopedSoundRecording sounds;
    Thing* head = PlacedCarrier(static_cast<uint16_t>(test.length));
    head->byte_0x5C_92 = test.beat;
    head->word_0x36_54 = test.wings;
    // An odd age, which the shrink test shows never shortens the carrier.
    head->byte_0x3E_62 = 1;
    Kind22FollowState_207BD0(head);  // delivering: the beat alone, no move
    EXPECT_EQ(+head->byte_0x5C_92, test.beatAfter);
    EXPECT_EQ(+head->word_0x36_54, test.wingsAfter);
    // The sound must be exactly the single sound 48 when expected, and absent otherwise.
    EXPECT_EQ(sounds.Sounds() == std::vector<int16_t>{48}, test.sound);
  }
}

struct SpinCase {
  int16_t rate;
  uint8_t age;
  int16_t rateAfter;
};

TEST(WingedManaCarrier, TheBodySpinsAndItsSpinSlowsToEleven) {
  const SpinCase cases[] = {
      {100, 4, 95}, {-100, 8, -95}, {14, 0, 11}, {11, 4, 11}, {-11, 4, -11}, {100, 5, 100},
  };
  for (const SpinCase& test : cases) {
    SCOPED_TRACE(test.rate);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* head = PlacedCarrier(15);
    head->word_0x2A_42 = 2040;
    head->word_0x2C_44 = static_cast<uint16_t>(test.rate);
    head->byte_0x3E_62 = test.age;
    head->dword_0x10_16 = 5;
    Kind22FollowState_207BD0(head);
    // The angle wraps within 2048: 2040 + 100 gives 92, and 2040 - 100 gives 1940.
    EXPECT_EQ(+head->word_0x2A_42, (2040 + test.rate) & 2047);
    EXPECT_EQ(static_cast<int16_t>(head->word_0x2C_44), test.rateAfter);
  }
}

// The wings hang from the body: each part beside the one nearer the body on its wing, the
// parts of one pair on either side.
TEST(WingedManaCarrier, EachPartSwingsBesideTheOneNearerTheBody) {
  ThingWorld world;
  ScopedThingSprites sprites;
  Thing* head = PlacedCarrier(15);
  head->word_0x2A_42 = 300;
  head->byte_0x5C_92 = 40;
  for (Thing* part : PartsOf(head)) {
    // Each part is swung in chain order, so the one nearer the body has moved before the one
    // outside it.
    Kind22Swing(part);
  }
  // Indexed by place + 8. Each slot holds the thing the part at that place hangs from, starting
  // with the head for every slot.
  std::vector<const Thing*> nearer(17, head);  // by place + 8
  for (const Thing* part : PartsOf(head)) {
    const int place = PlaceOf(part);
    const Thing* reference = nearer[place + 8];
    // The spacing is the sum of both things' pitch values, so bigger sprites hang further apart.
    const int gap = static_cast<int16_t>(reference->array_0x52_82.pitch) +
                    static_cast<int16_t>(part->array_0x52_82.pitch);
    Axis3D at = reference->array_0x4C_76;
    AdvanceAlongHeading(at, gap, part->word_0x2C_44);
    EXPECT_EQ(+part->array_0x4C_76.x, at.x) << place;
    EXPECT_EQ(+part->array_0x4C_76.y, at.y) << place;
    // This part becomes the reference for the next place outward on its own wing: place +2 hangs
    // from +1, and -3 from -2.
    nearer[place + 8 + (place > 0 ? 1 : -1)] = part;
  }
  // The two parts of a pair lean to opposite sides of the spin angle.
  const std::vector<Thing*> parts = PartsOf(head);
  const int plus = (parts[0]->word_0x2C_44 - 300) & 2047;
  const int minus = (parts[1]->word_0x2C_44 - 300) & 2047;
  // The offsets of places +1 and -1 from the spin angle sum to half a turn. For example, 600 on
  // one side pairs with 424 on the other.
  EXPECT_EQ((plus + minus) & 2047, 1024);
  EXPECT_EQ(world.CheckInvariants(), "");
}

struct HoverCase {
  const char* name;
  int above;  // the head's height over the ground under it
  uint16_t hoverTurns;
  bool steep;
  int aboveAfter;
  uint16_t hoverTurnsAfter;
};

TEST(WingedManaCarrier, ItKeepsAbove384ClimbingFasterOverSteepGround) {
  // Below 384 it climbs 64 and starts 64 hover turns, or 256 over a steep cell. Above 384 it holds
  // its height while hover turns remain, counting them down by 1, and sinks 2 once they are 0.
  const HoverCase cases[] = {
      {"too low", 300, 0, false, 364, 64},
      {"too low over a steep cell", 300, 0, true, 556, 64},
      {"high enough, still hovering", 500, 10, false, 500, 9},
      {"high enough, sinking", 500, 0, false, 498, 0},
  };
  for (const HoverCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    world.FillTerrain(20, 1, kLandTile);
    Thing* head = MakeCreature(22, kAt);
    if (test.steep) {
      world.SetHeight(0x81, 0x80, 90);  // the head's cell: slope 70 against the limit 50
    }
    const int ground = Ground(head);
    head->array_0x4C_76.z = static_cast<uint16_t>(ground + test.above);
    head->word_0x24_36 = test.hoverTurns;
    head->byte_0x3E_62 = 1;
    // No growth this turn and no horizontal speed, so only the height changes.
    head->word_0x96_150 = 100;
    head->word_0x82_130 = 0;
    head->word_0x86_134 = 0;
    Kind22IdleState_207960(head);
    EXPECT_EQ(head->array_0x4C_76.z - ground, test.aboveAfter);
    EXPECT_EQ(+head->word_0x24_36, test.hoverTurnsAfter);
  }
}

TEST(WingedManaCarrier, ItClimbsOverAnotherCarrierJustBelowIt) {
  struct Case {
    const char* name;
    int dz;  // the other carrier's height from this one's
    bool sameOwner;
    int climb;
  };
  // A different owner's carrier just below or level with it makes it climb 64. One above it, one
  // 2000 below, or one of the same owner makes no change.
  const Case cases[] = {
      {"just below", -100, false, 64},      {"level with it", 0, false, 64},
      {"above it", 100, false, 0},          {"far below", -2000, false, 0},
      {"of the same owner", -100, true, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    ScopedThingSprites sprites;
    world.FillTerrain(4, 1, kLandTile);
    Thing* head = MakeCreature(22, kAt);
    Thing* other = MakeCreature(22, {static_cast<uint16_t>(kAt.x + 100), kAt.y, 0});
    head->array_0x52_82.pitch = head->array_0x52_82.fov = 200;
    // At 3000, with 10 hover turns left, the hover case shows the height would otherwise hold. Any
    // change must come from the other carrier.
    head->array_0x4C_76.z = 3000;
    other->array_0x4C_76.z = static_cast<uint16_t>(3000 + test.dz);
    if (test.sameOwner) {
      other->word_0x1A_26 = head->word_0x1A_26;
    }
    head->word_0x24_36 = 10;
    head->word_0x82_130 = head->word_0x86_134 = 0;
    head->byte_0x3E_62 = 16;
    head->word_0x96_150 = 100;
    // The lists are rebuilt after both carriers are made and moved, as in the row test.
    RebuildLists();
    Kind22IdleState_207960(head);
    EXPECT_EQ(+head->array_0x4C_76.z, 3000 + test.climb);
  }
}

// mend: a damaged length below 2 under parts divided by zero in the hit relay.
TEST(WingedManaCarrier, AHitOnAPartOfADamagedShortHeadStopsNothing) {
  ThingWorld world;
  ScopedThingSprites sprites;
  Thing* head = PlacedCarrier(5);
  // The length is forced to 1 while the chain still holds 4 parts. Index 2 of the chain is place
  // +2.
  head->byte_0x46_70 = 1;
  Thing* part = PartsOf(head)[2];
  part->byte_0x39_57 = 10;
  part->str_0x5E_94.word_0x62_98 = IndexOf(head);
  head->word_0x2C_44 = 11;
  Kind22DieState_207CA0(part);
  const int16_t rate = static_cast<int16_t>(head->word_0x2C_44);
  // Either sign is accepted because the hit comes from the head's own position. The push must come
  // out as 112 either way.
  EXPECT_TRUE(rate == 11 + 2 * 56 || rate == 11 - 2 * 56) << rate;
}

TEST(WingedManaCarrier, EveryRowOfKind22RunsWithoutStopping) {
  // Each enabled kind-22 row of type 5 is tried, except those listed in StopRows.
  for (unsigned state = 176; state < 184; ++state) {
    const ThingStateRecord* record = ValidUpdateRecordOf(5, state);
    if (record == nullptr || record->enabled == 0 || StopRows().count({5u, state})) {
      continue;
    }
    SCOPED_TRACE(state);
    ThingWorld world;
    ScopedThingSprites sprites;
    Thing* head = PlacedCarrier(9);
    Thing* wizard = SpawnWizard(world, {.at = {kAt.x, static_cast<uint16_t>(kAt.y - 500), 0}});
    GiveCastle(world, wizard, head->array_0x4C_76, 0, 100000);
    head->playerEntityIndex_0x94_148 = IndexOf(wizard);
    head->byte_0x45_69 = static_cast<uint8_t>(state);
    // State 180 is the parts' state, so a part is driven for it and the head for every other row.
    Thing* subject = state == 180 ? PartsOf(head)[3] : head;
    RebuildLists();
    for (int turn = 0; turn < 200; ++turn) {
      // The row's procedure is called directly for 200 turns, with the age stepped each turn so
      // the age-based branches are all reached.
      CallThingProcedure(record->id, subject);
      ++subject->byte_0x3E_62;
    }
    // Neither an exit code nor a broken invariant may appear in any row.
    EXPECT_TRUE(world.ExitCodes().empty());
    EXPECT_EQ(world.CheckInvariants(), "");
  }
}

}  // namespace
