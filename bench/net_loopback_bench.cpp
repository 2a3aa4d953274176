// A framed round trip over a loopback TCP connection (SendFrame, TcpRecvBuf, Unpack each
// way) against a raw send/recv ping-pong of the same bytes: each alone, and both in turns
// with their ratio (the goal is at most 1.3).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <memory>
#include <string>

#include "bench/paired_ratio.h"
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

// One framed message of a given size there and back.
class FramedRoundTrip {
 public:
  explicit FramedRoundTrip(std::size_t size)
      : payload_(size - kMessageHeaderSize, 'r'),
        message_(PackTransportMessage(MESS_DIRECT_SEND, 1, 4000, payload_.data(),
                                      static_cast<uint32_t>(payload_.size()))),
        record_(std::make_unique<UnpackedMessage>()) {}

  void operator()() {
    SendFrame(link_.a.get(), message_);
    ReceiveOne(atB_, link_.b.get(), *record_);
    SendFrame(link_.b.get(), message_);
    ReceiveOne(atA_, link_.a.get(), *record_);
    benchmark::DoNotOptimize(record_->type);
  }

 private:
  LoopbackPair link_;
  std::string payload_;
  std::string message_;
  std::unique_ptr<UnpackedMessage> record_;
  RecvState atA_;
  RecvState atB_;
};

void BM_FramedRoundTrip(benchmark::State& state) {
  FramedRoundTrip roundTrip(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    roundTrip();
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
class RawRoundTrip {
 public:
  explicit RawRoundTrip(std::size_t size) : out_(size + 4, 'r'), in_(size + 4, '\0') {}

  void operator()() {
    SendAll(link_.a.get(), out_.data(), out_.size());
    ReceiveAll(link_.b.get(), in_.data(), in_.size());
    SendAll(link_.b.get(), out_.data(), out_.size());
    ReceiveAll(link_.a.get(), in_.data(), in_.size());
    benchmark::DoNotOptimize(in_[0]);
  }

 private:
  LoopbackPair link_;
  std::string out_;
  std::string in_;
};

void BM_RawRoundTrip(benchmark::State& state) {
  RawRoundTrip roundTrip(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    roundTrip();
  }
}
BENCHMARK(BM_RawRoundTrip)->Arg(80)->Arg(16992);

// Framed against raw in turns; the "ratio" counter is framed / raw.
void BM_FramedAgainstRaw(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  FramedRoundTrip framed(size);
  RawRoundTrip raw(size);
  TimeAgainstReference(state, framed, raw);
}
BENCHMARK(BM_FramedAgainstRaw)->Arg(80)->Arg(16992);

}  // namespace
