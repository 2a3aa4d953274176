// The widgets' answers to events: each row a sequence of events from a fresh widget, with the
// result and redraw flag of every step and the state after the last.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editor/kit/kiss.h"
#include "editor/kit/kiss_widgets.h"
#include "tests/editor/kiss_canvas.h"

namespace {

// One event, with the result and the redraw flag the handler must give for it.
struct Step {
  SDL_Event event;
  int result;
  int draw;
};

// Feeds the steps to `handle`, checking each result and redraw flag.
void RunSteps(const std::string& row, const std::vector<Step>& steps,
              const std::function<int(const SDL_Event*, int*)>& handle) {
  for (size_t i = 0; i < steps.size(); ++i) {
    // The flag is reset before each step, so a redraw asked for earlier cannot pass for this
    // step's.
    int draw = 0;
    EXPECT_EQ(handle(&steps[i].event, &draw), steps[i].result) << row << ", step " << i;
    EXPECT_EQ(draw, steps[i].draw) << row << ", redraw of step " << i;
  }
}

// Fixture with a 64 x 64 canvas and a visible 1100 x 800 window. Tests set the canvas's buttons
// and now fields to stand for the held mouse buttons and the clock that widgets read.
class KissEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(canvas_.started());
    KissWindowNew(&window_, nullptr, 0, 0, 1100, 800);
    window_.visible = 1;
  }

  KissCanvas canvas_{64, 64};
  KissWindow window_;
};

TEST_F(KissEventsTest, WindowAndLabel) {
  KissWindow inner;
  KissWindowNew(&inner, nullptr, 100, 100, 50, 40);
  // A new window has focus and decoration but starts hidden.
  EXPECT_EQ(inner.focus, 1);
  EXPECT_EQ(inner.decorate, 1);
  EXPECT_EQ(inner.visible, 0);
  const auto handle = [&](const SDL_Event* e, int* d) { return KissWindowEvent(&inner, e, d); };
  RunSteps("press inside", {{KissPress(120, 120), 1, 0}}, handle);
  // The window spans 100 to 149 by 100 to 139: a press at x 149 is inside and answers 1, while at
  // 150 it is outside.
  RunSteps("press on the far edge", {{KissPress(149, 139), 1, 0}, {KissPress(150, 139), 0, 0}},
           handle);
  RunSteps("motion and release", {{KissMotion(120, 120), 0, 0}, {KissRelease(120, 120), 0, 0}},
           handle);
  // An expose event asks for a redraw but answers 0.
  RunSteps("exposed", {{KissExposed(), 0, 1}}, handle);
  inner.focus = 0;
  // Without focus, presses are ignored, but expose still asks for a redraw.
  RunSteps("without focus", {{KissPress(120, 120), 0, 0}, {KissExposed(), 0, 1}}, handle);

  KissLabel label;
  ASSERT_EQ(KissLabelNew(&label, &window_, "x", 10, 10), 0);
  RunSteps("label", {{KissPress(10, 10), 0, 0}, {KissExposed(), 0, 1}},
           [&](const SDL_Event* e, int* d) { return KissLabelEvent(&label, e, d); });
  // A null text or a null label is refused with -1.
  EXPECT_EQ(KissLabelNew(&label, &window_, nullptr, 0, 0), -1);
  EXPECT_EQ(KissLabelNew(nullptr, &window_, "x", 0, 0), -1);
}

TEST_F(KissEventsTest, PushButton) {
  // The default image is 68 x 18: the button spans (10, 10) ... (77, 27).
  struct Row {
    const char* name;
    std::vector<Step> steps;
    int active;
    int prelight;
  };
  // A press inside only arms the button. A release inside answers 1 and disarms it. Dragging off
  // answers 1 and cancels. A release outside keeps it active. x 78 and y 28 lie just past the 68 x
  // 18 rect. Prelight follows the mouse, and redraw is asked only when it changes.
  const Row rows[] = {
      {"press inside", {{KissPress(20, 15), 0, 1}}, 1, 0},
      {"a click", {{KissPress(20, 15), 0, 1}, {KissRelease(21, 16), 1, 1}}, 0, 0},
      {"pressed and dragged off", {{KissPress(20, 15), 0, 1}, {KissMotion(90, 15), 1, 1}}, 0, 0},
      {"released outside", {{KissPress(20, 15), 0, 1}, {KissRelease(90, 15), 0, 0}}, 1, 0},
      {"a release without a press", {{KissRelease(20, 15), 0, 0}}, 0, 0},
      {"press outside", {{KissPress(78, 15), 0, 0}, {KissPress(20, 28), 0, 0}}, 0, 0},
      {"under the mouse", {{KissMotion(20, 15), 0, 1}, {KissMotion(30, 15), 0, 0}}, 0, 1},
      {"the mouse leaves", {{KissMotion(20, 15), 0, 1}, {KissMotion(5, 5), 0, 1}}, 0, 0},
      {"exposed", {{KissExposed(), 0, 1}}, 0, 0},
  };
  for (const Row& row : rows) {
    KissButton button;
    ASSERT_EQ(KissButtonNew(&button, &window_, "OK", 10, 10), 0);
    EXPECT_EQ(button.rect.w, 68);
    EXPECT_EQ(button.rect.h, 18);
    RunSteps(row.name, row.steps,
             [&](const SDL_Event* e, int* d) { return KissButtonEvent(&button, e, d); });
    EXPECT_EQ(button.active, row.active) << row.name;
    EXPECT_EQ(button.prelight, row.prelight) << row.name;
  }
  KissButton button;
  KissButtonNew(&button, &window_, "OK", 10, 10);
  // With its window out of focus, the button ignores presses and releases.
  window_.focus = 0;
  RunSteps("without focus", {{KissPress(20, 15), 0, 0}, {KissRelease(20, 15), 0, 0}},
           [&](const SDL_Event* e, int* d) { return KissButtonEvent(&button, e, d); });
  EXPECT_EQ(KissButtonNew(&button, &window_, nullptr, 0, 0), -1);
  // Texts longer than their buffers are cut, a character across the limit dropped whole.
  const std::string longText = std::string(197, 'b') + "\xF0\x9F\x98\x80" + std::string(99, 'c');
  KissButtonNew(&button, &window_, longText.c_str(), 10, 10);
  EXPECT_EQ(std::string(button.text), std::string(197, 'b'));
  KissButtonNew(&button, &window_, std::string(300, 'b').c_str(), 10, 10);
  // 300 plain bytes are cut to 199, and a label's 600 to 499.
  EXPECT_EQ(std::strlen(button.text), 199u);
  KissLabel label;
  KissLabelNew(&label, &window_, std::string(600, 'l').c_str(), 10, 10);
  EXPECT_EQ(std::strlen(label.text), 499u);
}

