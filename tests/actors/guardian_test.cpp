// The guardian: its damage, its arrival (the sinking ground, the clearing of the level, the
// wait to be seen and the rise), the choice and the shots of its attacks, its steering, its
// death, and the catch of missiles near it or near the guarded building.
#include "engine/actors/creatures/guardian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/actors/creatures/creatures.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/world/create_thing.h"
#include "engine/world/procedure_dispatch.h"
#include "engine/world/terrain_queries.h"
#include "engine/world/thing_class_table.h"
#include "engine/world/thing_table.h"
#include "engine/world/thing_types.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"
#include "tests/actors/creature_fixture.h"
#include "tests/actors/guardian_fixture.h"
#include "tests/support/level_fakes.h"
#include "tests/support/recording_procedures.h"
#include "tests/support/spell_wizards.h"

namespace {

// The map's middle: cell 128 on both axes at 256 units a cell (CellHeight wraps cells to 0..255),
// so 32768 units in x and y, at height 0.
constexpr Axis3D kCentre{128 * 256, 128 * 256, 0};
// kGuardianSunk is a bit of struct_byte_0xc_12_15; the tests set and test it on the guardian and
// on the mana orb alike.
constexpr uint32_t kSunk = kGuardianSunk;

// A flat day level that allows the guardian, the local wizard (slot 0) `distance` south of
// the middle and the guardian made there by its creation entry.
struct GuardianScene {
  // Declared first, so it copies the globals before the world is built and, as members are
  // destroyed in reverse order, puts them back only after the world, sprites and sounds are torn
  // down.
  ScopedGuardianGlobals globals;
  ThingWorld world;
  ScopedThingSprites sprites;
  ScopedSoundRecording sounds;
  Thing* wizard = nullptr;
  Thing* guardian = nullptr;

  // The wizard stands `distance` units south of the guardian, at y = 32768 + distance, so the
  // direction from the guardian to it is the same in every scene; `ground` is the height of every
  // cell.
  explicit GuardianScene(int distance = 2000, uint8_t ground = 20) {
    world.FillTerrain(ground, 1, 1);
    // The OR leaves the byte's other bits as the world set them.
    D41A0_0.str_2FECE.byte_0x2FED2 |= 0x02;
    wizard =
        SpawnWizard(world, {.slot = 0,
                            .at = {kCentre.x, static_cast<uint16_t>(kCentre.y + distance), 0x1000},
                            .life = 100000});
    Axis3D at = kCentre;
    guardian = CreateFromCreationRow(5, 10, at);
    // Built after both things exist, so the lists the guardian's turn reads hold the wizard and
    // the guardian.
    RebuildLists();
  }

  // The guardian in a phase of its fight (the arrival done), awake and turned to the wizard.
  void Fighting(uint8_t phase, int32_t life = 200000) {
    // Fields written straight, not through a turn: phase, flags cleared, life, and 64 in the byte
    // the damage cases treat as awake (0 there means asleep).
    guardian->byte_0x46_70 = phase;
    guardian->word_0x2A_42 = 0;
    guardian->dword_0x8 = life;
    guardian->byte_0x39_57 = 64;
    guardian->struct_byte_0xc_12_15 &= ~(kThingHidden | kSunk);
    // Clearing both bits shows the guardian already risen, and facing the wizard keeps the first
    // turn from spending itself on turning.
    guardian->word_0x1C_28 = DirectionTo(*guardian, *wizard);
  }
  // A volley of `attack` with `shots` shots about to be fired.
  void Volley(uint8_t attack, uint16_t shots, uint16_t flags = 0) {
    // Phase 9 is the volley; the flags go in after Fighting because Fighting zeroes them.
    Fighting(9);
    guardian->byte_0x43_67 = attack;
    guardian->word_0x24_36 = shots;
    guardian->word_0x2A_42 = flags;
  }

