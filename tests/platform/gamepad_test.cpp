// The gamepad: ApplyGamepad as a function of (sample, configuration, held inputs, pointer
// state) in tables, then a virtual SDL joystick driving the pointer and the buttons through
// the event pump.
#include <gtest/gtest.h>

#include <SDL.h>

#include <tuple>
#include <vector>

#include "engine/platform/gamepad.h"
#include "engine/platform/input_events.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/floor_services.h"
#include "engine/ui/ui.h"
#include "tests/support/log_capture.h"
#include "tests/support/platform_session.h"

namespace {

// A pad at rest: sticks centred, triggers out.
GamepadSample Rest() {
  GamepadSample s;
  s.fireR = s.fireL = -32768;
  return s;
}

// The pointer in the flying scene: rest in the middle of 640 x 480, direct mode.
PadPointerState Flying() {
  PadPointerState p;
  p.x = p.restX = 320;
  p.y = p.restY = 240;
  p.maxX = 640;
  p.maxY = 480;
  p.navScene = 1;
  return p;
}

class GamepadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatformGlobals();
    // The movement keys are the arrows (their own DOS codes outside the flying scenes),
    // map Tab, spellMenu Left Ctrl.
    const int bindings[7] = {82, 81, 80, 79, 43, 224, 225};
    std::copy(std::begin(bindings), std::end(bindings), ConfigGlobals.keyBindings);
    config_ = FullPadConfig();
  }
  void TearDown() override { ResetPlatformGlobals(); }

  PadPointerEvent Apply(const GamepadSample& s, PadHeldInputs held = {}) {
    return ApplyGamepad(s, config_, held, state_);
  }

  GamepadConfigRecord config_;
  PadPointerState state_ = Flying();
};

TEST_F(GamepadTest, StickToPointerWithZonesAndDeadZones) {
  config_.yawZones = {{0, 10000, 0.5}, {10000, 20000, 2.0}};
  struct Case {
    int16_t yaw;
    int x;
    bool moved;
  };
  const Case cases[] = {
      {-32768, 0, true},                        // full left: rest + (-32768 x 320) >> 15
      {32767, 639, true},                       // full right: rest + (320 x 32767) >> 15
      {2000, 320, false},                       // inside the dead zone
      {-2999, 320, false}, {5000, 320, false},  // halved into the dead zone
      {8000, 359, true},                        // halved: 4000
      {15000, 612, true},                       // doubled: 30000
      {18000, 495, true},                       // doubled past 32767: kept
      {-20000, 124, true},                      // beyond the zones: factor 1
  };
  for (const Case& c : cases) {
    state_ = Flying();
    state_.idle = true;
    GamepadSample s = Rest();
    s.yaw = c.yaw;
    const PadPointerEvent e = Apply(s);
    EXPECT_EQ(state_.x, c.x) << c.yaw;
    EXPECT_EQ(state_.y, 240) << c.yaw;
    EXPECT_EQ(e.forward, c.moved) << c.yaw;  // an idle pad that does not move stays quiet
    if (e.forward) {
      EXPECT_EQ(e.x, c.x);
      EXPECT_EQ(e.flags, 0);
    }
  }
  // Pitch the same way on y, its own zones (none) and rest.
  GamepadSample s = Rest();
  s.pitch = 16384;
  state_ = Flying();
  Apply(s);
  EXPECT_EQ(state_.y, 240 + (240 * 16384 >> 15));
}

