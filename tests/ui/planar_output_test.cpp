// The planar set-up of the line-pair stereo output: the display memory cleared in all four
// planes, the palette set again, and tables that address the converter's output: pixel x of
// display line y lies in the plane of PlanarPlaneMask[x] at PlanarRowOffset[y] + x / 4.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/game_frame_output.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/planar_output.h"
#include "engine/ui/output/palette_output.h"
#include "engine/ui/output/screen_output.h"
#include "tests/ui/draw_fixture.h"

namespace {

// Each test starts from the game palette captured when the fixture is built, and the destructor
// puts that state back.
class PlanarOutputTest : public UiTest {
 protected:
  // The tests overwrite the display memory and GamePalette, so both are reset here. SetPalette
  // then applies the restored palette so the next test does not start from the black or patterned
  // one.
  ~PlanarOutputTest() override {
    std::memset(PlanarOutputMemory, 0, sizeof PlanarOutputMemory);
    std::memcpy(GamePalette, palette_.data(), palette_.size());
    SetPalette(GamePalette);
  }

 private:
  // The initializer runs when the fixture is constructed, before any test body, so it holds the
  // palette as it was on entry.
  std::array<uint8_t, 768> palette_ = [] {
    std::array<uint8_t, 768> copy{};
    std::memcpy(copy.data(), GamePalette, copy.size());
    return copy;
  }();
};

// Maps a mask with exactly one of the low four bits set to that bit's index: 4 gives 2. Zero,
// multi-bit masks such as 3, and higher bits give -1.
int PlaneOf(uint8_t mask) {
  for (int plane = 0; plane < 4; ++plane) {
    if (mask == 1 << plane) {
      return plane;
    }
  }
  return -1;
}

TEST_F(PlanarOutputTest, ClearsEveryPlaneAndSetsThePaletteAgain) {
  // Filling with 0xAB makes a missed byte visible, since the check wants every byte to be zero.
  std::memset(PlanarOutputMemory, 0xAB, sizeof PlanarOutputMemory);
  // The patterned palette differs from the black one applied next, so the comparison below only
  // passes if SetupPlanarOutput applied GamePalette again.
  for (int i = 0; i < 768; ++i) {
    GamePalette[i] = uint8_t(i % 64);
  }
  const std::vector<uint8_t> black(768, 0);
  SetPalette(black.data());
  SetupPlanarOutput();
  EXPECT_TRUE(std::all_of(std::begin(PlanarOutputMemory), std::end(PlanarOutputMemory),
                          [](uint8_t b) { return b == 0; }));
  CapturePalette();
  EXPECT_EQ(0, std::memcmp(FadeSourcePalette, GamePalette, sizeof GamePalette));
}

TEST_F(PlanarOutputTest, TheTablesAddressEveryPixelOfBothEyesInTheConvertedFrame) {
  // Zeroed tables mean every address tested comes from SetupPlanarOutput. A mask that was never
  // set gives -1 from PlaneOf and stops the test at the assertion.
  std::fill(std::begin(PlanarPlaneMask), std::end(PlanarPlaneMask), 0);
  std::fill(std::begin(PlanarRowOffset), std::end(PlanarRowOffset), 0);
  SetupPlanarOutput();
  InstalledScreen first(320, 200);
  std::vector<uint8_t> second(320 * 200);
  std::vector<uint8_t> firstCopy(320 * 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Values run from 1 to 250, so a zero left by the clear never matches by accident. The two
      // formulas differ, so swapped eyes are caught: at x = 2, y = 1 the first eye holds 14 and
      // the second holds 28.
      firstCopy[std::size_t(y * 320 + x)] = uint8_t(1 + (x * 3 + y * 7) % 250);
      second[std::size_t(y * 320 + x)] = uint8_t(1 + (x * 11 + y * 5) % 250);
    }
  }
  std::memcpy(ScreenBuffer, firstCopy.data(), firstCopy.size());
  // The second eye reads from this local vector, and the pointer is reset at the end of the test.
  SecondEyeBuffer = second.data();
  ConvertToPlanarLinePairs();
  int wrong = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int plane = PlaneOf(PlanarPlaneMask[x]);
      ASSERT_GE(plane, 0) << "column " << x;
      const uint8_t* layer = PlanarOutputMemory + std::size_t(plane) * kPlanarLayerBytes;
      wrong += layer[PlanarRowOffset[2 * y] + x / 4] != firstCopy[std::size_t(y * 320 + x)];
      wrong += layer[PlanarRowOffset[2 * y + 1] + x / 4] != second[std::size_t(y * 320 + x)];
    }
  }
  EXPECT_EQ(wrong, 0);
  SecondEyeBuffer = nullptr;
}

}  // namespace
