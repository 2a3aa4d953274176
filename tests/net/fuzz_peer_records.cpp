// Bytes from peers as the network game level takes them: the holder's lobby array, a leaving
// holder's survivor list and the slots, through NetworkGetState and HandlePlayerLeft. The
// colours stay within 0..7 and a started level is never below 50.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/net/message_log.h"
#include "engine/net/net.h"
#include "engine/net/roster.h"
#include "engine/shell/core/shell_globals.h"
#include "tests/support/scripted_netbios.h"

namespace {

constexpr std::size_t kLobbyBytes = 8 * sizeof(LobbyRecord);

void Check(bool ok) {
  if (!ok) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool setUp = [] {
    SetNetworkLogName("/dev/null");
    return true;
  }();
  (void)setUp;
  if (size < 4) {
    return 0;
  }
  ScriptedNetbios net;
  CommandLineOptions.network_debug = data[0] & 1;
  NodeNamePrefix = "GLOA21";
  const int own = data[1] & 7;
  const int holder = data[2] & 7;
  const int leaving = static_cast<int8_t>(data[3]) % 9;
  data += 4;
  size -= 4;
  NetSlotTable.ownSlot = static_cast<int16_t>(own);
  NetSlotTable.tokenHolder = static_cast<int16_t>(holder);
  NetSlotTable.joined = 1;
  net.lobby.LobbySlot = static_cast<int16_t>(own);
  net.listenAnswers = true;
  // Nothing more from a peer: its session ends, so no wait outlives the input.
  net.script = [&net](NCB* ncb) {
    if (ncb->command == kNcbReceive && net.incoming[net.SlotOf(ncb)].empty()) {
      CompleteNcb(ncb, kNrcSessionClosed);
      return true;
    }
    return false;
  };
  for (int slot = 0; slot < 8; ++slot) {
    if (slot != own) {
      net.Connect(slot);
    }
  }
  // The holder's array, then the survivor list, arrive on the holder's session; a holder
  // that is this node receives each peer's record instead.
  std::vector<uint8_t> lobby(kLobbyBytes, 0);
  std::memcpy(lobby.data(), data, size < kLobbyBytes ? size : kLobbyBytes);
  const std::size_t used = size < kLobbyBytes ? size : kLobbyBytes;
  std::vector<uint8_t> survivors(8, 0);
  if (size > used) {
    std::memcpy(survivors.data(), data + used, size - used < 8 ? size - used : 8);
  }
  if (own == holder) {
    for (int slot = 0; slot < 8; ++slot) {
      net.incoming[slot].push_back(
          {std::vector<uint8_t>(lobby.begin() + slot * sizeof(LobbyRecord),
                                lobby.begin() + (slot + 1) * sizeof(LobbyRecord)),
           0});
    }
  } else {
    net.incoming[holder].push_back({lobby, 0});
    net.incoming[holder].push_back({survivors, 0});
  }
  std::memcpy(net.lobby.records, lobby.data(), kLobbyBytes);
  for (int round = 0; round < 2; ++round) {
    UpdateSlotStates();
    const uint8_t result = NetworkGetState();
    for (const LobbyRecord& record : net.lobby.records) {
      for (uint8_t colour : record.colours) {
        Check(colour < 8);
      }
    }
    for (uint8_t colour : net.lobby.LobbyColourTable) {
      Check(colour < 8);
    }
    Check(net.lobby.LobbyColour < 8);
    if (net.lobby.FrontEndDone) {
      Check(CurrentLevelNumber >= 50);
    }
    Check(result <= 1);
    if (result) {
      break;
    }
  }
  if (leaving >= 0 && NetSlotTable.joined) {
    HandlePlayerLeft(leaving);
    Check(NetSlotTable.tokenHolder >= 0 && NetSlotTable.tokenHolder < 8);
  }
  return 0;
}
