#pragma once
// The far end of a network connection, played by a test: it sends frames (well-formed or
// not) and reads back what the engine framed, with every wait bounded.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/net/framing.h"
#include "engine/net/socket_io.h"
#include "engine/net/wire_format.h"

class FakePeer {
 public:
  FakePeer() = default;
  explicit FakePeer(OwnedSocket socket);

  // A TCP connection to address:port (invalid when refused).
  static FakePeer Connect(int32_t port, const std::string& address = "127.0.0.1");
  // The same from a chosen local loopback address (127.0.0.2 plays another machine).
  static FakePeer ConnectFrom(const std::string& source, int32_t port,
                              const std::string& address = "127.0.0.1");
  // A connected pair: the engine's end (non-blocking) and the peer.
  static std::pair<OwnedSocket, FakePeer> Pair();

  bool valid() const { return socket_.valid(); }
  Socket fd() const { return socket_.get(); }
  // The engine's end was seen closed (by a read that found the end of the stream).
  bool closed() const { return closed_; }

  bool Send(std::string_view message);     // one frame
  bool SendBytes(std::string_view bytes);  // raw bytes, no framing
  // Raw bytes until the connection would block: how many it took (a flood that does not
  // wait for the engine to read).
  std::size_t SendWhatFits(std::string_view bytes);
  // The next frame the engine sent, within timeoutMs; none on time-out or close.
  std::optional<std::string> NextMessage(int timeoutMs = 2000);
  // The same, unpacked (on the heap: the record is 61 KB).
  std::unique_ptr<UnpackedMessage> NextUnpacked(int timeoutMs = 2000);
  // Every whole frame that has arrived by now, without waiting.
  std::deque<std::string> TakeArrived();
  // Discards what arrives until the engine closes its end; false on time-out.
  bool WaitClosed(int timeoutMs = 2000);
  void Close() { socket_.reset(); }

 private:
  // Reads what is there; false once the engine's end is closed.
  bool Pump(int timeoutMs);

  OwnedSocket socket_;
  RecvState recv_;
  bool closed_ = false;
};

// One frame as it goes on the wire (the big-endian length, then the message), for tests
// that put frames and broken bytes together in one send.
std::string FrameOf(std::string_view message);

// A listening socket on 127.0.0.1 at port (0: a port the system picks); invalid on failure.
OwnedSocket ListenOnLoopback(int32_t port);
// A port that was free a moment ago: a loopback listener on port 0, read back, released.
int32_t FreeTcpPort();
