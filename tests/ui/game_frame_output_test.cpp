// PresentGameFrame by stereo mode, screen mode and size; the line-pair stereo converter;
// and the palette steps of the CD-track timer run on the main thread with the frames.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/ui/draw/game_frame_output.h"
#include "tests/ui/palette_fixture.h"

namespace {

class FrameOutputTest : public PaletteTest {
 protected:
  FrameOutputTest() { ConfigGlobals.maxGameFps = 0; }

  // What one frame did: "nothing", "present" or "messages, present".
  std::string OneFrame() {
    shown_.clear();
    texts_.clear();
    AddScreenMessage("m");
    PresentGameFrame();
    ClearScreenMessages();
    if (shown_.empty()) {
      return "nothing";
    }
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].buffer, ScreenBuffer);
    return texts_.empty() ? "present" : "messages, present";
  }
};

TEST_F(FrameOutputTest, TheFrameLeavesByStereoModeScreenModeAndSize) {
  InstalledScreen screen(640, 480);
  struct Size {
    uint32_t width, height;
  };
  const Size sizes[] = {{320, 200}, {640, 480}, {800, 600}, {1920, 1080}};
  for (uint8_t stereo : {0, 1, 2}) {
    for (uint16_t mode : {1, 8, 9}) {
      for (const Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << "stereo " << int{stereo} << ", mode " << mode << ", "
                                        << size.width << " x " << size.height);
        StereoMode() = stereo;
        ScreenMode = mode;
        ScreenWidth = size.width;
        ScreenHeight = size.height;
        const bool standard =
            (size.width == 320 && size.height == 200) || (size.width == 640 && size.height == 480);
        std::string expected = "messages, present";
        if (stereo == 1) {
          expected = "nothing";  // kept: the window keeps its last image
        } else if (mode == 1 || (mode == 9 && standard)) {
          expected = "present";
        }
        EXPECT_EQ(OneFrame(), expected);
      }
    }
  }
}

// Eye pixels that tell eye, column and line apart.
uint8_t FirstEye(int x, int y) { return static_cast<uint8_t>(x * 3 + y * 7); }
uint8_t SecondEye(int x, int y) { return static_cast<uint8_t>(x * 5 + y * 11 + 1); }

TEST_F(FrameOutputTest, LinePairsTakeBothEyesAsThreeTwentyByTwoHundredAndClearTheFirst) {
  for (bool secondEye : {true, false}) {
    SCOPED_TRACE(secondEye ? "two eyes" : "no second eye yet");
    // A 640 x 480 screen: only its first 64,000 bytes are read, as lines of 320.
    InstalledScreen screen(640, 480);
    GuardedTarget second(320, 200);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        ScreenBuffer[320 * y + x] = FirstEye(x, y);
        second.pixels()[320 * y + x] = SecondEye(x, y);
      }
    }
    std::memset(ScreenBuffer + 64000, 0xEE, 640 * 480 - 64000);
    SecondEyeBuffer = secondEye ? second.pixels() : nullptr;
    std::memset(PlanarOutputMemory, 0x99, sizeof PlanarOutputMemory);
    StereoMode() = 1;
    EXPECT_EQ(ConvertToPlanarLinePairs(), 0);
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
      for (int p = 0; p < 4; ++p) {
        const uint8_t* plane = PlanarOutputMemory + p * kPlanarLayerBytes;
        for (int k = 0; k < 80; ++k) {
          wrong += plane[160 * y + k] != FirstEye(4 * k + p, y);
          wrong += plane[160 * y + 80 + k] != (secondEye ? SecondEye(4 * k + p, y) : 0);
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(PlanarOutputMemory[p * kPlanarLayerBytes + 32000], 0x99) << "plane " << p;
    }
    EXPECT_EQ(std::count(ScreenBuffer, ScreenBuffer + 64000, 0), 64000);
    EXPECT_EQ(std::count(ScreenBuffer + 64000, ScreenBuffer + 640 * 480, 0xEE), 640 * 480 - 64000);
    EXPECT_TRUE(screen.target.GuardsIntact());
    SecondEyeBuffer = nullptr;
  }
}

// The CD-track timer counts palette steps on its own thread while the main thread runs
// frames; every palette step and every present happens on the main thread.
TEST_F(FrameOutputTest, PaletteStepsOfTheTimerRunOnTheMainThreadWithTheFrames) {
  InstalledScreen screen(320, 200);
  ScreenMode = 1;
  SetGamePalette(CodedPalette(1));
  LevelPaletteStage = 3;
  std::atomic<bool> done{false};
  std::thread timer([&] {
    for (int i = 0; i < 300; ++i) {
      PaletteTimerCallback(20);
      if (i % 10 == 0) {
        std::this_thread::yield();
      }
    }
    done = true;
  });
  int frames = 0;
  while (!done || frames < 10) {
    if (PaletteEffect == 0) {
      PaletteEffect = frames % 2 ? 1 : 2;  // a tint, or a fade back that presents each step
    }
    RunPendingPaletteSteps();
    UpdateLevelPalette();
    PresentGameFrame();
    ++frames;
  }
  timer.join();
  RunPendingPaletteSteps();
  const auto main = std::this_thread::get_id();
  int fadeSteps = 0;
  for (const Shown& s : shown_) {
    EXPECT_EQ(s.thread, main);
    fadeSteps += s.buffer == nullptr;
  }
  EXPECT_EQ(shown_.size() - fadeSteps, static_cast<std::size_t>(frames));
  EXPECT_GT(fadeSteps, 0);
}

}  // namespace
