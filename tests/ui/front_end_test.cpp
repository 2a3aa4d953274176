// The front end's state machine: the first start's steps, later matches, skipped menus and
// the leaving state, with the intro faked and the menus run on scripted input.
#include <gtest/gtest.h>

#include <vector>

#include "engine/net/net.h"
#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/process_state.h"
#include "engine/ui/frontend/config_dat.h"
#include "engine/ui/menus/intro_screens.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/ui.h"
#include "tests/support/config_dat_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/menu_picture_fixture.h"

namespace {

// Saves the game folder, options and option keys, points the game folder at a fresh GLOAMRE folder
// in the test's directory, and puts the front end in a first-start state: step 0, not done, first
// menu visit, screens not skipped, mode 1 and level 7.
class FrontEnd : public MenuPictureTest {
 protected:
  // The folder and options are copied in the initialiser list, before the body overwrites
  // ResolvedGameFolder, so the destructor can put them back.
  FrontEnd() : gameFolder_(ResolvedGameFolder), options_(GameOptions) {
    std::memcpy(keys_, GameOptionKeys, sizeof keys_);
    ResolvedGameFolder = dir_.MakeDir("GLOAMRE");
    FrontEndStep = 0;
    FrontEndDone = 0;
    MainMenuFirstVisit = 1;
    SkipScreens = 0;
    ScreenMode = 1;
    // Level 7 stands for a level given on the command line; the tests tell a kept level (7) from
    // the map's pick (3).
    CurrentLevelNumber = 7;
  }
  // Only the folder, options and keys come back as saved; the other globals get fixed values, e.g.
  // ScreenMode 8 rather than the constructor's 1.
  ~FrontEnd() override {
    ResolvedGameFolder = gameFolder_;
    GameOptions = options_;
    std::memcpy(GameOptionKeys, keys_, sizeof keys_);
    ConfigDirty = 0;
    FrontEndStep = 0;
    FrontEndDone = 0;
    MainMenuFirstVisit = 1;
    SkipScreens = 0;
    CurrentLevelNumber = 0;
    ScreenMode = 8;
  }
  // What the faked screens saw: the state, and the screen mode they ran in.
  struct Visit {
    const char* screen;
    uint32_t step;
    uint16_t mode;
    bool operator==(const Visit&) const = default;
  };
  std::vector<Visit> visits_;
  int optionReads_ = 0;
  // Counts calls to the language chooser: 0 when a whole CONFIG.DAT was read, 1 when the language
  // screen had to run.
  ScopedHook<void()> language_{UiServices.chooseLanguage, [this] { ++optionReads_; }};
  // After recording, the intro enters menu mode itself, which is why the menu that follows it is
  // seen at {"menu", 4, 8}.
  ScopedHook<void(int)> intro_{IntroHooks.introScreen, [this](int variant) {
                                 EXPECT_EQ(variant, 0);
                                 visits_.push_back({"intro", FrontEndStep, ScreenMode});
                                 EnterMenuScreenMode();
                               }};
  // The main menu's first frame ends the front end.
  ScopedHook<void()> menuInput_{MenuHooks.readMenuInput, [this] {
                                  // Setting FrontEndDone on the first frame ends the pass, so each
                                  // pass records at most one menu visit.
                                  visits_.push_back({"menu", FrontEndStep, ScreenMode});
                                  FrontEndDone = 1;
                                }};
  // The level map chooses level 3.
  ScopedHook<int(MenuButton*)> levelMap_{MenuHooks.levelSelectScreen, [this](MenuButton*) {
                                           visits_.push_back({"map", FrontEndStep, ScreenMode});
                                           // Returning level 3, unlike the constructor's 7, shows
                                           // the map's pick replaced the command-line level.
                                           CurrentLevelNumber = 3;
                                           FrontEndDone = 1;
                                           return 1;
                                         }};

