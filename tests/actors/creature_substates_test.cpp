// The common creature substates: the damage check, the searches, following a leader, dying
// with its credit, the release of mana and the command that kills every creature.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/create_thing.h"
#include "tests/actors/creature_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// Shared spawn point for every test here; the search cases place players by offsetting its x and
// y, and heading 0 faces toward -y.
constexpr Axis3D kAt{0x8080, 0x8080, 0};

// --- The damage check, seen through the idle substate.

struct DamageCase {
  const char* name;
  uint8_t kind;
  // Runs on the freshly spawned creature before the single CreatureIdle call, to leave pending
  // hits or chain links for the damage check to find.
  std::function<void(Thing& creature, ThingWorld& world)> setUp;
  // Offset from the kind's base state: the expected state byte is kind * 8 + substate.
  uint8_t substate;  // afterwards
  // Expected dword_0x8 after the call, with 1000 as the untouched life.
  int32_t life;
  int target;  // -1: not checked
};

// Each case gets a fresh world with one creature of the case's kind in idle, so no pending damage
// or chain link carries over from an earlier case.
TEST(CreatureDamage, IdleCreatureAppliesPendingAndChainDamage) {
  const std::vector<DamageCase> cases = {
      {"nothing pending", 2, [](Thing&, ThingWorld&) {}, kIdle, 1000, 0},
      {"two blows in one turn: the last counts", 2,
       [](Thing& c, ThingWorld& world) {
         Thing* first = world.Spawn(5, 3, 26, kAt);
         Thing* second = world.Spawn(5, 3, 26, kAt);
         // Each attacker's word_0x2A_42 is the amount its sting leaves pending; the expected life
         // 880 = 1000 - 120 shows the second sting replaced the first's 300 rather than adding to
         // it.
         first->word_0x2A_42 = 300;
         second->word_0x2A_42 = 120;
         // The creature is thing 1 and the attackers are things 2 and 3, so the expected target 3
         // is the second attacker.
         CreatureStingHit(*first, c);
         CreatureStingHit(*second, c);
       },
       kAttack, 880, 3},
      {"a blow adds to the amount left from before", 2,
       [](Thing& c, ThingWorld& world) {
         Thing* attacker = world.Spawn(5, 3, 26, kAt);
         attacker->word_0x2A_42 = 100;
         // 50 is already pending, so the 100 sting brings life to 1000 - 150 = 850, and the target
         // is the attacker, thing 2.
         c.str_0x5E_94.dword_0x5E_94 = 50;
         CreatureStingHit(*attacker, c);
       },
       kAttack, 850, 2},
      {"hurt timid creature flees", 1,
       [](Thing& c, ThingWorld&) {
         // Kind 1 with pending damage and attacker 7 goes to kFlee rather than kAttack, losing 10
         // to reach 990.
         c.str_0x5E_94.dword_0x5E_94 = 10;
         c.str_0x5E_94.word_0x62_98 = 7;
       },
       kFlee, 990, 7},
      {"the chain gives its first lower life and attacker", 2,
       [](Thing& c, ThingWorld& world) {
         // The chain runs creature → a → b. a's life of 1000 is not lower than the head's, but b's
         // 400 is, so the head takes 400 and b's word_0x26_38 (9) as its target.
         Thing* a = world.Spawn(5, 2, 232, kAt);
         Thing* b = world.Spawn(5, 2, 232, kAt);
         a->dword_0x8 = 1000;
         b->dword_0x8 = 400;
         b->word_0x26_38 = 9;
         c.word_0x34_52 = IndexOf(a);
         a->word_0x34_52 = IndexOf(b);
       },
       kAttack, 400, 9},
      {"killed: die with the attacker as killer", 2,
       [](Thing& c, ThingWorld&) {
         // 1001 pending against a life of 1000 kills, and the pending attacker 5 becomes the
         // killer in word_0x24_36.
         c.str_0x5E_94.dword_0x5E_94 = 1001;
         c.str_0x5E_94.word_0x62_98 = 5;
       },
       kDie, -1, -1},
      {"a chain index past the things ends the walk", 2,
       [](Thing& c, ThingWorld&) { c.word_0x34_52 = 4000; }, kIdle, 1000, 0},
  };
  for (const DamageCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    Thing* creature = SpawnCreature(world, test.kind, kIdle, kAt);
    test.setUp(*creature, world);
    // The second argument is the kind's base state (kind * 8, so 16 for kind 2); every expected
    // state is that base plus a substate.
    CreatureIdle(creature, static_cast<uint8_t>(test.kind * 8));
    // The unary + promotes the byte fields to int, so gtest prints numbers rather than characters;
    // the same applies to every + below.
    EXPECT_EQ(+creature->byte_0x45_69, test.kind * 8 + test.substate);
    EXPECT_EQ(+creature->dword_0x8, test.life);
    if (test.target >= 0) {
      EXPECT_EQ(+creature->word_0x96_150, test.target);
    }
    // Every case, including the one with nothing pending, must leave the pending attacker slot
    // cleared.
    EXPECT_EQ(+creature->str_0x5E_94.word_0x62_98, 0);
    if (test.substate == kDie) {
      EXPECT_EQ(+creature->word_0x24_36, 5);
    }
  }
}

