#pragma once
// The platform layer as a test meets it: a started window on SDL's dummy (or a real X)
// driver with debug fonts of the test's making, a small event bus behind the platform's bus
// link, gamepad configurations, and every platform global put back between tests.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/shell/core/config_globals.h"
#include "tests/support/temp_dir.h"

// SDL's dummy video and audio drivers unless the environment names others (an X test
// sets x11), so a test binary run by hand needs no display.
void DefaultToDummyDrivers();

// Puts every global the platform layer reads or writes back to its start value (the SDL
// objects excepted: ShutdownPlatform frees those).
void ResetPlatformGlobals();

// Sets a 6-bit palette as the game's SetPalette does: the copy, the SDL colours (x 4) and
// the screen surface's palette.
void SetTestPalette(const uint8_t* palette);

struct PlatformStart {
  int windowWidth = 640, windowHeight = 480;
  int gameWidth = 640, gameHeight = 480;
  bool keepAspect = false;
  int displayIndex = 0;
  bool startWindowed = true;
  bool codedFonts = true;  // else one white glyph (`glyph`) on black
  uint8_t glyph = 'X';
  // Runs after the globals are reset and before InitPlatform (configuration, devices).
  std::function<void()> beforeStart = nullptr;
};

// For its scope: the fonts in a temporary working folder, the platform started with
// `start`, and at the end the platform shut down and its globals reset.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(const PlatformStart& start = {});
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  ScopedCwd cwd_;
};

// A stand-in for the game's event bus, installed as the platform's bus link for its scope:
// subscribers by event type, called in registration order.
class TestPlatformBus {
 public:
  TestPlatformBus();
  ~TestPlatformBus();
  TestPlatformBus(const TestPlatformBus&) = delete;
  TestPlatformBus& operator=(const TestPlatformBus&) = delete;

  void PublishScene(int scene);
  void PublishGameState(int state);
  void PublishResolution(unsigned width, unsigned height);

  std::vector<std::function<void(int)>> scene, gameState;
  std::vector<std::function<void(unsigned, unsigned)>> resolution;
  // Event<int, int> (type 1) subscribers; a test adds its own (an empty one throws
  // std::bad_function_call when published, as on the game's bus).
  std::vector<std::function<void(int, int)>> windowSize;
};

// A pad with every function configured: axes 0 yaw, 1 pitch, 2 long, 3 trans; nav axes 0/1;
// triggers 2/3; hat 0 nav, hat 1 movement; buttons 1..8; dead zones 3000 (nav 6000).
GamepadConfigRecord FullPadConfig();
