/*
 * Opens a second SDL window beside the game's and, once per frame step, has a tracker compare the
 * packed game state and the level map record image, then draws the tracker's lines as text.
 * OpenStateMonitor builds the window, renderer, surface and texture in that order, then the font,
 * and registers an event watch for the close box. The watch only raises a flag, and the next
 * UpdateStateMonitor acts on it and tears the monitor down. The global gMonitor is null while
 * closed, and every public call checks it first. A scoped replacement step, when set, runs instead
 * of the whole update, whether or not the monitor is open.
 */
#include "regression/state_monitor.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "regression/harness.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 800;
constexpr int kFontPoints = 18;
// Lines past this count stay in StateMonitorLines but are not drawn.
constexpr size_t kMaxLines = 40;

// The window and what it draws with. The font may be missing: the lines are then not
// written, and the window stays black.
struct MonitorWindow {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* surface = nullptr;
  SDL_Texture* texture = nullptr;
  TTF_Font* font = nullptr;
  bool startedTtf = false;

  MonitorWindow() = default;
  MonitorWindow(const MonitorWindow&) = delete;
  MonitorWindow& operator=(const MonitorWindow&) = delete;
  // Frees in reverse order of creation, and the font goes before TTF_Quit; the library is quit
  // only if this window started it, so one the game started keeps running.
  ~MonitorWindow() {
    if (font != nullptr) {
      TTF_CloseFont(font);
    }
    if (startedTtf) {
      TTF_Quit();
    }
    SDL_FreeSurface(surface);
    if (texture != nullptr) {
      SDL_DestroyTexture(texture);
    }
    if (renderer != nullptr) {
      SDL_DestroyRenderer(renderer);
    }
    if (window != nullptr) {
      SDL_DestroyWindow(window);
    }
  }
};

struct StateMonitor {
  std::unique_ptr<MonitorWindow> view;
  StateMonitorTracker tracker;
  std::vector<StateMonitorEntry> lines;
};

std::unique_ptr<StateMonitor> gMonitor;
std::function<void()> gStepReplacement;
// Set by the event watch, which SDL may call on any thread that pushes an event.
std::atomic<uint32_t> gMonitorWindowId{0};
std::atomic<bool> gCloseAsked{false};

// Only raises a flag, so the close itself happens on the thread that calls UpdateStateMonitor.
// Since CloseStateMonitor stores id 0, the nonzero test keeps an event with id 0 from matching a
// closed monitor.
int WatchCloseBox(void*, SDL_Event* event) {
  if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_CLOSE &&
      event->window.windowID != 0 && event->window.windowID == gMonitorWindowId.load()) {
    gCloseAsked.store(true);
  }
  return 1;
}

bool FailOpen(const char* what) {
  Log().error("State monitor: {}: {}; the monitor stays closed", what, SDL_GetError());
  return false;
}

SDL_Renderer* CreateMonitorRenderer(SDL_Window* window) {
  SDL_Renderer* renderer =
      SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (renderer == nullptr) {
    // Without a GPU there is no accelerated renderer; SDL's software renderer does the job.
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  }
  return renderer;
}

// The drawing surface: made as 24-bit RGB and converted to the texture's 32-bit format.
SDL_Surface* CreateMonitorSurface() {
  // Converting to RGB888 matches the streaming texture's format, so SDL_UpdateTexture can take the
  // surface's pixels and pitch as they are.
  SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 24, SDL_PIXELFORMAT_RGB24);
  if (rgb == nullptr) {
    return nullptr;
  }
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(rgb, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(rgb);
  return converted;
}

