// Frames from a control server, through Unpack to the control client, with a CALL, an ADD
// NAME and a LISTEN waiting; connects are stubbed, so nothing is dialled. The roster read
// stays within eight entries with its fields ended.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "engine/net/control_client.h"
#include "engine/net/framing.h"
#include "engine/net/message_log.h"
#include "engine/net/net.h"
#include "engine/net/netbios_dispatch.h"
#include "engine/net/outgoing_connect.h"
#include "engine/net/roster.h"
#include "engine/net/session.h"
#include "engine/net/transport.h"
#include "engine/net/wire_format.h"

namespace {

// Installed through SetConnectStartForTests, so every connect the client starts after a CALL
// accept fails at once with err set, whatever address and port the fuzzed payload names; nothing
// is ever dialled.
ConnectStart Refused(Socket, const std::string&, int64_t, int& err) {
  err = 111;  // ECONNREFUSED
  return ConnectStart::kFailed;
}

// Zeroes the whole NCB first, so every member but the command stays zero, then pads the first 15
// bytes of name and callname with spaces. The given strings are copied over the padding for strlen
// bytes, so callers pass at most 15 characters; an empty callname leaves that field all spaces.
void Named(NCB& ncb, uint8_t command, const char* name, const char* callname) {
  std::memset(&ncb, 0, sizeof ncb);
  ncb.command = command;
  std::memset(ncb.name, ' ', 15);
  std::memset(ncb.callname, ' ', 15);
  std::memcpy(ncb.name, name, std::strlen(name));
  std::memcpy(ncb.callname, callname, std::strlen(callname));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Runs once per process: the log goes to /dev/null but stays enabled, so the client's logging
  // code runs on every input too.
  static const bool setUp = [] {
    SetNetworkLogName("/dev/null");
    NetLogEnabled = true;
    SetConnectStartForTests(Refused);
    InstallTransportForTests(std::make_unique<NetworkClass>(false, true, "127.0.0.1", 0, 1));
    return true;
  }();
  (void)setUp;
  // Allocated once and reused for every frame of every input.
  static const auto message = std::make_unique<UnpackedMessage>();
  static NCB call, add, listen;
  // With the dispatcher and the index reset, each input meets the same three commands waiting
  // under the same indexes, so a frame that hits one index in one run hits the same command in
  // every run.
  net_testing::ResetDispatcher();
  net_testing::SetCommandIndex(0);
  Named(call, kNcbCall, "GLOA211", "GLOA210");
  Named(add, kNcbAddName, "GLOA211", "");
  Named(listen, kNcbListen, "GLOA211", "GLOA212");
  CallNetbios(&call);    // index 1
  CallNetbios(&add);     // index 2
  CallNetbios(&listen);  // index 3
  RecvState state;
  // Only complete frames reach the client; a partial frame left at the end is dropped with this
  // state.
  state.bytes.assign(reinterpret_cast<const char*>(data), size);
  ExtractFrames(state);
  for (const std::string& frame : state.messages) {
    Unpack(frame, *message);
    HandleClient(*ActiveTransport(), *message);
    const auto roster = CopyRoster();
    if (roster.size() > 8) {
      __builtin_trap();
    }
    for (const RosterEntry& e : roster) {
      if (e.name[15] != '\0' || e.address[63] != '\0') {
        __builtin_trap();
      }
    }
  }
  // Undoes whatever the frames left behind (sessions, armed listens, pending commands, the
  // roster), so the next input starts from the same state.
  CloseAllSessions();
  ClearArmedListens();
  ClearPendingCommands();
  InstallRoster({});
  return 0;
}