TEST_F(GamepadTest, DirectUnlessNavModeSpellButtonOrCtrlThenStepping) {
  struct Case {
    bool navMode, spell, ctrl;
    int x, y;
  };
  const Case cases[] = {
      {false, false, false, 639, 240},  // direct: the stick places the pointer
      {true, false, false, 108, 108},   // stepping from (100, 100): hat up and right
      {false, true, false, 108, 108},
      {false, false, true, 108, 108},
  };
  for (const Case& c : cases) {
    state_ = Flying();
    state_.x = state_.y = 100;
    state_.navMode = c.navMode;
    GamepadSample s = Rest();
    s.yaw = 32767;
    s.hatNav = SDL_HAT_UP | SDL_HAT_RIGHT;
    Apply(s, {c.spell, c.ctrl});
    EXPECT_EQ(std::make_pair(state_.x, state_.y), std::make_pair(c.x, c.y))
        << c.navMode << c.spell << c.ctrl;
  }
}

TEST_F(GamepadTest, HatStepsInvertOnlyYAndNavAxesStepFromMinus16To12) {
  struct Case {
    uint8_t hatFlags;
    uint8_t hat;
    int16_t ns, ew;
    int dx, dy;
  };
  const Case cases[] = {
      {1, SDL_HAT_UP, 0, 0, 0, 8},
      {1, SDL_HAT_DOWN, 0, 0, 0, -8},
      {3, SDL_HAT_UP, 0, 0, 0, -8},
      {3, SDL_HAT_RIGHT, 0, 0, 8, 0},
      {3, SDL_HAT_LEFT | SDL_HAT_DOWN, 0, 0, -8, 8},
      {0, 0, -32768, 32767, 12, -16},
      {0, 0, 32767, -32768, -16, 12},
      {0, 0, 5999, -5999, 0, 0},
      {0, 0, 8191, -8192, -4, 0},
      {1, 0, -32768, -32768, 0, 0},  // with the hat in use the nav axes are not read
  };
  for (const Case& c : cases) {
    state_ = Flying();
    state_.navMode = true;
    state_.x = state_.y = 200;
    config_.hatNavFlags = c.hatFlags;
    GamepadSample s = Rest();
    s.hatNav = c.hat;
    s.navNs = c.ns;
    s.navEw = c.ew;
    Apply(s);
    EXPECT_EQ(std::make_pair(state_.x - 200, state_.y - 200), std::make_pair(c.dx, c.dy))
        << int(c.hatFlags) << " hat " << int(c.hat) << " ns " << c.ns << " ew " << c.ew;
  }
  // Clamped to 0..maximum.
  state_ = Flying();
  state_.navMode = true;
  state_.x = 4;
  state_.y = 478;
  config_.hatNavFlags = 1;
  GamepadSample s = Rest();
  s.hatNav = SDL_HAT_LEFT | SDL_HAT_UP;
  Apply(s);
  EXPECT_EQ(std::make_pair(state_.x, state_.y), std::make_pair(0, 480));
}

TEST_F(GamepadTest, MovementKeysFromHatAndAxesReleaseForFourIdleFramesOnly) {
  PlatformState.scene = 0;                          // the arrows press their own codes
  config_.axisFlags[2] = config_.axisFlags[3] = 0;  // the hat alone first
  GamepadSample s = Rest();
  s.hatMov = SDL_HAT_UP;
  Apply(s);
  EXPECT_EQ(PlatformState.keyState[0x48], 0x48);
  EXPECT_EQ(LastKeyScan, 0x48);
  s.hatMov = SDL_HAT_DOWN;
  Apply(s);
  EXPECT_EQ(PlatformState.keyState[0x48], 0);
  EXPECT_EQ(PlatformState.keyState[0x50], 0x50);
  // A centred hat releases the keys for four samples, then leaves the keyboard alone.
  s.hatMov = 0;
  std::vector<bool> released;
  for (int frame = 0; frame < 7; ++frame) {
    PlatformState.keyState[0x50] = 0x50;  // the keyboard holds Down
    Apply(s);
    released.push_back(PlatformState.keyState[0x50] == 0);
  }
  EXPECT_EQ(released, (std::vector<bool>{true, true, true, true, false, false, false}));
  EXPECT_EQ(PlatformState.keyState[0x50], 0x50);  // later frames leave the keyboard alone
  EXPECT_EQ(state_.releaseCounter, 4);

  struct Case {
    uint8_t longFlags;
    int16_t lng, trans;
    int navScene;
    std::vector<int> held;
  };
  const Case cases[] = {
      {1, 20000, 0, 1, {0x48}},  {1, -20000, 0, 1, {0x50}}, {3, 20000, 0, 1, {0x50}},
      {1, 0, -20000, 1, {0x4B}}, {1, 0, 20000, 1, {0x4D}},  {1, 20000, 20000, 1, {0x48, 0x4D}},
      {1, 2999, -2999, 1, {}},   {1, 20000, 20000, 3, {}},  // not in the spell panel
  };
  for (const Case& c : cases) {
    ClearKeyState();
    config_.hatMovFlags = 0;
    config_.axisFlags[2] = c.longFlags;
    config_.axisFlags[3] = 1;
    state_ = Flying();
    state_.navScene = c.navScene;
    GamepadSample a = Rest();
    a.lng = c.lng;
    a.trans = c.trans;
    Apply(a);
    std::vector<int> held;
    for (int k = 0; k < 128; ++k) {
      if (PlatformState.keyState[k] != 0) {
        held.push_back(k);
      }
    }
    EXPECT_EQ(held, c.held) << int(c.longFlags) << " " << c.lng << " " << c.trans << " scene "
                            << c.navScene;
  }
}

