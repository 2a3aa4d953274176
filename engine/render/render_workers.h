#pragma once
// The HD renderer's worker threads: each has one task slot, which holds a share of a terrain
// quad or of the sky by value, and draws it when posted while the main thread draws the last
// share itself.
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
};
// The machine in use (the real one unless a test set another); an empty member of `machine`
// keeps the real one for that service.
const WorkerMachine& CurrentWorkerMachine();
void SetWorkerMachine(WorkerMachine machine);
uint32_t SystemHardwareThreads();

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
  // Hands the worker a task: Busy is set before this returns.
  void Post(const RenderTask& task);

  bool IsRunning() const { return Running.load(); }
  bool IsBusy() const { return Busy.load(); }
  int8_t CoreOf() const { return Core; }

 private:
  void Run(int8_t core);

  int8_t Core = 0;
  std::atomic<bool> Running{false};
  std::thread Thread;
  RenderTask Task;
  std::mutex Mutex;
  std::condition_variable Wake;
  std::atomic<bool> Busy{false};
  std::function<void(const RenderTask&)> RunTask;
};

// The most workers a renderer runs: one span table each, and one for the caller.
inline constexpr uint8_t kRenderWorkerLimit = 7;