  // The lists are rebuilt before every update, as a scene's things can be spawned or removed
  // between turns; byte_0x3E_62 is advanced by the scene itself after the update and wraps at 256.
  void Turn() {
    RebuildLists();
    GuardianUpdate(guardian);
    ++guardian->byte_0x3E_62;
  }
  uint8_t Phase() const { return guardian->byte_0x46_70; }
  uint16_t Flags() const { return guardian->word_0x2A_42; }
  // The timer is read signed so the arrival's end value shows as -1 rather than 4294967295.
  int32_t Timer() const { return static_cast<int32_t>(guardian->dword_0x10_16); }
};

// The clouds of the sinking and rising ground (class-10 creation entry 14).
std::size_t Clouds() { return ThingWorld::ThingsOf(10, 14).size(); }

// Tests the removal bit only; a thing killed by the guardian is told instead by its life falling
// below 0.
bool Removed(const Thing* thing) { return (thing->struct_byte_0xc_12_15 & kThingDead) != 0; }

// Same layout as MapTilePlane: index y * 256 + x, so CellHeight(130, 128) reads index 32898.
int CellHeight(int x, int y) { return MapHeightPlane[((y & 255) << 8) | (x & 255)]; }

// --- Damage

struct DamageCase {
  const char* name;
  uint8_t phase;
  int32_t life;
  uint8_t awake;
  uint32_t amount;
  bool pending;
  int32_t lifeAfter;
  // Checked only when the damage step is judged to have run; a blocked hit leaves the marker 77 in
  // place.
  bool attackerAfter;  // the attacker of the turn names the wizard afterwards
};

// Worked numbers: 5000 - 250 = 4750; 100000 is capped at 300, giving 4700; 0 and 0xFFFFFF00
// (negative as int32) each take 1; 200 - 300 would go below 10, so life is held at 8. Phase 1
// (arriving), 13 (dying), asleep (0) and life 9 each leave life and the pending hit untouched.
TEST(GuardianDamage, AtMost300ATurnHeldAt8AndOnlyWhileFighting) {
  const DamageCase cases[] = {
      {"a hit while it pauses", 3, 5000, 64, 250, true, 4750, true},
      {"more than 300 takes 300", 7, 5000, 64, 100000, true, 4700, true},
      {"an amount of 0 takes 1", 5, 5000, 64, 0, true, 4999, true},
      {"a negative amount takes 1", 11, 5000, 64, 0xFFFFFF00u, true, 4999, true},
      {"life below 10 is held at 8", 7, 200, 64, 300, true, 8, true},
      {"nothing pending clears the attacker", 7, 5000, 64, 300, false, 5000, false},
      {"none while it arrives", 1, 5000, 64, 300, true, 5000, false},
      {"none while it dies", 13, 5000, 64, 300, true, 5000, false},
      {"none while asleep", 7, 5000, 0, 300, true, 5000, false},
      {"none below 10", 7, 9, 64, 300, true, 9, false},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    GuardianScene s;
    s.Fighting(c.phase, c.life);
    // A timer of 20 keeps each case in its phase for the turn under test.
    s.guardian->dword_0x10_16 = 20;
    s.guardian->byte_0x39_57 = c.awake;
    // The arrival case is set mid-rise, so it is a guardian already visible that still takes no
    // damage.
    s.guardian->word_0x2A_42 = c.phase == 1 ? kGuardianRising : 0;
    // A marker: a damage step that runs rewrites it to the attacker or to 0, a step that is
    // skipped leaves 77.
    s.guardian->word_0x26_38 = 77;
    s.guardian->str_0x5E_94.dword_0x5E_94 = c.amount;
    // Index 0 stands for no pending hit.
    s.guardian->str_0x5E_94.word_0x62_98 = c.pending ? IndexOf(s.wizard) : 0;
    s.Turn();
    EXPECT_EQ(+s.guardian->dword_0x8, c.lifeAfter);
    // The step ran if life moved, or if nothing was pending (then only the attacker is cleared);
    // in the four blocked cases life and the pending attacker both stay.
    const bool damageStep = c.lifeAfter != c.life || !c.pending;
    if (damageStep) {
      EXPECT_EQ(+s.guardian->word_0x26_38, c.attackerAfter ? IndexOf(s.wizard) : 0);
      EXPECT_EQ(+s.guardian->str_0x5E_94.word_0x62_98, 0);
    } else {
      EXPECT_EQ(+s.guardian->word_0x26_38, 77) << "the damage step did not run";
      EXPECT_EQ(+s.guardian->str_0x5E_94.word_0x62_98, IndexOf(s.wizard));
    }
  }
}

TEST(GuardianDamage, HeldAt8ItDiesOnItsNextPauseNotAtOnce) {
  GuardianScene s;
  // Life 200 with a 300 hit lands on the floor of 8 in the first turn.
  s.Fighting(10, 200);  // its recovery begins
  s.guardian->str_0x5E_94.dword_0x5E_94 = 300;
  s.guardian->str_0x5E_94.word_0x62_98 = IndexOf(s.wizard);
  s.Turn();
  ASSERT_EQ(+s.guardian->dword_0x8, 8);
  std::vector<int> phases;
  // The 100 cap ends the loop if the guardian never reaches phase 12.
  while (s.Phase() != 12 && phases.size() < 100) {
    // Re-armed each turn because a damage step clears the pending attacker; life still never drops
    // below 8.
    s.guardian->str_0x5E_94.word_0x62_98 = IndexOf(s.wizard);  // hit every turn
    s.Turn();
    phases.push_back(s.Phase());
    EXPECT_EQ(+s.guardian->dword_0x8, 8);
  }
  // The rest of the recovery, then the pause: set up and left for the death in one turn.
  ASSERT_EQ(phases.size(), 16u);
  // phases[0] to phases[12] are the recovery (10); the pause (2) lasts one turn before 12.
  EXPECT_EQ(phases[13], 11);
  EXPECT_EQ(phases[14], 2);
  EXPECT_EQ(phases[15], 12);
}

// --- The arrival

TEST(GuardianArrival, ItAnnouncesItselfAndClearsTheCreaturesAround) {
  GuardianScene s;
  struct Placed {
    int dx;
    bool dies;
  };
  // With the 64 added, the four stand 4800, 4608 + 64 = 4672, 5056 and 4928 units from the
  // guardian along x; only the first two die.
  const Placed placed[] = {{-19, true}, {18, true}, {-20, false}, {19, false}};
  std::vector<Thing*> creatures;
  for (const Placed& p : placed) {
    creatures.push_back(SpawnCreature(
        s.world, 1, kRoam, {static_cast<uint16_t>(kCentre.x + p.dx * 256 + 64), kCentre.y, 0}));
  }
  EXPECT_EQ(+s.Phase(), 0);
  // Before its first turn the guardian is hidden, as its creation entry makes it.
  EXPECT_TRUE(s.guardian->struct_byte_0xc_12_15 & kThingHidden);
  s.Turn();
  // Set on the announcement; the death test ends with it back at 0.
  EXPECT_EQ(+D41A0_0.word_0x36548, 1);
  EXPECT_EQ(+s.Phase(), 1);
  EXPECT_EQ(+s.Flags(), kGuardianGround);
  // word_0x96_150 takes the local wizard's index as the guardian's target.
  EXPECT_EQ(+s.guardian->word_0x96_150, IndexOf(s.wizard));
  // word_0x2C_44 is the turn rate GuardianSteer uses (113 in the steering cases); 22 is the
  // arrival's.
  EXPECT_EQ(+s.guardian->word_0x2C_44, 22);
  // The first value of the rise; the rise test raises it by 30 a turn from here.
  EXPECT_EQ(+GuardianRiseValue, 60);
  for (std::size_t i = 0; i < creatures.size(); ++i) {
    EXPECT_EQ(creatures[i]->dword_0x8 < 0, placed[i].dies) << placed[i].dx;
  }
}

TEST(GuardianArrival, TheGroundSinksInWideningRingsUntilItIsWater) {
  GuardianScene s(2000, 20);
  s.Turn();  // the announcement and the first ring
  // Turns 1 to 15: with the announcement, 16 turns, one ring added per turn.
  for (int turn = 1; turn < 16; ++turn) {
    s.Turn();
  }
  // Ring k (k cells out) sank in the 16 - k turns that reached it, less the one turn it was
  // the outer ring if the cell is that ring's last (a scan leaves it out): the middle, ring
  // 0 alone in the first turn, sank 15 times.
  EXPECT_EQ(CellHeight(128, 128), 5);
  // Three cells per ring: east, north and south-west diagonal, each k cells out on its longer
  // axis.
  for (int k = 1; k <= 16; ++k) {
    SCOPED_TRACE(k);
    for (const int height :
         {CellHeight(128 + k, 128), CellHeight(128, 128 - k), CellHeight(128 - k, 128 + k)}) {
      if (k == 16) {
        EXPECT_EQ(height, 20);
      } else {
        // Ring k sank 16 - k or 15 - k times from 20, so k = 1 is 5 or 6 and k = 15 is 19 or 20.
        EXPECT_GE(height, 4 + k);
        EXPECT_LE(height, 5 + k);
      }
    }
  }
  // After the 16th ring the timer stands at -1, which the next turn reads as the end of a pass.
  EXPECT_EQ(s.Timer(), -1);
  // One sound 10 per sinking turn, 16 in all.
  EXPECT_EQ(s.sounds.Sounds(), std::vector<int16_t>(16, 10));
  s.Turn();  // the rings up to 7 are no water yet: the sinking starts again
  EXPECT_EQ(+s.Flags(), kGuardianGround);
  // The second pass starts with a timer of 15.
  EXPECT_EQ(s.Timer(), 15);
  int turns = 0;
  // Capped at 200 turns in case the ground never clears.
  while ((s.Flags() & kGuardianGround) && turns < 200) {
    s.Turn();
    ++turns;
  }
  EXPECT_EQ(+s.Flags(), kGuardianClearing);
  // The clearing starts with 70, which gives the 71 turns of the next test.
  EXPECT_EQ(s.Timer(), 70);
  for (int k = 0; k <= 7; ++k) {
    EXPECT_EQ(CellHeight(128 + k, 128), 0) << k;
    // The tiles of rings 0 to 7 are set to 0 as well as the heights.
    EXPECT_EQ(+MapTilePlane[(128 << 8) | (128 + k)], 0) << k;
  }
  // Four clouds a turn went up around it all the while.
  EXPECT_EQ(Clouds() % 4, 0u);
  EXPECT_GT(Clouds(), 0u);
}

TEST(GuardianArrival, ItClearsTheLevelFor71TurnsAndThenShowsItself) {
  GuardianScene s;
  s.guardian->byte_0x46_70 = 1;
  s.guardian->word_0x2A_42 = kGuardianClearing;
  s.guardian->dword_0x10_16 = 70;
  // A non-zero count so the first turn's reset to 0 can be seen.
  D41A0_0.countStageVars_0x36E00 = 3;
  Thing* orb = s.world.Spawn(10, 39, 41, {0x2000, 0x2000, 0});
  // The orb starts with the sunk bit so its flips at turns 35 and 53 are visible.
  orb->struct_byte_0xc_12_15 |= kSunk;
  Thing* late = nullptr;
  // Timer 70 counts down over turns 0 to 70.
  for (int turn = 0; turn < 71; ++turn) {
    SCOPED_TRACE(turn);
    if (turn == 40) {
      // Spawned mid-clearing to show the kill runs every turn, not only at the start.
      late = SpawnCreature(s.world, 3, kRoam, {0x1000, 0x1000, 0});
    }
    EXPECT_TRUE(s.guardian->struct_byte_0xc_12_15 & kThingHidden);
    s.Turn();
    if (turn == 0) {
      EXPECT_EQ(+D41A0_0.countStageVars_0x36E00, 0) << "the level orders stop";
    }
    if (turn == 35) {
      // The bit pair flips from sunk to 0x1000000 by turn 35 and back by turn 53.
      EXPECT_EQ(orb->struct_byte_0xc_12_15 & (kSunk | 0x1000000), 0x1000000u);
    }
    if (turn == 53) {
      EXPECT_EQ(orb->struct_byte_0xc_12_15 & (kSunk | 0x1000000), kSunk);
    }
    if (turn == 40) {
      EXPECT_LT(+late->dword_0x8, 0) << "killed in the turn it came";
    }
    // Removed from turn 69 on, so the check fails if it goes a turn early or late.
    EXPECT_EQ(Removed(orb), turn >= 69) << "the loose mana goes on the last turn but one";
  }
  EXPECT_FALSE(s.guardian->struct_byte_0xc_12_15 & kThingHidden);
  // Shown and still sunk; it stays down until it is seen.
  EXPECT_TRUE(s.guardian->struct_byte_0xc_12_15 & kSunk) << "shown, not risen";
  EXPECT_EQ(+s.Flags(), kGuardianWaitingToBeSeen);
  EXPECT_EQ(s.Timer(), 1);
}

struct WaitCase {
  const char* name;
  // Set before the first waiting turn so that turn's clearing of the flag can be checked.
  bool drawnBefore;  // reported before the first waiting turn
  bool drawn;        // reported afterwards
  int distance;
  bool rises;
};

// 2559 rises, 2560 does not: the wizard has to be strictly nearer than 2560.
TEST(GuardianArrival, ItRisesOnlyWhenDrawnWithTheWizardWithin2560) {
  const WaitCase cases[] = {
      {"drawn, the wizard near", false, true, 2559, true},
      {"drawn, the wizard at 2560", false, true, 2560, false},
      {"not drawn, the wizard near", false, false, 1000, false},
      {"a report from before it showed itself does not count", true, false, 1000, false},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    GuardianScene s(c.distance);
    s.guardian->byte_0x46_70 = 1;
    // A flag left over from before showing itself must not start the rise.
    s.guardian->word_0x2A_42 = kGuardianWaitingToBeSeen | (c.drawnBefore ? kGuardianDrawn : 0);
    s.guardian->dword_0x10_16 = 1;
    s.Turn();
    // The first waiting turn takes the timer from 1 to 0 and drops any earlier drawn flag.
    EXPECT_EQ(s.Timer(), 0);
    EXPECT_EQ(s.Flags() & kGuardianDrawn, 0);
    for (int turn = 0; turn < 3; ++turn) {
      if (c.drawn) {
        // Set before each turn, since each turn may clear it again.
        s.guardian->word_0x2A_42 |= kGuardianDrawn;  // as the renderer reports it
      }
      s.Turn();
    }
    EXPECT_EQ((s.Flags() & kGuardianRising) != 0, c.rises);
    // Rising clears the sunk bit in the same turn as the rising flag is set.
    EXPECT_EQ((s.guardian->struct_byte_0xc_12_15 & kSunk) == 0, c.rises);
    if (!c.rises) {
      EXPECT_EQ(+s.Flags(), kGuardianWaitingToBeSeen);
    }
  }
}

TEST(GuardianArrival, ItRisesIn40TurnsWithCloudsOnlyInTheFirstHalf) {
  GuardianScene s;
  s.guardian->byte_0x46_70 = 1;
  s.guardian->word_0x2A_42 = kGuardianRising;
  // Timer 30 is set here; the rise itself still takes 40 turns, ending on the value reaching 1200.
  s.guardian->dword_0x10_16 = 30;
  std::vector<std::size_t> clouds;
  for (int turn = 0; turn < 39; ++turn) {
    s.Turn();
    clouds.push_back(Clouds());
    // 60 + 30 * turn reaches 1200 at turn 38 and is held there.
    EXPECT_EQ(+GuardianRiseValue, std::min(60 + 30 * turn, 1200));
  }
  // Turns 0 to 18 each add four (the value after them running 60 to 600), 19 * 4 = 76; from turn
  // 19, at 630, no more come.
  EXPECT_EQ(clouds[18], 76u) << "four a turn while the rise is below 600";
  EXPECT_EQ(clouds[38], 76u);
  EXPECT_EQ(+s.Flags(), 0);
  EXPECT_EQ(+s.Phase(), 1);
  // The 40th turn ends the arrival; the first-choice flag makes the next pick call nothing up.
  s.Turn();
  EXPECT_EQ(+s.Phase(), 4) << "arrived: the side step comes next";
  EXPECT_EQ(+s.Flags(), kGuardianFirstChoice);
}

// --- The attacks

uint16_t Step(uint16_t g) { return static_cast<uint16_t>(g * 9377 + 9439); }

// A generator whose next roll is `first` mod 70 and whose roll after that, with `turn`
// added, is `second` mod 29.
uint16_t GeneratorFor(unsigned first, unsigned second, uint32_t turn) {
  // Brute force over all 65536 seeds: the first step gives the first roll, the turn counter is
  // added to it and a second step gives the second roll, which is how the guardian's pick is
  // modelled here.
  for (unsigned g = 0; g < 65536; ++g) {
    const uint16_t roll = Step(static_cast<uint16_t>(g));
    if (roll % 70 == first && Step(static_cast<uint16_t>(roll + turn)) % 29 == second) {
      return static_cast<uint16_t>(g);
    }
  }
  // ADD_FAILURE marks the case failed but lets the remaining cases run with seed 0.
  ADD_FAILURE() << "no generator for " << first << ", " << second;
  return 0;
}

struct ChoiceCase {
  const char* name;
  uint16_t flags;
  uint8_t awake;
  unsigned firstRoll;
  unsigned secondRoll;
  // Each count is compared against a limit before its call-up is chosen: 28 flies, 4 segmented, 6
  // large splitters, 12 leapers.
  uint16_t counts[4];  // kind 0, kind 21, large kind 25, kind 19
  uint8_t attack;
  uint16_t shots;
  int32_t turns;
  // The angle step spreads a volley over the circle of 2048: 8 * 256 = 2048 for flies, 3 * 682 =
  // 2046 for the three-creature call-ups.
  int angleStep;  // -1: not set
  uint16_t flagsAfter;
};

// A call-up blocked by its limit falls to the second roll. The table checks the attack, its shots
// and turns, the angle step (left at 0xABCD when the choice does not set it) and the flags, where
// every awake choice leaves only the first-shot flag.
TEST(GuardianAttacks, TheChoiceTableItsLimitsAndTheSecondRoll) {
  constexpr uint16_t kFirst = kGuardianFirstShot;
  const ChoiceCase cases[] = {
      {"flies", 0, 64, 44, 0, {0, 0, 0, 27}, 6, 8, 8, 256, kFirst},
      {"no fly while 28 live", 0, 64, 44, 10, {0, 0, 0, 28}, 2, 8, 8, -1, kFirst},
      {"segmented creatures", 0, 64, 49, 0, {3, 0, 0, 0}, 3, 3, 8, 682, kFirst},
      {"none while 4 live", 0, 64, 58, 20, {4, 0, 0, 0}, 9, 1, 5, -1, kFirst},
      {"splitters", 0, 64, 59, 0, {0, 0, 5, 0}, 5, 3, 8, 682, kFirst},
      {"none while 6 large ones live", 0, 64, 68, 26, {0, 0, 6, 0}, 8, 1, 5, -1, kFirst},
      {"leapers", 0, 64, 69, 0, {0, 11, 0, 0}, 4, 3, 8, 682, kFirst},
      {"none while 12 live", 0, 64, 69, 28, {0, 12, 0, 0}, 7, 24, 32, -1, kFirst},
      {"the push", 0, 64, 5, 0, {0, 0, 0, 0}, 7, 24, 32, -1, kFirst},
      {"the second roll: fireballs", 0, 64, 2, 7, {0, 0, 0, 0}, 1, 10, 10, -1, kFirst},
      {"the second roll: lightning", 0, 64, 39, 8, {0, 0, 0, 0}, 2, 8, 8, -1, kFirst},
      {"the second roll: the heavy bolt", 0, 64, 7, 25, {0, 0, 0, 0}, 9, 1, 5, -1, kFirst},
      {"the second roll: the slowing bolt", 0, 64, 20, 27, {0, 0, 0, 0}, 8, 1, 5, -1, kFirst},
      {"the first choice after arriving calls nothing up",
       kGuardianFirstChoice,
       64,
       50,
       17,
       {0, 0, 0, 0},
       2,
       8,
       8,
       -1,
       kFirst},
      {"fired at: the push",
       kGuardianUnderFire | kFirst,
       64,
       50,
       0,
       {0, 0, 0, 0},
       7,
       24,
       32,
       -1,
       kFirst},
      {"fired at, asleep: the spent volley stays",
       kGuardianUnderFire,
       0,
       50,
       0,
       {0, 0, 0, 0},
       2,
       0,
       0,
       -1,
       0},
  };
  // Fixed so GeneratorFor can fold the same counter into the second roll that the pick uses.
  constexpr uint32_t kTurn = 1234;
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    GuardianScene s;
    GameTurnCounter = kTurn;
    s.Fighting(8);
    s.guardian->word_0x2A_42 = c.flags;
    s.guardian->byte_0x39_57 = c.awake;
    // Attack 2 stands in the field before the pick, so the asleep case shows the field left as it
    // was.
    s.guardian->byte_0x43_67 = 2;  // the last volley's
    s.guardian->word_0x24_36 = 0;
    s.guardian->dword_0x10_16 = 0;
    // A sentinel: a choice that does not set the angle step leaves it.
    s.guardian->word_0x4A_74 = 0xABCD;
    // word_0x14_20 holds the guardian's generator state, seeded so the two rolls are the case's.
    s.guardian->word_0x14_20 = GeneratorFor(c.firstRoll, c.secondRoll, kTurn);
    D41A0_0.word_0x3653E = c.counts[0];
    D41A0_0.word_0x36540 = c.counts[1];
    D41A0_0.word_0x36542 = c.counts[2];
    D41A0_0.word_0x36544 = c.counts[3];
    GuardianPickAttack(s.guardian);
    EXPECT_EQ(+s.guardian->byte_0x43_67, c.attack);
    EXPECT_EQ(+s.guardian->word_0x24_36, c.shots);
    EXPECT_EQ(s.Timer(), c.turns);
    EXPECT_EQ(+s.guardian->word_0x4A_74, c.angleStep < 0 ? 0xABCD : c.angleStep);
    EXPECT_EQ(+s.Flags(), c.flagsAfter);
  }
}

