#include "engine/platform/window.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "engine/platform/gamepad.h"
#include "engine/platform/input_events.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_exit.h"
#include "engine/shell/core/screen_state.h"

namespace {

bool gStarted = false;
PlatformBusLink gBusLink;
// The "Press return" answer that the window's own replaced while it is open.
WindowReturnPoll gReplacedReturnPoll = nullptr;
bool gReturnPollInstalled = false;
uint64_t gPresentedFrames = 0;
// Frames presented once the window's close was asked for: the way out shows no more than the
// frame under way, whatever screen it leaves.
uint64_t gPresentedAfterClose = 0;

bool LockScreen() {
  if (SDL_MUSTLOCK(PlatformState.screenSurface) &&
      SDL_LockSurface(PlatformState.screenSurface) < 0) {
    std::fprintf(stderr, "Can't lock screen: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

void UnlockScreen() {
  if (SDL_MUSTLOCK(PlatformState.screenSurface)) {
    SDL_UnlockSurface(PlatformState.screenSurface);
  }
}

void FreeScreenSurfaces() {
  SDL_FreeSurface(PlatformState.screenSurface);
  SDL_FreeSurface(PlatformState.rgbSurface);
  if (PlatformState.texture != nullptr) {
    SDL_DestroyTexture(PlatformState.texture);
  }
  PlatformState.screenSurface = nullptr;
  PlatformState.rgbSurface = nullptr;
  PlatformState.texture = nullptr;
}

void SetConfinement(SDL_Rect rect) {
  if (PlatformState.window != nullptr) {
    SDL_SetWindowMouseRect(PlatformState.window, &rect);
  }
}

[[noreturn]] void FailStart(const char* what) {
  Log().error("{} SDL_Error: {}", what, SDL_GetError());
  ExitProcess(1);
}

void OpenAudio() {
  const int channels = std::max(10, ConfigGlobals.SoundChannelCount);
  SizeChannelEffectTable(channels);
  // The sound code builds its chunks for exactly these formats, so SDL may not change them.
  const int opened = ConfigGlobals.hqSound
                         ? Mix_OpenAudioDevice(44100, AUDIO_S16LSB, 2, 4096, nullptr, 0)
                         : Mix_OpenAudioDevice(22050, AUDIO_U8, 2, 4096, nullptr, 0);
  if (opened != 0) {
    Log().info("audio device not opened: {}", Mix_GetError());
    return;
  }
  Mix_AllocateChannels(channels + 2);
  Mix_ChannelFinished(OnMixerChannelFinished);
}

void SetStartPalette() {
  for (int i = 0; i < 256; ++i) {
    const uint8_t v = i == 0 ? 63 : 0;
    const uint8_t sdl = i == 0 ? 255 : 0;  // kept: full white, not 63 x 4
    std::memset(PlatformState.paletteCopy + i * 3, v, 3);
    PlatformState.sdlColours[i] = {sdl, sdl, sdl, 255};
  }
  SDL_SetPaletteColors(PlatformState.screenSurface->format->palette, PlatformState.sdlColours, 0,
                       256);
}

// The scan codes that answer "Press return" in the window.
constexpr uint8_t kReturnScan = 0x1C;
constexpr uint8_t kEscapeScan = 0x01;

// A window a player can see and answer: not SDL's dummy or offscreen one.
bool WindowCanBeAnswered() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "dummy") != 0 &&
         std::strcmp(driver, "offscreen") != 0;
}

// One look at the window while the console waits for Return: Return or Escape pressed, or a
// close asked for. The screen is shown again each time, so the message comes back after the
// window was covered.
bool AnsweredInWindow() {
  LastKeyScan = 0;
  PumpEvents();
  BlitAndPresent();
  return WindowCloseRequested != 0 || LastKeyScan == kReturnScan || LastKeyScan == kEscapeScan;
}

void SubscribeWindowHandlers() {
  if (gBusLink.subscribeScene) {
    gBusLink.subscribeScene([](int scene) { PlatformState.scene = scene; });
  }
  if (gBusLink.subscribeGameState) {
    gBusLink.subscribeGameState([](int state) {
      if (state == 3) {
        ResetMouseConfinement();
      }
    });
  }
  if (gBusLink.subscribeResolution) {
    gBusLink.subscribeResolution([](unsigned, unsigned) { ConfineMouseToResolution(); });
  }
}

}  // namespace

void SetPlatformBusLink(PlatformBusLink link) { gBusLink = std::move(link); }
const PlatformBusLink& CurrentPlatformBusLink() { return gBusLink; }

bool PlatformStarted() { return gStarted; }
uint64_t PresentedFrameCount() { return gPresentedFrames; }

SDL_Rect PresentRect(int windowWidth, int windowHeight, int displayWidth, int displayHeight,
                     bool keepAspect) {
  if (!keepAspect || displayWidth <= 0 || displayHeight <= 0) {
    return {0, 0, windowWidth, windowHeight};
  }
  const float sx = static_cast<float>(windowWidth) / static_cast<float>(displayWidth);
  const float sy = static_cast<float>(windowHeight) / static_cast<float>(displayHeight);
  const float scale = sx >= sy ? sy : sx;
  const int w = SaturatedInt(static_cast<float>(displayWidth) * scale);
  const int h = SaturatedInt(static_cast<float>(displayHeight) * scale);
  if (sx >= sy) {
    return {(windowWidth - w) / 2, 0, w, h};
  }
  return {0, (windowHeight - h) / 2, w, h};
}

SDL_Rect ChooseDisplayRect(const std::vector<SDL_Rect>& bounds, int displayIndex, int width,
                           int height) {
  SDL_Rect rect{0, 0, 0, 0};
  if (displayIndex >= 0 && static_cast<size_t>(displayIndex) < bounds.size()) {
    rect = bounds[displayIndex];
  }
  if (rect.w < width || rect.h < height) {
    auto fits = std::find_if(bounds.begin(), bounds.end(),
                             [&](const SDL_Rect& b) { return b.w >= width && b.h >= height; });
    rect = fits != bounds.end() ? *fits : SDL_Rect{0, 0, width, height};
  }
  return rect;
}

std::vector<SDL_Rect> GetDisplayBounds() {
  std::vector<SDL_Rect> bounds;
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect rect;
    if (SDL_GetDisplayBounds(i, &rect) == 0) {
      bounds.push_back(rect);
    }
  }
  return bounds;
}