TEST_F(KissEventsTest, SelectButton) {
  KissSelectButton select;
  ASSERT_EQ(KissSelectNew(&select, &window_, 40, 40), 0);
  EXPECT_EQ(select.selected, 0);
  // The select button spans 40 to 55 in both directions: each press inside flips selected and
  // answers 1 with a redraw, while (56, 40) is just outside.
  const auto handle = [&](const SDL_Event* e, int* d) { return KissSelectEvent(&select, e, d); };
  RunSteps("press inside", {{KissPress(41, 41), 1, 1}}, handle);
  EXPECT_EQ(select.selected, 1);
  RunSteps("again", {{KissPress(55, 55), 1, 1}}, handle);
  EXPECT_EQ(select.selected, 0);
  // Releases and motions never change the selection.
  RunSteps("outside, release, motion",
           {{KissPress(56, 40), 0, 0}, {KissRelease(41, 41), 0, 0}, {KissMotion(41, 41), 0, 0}},
           handle);
  EXPECT_EQ(select.selected, 0);
}

// The scrollbar at (20, 10): up arrow 20 ... 35 x 10 ... 25, down arrow at 10 + 444 - 16, the
// slider 16 x 32 with a travel of 436 - 64 = 372.
class KissScrollbarEventsTest : public KissEventsTest {
 protected:
  // maxpos is the slider's travel in pixels, 372 for the default images.
  void SetUp() override {
    KissEventsTest::SetUp();
    ASSERT_EQ(KissScrollbarNew(&bar_, &window_, 20, 10), 0);
    ASSERT_EQ(bar_.maxpos, 372);
  }
  // A pass with no event is the timed pass: it steps held arrows and places the slider from the
  // fraction.
  int Pass(const SDL_Event* event = nullptr) {
    int draw = 0;
    return KissScrollbarEvent(&bar_, event, &draw);
  }
  int Pass(const SDL_Event& event) { return Pass(&event); }
  // Uses the same slider formula as the drawing test: 30 plus the fraction of 372, rounded.
  int SliderY() const { return 10 + 16 + 4 + static_cast<int>(std::lround(372 * bar_.fraction)); }

  KissScrollbar bar_;
  // Presses 5 pixels above the bottom of the bar, on the down arrow, and 2 below its top, on the
  // up arrow.
  const SDL_Event downPress_ = KissPress(25, 10 + 444 - 5);
  const SDL_Event upPress_ = KissPress(25, 12);
};

TEST_F(KissScrollbarEventsTest, AHeldArrowStepsAtOnceThenEvery140Ms) {
  // The left button counts as held until a test clears canvas_.buttons.
  canvas_.buttons = SDL_BUTTON_LMASK;
  EXPECT_EQ(Pass(downPress_), 0);
  EXPECT_EQ(bar_.downclicked, 1);
  EXPECT_EQ(bar_.focus, 1) << "the bar takes the focus";
  EXPECT_EQ(window_.focus, 0);
  // The first step after the press comes on the next pass, with no wait, adding the step of 0.1.
  EXPECT_EQ(Pass(), 1) << "the first step comes at once";
  EXPECT_NEAR(bar_.fraction, 0.1, 1e-9);
  EXPECT_EQ(bar_.sliderrect.y, SliderY());
  struct Tick {
    uint32_t after;  // ms after the previous step
    int result;
    double fraction;
  };
  // Only more than 140 ms since the last step makes another step: 100 and 140 do not, 141 does.
  // last moves only on a step, and a wait of 500 still gives one step, not several.
  const Tick ticks[] = {{100, 0, 0.1}, {140, 0, 0.1}, {141, 1, 0.2}, {500, 1, 0.3}};
  uint32_t last = canvas_.now;
  for (const Tick& tick : ticks) {
    canvas_.now = last + tick.after;
    EXPECT_EQ(Pass(), tick.result) << tick.after << " ms";
    EXPECT_NEAR(bar_.fraction, tick.fraction, 1e-9) << tick.after << " ms";
    if (tick.result == 1) {
      last = canvas_.now;
    }
  }
  // On to the end, where the repeat stops.
  int steps = 0;
  // From 0.3, seven steps of 0.1 reach the end, where downclicked clears; the 20-step limit stops
  // the loop if it never clears.
  while (bar_.downclicked && steps < 20) {
    canvas_.now += 141;
    steps += Pass();
  }
  EXPECT_EQ(steps, 7);
  EXPECT_EQ(bar_.fraction, 1.0) << "within 0.000001 of the end counts as the end";
  // At the end the slider sits at the bottom of its travel, 30 + 372 = 402.
  EXPECT_EQ(bar_.sliderrect.y, 10 + 16 + 4 + 372);
  canvas_.now += 1000;
  EXPECT_EQ(Pass(), 0);
  // The release ends the hold and gives the focus back from the bar to the window.
  EXPECT_EQ(Pass(KissRelease(25, 300)), 0);
  EXPECT_EQ(bar_.focus, 0);
  EXPECT_EQ(window_.focus, 1) << "the window has the focus back";
}

