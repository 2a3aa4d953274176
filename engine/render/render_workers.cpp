#include "engine/render/render_workers.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <exception>
#include <utility>

#include "engine/shell/core/logging.h"

namespace {

WorkerMachine& MachineSlot() {
  static WorkerMachine machine;
  return machine;
}

// About 50 microseconds of waiting for a share that is being drawn before the waiter
// sleeps: longer than most shares take to finish, short next to a frame.
constexpr int kSpinsBeforeSleep = 2000;

const WorkerMachine& RealMachine() {
  static const WorkerMachine machine{
      [] { return SystemHardwareThreads(); },
      [](std::function<void()> body) { return std::thread(std::move(body)); },
      [] { return SystemUsableCores(); }};
  return machine;
}

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

uint32_t HardwareThreads() {
  const WorkerMachine& machine = MachineSlot();
  return machine.hardwareThreads ? machine.hardwareThreads() : RealMachine().hardwareThreads();
}

std::thread StartThread(std::function<void()> body) {
  const WorkerMachine& machine = MachineSlot();
  return machine.startThread ? machine.startThread(std::move(body))
                             : RealMachine().startThread(std::move(body));
}

// Linux has no ideal processor; the affinity is the one core. A refusal leaves the thread
// wherever the system runs it.
void PinThisThread(int8_t core) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(core % 64, &set);
  (void)pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
}

}  // namespace

uint32_t SystemHardwareThreads() {
  const uint32_t count = std::thread::hardware_concurrency();
  if (count != 0) {
    return count;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<uint32_t>(online) : 0;
}

uint32_t SystemUsableCores() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
    return 0;
  }
  return static_cast<uint32_t>(CPU_COUNT(&allowed));
}

uint32_t UsableCores() {
  const WorkerMachine& machine = MachineSlot();
  return machine.usableCores ? machine.usableCores() : RealMachine().usableCores();
}

const WorkerMachine& CurrentWorkerMachine() { return MachineSlot(); }
void SetWorkerMachine(WorkerMachine machine) { MachineSlot() = std::move(machine); }

WorkerThread::WorkerThread(std::function<void(const RenderTask&)> run) : RunTask(std::move(run)) {}

WorkerThread::~WorkerThread() {
  try {
    Stop();
  } catch (const std::exception& error) {
    Log().error("Error Stopping Worker Thread: {}", error.what());
  }
}

void WorkerThread::Start(int8_t core) {
  Log().debug("Starting Worker Thread: {}", int{core});
  // kept: "at least the core", so core 4 starts on a machine of 4 hardware threads (and its
  // pin is refused there).
  if (core >= 0 && HardwareThreads() < static_cast<uint32_t>(core)) {
    return;
  }
  {
    std::lock_guard lock(Mutex);
    Running.store(true);
  }
  Core = core;
  try {
    Thread = StartThread([this, core] { Run(core); });
  } catch (...) {
    Running.store(false);
    throw;
  }
}

void WorkerThread::Stop() {
  if (!Running.load()) {
    return;
  }
  Log().debug("Stoping Worker Thread");
  {
    // mend: Running changes under Mutex, so a worker between its check of Running and its
    // wait cannot miss the wake-up (the join would never return).
    std::lock_guard lock(Mutex);
    Running.store(false);
  }
  Wake.notify_all();
  if (Thread.joinable()) {
    Thread.join();
    Thread = std::thread();
  }
}

void WorkerThread::Post(const RenderTask& task) {
  WaitUntilDone();
  {
    // Under Mutex, so that a worker between its look at Pending and its wait cannot miss
    // the wake-up.
    std::lock_guard lock(Mutex);
    Busy.store(true);
    Task = task;
    Pending.store(true);
  }
  Wake.notify_all();
}

bool WorkerThread::RunHereIfNotStarted() {
  if (!Pending.exchange(false)) {
    return false;
  }
  RunTaken();
  return true;
}

void WorkerThread::WaitUntilDone() {
  for (int spins = 0; Busy.load(); ++spins) {
    if (spins < kSpinsBeforeSleep) {
      Pause();
    } else {
      Busy.wait(true);
    }
  }
}

void WorkerThread::RunTaken() {
  if (Task.kind != RenderTask::Kind::None) {
    RunTask(Task);
  }
  Task = RenderTask{};
  Busy.store(false);
  Busy.notify_all();
}

void WorkerThread::Run(int8_t core) {
  if (core >= 0) {
    PinThisThread(core);
  }
  for (;;) {
    {
      // An idle worker sleeps: a spinning one would take a core from the threads that draw.
      std::unique_lock lock(Mutex);
      Wake.wait(lock, [this] { return Pending.load() || !Running.load(); });
    }
    // The task is drawn by whoever takes it first; the poster may have taken it back.
    if (Pending.exchange(false)) {
      RunTaken();
    }
    if (!Running.load()) {
      return;
    }
  }
}