// On failure the parts made so far stay in `view`, and MonitorWindow's destructor frees them when
// OpenStateMonitor drops it.
bool CreateWindowParts(MonitorWindow& view) {
  view.window = SDL_CreateWindow("StateMonitor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                 kWidth, kHeight, 0);
  if (view.window == nullptr) {
    return FailOpen("the window could not be created");
  }
  view.renderer = CreateMonitorRenderer(view.window);
  if (view.renderer == nullptr) {
    return FailOpen("the renderer could not be created");
  }
  SDL_SetRenderDrawColor(view.renderer, 255, 255, 255, 250);
  view.surface = CreateMonitorSurface();
  if (view.surface == nullptr) {
    return FailOpen("the drawing surface could not be created");
  }
  view.texture = SDL_CreateTexture(view.renderer, SDL_PIXELFORMAT_RGB888,
                                   SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
  if (view.texture == nullptr) {
    return FailOpen("the texture could not be created");
  }
  SDL_SetTextureBlendMode(view.texture, SDL_BLENDMODE_BLEND);
  SDL_RenderClear(view.renderer);
  SDL_RenderPresent(view.renderer);
  return true;
}

// The text font; without it the monitor runs on, listing without writing.
void OpenMonitorFont(MonitorWindow& view) {
  // Starts the font library only if nothing has yet, and records that it did.
  if (TTF_WasInit() == 0) {
    if (TTF_Init() != 0) {
      Log().error("State monitor: the font library did not start: {}; no text is shown",
                  TTF_GetError());
      return;
    }
    view.startedTtf = true;
  }
  // The first font path is tried first; the shipped font is used only when it is not found.
  std::string path = FindDataFile(kStateMonitorFontPath);
  if (path.empty()) {
    path = FindDataFile(kStateMonitorShippedFontPath);
  }
  if (path.empty()) {
    Log().error(
        "State monitor: font \"{}\" not found, nor \"{}\" (looked for in $HOME/velkor/ and "
        "beside the program); put a TrueType font there to see the changes; the window shows "
        "no text",
        kStateMonitorFontPath, kStateMonitorShippedFontPath);
    return;
  }
  Log().debug("State monitor: text in {}", path);
  view.font = TTF_OpenFont(path.c_str(), kFontPoints);
  if (view.font == nullptr) {
    Log().error("State monitor: font \"{}\" could not be opened: {}; the window shows no text",
                path, TTF_GetError());
  }
}

// Writes the lines top down; false when one could not be rendered (the frame is then not
// shown).
bool DrawLines(MonitorWindow& view, const std::vector<StateMonitorEntry>& lines) {
  if (view.font == nullptr) {
    return true;
  }
  // Each line goes below the last by its rendered height, and lines past the surface's bottom are
  // clipped by the blit.
  int y = 0;
  const size_t count = std::min(lines.size(), kMaxLines);
  for (size_t i = 0; i < count; ++i) {
    const SDL_Color colour =
        StateMonitorLineIsRed(lines[i]) ? SDL_Color{255, 0, 0, 255} : SDL_Color{255, 255, 255, 255};
    SDL_Surface* text =
        TTF_RenderText_Solid(view.font, StateMonitorLineText(lines[i]).c_str(), colour);
    if (text == nullptr) {
      return false;
    }
    SDL_Rect at{0, y, text->w, text->h};
    SDL_BlitSurface(text, nullptr, view.surface, &at);
    y += text->h;
    SDL_FreeSurface(text);
  }
  return true;
}

void DrawStateMonitor(MonitorWindow& view, const std::vector<StateMonitorEntry>& lines) {
  SDL_RenderClear(view.renderer);
  // The surface is blanked each frame, so text from a longer earlier list does not remain.
  SDL_FillRect(view.surface, nullptr, SDL_MapRGB(view.surface->format, 0, 0, 0));
  // On a failed line nothing is presented, yet the surface keeps the lines blitted so far, and
  // StateMonitorSurface returns that.
  if (!DrawLines(view, lines)) {
    return;
  }
  SDL_UpdateTexture(view.texture, nullptr, view.surface->pixels, view.surface->pitch);
  const SDL_Rect whole{0, 0, kWidth, kHeight};
  SDL_RenderCopy(view.renderer, view.texture, nullptr, &whole);
  SDL_RenderPresent(view.renderer);
}

}  // namespace

void OpenStateMonitor() {
  // A second open while one is open does nothing.
  if (gMonitor) {
    return;
  }
  // The monitor stands beside the game's window; without one (under the regression harness)
  // there is no display to open it on.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    Log().error("State monitor: the game has no window; the monitor stays closed");
    return;
  }
  auto view = std::make_unique<MonitorWindow>();
  if (!CreateWindowParts(*view)) {
    return;
  }
  OpenMonitorFont(*view);
  // A stale close request is cleared and the new id published before the watch is added, so the
  // watch never acts for an old window.
  gCloseAsked.store(false);
  gMonitorWindowId.store(SDL_GetWindowID(view->window));
  SDL_AddEventWatch(WatchCloseBox, nullptr);
  // gMonitor is set only once the window exists, so a failed open leaves the monitor closed.
  gMonitor = std::make_unique<StateMonitor>();
  gMonitor->view = std::move(view);
}

void CloseStateMonitor() {
  if (!gMonitor) {
    return;
  }
  // The watch is removed and the id cleared before the window is destroyed.
  SDL_DelEventWatch(WatchCloseBox, nullptr);
  gMonitorWindowId.store(0);
  gMonitor.reset();
}

void UpdateStateMonitor() {
  // The replacement runs even while the monitor is closed, and the tracker does not step.
  if (gStepReplacement) {
    gStepReplacement();
    return;
  }
  if (!gMonitor) {
    return;
  }
  // exchange consumes the flag, so one click closes the monitor once.
  if (gCloseAsked.exchange(false)) {
    CloseStateMonitor();
    Log().info("State monitor closed");
    return;
  }
  StateMonitor& monitor = *gMonitor;
  monitor.tracker.Step(reinterpret_cast<const uint8_t*>(&D41A0_0),
                       UiServices.levelMapRecordImage());
  // The copy is kept so StateMonitorLines can return it until the next step.
  monitor.lines = monitor.tracker.Lines();
  DrawStateMonitor(*monitor.view, monitor.lines);
}

bool StateMonitorOpen() { return gMonitor != nullptr; }

std::vector<StateMonitorEntry> StateMonitorLines() {
  return gMonitor ? gMonitor->lines : std::vector<StateMonitorEntry>{};
}

const SDL_Surface* StateMonitorSurface() { return gMonitor ? gMonitor->view->surface : nullptr; }

// Stores the new step and keeps the one it replaced, which the destructor restores, so nested
// scopes unwind in order.
ScopedStateMonitorStep::ScopedStateMonitorStep(std::function<void()> step)
    : previous_(std::exchange(gStepReplacement, std::move(step))) {}

ScopedStateMonitorStep::~ScopedStateMonitorStep() { gStepReplacement = std::move(previous_); }