TEST(GuardianAttacks, TheCountsComeFromTheKindListsAtTheStartOfTheTurn) {
  GuardianScene s;
  const struct {
    uint8_t kind;
    uint8_t state;
    int number;
  } placed[] = {{0, 1, 2}, {21, 169, 3}, {25, 201, 4}, {25, 200, 5}, {19, 153, 6}};
  for (const auto& p : placed) {
    for (int i = 0; i < p.number; ++i) {
      Thing* creature = s.world.Spawn(5, p.kind, p.state, {0x1000, 0x1000, 0});
      // Life 10, so every placed creature counts as alive.
      creature->dword_0x8 = 10;
    }
  }
  RebuildLists();
  // CountCreatures reads the lists just rebuilt, so the counts match what the turn would see at
  // its start.
  CountCreatures();
  EXPECT_EQ(+D41A0_0.word_0x3653E, 2);
  EXPECT_EQ(+D41A0_0.word_0x36540, 3);
  EXPECT_EQ(+D41A0_0.word_0x36542, 4) << "the split ones (state 200) do not count";
  EXPECT_EQ(+D41A0_0.word_0x36544, 6);
}

struct MissileCase {
  uint8_t attack;
  uint8_t mark;
  // The type record the missile carries, checked only where the case gives one.
  int record;  // -1: what the creation gave
  uint16_t damage;
  int phase;  // -1: what the creation gave
  int16_t sound;
};