TEST_F(KissScrollbarEventsTest, ArrowsPressedAtTheirEndOrWithoutAStepDoNothing) {
  canvas_.buttons = SDL_BUTTON_LMASK;
  EXPECT_EQ(Pass(upPress_), 0);
  // At fraction 0 the up arrow does nothing, and the window keeps its focus.
  EXPECT_EQ(bar_.upclicked, 0) << "the fraction is 0 already";
  EXPECT_EQ(window_.focus, 1);
  bar_.fraction = 1;
  EXPECT_EQ(Pass(downPress_), 0);
  EXPECT_EQ(bar_.downclicked, 0);
  bar_.fraction = 0.5;
  // With a step of 0, an arrow press does nothing even mid-way.
  bar_.step = 0;
  EXPECT_EQ(Pass(upPress_), 0);
  EXPECT_EQ(bar_.upclicked, 0);
  bar_.step = 0.1;
  EXPECT_EQ(Pass(upPress_), 0);
  EXPECT_EQ(bar_.upclicked, 1);
  // Letting go of the button, even unseen, ends the repeat.
  canvas_.buttons = 0;
  EXPECT_EQ(Pass(), 0);
  EXPECT_EQ(bar_.upclicked, 0);
  // The repeat's timer is reset to 0, and the fraction is unchanged since no step was taken.
  EXPECT_EQ(bar_.lasttick, 0u);
  EXPECT_NEAR(bar_.fraction, 0.5, 1e-9);
}

TEST_F(KissScrollbarEventsTest, TheSliderIsDraggedByTheVerticalMotion) {
  canvas_.buttons = SDL_BUTTON_LMASK;
  const int sliderTop = 10 + 16 + 4;
  // The press lands 5 pixels into the slider at its top, fraction 0, which grabs it and takes the
  // focus from the window.
  EXPECT_EQ(Pass(KissPress(25, sliderTop + 5)), 0);
  EXPECT_EQ(bar_.sliderclicked, 1);
  EXPECT_EQ(window_.focus, 0);
  struct Drag {
    int yrel;
    double fraction;
  };
  // Each yrel moves the fraction by yrel / 372, held within 0 and 1: 186 gives 0.5, -93 gives
  // 0.25, 1000 gives 1, -2000 gives 0, and 1 pixel gives 1/372.
  const Drag drags[] = {{186, 0.5}, {-93, 0.25}, {1000, 1.0}, {-2000, 0.0}, {1, 1.0 / 372}};
  for (const Drag& drag : drags) {
    EXPECT_EQ(Pass(KissMotion(25, 200, SDL_BUTTON_LMASK, drag.yrel)), 1) << drag.yrel;
    EXPECT_NEAR(bar_.fraction, drag.fraction, 1e-9) << drag.yrel;
    EXPECT_EQ(bar_.sliderrect.y, SliderY());
  }
  // The drag needs the button in the motion's state, and it ends with the release.
  EXPECT_EQ(Pass(KissMotion(25, 200, 0, 50)), 0) << "a motion without the button held";
  EXPECT_EQ(Pass(KissRelease(25, 200)), 0);
  EXPECT_EQ(Pass(KissMotion(25, 200, SDL_BUTTON_LMASK, 50)), 0) << "the drag has ended";
  window_.focus = 0;
  canvas_.buttons = SDL_BUTTON_LMASK;
  EXPECT_EQ(Pass(downPress_), 0);
  EXPECT_EQ(bar_.downclicked, 0) << "a bar whose window has no focus ignores presses";
}

TEST_F(KissEventsTest, AScrollbarWithImagesTallerThanItsWayIsRefused) {
  KissScrollbar bar;
  // A vslider set before New is kept. The travel is 436 - 32 minus the slider height, so a height
  // of 405 gives -1 and is refused, while 404 gives a travel of 0.
  bar.vslider = KissVslider;
  bar.vslider.h = 436 - 32 + 1;
  EXPECT_EQ(KissScrollbarNew(&bar, &window_, 0, 0), -1);
  int draw = 0;
  SDL_Event press = KissPress(2, 2);
  // The refused bar answers events and draws with 0.
  EXPECT_EQ(KissScrollbarEvent(&bar, &press, &draw), 0);
  EXPECT_EQ(KissScrollbarDraw(&bar, canvas_.renderer()), 0);
  bar = KissScrollbar{};
  bar.vslider = KissVslider;
  bar.vslider.h = 436 - 32;
  EXPECT_EQ(KissScrollbarNew(&bar, &window_, 0, 0), 0) << "a travel of 0 is still a bar";
  canvas_.buttons = SDL_BUTTON_LMASK;
  // y 22 is just below the 16-pixel arrow and the 4-pixel gap, on the slider.
  KissScrollbarEvent(&bar, &(press = KissPress(2, 16 + 4 + 2)), &draw);
  EXPECT_EQ(bar.sliderclicked, 1);
  const SDL_Event drag = KissMotion(2, 100, SDL_BUTTON_LMASK, 50);
  // With no travel, a drag still answers 1, but the fraction stays 0.
  EXPECT_EQ(KissScrollbarEvent(&bar, &drag, &draw), 1);
  EXPECT_EQ(bar.fraction, 0.0);
}

