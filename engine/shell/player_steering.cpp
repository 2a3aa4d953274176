// A slot's steering of the turn: the packet's roll and pitch into its WizardRecord, the view
// record that follows the wizard, and the roll manoeuvre that command 6 starts, which rolls
// the view once round and back with easing rates until it ends by itself or by the pointer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/shell/turn_input.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"

namespace {

constexpr uint16_t kRotatedHeading = 2304;
constexpr uint16_t kMovedPlayerX = 0x8C07;
constexpr uint16_t kMovedPlayerY = 0xB427;
constexpr uint32_t kMovePlayerPass = 10;
constexpr uint16_t kViewRecords = 33;

// The members the steering reads as signed 16-bit values; results are stored modulo 2^16.
int16_t Signed(uint16_t value) { return static_cast<int16_t>(value); }

// The difference between the packet's steering byte (signed) and the view's angle, a quarter
// of it per turn.
uint16_t SteeringDelta(uint8_t packetValue, uint16_t current) {
  return static_cast<uint16_t>((2 * static_cast<int8_t>(packetValue) - Signed(current)) / 4);
}

// mend: the index of the view record that follows the wizard comes from a record that peers,
// saves and recordings fill; past the 33 view records it names none and nothing is written.
ViewRecord* FollowedView(PlayerRecord& record) {
  const uint16_t index = record.word_0x010_2BDE_11246;
  return index < kViewRecords ? &record.struct_0x1d1_2BDE_11695[index] : nullptr;
}

// --- The roll manoeuvre ---------------------------------------------------------------------

constexpr uint8_t kManoeuvreStart = 1;
constexpr uint8_t kManoeuvreEnd = 8;
constexpr uint16_t kManoeuvreStartRate = 91;
constexpr int kMinimumRate = 11;
constexpr int kMaximumRate = 68;
constexpr int kPointerTolerance = 16;

// A state's rate step, the angle that ends it and the way the angle turns.
struct ManoeuvreStage {
  int rateStep;
  int target;
  int direction;
};

ManoeuvreStage StageOf(uint8_t state, int absoluteRoll) {
  switch (state) {
    case 1:
    case 2:
      return {-2, 1024, +1};
    case 3:
      return {+1, absoluteRoll + 2048, +1};
    case 4:
      return {-2, absoluteRoll + 2116, +1};
    case 5:
      return {+3, absoluteRoll + 2048, -1};
    case 6:
      return {-4, absoluteRoll + 2013, -1};
    case 7:
      return {+5, absoluteRoll + 2048, +1};
    default:
      return {0, 0, 0};
  }
}

bool StageReached(int angle, const ManoeuvreStage& stage) {
  return stage.direction > 0 ? angle >= stage.target : angle <= stage.target;
}

uint8_t PointerLowByte() { return static_cast<uint8_t>(PointerState2D.x); }

// The creatures of most kinds that target the player's wizard let it go.
void ClearCreatureTargets(const PlayerRecord& record) {
  const uint16_t wizard = record.playerIndex_0x00a_2BE4_11240;
  for (int kind = 0; kind < kCreatureKindLists; ++kind) {
    if (kind == 1 || (kind >= 12 && kind <= 15) || kind == 22 || kind == 23) {
      continue;
    }
    ForEachInList(CreatureKindLists[kind], [wizard](Thing* creature) {
      if (creature->word_0x96_150 == wizard) {
        creature->word_0x96_150 = 0;
      }
    });
  }
}

// From the fourth state on a pointer moved by more than 16 since the last look ends the
// manoeuvre; each look keeps the pointer's byte for the next.
bool PointerEndsManoeuvre() {
  const int moved = std::abs(PointerLowByte() - TurnRunState.keptPointerByte);
  TurnRunState.keptPointerByte = PointerLowByte();
  // kept: one kept byte for all slots; in a single-player game a roll ended this way is not
  // in the packets, so a replay rolls on (the seed check reports it).
  // mend: each machine reads its own pointer for every slot, so in a network game an end by
  // the pointer (which frees the creatures' targets) split the machines; there it ends none.
  return moved > kPointerTolerance && !MultiplayerGame();
}

}  // namespace