// Attacks 1, 2, 8 and 9 each fire one class-9 missile, 640 units ahead along the heading and 768
// above the guardian; damages run 800, 800, 20 and 6000, and the sound request carries the
// guardian's owner and -1.
TEST(GuardianAttacks, OneShotOfEachMissile) {
  const MissileCase cases[] = {{1, 0, 3, 800, -1, 15},
                               {2, 23, 3, 800, -1, 23},
                               {8, 22, -1, 20, 3, 15},
                               {9, 17, -1, 6000, 10, 15}};
  for (const MissileCase& c : cases) {
    SCOPED_TRACE(+c.attack);
    // At 3000 the wizard is far enough that the launch point falls short of it.
    GuardianScene s(3000);
    s.Volley(c.attack, 2);
    s.guardian->word_0x1A_26 = 444;  // an owner of its own: the missile and sound carry it
    GuardianFireAttack(s.guardian);
    // One shot spent from two, so exactly one missile exists.
    EXPECT_EQ(+s.guardian->word_0x24_36, 1);
    const std::vector<Thing*> missiles = ThingWorld::ThingsOf(9);
    ASSERT_EQ(missiles.size(), 1u);
    const Thing& m = *missiles[0];
    Axis3D launch = s.guardian->array_0x4C_76;
    AdvanceAlongHeading(launch, 640, s.guardian->word_0x1C_28);
    EXPECT_EQ(+m.array_0x4C_76.x, launch.x);
    EXPECT_EQ(+m.array_0x4C_76.y, launch.y);
    EXPECT_EQ(+m.array_0x4C_76.z, s.guardian->array_0x4C_76.z + 768);
    EXPECT_EQ(+m.byte_0x43_67, 10);
    EXPECT_EQ(+m.byte_0x44_68, c.mark);
    EXPECT_EQ(+m.word_0x2A_42, c.damage);
    if (c.record >= 0) {
      EXPECT_EQ(static_cast<const ThingTypeRecord*>(m.dword_0xA0_160x),
                ThingTypeRecordAt(c.record));
    }
    if (c.phase >= 0) {
      EXPECT_EQ(+m.byte_0x46_70, c.phase);
    }
    EXPECT_EQ(+m.word_0x1A_26, 444);
    EXPECT_EQ(+m.word_0x1C_28, DirectionTo(*s.guardian, *s.wizard));
    EXPECT_EQ(+m.word_0x1E_30, PitchAngle(s.guardian->array_0x4C_76, s.wizard->array_0x4C_76));
    EXPECT_EQ(+m.byte_0x41_65, 3);
    EXPECT_EQ(+m.byte_0x42_66, 0);
    // The wizard's record field reads 100 after the shot.
    EXPECT_EQ(+RecordOf(s.wizard).word_0x36_54, 100);
    EXPECT_EQ(s.sounds.Requests(),
              (std::vector<ScopedSoundRecording::Request>{{444, -1, c.sound}}));
  }
}