// The entry at (716, 765), 180 wide.
class KissEntryEventsTest : public KissEventsTest {
 protected:
  void SetUp() override {
    KissEventsTest::SetUp();
    ASSERT_EQ(KissEntryNew(&entry_, &window_), 0);
  }
  int Feed(const SDL_Event& event) {
    int draw = 0;
    return KissEntryEvent(&entry_, &event, &draw);
  }
  std::string Text() const { return entry_.text; }

  KissEntry entry_;
  const SDL_Event pressInside_ = KissPress(720, 770);
};

TEST_F(KissEntryEventsTest, IsActivatedTypedIntoAndEndedByReturn) {
  EXPECT_EQ(Text(), "user-level1");
  EXPECT_EQ(entry_.rect.h, KissTextFont.fontheight + 12);
  // Text typed into an inactive entry is dropped.
  EXPECT_EQ(Feed(KissTextInput("x")), 0);
  EXPECT_EQ(Text(), "user-level1") << "typing reaches an inactive entry not";
  // x 715 is one pixel left of the entry, so the press misses it.
  EXPECT_EQ(Feed(KissPress(715, 770)), 0);
  EXPECT_EQ(entry_.active, 0);
  EXPECT_EQ(Feed(pressInside_), 0);
  EXPECT_EQ(entry_.active, 1);
  EXPECT_EQ(entry_.focus, 1);
  EXPECT_EQ(window_.focus, 0) << "the entry takes the focus from its window";
  struct Row {
    SDL_Event event;
    int result;
    std::string text;
  };
  // Backspace removes one whole character of any byte length. A plain u does nothing, while Ctrl+U
  // clears the text. A press inside an active entry clears it too. Return answers 1 and ends the
  // editing, after which backspace does nothing.
  const Row rows[] = {
      {KissKey(SDLK_BACKSPACE), 0, "user-level"},
      {KissTextInput("-\xE2\x82\xAC"), 0, "user-level-\xE2\x82\xAC"},
      {KissKey(SDLK_BACKSPACE), 0, "user-level-"},
      {KissTextInput("\xF0\x9F\x98\x80"), 0, "user-level-\xF0\x9F\x98\x80"},
      {KissKey(SDLK_BACKSPACE), 0, "user-level-"},
      {KissKey(SDLK_u), 0, "user-level-"},
      {KissKey(SDLK_u, KMOD_LCTRL), 0, ""},
      {KissTextInput("abc"), 0, "abc"},
      {pressInside_, 0, ""},
      {KissTextInput("lvl"), 0, "lvl"},
      {KissKey(SDLK_BACKSPACE), 0, "lv"},
      {KissKey(SDLK_RETURN), 1, "lv"},
      {KissKey(SDLK_BACKSPACE), 0, "lv"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Feed(row.event), row.result) << row.text;
    EXPECT_EQ(Text(), row.text);
  }
  EXPECT_EQ(entry_.active, 0);
  EXPECT_EQ(entry_.focus, 0);
  EXPECT_EQ(window_.focus, 1) << "Return gives the focus back";
}

TEST_F(KissEntryEventsTest, TextStaysNarrowerThan168PixelsAndShorterThan200Bytes) {
  Feed(pressInside_);
  // KMOD_CTRL is either Control key, so it clears like the left one alone.
  Feed(KissKey(SDLK_u, KMOD_CTRL));
  // Forty W's are more than fit; typing stops once another W would reach 168 pixels, 12 less than
  // the entry's width.
  for (int i = 0; i < 40; ++i) {
    Feed(KissTextInput("W"));
  }
  const int width = KissTextWidth(&KissTextFont, entry_.text, nullptr);
  EXPECT_LT(width, 168);
  EXPECT_GE(KissTextWidth(&KissTextFont, entry_.text, "W"), 168) << "one more would not fit";

  // Zero-width spaces take no room: the byte limit holds them.
  Feed(KissKey(SDLK_u, KMOD_CTRL));
  Feed(KissTextInput("e"));
  // Each input adds 30 bytes, so 20 inputs would give 600. The text must end between 150 and 200
  // bytes long and still be narrower than 168 pixels.
  std::string spaces;
  for (int i = 0; i < 10; ++i) {
    spaces += "\xE2\x80\x8B";
  }
  for (int i = 0; i < 20; ++i) {
    Feed(KissTextInput(spaces));
  }
  EXPECT_LT(Text().size(), 200u);
  EXPECT_GT(Text().size(), 150u);
  EXPECT_LT(KissTextWidth(&KissTextFont, entry_.text, nullptr), 168);
}

// The list box at (10, 10), 300 wide, five lines high.
class KissTextboxEventsTest : public KissEventsTest {
 protected:
  void SetUp() override {
    KissEventsTest::SetUp();
    lh_ = KissTextFont.lineheight;
    KissArrayNew(&lines_);
  }
  void TearDown() override { KissArrayFree(&lines_); }
  // Appends lines "0", "1" and onward up to count - 1.
  void Fill(int count) {
    for (int i = 0; i < count; ++i) {
      KissArrayAppendString(&lines_, std::to_string(i).c_str());
    }
  }
  // Gives the middle of a shown row: the box top 10, plus the 6-pixel margin, plus whole rows,
  // plus half a line.
  int RowY(int row) const { return 10 + 6 + row * lh_ + lh_ / 2; }
  // Callers that do not check the redraw flag leave draw null, and a local flag takes it.
  int Feed(const SDL_Event& event, int* draw = nullptr) {
    int flag = 0;
    return KissTextboxEvent(&box_, &event, draw != nullptr ? draw : &flag);
  }

