// What a new user meets in the demo's levels, tried as a user would: the real velkor in a window
// of a private X server (demo_on_x.h), its window kept as PNG pictures in the test's working
// folder of the build tree (never in the checkout) for a person to look at. The run command's
// level shows the game and both hands' spells cast where they are seen; the gentle day and the
// delta keep their colours and HUD while a new player looks around; a click with the flight
// pointer's aim on the options list's OK closes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/shell/core/program_clock.h"
#include "tests/shell/demo_on_x.h"
#include "tests/support/demo_things.h"
#include "tests/support/pointer_aim.h"
#include "tests/support/xvfb_screen.h"

namespace {

// What scripts/play.sh starts: level 0, the level built to show the game. The left button
// casts the missile in the left hand, seen flying off as fire; the right button the castle
// spell in the right hand.
TEST_F(DemoOnX, TheRunCommandsLevelShowsTheGameAndBothHandsCastWhereTheyAreSeen) {
  ToolTree tree;
  ASSERT_EQ(tree.code(), 0);
  WindowedVelkor game(screen_, tree.path(), {"skipscreens", "--set_level", "0"});
  ASSERT_NO_FATAL_FAILURE(WaitForTheLevel(game));
  const std::vector<uint32_t> level = game.Window640("demo-level-0");
  EXPECT_GE(ColoursIn(level, 0, 0, kWindowWidth, kWindowHeight), 32u)
      << "terrain, sky, trees, barrels, the orb, the HUD";

  // The left button: a missile flies off from the hand, fire among the view's colours.
  const int fireBefore = PixelsWhere(level, Fire, kViewTop);
  ASSERT_EQ(game.Click(kWindowWidth / 2, kWindowHeight / 2 + 40, 1), 0);
  int mostFire = 0;
  std::vector<uint32_t> missile;
  game.Watch(kEventWaitMs, kWholeWindow, [&](std::vector<uint32_t> view) {
    const int fire = PixelsWhere(view, Fire, kViewTop);
    if (fire > mostFire) {
      mostFire = fire;
      missile = std::move(view);
    }
    return mostFire >= fireBefore + 20;
  });
  if (!missile.empty()) {
    WindowedVelkor::Keep(missile, "demo-missile");
  }
  EXPECT_TRUE(game.ReadUntil("Player 0 casts spell 0", 10000)) << "the left hand cast";
  EXPECT_GE(mostFire, fireBefore + 20) << "the missile was seen flying";

  // The right button, once the mana is back: the castle spell.
  ASSERT_TRUE(game.RunFrames(kTwoSecondsOfLevel)) << game.output();
  ASSERT_EQ(game.Click(kWindowWidth / 2, kWindowHeight / 2 + 60, 3), 0);
  EXPECT_TRUE(game.ReadUntil("Player 0 casts spell 2", 10000)) << "the right hand cast";
  game.ReadFor(2000);
  game.Window640("demo-castle");

  EXPECT_EQ(game.End(), 0) << game.output();
  for (const char* level : {"[error", "[critical"}) {
    EXPECT_EQ(game.output().find(level), std::string::npos) << game.output();
  }
}

// Where the user looks: a left click with the pointer resting at the window's centre sends the
// missile from the left hand into the middle of the view, where it is seen frame after frame
// as it flies off, until the distance dims it. The pointer rests there first: the skiff follows
// the pointer over some turns and the missile keeps the pitch the skiff had at the cast, so a
// click right after a move sends it off the centre while the view levels out (in the level's
// first seconds, below it, under the objective box that stands there).
TEST_F(DemoOnX, ALeftClickAtTheCentreShowsTheMissileWhereTheUserLooks) {
  ToolTree tree;
  ASSERT_EQ(tree.code(), 0);
  WindowedVelkor game(screen_, tree.path(), {"skipscreens", "--set_level", "0"});
  ASSERT_TRUE(game.ReadUntil("InGameSave-end")) << game.output();
  constexpr int kCentreX = kWindowWidth / 2, kCentreY = kWindowHeight / 2;
  ASSERT_EQ(game.MovePointer(kCentreX, kCentreY), 0);
  ASSERT_TRUE(game.RunFrames(kTwoSecondsOfLevel)) << game.output();
  // Round the pointer: a quarter of the view's width, a sixth of its height.
  constexpr Rect kMiddle{kCentreX - 80, kCentreY - 60, 160, 80};
  const std::vector<uint32_t> before = game.Pixels(kMiddle);
  ASSERT_EQ(game.Click(kCentreX, kCentreY, 1), 0);
  // The frames that show the missile there, and its fire's pixels in each.
  std::vector<int> fireByFrame;
  std::vector<uint32_t> last = before, missile;
  game.Watch(kEventWaitMs, kMiddle, [&](std::vector<uint32_t> frame) {
    const int fire = NewPixelsWhere(frame, before, Fire);
    if (frame != last && fire >= 20) {
      fireByFrame.push_back(fire);
      if (missile.empty()) {
        missile = frame;
      }
    }
    last = std::move(frame);
    return fireByFrame.size() >= 3;
  });
  if (!missile.empty()) {
    WindowedVelkor::Keep(missile, "demo-missile-middle", kMiddle);
  }
  EXPECT_TRUE(game.ReadUntil("Player 0 casts spell 0", 10000)) << "the left hand cast";
  EXPECT_GE(fireByFrame.size(), 3u) << "the missile flying off where the user looks; its pixels: "
                                    << testing::PrintToString(fireByFrame);
  EXPECT_EQ(game.End(), 0) << game.output();
}

// The hands' spell icons of the HUD's top bar: the missile's red in the left hand, the castle
// spell's green in the right.
bool IconRed(int r, int g, int b) { return r >= 80 && r > 2 * g && r > 2 * b; }
bool IconGreen(int r, int g, int b) { return g >= 90 && g > r + 20 && g > b + 40; }
bool ShowsHandIcons(const std::vector<uint32_t>& window) {
  constexpr int kLeft = 505, kBottom = 50, kLeastPixels = 200;
  return PixelsIn(window, IconRed, kLeft, 0, kWindowWidth, kBottom) >= kLeastPixels &&
         PixelsIn(window, IconGreen, kLeft, 0, kWindowWidth, kBottom) >= kLeastPixels;
}
// A pixel of colour: a grey view has none, the level's sky and water few else.
bool Coloured(int r, int g, int b) { return std::max({r, g, b}) - std::min({r, g, b}) > 16; }
constexpr int kLeastColouredPixels = kWindowWidth * kWindowHeight / 8;

// The frames the level ran, from the line the level run logs at its end; -1 without it.
int LevelFrames(const std::string& output) {
  const std::size_t at = output.find("Level run ended after ");
  int frames = -1;
  if (at == std::string::npos ||
      std::sscanf(output.c_str() + at, "Level run ended after %d frames", &frames) != 1) {
    return -1;
  }
  return frames;
}

// A new player starts a level (--set_level N), leaves the wizard where it starts and presses
// the left button once: for as long as the look lasts (15 seconds of the level at the least,
// time for a creature near the start to strike) the view keeps its colours and the HUD with
// the missile and the castle spell in the hands, never the grey view of a fallen wizard
// without it. On the gentle day a wizard left there fell within 18 seconds, pushed by the
// blows onto the claim spell lying by the start, which took the missile's hand; the delta's
// start lies in a lake.
TEST_F(DemoOnX, TheGentleDayAndTheDeltaLeftStillKeepTheirColoursAndHudWhileANewPlayerLooksAround) {
  // Fifteen seconds of the level at its 30 frames a second, which the sanitizers on a loaded
  // machine stretch to minutes; the click comes after ten.
  constexpr int kLeastFrames = 450;
  constexpr int kClickFrame = 300;
  constexpr uint64_t kLookBoundMs = 420000;
  ToolTree tree;
  ASSERT_EQ(tree.code(), 0);
  // The two levels side by side, each in a window of a private X server of its own.
  XvfbScreen deltaScreen{1024, 768};
  ASSERT_TRUE(deltaScreen.ready()) << "Xvfb did not start";
  struct LookAround {
    int level;
    WindowedVelkor game;
    bool clicked = false;
    int looks = 0, grey = 0, withoutHud = 0;
  };
  LookAround players[] = {
      {1, WindowedVelkor(screen_, tree.path(), {"skipscreens", "--set_level", "1"})},
      {4, WindowedVelkor(deltaScreen, tree.path(), {"skipscreens", "--set_level", "4"})},
  };
  for (LookAround& player : players) {
    SCOPED_TRACE(player.level);
    ASSERT_NO_FATAL_FAILURE(WaitForTheLevel(player.game));
  }
  // Each look lasts until its level has run the frames.
  const uint64_t end = ProgramMillis() + kLookBoundMs;
  const auto looking = [&](const LookAround& player) {
    return player.game.frames() < kLeastFrames && ProgramMillis() < end;
  };
  while (std::ranges::any_of(players, looking)) {
    for (LookAround& player : players) {
      if (!looking(player)) {
        continue;
      }
      SCOPED_TRACE(player.level);
      WindowedVelkor& game = player.game;
      if (!player.clicked && game.frames() >= kClickFrame) {
        ASSERT_EQ(game.Click(kWindowWidth / 2, kWindowHeight / 2, 1), 0);
        player.clicked = true;
      }
      const std::vector<uint32_t> view = game.Window640();
      ++player.looks;
      const bool greyView = PixelsWhere(view, Coloured) < kLeastColouredPixels;
      const bool hud = ShowsHandIcons(view);
      if ((greyView || !hud) && player.grey + player.withoutHud == 0) {
        WindowedVelkor::Keep(view, "level-" + std::to_string(player.level) + "-first-amiss");
      }
      player.grey += greyView;
      player.withoutHud += !hud;
      game.ReadUntilFrame(kLeastFrames, 500);
    }
  }
  for (LookAround& player : players) {
    SCOPED_TRACE(player.level);
    WindowedVelkor& game = player.game;
    game.Window640("level-" + std::to_string(player.level) + "-last-look");
    EXPECT_EQ(game.End(), 0) << game.output();
    EXPECT_NE(game.output().find("Player 0 casts spell 0"), std::string::npos) << "the left button";
    EXPECT_EQ(player.grey, 0) << "grey views in " << player.looks << " looks";
    EXPECT_EQ(player.withoutHud, 0) << "views without the HUD in " << player.looks << " looks";
    EXPECT_GE(LevelFrames(game.output()), kLeastFrames) << "the level ran long enough to tell";
  }
}

// The in-game options list (key D) at 640 x 480: a strip down the middle of its rows, which
// run from 67 to 373 (the list is as wide as its labels and stands in the middle), and its OK
// button, 82 x 18 from (279, 377).
constexpr Rect kOptionsRows{300, 67, 40, 306};
constexpr int kOkMiddleX = 279 + 82 / 2, kOkMiddleY = 377 + 18 / 2;

// How many pixels two pictures of one rectangle share.
std::size_t SamePixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  std::size_t same = 0;
  for (std::size_t at = 0; at < a.size() && at < b.size(); ++at) {
    same += a[at] == b[at];
  }
  return same;
}

