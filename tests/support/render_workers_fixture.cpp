/*
 * Replaces the worker machine for a scope with one that reports chosen hardware and usable core
 * counts and counts thread starts. It can fail a chosen start and hold new threads at a gate.
 * RecordingPoster hooks into the renderer's PostSpy to log task posts.
 */
#include "tests/support/render_workers_fixture.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>

// Pass blocks while held is true. Set changes the flag under the lock and wakes every waiter after
// releasing it.
struct ScopedWorkerMachine::Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool held = false;
  void Pass() {
    std::unique_lock lock(mutex);
    opened.wait(lock, [this] { return !held; });
  }
  void Set(bool hold) {
    {
      std::lock_guard lock(mutex);
      held = hold;
    }
    opened.notify_all();
  }
};

ScopedWorkerMachine::ScopedWorkerMachine(uint32_t hardware, int failingStart, uint32_t usable)
    : saved_(CurrentWorkerMachine()), gate_(std::make_shared<Gate>()) {
  WorkerMachine machine;
  machine.hardwareThreads = [hardware] { return hardware; };
  machine.usableCores = [usable] { return usable; };
  machine.startThread = [this, failingStart](std::function<void()> body) {
    // starts_ counts every attempt, the failing one included. With failingStart 2, the second
    // start throws and no thread is made for it.
    if (++starts_ == failingStart) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    // Each thread owns a share of the gate, so the gate stays alive as long as any thread that
    // might wait on it.
    return std::thread([gate = gate_, body = std::move(body)] {
      gate->Pass();
      body();
    });
  };
  SetWorkerMachine(std::move(machine));
}

ScopedWorkerMachine::~ScopedWorkerMachine() {
  // Releases first, so held threads can run their bodies before the saved machine comes back.
  Release();
  SetWorkerMachine(saved_);
}

void ScopedWorkerMachine::Hold() { gate_->Set(true); }
void ScopedWorkerMachine::Release() { gate_->Set(false); }

RecordingPoster::RecordingPoster(GameRenderHD& renderer, uint8_t workers, bool draw)
    : renderer_(renderer), workers_(workers), draw_(draw) {
  renderer_.PostSpy = this;
}

RecordingPoster::~RecordingPoster() { renderer_.PostSpy = nullptr; }

void RecordingPoster::Post(uint8_t worker, const RenderTask& task) {
  posts.push_back({worker, task});
  if (draw_) {
    renderer_.RunTask(task);
  }
}
