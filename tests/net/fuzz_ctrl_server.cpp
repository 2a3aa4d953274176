// Frames from a control client, through Unpack to the control server: whatever they say,
// the registry, the listen table and the roster stay within their caps.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/net/control_server.h"
#include "engine/net/framing.h"
#include "engine/net/message_log.h"
#include "engine/net/transport.h"
#include "engine/net/wire_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static NetworkClass* server = [] {
    SetNetworkLogName("/dev/null");
    NetLogEnabled = true;
    return new NetworkClass(true, false, "127.0.0.1", 0, 0);
  }();
  static const auto message = std::make_unique<UnpackedMessage>();
  if (size == 0) {
    return 0;
  }
  ResetControlServer();
  server->hostNameRegistered = false;
  // The first byte picks the sender: loopback or another machine, the host's port or not.
  const uint8_t who = data[0];
  const std::string address = (who & 1) != 0 ? "127.0.0.1" : "192.0.2.7";
  RecvState state;
  state.bytes.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  ExtractFrames(state);
  for (const std::string& frame : state.messages) {
    Unpack(frame, *message);
    const int32_t port = (who & 2) != 0 ? server->dataPort : message->senderDataPort;
    HandleServerMessage(*server, *message, address, port, kInvalidSocket);
    if (ServerNameRegistry().entries().size() > kMaxRegistrations ||
        ServerListens().rows().size() > kMaxServerListens ||
        CopyRoster().size() > kMaxRosterEntries) {
      __builtin_trap();
    }
  }
  return 0;
}