struct CallUpCase {
  uint8_t attack;
  uint8_t kind;
  uint8_t state;
  int16_t sound;
};

TEST(GuardianAttacks, OneShotOfEachCalledUpCreature) {
  // Attacks 3 to 6 call up kinds 0, 21, 25 and 19, each in its own state and with its own sound.
  const CallUpCase cases[] = {{3, 0, 7, 8}, {4, 21, 175, 42}, {5, 25, 207, 37}, {6, 19, 159, 44}};
  for (const CallUpCase& c : cases) {
    SCOPED_TRACE(+c.attack);
    GuardianScene s(3000);
    s.Volley(c.attack, 3);
    // With three shots left the spread offset is two steps: (682 * 2 + heading) & 2047.
    s.guardian->word_0x4A_74 = 682;
    // The call-up counter goes from 5 to 6 with one creature made.
    D41A0_0.str_0x364D2.dword_0x364D2 = 5;
    GuardianFireAttack(s.guardian);
    Thing* creature = nullptr;
    // Matched on state as well as kind, so only the called-up creature is picked.
    for (Thing* thing : ThingWorld::ThingsOf(5, c.kind)) {
      if (thing->byte_0x45_69 == c.state) {
        creature = thing;
      }
    }
    ASSERT_NE(creature, nullptr);
    const auto angle = static_cast<uint16_t>((682 * 2 + s.guardian->word_0x1C_28) & 2047);
    Axis3D at = s.guardian->array_0x4C_76;
    AdvanceAlongHeading(at, 640, s.guardian->word_0x1C_28);
    // Placed 1792 units out from the launch point along the spread angle; heading and wanted
    // heading both take that angle.
    AdvanceAlongHeading(at, 1792, angle);
    EXPECT_EQ(+creature->array_0x4C_76.x, at.x);
    EXPECT_EQ(+creature->array_0x4C_76.y, at.y);
    EXPECT_EQ(+creature->word_0x1C_28, angle);
    EXPECT_EQ(+creature->word_0x20_32, angle);
    EXPECT_EQ(+creature->word_0x96_150, IndexOf(s.wizard));
    EXPECT_EQ(+creature->word_0x1A_26, s.guardian->word_0x1A_26);
    EXPECT_EQ(+creature->word_0x28_40, IndexOf(s.guardian));
    EXPECT_EQ(+creature->byte_0x49_73, 17);
    EXPECT_EQ(+creature->word_0x2E_46, 250);
    EXPECT_EQ(+creature->word_0x82_130, 320);
    EXPECT_EQ(+D41A0_0.str_0x364D2.dword_0x364D2, 6u);
    EXPECT_EQ(s.sounds.Sounds(), std::vector<int16_t>{c.sound});
  }
}

TEST(GuardianAttacks, ACreatureThatCannotBeMadeCostsTheShotAndPlaysNoSound) {
  GuardianScene s(3000);
  s.Volley(3, 3);  // segmented creatures need 16 free things
  // Spawning filler things until 10 or fewer are free leaves too few for the 16 the segmented
  // creature needs.
  while (FreeThingCount() > 10) {
    s.world.Spawn(2, 0, 10, {0x1000, 0x1000, 0});
  }
  GuardianFireAttack(s.guardian);
  // The failed call-up still costs its shot, 3 down to 2.
  EXPECT_EQ(+s.guardian->word_0x24_36, 2);
  EXPECT_TRUE(s.sounds.Requests().empty());
  EXPECT_TRUE(ThingWorld::ThingsOf(5, 0).empty());
}

TEST(GuardianAttacks, ThePushDrivesTheWizardAwayWeakerEveryShot) {
  GuardianScene s(3000);
  s.Volley(7, 24, kGuardianFirstShot);
  // Cleared so the push's palette effect of 6 can be seen.
  PaletteEffect = 0;
  std::vector<int> pushes;
  for (int shot = 0; shot < 15; ++shot) {
    const uint16_t before = s.wizard->array_0x4C_76.y;
    GuardianFireAttack(s.guardian);
    // Read as int16 so the push in y shows as a signed distance.
    pushes.push_back(static_cast<int16_t>(s.wizard->array_0x4C_76.y - before));
    EXPECT_EQ(+s.wizard->array_0x4C_76.x, kCentre.x) << "straight away from the guardian";
  }
  // 944 falls by 80 a shot to 64 at the 12th; from the 13th it stays at 10.
  EXPECT_EQ(pushes, (std::vector<int>{944, 864, 784, 704, 624, 544, 464, 384, 304, 224, 144, 64, 10,
                                      10, 10}));
  // word_0x36546 ends at 10, the same as the last push.
  EXPECT_EQ(+D41A0_0.word_0x36546, 10);
  EXPECT_EQ(+PaletteEffect, 6);
  EXPECT_EQ(s.sounds.Sounds(), std::vector<int16_t>{19}) << "on the first shot only";
  EXPECT_EQ(s.Flags() & kGuardianFirstShot, 0);
  // Fifteen shots spent from 24 leaves 9.
  EXPECT_EQ(+s.guardian->word_0x24_36, 9);
}

