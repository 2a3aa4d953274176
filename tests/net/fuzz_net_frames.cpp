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
  // The same bytes as a connection still waiting to be classified sees them: its first
  // message only, the rest left for the new owner.
  RecvState waiting;
  bool framed = true;
  bool waitingFramed = true;
  // Feed in two pieces so that frames split across reads are exercised too.
  const std::size_t half = size / 2;
  for (const auto& [from, count] :
       {std::pair<std::size_t, std::size_t>{0, half}, {half, size - half}}) {
    state.bytes.append(reinterpret_cast<const char*>(data) + from, count);
    framed = framed && ExtractFrames(state);
    waiting.bytes.append(reinterpret_cast<const char*>(data) + from, count);
    waitingFramed = waitingFramed && ExtractFrames(waiting, 1);
    if (waiting.messages.size() > 1) {
      __builtin_trap();
    }
  }
  // Every broken length is found either way, and the owner frames the rest to the same end.
  if (framed != waitingFramed) {
    __builtin_trap();
  }
  if (framed && (!ExtractFrames(waiting) || waiting.messages != state.messages ||
                 waiting.bytes != state.bytes)) {
    __builtin_trap();
  }
  for (const std::string& framed : state.messages) {
    Unpack(framed, *message);
    LogNetMessage(kDataRxTag, "127.0.0.1", 1, *message);
  }
  return 0;
}