TEST_F(GamepadTest, TriggersActOnTheirEdges) {
  struct Step {
    int16_t fireR, fireL;
    uint8_t flags;
  };
  const Step steps[] = {
      {32767, -32768, 8}, {32767, -32768, 0}, {-32768, -32768, 16},
      {-30000, 0, 2},     {-29766, 0, 8},     {-29767, -32768, 16 | 4},
  };
  for (const Step& step : steps) {
    GamepadSample s = Rest();
    s.fireR = step.fireR;
    s.fireL = step.fireL;
    const PadPointerEvent e = Apply(s);
    EXPECT_EQ(e.flags, step.flags) << step.fireR << " " << step.fireL;
  }
}

TEST_F(GamepadTest, ButtonsByScene) {
  // fireL 1, fireR 2, menuSelect 3, spell 4, miniMap 5, pause 6, esc 7.
  struct Case {
    int navScene;
    uint16_t button;
    uint8_t flags;
    std::vector<int> held;
  };
  const Case cases[] = {
      {0, 1, 2, {}},     {0, 2, 8, {}},           {0, 3, 2, {}},     {1, 3, 0, {}},
      {0, 4, 0, {0x1D}}, {2, 4, 0, {}},           {0, 5, 0, {0x0F}}, {0, 6, 0, {0x19}},
      {0, 7, 0, {0x01}}, {4, 7, 0, {0x01, 0x39}}, {4, 9, 0, {0x39}}, {0, 9, 0, {}},
  };
  for (const Case& c : cases) {
    ClearKeyState();
    state_ = Flying();
    state_.navScene = c.navScene;
    PlatformState.scene = 0;
    GamepadSample s = Rest();
    s.pressed = uint64_t{1} << c.button;
    PadPointerEvent e = Apply(s);
    SCOPED_TRACE(testing::Message() << "scene " << c.navScene << " button " << c.button);
    EXPECT_EQ(e.flags, c.flags);
    std::vector<int> held;
    for (int k = 0; k < 128; ++k) {
      if (PlatformState.keyState[k] != 0) {
        held.push_back(k);
      }
    }
    EXPECT_EQ(held, c.held);
    s.pressed = 0;
    s.released = uint64_t{1} << c.button;
    e = Apply(s);
    EXPECT_EQ(e.flags, c.flags == 2 ? 4 : c.flags == 8 ? 16 : 0);
    for (int k : c.held) {
      EXPECT_EQ(PlatformState.keyState[k], 0) << k;
    }
  }
  // Button numbers of 64 and above are never matched.
  config_.buttonEsc = 64;
  config_.buttonFireL = 200;
  GamepadSample all = Rest();
  all.pressed = ~uint64_t{0};
  ClearKeyState();
  state_.navScene = 0;
  EXPECT_EQ(Apply(all).flags, 2 | 8);  // menuSelect and fireR only
  EXPECT_EQ(PlatformState.keyState[0x01], 0);
}

