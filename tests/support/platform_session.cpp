/*
 * Starts and stops the platform layer for tests. ScopedPlatform writes debug fonts into its
 * temporary folder, makes that folder the working folder, resets the globals but keeps any bus
 * link already installed, applies the start settings and calls InitPlatform. Its destructor shuts
 * the platform down and resets again. TestPlatformBus installs a bus link whose lambdas store
 * subscribers in its public vectors, and its publish methods call them.
 */
#include "tests/support/platform_session.h"

#include <cstdlib>
#include <cstring>

#include "engine/platform/gamepad.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/ui/ui.h"
#include "regression/harness.h"
#include "tests/support/bmp_writer.h"

void DefaultToDummyDrivers() {
  // Passing 0 as the last argument keeps any value already set in the environment.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
}

void ResetPlatformGlobals() {
  PlatformStateRecord& s = PlatformState;
  std::memset(s.keyState, 0, sizeof s.keyState);
  s.presentedWidth = 0;
  s.textBufferWaitCount = 0;
  s.scene = 0;
  s.lastSdlScancode = 0;
  s.debugTextCursor = 0;
  LastKeyScan = 0;
  KeyPressedFlag = 0;
  WindowWidth = 640;
  WindowHeight = 480;
  WindowGrabbed = 0;
  WindowCloseRequested = 0;
  PresenterKeepAspectRatio = false;
  PadPointer = PadPointerState{};
  DisplaySize = DisplaySizeRecord{};
  Screen2DSize = Screen2DSizeRecord{};
  ConfigGlobals = ConfigGlobalsRecord{};
  CommandLineOptions.hide_graphics = 0;
  GameModeFlags[2] = 0;
  UnderHarness = false;
  SetPlatformBusLink({});
  SetReplayActiveQuery(nullptr);
  // SDL's modifier state is cleared too, so a held Shift or Ctrl from one test does not carry into
  // the next.
  SDL_SetModState(KMOD_NONE);
}

void SetTestPalette(const uint8_t* palette) {
  std::memcpy(PlatformState.paletteCopy, palette, 768);
  for (int i = 0; i < 256; ++i) {
    // Each 6-bit entry is scaled by 4, so 63 becomes 252. Alpha is always 255.
    PlatformState.sdlColours[i] = {static_cast<uint8_t>(palette[i * 3] * 4),
                                   static_cast<uint8_t>(palette[i * 3 + 1] * 4),
                                   static_cast<uint8_t>(palette[i * 3 + 2] * 4), 255};
  }
  // Without a screen surface, only the stored copies change.
  if (PlatformState.screenSurface != nullptr) {
    SDL_SetPaletteColors(PlatformState.screenSurface->format->palette, PlatformState.sdlColours, 0,
                         256);
  }
}

namespace {
std::string WriteFonts(const TempDir& dir, const PlatformStart& start) {
  if (start.codedFonts) {
    WriteCodedDebugFonts(dir.str());
  } else {
    WriteSingleGlyphDebugFonts(dir.str(), start.glyph);
  }
  return dir.str();
}
}  // namespace

// cwd_ is initialised from WriteFonts, so the fonts are in dir_ before the working folder changes.
// This depends on dir_ being declared before cwd_.
ScopedPlatform::ScopedPlatform(const PlatformStart& start) : cwd_(WriteFonts(dir_, start)) {
  DefaultToDummyDrivers();
  PlatformBusLink link = CurrentPlatformBusLink();  // a bus the test set up first stays
  ResetPlatformGlobals();
  // The saved link is put back after the reset, which would otherwise have cleared it.
  SetPlatformBusLink(std::move(link));
  ConfigGlobals.windowResWidth = start.windowWidth;
  ConfigGlobals.windowResHeight = start.windowHeight;
  ConfigGlobals.startWindowed = start.startWindowed;
  DisplaySize = {static_cast<uint16_t>(start.gameWidth), static_cast<uint16_t>(start.gameHeight)};
  if (start.beforeStart) {
    start.beforeStart();
  }
  InitPlatform(start.windowWidth, start.windowHeight, start.gameWidth, start.gameHeight,
               start.keepAspect, start.displayIndex);
}

ScopedPlatform::~ScopedPlatform() {
  ShutdownPlatform();
  ResetPlatformGlobals();
}

TestPlatformBus::TestPlatformBus() {
  PlatformBusLink link;
  // Each subscribe lambda captures this. The destructor installs an empty link, so the platform
  // does not keep calling into a destroyed bus.
  link.subscribeScene = [this](std::function<void(int)> f) { scene.push_back(std::move(f)); };
  link.subscribeGameState = [this](std::function<void(int)> f) {
    gameState.push_back(std::move(f));
  };
  link.subscribeResolution = [this](std::function<void(unsigned, unsigned)> f) {
    resolution.push_back(std::move(f));
  };
  link.publishWindowSize = [this](int w, int h) {
    for (auto& f : windowSize) {
      f(w, h);
    }
  };
  SetPlatformBusLink(std::move(link));
}

TestPlatformBus::~TestPlatformBus() { SetPlatformBusLink({}); }

void TestPlatformBus::PublishScene(int value) {
  for (auto& f : scene) {
    f(value);
  }
}
void TestPlatformBus::PublishGameState(int value) {
  for (auto& f : gameState) {
    f(value);
  }
}
void TestPlatformBus::PublishResolution(unsigned w, unsigned h) {
  for (auto& f : resolution) {
    f(w, h);
  }
}

GamepadConfigRecord FullPadConfig() {
  GamepadConfigRecord c;
  c.axisYaw = 0;
  c.axisPitch = 1;
  c.axisLong = 2;
  c.axisTrans = 3;
  c.axisNavNs = 0;
  c.axisNavEw = 1;
  c.axisFireR = 2;
  c.axisFireL = 3;
  for (uint8_t& f : c.axisFlags) {
    f = 1;
  }
  c.axisYawDeadZone = c.axisPitchDeadZone = c.axisLongDeadZone = c.axisTransDeadZone = 3000;
  c.axisLongNavDeadZone = c.axisTransNavDeadZone = 6000;
  c.triggerDeadZone = 3000;
  c.hatNav = 0;
  c.hatMov = 1;
  c.hatNavFlags = c.hatMovFlags = 1;
  c.buttonFireL = 1;
  c.buttonFireR = 2;
  c.buttonMenuSelect = 3;
  c.buttonSpell = 4;
  c.buttonMiniMap = 5;
  c.buttonPauseMenu = 6;
  c.buttonEsc = 7;
  c.hapticMaxGain = 75;
  return c;
}