// a and b point at each other, so following word_0x34_52 from the head never reaches an end.
TEST(CreatureDamage, ChainCycleStopsWithAWarning) {
  ThingWorld world;
  ScopedLogCapture log;
  Thing* head = SpawnCreature(world, 2, kIdle, kAt);
  Thing* a = world.Spawn(5, 2, 232, kAt);
  Thing* b = world.Spawn(5, 2, 232, kAt);
  a->dword_0x8 = b->dword_0x8 = 1000;
  head->word_0x34_52 = IndexOf(a);
  a->word_0x34_52 = IndexOf(b);
  b->word_0x34_52 = IndexOf(a);
  CreatureIdle(head, 16);
  // The state stays at 16 (idle) even though the walk was cut short.
  EXPECT_EQ(+head->byte_0x45_69, 16);
  // The creature is thing 1, which is the number that appears in the message.
  EXPECT_TRUE(log.sink().Contains("creature 1: its chain does not end; walk stopped"));
  // A life of -1 has the head die through CreatureDie, which walks the same cyclic chain.
  head->dword_0x8 = -1;
  CreatureDie(head, 16);  // the same walk when dying
  // 21 is base 16 + 5: despite the cycle, the dying walk still reached a and moved it into the die
  // follow-up state.
  EXPECT_EQ(+a->byte_0x45_69, 21);
}

// Kind 3, base 24; the chain member has lower life but its word_0x26_38 keeps its spawn value, so
// the attack begins with target 0.
TEST(CreatureDamage, AttackerZeroEndsTheAttackInRoam) {
  ThingWorld world;
  Thing* creature = SpawnCreature(world, 3, kIdle, kAt);
  Thing* segment = world.Spawn(5, 3, 232, kAt);
  segment->dword_0x8 = 500;  // lower life shared from a member without an attacker
  creature->word_0x34_52 = IndexOf(segment);
  CreatureIdle(creature, 24);
  // 26 is base 24 + attack, taken from the lower life alone.
  ASSERT_EQ(+creature->byte_0x45_69, 26);
  EXPECT_EQ(+creature->word_0x96_150, 0);
  // With target 0, CreatureAttack does not call the action. It returns 0 and drops the creature to
  // roam (24 + 1).
  EXPECT_EQ(CreatureAttack(*creature, 24, CreatureStingHit), 0);
  EXPECT_EQ(+creature->byte_0x45_69, 25);
}

// --- Searches.

struct PlayerSearchCase {
  const char* name;
  std::vector<Axis3D> players;  // in index order
  // Written to both word_0x1C_28 and word_0x20_32, so the creature does not turn during the
  // search.
  uint16_t heading;
  uint32_t skippedFlag;  // set on the first player
  int found;             // index in `players`, -1 none
};

