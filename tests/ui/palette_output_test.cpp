// SetPalette on the dummy driver and without a window, CapturePalette, and the full and
// incremental fades with their presents and sleeps.
#include <gtest/gtest.h>

#include "engine/platform/platform_state.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/platform_session.h"
#include "tests/ui/palette_fixture.h"

namespace {

// Entries 0-4 of a palette with the same value in every channel.
Palette Grey(std::initializer_list<uint8_t> values) {
  Palette p(768, 0);
  int i = 0;
  for (uint8_t v : values) {
    std::memset(&p[3 * i++], v, 3);
  }
  return p;
}

// Step k of n from `from` toward `to` as the fades compute it (toward zero, kept to 8 bits).
Palette Step(const Palette& from, const Palette& to, int k, int n) {
  Palette p(768);
  for (int i = 0; i < 768; ++i) {
    p[i] = static_cast<uint8_t>(from[i] + (to[i] - from[i]) * k / n);
  }
  return p;
}

// The full fades the tests run from a ramp: 16 steps to black, 32 to bright, one step.
struct FullFade {
  const char* name;
  bool toBright;  // else to black
  uint8_t steps;
};
constexpr FullFade kFullFades[] = {
    {"16 to black", false, 16}, {"32 to bright", true, 32}, {"one step", false, 1}};

class PaletteOutput : public PaletteTest {
 protected:
  // Runs the fade from `ramp` on screen, with no presents or sleeps left over from before and
  // an incremental fade under way; the palette it fades toward.
  Palette RunFullFade(const FullFade& fade, const Palette& ramp) {
    const Palette bright(768, 63);
    OnScreen(ramp);
    gSleeps.clear();
    FadeRunning = 1;
    EXPECT_EQ(FadePalette(fade.toBright ? bright.data() : nullptr, fade.steps, 0, 10), fade.steps);
    return fade.toBright ? bright : Palette(768, 0);
  }
};

TEST_F(PaletteOutput, SixBitValuesReachTheScreenTimesFourInEightBits) {
  struct Case {
    uint8_t value, shown;
  };
  const Case cases[] = {{0, 0}, {1, 4}, {63, 252}, {64, 0}, {255, 252}};
  Palette palette = Grey({0, 1, 63, 64, 255});
  for (bool window : {true, false}) {
    SCOPED_TRACE(window ? "dummy driver" : "no window (harness)");
    std::unique_ptr<ScopedPlatform> platform;
    if (window) {
      platform = std::make_unique<ScopedPlatform>();
    }
    SetPalette(palette.data());
    EXPECT_EQ(PlatformPalette(), palette);
    for (int i = 0; i < 5; ++i) {
      const SDL_Color c = PlatformState.sdlColours[i];
      EXPECT_EQ(+c.r, cases[i].shown) << int{cases[i].value};
      EXPECT_EQ(+c.g, cases[i].shown);
      EXPECT_EQ(+c.b, cases[i].shown);
      if (window) {
        const SDL_Color s = PlatformState.screenSurface->format->palette->colors[i];
        EXPECT_EQ(+s.r, cases[i].shown) << "the window's 8-bit screen";
        EXPECT_EQ(+s.b, cases[i].shown);
      }
    }
    CapturePalette();
    EXPECT_EQ(Bytes(FadeSourcePalette, 768), palette);
    EXPECT_EQ(PlatformState.screenSurface != nullptr, window);
  }
}

TEST_F(PaletteOutput, AFullFadePresentsEveryStepButTheTarget) {
  const Palette ramp = CodedPalette(1);
  for (const FullFade& c : kFullFades) {
    SCOPED_TRACE(c.name);
    const Palette goal = RunFullFade(c, ramp);
    ASSERT_EQ(shown_.size(), c.steps);
    for (int k = 0; k < c.steps; ++k) {
      EXPECT_EQ(shown_[k].palette, Step(ramp, goal, k, c.steps)) << "step " << k;
      EXPECT_EQ(shown_[k].buffer, nullptr) << "the screen is shown unchanged";
    }
    EXPECT_EQ(shown_.front().palette, ramp);
    EXPECT_NE(shown_.back().palette, goal) << "the target itself is never shown";
    EXPECT_EQ(gSleeps, std::vector<unsigned>(c.steps, 10));
    EXPECT_EQ(FadeRunning, 0);
  }
  // Toward zero: 63 at 15/16 of the way to black is 63 - 59 (not 60); no sleep at delay 0.
  OnScreen(ramp);
  gSleeps.clear();
  FadePalette(nullptr, 16, 0, 0);
  EXPECT_EQ(shown_.back().palette[63], 4);
  EXPECT_TRUE(gSleeps.empty());
}

// The window's close box was used: the screens' fades on the way out neither show a step nor
// wait, and leave the palette the whole fade would have left.
TEST_F(PaletteOutput, AFullFadeOfAClosingWindowSetsItsLastStepAtOnce) {
  const Palette ramp = CodedPalette(1);
  WindowCloseRequested = 1;
  for (const FullFade& c : kFullFades) {
    SCOPED_TRACE(c.name);
    const Palette goal = RunFullFade(c, ramp);
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(gSleeps.empty());
    EXPECT_EQ(PlatformPalette(), Step(ramp, goal, c.steps - 1, c.steps));
    EXPECT_EQ(FadeStep, c.steps);
    EXPECT_EQ(FadeRunning, 0);
  }
  WindowCloseRequested = 0;
}

TEST_F(PaletteOutput, AnIncrementalFadeStepsOncePerCallAndEndsOnTheTarget) {
  const Palette ramp = CodedPalette(1);
  const Palette target = CodedPalette(5, 9);
  OnScreen(ramp);
  for (int16_t k = 0; k <= 4; ++k) {
    EXPECT_EQ(FadePalette(target.data(), 4, 1, 0), k);
    EXPECT_EQ(FadeRunning, k < 4 ? 1 : 0);
    ASSERT_EQ(shown_.size(), std::size_t(k + 1));
    EXPECT_EQ(shown_.back().palette, Step(ramp, target, k, 4));
  }
  EXPECT_EQ(shown_.back().palette, target);
  EXPECT_TRUE(gSleeps.empty());
  // The next call starts a new fade from what is on screen now.
  EXPECT_EQ(FadePalette(nullptr, 4, 1, 7), 0);
  EXPECT_EQ(shown_.back().palette, target);
  EXPECT_EQ(gSleeps, std::vector<unsigned>{7});
}

TEST_F(PaletteOutput, AFadeJoinedPastItsEndShowsTheTargetAtOnce) {
  const Palette target = CodedPalette(3);
  struct Case {
    int16_t stepBefore;
    int16_t yields;
    uint8_t running;
  };
  // A 16-step fade left at step 10, then a 4-step one: it ends at once (it overshot for ever
  // before); within its steps it goes on as ever.
  for (const Case& c : {Case{10, 4, 0}, Case{3, 4, 0}, Case{2, 3, 1}}) {
    SCOPED_TRACE(c.stepBefore);
    OnScreen(CodedPalette(1));
    CapturePalette();
    FadeRunning = 1;
    FadeStep = c.stepBefore;
    EXPECT_EQ(FadePalette(target.data(), 4, 1, 0), c.yields);
    EXPECT_EQ(FadeRunning, c.running);
    if (c.running == 0) {
      EXPECT_EQ(shown_.back().palette, target);
      EXPECT_EQ(FadeStep, 4);
    }
  }
}

TEST_F(PaletteOutput, AFadeOfNoStepsShowsNothingAndEndsAnyFadeUnderWay) {
  struct Case {
    const char* name;
    uint8_t incremental;
    uint8_t running;  // a fade under way at step 3
  };
  const Case cases[] = {
      {"full", 0, 0},
      {"incremental, a new fade", 1, 0},
      {"incremental, joining a fade", 1, 1},
  };
  const Palette target = CodedPalette(5, 9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnScreen(CodedPalette(1));
    gSleeps.clear();
    FadeRunning = c.running;
    FadeStep = 3;
    EXPECT_EQ(FadePalette(target.data(), 0, c.incremental, 10), 0);
    EXPECT_TRUE(shown_.empty());
    EXPECT_TRUE(gSleeps.empty());
    EXPECT_EQ(FadeRunning, 0);
  }
}

TEST_F(PaletteOutput, AFadeStartsThePlatformOutsideTheHarnessOnly) {
  TempDir fonts;
  ScopedCwd cwd(fonts.path());
  WriteCodedDebugFonts(fonts.str());
  DefaultToDummyDrivers();
  FadePalette(nullptr, 2, 0, 0);
  EXPECT_EQ(PlatformState.window, nullptr) << "under the harness";
  UnderHarness = false;
  FadePalette(nullptr, 2, 0, 0);
  EXPECT_NE(PlatformState.window, nullptr);
  ShutdownPlatform();
  ResetPlatformGlobals();
}

}  // namespace
