// PostPlayerCommand: which command may take the packet's place, where its argument goes and
// which commands the player's state refuses.
#include "engine/ui/ingame/command_posting.h"

#include <cstring>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/ui/ui.h"

namespace {

constexpr uint8_t kCheatsAllowed = 0x80;  // GameModeFlags byte 1
constexpr uint8_t kLevelWonFlag = 0x02;   // LevelStateFlags
constexpr uint8_t kRestartFlag = 0x04;
constexpr uint8_t kRespawnState = 3;

bool CheatsAllowed() {
  if (GameModeFlags[1] & kCheatsAllowed) {
    return true;
  }
  const char* name = LocalPlayerRecord().WizardName_0x39f_2BFA_12157;
  return std::strncmp(name, kCheatNameWord, sizeof kCheatNameWord - 1) == 0;
}

// Give-up is only for a dead wizard waiting to be born again.
bool WizardAwaitsRespawn() {
  const Thing& wizard = ThingAtIndex(LocalPlayerRecord().playerIndex_0x00a_2BE4_11240);
  return wizard.dword_0x8 < 0 && wizard.byte_0x45_69 == kRespawnState;
}

uint8_t LocalLevelFlags() { return LocalPlayerRecord().dw_w_b_0_2BDE_11230.byte[2]; }

}  // namespace

PlayerInput& LocalPlayerPacket() { return D41A0_0.playerInputs_0x6E3E[LocalPlayerSlot()]; }

void PostPlayerCommand(int16_t code, uint8_t arg) {
  PlayerInput& packet = LocalPlayerPacket();
  const auto command = static_cast<uint8_t>(code);
  const bool free = packet.PlayerAction_byte0 == 0 || packet.PlayerAction_byte0 == command;
  switch (code) {
    case 0:
    case 1:
    case 2:
    case 26:
      // kept: these take the packet whatever it holds, and leave its argument as it was.
      packet.PlayerAction_byte0 = command;
      return;
    case 3:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
      return;
    case 39:
      packet.PlayerAction_byte0 = command;
      packet.str_0x6E3E_byte1 = arg;
      return;
    default:
      break;
  }
  if (!free) {
    return;
  }
  switch (code) {
    case 4:
      packet.PlayerAction_byte0 = command;
      packet.str_0x6E3E_byte1 |= arg;
      return;
    case 5:
    case 6:
      // The button bits of one frame add up.
      packet.PlayerAction_byte0 = command;
      packet.entityIndex_0x6E3E_byte5 |= arg;
      return;
    case 12:
    case 13:
    case 14:
    case 16:
    case 18:
    case 19:
    case 29:
    case 42:
    case 44:
      packet.PlayerAction_byte0 = command;
      return;
    case 15:
      if (WizardAwaitsRespawn()) {
        packet.PlayerAction_byte0 = command;
      }
      return;
    case 27:
    case 28:
      if (LocalLevelFlags() & (code == 27 ? kLevelWonFlag : kRestartFlag)) {
        packet.PlayerAction_byte0 = command;
      }
      return;
    case 30:
      if (!CheatsAllowed()) {
        return;
      }
      break;
    default:
      break;
  }
  packet.PlayerAction_byte0 = command;
  packet.str_0x6E3E_byte1 = arg;
}

void WriteHandSpellCommand(uint8_t command, uint8_t spellKind, uint8_t level) {
  PlayerInput& packet = LocalPlayerPacket();
  packet.PlayerAction_byte0 = command;
  packet.str_0x6E3E_byte1 = spellKind;
  packet.str_0x6E3E_byte2 = level;
}
