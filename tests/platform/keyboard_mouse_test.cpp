// Keyboard, mouse and window events as the game meets them: SDL events pushed into a real
// (dummy-driver) window's queue, read back through the key table, the last key, the window
// size and the pointer handler.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <vector>

#include "engine/platform/gamepad.h"
#include "engine/platform/input_events.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/floor_services.h"
#include "engine/ui/ui.h"
#include "tests/support/platform_session.h"
#include "tests/support/sdl_events.h"

namespace {

using PointerEvent = std::tuple<int, int, int>;  // flags, x, y

// Records what reaches the pointer handler.
class PointerLog {
 public:
  std::vector<PointerEvent> events;

 private:
  ScopedHook<void(uint8_t, int, int)> fake_{
      UiServices.handlePointerEvent,
      [this](uint8_t flags, int x, int y) { events.emplace_back(flags, x, y); }};
};

SDL_MouseButtonEvent ButtonEvent(uint8_t button, bool pressed) {
  SDL_MouseButtonEvent e{};
  e.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.state = pressed ? SDL_PRESSED : SDL_RELEASED;
  e.button = button;
  return e;
}

int HeldKeys() {
  int held = 0;
  for (uint8_t k : PlatformState.keyState) {
    held += k != 0;
  }
  return held;
}

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPlatformGlobals(); }
  void TearDown() override { ResetPlatformGlobals(); }
};

// The expected codes are 16-bit, and their high byte is the index the key sets in the key table:
// A, scancode 4, gives 0x1E61, and pressing A in the next tests sets keyState[0x1E]. Several
// scancodes share one code, as 40, 88 and 158 all giving 0x1C0D, so the table is many-to-one.
TEST_F(InputTest, ScancodeTableWholeInAMenuScene) {
  struct Row {
    uint16_t scancode;
    uint16_t code;
  };
  std::vector<Row> rows = {
      {4, 0x1E61},   {5, 0x3062},   {6, 0x2E63},   {7, 0x2064},   {8, 0x1265},   {9, 0x2166},
      {10, 0x2267},  {11, 0x2368},  {12, 0x1769},  {13, 0x246A},  {14, 0x256B},  {15, 0x266C},
      {16, 0x326D},  {17, 0x316E},  {18, 0x186F},  {19, 0x1970},  {20, 0x1071},  {21, 0x1372},
      {22, 0x1F73},  {23, 0x1474},  {24, 0x1675},  {25, 0x2F76},  {26, 0x1177},  {27, 0x2D78},
      {28, 0x1579},  {29, 0x2C7A},  {30, 0x0231},  {31, 0x0332},  {32, 0x0433},  {33, 0x0534},
      {34, 0x0635},  {35, 0x0736},  {36, 0x0837},  {37, 0x0938},  {38, 0x0A39},  {39, 0x0B30},
      {40, 0x1C0D},  {88, 0x1C0D},  {158, 0x1C0D}, {41, 0x011B},  {42, 0x0E08},  {43, 0x0F09},
      {186, 0x0F09}, {44, 0x3920},  {45, 0x0C2D},  {86, 0x0C2D},  {46, 0x0D3D},  {87, 0x0D3D},
      {47, 0x1A5B},  {48, 0x1B5D},  {49, 0x2B5C},  {51, 0x273B},  {52, 0x2827},  {53, 0x2960},
      {54, 0x332C},  {55, 0x342E},  {56, 0x352F},  {58, 0x3B00},  {59, 0x3C00},  {60, 0x3D00},
      {61, 0x3E00},  {62, 0x3F00},  {63, 0x4000},  {64, 0x4100},  {65, 0x4200},  {66, 0x4300},
      {67, 0x4400},  {73, 0x5200},  {74, 0x4700},  {75, 0x4900},  {76, 0x5300},  {77, 0x4F00},
      {78, 0x5000},  {79, 0x4D00},  {80, 0x4B00},  {81, 0x5000},  {82, 0x4800},  {224, 0x1D00},
      {228, 0x1D00}, {225, 0x2A00}, {229, 0x3600}, {226, 0x3800}, {230, 0x3800},
  };
  // Unlisted keys come back as themselves: F11, F12, keypad 1 and 9, keypad * and /, the
  // Windows keys, a media key, and 0.
  for (uint16_t unlisted : {68, 69, 89, 97, 85, 84, 227, 231, 258, 0, 50}) {
    // Unlisted rows map to themselves, so the check below expects ScancodeListed to be false
    // exactly where the code equals the scancode; this holds only because no listed row maps to
    // its own value.
    rows.push_back({unlisted, unlisted});
  }
  int listed = 0;
  for (const Row& row : rows) {
    EXPECT_EQ(ScancodeToDosKey(row.scancode), row.code) << row.scancode;
    EXPECT_EQ(ScancodeListed(row.scancode), row.code != row.scancode) << row.scancode;
    listed += ScancodeListed(row.scancode);
  }
  // Counting every listed scancode over the whole SDL range and comparing it with the rows found
  // listed proves the table holds no entry beyond those rows.
  int tableSize = 0;
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    tableSize += ScancodeListed(static_cast<uint16_t>(s));
  }
  EXPECT_EQ(tableSize, listed);  // nothing listed beyond the rows above
}

