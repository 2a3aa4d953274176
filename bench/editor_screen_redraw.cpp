// The editor's own screen redrawn as the program redraws it while the mouse moves over it:
// demo level 0 in an EditorScreenState with the entity editor open (its first entity
// clicked in the list), each redraw one pass of a motion event to a place not visited
// before (the mouse and cell labels change, as they do under a moving mouse) and the pass's
// end, which draws the whole screen and presents it.
//  - EditorRedraw/surface: on SDL's software renderer over a 1,100 x 800 surface, with the
//    kit's built font and images; the thread's CPU time.
//  - EditorRedraw/window_thread and /window_process: in the program's own window and renderer
//    (KissInit: GL where the display offers it), the program's thread's CPU time and the
//    process's (on a display without a GPU, such as Xvfb, the GL driver rasterises in
//    threads of its own). Skipped without a display: run under xvfb-run.
// Timed in turns with the reference, a clear and present of the same renderer.
// Target: a redraw within 5 ms of the program's thread (target_ns <= 5e6).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <memory>

#include "bench/demo_editor.h"
#include "bench/paired_ratio.h"
#include "editor/editor_document.h"
#include "editor/editor_screen.h"
#include "editor/kit/kiss.h"
#include "editor/kit/kiss_hooks.h"
#include "editor/terrain_regeneration.h"
#include "engine/shell/core/game_state.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kWidth = 1100;
constexpr int kHeight = 800;

enum class Renderer { kSurface, kWindow };

class RedrawnScreen {
 public:
  explicit RedrawnScreen(Renderer kind) {
    if (kind == Renderer::kWindow) {
      renderer_ = KissInit("VELKOR Editor", &resources_);
    } else {
      surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
      ownRenderer_ = SDL_CreateSoftwareRenderer(surface_);
      if (KissStartOnRenderer(ownRenderer_, &resources_) == 0) {
        renderer_ = ownRenderer_;
      }
    }
    if (renderer_ == nullptr || !document_.LoadEditorLevel(0)) {
      return;
    }
    RegenerateTerrain(document_);
    screen_ =
        std::make_unique<EditorScreenState>(document_, EditorScreenSetup{Editor().dir.str(), 0});
    if (!screen_->Build(renderer_, &resources_)) {
      screen_.reset();
      return;
    }
    screen_->EndPass();  // the first pass
    const SDL_Rect& lines = screen_->entityList.textrect;
    Event(Button(SDL_MOUSEBUTTONDOWN, lines.x + 10, lines.y + 2));
    Event(Button(SDL_MOUSEBUTTONUP, lines.x + 10, lines.y + 2));
    screen_->EndPass();
  }
  ~RedrawnScreen() {
    screen_.reset();
    if (renderer_ != nullptr || ownRenderer_ != nullptr) {
      KissClean(&resources_);
    }
    if (ownRenderer_ != nullptr) {
      SDL_DestroyRenderer(ownRenderer_);
    }
    SDL_FreeSurface(surface_);
  }
  RedrawnScreen(const RedrawnScreen&) = delete;
  RedrawnScreen& operator=(const RedrawnScreen&) = delete;

  bool ready() const { return screen_ != nullptr && screen_->entityWindow.visible != 0; }

  void MoveAndRedraw() {
    // Across the entity editor, row by row: 532 x 700 places before one comes again.
    const int x = 300 + place_ % 532;
    const int y = 40 + place_ / 532 % 700;
    ++place_;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = x;
    motion.motion.y = y;
    DropWindowEvents();
    Event(motion);
    screen_->EndPass();
  }

  void ClearAndPresent() {
    DropWindowEvents();
    SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
  }

 private:
  static SDL_Event Button(uint32_t type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
  }

  void Event(const SDL_Event& event) { screen_->HandleEvent(event); }

  // What the display sends the window (exposures, focus) is read as a pass reads it and
  // left aside, so that every redraw is the same.
  void DropWindowEvents() {
    if (surface_ == nullptr) {
      SDL_PumpEvents();
      SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
  }

  ScopedKissHooks hooks_{{{}, {}, VELKOR_PROGRAM_FOLDER}};
  ScopedEnv noSound_{"SDL_AUDIODRIVER", "dummy"};  // KissInit starts every SDL subsystem
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* ownRenderer_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  KissArray resources_{};
  EditorDocument document_{D41A0_0.str_2FECE};
  std::unique_ptr<EditorScreenState> screen_;
  int place_ = 0;
};

// The window stays open from its first case to the end of the run: an X server that resets
// when its last client leaves refuses a connection made meanwhile. The kit holds one screen at
// a time, so the surface's case, registered first, closes its own before.
RedrawnScreen& Window() {
  static RedrawnScreen window(Renderer::kWindow);
  return window;
}

void EditorRedraw(benchmark::State& state, Renderer kind, PairClock clock) {
  Editor();
  std::unique_ptr<RedrawnScreen> surface;
  if (kind == Renderer::kSurface) {
    surface = std::make_unique<RedrawnScreen>(kind);
  }
  RedrawnScreen& screen = surface != nullptr ? *surface : Window();
  if (!screen.ready()) {
    state.SkipWithError(kind == Renderer::kWindow
                            ? "the editor's window does not open: run under xvfb-run"
                            : "the editor's screen does not start on the kit's resources");
    return;
  }
  TimeAgainstReference(
      state, [&] { screen.MoveAndRedraw(); }, [&] { screen.ClearAndPresent(); }, clock);
}
BENCHMARK_CAPTURE(EditorRedraw, surface, Renderer::kSurface, PairClock::kThreadCpu)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EditorRedraw, window_thread, Renderer::kWindow, PairClock::kThreadCpu)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(EditorRedraw, window_process, Renderer::kWindow, PairClock::kProcessCpu)
    ->Unit(benchmark::kMillisecond);

}  // namespace