bool CreateScreenSurfaces(int width, int height) {
  SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, width, height, 8, SDL_PIXELFORMAT_INDEX8);
  SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Texture* texture = PlatformState.renderer == nullptr
                             ? nullptr
                             : SDL_CreateTexture(PlatformState.renderer, SDL_PIXELFORMAT_RGB888,
                                                 SDL_TEXTUREACCESS_STREAMING, width, height);
  if (screen == nullptr || rgb == nullptr || texture == nullptr) {
    Log().error("screen surfaces of {}x{} not made: {}", width, height, SDL_GetError());
    SDL_FreeSurface(screen);
    SDL_FreeSurface(rgb);
    if (texture != nullptr) {
      SDL_DestroyTexture(texture);
    }
    return false;
  }
  PlatformState.screenSurface = screen;
  PlatformState.rgbSurface = rgb;
  PlatformState.texture = texture;
  return true;
}

void BlitAndPresent() {
  if (PlatformState.screenSurface == nullptr) {
    return;
  }
  const SDL_Rect source{0, 0, DisplaySize.width, DisplaySize.height};
  const SDL_Rect target = PresentRect(WindowWidth, WindowHeight, DisplaySize.width,
                                      DisplaySize.height, PresenterKeepAspectRatio);
  SDL_BlitSurface(PlatformState.screenSurface, nullptr, PlatformState.rgbSurface, nullptr);
  SDL_UpdateTexture(PlatformState.texture, nullptr, PlatformState.rgbSurface->pixels,
                    PlatformState.rgbSurface->pitch);
  SDL_RenderCopy(PlatformState.renderer, PlatformState.texture, &source, &target);
  SDL_RenderPresent(PlatformState.renderer);
  SDL_RenderClear(PlatformState.renderer);
}