 private:
  std::string gameFolder_;
  GameOptionsRecord options_;
  uint8_t keys_[sizeof GameOptionKeys] = {};
};

TEST_F(FrontEnd, SkippedMenusPassOnceAndKeepTheCommandLineLevel) {
  // With the menus skipped, the pass reads the options once, reaches step 4 and ends without
  // calling any hooked screen, keeping level 7.
  MenusAndIntros(true);
  EXPECT_TRUE(visits_.empty()) << "the main menu returns before its first frame";
  EXPECT_EQ(FrontEndStep, 4u);
  EXPECT_EQ(optionReads_, 1);
  EXPECT_EQ(ScreenMode, 1);
  EXPECT_EQ(MainMenuFirstVisit, 0);
  EXPECT_EQ(CurrentLevelNumber, 7);
  EXPECT_EQ(FrontEndDone, 1);
  EXPECT_EQ(SkipScreens, 1);
  // 768 zero bytes are 256 palette entries of three components each.
  EXPECT_EQ(Game(), Palette(768, 0)) << "left with the palette cleared";
}

TEST_F(FrontEnd, FirstStartReadsOptionsPlaysTheIntroThenTheMenuAndLaterCallsStartAtTheMenu) {
  MenusAndIntros(false);
  EXPECT_EQ(visits_, (std::vector<Visit>{{"intro", 3, 1}, {"menu", 4, 8}}));
  EXPECT_EQ(optionReads_, 1);
  // The menu ran in mode 8, but the front end leaves in mode 1.
  EXPECT_EQ(ScreenMode, 1);
  EXPECT_EQ(MainMenuFirstVisit, 0);

  visits_.clear();
  // MainMenuFirstVisit is now 0, so this pass skips the intro, the options and the menu and goes
  // straight to the level map.
  MenusAndIntros(false);
  EXPECT_EQ(visits_, (std::vector<Visit>{{"map", 4, 8}})) << "no intro, no options, no menu";
  EXPECT_EQ(optionReads_, 1);
  EXPECT_EQ(ScreenMode, 1);
  EXPECT_EQ(CurrentLevelNumber, 3);
}

TEST_F(FrontEnd, SkippedScreensStartAtTheMenuAndTheLeavingStateEndsAtOnce) {
  // Skipped screens drop the intro only: the options are still read once and the menu still shows.
  SkipScreens = 1;
  MenusAndIntros(false);
  EXPECT_EQ(visits_, (std::vector<Visit>{{"menu", 4, 8}}));
  EXPECT_EQ(optionReads_, 1);

  visits_.clear();
  SkipScreens = 0;
  // Step 5 is the leaving state: the pass sets FrontEndDone at once and calls no hooked screen.
  FrontEndStep = 5;
  MenusAndIntros(false);
  EXPECT_TRUE(visits_.empty());
  EXPECT_EQ(FrontEndDone, 1);
  EXPECT_EQ(ScreenMode, 1);
}

// A first start with skipped screens and no usable options file: the language screen runs in
// the menu mode and leaves it, as its service does; the main menu still runs in the menu mode.
TEST_F(FrontEnd, SkippedScreensShowTheMenuInTheMenuModeAfterAFirstStartsLanguageScreen) {
  SkipScreens = 1;
  ScopedHook<void()> language(UiServices.chooseLanguage, [this] {
    ++optionReads_;
    EnterMenuScreenMode();
    LeaveMenuScreenMode();
  });
  MenusAndIntros(false);
  EXPECT_EQ(optionReads_, 1);
  // The menu is still seen in mode 8 after the chooser left menu mode, so the front end enters it
  // again before the menu.
  EXPECT_EQ(visits_, (std::vector<Visit>{{"menu", 4, 8}}));
}

TEST_F(FrontEnd, OptionsAreReadOnTheFirstPassAndChangesWrittenBeforeAndAfterEachPass) {
  ConfigDatWriter().Help(0).Write(dir_, "GLOAMRE");
  MenusAndIntros(true);
  EXPECT_EQ(GameOptions.help, 0);
  EXPECT_EQ(optionReads_, 0) << "the file is whole: no language screen";

  // A change made since is written before the options are read again, so it stays.
  GameOptions.help = 1;
  // The flag makes the pass write help 1 before reading again, so the file's help 0 and brightness
  // 4 are overwritten; the file ends as the writer's default record.
  ConfigDirty = 1;
  ConfigDatWriter().Help(0).Brightness(4, 4, 4).Write(dir_, "GLOAMRE");
  MenusAndIntros(true);
  EXPECT_EQ(GameOptions.help, 1);
  EXPECT_EQ(GameOptions.dayBrightness, 0);
  const std::vector<uint8_t> file = ConfigDatWriter().Bytes();
  EXPECT_EQ(ReadFileBytes(dir_.path() / "GLOAMRE/CONFIG.DAT"),
            std::string(file.begin(), file.end()));
}

TEST_F(FrontEnd, MenuModeSwitchesTheScreenAndTheSecondEyesPlace) {
  EnterMenuScreenMode();
  EXPECT_EQ(ScreenMode, 8);
  EXPECT_EQ(ScreenWidth, 640u);
  ASSERT_NE(MenuWorkBlock, nullptr);
  // SecondEyeBuffer sits 200000 bytes into the work block in menu mode and 2000000 bytes in after
  // leaving it.
  EXPECT_EQ(SecondEyeBuffer, MenuWorkBlock + 200000);
  uint8_t* const block = MenuWorkBlock;
  EnterMenuScreenMode();
  EXPECT_EQ(MenuWorkBlock, block) << "menu mode already on: nothing switches";

  // A non-zero palette is set so the check below shows that leaving menu mode clears it.
  SetGamePalette(CodedPalette(1));
  LeaveMenuScreenMode();
  EXPECT_EQ(ScreenMode, 1);
  EXPECT_EQ(ScreenWidth, 320u);
  EXPECT_EQ(SecondEyeBuffer, MenuWorkBlock + 2000000);
  EXPECT_EQ(Game(), Palette(768, 0));

  ScreenMode = 0;
  EnterMenuScreenMode();
  EXPECT_EQ(ScreenMode, 0) << "another mode keeps its resolution";
}

TEST_F(FrontEnd, ButtonsResetWithTheNetworkButtonEnabledOnlyWithANetwork) {
  MainMenuButtonList[2].pressed = 1;
  MainMenuButtonList[2].highlighted = 1;
  // Button 2 is enabled only when NetNcbsReady is 1; its pressed and highlighted flags are cleared
  // on each pass, and button 8 stays enabled either way.
  for (uint8_t ready : {0, 1}) {
    SCOPED_TRACE(int{ready});
    NetNcbsReady = ready;
    MenusAndIntros(true);
    EXPECT_EQ(MainMenuButtonList[2].enabled, ready);
    EXPECT_EQ(MainMenuButtonList[2].pressed, 0);
    EXPECT_EQ(MainMenuButtonList[2].highlighted, 0);
    EXPECT_EQ(MainMenuButtonList[8].enabled, 1);
  }
  // Puts the network flag and the main menu's buttons back for the tests that follow.
  NetNcbsReady = 0;
  ResetMainMenuTables();
}

}  // namespace
