// The front end's menu input: one sample a frame from the pointer layer and the last key,
// and the clearing the screens do between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/platform/platform.h"
#include "engine/platform/platform_state.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/logging.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/pointer_events.h"
#include "engine/ui/menus/menus.h"
#include "tests/support/log_capture.h"

namespace {

// Fixture with no setup of its own; the destructor resets the pointer latches and position, the
// key flag, the close request, the scancode and the debug option, then clears the menu input, so
// no test's presses leak into the next.
class MenuInput : public testing::Test {
 protected:
  ~MenuInput() override {
    PointerButtons = PointerButtonsRecord{};
    PointerState2D.x = PointerState2D.y = 0;
    KeyPressedFlag = 0;
    WindowCloseRequested = 0;
    PlatformState.lastSdlScancode = 0;
    CommandLineOptions.show_debug_show_perifery = 0;
    ClearMenuInput();
    MenuKey = {};
  }
  static void Press(bool left, bool right) {
    PointerButtons.leftLatch = left;
    PointerButtons.rightLatch = right;
    // Both held flags are set on every press, so LatchesClear passes only if the read or clear
    // also drops the held flags, not just the latches.
    PointerButtons.leftHeld = PointerButtons.rightHeld = 1;
  }
  static bool LatchesClear() {
    return PointerButtons.leftLatch == 0 && PointerButtons.rightLatch == 0 &&
           PointerButtons.leftHeld == 0 && PointerButtons.rightHeld == 0;
  }
};

TEST_F(MenuInput, ReadsClicksPointerAndKeyThenClearsTheLatches) {
  struct Case {
    bool left, right;
    uint8_t buttons;
  };
  // Left maps to bit value 1 and right to 2 of MenuButtons: neither gives 0, left 1, right 2, both
  // 3.
  for (const Case& c :
       {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 2}, Case{true, true, 3}}) {
    SCOPED_TRACE(int{c.buttons});
    Press(c.left, c.right);
    PointerState2D.x = 123;
    PointerState2D.y = 321;
    ReadMenuInput();
    EXPECT_EQ(MenuButtons, c.buttons);
    EXPECT_EQ(MenuPointerX, 123);
    EXPECT_EQ(MenuPointerY, 321);
    EXPECT_TRUE(LatchesClear());
  }
  // A key press is taken once: F1 (SDL scancode 58) is DOS scan code 59.
  KeyPressedFlag = 1;
  // The key counts only while KeyPressedFlag is set, and reading clears the flag, so the second
  // read sees scan code 0.
  PlatformState.lastSdlScancode = 58;
  ReadMenuInput();
  EXPECT_EQ(MenuKey.scanCode, 59);
  EXPECT_EQ(KeyPressedFlag, 0);
  ReadMenuInput();
  EXPECT_EQ(MenuKey.scanCode, 0) << "no new press, no key";
}

TEST_F(MenuInput, AClosedWindowReadsAsEscapeOnEveryFrame) {
  WindowCloseRequested = 1;
  for (int frame = 0; frame < 3; ++frame) {
    // Frame 1 also carries a fresh F1 press, yet every frame still reads scan code 1 with
    // character 27, so a close request overrides any real key.
    KeyPressedFlag = frame == 1;
    PlatformState.lastSdlScancode = 58;
    ReadMenuInput();
    EXPECT_EQ(MenuKey.scanCode, 1) << frame;
    EXPECT_EQ(MenuKey.character, 27) << frame;
  }
}

TEST_F(MenuInput, ClearingDropsTheClicksAndWarnsOnlyWithTheDebugOption) {
  for (uint8_t option : {0, 1}) {
    SCOPED_TRACE(int{option});
    CommandLineOptions.show_debug_show_perifery = option;
    ScopedLogCapture capture;
    // The previous level is kept and put back after the clear so the debug level does not outlast
    // this case.
    const spdlog::level::level_enum level = Log().level();
    Log().set_level(spdlog::level::debug);  // the warning is a debug line
    Press(true, true);
    MenuButtons = 3;
    ClearMenuInput();
    Log().set_level(level);
    EXPECT_EQ(MenuButtons, 0);
    EXPECT_TRUE(LatchesClear());
    const auto lines = capture.sink().LoggedLines();
    const auto warnings = std::count_if(lines.begin(), lines.end(), [](const LoggedLine& line) {
      return line.text.find("unknown external") != std::string::npos;
    });
    // The count tracks the option: no warning line with 0, exactly one with 1.
    EXPECT_EQ(warnings, option);
  }
}

}  // namespace
