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

const WorkerMachine& RealMachine() {
  static const WorkerMachine machine{
      [] { return SystemHardwareThreads(); },
      [](std::function<void()> body) { return std::thread(std::move(body)); }};
  return machine;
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
  {
    std::lock_guard lock(Mutex);
    Busy.store(true);
    Task = task;
  }
  Wake.notify_all();
}

void WorkerThread::Run(int8_t core) {
  if (core >= 0) {
    PinThisThread(core);
  }
  for (;;) {
    std::unique_lock lock(Mutex);
    Wake.wait(lock, [this] { return Busy.load() || !Running.load(); });
    if (Busy.load()) {
      if (Task.kind != RenderTask::Kind::None) {
        RunTask(Task);
      }
      Task = RenderTask{};
      Busy.store(false);
    }
    lock.unlock();
    if (!Running.load()) {
      return;
    }
  }
}
