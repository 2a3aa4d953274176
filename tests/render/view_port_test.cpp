// SetViewPortSize: the view as a centred window of the screen.
#include <gtest/gtest.h>

#include <optional>

#include "engine/render/view_port.h"
#include "engine/ui/ui.h"
#include "tests/support/render_world.h"

namespace {

// A screen size, an optional size set first, the size under test, and the expected offset and view
// size.
struct ViewPortCase {
  uint32_t width;
  uint32_t height;
  std::optional<uint8_t> previous;
  uint8_t size;
  int32_t offset;
  uint16_t viewWidth;
  uint16_t viewHeight;
};

TEST(SetViewPortSize, PlacesTheView) {
  // Non-zero sizes scale the screen by size / 40 and centre the result. At 640 x 480, size 16
  // gives 256 x 192, starting at row (480 - 192) / 2 = 144 and column (640 - 256) / 2 = 192.
  const ViewPortCase cases[] = {
      {640, 480, {}, 40, 0, 640, 480},
      {640, 480, {}, 16, 144 * 640 + 192, 256, 192},
      {320, 200, {}, 16, 60 * 320 + 96, 128, 80},
      {640, 480, {}, 39, 6 * 640 + 8, 624, 468},
      {800, 600, {}, 30, 75 * 800 + 100, 600, 450},
      // Size 0 has no width or height of its own: the previous ones stay where they fit.
      {640, 480, 16, 0, 240 * 640 + 320, 256, 192},
      {640, 480, 40, 0, 240 * 640 + 320, 320, 240},
      // Sizes above 40 act as 40.
      {640, 480, 16, 41, 0, 640, 480},
      {640, 480, 16, 255, 0, 640, 480},
  };
  for (const ViewPortCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << ", size " << int{c.size});
    // Each case gets a fresh screen of its own size.
    RenderWorld world(c.width, c.height);
    if (c.previous) {
      SetViewPortSize(*c.previous);
    }
    SetViewPortSize(c.size);
    EXPECT_EQ(ViewPort.ViewOffset, c.offset);
    EXPECT_EQ(ViewPort.ViewPointer, world.screen().data() + c.offset);
    EXPECT_EQ(ViewPort.ViewPitch, static_cast<int32_t>(c.width));
    EXPECT_EQ(ViewPort.ViewWidth, c.viewWidth);
    EXPECT_EQ(ViewPort.ViewHeight, c.viewHeight);
  }
}

// Odd and tiny screens, each size after every fifth earlier size, must keep the view inside the
// screen.
TEST(SetViewPortSize, NeverReachesPastTheScreen) {
  const std::pair<uint32_t, uint32_t> screens[] = {{640, 480}, {320, 200},   {16, 12},
                                                   {1, 1},     {1920, 1080}, {101, 77}};
  for (auto [w, h] : screens) {
    RenderWorld world(w, h);
    for (int previous = 0; previous < 256; previous += 5) {
      for (int size = 0; size < 256; ++size) {
        SetViewPortSize(static_cast<uint8_t>(previous));
        SetViewPortSize(static_cast<uint8_t>(size));
        const ViewRect view = world.view();
        ASSERT_LE(view.column + view.width, w) << previous << " then " << size;
        ASSERT_LE(view.row + view.height, h) << previous << " then " << size;
      }
    }
  }
}

// With width 65536 and height 1, size 40 leaves the pitch at the world's 16 and the pointer where
// it was.
TEST(SetViewPortSize, AScreenWidthWithoutLow16BitsKeepsThePitch) {
  RenderWorld world(16, 12);
  ScreenBuffer = nullptr;  // only the numbers matter here
  ScreenWidth = 65536;
  ScreenHeight = 1;
  uint8_t* const pointer = ViewPort.ViewPointer;
  SetViewPortSize(40);
  EXPECT_EQ(ViewPort.ViewPitch, 16);
  EXPECT_EQ(ViewPort.ViewPointer, pointer);
}

}  // namespace