// The cases pin the bounds. A player at exactly 5,120 is found and one at 5,121 is not. For the
// cone, a player due east is in direction 512; heading 1879 is 512 - 1879 + 2048 = 681 off and is
// found, while heading 1878 is 682 off and is not.
TEST(CreatureSearch, RoamingCreatureTakesTheNearestPlayerInItsCone) {
  // Kind 2: range 5,120, half cone 682, think interval 30.
  const uint16_t x = kAt.x, y = kAt.y;
  const std::vector<PlayerSearchCase> cases = {
      {"ahead within range", {{x, uint16_t(y - 3000), 0}}, 0, 0, 0},
      {"at exactly the range", {{x, uint16_t(y - 5120), 0}}, 0, 0, 0},
      {"just past the range", {{x, uint16_t(y - 5121), 0}}, 0, 0, -1},
      {"behind", {{x, uint16_t(y + 1000), 0}}, 0, 0, -1},
      {"cone edge: 681 units off", {{uint16_t(x + 1000), y, 0}}, 1879, 0, 0},
      {"cone edge: 682 units off", {{uint16_t(x + 1000), y, 0}}, 1878, 0, -1},
      {"the nearer wins", {{x, uint16_t(y - 3000), 0}, {x, uint16_t(y - 2000), 0}}, 0, 0, 1},
      {"ties: the first wins",
       {{uint16_t(x + 300), uint16_t(y - 2000), 0}, {uint16_t(x - 300), uint16_t(y - 2000), 0}},
       0,
       0,
       0},
      {"flag bit 5 is skipped",
       {{x, uint16_t(y - 2000), 0}, {x, uint16_t(y - 3000), 0}},
       0,
       kCreatureNotTarget,
       1},
  };
  for (const PlayerSearchCase& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    // The last SpawnCreature argument is the age. Age 0 makes this a decision turn, so the search
    // runs during this call.
    Thing* creature = SpawnCreature(world, 2, kRoam, kAt, 0);
    creature->word_0x1C_28 = creature->word_0x20_32 = test.heading;
    std::vector<Thing*> players;
    for (const Axis3D& at : test.players) {
      // Class 3 model 0 is the same player-wizard spawn that the die tests credit; players are
      // spawned in case order, so their indices rise with their position in the list.
      players.push_back(world.Spawn(3, 0, 0, at));
    }
    // The flag goes on the first player only; when skippedFlag is 0, this line changes nothing.
    players[0]->struct_byte_0xc_12_15 |= test.skippedFlag;
    // The search tests call this after spawning and before running the substate.
    RebuildLists();
    CreatureRoam(creature, 16);
    if (test.found < 0) {
      // 17 is base 16 + roam (no target taken); 18 below is 16 + attack, with the found player as
      // the target.
      EXPECT_EQ(+creature->byte_0x45_69, 17);
    } else {
      EXPECT_EQ(+creature->byte_0x45_69, 18);
      EXPECT_EQ(+creature->word_0x96_150, IndexOf(players[size_t(test.found)]));
    }
  }
}

TEST(CreatureSearch, AsleepOrBetweenDecisionsNoSearch) {
  for (const bool asleep : {true, false}) {
    ThingWorld world;
    // The asleep run uses age 0 with byte_0x39_57 at 0; the other uses age 1 with byte_0x39_57 at
    // 10. Neither run finds the player 1,000 units ahead.
    Thing* creature = SpawnCreature(world, 2, kRoam, kAt, asleep ? 0 : 1);
    creature->byte_0x39_57 = asleep ? 0 : 10;
    world.Spawn(3, 0, 0, {kAt.x, uint16_t(kAt.y - 1000), 0});
    RebuildLists();
    // The generator seed is kept so the test can tell whether the call stepped it.
    const uint16_t seed = creature->word_0x14_20;
    CreatureRoam(creature, 16);
    EXPECT_EQ(+creature->byte_0x45_69, 17);
    // The random turn of a decision turn steps the generator twice.
    EXPECT_EQ(+creature->word_0x14_20 != seed, asleep);
  }
}

// The candidate lies toward -y, so heading 0 faces it and heading 1024 faces away. The expected
// results show idle follows only when facing away, and roam only when facing it.
TEST(CreatureSearch, LeaderSearchMeasuresTheTwoCallersTheirOwnWay) {
  // A candidate straight ahead (toward -y): roam looks toward it, idle from it.
  struct Case {
    bool idle;
    uint16_t heading;
    bool follows;
  };
  for (const Case test : {Case{true, 0, false}, Case{true, 1024, true}, Case{false, 0, true},
                          Case{false, 1024, false}}) {
    SCOPED_TRACE(std::string(test.idle ? "idle" : "roam") + " heading " +
                 std::to_string(test.heading));
    ThingWorld world;
    Thing* creature = SpawnCreature(world, 2, test.idle ? kIdle : kRoam, kAt, 0);
    // Even with byte_0x39_57 at 0, the leader search still runs, as the cases that follow show.
    creature->byte_0x39_57 = 0;
    creature->word_0x1C_28 = creature->word_0x20_32 = test.heading;
    Thing* candidate = SpawnCreature(world, 2, kRoam, {kAt.x, uint16_t(kAt.y - 2000), 0});
    RebuildLists();
    if (test.idle) {
      CreatureIdle(creature, 16);
    } else {
      CreatureRoam(creature, 16);
    }
    // 19 is 16 + follow. Without a leader the state stays idle at 16 or roam at 17, and the leader
    // index stays 0.
    EXPECT_EQ(+creature->byte_0x45_69, test.follows ? 19 : (test.idle ? 16 : 17));
    EXPECT_EQ(+creature->word_0x32_50, test.follows ? IndexOf(candidate) : 0);
  }
}