TEST(GuardianAttacks, ThePushLiftsTheWizardAboveTheGroundAndStopsAtAWall) {
  GuardianScene s(3000);
  s.Volley(7, 24, kGuardianFirstShot);
  // The wizard starts at height 0 so the lift can be seen.
  s.wizard->array_0x4C_76.z = 0;
  GuardianFireAttack(s.guardian);
  const Axis3D& at = s.wizard->array_0x4C_76;
  // South of 32768 by 3000, plus the first push of 944.
  EXPECT_EQ(+at.y, kCentre.y + 3000 + 944);
  EXPECT_EQ(+at.z, TerrainHeightAt(at.x, at.y) + s.wizard->dword_0xA0_160x->minimumHeight);
  // A wall where the next push would take it.
  for (int y = (at.y >> 8) - 4; y <= (at.y >> 8) + 8; ++y) {
    for (int x = (at.x >> 8) - 6; x <= (at.x >> 8) + 6; ++x) {
      s.world.SetTile(x, y, 8);
    }
  }
  const Axis3D stopped = at;
  GuardianFireAttack(s.guardian);
  EXPECT_EQ(+at.x, stopped.x);
  EXPECT_EQ(+at.y, stopped.y);
}

TEST(GuardianAttacks, NoShotAtADeadWizardOrWithNoShotsLeft) {
  struct Case {
    const char* name;
    int32_t wizardLife;
    bool removed;
    uint16_t shots;
  };
  // Life -1, the removal bit, and zero shots each block the shot; none of them spends a shot.
  const Case cases[] = {{"a dead wizard", -1, false, 4},
                        {"a wizard on its way out", 100, true, 4},
                        {"no shots left", 100, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GuardianScene s(3000);
    s.Volley(1, c.shots);
    s.wizard->dword_0x8 = c.wizardLife;
    if (c.removed) {
      s.wizard->struct_byte_0xc_12_15 |= kThingDead;
    }
    GuardianFireAttack(s.guardian);
    EXPECT_EQ(+s.guardian->word_0x24_36, c.shots);
    EXPECT_TRUE(ThingWorld::ThingsOf(9).empty());
  }
}

// --- The fighting cycle and the steering

TEST(GuardianCycle, PauseSideStepTurnVolleyAndRecovery) {
  GuardianScene s(3000);
  s.Fighting(2, 300000);
  std::vector<int> phases;
  // 200 turns is long enough for at least one volley and its recovery; only changes of phase are
  // kept.
  for (int turn = 0; turn < 200; ++turn) {
    s.Turn();
    if (phases.empty() || phases.back() != s.Phase()) {
      phases.push_back(s.Phase());
    }
  }
  // A phase set up is left for the next one in its own turn; the pause ends in the side step
  // or straight in the turn, and every volley has its recovery.
  ASSERT_GE(phases.size(), 10u);
  // Fighting(2) is set up outside a turn, so the first recorded phase is the pause, 3.
  EXPECT_EQ(phases[0], 3);
  for (std::size_t i = 1; i < phases.size(); ++i) {
    const int from = phases[i - 1], to = phases[i];
    // From 3 it goes to the side step (4) or straight to the turn (6); from 11 back to the pause
    // (2); every other phase goes to the next one.
    const bool allowed = (from == 3 && (to == 4 || to == 6)) || (from == 11 && to == 2) ||
                         (from != 3 && from != 11 && to == from + 1);
    EXPECT_TRUE(allowed) << from << " -> " << to;
  }
  EXPECT_NE(std::find(phases.begin(), phases.end(), 9), phases.end()) << "a volley was fired";
}

TEST(GuardianCycle, AFarWizardKeepsItPausingAndFireMakesItTurnToAVolley) {
  // At 8192 the wizard is beyond what the pause reacts to.
  GuardianScene s(8192);
  s.Fighting(2, 300000);
  for (int turn = 0; turn < 60; ++turn) {
    s.Turn();
    ASSERT_EQ(+s.Phase(), 3) << "a wizard 8,192 away: the pause holds";
  }
  // Being fired at is what ends the pause for a far wizard.
  s.guardian->word_0x2A_42 |= kGuardianUnderFire;
  s.Turn();
  EXPECT_EQ(+s.Phase(), 6);
  s.Turn();
  EXPECT_EQ(+s.Phase(), 7);
  // Phase 7 is the turn, 15 turns long; the pick follows in phase 8.
  EXPECT_EQ(s.Timer(), 15);
  for (int turn = 0; turn < 15; ++turn) {
    s.Turn();
  }
  EXPECT_EQ(+s.Phase(), 8);
  s.Turn();
  EXPECT_EQ(+s.guardian->byte_0x43_67, 7) << "fired at while awake: the push";
}

struct SteerCase {
  const char* name;
  uint16_t heading;
  uint16_t wizardHeading;
  uint8_t mode;
  // TurnTick picks the side in mode 2: 0 turns one way, 1 the other.
  uint8_t tick;
  uint16_t wanted;
  uint16_t headingAfter;
  uint8_t modeAfter;
};

TEST(GuardianCycle, SteeringByModeAndBesideAWizardThatFacesAway) {
  // The wizard stands south of the guardian: the direction to it is 1024. Turn rate 113.
  const SteerCase cases[] = {
      {"nearly the wizard's heading: beside it", 1100, 1000, 0, 0, 0, 1384, 0},
      {"just behind the wizard's heading", 900, 1000, 0, 0, 0, 488, 0},
      {"face the wizard", 500, 1500, 0, 0, 0, 613, 0},
      {"turn to the wanted heading", 500, 1500, 1, 0, 300, 387, 1},
      {"pick a side, even tick", 500, 1500, 2, 0, 0, 387, 1},
      {"pick a side, odd tick", 800, 1500, 2, 1, 0, 913, 1},
      {"hold", 500, 1500, 3, 0, 0, 500, 3},
  };
  for (const SteerCase& c : cases) {
    SCOPED_TRACE(c.name);
    GuardianScene s(3000);
    s.guardian->word_0x1C_28 = c.heading;
    s.guardian->word_0x20_32 = c.wanted;
    s.guardian->byte_0x44_68 = c.mode;
    s.guardian->word_0x2C_44 = 113;
    s.wizard->word_0x1C_28 = c.wizardHeading;
    TurnTick = c.tick;
    GuardianSteer(s.guardian);
    EXPECT_EQ(+s.guardian->word_0x1C_28, c.headingAfter);
    EXPECT_EQ(+s.guardian->byte_0x44_68, c.modeAfter);
  }
}

TEST(GuardianCycle, APoseStartsItsTextureAnimationAndLastsAsLongAsIt) {
  GuardianScene s;
  std::vector<uint16_t> asked;
  std::optional<uint16_t> length = 12;
  // The hook stands in for the renderer's animation query: it records the pose asked about and
  // answers the length, or nullopt.
  ScopedHook<std::optional<uint16_t>(uint16_t)> animation(RenderServices.fastForwardThingAnimation,
                                                          [&](uint16_t a) {
                                                            asked.push_back(a);
                                                            return length;
                                                          });
  s.guardian->dword_0x10_16 = 16;
  // Pose 341 is never asked about, as the recorded list shows, and leaves the timer at 16.
  GuardianSetAnimation(s.guardian, 341);
  EXPECT_EQ(+s.guardian->word_0x5A_90, 341);
  // A new pose starts at frame 0 with the frame count of its sprite.
  EXPECT_EQ(+s.guardian->byte_0x5C_92, 0);
  EXPECT_EQ(+s.guardian->byte_0x5D_93, ScopedThingSprites::Default(341).frames);
  EXPECT_EQ(s.Timer(), 16) << "the plain stance has no length";
  GuardianSetAnimation(s.guardian, 343);
  EXPECT_EQ(s.Timer(), 12);
  length = std::nullopt;  // not loaded, or not animated
  // With no length the timer stays at the previous pose's 12.
  GuardianSetAnimation(s.guardian, 344);
  EXPECT_EQ(s.Timer(), 12);
  // The sinking pose too: its length, not the phase's 32 turns.
  s.Fighting(13, 8);
  s.guardian->dword_0x10_16 = 1;
  length = 20;
  s.Turn();
  EXPECT_EQ(+s.Phase(), 14);
  EXPECT_EQ(s.Timer(), 20);
  // Only 343, 344 and 345 reach the hook.
  EXPECT_EQ(asked, (std::vector<uint16_t>{343, 344, 345}));
}

// --- The death

TEST(GuardianDeath, ItSinksKillsEverythingMarksTheManaAndLeavesItsLastEffect) {
  GuardianScene s(3000);
  s.Fighting(12, 8);
  // word_0x1A_26 is the owner the death's effects take.
  s.wizard->word_0x1A_26 = 321;  // the effects take the wizard's owner
  // Set as the announcement would, so its reset to 0 at the end can be seen.
  D41A0_0.word_0x36548 = 1;
  Thing* orb = s.world.Spawn(10, 39, 41, {0x2000, 0x2000, 0});
  // The first turn of phase 12 makes one class-10 kind-17 ring at height 0 with 70 in both life
  // fields.
  s.Turn();
  const std::vector<Thing*> rings = ThingWorld::ThingsOf(10, 17);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(+rings[0]->word_0x1A_26, 321);
  EXPECT_EQ(+rings[0]->array_0x4C_76.z, 0);
  EXPECT_EQ(+rings[0]->dword_0x8, 70);
  EXPECT_EQ(+rings[0]->dword_0x4, 70);
  int turns = 1;
  while (s.Phase() == 13) {
    s.Turn();
    ++turns;
  }
  // Phase 13 spans turns 1 to 32 counting the first.
  EXPECT_EQ(turns, 32);
  EXPECT_EQ(+s.guardian->word_0x5A_90, 345);
  // Cleared so only the sounds of phase 14 are counted.
  s.sounds.Clear();
  Thing* creature = SpawnCreature(s.world, 3, kRoam, {0x1000, 0x1000, 0});
  while (s.Phase() == 14) {
    s.Turn();
    ++turns;
  }
  // Phase 14 spans turns 33 to 64, 32 turns.
  EXPECT_EQ(turns, 64);
  EXPECT_TRUE(s.guardian->struct_byte_0xc_12_15 & kThingHidden);
  EXPECT_EQ(+s.guardian->dword_0x8, -1);
  EXPECT_LT(+creature->dword_0x8, 0);
  EXPECT_TRUE(orb->struct_byte_0xc_12_15 & 0x2000) << "the mana fades";
  // The orb keeps fading with 140 in both life fields.
  EXPECT_EQ(+orb->dword_0x8, 140);
  EXPECT_EQ(+orb->dword_0x4, 140);
  int tens = 0, sixtyThrees = 0;
  for (const int16_t sound : s.sounds.Sounds()) {
    tens += sound == 10;
    sixtyThrees += sound == 63;
  }
  EXPECT_EQ(tens, 32);
  // 32 sounds of 10, one per turn, and 8 of 63, one in every four of 32 turns.
  EXPECT_EQ(sixtyThrees, 8) << "every fourth turn";
  Thing* late = SpawnCreature(s.world, 3, kRoam, {0x1000, 0x1000, 0});
  while (!Removed(s.guardian)) {
    s.Turn();
    ++turns;
    // The assert ends the loop if the guardian is never removed.
    ASSERT_LT(turns, 200);
  }
  // Removed 60 turns after phase 14 ends, at turn 124, leaving one kind-9 effect with the wizard's
  // owner and 32 and 11 in its two life fields.
  EXPECT_EQ(turns, 124);
  EXPECT_LT(+late->dword_0x8, 0);
  const std::vector<Thing*> volcanoes = ThingWorld::ThingsOf(10, 9);
  ASSERT_EQ(volcanoes.size(), 1u);
  EXPECT_EQ(+volcanoes[0]->word_0x1A_26, 321);
  EXPECT_EQ(+volcanoes[0]->dword_0x8, 32);
  EXPECT_EQ(+volcanoes[0]->dword_0x4, 11);
  EXPECT_EQ(+D41A0_0.byte_0x36E03, 1);
  EXPECT_EQ(+D41A0_0.word_0x36548, 0);
}

// --- Missiles near the guardian or the guarded building

struct CatchCase {
  const char* name;
  uint8_t model;
  int dx, dy;
  bool caught;
};

TEST(DestroyMissilesNear, TheGuardianCatchesMissilesWithin3072AndSaysSo) {
  // For models 2 and 22 the catch is a distance of at most 3072: 2172 on both axes is about
  // 3071.6, 2173 about 3073.0. Model 10 is caught in a square: 10239 off on both axes counts,
  // 10240 on one does not.
  const CatchCase cases[] = {
      {"a hunter at 3072", 2, 3072, 0, true},
      {"a hunter at 3073", 2, 3073, 0, false},
      {"diagonally within", 22, 2172, 2172, true},
      {"diagonally beyond", 22, 2173, 2173, false},
      {"models 4 5 23 25 30 too", 30, 0, -3000, true},
      {"other models fly on", 3, 100, 0, false},
      {"a castle missile near the box", 10, 10239, -10239, true},
      {"a castle missile beyond it", 10, 10240, 0, false},
  };
  for (const CatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    GuardianScene s(6000);
    s.guardian->word_0x1A_26 = 555;
    // Spawned at height 300, so the catch does not depend on the missile's height.
    Thing* missile = s.world.Spawn(
        9, c.model, 5,
        {static_cast<uint16_t>(kCentre.x + c.dx), static_cast<uint16_t>(kCentre.y + c.dy), 300});
    RebuildLists();
    // Returns 1 only when it caught something.
    EXPECT_EQ(DestroyMissilesNear(s.guardian), c.caught ? 1 : 0);
    EXPECT_EQ(Removed(missile), c.caught);
    const std::vector<Thing*> flashes = ThingWorld::ThingsOf(10, 0);
    ASSERT_EQ(flashes.size(), c.caught ? 1u : 0u);
    if (c.caught) {
      // The flash takes the guardian's owner and stands where the missile was.
      EXPECT_EQ(+flashes[0]->word_0x1A_26, 555);
      EXPECT_EQ(+flashes[0]->array_0x4C_76.x, missile->array_0x4C_76.x);
    }
  }
}

TEST(DestroyMissilesNear, ACastleMissileIsJudgedByTheWizardsCastleAndFreesItsSpell) {
  GuardianScene s(6000);
  Thing* castle = s.world.Spawn(3, 2, 4, {static_cast<uint16_t>(kCentre.x + 7119), kCentre.y, 0});
  // 2000 in pitch and roll widens the castle's box: 2000 + 5120 = 7120 from the guardian.
  castle->array_0x52_82.pitch = castle->array_0x52_82.roll = 2000;
  Thing* castleSpell = s.world.Spawn(15, 2, 6, kCentre);
  // A non-zero field, so its reset by the catch can be seen.
  castleSpell->word_0x2E_46 = 9;
  WizardRecord& record = RecordOf(s.wizard);
  record.CastleEntityIndex_0x3A_58 = IndexOf(castle);
  record.str_611.array_0x333_819x.SpellEnabled[2] = IndexOf(castleSpell);
  // Far from the guardian itself; its castle within its half width 2,000 + 5,120.
  Thing* missile = s.world.Spawn(9, 10, 5, {0x1000, 0x1000, 300});
  RebuildLists();
  EXPECT_EQ(DestroyMissilesNear(s.guardian), 1);
  EXPECT_TRUE(Removed(missile));
  // The catch resets the castle spell's field to 0.
  EXPECT_EQ(+castleSpell->word_0x2E_46, 0);
  // At 7120 the castle is outside the box, so a new missile flies on.
  castle->array_0x4C_76.x = static_cast<uint16_t>(kCentre.x + 7120);
  Thing* another = s.world.Spawn(9, 10, 5, {0x1000, 0x1000, 300});
  RebuildLists();
  EXPECT_EQ(DestroyMissilesNear(s.guardian), 0);
  EXPECT_FALSE(Removed(another));
}

TEST(DestroyMissilesNear, TheWizardsReflectingSpellAtWorkCountsAsFire) {
  // Only a positive value counts: 3 answers 1; 0 and -2 answer 0.
  for (const int16_t busy : {int16_t{3}, int16_t{0}, int16_t{-2}}) {
    SCOPED_TRACE(busy);
    GuardianScene s(6000);
    // No missile in this scene: the answer comes from the spell alone.
    Thing* reflect = s.world.Spawn(15, 8, 24, kCentre);
    reflect->word_0x2E_46 = static_cast<uint16_t>(busy);
    RecordOf(s.wizard).str_611.array_0x333_819x.SpellEnabled[8] = IndexOf(reflect);
    RebuildLists();
    EXPECT_EQ(DestroyMissilesNear(s.guardian), busy > 0 ? 1 : 0);
  }
}

TEST(DestroyMissilesNear, TheTurnClearsTheGuardedBuildingsSurroundingsWithoutAResult) {
  GuardianScene s(20000);
  Thing* building = s.world.Spawn(10, 45, 56, {0x3000, 0x3000, 0});  // a state that does nothing
  // The box follows these fields: 1000 + 5120 = 6120 across x and 500 + 5120 = 5620 across y.
  building->array_0x52_82.pitch = 1000;
  building->array_0x52_82.roll = 500;
  building->word_0x1A_26 = 600;
  // word_0x3654A names the guarded building.
  D41A0_0.word_0x3654A = IndexOf(building);
  struct Placed {
    int dx, dy;
    bool caught;
  };
  // 6119 and -5619 are inside the box; 6120 and 5620 are outside.
  const Placed placed[] = {{6119, 0, true}, {6120, 0, false}, {0, -5619, true}, {0, 5620, false}};
  std::vector<Thing*> missiles;
  for (const Placed& p : placed) {
    missiles.push_back(s.world.Spawn(
        9, 2, 5, {static_cast<uint16_t>(0x3000 + p.dx), static_cast<uint16_t>(0x3000 + p.dy), 0}));
  }
  // The missiles hold still this turn, so that only the catch moves them.
  ScopedThingProcedures still({UpdateRecordOf(9, 5)->id}, [](Thing*) {});
  s.guardian->struct_byte_0xc_12_15 |= kThingDead;  // no guardian this time
  // The whole update runs, so the clearing happens as part of a turn.
  UpdateAllThings();
  for (std::size_t i = 0; i < missiles.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Removed(missiles[i]), placed[i].caught);
  }
  const std::vector<Thing*> flashes = ThingWorld::ThingsOf(10, 0);
  ASSERT_EQ(flashes.size(), 2u);
  // The flashes take the building's owner, 600.
  EXPECT_EQ(+flashes[0]->word_0x1A_26, 600);
  RebuildLists();
  // Called on the building itself, it answers 0 even when it clears something.
  EXPECT_EQ(DestroyMissilesNear(building), 0) << "only the guardian's catch answers 1";
}

