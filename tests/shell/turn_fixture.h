#pragma once
// The turn input's test fixture: a ThingWorld with two wizards (slot 0, the local player, on
// thing 1 with its castle on thing 3; slot 1 on thing 2) in a single-player game, sound
// requests heard, the unbuilt services faked, and every global a turn changes put back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/game_sound.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/shell_services.h"
#include "tests/support/thing_world.h"
#include "tests/support/turn_level.h"

inline constexpr int kLocalWizard = 1;
inline constexpr int kPeerWizard = 2;
inline constexpr int kCastle = 3;
inline constexpr int16_t kChoiceSound = 14;

class TurnTest : public ::testing::Test {
 protected:
  TurnTest() {
    PlacePlayers(world_, 2, true);
    CurrentLevelNumber = 3;
    FrontEndData.digitalSound = 1;
    FrontEndData.soundOn = 1;
    std::fill(std::begin(SoundRequests), std::end(SoundRequests), SoundRequest{});
  }

  static PlayerRecord& Record(int slot) { return D41A0_0.array_0x2BDE[slot]; }
  static PlayerInput& Packet(int slot) { return D41A0_0.playerInputs_0x6E3E[slot]; }
  static WizardRecord& Wizard(int slot) { return Record(slot).dword_0x3E6_2BE4_12228; }
  // The slot's wizard was made again: its rebirth's hit immunity and full life.
  static bool Reborn(int slot) {
    const Thing& wizard = ThingAt(Record(slot).playerIndex_0x00a_2BE4_11240);
    return Wizard(slot).word_0x159_345 == 100 && wizard.dword_0x8 == wizard.dword_0x4 &&
           wizard.dword_0x4 == 10000;
  }
  static SpellBook& Book(int slot) { return Wizard(slot).str_611; }
  static uint8_t& StateFlags(int slot) { return Record(slot).dw_w_b_0_2BDE_11230.byte[2]; }
  static bool ChoiceSoundHeard() { return SoundRequests[kChoiceSound].kind != 0; }

  // One turn with `packet` in `slot`'s packet; the calls of the fakes during it.
  std::vector<std::string> Turn(int slot, PlayerInput packet) {
    Packet(slot) = packet;
    return Turn();
  }
  std::vector<std::string> Turn() {
    fakes_.ClearCalls();
    ProcessPlayerInputs();
    return fakes_.Calls();
  }

  ScopedTurnState state_;
  ThingWorld world_;
  TurnFakes fakes_;
};

// A packet with command `code` and its two data bytes.
inline PlayerInput Command(uint8_t code, uint8_t b1 = 0, uint8_t b2 = 0) {
  PlayerInput packet{};
  packet.PlayerAction_byte0 = code;
  packet.str_0x6E3E_byte1 = b1;
  packet.str_0x6E3E_byte2 = b2;
  return packet;
}

using Calls = std::vector<std::string>;