// Reset before each CreatureAttack call, so a nonzero count shows that the action was invoked.
int actionCalls = 0;
// Returns the new count, so a single call yields 1. The test compares that value with
// CreatureAttack's return.
int CountingAction(Thing&, Thing&) { return ++actionCalls; }

// Unlike the roam search, which finds a player at exactly 5,120, the attack acts only strictly
// below the range: 5,119 acts and 5,120 does not.
TEST(CreatureSearch, AttackNeedsADistanceBelowTheRange) {
  struct Case {
    int distance;
    bool acts;
  };
  for (const Case test : {Case{0, true}, Case{5119, true}, Case{5120, false}}) {
    SCOPED_TRACE(test.distance);
    ThingWorld world;
    Thing* creature = SpawnCreature(world, 3, kAttack, kAt, 0);  // range 5,120
    Thing* target = world.Spawn(3, 0, 0, {kAt.x, uint16_t(kAt.y - test.distance), 0});
    creature->word_0x96_150 = IndexOf(target);
    actionCalls = 0;
    EXPECT_EQ(CreatureAttack(*creature, 24, CountingAction), test.acts ? 1 : 0);
    EXPECT_EQ(actionCalls, test.acts ? 1 : 0);
    // 26 keeps attacking; 25 is base 24 + roam after a refused attack.
    EXPECT_EQ(+creature->byte_0x45_69, test.acts ? 26 : 25);
  }
}

TEST(CreatureSearch, AttackOnAGoneTargetRoams) {
  // The target is treated as gone in four ways: life -1, the dead flag, target index 0, or an
  // index of 4000, past the things.
  for (const int gone : {0, 1, 2, 3}) {
    ThingWorld world;
    Thing* creature = SpawnCreature(world, 3, kAttack, kAt, 0);
    Thing* target = world.Spawn(3, 0, 0, kAt);
    creature->word_0x96_150 = IndexOf(target);
    if (gone == 0) {
      target->dword_0x8 = -1;
    } else if (gone == 1) {
      target->struct_byte_0xc_12_15 |= kThingDead;
    } else if (gone == 2) {
      creature->word_0x96_150 = 0;
    } else {
      creature->word_0x96_150 = 4000;  // a damaged save
    }
    EXPECT_EQ(CreatureAttack(*creature, 24, CountingAction), 0);
    EXPECT_EQ(+creature->byte_0x45_69, 25) << gone;
  }
}

TEST(CreatureSearch, SpreadStepSteersAwayFromAnotherOwnersCreature) {
  for (const bool sameOwner : {false, true}) {
    ThingWorld world;
    // Age 4 keeps age & 3 at 0, as the existing comment says, and the target lies 3,000 units
    // toward -y.
    Thing* creature = SpawnCreature(world, 3, kAttack, kAt, 4);  // age & 3 = 0, no decision
    creature->array_0x52_82.pitch = 100;
    Thing* target = world.Spawn(3, 0, 0, {kAt.x, uint16_t(kAt.y - 3000), 0});
    creature->word_0x96_150 = IndexOf(target);
    // The other creature stands 99 units east and 50 units south of the attacker.
    Thing* other = SpawnCreature(world, 3, kRoam, {uint16_t(kAt.x + 99), uint16_t(kAt.y + 50), 0});
    if (sameOwner) {
      // Sharing word_0x1A_26 gives it the same owner, and the expected heading is then 0, straight
      // at the target.
      other->word_0x1A_26 = creature->word_0x1A_26;
    }
    RebuildLists();
    CreatureAttack(*creature, 24, CountingAction);
    // Away from the crowding creature (up-left of it), or toward the target.
    EXPECT_EQ(+creature->word_0x20_32, sameOwner ? 0 : VectorAngle(-99, -50));
  }
}

// --- Following a leader.