// --- The routines under procedure ids of their own

TEST(GuardianProcedures, EachStepAnswersItsOwnId) {
  GuardianScene s(3000);
  s.Fighting(3, 5000);
  Thing* creature = SpawnCreature(s.world, 19, kRoam, {kCentre.x, kCentre.y, 0});
  Thing* missile = s.world.Spawn(9, 2, 5, kCentre);
  RebuildLists();
  CallThingProcedure(0x2033E0, s.guardian);
  // The creature count step counts the kind-19 creature placed at the middle.
  EXPECT_EQ(+D41A0_0.word_0x36544, 1);
  CallThingProcedure(0x202F60, s.guardian);
  // The catch step removes the missile at the middle.
  EXPECT_TRUE(Removed(missile));
  s.guardian->str_0x5E_94.dword_0x5E_94 = 400;
  s.guardian->str_0x5E_94.word_0x62_98 = IndexOf(s.wizard);
  CallThingProcedure(0x203190, s.guardian);
  // 400 is capped at 300, so 5000 falls to 4700.
  EXPECT_EQ(+s.guardian->dword_0x8, 4700);
  s.guardian->byte_0x44_68 = kHoldHeading;
  s.guardian->array_0x4C_76.z = 9999;
  // With the heading held, only the height is set: back to the terrain height at the middle.
  CallThingProcedure(0x203270, s.guardian);
  EXPECT_EQ(+s.guardian->array_0x4C_76.z, TerrainHeightAt(kCentre.x, kCentre.y));
  CallThingProcedure(0x2031F0, s.guardian);
  // The animation step resets word_0x5A_90 to 0.
  EXPECT_EQ(+s.guardian->word_0x5A_90, 0);
  // Clearing the flags marks the arrival done, which the next step reads.
  s.guardian->word_0x2A_42 = 0;  // arrived
  EXPECT_EQ(Clouds(), 0u);
  // The approach step adds four clouds.
  CallThingProcedure(0x202490, s.guardian);
  EXPECT_EQ(Clouds(), 4u) << "the clouds of the approach";
  CallThingProcedure(0x202850, s.guardian);
  // The pick step leaves a volley with shots to fire.
  EXPECT_NE(+s.guardian->word_0x24_36, 0);
  CallThingProcedure(0x203490, s.guardian);
  // The kill step kills the creature at the middle.
  EXPECT_LT(+creature->dword_0x8, 0);
  const uint16_t heading = s.guardian->word_0x1C_28;
  s.guardian->byte_0x44_68 = kFaceWizard;
  s.guardian->word_0x2C_44 = 113;
  // Turned 300 off so the steering step has to move it.
  s.guardian->word_0x1C_28 = static_cast<uint16_t>(heading + 300);
  CallThingProcedure(0x2032B0, s.guardian);
  EXPECT_NE(+s.guardian->word_0x1C_28, heading + 300);
  s.guardian->byte_0x43_67 = 1;
  s.guardian->word_0x24_36 = 1;
  CallThingProcedure(0x202AB0, s.guardian);
  // Two missiles: the one removed earlier is still listed, and the new fireball.
  EXPECT_EQ(ThingWorld::ThingsOf(9).size(), 2u);
}

}  // namespace
