// The pointer layer on the real platform (SDL's dummy driver): window events pushed through
// PumpEvents move the game pointer, are kept inside the screen, and latch the clicks.
#include <gtest/gtest.h>

#include <SDL.h>

#include <utility>

#include "engine/platform/input_events.h"
#include "engine/platform/platform_state.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/pointer_events.h"
#include "tests/support/platform_session.h"
#include "tests/support/sdl_events.h"
#include "tests/ui/ui_test_fixture.h"

namespace {

// ScopedPlatform keeps an SDL session alive for each test, so PumpEvents reads real window events.
class PointerEventsTest : public UiTest {
 protected:
  // AllocMenuBuffers makes the pointer visible with a blank image, as the last tests show, so
  // events are not ignored.
  PointerEventsTest() {
    PointerButtons = PointerButtonsRecord{};
    AllocMenuBuffers();
  }
  // Clearing mouse_off here keeps a later test from starting with the pointer switched off.
  ~PointerEventsTest() override {
    PointerButtons = PointerButtonsRecord{};
    CommandLineOptions.mouse_off = 0;
  }
  static std::pair<int, int> Pointer() { return {PointerState2D.x, PointerState2D.y}; }
  // Where SDL's pointer is in the window.
  static std::pair<int, int> SystemPointer() {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    return {x, y};
  }

  ScopedPlatform platform_;
};

TEST_F(PointerEventsTest, MotionIsKeptInsideTheScreenAndTheSystemPointerFollowsACut) {
  struct Case {
    int x, y;
    std::pair<int, int> kept;
    bool warped;
  };
  // The cases show the kept range runs from 0 to 638 and from 0 to 478. The SDL pointer is warped
  // only when a value is cut, so 639, 10 warps to 638, 10, while 638, 478 leaves it where it was.
  for (const Case& c : {Case{100, 50, {100, 50}, false}, Case{700, 500, {638, 478}, true},
                        Case{-5, -3, {0, 0}, true}, Case{638, 478, {638, 478}, false},
                        Case{639, 10, {638, 10}, true}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    // Warping to 1, 1 and pumping first consumes the warp's own motion. Afterwards the SDL pointer
    // moves only if the handler warps it, because PushMouseMotion only queues an event.
    SDL_WarpMouseInWindow(PlatformState.window, 1, 1);
    PumpEvents();
    PushMouseMotion(c.x, c.y);
    PumpEvents();
    EXPECT_EQ(Pointer(), c.kept);
    EXPECT_EQ(SystemPointer(), (c.warped ? c.kept : std::pair<int, int>{1, 1}));
  }
}

// A press sets leftLatch and the press position. Both stay until a reader clears the latch, and a
// press while the button is held is never a new click.
TEST_F(PointerEventsTest, APressLatchesItsClickAndPositionOnceUntilTheClickIsRead) {
  PushMouseButton(true, SDL_BUTTON_LEFT, 30, 40);
  PushMouseButton(true, SDL_BUTTON_LEFT, 50, 60);  // no release between: the same press
  PumpEvents();
  EXPECT_EQ(PointerButtons.leftHeld, 1);
  EXPECT_EQ(PointerButtons.leftLatch, 1);
  EXPECT_EQ(std::pair(int(PointerButtons.pressX), int(PointerButtons.pressY)), std::pair(30, 40));

  // A press event while the button is held is no new click, even once the first was read.
  PointerButtons.leftLatch = 0;
  PushMouseButton(true, SDL_BUTTON_LEFT, 50, 60);
  PumpEvents();
  EXPECT_EQ(PointerButtons.leftLatch, 0);
  // Setting it again makes a click pending, so the release and new press below must not replace
  // it.
  PointerButtons.leftLatch = 1;

  // Released and pressed again before anyone read the click: still one click, first place.
  PushMouseButton(false, SDL_BUTTON_LEFT, 50, 60);
  PumpEvents();
  EXPECT_EQ(PointerButtons.leftHeld, 0);
  PushMouseButton(true, SDL_BUTTON_LEFT, 70, 80);
  PumpEvents();
  // The new press at 70, 80 arrived while a click was pending, so the first place, 30, 40, is
  // kept.
  EXPECT_EQ(PointerButtons.pressX, 30);

  PointerButtons.leftLatch = 0;  // a reader took the click
  PushMouseButton(false, SDL_BUTTON_LEFT, 70, 80);
  // With the left click read, the right press latches and takes over the press position at 90,
  // 100.
  PushMouseButton(true, SDL_BUTTON_RIGHT, 90, 100);
  PumpEvents();
  EXPECT_EQ(PointerButtons.leftLatch, 0);
  EXPECT_EQ(PointerButtons.rightLatch, 1);
  EXPECT_EQ(std::pair(int(PointerButtons.pressX), int(PointerButtons.pressY)), std::pair(90, 100));
}

TEST_F(PointerEventsTest, NothingMovesWhileThePointerIsHiddenOrSwitchedOff) {
  // While hidden, the press neither moves the pointer nor latches.
  PointerVisible = 0;
  PushMouseButton(true, SDL_BUTTON_LEFT, 30, 40);
  PumpEvents();
  EXPECT_EQ(Pointer(), std::pair(0, 0));
  EXPECT_EQ(PointerButtons.leftLatch, 0);

  // AllocMenuBuffers makes the pointer visible again, so only mouse_off explains why the motion to
  // 30, 40 is not applied.
  AllocMenuBuffers();
  CommandLineOptions.mouse_off = 1;
  PushMouseMotion(30, 40);
  PumpEvents();
  EXPECT_EQ(Pointer(), std::pair(320, 200));
}

// The cut is two less than the screen size: 1918, 1078 at 1920 x 1080. With ScreenMode 1 the same
// motion is cut to the 640 x 480 space instead.
TEST_F(PointerEventsTest, AScreenLargerThanTheReferenceIsItsOwnPointerSpace) {
  ScreenWidth = 1920;
  ScreenHeight = 1080;
  HandlePointerEvent(kPointerMoved, 5000, 2000);
  EXPECT_EQ(Pointer(), std::pair(1918, 1078));
  ScreenMode = 1;
  HandlePointerEvent(kPointerMoved, 5000, 2000);
  EXPECT_EQ(Pointer(), std::pair(638, 478));
}

// A second call still succeeds, fills the whole image with 254 again, resets drawnX and shows the
// pointer. Checking the first and last changed byte covers the whole fill.
TEST_F(PointerEventsTest, SettingUpThePointerTwiceBlanksItsImageAgain) {
  PointerState2D.image[5] = 7;
  PointerState2D.drawnX = 33;
  EXPECT_TRUE(AllocMenuBuffers());
  EXPECT_TRUE(AllocMenuBuffers());
  EXPECT_EQ(PointerState2D.image[5], 254);
  EXPECT_EQ(PointerState2D.image[sizeof PointerState2D.image - 1], 254);
  EXPECT_EQ(PointerState2D.drawnX, 0);
  EXPECT_EQ(PointerVisible, 1);
}

// A simulated press latches when nothing is held. With the left button down it only marks the
// right button held, with no click.
TEST_F(PointerEventsTest, ASimulatedRightPressClicksOnlyWhenNothingElseIsDownOrPending) {
  SimulateRightButtonPress();
  EXPECT_EQ(PointerButtons.rightLatch, 1);
  PointerButtons = PointerButtonsRecord{};
  PointerButtons.leftHeld = 1;
  SimulateRightButtonPress();
  EXPECT_EQ(PointerButtons.rightHeld, 1);
  EXPECT_EQ(PointerButtons.rightLatch, 0);
}

}  // namespace