TEST(CreatureFollow, TheLeadersSubstateDecides) {
  struct Case {
    uint8_t leaderSubstate;
    uint8_t substate;
    bool keepsLeader;
    bool takesTarget;
  };
  // If the leader idles or roams, the follower keeps following. If it attacks or flees, the
  // follower copies that substate and takes the leader's target 77. If it dies or is under an
  // order, the follower drops it and roams.
  for (const Case test : {Case{kIdle, kFollow, true, false}, Case{kRoam, kFollow, true, false},
                          Case{kAttack, kAttack, false, true}, Case{kFlee, kFlee, false, true},
                          Case{kDie, kRoam, false, false}, Case{kOrder, kRoam, false, false}}) {
    SCOPED_TRACE(int(test.leaderSubstate));
    ThingWorld world;
    Thing* creature = SpawnCreature(world, 2, kFollow, kAt, 0);
    Thing* leader = SpawnCreature(world, 2, test.leaderSubstate, {kAt.x, uint16_t(kAt.y - 900), 0});
    // Distinct values let each expectation show which leader field was copied.
    leader->word_0x96_150 = 77;
    leader->word_0x86_134 = 30;
    leader->word_0x82_130 = 12;
    creature->word_0x32_50 = IndexOf(leader);
    RebuildLists();
    CreatureFollowLeader(creature, 16);
    EXPECT_EQ(+creature->byte_0x45_69, 16 + test.substate);
    EXPECT_EQ(+creature->word_0x32_50, test.keepsLeader ? IndexOf(leader) : 0);
    EXPECT_EQ(+creature->word_0x96_150, test.takesTarget ? 77 : 0);
    if (test.keepsLeader) {
      // The expected 42 is the leader's word_0x86_134 (30) plus its word_0x82_130 (12).
      EXPECT_EQ(+creature->word_0x82_130, 42) << "the leader's walk + current speed";
    }
  }
}

// first follows top, so the creature's leader chain is creature → first → top.
TEST(CreatureFollow, FollowsTheLeadersLeaderAndDropsAnInvalidOne) {
  ThingWorld world;
  Thing* creature = SpawnCreature(world, 2, kFollow, kAt, 0);
  Thing* first = SpawnCreature(world, 2, kFollow, {kAt.x, uint16_t(kAt.y - 900), 0});
  Thing* top = SpawnCreature(world, 2, kRoam, {uint16_t(kAt.x + 900), kAt.y, 0});
  first->word_0x32_50 = IndexOf(top);
  creature->word_0x32_50 = IndexOf(first);
  // A leader that itself follows is replaced, in the same call, by its own leader.
  CreatureFollowLeader(creature, 16);
  EXPECT_EQ(+creature->word_0x32_50, IndexOf(top));
  // top lies due east, which is heading 512, so the wanted heading points at the new leader.
  EXPECT_EQ(+creature->word_0x20_32, 512) << "toward the new leader";

  top->subtype_0x40_64 = 3;  // another kind: not a valid leader
  CreatureFollowLeader(creature, 16);
  // 17 is 16 + roam, with the leader index cleared.
  EXPECT_EQ(+creature->byte_0x45_69, 17);
  EXPECT_EQ(+creature->word_0x32_50, 0);
}

TEST(CreatureFollow, AHurtFollowerCallsItsLeaderToAttack) {
  for (const bool killed : {false, true}) {
    ThingWorld world;
    // Kind 1 has base 8 and flees rather than attacks when hurt.
    Thing* creature = SpawnCreature(world, 1, kFollow, kAt, 0);  // timid: flees
    Thing* leader = SpawnCreature(world, 1, kRoam, {kAt.x, uint16_t(kAt.y - 900), 0});
    creature->word_0x32_50 = IndexOf(leader);
    // 2000 exceeds the life of 1000 and kills; 10 only hurts.
    creature->str_0x5E_94.dword_0x5E_94 = killed ? 2000 : 10;
    creature->str_0x5E_94.word_0x62_98 = 44;
    CreatureFollowLeader(creature, 8);
    // In both runs the leader goes to state 14 and targets the follower's attacker, 44.
    EXPECT_EQ(+leader->byte_0x45_69, 14);
    EXPECT_EQ(+leader->word_0x96_150, 44);
    EXPECT_EQ(+creature->word_0x32_50, 0);
    // Killed, it goes to 12 and records 44 as its killer. Hurt, it goes to 14 and records 44 as
    // its target. The next line checks whichever field applies.
    EXPECT_EQ(+creature->byte_0x45_69, killed ? 12 : 14);
    EXPECT_EQ(killed ? creature->word_0x24_36 : creature->word_0x96_150, 44);
  }
}

// --- Dying.