TEST_F(GamepadTest, AnIdlePadForwardsOnceUntilSomethingMoves) {
  std::vector<bool> forwarded;
  GamepadSample centred = Rest();
  GamepadSample pushed = Rest();
  pushed.yaw = 20000;
  for (const GamepadSample* s :
       {&centred, &centred, &centred, &pushed, &pushed, &centred, &centred}) {
    forwarded.push_back(Apply(*s).forward);
  }
  EXPECT_EQ(forwarded, (std::vector<bool>{true, false, false, true, true, true, false}));
  // A button is always forwarded.
  GamepadSample click = Rest();
  click.pressed = uint64_t{1} << 1;
  EXPECT_TRUE(Apply(click).forward);
}

TEST_F(GamepadTest, SceneHandlersSetRangeRestAndMode) {
  Screen2DSize = {1920, 1080};
  ConfigGlobals.mouseScaleX = 2.0f;
  ConfigGlobals.mouseScaleY = 1.0f;
  DisplaySize = {1920, 1080};
  OnNavScene(1);
  EXPECT_FALSE(PadPointer.navMode);
  EXPECT_EQ(std::make_tuple(PadPointer.restX, PadPointer.restY, PadPointer.maxX, PadPointer.maxY),
            std::make_tuple(640, 240, 1280, 480));
  // warped to the middle of the 2D screen, scaled back into the window: pointer only, not rest
  EXPECT_EQ(PadPointer.x, 960 * 1280 / 1920);
  OnNavScene(2);
  EXPECT_TRUE(PadPointer.navMode);
  EXPECT_EQ(std::make_pair(PadPointer.maxX, PadPointer.maxY), std::make_pair(1920, 1080));
  OnNavScene(6);
  EXPECT_TRUE(PadPointer.navMode);  // unchanged
  OnNavScene(0);
  EXPECT_EQ(std::make_pair(PadPointer.maxX, PadPointer.maxY), std::make_pair(640, 480));
  SetPointerRest(1920, 1080, 960, 540);
  EXPECT_EQ(std::make_tuple(PadPointer.x, PadPointer.restY, PadPointer.maxX),
            std::make_tuple(960, 540, 1920));
}

// --- A virtual joystick through the pump ------------------------------------------------

class VirtualPadTest : public GamepadTest {
 protected:
  using PointerEvent = std::tuple<int, int, int>;

  // Attaches a 4-axis, 12-button, 2-hat virtual pad and starts the platform with `config`
  // (its controllerId made the pad's own id plus `idOffset`).
  void Start(int idOffset) {
    bus_ = std::make_unique<TestPlatformBus>();
    platform_ = std::make_unique<ScopedPlatform>(PlatformStart{.beforeStart = [this, idOffset] {
      // The dummy window never has the focus SDL wants before it reports pad input.
      SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
      ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
      const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 4, 12, 2);
      ASSERT_GE(device, 0) << SDL_GetError();
      pad_ = SDL_JoystickOpen(device);
      ASSERT_NE(pad_, nullptr);
      GamepadConfigRecord c = FullPadConfig();
      c.axisFlags[2] = c.axisFlags[3] = 0;  // axes 2 and 3 are the triggers here
      c.axisFlags[4] = c.axisFlags[5] = 0;
      c.hapticEnabled = true;
      c.controllerId = static_cast<uint16_t>(SDL_JoystickInstanceID(pad_) + idOffset);
      ConfigGlobals.GamepadConfig = c;
      ConfigGlobals.keyBindings[4] = 43;
      SDL_JoystickSetVirtualAxis(pad_, 2, -32768);
      SDL_JoystickSetVirtualAxis(pad_, 3, -32768);
    }});
    bus_->PublishScene(1);
  }
  void TearDown() override {
    if (pad_ != nullptr) {
      SDL_JoystickClose(pad_);
    }
    platform_.reset();
    bus_.reset();
    GamepadTest::TearDown();
  }

  std::unique_ptr<TestPlatformBus> bus_;
  ScopedLogCapture capture_;
  std::vector<PointerEvent> events_;
  ScopedHook<void(uint8_t, int, int)> pointer_{
      UiServices.handlePointerEvent,
      [this](uint8_t flags, int x, int y) { events_.emplace_back(flags, x, y); }};
  std::unique_ptr<ScopedPlatform> platform_;
  SDL_Joystick* pad_ = nullptr;
};