// Only scenes 1, 3 and 4 swap the seven bound keys for the flying codes; scenes 0, 2, 5 and 6 give
// each key its own table code.
TEST_F(InputTest, ConfiguredKeysBecomeTheFlyingKeysInScenes1To4Only) {
  // forward W, backwards S, left A, right D, map Tab, spellMenu Space, spellMenuMark LShift
  const int bindings[7] = {26, 22, 4, 7, 43, 44, 225};
  std::copy(std::begin(bindings), std::end(bindings), ConfigGlobals.keyBindings);
  const uint16_t flying[7] = {0x4800, 0x5000, 0x4B00, 0x4D00, 0x1C0D, 0x1D00, 0x2A00};
  for (int scene = 0; scene <= 6; ++scene) {
    PlatformState.scene = scene;
    const bool flies = scene == 1 || scene == 3 || scene == 4;
    for (int i = 0; i < 7; ++i) {
      const auto scancode = static_cast<uint16_t>(bindings[i]);
      SCOPED_TRACE(testing::Message() << "scene " << scene << " binding " << i);
      // All seven bindings here are listed scancodes, so `own` is always their table code, for
      // example 0x1177 for W (26).
      const uint16_t own = ScancodeListed(scancode) ? ScancodeToDosKey(scancode) : scancode;
      EXPECT_EQ(ScancodeToDosKey(scancode), flies ? flying[i] : own);
    }
  }
  // spellMenu is tested before map; a key bound to both is Ctrl.
  PlatformState.scene = 1;
  // Map and spellMenu are both bound to 44 now; getting spellMenu's 0x1D00 rather than map's
  // 0x1C0D shows which binding is tried first.
  ConfigGlobals.keyBindings[4] = 44;
  EXPECT_EQ(ScancodeToDosKey(44), 0x1D00);
  // An unset binding (0) matches nothing, not even scancode 0.
  ConfigGlobals = ConfigGlobalsRecord{};
  EXPECT_EQ(ScancodeToDosKey(0), 0);
}