void PresentFrame(const uint8_t* buffer) {
  if (UnderHarness) {
    return;
  }
  SDL_Surface*& screen = PlatformState.screenSurface;
  PlatformState.presentedWidth = screen != nullptr ? screen->w : 0;
  if (CommandLineOptions.hide_graphics) {
    return;
  }
  const bool closeAsked = WindowCloseRequested != 0;
  PumpEvents();  // a quit request is kept in WindowCloseRequested
  if (screen == nullptr) {
    return;  // the platform has not started
  }
  if (DisplaySize.width != screen->w || DisplaySize.height != screen->h) {
    SDL_RenderClear(PlatformState.renderer);
    FreeScreenSurfaces();
    if (!CreateScreenSurfaces(DisplaySize.width, DisplaySize.height)) {
      return;
    }
    SDL_SetPaletteColors(screen->format->palette, PlatformState.sdlColours, 0, 256);
  }
  if (!LockScreen()) {
    return;
  }
  if (buffer != nullptr) {
    // mend: the rows of an 8-bit surface are padded to 4 bytes (1366 wide: 1368), so one
    // width x height copy skewed every row; copy row by row at the surface's pitch.
    auto* pixels = static_cast<uint8_t*>(screen->pixels);
    for (int y = 0; y < screen->h; ++y) {
      std::memcpy(pixels + static_cast<size_t>(y) * screen->pitch,
                  buffer + static_cast<size_t>(y) * screen->w, static_cast<size_t>(screen->w));
    }
  }
  UnlockScreen();
  BlitAndPresent();
  ++gPresentedFrames;
  gPresentedAfterClose += closeAsked ? 1 : 0;
}

void PumpWindowEvents() {
  if (!UnderHarness && gStarted) {
    PumpEvents();
  }
}

void SetWindowMode(bool fullscreen) {
  SDL_Window* window = PlatformState.window;
  if (window == nullptr) {
    return;
  }
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
    SDL_Log("SDL_GetDesktopDisplayMode failed: %s", SDL_GetError());
    return;
  }
  SDL_SetWindowMinimumSize(window, 640, 480);
  if (fullscreen) {
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_SetWindowSize(window, desktop.w, desktop.h);
  } else {
    SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowBordered(window, SDL_TRUE);
    SDL_SetWindowResizable(window, SDL_TRUE);
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) {
      top = left = bottom = right = 0;  // no window manager draws borders
    }
    SDL_SetWindowPosition(window, left, top);
    int w = ConfigGlobals.windowResWidth;
    int h = ConfigGlobals.windowResHeight;
    if (w >= desktop.w || h >= desktop.h) {
      w -= left + right;
      h -= top + bottom;
    }
    SDL_SetWindowSize(window, w, h);
    SDL_RestoreWindow(window);
  }
  WindowGrabbed = fullscreen ? 1 : 0;
  SDL_SetWindowGrab(window, fullscreen ? SDL_TRUE : SDL_FALSE);
}

void ConfineMouseToResolution() {
  if (Screen2DSize.width > 640 && Screen2DSize.height > 480) {
    const int w = std::min(SaturatedInt(Screen2DSize.width),
                           SaturatedInt(UsableMouseScale(ConfigGlobals.mouseScaleX) * 640.0f));
    const int h = std::min(SaturatedInt(Screen2DSize.height),
                           SaturatedInt(UsableMouseScale(ConfigGlobals.mouseScaleY) * 480.0f));
    SetConfinement({0, 0, w, h});
  } else {
    ResetMouseConfinement();
  }
}

void ResetMouseConfinement() { SetConfinement({0, 0, 640, 480}); }

