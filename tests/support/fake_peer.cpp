/*
 * Stands in for a network peer that speaks length-prefixed frames over a TCP connection or a Unix
 * socket pair. Each socket it owns is non-blocking. Pump reads what is ready into recv_, whose
 * queued messages NextMessage, TakeArrived and WaitClosed drain under their own deadlines. Once a
 * read fails, closed_ stays set and later pumps return at once.
 */
#include "tests/support/fake_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <cerrno>

#include "engine/shell/core/program_clock.h"

FakePeer::FakePeer(OwnedSocket socket) : socket_(std::move(socket)) {
  if (socket_.valid()) {
    SetNonBlocking(socket_.get());
  }
}

FakePeer FakePeer::Connect(int32_t port, const std::string& address) {
  OwnedSocket socket = OpenTcpSocket();
  if (!socket.valid() || !ConnectIpv4(socket.get(), address, port)) {
    return FakePeer();
  }
  SetNoDelay(socket.get());
  return FakePeer(std::move(socket));
}

FakePeer FakePeer::ConnectFrom(const std::string& source, int32_t port,
                               const std::string& address) {
  OwnedSocket socket = OpenTcpSocket();
  sockaddr_in local{};
  // sin_port stays 0, so the system picks the local port while the address is `source`.
  local.sin_family = AF_INET;
  if (!socket.valid() || ::inet_pton(AF_INET, source.c_str(), &local.sin_addr) != 1 ||
      ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      !ConnectIpv4(socket.get(), address, port)) {
    return FakePeer();
  }
  SetNoDelay(socket.get());
  return FakePeer(std::move(socket));
}

// The first socket is the engine's end, made non-blocking here; the second becomes the peer. On
// failure both are empty.
std::pair<OwnedSocket, FakePeer> FakePeer::Pair() {
  int fds[2] = {kInvalidSocket, kInvalidSocket};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    return {};
  }
  OwnedSocket engineEnd(fds[0]);
  SetNonBlocking(engineEnd.get());
  return {std::move(engineEnd), FakePeer(OwnedSocket(fds[1]))};
}

bool FakePeer::Send(std::string_view message) { return SendFrame(socket_.get(), message); }

// Sends until every byte is out, waiting up to 50 ms for space whenever the socket is full. It
// gives up after 5 seconds in all or on any other error. MSG_NOSIGNAL makes a closed peer an error
// rather than a signal.
bool FakePeer::SendBytes(std::string_view bytes) {
  std::size_t sent = 0;
  const uint64_t deadline = ProgramMillis() + 5000;
  while (sent < bytes.size() && ProgramMillis() < deadline) {
    const ssize_t n = ::send(socket_.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && IsWouldBlock(errno)) {
      WaitWritable(socket_.get(), 50);
    } else {
      return false;
    }
  }
  return sent == bytes.size();
}

// Sends without waiting and stops at the first full buffer or error, returning the count sent so a
// test can fill the socket partway.
std::size_t FakePeer::SendWhatFits(std::string_view bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(socket_.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return sent;
}

bool FakePeer::Pump(int timeoutMs) {
  if (closed_) {
    return false;
  }
  // A timeout or a failed wait still counts as open; only a failed read marks the peer closed.
  if (WaitReadable(socket_.get(), timeoutMs) <= 0) {
    return true;
  }
  if (!TcpRecvBuf(recv_, socket_.get())) {
    closed_ = true;
    ExtractFrames(recv_);  // what came with the close still counts for the peer
    return false;
  }
  return true;
}

std::optional<std::string> FakePeer::NextMessage(int timeoutMs) {
  const uint64_t deadline = ProgramMillis() + static_cast<uint64_t>(timeoutMs);
  for (;;) {
    // Queued messages come back even after the close; only an empty queue ends on close or
    // deadline.
    if (!recv_.messages.empty()) {
      std::string message = std::move(recv_.messages.front());
      recv_.messages.pop_front();
      return message;
    }
    const uint64_t now = ProgramMillis();
    if (closed_ || now >= deadline) {
      return std::nullopt;
    }
    Pump(static_cast<int>(deadline - now));
  }
}

std::unique_ptr<UnpackedMessage> FakePeer::NextUnpacked(int timeoutMs) {
  const std::optional<std::string> message = NextMessage(timeoutMs);
  if (!message) {
    return nullptr;
  }
  auto unpacked = std::make_unique<UnpackedMessage>();
  Unpack(*message, *unpacked);
  return unpacked;
}

std::deque<std::string> FakePeer::TakeArrived() {
  Pump(0);
  std::deque<std::string> arrived;
  arrived.swap(recv_.messages);
  return arrived;
}

bool FakePeer::WaitClosed(int timeoutMs) {
  const uint64_t deadline = ProgramMillis() + static_cast<uint64_t>(timeoutMs);
  while (!closed_) {
    const uint64_t now = ProgramMillis();
    if (now >= deadline) {
      return false;
    }
    Pump(static_cast<int>(deadline - now));
    // Messages that arrive while waiting are dropped.
    recv_.messages.clear();
  }
  return true;
}

// The length goes first as four big-endian bytes: a 5-byte message gets 00 00 00 05.
std::string FrameOf(std::string_view message) {
  const auto length = static_cast<uint32_t>(message.size());
  const char prefix[4] = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                          static_cast<char>(length >> 8), static_cast<char>(length)};
  return std::string(prefix, 4).append(message);
}

OwnedSocket ListenOnLoopback(int32_t port) {
  OwnedSocket socket = OpenTcpSocket();
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (!socket.valid() ||
      ::bind(socket.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(socket.get(), 16) != 0) {
    return OwnedSocket();
  }
  return socket;
}

// Port 0 lets the system pick a free loopback port; the socket closes on return, and -1 means
// listening failed.
int32_t FreeTcpPort() {
  const OwnedSocket socket = ListenOnLoopback(0);
  return socket.valid() ? BoundPort(socket.get()) : -1;
}
