#pragma once
// The HD renderer's worker threads: each has one task slot, which holds a share of a terrain
// quad or of the sky by value, and draws it when posted while the main thread draws the last
// share itself. A share the worker has not begun when the main thread is done with its own
// is drawn by the main thread instead: on a busy machine a woken worker may wait
// milliseconds for a core, and the frame must not wait with it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/render/rasteriser.h"

class GameRenderHD;

// One share of work for a worker: both triangles of a quad, or rows of the sky.
struct RenderTask {
  enum class Kind : uint8_t { None, Quad, Sky };
  Kind kind = Kind::None;
  TriangleVertex first[3] = {};
  TriangleVertex second[3] = {};
  uint16_t roll = 0;  // Sky
  uint8_t share = 0;
  uint8_t count = 1;
};

// What a worker asks of the machine; tests inject their own.
struct WorkerMachine {
  // Hardware threads: std::thread::hardware_concurrency(), else the online processors.
  std::function<uint32_t()> hardwareThreads;
  // Starts a thread on `body`; throws std::system_error when it cannot.
  std::function<std::thread(std::function<void()> body)> startThread;
  // The processors this process may run on (its affinity), 0 when unknown.
  std::function<uint32_t()> usableCores;
};
// The machine in use (the real one unless a test set another); an empty member of `machine`
// keeps the real one for that service.
const WorkerMachine& CurrentWorkerMachine();
void SetWorkerMachine(WorkerMachine machine);
uint32_t SystemHardwareThreads();
uint32_t SystemUsableCores();
// The processors the current machine lets this process run on (0: unknown).
uint32_t UsableCores();

class WorkerThread {
 public:
  // `run` draws a task; it is called on the worker thread with Mutex held.
  explicit WorkerThread(std::function<void(const RenderTask&)> run);
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // core -1: not pinned. Starts the thread only when the machine has at least `core`
  // hardware threads; throws when the thread cannot be created (nothing is left running).
  void Start(int8_t core);
  // Ends the thread after any posted task has run, and joins it. Nothing when not running.
  void Stop();
  // Hands the worker a task: Busy is set before this returns. A worker still busy with an
  // earlier task is waited for first.
  void Post(const RenderTask& task);
  // On the calling thread: draws the posted task when the worker has not begun it, and
  // returns whether it did. Either way the worker does not draw it.
  bool RunHereIfNotStarted();
  // Returns once the posted task, if any, has been drawn (here or on the worker): a short
  // spin, then a sleep, so that a long wait leaves the core to the threads that draw.
  void WaitUntilDone();

  bool IsRunning() const { return Running.load(); }
  bool IsBusy() const { return Busy.load(); }
  int8_t CoreOf() const { return Core; }

 private:
  void Run(int8_t core);
  // Runs Task and frees the slot; only the thread that took Pending may call it.
  void RunTaken();

  int8_t Core = 0;
  std::atomic<bool> Running{false};
  std::thread Thread;
  RenderTask Task;
  std::mutex Mutex;
  std::condition_variable Wake;
  std::atomic<bool> Busy{false};
  // Set by Post; whoever clears it first (the worker, or the poster taking the task back)
  // draws the task. Task is written only while no one holds it.
  std::atomic<bool> Pending{false};
  std::function<void(const RenderTask&)> RunTask;
};

// The most workers a renderer runs: one span table each, and one for the caller.
inline constexpr uint8_t kRenderWorkerLimit = 7;