// PumpEvents returns 1 when the queue empties without a quit; the quit test shows it returns 0 on
// SDL_QUIT.
TEST_F(InputTest, KeyEventsSetAndClearTheTableAndTheLastKey) {
  ScopedPlatform platform;
  PushKey(true, SDL_SCANCODE_A);
  EXPECT_EQ(PumpEvents(), 1);
  EXPECT_EQ(PlatformState.keyState[0x1E], 0x1E);
  EXPECT_EQ(LastKeyScan, 0x1E);
  EXPECT_EQ(KeyPressedFlag, 1);
  EXPECT_EQ(PlatformState.lastSdlScancode, SDL_SCANCODE_A);
  PushKey(true, SDL_SCANCODE_RETURN);
  PushKey(false, SDL_SCANCODE_A);
  PumpEvents();
  EXPECT_EQ(PlatformState.keyState[0x1E], 0);
  EXPECT_EQ(PlatformState.keyState[0x1C], 0x1C);
  EXPECT_EQ(LastKeyScan, 0x1C);  // a release leaves the last key alone
  // The press of Return then the release of A leave lastSdlScancode at A, so unlike LastKeyScan it
  // follows releases too.
  EXPECT_EQ(PlatformState.lastSdlScancode, SDL_SCANCODE_A);
  ClearKeyState();
  EXPECT_EQ(HeldKeys(), 0);
}

TEST_F(InputTest, UnlistedKeysOnlySetThePressedFlag) {
  ScopedPlatform platform;
  for (uint16_t scancode : {68, 89, 258}) {  // F11, keypad 1, a media key
    LastKeyScan = 0x30;
    KeyPressedFlag = 0;
    PushKey(true, static_cast<SDL_Scancode>(scancode));
    PumpEvents();
    EXPECT_EQ(KeyPressedFlag, 1) << scancode;
    EXPECT_EQ(PlatformState.lastSdlScancode, scancode);
    EXPECT_EQ(LastKeyScan, 0x30) << scancode;
    EXPECT_EQ(HeldKeys(), 0) << scancode;
    // An unlisted key would map to its own scancode, but neither its press nor its release writes
    // the key table.
    PlatformState.keyState[0] = 0x77;  // a release does not clear slot 0 either
    PushKey(false, static_cast<SDL_Scancode>(scancode));
    PumpEvents();
    EXPECT_EQ(PlatformState.keyState[0], 0x77) << scancode;
    PlatformState.keyState[0] = 0;
  }
}

// Looping over both Alt keys toggles fullscreen twice, so the window ends windowed, and the grab
// is checked to follow fullscreen each time. KeyPressedFlag is still 1 though Enter reaches
// neither the table nor LastKeyScan.
TEST_F(InputTest, AltEnterTogglesFullscreenAndCtrlF10TheGrabWithoutEnteringKeys) {
  ScopedPlatform platform({.startWindowed = true});
  auto fullscreen = [] {
    return (SDL_GetWindowFlags(PlatformState.window) & SDL_WINDOW_FULLSCREEN) != 0;
  };
  ASSERT_FALSE(fullscreen());
  for (uint16_t alt : {KMOD_LALT, KMOD_RALT}) {
    const bool before = fullscreen();
    PushKey(true, SDL_SCANCODE_RETURN, alt);
    PumpEvents();
    EXPECT_NE(fullscreen(), before) << alt;
    EXPECT_EQ(WindowGrabbed, fullscreen() ? 1 : 0);
    EXPECT_EQ(PlatformState.keyState[0x1C], 0) << alt;
    EXPECT_EQ(LastKeyScan, 0) << alt;
    EXPECT_EQ(KeyPressedFlag, 1);
  }
  // Both SDL's global modifier state and the event's own modifiers say Ctrl; they are cleared
  // together before the plain F10, which must then reach the table as 0x44.
  SDL_SetModState(KMOD_LCTRL);
  const uint8_t grabbed = WindowGrabbed;
  PushKey(true, SDL_SCANCODE_F10, KMOD_LCTRL);
  PumpEvents();
  EXPECT_NE(WindowGrabbed, grabbed);
  EXPECT_EQ(PlatformState.keyState[0x44], 0);
  SDL_SetModState(KMOD_NONE);
  PushKey(true, SDL_SCANCODE_F10);
  PumpEvents();
  EXPECT_EQ(PlatformState.keyState[0x44], 0x44);
}

