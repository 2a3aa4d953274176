// A framed round trip over a loopback TCP connection (SendFrame, TcpRecvBuf, Unpack each
// way) against a raw send/recv ping-pong of the same bytes.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <memory>
#include <string>

#include "engine/net/framing.h"
#include "engine/net/socket_io.h"
#include "engine/net/wire_format.h"

namespace {

// Two connected ends on 127.0.0.1, both non-blocking with TCP_NODELAY.
struct LoopbackPair {
  LoopbackPair() {
    OwnedSocket listener = OpenTcpSocket();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener.get(), 1);
    a = OpenTcpSocket();
    ConnectIpv4(a.get(), "127.0.0.1", BoundPort(listener.get()));
    b.reset(::accept(listener.get(), nullptr, nullptr));
    for (Socket s : {a.get(), b.get()}) {
      SetNoDelay(s);
      SetNonBlocking(s);
    }
  }
  OwnedSocket a;
  OwnedSocket b;
};

void ReceiveOne(RecvState& recv, Socket socket, UnpackedMessage& out) {
  while (recv.messages.empty()) {
    if (!TcpRecvBuf(recv, socket)) {
      return;
    }
    if (recv.messages.empty()) {
      WaitReadable(socket, 1000);
    }
  }
  Unpack(recv.messages.front(), out);
  recv.messages.pop_front();
}

void BM_FramedRoundTrip(benchmark::State& state) {
  LoopbackPair link;
  const std::string payload(static_cast<std::size_t>(state.range(0)) - kMessageHeaderSize, 'r');
  const std::string message = PackTransportMessage(MESS_DIRECT_SEND, 1, 4000, payload.data(),
                                                   static_cast<uint32_t>(payload.size()));
  auto record = std::make_unique<UnpackedMessage>();
  RecvState atA;
  RecvState atB;
  for (auto _ : state) {
    SendFrame(link.a.get(), message);
    ReceiveOne(atB, link.b.get(), *record);
    SendFrame(link.b.get(), message);
    ReceiveOne(atA, link.a.get(), *record);
    benchmark::DoNotOptimize(record->type);
  }
}
BENCHMARK(BM_FramedRoundTrip)->Arg(80)->Arg(16992);

bool SendAll(Socket socket, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(socket, data, size, MSG_NOSIGNAL);
    if (n <= 0) {
      if (n < 0 && IsWouldBlock(errno)) {
        WaitWritable(socket, 1000);
        continue;
      }
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void ReceiveAll(Socket socket, char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::recv(socket, data, size, 0);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && IsWouldBlock(errno)) {
      WaitReadable(socket, 1000);
    } else {
      return;
    }
  }
}

// The reference: the same bytes (with the 4-byte length) sent and received raw.
void BM_RawRoundTrip(benchmark::State& state) {
  LoopbackPair link;
  const std::size_t size = static_cast<std::size_t>(state.range(0)) + 4;
  std::string out(size, 'r');
  std::string in(size, '\0');
  for (auto _ : state) {
    SendAll(link.a.get(), out.data(), size);
    ReceiveAll(link.b.get(), in.data(), size);
    SendAll(link.b.get(), out.data(), size);
    ReceiveAll(link.a.get(), in.data(), size);
    benchmark::DoNotOptimize(in[0]);
  }
}
BENCHMARK(BM_RawRoundTrip)->Arg(80)->Arg(16992);

}  // namespace
