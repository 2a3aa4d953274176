// The main menu over a menu screen file of the test's own: the quit path, the level map
// after the first visit, the intro replayed when idle, the help key, and the animations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/net/message_log.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/ui/frontend/config_dat.h"
#include "engine/ui/menus/intro_screens.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/menus/result_screens.h"
#include "engine/ui/ui.h"
#include "tests/support/sprite_set_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/menu_picture_fixture.h"

namespace {

namespace P = MenuPieces;
constexpr uint8_t kPictureColour = 0x21;
constexpr int64_t kSecond = 10000000;  // frame clock units

class MainMenu : public MenuPictureTest {
 protected:
  MainMenu() {
    WriteMenuScreens(kPictureColour);
    ResetMainMenuTables();
    FrontEndDone = 0;
    MainMenuFirstVisit = 1;
  }
  ~MainMenu() override {
    ResetMainMenuTables();
    MenuKey = {};  // the close box's test leaves Escape read, which the idle wait would see
    FrontEndDone = 0;
    MainMenuFirstVisit = 1;
    GameModeFlags[0] = 0;
    GameOptions.help = 0;
    ConfigDirty = 0;
  }
  // The main menu's pieces, its picture all in `pictureColour`.
  void WriteMenuScreens(uint8_t pictureColour) const {
    MenuScreenFileWriter file;
    file.Place(P::kMainPalette.offset, CodedPalette(3));
    file.Fit(P::kMainPicture.offset, P::kMainPicture.length,
             std::vector<uint8_t>(640 * 480, pictureColour));
    SpriteSetWriter sprites;
    for (int i = 0; i < 108; ++i) {
      sprites.AddBitmap(SpriteSetWriter::IndexBitmap(i, 8, 8));
    }
    file.Fit(P::kMainSpriteDat.offset, P::kMainSpriteDat.length, sprites.dat());
    file.Fit(P::kMainSpriteTab.offset, P::kMainSpriteTab.length, sprites.tab());
    Write(file);
  }
  InstalledScreen screen_{640, 480, 0};
  int levelMaps_ = 0;
  ScopedHook<int(MenuButton*)> levelMap_{MenuHooks.levelSelectScreen, [this](MenuButton* button) {
                                           EXPECT_EQ(button, nullptr);
                                           ++levelMaps_;
                                           return 1;
                                         }};
};

TEST_F(MainMenu, RunsItsButtonsEveryFrameUntilTheyEndTheFrontEnd) {
  int frames = 0;
  ScopedHook<int()> buttons(MenuHooks.mainMenuButtons, [&] {
    ++frames;
    EXPECT_EQ(screen_.target.at(600, 20), kPictureColour);
    EXPECT_EQ(screen_.target.at(189, 236), SpriteSetWriter::IndexColour(66));
    EXPECT_EQ(screen_.target.at(21, 163), SpriteSetWriter::IndexColour(frames))
        << "the first animation steps once 4 hundredths have passed";
    if (frames == 3) {
      FrontEndDone = 1;  // the quit button's OK
    }
    return 0;
  });
  MainMenuScreen();
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(levelMaps_, 0) << "the first visit shows the menu";
  EXPECT_EQ(Game(), CodedPalette(3)) << "faded in to the menu palette";
}

TEST_F(MainMenu, TheWindowsCloseBoxQuitsFromTheMenu) {
  int frames = 0;
  ScopedHook<int()> buttons(MenuHooks.mainMenuButtons, [&] {
    WindowCloseRequested = ++frames == 2;
    return 0;
  });
  MainMenuScreen();
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(LocalPlayerRecord().byte_0x004_2BE0_11234, 1);
  EXPECT_EQ(FrontEndDone, 1);
  WindowCloseRequested = 0;
  LocalPlayerRecord().byte_0x004_2BE0_11234 = 0;
}

// The map after a level, left through the close box: the game quits from there, without the
// menu's picture, frame or fade-in.
TEST_F(MainMenu, AMapLeftThroughTheCloseBoxQuitsWithoutAMenuFrame) {
  MainMenuFirstVisit = 0;
  ScopedHook<int(MenuButton*)> closing(MenuHooks.levelSelectScreen, [&](MenuButton*) {
    ++levelMaps_;
    WindowCloseRequested = 1;
    return 1;
  });
  int frames = 0;
  ScopedHook<int()> buttons(MenuHooks.mainMenuButtons, [&] {
    ++frames;
    return 0;
  });
  MainMenuScreen();
  EXPECT_EQ(levelMaps_, 1);
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(LocalPlayerRecord().byte_0x004_2BE0_11234, 1);
  EXPECT_EQ(FrontEndDone, 1);
  EXPECT_EQ(screen_.target.at(600, 20), 0) << "the menu's picture was not drawn";
  WindowCloseRequested = 0;
  LocalPlayerRecord().byte_0x004_2BE0_11234 = 0;
}

TEST_F(MainMenu, AfterTheFirstVisitSinglePlayerGoesStraightToTheLevelMap) {
  MainMenuFirstVisit = 0;
  int frames = 0;
  ScopedHook<int()> buttons(MenuHooks.mainMenuButtons, [&] {
    ++frames;
    FrontEndDone = 1;
    return 0;
  });
  StereoMode() = 1;
  ScopedHook<int(MenuButton*)> choosing(MenuHooks.levelSelectScreen, [&](MenuButton*) {
    ++levelMaps_;
    FrontEndDone = 1;
    return 1;
  });
  MainMenuScreen();
  EXPECT_EQ(levelMaps_, 1);
  EXPECT_EQ(frames, 0) << "a level was chosen: no menu frame";
  EXPECT_EQ(StereoMode(), 0);
}

TEST_F(MainMenu, TheMenuFollowsAMapLeftWithoutALevelAndMultiplayerSkipsTheMap) {
  MainMenuFirstVisit = 0;
  for (bool multiplayer : {false, true}) {
    SCOPED_TRACE(multiplayer);
    GameModeFlags[0] = multiplayer ? 0x10 : 0;
    levelMaps_ = 0;
    FrontEndDone = 0;
    int frames = 0;
    ScopedHook<int()> buttons(MenuHooks.mainMenuButtons, [&] {
      FrontEndDone = ++frames == 2;
      return 0;
    });
    MainMenuScreen();
    EXPECT_EQ(levelMaps_, multiplayer ? 0 : 1);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(GameModeFlags[0] & 0x10, 0) << "the menu is a single-player one";
  }
}

// The film's end loads the main menu's set anew, as the film's screen mode left it unusable; a
// load that fails (the screens file gone) leaves the set loaded before. Either way the menu goes
// on over the loaded set's picture, and so it does when entered again over a load that fails:
// never over the picture of the set it found on entry, which its own load freed.
TEST_F(MainMenu, AfterAnIdleReplayTheMenuDrawsThePictureOfTheLoadedSet) {
  constexpr uint8_t kReloadedColour = 0x37;
  struct Case {
    const char* name;
    bool reloadFails;
    uint8_t drawn;  // after the film and on entering again
  };
  for (const Case& c : {Case{"reloaded", false, kReloadedColour},
                        Case{"the reload failed", true, kPictureColour}}) {
    SCOPED_TRACE(c.name);
    WriteMenuScreens(kPictureColour);
    LoadMenuPictureSet(kMenuScreenMode, kMainMenuScreen);  // the set an earlier screen left
    int replays = 0;
    ScopedHook<void(int)> replay(IntroHooks.replayIntroPart, [&](int) {
      ++replays;
      if (c.reloadFails) {
        std::filesystem::remove(ScreenFile());
      } else {
        WriteMenuScreens(kReloadedColour);
      }
      LoadMenuPictureSet(kMenuScreenMode, kMainMenuScreen);
    });
    std::vector<uint8_t> drawn;
    ScopedHook<int()> buttons(MenuHooks.mainMenuButtons, [&] {
      gNow += kSecond;
      if (replays == 1) {
        drawn.push_back(screen_.target.at(600, 20));
        FrontEndDone = drawn.size() == 2;
      }
      return 0;
    });
    FrontEndDone = 0;
    MainMenuScreen();
    EXPECT_EQ(drawn, (std::vector<uint8_t>{c.drawn, c.drawn})) << "after the film";

    std::filesystem::remove(ScreenFile());
    FrontEndDone = 0;
    drawn.clear();
    MainMenuScreen();
    EXPECT_EQ(drawn, (std::vector<uint8_t>{c.drawn, c.drawn})) << "entered again";
  }
}

TEST_F(MainMenu, IdleForAMinuteReplaysTheIntroFilmsInTurnAndF1TogglesHelp) {
  std::vector<int> replays;
  std::vector<uint32_t> times;
  ScopedHook<void(int)> replay(IntroHooks.replayIntroPart, [&](int variant) {
    replays.push_back(variant);
    times.push_back(MenuTime());
    FrontEndDone = replays.size() == 2;
  });
  int frames = 0;
  ScopedHook<int()> buttons(MenuHooks.mainMenuButtons, [&] {
    ++frames;
    gNow += kSecond;  // the harness paces nothing: the test moves the clock a second a frame
    return 0;
  });
  MainMenuScreen();
  ASSERT_EQ(replays, (std::vector<int>{1, 2}));
  EXPECT_EQ(frames, 2 * 61 + 1) << "61 idle seconds before each replay";
  EXPECT_GE(times[1] - times[0], 6100u);
  EXPECT_LT(times[1] - times[0], 6200u);

  // A key press restarts the wait; F1 turns the help on and marks the options changed.
  FrontEndDone = 0;
  replays.clear();
  frames = 0;
  ScopedHook<int()> helpKey(MenuHooks.mainMenuButtons, [&] {
    if (++frames == 1) {
      KeyPressedFlag = 1;
      PlatformState.lastSdlScancode = 58;  // F1
    }
    FrontEndDone = frames == 3;
    return 0;
  });
  MainMenuScreen();
  EXPECT_EQ(GameOptions.help, 1);
  EXPECT_EQ(ConfigDirty, 1);
}

TEST_F(MainMenu, AWaitingMatchResultIsLoggedAndShownOnceUnlessAnAutomaticTestRuns) {
  TempDir logs;
  const std::filesystem::path netLog = logs.path() / "net.txt";
  struct Case {
    const char* name;
    const char* text;
    uint8_t autoTest, debug;
    bool logged, shown;
  };
  const Case cases[] = {
      {"a result, --network_debug", "Player 2 (killed 1)\nPlayer 1 (killed 0)\n", 0, 1, true, true},
      {"a result, no debug", "Player 1 (killed 0)\n", 0, 0, false, true},
      {"a result under --auto_test", "Player 1 (killed 0)\n", 1, 1, true, false},
      {"no result", "", 0, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetNetworkLogName(netLog.string());
    CommandLineOptions.auto_test = c.autoTest;
    CommandLineOptions.network_debug = c.debug;
    MatchResultText = c.text;
    FrontEndDone = 0;
    uint32_t now = 0;
    ScopedHook<uint32_t()> clock(MenuHooks.menuTime, [&] { return now += 4; });
    // The reads of the input before the menu's first frame are the result screen's, each
    // answered by a click.
    bool menuFrame = false;
    int shownReads = 0;
    ScopedHook<void()> input(MenuHooks.readMenuInput, [&] {
      shownReads += menuFrame ? 0 : 1;
      MenuButtons = menuFrame ? 0 : 1;
    });
    ScopedHook<int()> buttons(MenuHooks.mainMenuButtons, [&] {
      menuFrame = true;
      FrontEndDone = 1;
      return 0;
    });
    MainMenuScreen();
    EXPECT_EQ(shownReads > 0, c.shown);
    EXPECT_EQ(MatchResultText.empty(), c.shown || c.text[0] == 0) << "shown once, then forgotten";
    FlushNetworkLog();
    std::stringstream lines;
    lines << std::ifstream(netLog).rdbuf();
    EXPECT_EQ(lines.str().find(std::string("|MENU: showing result ") + c.text) != std::string::npos,
              c.logged)
        << lines.str();
    SetNetworkLogName(kDefaultNetworkLogName);
    std::filesystem::remove(netLog);
  }
  MatchResultText.clear();
  MenuButtons = 0;
  CommandLineOptions.auto_test = 0;
  CommandLineOptions.network_debug = 0;
}

TEST_F(MainMenu, AnimationsWrapAndOnlyEnabledHighlightedButtonsShowTheirHoverSprite) {
  LoadMenuPictureSet(kMenuScreenMode, kMainMenuScreen);
  MainMenuAnimations[0].frame = 8;
  MainMenuButtonList[0].highlighted = 1;
  MainMenuButtonList[2].highlighted = 1;
  MainMenuButtonList[2].enabled = 0;
  gNow = 1000000;  // 10 hundredths on
  DrawMenuAnimations();
  EXPECT_EQ(screen_.target.at(21, 163), SpriteSetWriter::IndexColour(8));
  EXPECT_EQ(MainMenuAnimations[0].frame, 1) << "wrapped after the last frame";
  EXPECT_EQ(MainMenuAnimations[0].time, 10u);
  EXPECT_EQ(screen_.target.at(210, 70), SpriteSetWriter::IndexColour(51));
  EXPECT_EQ(screen_.target.at(366, 76), 0) << "a disabled button shows no hover";
  DrawMenuAnimations();
  EXPECT_EQ(MainMenuAnimations[0].frame, 1) << "no step within 4 hundredths";
}

}  // namespace