TEST_F(InputTest, AResizeStoresTheWindowSizeAndCallsTheWindowSizeSubscribers) {
  TestPlatformBus bus;
  ScopedPlatform platform;
  std::vector<std::pair<int, int>> seen;
  bus.windowSize.push_back([&](int w, int h) { seen.emplace_back(w, h); });
  SDL_SetWindowSize(PlatformState.window, 800, 600);
  // Flushing drops the window events that SDL_SetWindowSize queued, so only the pushed RESIZED
  // event is pumped.
  SDL_FlushEvent(SDL_WINDOWEVENT);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_RESIZED;
  e.window.windowID = SDL_GetWindowID(PlatformState.window);
  // The pushed event's size fields are zero, yet 800 x 600 is expected, so the stored size cannot
  // come from those fields and must match the window itself.
  SDL_PushEvent(&e);
  PumpEvents();
  EXPECT_EQ(WindowWidth, 800);
  EXPECT_EQ(WindowHeight, 600);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{800, 600}}));
  // A subscriber without a handler is an error of the bus's kind, out of the pump.
  bus.windowSize.emplace_back();
  SDL_PushEvent(&e);
  EXPECT_THROW(PumpEvents(), std::bad_function_call);
}

// The pump stops at the quit and returns 0, leaving B queued; only the second pump sets
// keyState[0x30].
TEST_F(InputTest, QuitReturnsZeroAndLeavesLaterEventsQueued) {
  ScopedPlatform platform;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  PushKey(true, SDL_SCANCODE_B);
  EXPECT_EQ(PumpEvents(), 0);
  EXPECT_EQ(PlatformState.keyState[0x30], 0);
  EXPECT_EQ(PumpEvents(), 1);
  EXPECT_EQ(PlatformState.keyState[0x30], 0x30);
}