TEST(CreatureDie, CreditsAPlayersWizardOfAnotherOwner) {
  struct Case {
    const char* name;
    uint8_t kind;
    uint8_t killerClass, killerModel;
    bool sameOwner;
    bool credited;
  };
  // Only a class 3, model 0 killer with a different owner gives credit; kinds 9 and 15 give none
  // even to such a killer.
  const Case cases[] = {
      {"wizard of another owner", 2, 3, 0, false, true},
      {"own wizard", 2, 3, 0, true, false},
      {"computer wizard (model 1)", 2, 3, 1, false, false},
      {"a creature killer", 2, 5, 0, false, false},
      {"kind 9 gives no credit", 9, 3, 0, false, false},
      {"kind 15 gives no credit", 15, 3, 0, false, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ThingWorld world;
    WizardRecord record{};
    Thing* creature = SpawnCreature(world, test.kind, kDie, kAt);
    Thing* killer = world.Spawn(test.killerClass, test.killerModel, 0, kAt);
    // The killer's record pointer is where the credit shows up: creaturesKilledPercent_373 rises
    // by 1.
    killer->dword_0xA4_164x = &record;
    if (test.sameOwner) {
      killer->word_0x1A_26 = creature->word_0x1A_26;
    }
    creature->word_0x24_36 = IndexOf(killer);
    CreatureDie(creature, uint8_t(test.kind * 8));
    // In every case, credited or not, dying moves the creature to the release substate.
    EXPECT_EQ(+creature->byte_0x45_69, test.kind * 8 + kRelease);
    EXPECT_EQ(+record.creaturesKilledPercent_373, test.credited ? 1u : 0u);
  }
}

// head → a → b. a's killer 999 is not a real killer; b's killer is the wizard.
TEST(CreatureDie, TheChainDiesWithItAndItsLastKillerCounts) {
  ThingWorld world;
  WizardRecord record{};
  Thing* head = SpawnCreature(world, 3, kDie, kAt);
  Thing* a = world.Spawn(5, 3, 232, kAt);
  Thing* b = world.Spawn(5, 3, 232, kAt);
  Thing* wizard = world.Spawn(3, 0, 0, kAt);
  wizard->dword_0xA4_164x = &record;
  head->word_0x34_52 = IndexOf(a);
  a->word_0x34_52 = IndexOf(b);
  // Thing 999 was never spawned, so it has no class.
  a->word_0x24_36 = 999;  // a thing of no class
  b->word_0x24_36 = IndexOf(wizard);
  CreatureDie(head, 24);
  // 29 is base 24 + 5: both chain members move to the release state along with the head.
  EXPECT_EQ(+a->byte_0x45_69, 29);
  EXPECT_EQ(+b->byte_0x45_69, 29);
  // The walk ends with b's killer as the head's killer, and that wizard gets the single credit.
  EXPECT_EQ(+head->word_0x24_36, IndexOf(wizard));
  EXPECT_EQ(+record.creaturesKilledPercent_373, 1u);
}

// --- Releasing mana.

std::vector<Thing*> ManaOrbs() {
  std::vector<Thing*> orbs;
  for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
    if (ThingAt(i).type_0x3F_63 == 10 && ThingAt(i).subtype_0x40_64 == 39) {
      orbs.push_back(&ThingAt(i));
    }
  }
  return orbs;
}

