// Lobby records from peers as the lobby's frames take them: the level byte, the colours and
// the presence of every other slot, with the lobby's buttons pressed in between. The lobby
// draws and asks within its tables whatever the peers send.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/net/message_log.h"
#include "engine/net/net.h"
#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/menus/lobby.h"
#include "engine/ui/menus/menus.h"
#include "tests/support/process_hooks.h"
#include "tests/support/scripted_netbios.h"

namespace {

constexpr std::size_t kLobbyBytes = 8 * sizeof(LobbyRecord);
constexpr uint32_t kActions[] = {kActionLobbyPreviousColour, kActionLobbyNextColour,
                                 kActionLobbyLeave,          kActionLobbyPreviousLevel,
                                 kActionLobbyNextLevel,      kActionLobbyStart};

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
  if (size < 2) {
    return 0;
  }
  static std::vector<uint8_t> screen(640 * 480);
  ScreenBuffer = screen.data();
  ScreenWidth = 640;
  ScreenHeight = 480;
  ScopedProcessHooks process;
  ScopedHook<uint32_t()> time(MenuHooks.menuTime, [] { return 0u; });
  ScriptedNetbios net;
  const int own = data[0] & 7;
  const int holder = data[1] & 7;
  data += 2;
  size -= 2;
  NetSlotTable.ownSlot = static_cast<int16_t>(own);
  NetSlotTable.tokenHolder = static_cast<int16_t>(holder);
  NetSlotTable.joined = 1;
  net.lobby.LobbySlot = static_cast<int16_t>(own);
  net.lobby.records[own].value = 50;
  PortraitState = kPortraitReset;
  // Each frame the peers' records come from the next bytes; the own record stays.
  ScopedHook<void(uint8_t*, uint32_t)> exchange(
      NetSessionOverrides.exchangePlayerPackets, [&](uint8_t* records, uint32_t) {
        LobbyRecord ownRecord;
        std::memcpy(&ownRecord, records + own * sizeof(LobbyRecord), sizeof ownRecord);
        const std::size_t n = size < kLobbyBytes ? size : kLobbyBytes;
        std::memcpy(records, data, n);
        std::memcpy(records + own * sizeof(LobbyRecord), &ownRecord, sizeof ownRecord);
        data += n;
        size -= n;
      });
  for (int frame = 0; frame < 8 && size > 0; ++frame) {
    const uint8_t action = data[0];
    ++data;
    --size;
    if (LobbyFrame()) {
      break;
    }
    RunLobbyAction(kActions[action % std::size(kActions)]);
    Check(net.lobby.LobbyColour < 8);
  }
  ScreenBuffer = nullptr;
  return 0;
}
