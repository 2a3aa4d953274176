// Things from random bytes (any field, damaged records, lists and headers, views from 1 x 1
// to the whole screen, every roll, modes, huge and tiny sizes) never write outside the view,
// never read outside a table (AddressSanitizer) and always finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tests/support/thing_scene.h"

namespace {

TEST(ThingGuardBand, RandomFramesStayInsideTheView) {
  ThingScene scene(LevelKind::Day, 640, 480);
  std::mt19937 random(36);
  std::vector<uint8_t> bytes(1500);
  int drawn = 0;
  for (int round = 0; round < 200; ++round) {
    for (uint8_t& b : bytes) {
      b = static_cast<uint8_t>(random());
    }
    // Every few rounds one of the extreme views: 1 x 1, and the whole screen.
    if (round % 10 == 1) {
      bytes[0] = bytes[1] = bytes[2] = bytes[3] = 0;
    } else if (round % 10 == 2) {
      bytes[0] = 639 & 0xFF, bytes[1] = 639 >> 8, bytes[2] = 479 & 0xFF, bytes[3] = 479 >> 8;
    }
    ASSERT_EQ(DrawThingCase(scene, bytes.data(), bytes.size()), "") << "round " << round;
    const GuardedBuffer& screen = scene.render().screen();
    drawn +=
        std::any_of(screen.data(), screen.data() + screen.size(), [](uint8_t v) { return v != 0; });
  }
  // Many frames draw something: the cases reach the drawing.
  EXPECT_GT(drawn, 80);
}

}  // namespace