  int lh_ = 0;
  KissArray lines_;
  KissTextbox box_;
};

TEST_F(KissTextboxEventsTest, PressesNameTheLineUnderTheMouse) {
  Fill(20);
  ASSERT_EQ(KissTextboxNew(&box_, &window_, &lines_, 10, 10, 300, 12 + 5 * lh_), 0);
  // An inner height of 5 line heights makes maxlines 5.
  EXPECT_EQ(box_.maxlines, 5);
  box_.firstline = 7;
  struct Row {
    SDL_Event event;
    int result;
    int selected;
  };
  // A left press answers 1 and selects firstline + row, 7 + 2 = 9. A right press answers 40 and
  // selects 7 + 0. A middle press answers 0 and keeps the selection. Presses in the margin, below
  // the shown rows, beside the box, and any release leave it.
  const Row rows[] = {
      {KissPress(20, RowY(2)), 1, 9},
      {KissPress(20, RowY(0), SDL_BUTTON_RIGHT), 40, 7},
      {KissPress(20, RowY(4), SDL_BUTTON_MIDDLE), 0, 7},
      {KissPress(20, 12), 0, 7},        // the frame, above the first row
      {KissPress(20, RowY(5)), 0, 7},   // below the shown rows
      {KissPress(311, RowY(1)), 0, 7},  // beside the box
      {KissRelease(20, RowY(3)), 0, 7},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Feed(row.event), row.result);
    EXPECT_EQ(box_.selectedline, row.selected);
  }
  // Rows past the last line hold nothing to press or mark.
  box_.firstline = 17;
  EXPECT_EQ(Feed(KissPress(20, RowY(3))), 0);
  int draw = 0;
  EXPECT_EQ(Feed(KissMotion(20, RowY(2)), &draw), 0);
  // highlightline is the row under the mouse, here 2, set with a redraw.
  EXPECT_EQ(box_.highlightline, 2);
  EXPECT_EQ(draw, 1);
  Feed(KissMotion(20, RowY(3)));
  // Moving over an empty row, or out of the box, clears the highlight to -1.
  EXPECT_EQ(box_.highlightline, -1);
  Feed(KissMotion(20, RowY(1)));
  Feed(KissMotion(400, RowY(1)));
  EXPECT_EQ(box_.highlightline, -1);
}

TEST_F(KissTextboxEventsTest, TheWheelScrollsWithinTheLines) {
  Fill(20);
  ASSERT_EQ(KissTextboxNew(&box_, &window_, &lines_, 10, 10, 300, 12 + 5 * lh_), 0);
  struct Row {
    int amount;
    int first;
  };
  // A negative amount scrolls toward later lines. Amounts up to 10 in size move that many lines,
  // larger ones move 3. firstline stays within 0 and 20 - 5 = 15. For example, -11 from 13 stops
  // at 15, and 11 from 15 gives 12.
  const Row rows[] = {{-1, 1},  {-4, 5},   {2, 3},   {-10, 13}, {-11, 15}, {-1, 15},
                      {11, 12}, {-12, 15}, {30, 12}, {10, 2},   {1, 1},    {5, 0}};
  for (const Row& row : rows) {
    EXPECT_EQ(Feed(KissWheel(row.amount, 50, 20)), 0);
    EXPECT_EQ(box_.firstline, row.first) << "after " << row.amount;
  }
  // x 400 is beside the box, which ends at 310.
  Feed(KissWheel(-3, 400, 20));
  EXPECT_EQ(box_.firstline, 0) << "a wheel beside the box";

  // Fewer lines than rows never scroll.
  KissArray few;
  KissArrayNew(&few);
  KissArrayAppendString(&few, "only");
  KissTextbox small;
  ASSERT_EQ(KissTextboxNew(&small, &window_, &few, 10, 10, 300, 12 + 5 * lh_), 0);
  int draw = 0;
  // This would scroll three lines, but one line in five rows leaves no first line but 0.
  const SDL_Event down = KissWheel(-3, 50, 20);
  KissTextboxEvent(&small, &down, &draw);
  EXPECT_EQ(small.firstline, 0);
  KissArrayFree(&few);
}