TEST_F(VirtualPadTest, DrivesThePointerKeysAndButtonsWithoutHaptics) {
  Start(0);
  ASSERT_TRUE(PadEventsOn());
  EXPECT_EQ(bus_->scene.size(), 2u);  // the window's and the pad's
  bool hapticNoted = false;
  for (const std::string& line : capture_.sink().Lines()) {
    hapticNoted = hapticNoted || line.rfind("haptic not supported", 0) == 0;
  }
  EXPECT_TRUE(hapticNoted);

  SDL_JoystickSetVirtualAxis(pad_, 0, 32767);
  events_.clear();
  PumpEvents();
  ASSERT_FALSE(events_.empty());
  EXPECT_EQ(events_.back(), PointerEvent(0, 639, 240));

  SDL_JoystickSetVirtualButton(pad_, 0, SDL_PRESSED);  // button number 1: fireL
  SDL_JoystickSetVirtualButton(pad_, 4, SDL_PRESSED);  // number 5: the map key (Tab)
  events_.clear();
  PumpEvents();
  ASSERT_FALSE(events_.empty());
  // the last button of the pump wins: the map key (Enter while flying), not the left click
  EXPECT_EQ(std::get<0>(events_.back()), 0);
  EXPECT_EQ(PlatformState.keyState[0x1C], 0x1C);
  SDL_JoystickSetVirtualButton(pad_, 4, SDL_RELEASED);
  PumpEvents();
  EXPECT_EQ(PlatformState.keyState[0x1C], 0);
  SDL_JoystickSetVirtualButton(pad_, 0, SDL_RELEASED);
  events_.clear();
  PumpEvents();
  ASSERT_FALSE(events_.empty());
  EXPECT_EQ(std::get<0>(events_.back()), 4);

  // Either Ctrl held on the keyboard turns the stick from placing the pointer to stepping.
  SDL_SetModState(KMOD_RCTRL);
  SDL_JoystickSetVirtualAxis(pad_, 0, -32768);
  events_.clear();
  PumpEvents();
  ASSERT_FALSE(events_.empty());
  EXPECT_EQ(std::get<1>(events_.back()), 639);
  SDL_SetModState(KMOD_NONE);
  PumpEvents();
  EXPECT_EQ(std::get<1>(events_.back()), 0);

  SDL_JoystickSetVirtualHat(pad_, 1, SDL_HAT_UP);  // movement hat: forward, the flying Up
  ConfigGlobals.keyBindings[0] = 26;
  PlatformState.scene = 1;
  PumpEvents();
  EXPECT_EQ(PlatformState.keyState[0x48], 0x48);
}

TEST_F(VirtualPadTest, AnotherControllersButtonsAreIgnored) {
  Start(1);
  ASSERT_TRUE(PadEventsOn());
  SDL_JoystickSetVirtualButton(pad_, 6, SDL_PRESSED);  // number 7: Escape
  PumpEvents();
  EXPECT_EQ(PlatformState.keyState[0x01], 0);
}

}  // namespace