// The user opens the options list in flight, puts the flight pointer's aim, as its picture
// shows it, on the OK button and clicks: the list closes. The game takes the click at the
// pointer image's top-left pixel, so the picture must aim with that pixel.
TEST_F(DemoOnX, AClickWithThePointersAimOnTheOptionsListsOkClosesIt) {
  ToolTree tree;
  ASSERT_EQ(tree.code(), 0);
  WindowedVelkor game(screen_, tree.path(), {"skipscreens", "--set_level", "0"});
  ASSERT_NO_FATAL_FAILURE(WaitForTheLevel(game));
  const std::vector<uint32_t> flying = game.Pixels(kOptionsRows);
  const std::size_t all = flying.size();
  ASSERT_EQ(game.Key("d"), 0);
  ASSERT_EQ(game.MovePointer(600, 450), 0);  // away from the rows, which light under it
  ASSERT_TRUE(game.Watch(kEventWaitMs, kOptionsRows, [&](const std::vector<uint32_t>& rows) {
    return SamePixels(rows, flying) < all / 2;
  })) << "the list opened over the view";
  const std::optional<std::vector<uint32_t>> open = game.Settled(kOptionsRows);
  game.Window640("options-open");
  ASSERT_TRUE(open) << "the open list's picture settled";
  ASSERT_LT(SamePixels(*open, flying), all / 2) << "the list opened over the view";
  ASSERT_TRUE(game.RunFrames(kFramesPerProgressLine)) << game.output();
  // A help box may come and go over a part of it.
  ASSERT_GE(SamePixels(game.Pixels(kOptionsRows), *open), all * 3 / 4) << "the list stays";

  const PointerAim aim = AimOf(DemoFlightPointer());
  ASSERT_EQ(game.Click(kOkMiddleX - aim.x, kOkMiddleY - aim.y), 0);
  const bool closed = game.Watch(
      kEventWaitMs, kOptionsRows,
      [&](const std::vector<uint32_t>& rows) { return SamePixels(rows, *open) < all / 2; });
  game.Window640("options-after-ok");
  EXPECT_TRUE(closed) << "the list closed; the pointer's aim is " << aim.x << ", " << aim.y
                      << " in its picture";
  EXPECT_EQ(game.End(), 0) << game.output();
}

}  // namespace