void InitPlatform(int windowWidth, int windowHeight, int gameWidth, int gameHeight,
                  bool maintainAspectRatio, int displayIndex) {
  if (gStarted) {
    return;
  }
  gStarted = true;
  WindowCloseRequested = 0;
  PresenterKeepAspectRatio = maintainAspectRatio;
  WindowWidth = static_cast<uint16_t>(windowWidth);
  WindowHeight = static_cast<uint16_t>(windowHeight);

  // SIGINT and SIGTERM keep ending the process at once, also where no window events are read.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
    // mend: a failed start ended the process with 0, reporting success
    FailStart("SDL could not initialize!");
  }
  if (gBusLink.subscribeGameState) {
    gBusLink.subscribeGameState([](int state) {
      if (state == 3) {
        FreeDangerMusicChunk();
      }
    });
  }
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  InitJoystick();

  SDL_ShowCursor(SDL_DISABLE);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");  // kept: the last setting is in force

  const SDL_Rect place =
      ChooseDisplayRect(GetDisplayBounds(), displayIndex, windowWidth, windowHeight);
  PlatformState.window = SDL_CreateWindow("Tarnmoor 2 HD - (Kindlefork)", place.x, place.y, place.w,
                                          place.h, SDL_WINDOW_FULLSCREEN_DESKTOP);
  if (PlatformState.window == nullptr) {
    FailStart("Window could not be created!");
  }
  SetWindowMode(!ConfigGlobals.startWindowed);

  PlatformState.renderer = SDL_CreateRenderer(
      PlatformState.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (PlatformState.renderer == nullptr) {
    // Without a GPU there is no accelerated renderer; SDL's software renderer does the job.
    PlatformState.renderer = SDL_CreateRenderer(PlatformState.window, -1,
                                                SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  }
  if (PlatformState.renderer == nullptr) {
    // mend: the renderer was used unchecked
    FailStart("Renderer could not be created!");
  }
  SDL_SetRenderDrawColor(PlatformState.renderer, 0, 0, 0, 255);
  if (!CreateScreenSurfaces(gameWidth, gameHeight)) {
    FailStart("Screen surfaces could not be created!");
  }
  // mend: the 1995 port blended the texture; the frame is opaque, so no pixel changes, but
  // SDL's software renderer (no GPU) took ten times as long for a blended copy (18.7 ms
  // against 1.9 ms at 1920 x 1080).
  SDL_SetTextureBlendMode(PlatformState.texture, SDL_BLENDMODE_NONE);
  SDL_RenderClear(PlatformState.renderer);
  SDL_RenderPresent(PlatformState.renderer);

  ResetMouseConfinement();
  SubscribeWindowHandlers();

  if (!LoadDebugFonts()) {
    Log().error("Failed to load font!");
    ExitProcess(-1);
  }
  // The audio thread reads SDL's hints unlocked as it starts, and creating the window and
  // its renderer sets some: the device opens once the video side is done.
  OpenAudio();
  if (WindowCanBeAnswered()) {
    gReplacedReturnPoll = SetWindowReturnPoll(&AnsweredInWindow);
    gReturnPollInstalled = true;
  }
  SetStartPalette();
  if (!LockScreen()) {
    return;
  }
  SDL_FillRect(PlatformState.screenSurface, nullptr, 1);
  UnlockScreen();
  BlitAndPresent();
}

void InitPlatform() {
  const ConfigGlobalsRecord& c = ConfigGlobals;
  InitPlatform(c.windowResWidth, c.windowResHeight, c.gameResWidth, c.gameResHeight,
               c.maintainAspectRatio, c.displayIndex);
}

void ShutdownPlatform() {
  if (WindowCloseRequested != 0) {
    Log().debug("Frames shown after the window's close was asked for: {}", gPresentedAfterClose);
  }
  gPresentedAfterClose = 0;
  if (gReturnPollInstalled) {
    SetWindowReturnPoll(gReplacedReturnPoll);
    gReturnPollInstalled = false;
  }
  CloseJoystick();
  while (Mix_QuerySpec(nullptr, nullptr, nullptr) != 0) {
    Mix_CloseAudio();  // the device InitPlatform opened, whatever the sound layer left
  }
  SDL_FreeSurface(PlatformState.font16Surface);
  SDL_FreeSurface(PlatformState.font8Surface);
  PlatformState.font16Surface = nullptr;
  PlatformState.font8Surface = nullptr;
  FreeScreenSurfaces();
  if (PlatformState.renderer != nullptr) {
    SDL_DestroyRenderer(PlatformState.renderer);
  }
  if (PlatformState.window != nullptr) {
    SDL_DestroyWindow(PlatformState.window);
  }
  PlatformState.renderer = nullptr;
  PlatformState.window = nullptr;
  if (gStarted) {
    SDL_Quit();
  }
  gStarted = false;
}