// The entity list's 1,199 lines reach every first line from 0 to 1,199 - n by the wheel and
// by the scrollbar beside it.
TEST_F(KissTextboxEventsTest, AListOf1199LinesScrollsToBothEndsByWheelAndBar) {
  Fill(1199);
  ASSERT_EQ(KissTextboxNew(&box_, &window_, &lines_, 530, 50, 490, 444), 0);
  const int n = box_.maxlines;
  // maxlines is the inner height, 444 - 12, divided by the line height and rounded down.
  EXPECT_EQ(n, (444 - 12) / lh_);
  const int last = 1199 - n;
  // 500 notches of 3 lines is 1500, more than the 1199 lines, so the wheel must stop at the last
  // first line.
  for (int i = 0; i < 500; ++i) {
    Feed(KissWheel(-20, 600, 100));  // 3 lines a notch
  }
  EXPECT_EQ(box_.firstline, last);
  Feed(KissWheel(1, 600, 100));
  EXPECT_EQ(box_.firstline, last - 1);
  for (int i = 0; i < 500; ++i) {
    Feed(KissWheel(3, 600, 100));
  }
  EXPECT_EQ(box_.firstline, 0);

  KissScrollbar bar;
  // The bar stands right of the box, which spans 530 to 1020.
  ASSERT_EQ(KissScrollbarNew(&bar, &window_, 1020, 50), 0);
  canvas_.buttons = SDL_BUTTON_LMASK;
  int draw = 0;
  // Grabs the slider 2 pixels below its current top.
  const SDL_Event grab = KissPress(1025, bar.sliderrect.y + 2);
  KissScrollbarEvent(&bar, &grab, &draw);
  struct Drag {
    int yrel;
    int first;
  };
  // 1000 holds the fraction at 1, giving the last first line. Half the travel back gives 0.5,
  // rounded onto the lines. -1000 gives 0. One pixel gives 1 / maxpos of the way, rounded.
  const Drag drags[] = {{1000, last},
                        {-bar.maxpos / 2, static_cast<int>(std::lround(last * 0.5))},
                        {-1000, 0},
                        {1, static_cast<int>(std::lround(last / static_cast<double>(bar.maxpos)))}};
  for (const Drag& drag : drags) {
    const SDL_Event motion = KissMotion(1025, 300, SDL_BUTTON_LMASK, drag.yrel);
    ASSERT_EQ(KissScrollbarEvent(&bar, &motion, &draw), 1);
    // Follows the bar by turning its fraction into a first line, rounded to the nearest as the
    // expected values show.
    KissTextboxFollowBar(&box_, &bar);
    EXPECT_EQ(box_.firstline, drag.first) << drag.yrel;
  }
  // The arrow steps a tenth of the way at a time, to the very end.
  const SDL_Event release = KissRelease(1025, 300);
  KissScrollbarEvent(&bar, &release, &draw);
  // Presses 4 pixels above the bottom of the bar, on the down arrow.
  const SDL_Event down = KissPress(1025, 50 + 444 - 4);
  KissScrollbarEvent(&bar, &down, &draw);
  // Each pass is 141 ms after the last, so each steps; downclicked clears at the end, as in the
  // scrollbar test.
  while (bar.downclicked) {
    canvas_.now += 141;
    KissScrollbarEvent(&bar, nullptr, &draw);
  }
  KissTextboxFollowBar(&box_, &bar);
  EXPECT_EQ(box_.firstline, last);
}

TEST_F(KissTextboxEventsTest, ABoxLowerThanOneLineIsRefusedAndInert) {
  Fill(3);
  // A height one pixel short of a line is refused, leaving maxlines 0, and the box then ignores
  // presses and the wheel.
  EXPECT_EQ(KissTextboxNew(&box_, &window_, &lines_, 10, 10, 300, 12 + lh_ - 1), -1);
  EXPECT_EQ(box_.maxlines, 0);
  EXPECT_EQ(Feed(KissPress(20, 17)), 0);
  EXPECT_EQ(Feed(KissWheel(-1, 20, 17)), 0);
  EXPECT_EQ(box_.firstline, 0);
  // Exactly 12 + lh holds one line.
  EXPECT_EQ(KissTextboxNew(&box_, &window_, &lines_, 10, 10, 300, 12 + lh_), 0);
  EXPECT_EQ(box_.maxlines, 1);
  // A null line array is refused.
  EXPECT_EQ(KissTextboxNew(&box_, &window_, nullptr, 10, 10, 300, 100), -1);
}

TEST_F(KissEventsTest, HexByteArrowsStepTheBoundByteWrapping) {
  // Label width 80 at (10, 10): arrows at 90, 100, then 143, 153; 10 x 16 each.
  struct Row {
    int arrowX;
    uint8_t before;
    int result;
    uint8_t after;
    const char* text;
  };
  // The four arrows, at x 91, 101, 144 and 154, add -16, -1, +1 and +16 modulo 256, answering 11,
  // 12, 15 and 16. For example, 0xF5 + 16 wraps to 0x05.
  const Row rows[] = {
      {91, 0x00, 11, 0xF0, "F0"},  {101, 0x00, 12, 0xFF, "FF"}, {144, 0xFF, 15, 0x00, "00"},
      {154, 0xF5, 16, 0x05, "05"}, {91, 0x35, 11, 0x25, "25"},  {154, 0x35, 16, 0x45, "45"},
  };
  for (const Row& row : rows) {
    uint8_t value = row.before;
    KissHexByteField field;
    ASSERT_EQ(KissHexByteNew(&field, &window_, &value, "DY/NG/CV:", 10, 10, 80), 0);
    int draw = 0;
    const SDL_Event press = KissPress(row.arrowX, 12);
    EXPECT_EQ(KissHexByteEvent(&field, &press, &draw), row.result);
    EXPECT_EQ(draw, 1);
    EXPECT_EQ(value, row.after);
    EXPECT_STREQ(field.valuetext, row.text);
    const SDL_Event release = KissRelease(row.arrowX, 12);
    // A release over the pressed arrow answers 1 and steps nothing.
    EXPECT_EQ(KissHexByteEvent(&field, &release, &draw), 1);
    EXPECT_EQ(value, row.after) << "a release steps nothing";
  }
  uint8_t value = 0x10;
  KissHexByteField field;
  KissHexByteNew(&field, &window_, &value, "D9-0", 10, 10, 80);
  const auto handle = [&](const SDL_Event* e, int* d) { return KissHexByteEvent(&field, e, d); };
  // The press on the second arrow takes 0x10 to 0x0F, and leaving it answers 1 with a redraw.
  RunSteps("pressed and left", {{KissPress(101, 20), 12, 1}, {KissMotion(120, 20), 1, 1}}, handle);
  RunSteps("between the arrows", {{KissPress(120, 20), 0, 0}, {KissRelease(120, 20), 0, 0}},
           handle);
  // The press on the third arrow steps back to 0x10; releasing over another arrow answers 0.
  RunSteps("released over another arrow",
           {{KissPress(144, 20), 15, 1}, {KissRelease(91, 20), 0, 0}}, handle);
  // Moving onto the first arrow prelights it and answers 1; moving within it answers 0.
  RunSteps("under the mouse", {{KissMotion(91, 20), 1, 1}, {KissMotion(92, 20), 0, 0}}, handle);
  EXPECT_EQ(field.arrows[0].prelight, 1);
  EXPECT_EQ(value, 0x10);
  window_.focus = 0;
  // Without focus, the press steps nothing.
  RunSteps("without focus", {{KissPress(154, 20), 0, 0}}, handle);
  EXPECT_EQ(value, 0x10);
}

