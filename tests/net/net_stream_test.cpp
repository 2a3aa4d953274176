// Framed sends and receives on real sockets: partial reads, floods, stalls and closes.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <cerrno>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/framing.h"
#include "engine/net/read_budget.h"
#include "engine/net/wire_format.h"
#include "engine/shell/core/program_clock.h"
#include "tests/support/fake_peer.h"

namespace {

// Reads until the wanted number of messages arrived (or 5 s passed).
bool ReceiveMessages(RecvState& state, Socket socket, std::size_t wanted) {
  const uint64_t deadline = ProgramMillis() + 5000;
  while (state.messages.size() < wanted && ProgramMillis() < deadline) {
    WaitReadable(socket, 50);
    if (!TcpRecvBuf(state, socket)) {
      return false;
    }
  }
  return state.messages.size() == wanted;
}

TEST(TcpRecvBufStream, FramesArriveWholeAndInOrder) {
  auto [engine, peer] = FakePeer::Pair();
  std::vector<std::string> sent;
  for (uint32_t size : {0u, 69u, 1000u, 61509u, 75u}) {
    sent.push_back(std::string(size, static_cast<char>('a' + sent.size())));
  }
  std::thread writer([&peer = peer, &sent] {
    for (const std::string& m : sent) {
      ASSERT_TRUE(peer.Send(m));
    }
  });
  RecvState state;
  EXPECT_TRUE(ReceiveMessages(state, engine.get(), sent.size()));
  writer.join();
  EXPECT_EQ(std::vector<std::string>(state.messages.begin(), state.messages.end()), sent);
  EXPECT_TRUE(state.bytes.empty());
}

TEST(TcpRecvBufStream, AFloodArrivesInBoundedPieces) {
  auto [engine, peer] = FakePeer::Pair();
  const std::string message(61509, 'f');
  constexpr std::size_t kCount = 18;  // a little over 1 MiB
  std::thread writer([&peer = peer, &message] {
    for (std::size_t i = 0; i < kCount; ++i) {
      ASSERT_TRUE(peer.Send(message));
    }
  });
  RecvState state;
  std::size_t held = 0;  // bytes framed or waiting after the last call
  const uint64_t deadline = ProgramMillis() + 10000;
  while (state.messages.size() < kCount && ProgramMillis() < deadline) {
    WaitReadable(engine.get(), 50);
    ASSERT_TRUE(TcpRecvBuf(state, engine.get()));
    const std::size_t now = state.bytes.size() + state.messages.size() * (message.size() + 4);
    EXPECT_LE(now - held, kMaxReadPerCall);
    held = now;
  }
  writer.join();
  EXPECT_EQ(state.messages.size(), kCount);
}

TEST(TcpRecvBufStream, CloseAndBrokenLengthEndTheConnection) {
  {
    auto [engine, peer] = FakePeer::Pair();
    // Bytes that come with the close stay unframed (kept).
    ASSERT_TRUE(peer.Send("whole"));
    peer.Close();
    RecvState state;
    EXPECT_FALSE(TcpRecvBuf(state, engine.get()));
    EXPECT_TRUE(state.messages.empty());
    EXPECT_EQ(state.bytes.size(), 9u);
  }
  {
    auto [engine, peer] = FakePeer::Pair();
    ASSERT_TRUE(peer.SendBytes(std::string("\x00\x00\xF0\x86", 4) + "rest"));  // 61,574
    RecvState state;
    WaitReadable(engine.get(), 1000);
    EXPECT_FALSE(TcpRecvBuf(state, engine.get()));
    EXPECT_TRUE(state.bytes.empty());
  }
  {
    auto [engine, peer] = FakePeer::Pair();
    RecvState state;
    EXPECT_TRUE(TcpRecvBuf(state, engine.get()));  // nothing there yet is no failure
  }
}

// Waits until the socket holds at least count unread bytes (the sender's writes landed).
bool WaitForBytes(Socket socket, std::size_t count) {
  const uint64_t deadline = ProgramMillis() + 5000;
  while (BytesWaiting(socket) < static_cast<int>(count) && ProgramMillis() < deadline) {
    WaitReadable(socket, 10);
  }
  return BytesWaiting(socket) >= static_cast<int>(count);
}

// One call reads until the socket is drained, even when that takes several system calls,
// and stops there; a close is seen by the call that reads the bytes before it. Stream
// lengths sit on and around the 65,536-byte read room and the 81,920 bytes of one system
// call, where the stop and the close check change hands.
TEST(TcpRecvBufStream, ReadsUpToTheDrainOrTheCloseWhateverThePieces) {
  struct Case {
    const char* what;
    std::vector<uint32_t> sizes;  // message sizes, sent back to back
    std::size_t split;            // the stream arrives in two pieces at this byte (0: one)
  };
  const Case cases[] = {
      {"one small message", {69}, 0},
      {"split inside the length", {1000}, 2},
      {"split inside the message", {1000, 5}, 600},
      {"split after a whole message", {1000, 5}, 1004},
      {"exactly one read room", {61509, 4019}, 0},
      {"one byte over a read room", {61509, 4020}, 0},
      {"exactly one system call", {61509, 20403}, 0},
      {"over one system call, split", {61509, 61509, 3}, 70000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string stream;
    std::vector<std::string> sent;
    for (uint32_t size : c.sizes) {
      sent.push_back(std::string(size, static_cast<char>('a' + sent.size())));
      stream += FrameOf(sent.back());
    }
    const std::size_t split = c.split == 0 ? stream.size() : c.split;
    for (bool closeAfter : {false, true}) {
      SCOPED_TRACE(closeAfter ? "then an orderly close" : "and the connection stays");
      auto [engine, peer] = FakePeer::Pair();
      RecvState state;
      ASSERT_TRUE(peer.SendBytes(std::string_view(stream).substr(0, split)));
      ASSERT_TRUE(WaitForBytes(engine.get(), split));
      ASSERT_TRUE(TcpRecvBuf(state, engine.get()));
      EXPECT_EQ(BytesWaiting(engine.get()), 0);  // the first call read everything there
      const std::size_t framedFirst = state.messages.size();
      std::thread writer([&peer = peer, &stream, split, closeAfter] {
        peer.SendBytes(std::string_view(stream).substr(split));
        if (closeAfter) {
          peer.Close();
        }
      });
      ASSERT_TRUE(WaitForBytes(engine.get(), stream.size() - split));
      writer.join();
      if (closeAfter) {
        // kept: what arrived with the close stays bytes.
        WaitReadable(engine.get(), 1000);
        EXPECT_FALSE(TcpRecvBuf(state, engine.get()));
        EXPECT_EQ(state.messages.size(), framedFirst);
        std::size_t framedBytes = 0;
        for (std::size_t i = 0; i < framedFirst; ++i) {
          framedBytes += sent[i].size() + 4;
        }
        EXPECT_EQ(state.bytes, stream.substr(framedBytes));
        continue;
      }
      if (split < stream.size()) {
        ASSERT_TRUE(TcpRecvBuf(state, engine.get()));
      }
      EXPECT_EQ(std::vector<std::string>(state.messages.begin(), state.messages.end()), sent);
      EXPECT_TRUE(state.bytes.empty());
    }
  }
}

// Send and wait calls played from a script.
class ScriptedOps final : public SendOps {
 public:
  std::function<ssize_t(std::size_t remaining)> send;
  std::function<int()> wait;
  int sends = 0;
  int waits = 0;
  std::size_t written = 0;

  ssize_t Send(Socket, const iovec* parts, int count) override {
    ++sends;
    std::size_t remaining = 0;
    for (int i = 0; i < count; ++i) {
      remaining += parts[i].iov_len;
    }
    const ssize_t result = send(remaining);
    if (result > 0) {
      written += static_cast<std::size_t>(result);
    }
    return result;
  }
  int WaitWritable(Socket, int timeoutMs) override {
    EXPECT_EQ(timeoutMs, 50);
    ++waits;
    return wait();
  }
};

ssize_t Fail(int err) {
  errno = err;
  return -1;
}

TEST(SendFrameLoop, ScriptedSendsAndWaits) {
  struct Case {
    const char* what;
    std::function<void(ScriptedOps&)> script;
    bool result;
    int waits;
  };
  const Case cases[] = {
      {"everything at once",
       [](ScriptedOps& ops) { ops.send = [](std::size_t n) { return static_cast<ssize_t>(n); }; },
       true, 0},
      {"100 timeouts without progress",
       [](ScriptedOps& ops) {
         ops.send = [](std::size_t) { return Fail(EAGAIN); };
         ops.wait = [] { return 0; };
       },
       false, 100},
      {"one byte every 80 timeouts",
       [](ScriptedOps& ops) {
         auto timeouts = std::make_shared<int>(0);
         ops.send = [timeouts](std::size_t) -> ssize_t {
           return *timeouts > 80 ? (*timeouts = 0, 1) : Fail(EWOULDBLOCK);
         };
         ops.wait = [timeouts] { return ++*timeouts > 80 ? 1 : 0; };
       },
       true, 81 * 14},
      {"a hard error",
       [](ScriptedOps& ops) { ops.send = [](std::size_t) { return Fail(ECONNRESET); }; }, false, 0},
      {"a count of 0",
       [](ScriptedOps& ops) { ops.send = [](std::size_t) -> ssize_t { return 0; }; }, false, 0},
      {"a failing wait",
       [](ScriptedOps& ops) {
         ops.send = [](std::size_t) { return Fail(EINPROGRESS); };
         ops.wait = [] { return -1; };
       },
       false, 1},
      {"interrupted sends are retried",
       [](ScriptedOps& ops) {
         auto calls = std::make_shared<int>(0);
         ops.send = [calls](std::size_t n) {
           return ++*calls < 3 ? Fail(EINTR) : static_cast<ssize_t>(n);
         };
       },
       true, 0},
  };
  const std::string message(10, 'z');  // 14 bytes with the length
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedOps ops;
    c.script(ops);
    EXPECT_EQ(SendFrameWith(ops, 3, message), c.result);
    EXPECT_EQ(ops.waits, c.waits);
    if (c.result) {
      EXPECT_EQ(ops.written, 14u);
    }
  }
  ScriptedOps untouched;
  EXPECT_FALSE(SendFrameWith(untouched, kInvalidSocket, message));
  EXPECT_EQ(untouched.sends, 0);
}

// A TCP connection on 127.0.0.1 whose receiving end never reads.
struct StalledLink {
  OwnedSocket sender;
  OwnedSocket receiver;
};

StalledLink OpenStalledLink() {
  const OwnedSocket listener = ListenOnLoopback(0);
  StalledLink link;
  link.sender = OpenTcpSocket();
  const int small = 4096;
  ::setsockopt(link.sender.get(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  EXPECT_TRUE(ConnectIpv4(link.sender.get(), "127.0.0.1", BoundPort(listener.get())));
  link.receiver.reset(::accept(listener.get(), nullptr, nullptr));
  ::setsockopt(link.receiver.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  SetNonBlocking(link.sender.get());
  return link;
}

TEST(SendFrameLoop, APeerThatNeverReadsFailsTheSendAfterFiveSeconds) {
  StalledLink link = OpenStalledLink();
  const std::string message(kMaxMessageLength, 's');
  uint64_t failedAfterMs = 0;
  for (int i = 0; i < 200; ++i) {
    const uint64_t start = ProgramMillis();
    if (!SendFrame(link.sender.get(), message)) {
      failedAfterMs = ProgramMillis() - start;
      break;
    }
  }
  EXPECT_GE(failedAfterMs, 5000u);
  EXPECT_LT(failedAfterMs, 20000u);  // gives up at all, even on a busy machine
}

// Bytes a connection's receive state holds, framed or not, as they came off the wire.
std::size_t BytesTaken(const RecvState& state) {
  std::size_t bytes = state.bytes.size();
  for (const std::string& m : state.messages) {
    bytes += m.size() + 4;
  }
  return bytes;
}

// Every connection but the last is flooded with heartbeats; the last one has one message.
// No cycle reads past its budget, each connection has at most one turn per round, and a
// round the budget cut short goes on in the next cycle: the last connection is read within
// the first round although every one before it could fill the budget alone.
TEST(ReadBudgetRounds, FloodedConnectionsTakeTurnsAndNoCycleReadsPastItsBudget) {
  constexpr std::size_t kFlooded = 40;
  std::string flood;
  while (flood.size() < 4 * kReadTurnBytes) {
    flood += FrameOf(PackTransportMessage(MESS_HEARTBEAT, 0, 4100));
  }
  std::vector<std::pair<OwnedSocket, FakePeer>> links;
  for (std::size_t i = 0; i <= kFlooded; ++i) {
    links.push_back(FakePeer::Pair());
    const std::string bytes = i < kFlooded ? flood : FrameOf("the quiet one");
    ASSERT_EQ(links.back().second.SendWhatFits(bytes), bytes.size());
  }
  std::vector<RecvState> states(links.size());
  ReadBudget budget;
  const std::size_t cyclesPerRound =
      (kFlooded * kReadTurnBytes + kReadBudgetPerCycle - 1) / kReadBudgetPerCycle;
  std::vector<int> turns(links.size(), 0);
  for (std::size_t cycle = 0; cycle < 2 * cyclesPerRound; ++cycle) {
    SCOPED_TRACE(cycle);
    budget.BeginCycle();
    std::size_t cycleBytes = 0;
    for (std::size_t i = 0; i < links.size(); ++i) {
      const std::size_t before = BytesTaken(states[i]);
      ASSERT_TRUE(budget.Read(states[i], links[i].first.get()));
      const std::size_t read = BytesTaken(states[i]) - before;
      EXPECT_LE(read, kReadTurnBytes) << i;
      turns[i] += read > 0 ? 1 : 0;
      cycleBytes += read;
    }
    budget.EndCycle();
    EXPECT_LE(cycleBytes, kReadBudgetPerCycle);
    if (cycle + 1 == cyclesPerRound) {
      EXPECT_EQ(states.back().messages.size(), 1u) << "the last connection's turn came";
      EXPECT_EQ(turns, std::vector<int>(links.size(), 1));
    }
  }
  std::vector<int> twoRounds(links.size(), 2);
  twoRounds.back() = 1;  // nothing more to read
  EXPECT_EQ(turns, twoRounds);
}

}  // namespace