TEST_F(InputTest, AQuitOrTheGameWindowsCloseIsKeptForTheGameByEveryPump) {
  ScopedPlatform platform;
  const Uint32 game = SDL_GetWindowID(PlatformState.window);
  struct Case {
    const char* name;
    Uint32 type;
    Uint32 window;
    std::function<void()> pump;
    uint8_t closeRequested;
  };
  const Case cases[] = {
      {"quit, the frame's present", SDL_QUIT, 0, [] { PresentFrame(nullptr); }, 1},
      {"quit, a frame not shown", SDL_QUIT, 0, [] { PumpWindowEvents(); }, 1},
      {"the game window closed", SDL_WINDOWEVENT, game, [] { PumpEvents(); }, 1},
      {"another window closed", SDL_WINDOWEVENT, game + 1, [] { PumpEvents(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowCloseRequested = 0;
    // Every event is flushed first so that a quit or close left over from an earlier case cannot
    // set the flag.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event e{};
    e.type = c.type;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = c.window;
    SDL_PushEvent(&e);
    // PresentFrame(nullptr) and PumpWindowEvents must record a quit as PumpEvents does; a close
    // for any window ID other than the game's sets nothing.
    c.pump();
    EXPECT_EQ(WindowCloseRequested, c.closeRequested);
  }
}

// Spell buttons give 2 or 4 for left and 8 or 16 for right on press or release, in every scene
// tried. Map, spellMenu and spellMenuMark buttons press their bound key's flying code only in
// scenes 1 and 3 here, and nothing in scenes 0 and 5; button 6 is unbound.
TEST_F(InputTest, MouseButtonFlagsByScene) {
  // spellLeft 1, spellRight 3, map 2, spellMenu 4, spellMenuMark 5; keyboard map Tab,
  // spellMenu Space, spellMenuMark LShift.
  const int buttons[5] = {1, 3, 2, 4, 5};
  struct Case {
    int scene;
    uint8_t button;
    bool pressed;
    uint8_t flags;
    int heldScan;  // the key held afterwards (-1 none)
    uint16_t lastScancode;
  };
  const Case cases[] = {
      {1, 1, true, 2, -1, 0},     {1, 1, false, 4, -1, 0},   {3, 3, true, 8, -1, 0},
      {3, 3, false, 16, -1, 0},   {1, 2, true, 0, 0x1C, 43}, {1, 4, true, 0, 0x1D, 44},
      {3, 5, true, 0, 0x36, 225}, {0, 1, true, 2, -1, 0},    {0, 1, false, 4, -1, 0},
      {2, 3, true, 8, -1, 0},     {4, 3, false, 16, -1, 0},  {5, 2, true, 0, -1, 0},
      {0, 4, true, 0, -1, 0},     {1, 6, true, 0, -1, 0},
  };
  for (const Case& c : cases) {
    // Resetting inside the loop clears the key, LastKeyScan and lastSdlScancode a previous case
    // may have left, and the bindings are then set again.
    ResetPlatformGlobals();
    std::copy(std::begin(buttons), std::end(buttons), ConfigGlobals.mouseButtons);
    ConfigGlobals.keyBindings[4] = 43;
    ConfigGlobals.keyBindings[5] = 44;
    ConfigGlobals.keyBindings[6] = 225;
    PlatformState.scene = c.scene;
    SCOPED_TRACE(testing::Message()
                 << "scene " << c.scene << " button " << int(c.button) << " " << c.pressed);
    EXPECT_EQ(MouseButtonFlags(ButtonEvent(c.button, c.pressed)), c.flags);
    EXPECT_EQ(HeldKeys(), c.heldScan >= 0 ? 1 : 0);
    if (c.heldScan >= 0) {
      EXPECT_EQ(PlatformState.keyState[c.heldScan], c.heldScan);
      EXPECT_EQ(LastKeyScan, c.heldScan);
      // and its release clears the key but not the last key
      EXPECT_EQ(MouseButtonFlags(ButtonEvent(c.button, false)), 0);
      EXPECT_EQ(PlatformState.keyState[c.heldScan], 0);
      EXPECT_EQ(LastKeyScan, c.heldScan);
    }
    EXPECT_EQ(PlatformState.lastSdlScancode, c.lastScancode);
  }
  // A button bound as both spell buttons adds both flags.
  ResetPlatformGlobals();
  ConfigGlobals.mouseButtons[0] = ConfigGlobals.mouseButtons[1] = 1;
  PlatformState.scene = 1;
  EXPECT_EQ(MouseButtonFlags(ButtonEvent(1, true)), 2 + 8);
  EXPECT_EQ(MouseButtonFlags(ButtonEvent(1, false)), 4 + 16);
}

// At width 1920 and scale 1, x is tripled: 1000 gives 3000 and -7 gives -21. Scale 2 halves that
// to 1500. Scales of 0, below 0, NaN or infinity give the same 3000 as scale 1. At widths 640 and
// 320, and at 1000 with scale 2, x comes back unchanged.
TEST_F(InputTest, PointerScalingIntoTheDisplaySpace) {
  struct Case {
    uint16_t width;
    float scale;
    int x;
    int expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {1920, 1.0f, 1000, 3000}, {640, 1.0f, 1000, 1000},   {640, 3.0f, 1000, 1000},
      {320, 1.0f, 100, 100},    {1920, 2.0f, 1000, 1500},  {1000, 2.0f, 500, 500},
      {1920, 0.0f, 1000, 3000}, {1920, -1.0f, 1000, 3000}, {1920, nan, 1000, 3000},
      {1920, inf, 1000, 3000},  {1920, 1.0f, -7, -21},
  };
  for (const Case& c : cases) {
    ResetPlatformGlobals();
    PointerLog log;
    DisplaySize = {c.width, 1080};
    ConfigGlobals.mouseScaleX = c.scale;
    ForwardMouseEvent(kPointerMoved, c.x, 240);
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(std::get<1>(log.events[0]), c.expected) << c.width << " at " << c.scale;
    EXPECT_EQ(std::get<2>(log.events[0]), 540);  // 1080 / 480 = 2.25
  }
  // SaturatedInt clamps doubles beyond the int range to its limits instead of overflowing.
  EXPECT_EQ(SaturatedInt(1e12), std::numeric_limits<int>::max());
  EXPECT_EQ(SaturatedInt(-1e12), std::numeric_limits<int>::min());
}

TEST_F(InputTest, PushedMouseEventsReachThePointerHandlerAndAReplayDropsThem) {
  ScopedPlatform platform;
  PointerLog log;
  DisplaySize = {1920, 1080};
  PlatformState.scene = 0;
  PushMouseButton(true, SDL_BUTTON_LEFT, 100, 100);
  PushMouseButton(false, SDL_BUTTON_RIGHT, 100, 200);
  PumpEvents();
  // Both positions are scaled as in the table test: x 100 × 3 = 300, y 100 × 2.25 = 225 and 200 ×
  // 2.25 = 450. The right button's release gives flag 16.
  EXPECT_EQ(log.events, (std::vector<PointerEvent>{{2, 300, 225}, {16, 300, 450}}));

  // Over another window (the state monitor's) the pointer is not the game's; over the
  // game's own window it is.
  log.events.clear();
  const Uint32 game = SDL_GetWindowID(PlatformState.window);
  // The events over game + 1 come first and both are dropped; only the motion (flag 1) and the
  // click (flag 2) over the game's window arrive, at 50 × 3 = 150 and 50 × 2.25 = 112.5 truncated
  // to 112.
  for (const Uint32 window : {game + 1, game}) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = window;
    motion.motion.x = motion.motion.y = 50;
    SDL_PushEvent(&motion);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button = ButtonEvent(SDL_BUTTON_LEFT, true);
    click.button.windowID = window;
    click.button.x = click.button.y = 50;
    SDL_PushEvent(&click);
  }
  PumpEvents();
  EXPECT_EQ(log.events, (std::vector<PointerEvent>{{1, 150, 112}, {2, 150, 112}}));

  // A replay in a running level supplies the input, unless the game is paused.
  log.events.clear();
  // With the replay query answering true and GameModeFlags[2] still clear, the move is dropped;
  // setting bit 0x01 there lets the next move through.
  SetReplayActiveQuery([] { return true; });
  ForwardMouseEvent(kPointerMoved, 10, 10);
  EXPECT_TRUE(log.events.empty());
  GameModeFlags[2] = 0x01;
  ForwardMouseEvent(kPointerMoved, 10, 10);
  EXPECT_EQ(log.events.size(), 1u);
}

TEST_F(InputTest, WarpPointerScalesBackAndRestsThePadPointer) {
  ScopedPlatform platform;
  PointerLog log;
  DisplaySize = {1920, 1080};
  // The warp target is in display space: 960 × 640 / 1920 = 320 and 540 × 480 / 1080 = 240 place
  // the pad pointer, and its rest moves with it.
  WarpPointer(960, 540);
  EXPECT_EQ(PadPointer.x, 320);
  EXPECT_EQ(PadPointer.y, 240);
  EXPECT_EQ(PadPointer.restX, 320);
  // The system pointer's motion comes back as the position warped to.
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = PadPointer.x;
  motion.motion.y = PadPointer.y;
  // A motion event at the window position 320, 240 is scaled up again and must reach the handler
  // as exactly 960, 540, the point warped to.
  SDL_PushEvent(&motion);
  PumpEvents();
  ASSERT_FALSE(log.events.empty());
  EXPECT_EQ(log.events.back(), PointerEvent(1, 960, 540));
  // Below 641 x 481 nothing is scaled.
  DisplaySize = {640, 480};
  WarpPointer(100, 50);
  EXPECT_EQ(PadPointer.x, 100);
  EXPECT_EQ(PadPointer.y, 50);
}

}  // namespace
