#include "tests/support/render_workers_fixture.h"

#include <system_error>
#include <utility>

ScopedWorkerMachine::ScopedWorkerMachine(uint32_t hardware, int failingStart)
    : saved_(CurrentWorkerMachine()) {
  WorkerMachine machine;
  machine.hardwareThreads = [hardware] { return hardware; };
  machine.startThread = [this, failingStart](std::function<void()> body) {
    if (++starts_ == failingStart) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    return std::thread(std::move(body));
  };
  SetWorkerMachine(std::move(machine));
}

ScopedWorkerMachine::~ScopedWorkerMachine() { SetWorkerMachine(saved_); }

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
