// The turn counts, the packet's steering into the WizardRecord, the view that follows the
// wizard, the option steps after the steering, and the roll manoeuvre turn by turn.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/shell/turn_input.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "tests/shell/turn_fixture.h"

namespace {

PlayerInput Steering(uint8_t roll, uint8_t pitch, uint8_t byte5 = 0, uint16_t word6 = 0,
                     uint16_t word8 = 0) {
  PlayerInput packet{};
  packet.roll = roll;
  packet.pitch = pitch;
  packet.entityIndex_0x6E3E_byte5 = byte5;
  packet.nextEntity_0x6E3E_word6 = word6;
  packet.entityIndex2_0x6E3E_word8 = word8;
  return packet;
}

const ViewAngles& FollowedAngles(int slot) {
  return D41A0_0.array_0x2BDE[slot].struct_0x1d1_2BDE_11695[32].rotation__2BDE_11701;
}

using TurnCountsTest = TurnTest;

TEST_F(TurnCountsTest, EveryTurnCountsOnceAndConsumesThePackets) {
  Record(0).Turn_2BE0_11248 = 250;
  TurnTick = 250;
  GameTurnCounter = 7;
  LeftSpellNameTimer = 2;
  RightSpellNameTimer = 0;
  std::memset(LevelTurnState, 0xEE, sizeof LevelTurnState);
  for (int turn = 1; turn <= 10; ++turn) {
    Packet(0) = Steering(1, 2, 3, 4, 5);
    Packet(1) = Command(200, 1, 2);
    Packet(5) = Command(200, 1, 2);  // a slot out of play keeps its packet
    Turn();
    const uint32_t t = 250 + static_cast<uint32_t>(turn);
    EXPECT_EQ(+Record(0).Turn_2BE0_11248, t);
    EXPECT_EQ(+Record(1).Turn_2BE0_11248, 0u);  // only the local turn counts
    EXPECT_EQ(TurnTick, static_cast<uint8_t>(t));
    EXPECT_EQ(GameTurnCounter, 7u + turn);
    EXPECT_EQ(LeftSpellNameTimer, turn == 1 ? 1 : 0);
    EXPECT_EQ(RightSpellNameTimer, 0);
    for (uint32_t d = 1; d <= 15; ++d) {
      EXPECT_EQ(LevelTurnState[d - 1], (t / d) % 2) << "turn " << t << " d " << d;
    }
    EXPECT_EQ(LevelTurnState[15], 0xEE);  // the 16th byte is not a parity flag
    for (int slot : {0, 1}) {
      const PlayerInput zero{};
      EXPECT_EQ(std::memcmp(&Packet(slot), &zero, sizeof zero), 0);
    }
    EXPECT_EQ(Packet(5).PlayerAction_byte0, 200);
  }
}

using SteeringTest = TurnTest;

TEST_F(SteeringTest, ThePacketSteersTheWizardRecordAndTheFollowedView) {
  struct Case {
    const char* name;
    PlayerInput packet;
    uint16_t roll, pitch, shake;  // the WizardRecord's roll, pitch and moveBoost
    uint32_t localTurn;           // before the turn (the parity of the turn after it counts)
    uint16_t rollDelta, pitchDelta;
    uint16_t viewPitch;
  };
  const Case cases[] = {
      {"roll -128 against 0 gives -64", Steering(0x80, 0), 0, 0, 0, 0, 0xFFC0, 0, 0},
      {"the division truncates to zero", Steering(0xFF, 1), 0, 0, 0, 0, 0, 0, 0},
      {"signed differences", Steering(10, 0x7F), 0xFF9C, 0x8000, 0, 0, 30, 8255, 0xC000},
      {"a strike's shake in an odd turn", Steering(0, 0, 0, 0, 7), 0, 40, 0xFFB0, 0, 0, 0xFFF6, 32},
      {"a strike's shake in an even turn", Steering(0, 0, 0, 0, 7), 0, 40, 0xFFB0, 1, 0, 0xFFF6,
       37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTurnState caseState;
    Wizard(1).roll_0x155_341 = c.roll;
    Wizard(1).pitch_0x157_343 = c.pitch;
    Wizard(1).moveBoost_0x1E_30 = c.shake;
    Record(0).Turn_2BE0_11248 = c.localTurn;
    Turn(1, c.packet);
    EXPECT_EQ(+Wizard(1).rollDelta_0x4_4, c.rollDelta);
    EXPECT_EQ(+Wizard(1).pitchDelta_0x6_6, c.pitchDelta);
    EXPECT_EQ(+FollowedAngles(1).pitch, c.viewPitch);
    EXPECT_EQ(+FollowedAngles(1).roll, c.roll);
  }

  // The other packet bytes, and the view at the wizard with its heading and the record's fov.
  Thing& wizard = ThingAt(kPeerWizard);
  wizard.word_0x1C_28 = 2000;
  Record(1).struct_0x1d1_2BDE_11695[0].rotation__2BDE_11701.fov = 99;
  Turn(1, Steering(0, 0, 0xF0, 100, 0x1234));
  EXPECT_EQ(+Wizard(1).entityIndex_0x0, 0xF0u);
  EXPECT_EQ(+Wizard(1).nextEntity_0x18_24, 100);
  EXPECT_EQ(+Wizard(1).entityIndex2_0x1A_26, 0x1234);
  const ViewRecord& view = Record(1).struct_0x1d1_2BDE_11695[32];
  EXPECT_EQ(+view.axis_2BDE_11695.x, +wizard.array_0x4C_76.x);
  EXPECT_EQ(+view.axis_2BDE_11695.y, +wizard.array_0x4C_76.y);
  EXPECT_EQ(+view.axis_2BDE_11695.z, +wizard.array_0x4C_76.z);
  EXPECT_EQ(+view.rotation__2BDE_11701.yaw, 2100);
  EXPECT_EQ(+view.rotation__2BDE_11701.fov, 99);

  // Paused: the record is steered, the view stays.
  GameModeFlags[2] |= 0x01;
  wizard.word_0x1C_28 = 10;
  Turn(1, Steering(40, 0));
  EXPECT_EQ(+Wizard(1).rollDelta_0x4_4, 20);
  EXPECT_EQ(+view.rotation__2BDE_11701.yaw, 2100);
}

TEST_F(SteeringTest, OptionsStopTurnAndMoveTheWizards) {
  // --kill_move_and_rotation: the local slot only, and not while a recording plays.
  for (const char* playFile : {"", "game.rec"}) {
    SCOPED_TRACE(playFile);
    ScopedTurnState caseState;
    CommandLineOptions.kill_move_and_rotation = 1;
    CommandLineOptions.play_file = playFile;
    for (int slot : {0, 1}) {
      Wizard(slot).speed_0xc_12 = 5;
      Wizard(slot).fov_0x22_34 = 6;
      Wizard(slot).roll_0x155_341 = 8;
      Packet(slot) = Steering(40, 40, 3);
    }
    Turn();
    const bool killed = *playFile == 0;
    EXPECT_EQ(+Wizard(0).speed_0xc_12, killed ? 0 : 5);
    EXPECT_EQ(+Wizard(0).fov_0x22_34, killed ? 0 : 6);
    EXPECT_EQ(+Wizard(0).roll_0x155_341, killed ? 0 : 8);
    EXPECT_EQ(+Wizard(0).rollDelta_0x4_4, killed ? 0 : 18);
    EXPECT_EQ(+Wizard(0).pitchDelta_0x6_6, killed ? 0 : 20);
    EXPECT_EQ(+Wizard(0).entityIndex_0x0, killed ? 0u : 3u);
    EXPECT_EQ(+Wizard(1).speed_0xc_12, 5);
    EXPECT_EQ(+Wizard(1).rollDelta_0x4_4, 18);
  }

  // --rotate_player turns every wizard; --move_player moves the wizard of the 11th pass of the
  // step, counted over every slot: turn 6's slot 0 with two slots in play.
  CommandLineOptions.rotate_player = 1;
  CommandLineOptions.move_player = 1;
  std::vector<int> moved;
  for (int turn = 1; turn <= 7; ++turn) {
    for (int wizard : {kLocalWizard, kPeerWizard}) {
      ThingAt(wizard).array_0x4C_76.x = 0x100;
    }
    Turn();
    for (int wizard : {kLocalWizard, kPeerWizard}) {
      EXPECT_EQ(+ThingAt(wizard).word_0x1C_28, 2304);
      if (ThingAt(wizard).array_0x4C_76.x == 0x8C07) {
        EXPECT_EQ(+ThingAt(wizard).array_0x4C_76.y, 0xB427);
        moved.push_back(turn * 10 + wizard);
      }
    }
  }
  EXPECT_EQ(moved, std::vector<int>{60 + kLocalWizard});
  EXPECT_EQ(TurnRunState.movePlayerPasses, 14u);
}

// --- The roll manoeuvre -----------------------------------------------------------------------

struct ManoeuvreRow {
  int turn;
  uint8_t state;
  uint16_t angle, rate, viewRoll;
};

class ManoeuvreTest : public TurnTest {
 protected:
  ManoeuvreTest() {
    // A creature of every kind targets slot 1's wizard.
    for (uint8_t kind = 0; kind < kCreatureKindLists; ++kind) {
      Thing* creature = world_.Spawn(5, kind, static_cast<uint8_t>(kind * 8),
                                     {static_cast<uint16_t>(0x100 * (kind + 1)), 0x8000, 0});
      creatures_.push_back(creature);
    }
    RebuildPerTurnThingLists();
    TargetTheWizard();
    PointerState2D.x = 300;
  }
  void TargetTheWizard() {
    for (Thing* creature : creatures_) {
      creature->word_0x96_150 = kPeerWizard;
    }
  }
  // The kinds whose creatures still target the wizard.
  std::vector<int> Targeting() const {
    std::vector<int> kinds;
    for (Thing* creature : creatures_) {
      if (creature->word_0x96_150 == kPeerWizard) {
        kinds.push_back(creature->subtype_0x40_64);
      }
    }
    return kinds;
  }
  // Starts the roll of slot 1 and returns its (state, angle, rate, view roll) after each turn
  // until it ends or `turns` have passed; `beforeTurn` runs before each turn.
  std::vector<ManoeuvreRow> Roll(int turns, const std::function<void(int)>& beforeTurn = {}) {
    PlayerInput start{};
    start.PlayerAction_byte0 = 6;
    start.entityIndex_0x6E3E_byte5 = 0x80;
    Packet(1) = start;
    std::vector<ManoeuvreRow> rows;
    for (int turn = 1; turn <= turns; ++turn) {
      if (beforeTurn) {
        beforeTurn(turn);
      }
      Turn();
      rows.push_back({turn, Record(1).byte_0x846_2BDE, Record(1).word_0x848_2BDE,
                      Record(1).word_0x84A_2BDE, FollowedAngles(1).roll});
      EXPECT_EQ(+Wizard(1).rollDelta_0x4_4, 0);
      if (rows.back().state == 0) {
        break;
      }
    }
    return rows;
  }

  std::vector<Thing*> creatures_;
};

const std::vector<int> kKindsKeepingTargets = {1, 12, 13, 14, 15, 22, 23};

bool SameRow(const ManoeuvreRow& a, const ManoeuvreRow& b) {
  return a.turn == b.turn && a.state == b.state && a.angle == b.angle && a.rate == b.rate &&
         a.viewRoll == b.viewRoll;
}

TEST_F(ManoeuvreTest, RollsOnceRoundFromStateOneThroughSevenToTheEnd) {
  // Turn by turn from a roll of +300 and of -300: the state, the angle (from |roll| up by the
  // rate, eased), the rate and the followed view's roll (angle x direction, 11 bits; at the
  // end the wizard's roll again).
  struct Case {
    int16_t roll;
    std::vector<ManoeuvreRow> rows;  // the turns where something changes course, and the end
  };
  const Case cases[] = {
      {300,
       {{1, 2, 391, 68, 391},
        {2, 2, 459, 66, 459},
        {11, 2, 981, 48, 981},
        {12, 3, 1029, 46, 1029},
        {13, 3, 1075, 47, 1075},
        {31, 3, 2074, 65, 26},
        {35, 3, 2340, 68, 292},
        {36, 4, 2408, 34, 360},
        {37, 5, 2442, 16, 394},
        {38, 5, 2426, 19, 378},
        {42, 6, 2332, 15, 284},
        {43, 6, 2317, 11, 269},
        {44, 7, 2306, 5, 258},
        {47, 7, 2338, 21, 290},
        {48, 0, 2359, 13, 300}}},
      {-300,
       {{1, 2, 391, 68, 1657},
        {31, 3, 2074, 65, 2022},
        {36, 4, 2408, 34, 1688},
        {47, 7, 2338, 21, 1758},
        {48, 0, 2359, 13, 65236}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.roll);
    ScopedTurnState caseState;
    TargetTheWizard();
    Wizard(1).roll_0x155_341 = static_cast<uint16_t>(c.roll);
    std::vector<std::vector<int>> targeting;
    const std::vector<ManoeuvreRow> rows = Roll(60, [&](int turn) {
      if (turn == 2) {
        targeting.push_back(Targeting());  // after the start
        TargetTheWizard();
      }
    });
    ASSERT_EQ(rows.size(), 48u);
    EXPECT_EQ(+Record(1).byte_0x847_2BDE, c.roll < 0 ? 0xFF : 1);
    for (const ManoeuvreRow& expected : c.rows) {
      EXPECT_TRUE(SameRow(rows[expected.turn - 1], expected))
          << "turn " << expected.turn << ": state " << int{rows[expected.turn - 1].state}
          << " angle " << rows[expected.turn - 1].angle << " rate " << rows[expected.turn - 1].rate
          << " roll " << rows[expected.turn - 1].viewRoll;
    }
    targeting.push_back(Targeting());  // after the end
    EXPECT_EQ(targeting,
              (std::vector<std::vector<int>>{kKindsKeepingTargets, kKindsKeepingTargets}));
  }
}

TEST_F(ManoeuvreTest, ThePointerEndsItFromStateFourInASinglePlayerGameOnly) {
  struct Case {
    const char* name;
    bool multiplayer;
    int16_t pointerX;  // from turn 30 on (the roll starts at x 300, low byte 44)
    int turns;         // till the end
  };
  const Case cases[] = {
      {"moved by 17", false, 317, 36},
      {"moved by 16", false, 316, 48},
      {"moved by 17 below", false, 283, 36},
      {"the same low byte, 256 further", false, 556, 48},
      {"moved by 17 in a network game", true, 317, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTurnState caseState;
    TargetTheWizard();
    Wizard(1).roll_0x155_341 = 300;
    if (c.multiplayer) {
      GameModeFlags[0] |= 0x10;
    }
    std::vector<int> targetingAtEnd;
    const std::vector<ManoeuvreRow> rows = Roll(60, [&](int turn) {
      if (turn == 30) {
        PointerState2D.x = c.pointerX;
        TargetTheWizard();
      }
    });
    EXPECT_EQ(static_cast<int>(rows.size()), c.turns);
    EXPECT_EQ(rows.back().state, 0);
    EXPECT_EQ(Targeting(), kKindsKeepingTargets);
  }
}

TEST_F(ManoeuvreTest, PausedTheRollWaits) {
  Wizard(1).roll_0x155_341 = 300;
  Roll(3);
  const uint16_t angle = Record(1).word_0x848_2BDE;
  GameModeFlags[2] |= 0x01;
  Turn();
  Turn();
  EXPECT_EQ(+Record(1).word_0x848_2BDE, angle);
  EXPECT_EQ(+Record(1).byte_0x846_2BDE, 2);
}

}  // namespace
