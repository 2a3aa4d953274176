// The run command's level played to its end from scripted turn input, as a player would: fly
// to the orb ahead, found a castle with the castle spell, strike the creature down with the
// missile spell aimed at it, and the level's objectives met send the wizard on its flight out;
// the level's state every 100 turns is the same in every run and in a child process, and
// another seed of the computers plays another game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/world/objectives.h"
#include "engine/world/thing_table.h"
#include "tests/shell/demo_flight.h"
#include "tests/shell/demo_levels_fixture.h"
#include "tests/support/child_digests.h"
#include "tests/support/demo_levels.h"
#include "tests/support/lifecycle_script.h"
#include "tests/support/state_digest.h"

namespace {

constexpr int kMostTurns = 1500;  // the errand ends the level long before
constexpr int kTurnsPerDigest = 100;
constexpr int kTurnsBetweenShots = 8;
constexpr uint8_t kLevelEndFlight = 11;
constexpr int kErrandCreatureLife = 600;
constexpr uint32_t kOtherSeed = 0x5EED;
constexpr int kCell = 256;

// What the player did and saw.
struct Errand {
  int orbReached = 0;           // the turn the wizard came over the orb
  int orbObjectiveMet = 0;      // the turn the first objective, to come near it, was met
  int castleFounded = 0;        // the turn the castle spell's castle stood
  int shots = 0;                // presses of the missile's button
  int mostMissiles = 0;         // the most missiles of the wizard's in flight at once
  int creatureHurt = 0;         // the turn the creature first lost life
  int creatureGone = 0;         // the turn no creature of its kind was left
  uint32_t kills = 0;           // the creatures the local wizard had killed then
  int objectivesMet = 0;        // the turn every objective was met
  int endFlight = 0;            // the turn the wizard set out on its flight out
  int lastTurn = 0;             // the last turn the level ran
  uint8_t levelStateFlags = 0;  // at the last turn
  std::vector<uint64_t> digests;
};

Thing& LocalWizard() { return ThingAtIndex(LocalPlayerRecord().playerIndex_0x00a_2BE4_11240); }

Axis3D CellCentre(DemoCell cell) {
  return {static_cast<uint16_t>(cell.x * 256 + 128), static_cast<uint16_t>(cell.y * 256 + 128), 0};
}

// The player's hands, by what the screen shows: forward until over the orb, slower until the
// skiff stands, the castle spell's button once, then the missile's button every few turns with
// the pointer on the creature, until the level takes the wizard away.
class ErrandPlayer {
 public:
  explicit ErrandPlayer(Errand& seen) : seen_(seen) {}

  void Turn(int turn) {
    Thing& wizard = LocalWizard();
    WizardRecord& record = LocalPlayerRecord().dword_0x3E6_2BE4_12228;
    Note(turn, wizard);
    Controls controls;
    switch (phase_) {
      case Phase::Fly:
        controls.buttons = kForwardButton;
        if (static_cast<int>(wizard.array_0x4C_76.y) <= CellCentre(kErrandOrb).y &&
            std::abs(wizard.array_0x4C_76.x - CellCentre(kErrandOrb).x) < kCell) {
          seen_.orbReached = turn;
          phase_ = Phase::Stop;
        }
        break;
      case Phase::Stop:
        controls.buttons = record.speed_0xc_12 != 0 ? kBackButton : 0;
        if (record.speed_0xc_12 == 0) {
          controls.buttons = kFireRight;
          phase_ = Phase::Claim;
        }
        break;
      case Phase::Claim:
        if (record.CastleEntityIndex_0x3A_58 != 0) {
          seen_.castleFounded = turn;
          phase_ = Phase::Strike;
        }
        break;
      case Phase::Strike:
        if (const Thing* creature = CreatureKindList(kErrandCreatureKind);
            creature != nullptr && creature != &ThingAt(0) && turn % kTurnsBetweenShots == 0) {
          controls = AimedAt(*creature, kFireLeft);
          ++seen_.shots;
        }
        break;
    }
    PressControls(controls);
  }

 private:
  enum class Phase { Fly, Stop, Claim, Strike };

