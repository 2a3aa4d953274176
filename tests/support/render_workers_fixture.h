#pragma once
// The HD renderer's workers under test: the machine they ask (hardware threads, thread
// start) injected for a scope, and a post seam that records what the dispatch hands its
// workers (and, when asked, draws it on the calling thread).
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/render/game_render.h"
#include "engine/render/render_workers.h"

// Puts the worker machine back at the end of the scope.
class ScopedWorkerMachine {
 public:
  // hardware: the count of hardware threads the workers see; failingStart: the 1-based
  // thread start that throws std::system_error (0: none); usable: the cores the process may
  // run on (by default enough for every worker, whatever this machine has).
  explicit ScopedWorkerMachine(uint32_t hardware, int failingStart = 0, uint32_t usable = 64);
  ~ScopedWorkerMachine();
  ScopedWorkerMachine(const ScopedWorkerMachine&) = delete;
  ScopedWorkerMachine& operator=(const ScopedWorkerMachine&) = delete;
  int starts() const { return starts_; }
  // Threads started from now on wait before their body until Release: workers the system
  // has not run yet. Release before stopping them (a held thread cannot be joined).
  void Hold();
  void Release();

 private:
  struct Gate;
  WorkerMachine saved_;
  int starts_ = 0;
  std::shared_ptr<Gate> gate_;
};

struct PostedTask {
  uint8_t worker;
  RenderTask task;
};

// Stands in for `workers` workers of `renderer`: records each post in order and, with
// `draw`, draws it at once on the calling thread.
class RecordingPoster final : public RenderTaskPoster {
 public:
  RecordingPoster(GameRenderHD& renderer, uint8_t workers, bool draw);
  ~RecordingPoster() override;
  uint8_t Workers() const override { return workers_; }
  void Post(uint8_t worker, const RenderTask& task) override;
  void Wait() override { ++waits; }

  std::vector<PostedTask> posts;
  int waits = 0;

 private:
  GameRenderHD& renderer_;
  uint8_t workers_;
  bool draw_;
};
