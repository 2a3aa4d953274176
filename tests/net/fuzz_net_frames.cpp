// Bytes from a peer, through the framer, Unpack and the message log line.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/net/framing.h"
#include "engine/net/message_log.h"
#include "engine/net/wire_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool setUp = [] {
    SetNetworkLogName("/dev/null");
    NetLogEnabled = true;
    return true;
  }();
  (void)setUp;
  static const auto message = std::make_unique<UnpackedMessage>();
  RecvState state;
  // Feed in two pieces so that frames split across reads are exercised too.
  const std::size_t half = size / 2;
  for (const auto& [from, count] : {std::pair<std::size_t, std::size_t>{0, half}, {half, size - half}}) {
    state.bytes.append(reinterpret_cast<const char*>(data) + from, count);
    if (!ExtractFrames(state)) break;
  }
  for (const std::string& framed : state.messages) {
    Unpack(framed, *message);
    LogNetMessage(kDataRxTag, "127.0.0.1", 1, *message);
  }
  return 0;
}