TEST(CreatureReleaseMana, OrbsShareTheMana) {
  struct Case {
    int32_t mana;
    bool split;
    size_t orbs;
    uint32_t first, last;
  };
  // The orb count is mana / 1000, at least 1 and at most 16; 0 or negative mana gives no orbs. For
  // example, 17000 splits into 16 shares of 1062, with the remainder 8 going to the last orb
  // (1070). Without split, one orb takes everything.
  const Case cases[] = {
      {0, false, 0, 0, 0},           {-5, true, 0, 0, 0},
      {999, true, 1, 999, 999},      {1000, true, 1, 1000, 1000},
      {2500, true, 2, 1250, 1250},   {17000, true, 16, 1062, 1070},
      {20000, true, 16, 1250, 1250}, {17000, false, 1, 17000, 17000},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.mana) + (test.split ? " split" : ""));
    ThingWorld world;
    Thing* creature = SpawnCreature(world, 2, kRelease, kAt);
    // -5 passes through the unsigned cast into the field, yet it still makes no orbs.
    creature->dword_0x90_144 = static_cast<uint32_t>(test.mana);
    creature->playerEntityIndex_0x94_148 = 6;
    const uint16_t seed = creature->word_0x14_20;
    CreatureReleaseMana(creature, test.split);
    const std::vector<Thing*> orbs = ManaOrbs();
    ASSERT_EQ(orbs.size(), test.orbs);
    // The creature's own mana field is left as it was, whatever was released.
    EXPECT_EQ(+creature->dword_0x90_144, static_cast<uint32_t>(test.mana)) << "kept";
    if (test.orbs == 0) {
      EXPECT_EQ(+creature->word_0x14_20, seed);
      continue;
    }
    // One step of the creature's generator (seed * 9377 + 9439, truncated to 16 bits), whatever
    // the number of orbs.
    EXPECT_EQ(+creature->word_0x14_20, uint16_t(seed * 9377 + 9439));
    // The creature's playerEntityIndex_0x94_148 is cleared and passed to each orb, which checks
    // for 6.
    EXPECT_EQ(+creature->playerEntityIndex_0x94_148, 0);
    uint32_t sum = 0;
    for (Thing* orb : orbs) {
      sum += orb->dword_0x90_144;
      EXPECT_EQ(+orb->playerEntityIndex_0x94_148, 6);
    }
    EXPECT_EQ(sum, static_cast<uint32_t>(test.mana));
    EXPECT_EQ(+orbs.front()->dword_0x90_144, test.first);
    EXPECT_EQ(+orbs.back()->dword_0x90_144, test.last);
  }
}

TEST(CreatureReleaseMana, OrbHeadingSpeedAndClimbFollowTheOrbsGenerator) {
  for (const int height : {0, 1030, -50}) {
    SCOPED_TRACE(height);
    ThingWorld world;
    world.FillTerrain(10, 1);  // ground 320
    Thing* creature = SpawnCreature(world, 2, kRelease, {kAt.x, kAt.y, uint16_t(320 + height)});
    creature->dword_0x90_144 = 500;
    creature->word_0x1C_28 = 2040;
    CreatureReleaseMana(creature, false);
    const Thing* orb = ManaOrbs().at(0);
    // Height 0 gives 128, height -50 gives 1074 / 8 = 134, and height 1030 gives -6 / 8, which
    // truncates to 0.
    EXPECT_EQ(+orb->word_0x2C_44, uint16_t((1024 - height) / 8));
    // The orb's generator stepped twice: r for the heading, then r' (kept) for the speed.
    const uint16_t second = orb->word_0x14_20;
    uint16_t first = 0;
    // 9377 is odd, so one step is a one-to-one map on 16-bit values; this loop therefore always
    // finds the single value that steps to second.
    while (uint16_t(first * 9377 + 9439) != second) {
      ++first;
    }
    // The heading spreads from -56 to +56 around 2040 and wraps modulo 2048; for example, first %
    // 113 = 112 gives 2096 & 2047 = 48.
    const int heading = (2040 + first % 113 - 56) & 2047;
    // Speed runs from 16 to 63.
    const int speed = second % 48 + 16;
    EXPECT_EQ(+orb->word_0x1C_28, heading);
    // x is speed times sine over 65,536. y uses the table shifted by 512, a quarter turn, and is
    // negated so that heading 0 moves toward -y.
    EXPECT_EQ(int16_t(orb->axis_0x9A_154x.x), int16_t(speed * SineTable[size_t(heading)] >> 16));
    EXPECT_EQ(int16_t(orb->axis_0x9A_154x.y),
              int16_t(-(speed * SineTable[size_t(heading + 512)] >> 16)));
  }
}

TEST(CreatureReleaseMana, AFullTableSkipsTheOrbsItCannotMake) {
  ThingWorld world;
  Thing* creature = SpawnCreature(world, 2, kRelease, kAt);
  creature->dword_0x90_144 = 16000;
  // Filler things take slots until only 8 are free.
  while (FreeThingCount() > 8) {
    world.Spawn(2, 0, 0, kAt);
  }
  // 16000 would make 16 orbs of 1000; only 8 fit, and each keeps its 1000 share instead of taking
  // a larger one.
  CreatureReleaseMana(creature, true);
  const std::vector<Thing*> orbs = ManaOrbs();
  ASSERT_EQ(orbs.size(), 8u);
  for (Thing* orb : orbs) {
    EXPECT_EQ(+orb->dword_0x90_144, 1000u);
  }
}

