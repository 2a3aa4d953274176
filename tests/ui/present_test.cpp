// Frame presentation: the order of pointer, messages and present, the sleep to the limit,
// message ageing with a second thread adding, and the palette timer's hand-over.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/platform.h"
#include "tests/support/screen_output_hooks.h"
#include "tests/ui/draw_fixture.h"

namespace {

// gNow counts 10000 ticks per millisecond, as the conversion in the pacing test shows: 5 ms is
// 50000.
int64_t gNow = 0;
int64_t FakeClock() { return gNow; }
// Sleeps are recorded instead of taken, so the tests run instantly and can compare requested
// durations.
std::vector<unsigned> gSleeps;
void RecordSleep(unsigned ms) { gSleeps.push_back(ms); }

// Presents and text draws are logged in call order. "elsewhere" marks one aimed at a buffer other
// than ScreenBuffer.
class Present : public UiTest {
 protected:
  std::vector<std::string> calls_;
  Present() {
    gNow = 0;
    gSleeps.clear();
    SetFrameClock(&FakeClock);
    SetSleepHook(&RecordSleep);
    SetFrameOutput({[this](const uint8_t* buffer) {
                      calls_.push_back(buffer == ScreenBuffer ? "present" : "present elsewhere");
                    },
                    [this](const char* text, uint8_t* buffer) {
                      calls_.push_back(std::string("text ") + text +
                                       (buffer == ScreenBuffer ? "" : " elsewhere"));
                    }});
  }
  // An empty output set is installed so later tests do not call into a destroyed fixture's log.
  ~Present() override { SetFrameOutput({}); }
};

TEST_F(Present, SleepsTheRestOfTheFrame) {
  InstalledScreen screen(64, 64);
  struct Case {
    int32_t fps;
    double spentMs;
    std::vector<unsigned> sleeps;
  };
  // At 50 fps a frame is 20 ms, so 5 ms spent sleeps 15, and 20 or 25 ms spent sleeps nothing.
  // Zero or negative fps sets no limit. 60 fps gives 16.67 - 3.3 = 13.37, recorded as 13, and 300
  // fps gives 3.33 - 1 = 2.33, recorded as 2.
  const std::vector<Case> cases = {
      {50, 5.0, {15}}, {50, 25.0, {}},  {0, 5.0, {}},   {-5, 5.0, {}},
      {60, 3.3, {13}}, {300, 1.0, {2}}, {300, 0.0, {}},  // nothing measured yet: no sleep
      {50, 20.0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fps << " fps, " << c.spentMs << " ms");
    gSleeps.clear();
    // The frame start is noted at a fixed time, then the clock moves on by the time spent.
    gNow = 1000000;
    NoteFrameStart();
    gNow += static_cast<int64_t>(c.spentMs * 10000);
    PaceAndPresentFrame(c.fps);
    EXPECT_EQ(gSleeps, c.sleeps);
  }
}

// An unshown frame keeps the same pacing, 15 ms after 5 ms at 50 fps, but draws neither the
// pointer nor the pending message.
TEST_F(Present, AFrameNotShownSleepsTheRestOfTheFrameAndShowsNothing) {
  InstalledScreen screen(64, 64);
  PointerVisible = 1;
  AddScreenMessage("hello");
  gNow = 1000000;
  NoteFrameStart();
  gNow += 50000;  // 5 ms
  PaceUnshownFrame(50);
  EXPECT_EQ(gSleeps, (std::vector<unsigned>{15}));
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(PointerDrawn, 0);
}

TEST_F(Present, PointerMessagesThenPresentInEachVariant) {
  InstalledScreen screen(640, 480, 3);
  PointerState2D.width = PointerState2D.height = 2;
  PointerVisible = 1;
  AddScreenMessage("hello");
  // PaceAndPresentFrame draws the pointer but not the message. Only the WithMessages variants draw
  // text, always before the present.
  PaceAndPresentFrame(0);
  EXPECT_EQ(calls_, (std::vector<std::string>{"present"}));
  EXPECT_EQ(PointerDrawn, 1);
  EXPECT_EQ(screen.target.at(0, 0), 0);  // the pointer image's first pixel
  calls_.clear();
  PaceAndPresentFrameWithMessages(99, 0);
  PresentFrameWithMessages(0);
  EXPECT_EQ(calls_, (std::vector<std::string>{"text hello", "present", "text hello", "present"}));
  PointerVisible = 0;
  PointerDrawn = 0;
  PaceAndPresentFrame(0);
  EXPECT_EQ(PointerDrawn, 0);
}

// Each DrawScreenMessages call ages a message. It is drawn on 399 calls and removed on the 400th,
// which draws nothing.
TEST_F(Present, AMessageLivesFourHundredPresents) {
  InstalledScreen screen(64, 64);
  AddScreenMessage("one");
  int drawn = 0;
  for (int i = 0; i < 400; ++i) {
    calls_.clear();
    DrawScreenMessages();
    drawn += calls_.size() == 1 ? 1 : 0;
    EXPECT_EQ(ScreenMessageCount(), i < 399 ? 1u : 0u) << i;
  }
  EXPECT_EQ(drawn, 399);
  // Order is kept when an older message goes.
  AddScreenMessage("a");
  for (int i = 0; i < 10; ++i) {
    DrawScreenMessages();
  }
  // By now "a" has aged 10 and "b" 0. After 389 more calls, "a" is at 399 and "b" at 389, so the
  // next call removes "a" and draws only "b".
  AddScreenMessage("b");
  for (int i = 0; i < 389; ++i) {
    DrawScreenMessages();
  }
  calls_.clear();
  DrawScreenMessages();
  EXPECT_EQ(calls_, (std::vector<std::string>{"text b"}));
}

// Messages are added from another thread while the main thread keeps ageing them.
TEST_F(Present, MessagesAddedFromAnotherThreadWhileMainAges) {
  InstalledScreen screen(64, 64);
  std::atomic<bool> done{false};
  std::thread bus([&] {
    for (int i = 0; i < 2000; ++i) {
      AddScreenMessage("m" + std::to_string(i));
    }
    done = true;
  });
  while (!done) {
    DrawScreenMessages();
  }
  bus.join();
  // Some messages may already have expired, so only an upper bound holds. Another 400 draws
  // outlast every message's lifetime.
  EXPECT_LE(ScreenMessageCount(), 2000u);
  for (int i = 0; i < 400; ++i) {
    DrawScreenMessages();
  }
  EXPECT_EQ(ScreenMessageCount(), 0u);
}

// The timer callback returns its interval unchanged and only counts. RunPendingPaletteSteps runs
// all 500 counted steps on the calling thread, and a second call finds none left.
TEST_F(Present, PaletteTimerOnlyCountsAndMainRunsTheSteps) {
  InstalledScreen screen(64, 64);
  std::atomic<int> steps{0};
  ScopedLevelPaletteHook palette([&] { steps.fetch_add(1); });
  std::atomic<bool> stop{false};
  std::thread timer([&] {
    for (uint32_t i = 0; i < 500; ++i) {
      EXPECT_EQ(PaletteTimerCallback(20 + i), 20 + i);
    }
    stop = true;
  });
  const CodedSprite sprite(Gradient(8, 8));
  while (!stop) {
    // Drawing on the main thread while the timer fires shows that no step runs outside
    // RunPendingPaletteSteps.
    DrawSprite(4, 4, sprite.descriptor, 1);
    EXPECT_EQ(steps.load(), 0);  // nothing runs until main asks
  }
  timer.join();
  RunPendingPaletteSteps();
  EXPECT_EQ(steps.load(), 500);
  RunPendingPaletteSteps();
  EXPECT_EQ(steps.load(), 500);
}

}  // namespace