  void Note(int turn, const Thing& wizard) {
    seen_.lastTurn = turn;
    seen_.levelStateFlags = LevelStateFlags(LocalPlayerRecord());
    const Thing* creature = CreatureKindList(kErrandCreatureKind);
    const bool lives = creature != nullptr && creature != &ThingAt(0);
    if (lives && seen_.creatureHurt == 0 &&
        static_cast<int32_t>(creature->dword_0x8) < kErrandCreatureLife) {
      seen_.creatureHurt = turn;
    }
    if (!lives && seen_.creatureGone == 0) {
      seen_.creatureGone = turn;
      seen_.kills = LocalPlayerRecord().dword_0x3E6_2BE4_12228.creaturesKilledPercent_373;
    }
    const auto& status = D41A0_0.struct_0x3659C[LocalPlayerSlot()].substr_3659C;
    if (seen_.orbObjectiveMet == 0 && status.stage_0x3659F[0] == kObjectiveMet) {
      seen_.orbObjectiveMet = turn;
    }
    if (seen_.objectivesMet == 0 && status.IsLevelEnd_0 != 0) {
      seen_.objectivesMet = turn;
    }
    if (seen_.endFlight == 0 && wizard.byte_0x45_69 == kLevelEndFlight) {
      seen_.endFlight = turn;
    }
    seen_.mostMissiles = std::max(seen_.mostMissiles, LiveMissilesOf(wizard));
    if (turn % kTurnsPerDigest == 0) {
      seen_.digests.push_back(LevelStateDigest());
    }
  }

  Errand& seen_;
  Phase phase_ = Phase::Fly;
};

// The errand played; with `gameSeed`, the game's generator starts there after the first turn.
Errand PlayErrand(std::optional<uint32_t> gameSeed = std::nullopt) {
  Errand seen;
  ErrandPlayer player(seen);
  // The menus after the level: the player quits.
  ScriptedFrontEnd frontEnd({FrontEndChoice{}});
  DemoLevelsTest::RunLevel(static_cast<int>(kRunCommandLevel), kMostTurns, [&](int turn) {
    if (turn == 1 && gameSeed) {
      D41A0_0.dword_0x8 = *gameSeed;
    }
    player.Turn(turn);
  });
  return seen;
}

constexpr const char* kDigestFileVariable = "VELKOR_TEST_PLAYED_LEVEL_DIGEST_FILE";

TEST_F(DemoLevelsTest, TheRunCommandsLevelIsPlayedToItsEndAlikeInEveryRun) {
  if (WriteDigestsIfChild(kDigestFileVariable, [] { return PlayErrand().digests; })) {
    return;
  }
  const Errand first = PlayErrand();
  EXPECT_GT(first.orbReached, 0) << "the wizard flew to the orb";
  EXPECT_GT(first.orbObjectiveMet, 0) << "the first objective, to reach it, was met";
  EXPECT_LE(first.orbObjectiveMet, first.orbReached) << "as the wizard came within reach";
  EXPECT_GT(first.castleFounded, first.orbReached) << "the castle spell founded a castle";
  EXPECT_GT(first.shots, 0);
  EXPECT_GT(first.mostMissiles, 0) << "the missile spell's button launched missiles";
  EXPECT_GT(first.creatureHurt, first.castleFounded) << "a missile aimed at the creature hit it";
  EXPECT_GT(first.creatureGone, first.creatureHurt) << "and struck it down";
  EXPECT_EQ(first.kills, 1u) << "the wizard's kill";
  EXPECT_GE(first.objectivesMet, first.creatureGone) << "the objectives were met";
  EXPECT_GT(first.endFlight, first.objectivesMet) << "the wizard set out on its flight out";
  EXPECT_LT(first.lastTurn, kMostTurns) << "the level ended by itself";
  EXPECT_EQ(first.levelStateFlags & (kLevelWon | kLevelOver), kLevelWon | kLevelOver);
  ASSERT_EQ(first.digests.size(), static_cast<std::size_t>(first.lastTurn / kTurnsPerDigest));
  EXPECT_EQ(PlayErrand().digests, first.digests);
  EXPECT_EQ(ChildDigests(kDigestFileVariable, "TheRunCommandsLevelIsPlayedToItsEndAlikeInEveryRun"),
            first.digests);
  EXPECT_NE(PlayErrand(kOtherSeed).digests, first.digests) << "another seed plays another game";
}

}  // namespace