void ApplyPacketSteering(SlotTurn& turn) {
  const PlayerInput& packet = turn.packet;
  WizardRecord& wizard = turn.wizardRecord;
  wizard.rollDelta_0x4_4 = SteeringDelta(packet.roll, wizard.roll_0x155_341);
  wizard.pitchDelta_0x6_6 = SteeringDelta(packet.pitch, wizard.pitch_0x157_343);
  wizard.entityIndex_0x0 = packet.entityIndex_0x6E3E_byte5;
  wizard.nextEntity_0x18_24 = packet.nextEntity_0x6E3E_word6;
  wizard.entityIndex2_0x1A_26 = packet.entityIndex2_0x6E3E_word8;
  const CommandLineOptionSet& options = CommandLineOptions;
  if (options.kill_move_and_rotation && IsLocalRecord(turn.record) && options.play_file.empty()) {
    wizard.entityIndex_0x0 = 0;
    wizard.speed_0xc_12 = 0;
    wizard.pitchDelta_0x6_6 = 0;
    wizard.rollDelta_0x4_4 = 0;
    wizard.fov_0x22_34 = 0;
    wizard.roll_0x155_341 = 0;
  }
  if (options.rotate_player) {
    turn.wizard->word_0x1C_28 = kRotatedHeading;
  }
  if (options.move_player) {
    // kept: one count over every slot's pass, so the slot moved depends on the player count.
    if (TurnRunState.movePlayerPasses == kMovePlayerPass) {
      turn.wizard->array_0x4C_76.x = kMovedPlayerX;
      turn.wizard->array_0x4C_76.y = kMovedPlayerY;
    }
    ++TurnRunState.movePlayerPasses;
  }
}

void UpdateFollowView(SlotTurn& turn) {
  ViewRecord* view = FollowedView(turn.record);
  if (view == nullptr) {
    return;
  }
  // The command may have given the slot a new wizard thing.
  const Thing& wizard = ThingAtIndex(turn.record.playerIndex_0x00a_2BE4_11240);
  const WizardRecord& steering = turn.wizardRecord;
  const int16_t shake = Signed(steering.moveBoost_0x1E_30);
  view->axis_2BDE_11695 = wizard.array_0x4C_76;
  ViewAngles& angles = view->rotation__2BDE_11701;
  angles.yaw = static_cast<uint16_t>(wizard.word_0x1C_28 + steering.nextEntity_0x18_24);
  angles.pitch = static_cast<uint16_t>((shake / 16) * LevelTurnState[0] - shake / 8 +
                                       Signed(steering.pitch_0x157_343) / 2 +
                                       Signed(steering.entityIndex2_0x1A_26));
  angles.roll = steering.roll_0x155_341;
  angles.fov = turn.record.struct_0x1d1_2BDE_11695[0].rotation__2BDE_11701.fov;
}

void ApplySteeringInput(PlayerRecord& record) {
  if (GamePaused()) {
    return;
  }
  WizardRecord& wizard = record.dword_0x3E6_2BE4_12228;
  uint8_t state = record.byte_0x846_2BDE;
  const int absoluteRoll = std::abs(static_cast<int>(Signed(wizard.roll_0x155_341)));
  const ManoeuvreStage stage = StageOf(state, absoluteRoll);
  if (state == kManoeuvreStart) {
    record.byte_0x847_2BDE = Signed(wizard.roll_0x155_341) < 0 ? 0xFF : 1;
    record.word_0x84A_2BDE = kManoeuvreStartRate;
    record.word_0x848_2BDE = static_cast<uint16_t>(absoluteRoll);
    state = 2;
    TurnRunState.keptPointerByte = PointerLowByte();
    ClearCreatureTargets(record);
  }
  // The packed record's angle and rate, worked on in copies.
  uint16_t angle =
      static_cast<uint16_t>(record.word_0x848_2BDE + record.word_0x84A_2BDE * stage.direction);
  uint16_t rate = record.word_0x84A_2BDE;
  if (stage.rateStep != 0) {
    rate = static_cast<uint16_t>(std::clamp(rate + stage.rateStep, kMinimumRate, kMaximumRate));
  }
  if (StageReached(angle, stage)) {
    ++state;
    if (state > 3) {
      rate = static_cast<uint16_t>(static_cast<int16_t>(rate) >> 1);
    }
  }
  record.word_0x848_2BDE = angle;
  record.word_0x84A_2BDE = rate;
  if (state >= 4 && PointerEndsManoeuvre()) {
    state = kManoeuvreEnd;
  }
  wizard.rollDelta_0x4_4 = 0;
  if (state == kManoeuvreEnd) {
    ClearCreatureTargets(record);
    state = 0;
  } else if (ViewRecord* view = FollowedView(record)) {
    view->rotation__2BDE_11701.roll =
        static_cast<uint16_t>((angle * static_cast<int8_t>(record.byte_0x847_2BDE)) & 0x7FF);
  }
  record.byte_0x846_2BDE = state;
}