TEST_F(KissEventsTest, HexWordArrowsStepTheBoundWordWrapping) {
  // Label width 70 at (10, 10): arrows at 80, 90, 100, 110, then 178, 188, 198, 208.
  const int arrows[8] = {80, 90, 100, 110, 178, 188, 198, 208};
  // Each arrow steps one hex digit, down on the left and up on the right, and answers 11 + its
  // index.
  const int steps[8] = {-4096, -256, -16, -1, 1, 16, 256, 4096};
  for (uint16_t start : {uint16_t{0x0000}, uint16_t{0xFFFF}, uint16_t{0x8421}}) {
    for (int i = 0; i < 8; ++i) {
      uint16_t value = start;
      KissHexWordField field;
      ASSERT_EQ(KissHexWordNew(&field, &window_, &value, "SEED:", 10, 10, 70), 0);
      int draw = 0;
      const SDL_Event press = KissPress(arrows[i] + 5, 18);
      EXPECT_EQ(KissHexWordEvent(&field, &press, &draw), 11 + i);
      // The cast wraps as a uint16_t: 0xFFFF + 1 gives 0, and 0 - 4096 gives 0xF000.
      const auto expected = static_cast<uint16_t>(start + steps[i]);
      EXPECT_EQ(value, expected) << start << " arrow " << i;
      char text[8];
      std::snprintf(text, sizeof text, "%04X", expected);
      EXPECT_STREQ(field.valuetext, text);
    }
  }
  uint16_t a = 0x1234;
  uint16_t b = 0xBEEF;
  KissHexWordField field;
  KissHexWordNew(&field, &window_, &a, "TP:", 0, 0, 110);
  EXPECT_STREQ(field.valuetext, "1234");
  // Binding points the field at another word and reads its text anew.
  KissHexWordBind(&field, &b);
  EXPECT_STREQ(field.valuetext, "BEEF");
  b = 0x0042;
  KissHexWordBind(&field, &b);
  EXPECT_STREQ(field.valuetext, "0042") << "binding again re-reads";
  // Set writes through the bound pointer, so b changes while a, bound before, does not.
  KissHexWordSet(&field, 0xABCD);
  EXPECT_EQ(b, 0xABCD);
  EXPECT_EQ(a, 0x1234);
  EXPECT_STREQ(field.valuetext, "ABCD");
  uint8_t byte = 7;
  KissHexByteField byteField;
  KissHexByteNew(&byteField, &window_, &byte, "ST:", 0, 0, 110);
  KissHexByteSet(&byteField, 0xC3);
  EXPECT_EQ(byte, 0xC3);
  EXPECT_STREQ(byteField.valuetext, "C3");
  // A null value or a null label is refused with -1.
  EXPECT_EQ(KissHexWordNew(&field, &window_, nullptr, "x", 0, 0, 10), -1);
  EXPECT_EQ(KissHexWordNew(&field, &window_, &a, nullptr, 0, 0, 10), -1);
}

TEST_F(KissEventsTest, TheNumberSelectorStaysWithin0And127) {
  // Left arrow at (320, 230), right arrow at (358, 230).
  struct Row {
    uint16_t before;
    int x;
    int result;
    uint16_t after;
    const char* text;
  };
  // The left arrow answers 11 and the right 15. The right arrow never gives more than 127, even
  // from 300, while the left subtracts one down to 0, so 300 goes to 299.
  const Row rows[] = {{5, 322, 11, 4, "4"},       {0, 322, 11, 0, "0"},
                      {5, 360, 15, 6, "6"},       {127, 360, 15, 127, "127"},
                      {300, 360, 15, 127, "127"}, {300, 322, 11, 299, "299"}};
  for (const Row& row : rows) {
    uint16_t level = row.before;
    KissNumberSelector selector;
    ASSERT_EQ(KissNumberNew(&selector, &window_, &level), 0);
    int draw = 0;
    const SDL_Event press = KissPress(row.x, 235);
    EXPECT_EQ(KissNumberEvent(&selector, &press, &draw), row.result);
    EXPECT_EQ(level, row.after) << row.before;
    EXPECT_STREQ(selector.valuetext, row.text);
    const SDL_Event leave = KissMotion(10, 10);
    // Moving away from the arrows after the press answers 1.
    EXPECT_EQ(KissNumberEvent(&selector, &leave, &draw), 1);
  }
}

// The image view of a 64 x 64 surface at (10, 10); a cell is 2 x zoom pixels.
class KissImageViewEventsTest : public KissEventsTest {
 protected:
  void SetUp() override {
    KissEventsTest::SetUp();
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_EQ(KissImageViewNew(&view_, &window_, surface_, 10, 10, &zoom_, &ox_, &oy_), 0);
  }
  void TearDown() override { SDL_FreeSurface(surface_); }
  int Feed(const SDL_Event& event) {
    int draw = 0;
    // A left press writes the cell it names into cellx_ and celly_.
    return KissImageViewEvent(&view_, &event, &draw, &cellx_, &celly_);
  }

