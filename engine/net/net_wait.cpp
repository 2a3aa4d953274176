// The game thread's waits for NetBIOS completions: a short spin, then a sleep that
// NetThread ends when it completes a command.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/net/message_log.h"
#include "engine/net/net_game.h"
#include "engine/net/session.h"
#include "engine/net/transport.h"
#include "engine/shell/core/command_line_options.h"

namespace {

// Long enough to catch a completion already on its way without a sleep.
constexpr auto kSpinTime = std::chrono::microseconds(50);
// A waiter looks at its NCB (and the clock) at least this often. Every completion wakes it
// at once, so this only bounds how late a deadline or a lost session is seen; each wake-up
// costs a scheduler round, which on a busy or virtual machine was most of a ring turn's CPU.
constexpr int32_t kRecheckMs = 10;
constexpr NetMillis kStuckReportGapMs = 3000;

struct CompletionSignal {
  std::mutex lock;
  std::condition_variable changed;
  uint64_t generation = 0;  // under lock
};

CompletionSignal& Signal() {
  static CompletionSignal signal;
  return signal;
}

}  // namespace

void SignalNcbCompletion() {
  CompletionSignal& signal = Signal();
  {
    std::lock_guard<std::mutex> guard(signal.lock);
    ++signal.generation;
  }
  signal.changed.notify_all();
}

void PauseForCompletion(int32_t ms) {
  CompletionSignal& signal = Signal();
  std::unique_lock<std::mutex> guard(signal.lock);
  const uint64_t seen = signal.generation;
  signal.changed.wait_for(guard, std::chrono::milliseconds(ms),
                          [&] { return signal.generation != seen; });
}

namespace {

// Blocks until ncb is no longer pending or about kRecheckMs passed; a completion written
// between the check and the sleep bumps the generation first, so it is never slept through.
void SleepWhilePending(NCB* ncb) {
  CompletionSignal& signal = Signal();
  std::unique_lock<std::mutex> guard(signal.lock);
  if (!NcbPending(ncb)) {
    return;
  }
  const uint64_t seen = signal.generation;
  signal.changed.wait_for(guard, std::chrono::milliseconds(kRecheckMs),
                          [&] { return signal.generation != seen || !NcbPending(ncb); });
}

// True while NetThread runs a cycle, in which a completion may be written any moment.
bool NetCycleRunning() {
  const NetworkClass* transport = ActiveTransport();
  return transport != nullptr && transport->cycleBusy.load(std::memory_order_relaxed) != 0;
}

}  // namespace

bool TransportSessionLost(const NCB* ncb) {
  if (ActiveTransport() == nullptr) {
    return false;
  }
  const std::shared_ptr<TcpSession> session = FindSession(ncb);
  return !session || !session->IsAlive();
}

uint8_t WaitNcbCompleteUntil(NCB* ncb, const char* label, NetMillis deadline,
                             SessionLostCheck lost) {
  if (!NcbPending(ncb)) {
    return NcbCompletion(ncb);
  }
  const bool debug = CommandLineOptions.network_debug != 0;
  const NetMillis start = NetNow();
  NetMillis lastReport = start;
  bool reported = false;
  // A completion is on its way only while NetThread is in a cycle; while it rests, it must
  // first be woken (a scheduler round, longer than the spin), so spinning would only burn
  // the CPU that the sleep below spends anyway.
  const auto spinEnd = std::chrono::steady_clock::now() + kSpinTime;
  while (NcbPending(ncb) && NetCycleRunning() && std::chrono::steady_clock::now() < spinEnd) {
  }
  while (NcbPending(ncb)) {
    const NetMillis now = NetNow();
    if (now - start >= kStuckReportGapMs && now - lastReport >= kStuckReportGapMs) {
      lastReport = now;
      reported = true;
      if (debug) {
        NetworkLog(
            "STUCK: %s pending %lds - cmd=0x%02X ret=0x%02X lsn=%d name=[%.16s] call=[%.16s]\n",
            label, static_cast<long>((now - start) / 1000), ncb->command, NcbRetcode(ncb),
            NcbLsn(ncb), ncb->name, ncb->callname);
      }
    }
    if ((deadline != kNeverMs && now >= deadline) || (lost != nullptr && lost(ncb))) {
      return kNrcPending;
    }
    SleepWhilePending(ncb);
  }
  const uint8_t code = NcbCompletion(ncb);
  if (reported && debug) {
    NetworkLog("STUCK: %s completed after %lds with 0x%02X\n", label,
               static_cast<long>((NetNow() - start) / 1000), code);
  }
  return code;
}

uint8_t WaitNcbComplete(NCB* ncb, const char* label) {
  return WaitNcbCompleteUntil(ncb, label, kNeverMs);
}