TEST(CreatureReleaseTail, ReleasesOnlyOnEveryEighthAge) {
  struct Case {
    uint8_t age;
    uint32_t flags;
    bool released;
    bool flash;
  };
  // Release happens only when the age is a multiple of 8: 8 and 16 release, 9 does not. The flag
  // keeps the release but suppresses the flash.
  for (const Case test : {Case{8, 0, true, true}, Case{9, 0, false, false},
                          Case{16, kCreatureNoReleaseFlash, true, false}}) {
    SCOPED_TRACE(int(test.age));
    ThingWorld world;
    Thing* creature = SpawnCreature(world, 2, kRelease, kAt, test.age);
    creature->dword_0x90_144 = 300;
    creature->struct_byte_0xc_12_15 |= test.flags;
    Kind2ReleaseState_200850(creature);
    EXPECT_EQ(ManaOrbs().size(), test.released ? 1u : 0u);
    // The dead flag is set exactly when the orbs are released.
    EXPECT_EQ((creature->struct_byte_0xc_12_15 & kThingDead) != 0, test.released);
    int flashes = 0;
    for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
      const Thing& thing = ThingAt(i);
      // Counts every non-empty thing other than the creature and the orbs. That one extra thing
      // must belong to the creature's owner.
      if (&thing != creature && thing.type_0x3F_63 != 0 && thing.subtype_0x40_64 != 39) {
        ++flashes;
        EXPECT_EQ(+thing.word_0x1A_26, creature->word_0x1A_26);
      }
    }
    EXPECT_EQ(flashes, test.flash ? 1 : 0);
  }
}

TEST(CreatureReleaseTail, BuildersAndVillagersMarkTheirWizardKillerEveryTurn) {
  struct Case {
    void (*state)(Thing*);
    uint8_t kind;
    uint8_t killerModel;
    bool marked;
  };
  // Kinds 12 and 14 mark killers of model 0 or 1; kind 13 does not mark, and a model 2 killer is
  // not marked.
  const Case cases[] = {{Kind12ReleaseState_204200, 12, 0, true},
                        {Kind14ReleaseState_204B30, 14, 1, true},
                        {Kind13ReleaseState_2046F0, 13, 0, false},
                        {Kind12ReleaseState_204200, 12, 2, false}};
  for (const Case& test : cases) {
    ThingWorld world;
    WizardRecord record{};
    Thing* creature = SpawnCreature(world, test.kind, kRelease, kAt, 3);  // not a release turn
    Thing* killer = world.Spawn(3, test.killerModel, 0, kAt);
    killer->dword_0xA4_164x = &record;
    creature->word_0x24_36 = IndexOf(killer);
    test.state(creature);
    // The mark is word_0x248_584 set to 200 in the killer's record, made even on a turn that does
    // not release.
    EXPECT_EQ(+record.word_0x248_584, test.marked ? 200 : 0);
    EXPECT_EQ(+creature->struct_byte_0xc_12_15 & kThingDead, 0u);
  }
}

TEST(CreatureKillAll, KillsEveryKindButTheGuardianAndCreditsNobody) {
  ThingWorld world;
  WizardRecord record{};
  Thing* wizard = world.Spawn(3, 0, 0, kAt);
  wizard->dword_0xA4_164x = &record;
  // Registers the wizard as player entry 0; the test then expects it as the bee's killer.
  D41A0_0.array_0x2BDE[0].playerIndex_0x00a_2BE4_11240 = IndexOf(wizard);
  Thing* bee = SpawnCreature(world, 2, kRoam, kAt);
  // A kind 10 creature, which the test expects to keep its life of 1000.
  Thing* guardian = SpawnCreature(world, 10, 0, kAt);
  // Class 5, model 27, state 217: a burrower head, whose life is set separately to check that it
  // is left alone.
  Thing* burrower = world.Spawn(5, 27, 217, kAt);
  burrower->dword_0x8 = 50;
  RebuildLists();
  CreatureKillAll();
  EXPECT_EQ(+bee->dword_0x8, -1);
  EXPECT_EQ(+bee->word_0x24_36, IndexOf(wizard));
  EXPECT_EQ(+guardian->dword_0x8, 1000);
  // 221 is 216 + 5: the burrower is moved straight to release with its life untouched, rather than
  // given life -1.
  EXPECT_EQ(+burrower->byte_0x45_69, 221);
  EXPECT_EQ(+burrower->dword_0x8, 50);
  // The bee's damage check overwrites the killer: no credit.
  Kind2RoamState_200660(bee);
  CreatureDie(bee, 16);
  EXPECT_EQ(+record.creaturesKilledPercent_373, 0u);
}

}  // namespace