  SDL_Surface* surface_ = nullptr;
  KissImageView view_;
  float zoom_ = 1;
  int ox_ = 0;
  int oy_ = 0;
  // Both stay -1 until a press names a cell.
  int cellx_ = -1;
  int celly_ = -1;
};

TEST_F(KissImageViewEventsTest, TheWheelZoomsAroundTheCellUnderTheMouse) {
  struct Row {
    float zoom;
    int ox, oy;
    int amount;
    int mx, my;  // in the view
    float zoomAfter;
    int oxAfter, oyAfter;
  };
  // Amounts 1, 2, -1, -2 and -3 multiply the zoom by 2, 4, 1/2, 1/4 and 1/8, held within 1 and 64.
  // Offsets keep the cell under the mouse. For example, at zoom 1 a cell is 2 pixels, so x 32 is
  // cell 16. At zoom 2 a cell is 4 pixels, so 32 / 4 = 8 cells in and ox = 16 - 8 = 8.
  const Row rows[] = {
      {1, 0, 0, 1, 32, 32, 2, 8, 8},     // cell 16 stays under the mouse
      {2, 8, 8, 2, 32, 16, 8, 14, 11},   // cell (16, 12)
      {8, 14, 11, -2, 32, 16, 2, 8, 8},  // back
      {1, 5, 7, -1, 30, 30, 1, 0, 0},    // below 1: the whole map again
      {4, 5, 7, -3, 30, 30, 1, 0, 0},        {32, 100, 100, 2, 0, 0, 64, 100, 100},  // capped at 64
      {2, 30, 40, 5, 20, 20, 2, 30, 40},      // other amounts leave the zoom
      {1, 250, 250, 3, 63, 63, 8, 255, 255},  // offsets held inside the map
  };
  for (const Row& row : rows) {
    zoom_ = row.zoom;
    ox_ = row.ox;
    oy_ = row.oy;
    // Every wheel over the view answers 11, even one whose amount leaves the zoom.
    EXPECT_EQ(Feed(KissWheel(row.amount, 10 + row.mx, 10 + row.my)), 11);
    EXPECT_EQ(zoom_, row.zoomAfter) << row.zoom << " by " << row.amount;
    EXPECT_EQ(ox_, row.oxAfter) << row.zoom << " by " << row.amount;
    EXPECT_EQ(oy_, row.oyAfter) << row.zoom << " by " << row.amount;
  }
  zoom_ = 2;
  // (5, 5) lies left of and above the view's corner at (10, 10).
  EXPECT_EQ(Feed(KissWheel(1, 5, 5)), 0) << "a wheel beside the view";
  EXPECT_EQ(zoom_, 2);
}

TEST_F(KissImageViewEventsTest, TheRightButtonPansAndTheLeftNamesACell) {
  zoom_ = 2;
  ox_ = 3;
  oy_ = 4;
  // At zoom 2 a cell is 4 pixels, so the press 9 and 17 pixels in names cell (3 + 2, 4 + 4) and
  // answers 20.
  EXPECT_EQ(Feed(KissPress(10 + 9, 10 + 17)), 20);
  EXPECT_EQ(cellx_, 3 + 9 / 4);
  EXPECT_EQ(celly_, 4 + 17 / 4);
  // A release after the left press answers 1 once; a second finds nothing pressed.
  EXPECT_EQ(Feed(KissRelease(19, 27)), 1);
  EXPECT_EQ(Feed(KissRelease(19, 27)), 0) << "released already";

  ox_ = 20;
  oy_ = 20;
  // A right press starts panning and answers 10.
  EXPECT_EQ(Feed(KissPress(40, 40, SDL_BUTTON_RIGHT)), 10);
  EXPECT_EQ(view_.state, kKissViewPanning);
  struct Move {
    int x, y;
    int result;
    int ox, oy;
  };
  // Each move pans against the drag by the mouse's travel since the last point, in 4-pixel cells,
  // and answers 13. 8 pixels right takes ox from 20 to 18; 12 pixels up raises oy from 20 to 23.
  const Move moves[] = {{48, 40, 13, 18, 20}, {40, 28, 13, 20, 23}, {10, 73, 13, 27, 11}};
  for (const Move& move : moves) {
    EXPECT_EQ(Feed(KissMotion(move.x, move.y, SDL_BUTTON_RMASK)), move.result);
    EXPECT_EQ(ox_, move.ox);
    EXPECT_EQ(oy_, move.oy);
  }
  EXPECT_EQ(Feed(KissRelease(40, 40, SDL_BUTTON_RIGHT)), 1);
  EXPECT_EQ(view_.state, kKissViewIdle);
  // Once panning is over, a motion over the view answers 1 without moving the offsets.
  EXPECT_EQ(Feed(KissMotion(44, 44)), 1) << "a motion over the view";
  EXPECT_EQ(ox_, 27);

  EXPECT_EQ(Feed(KissPress(40, 40, SDL_BUTTON_RIGHT)), 10);
  EXPECT_EQ(Feed(KissMotion(100, 40, SDL_BUTTON_RMASK)), 1) << "leaving ends the panning";
  EXPECT_EQ(view_.state, kKissViewIdle);
  EXPECT_EQ(Feed(KissMotion(100, 40)), 0);
  // After panning ends this way, the held right button no longer pans when the mouse returns.
  EXPECT_EQ(Feed(KissMotion(41, 40, SDL_BUTTON_RMASK)), 1) << "no panning after it";
  EXPECT_EQ(ox_, 27);
}

}  // namespace
