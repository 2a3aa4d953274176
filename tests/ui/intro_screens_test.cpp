// The intro, logo and cut-scene screens on films and a screen file of the test's own: what
// each screen shows in turn (every present told apart by its picture), the first start's
// road to the main menu, the idle replay and the cut scenes after the levels that have one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/level_results.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/ui/draw/pointer_events.h"
#include "engine/ui/film/film_player.h"
#include "engine/ui/frontend/config_dat.h"
#include "engine/ui/menus/intro_screens.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/ui.h"
#include "tests/support/flic_writer.h"
#include "tests/support/menu_screen_file_writer.h"
#include "tests/support/sprite_set_writer.h"
#include "tests/ui/menu_picture_fixture.h"

namespace {

using Pixels = std::vector<uint8_t>;
// Captures compare only this many leading bytes of the 640 x 480 target.
constexpr std::size_t kLowRes = 320 * 200;

// A 320 x 200 picture of one colour with a band: each screen's picture told apart by it.
Pixels Picture(uint8_t colour) {
  Pixels pixels(kLowRes, colour);
  // Rows 90 to 109 carry colour + 1, which wraps to 0 for colour 255.
  std::fill(pixels.begin() + 320 * 90, pixels.begin() + 320 * 110, uint8_t(colour + 1));
  return pixels;
}

// Builds a game folder with a screen file holding the logo picture, its palette and a subtitle
// font, plus one film per intro and cut scene. Every present is routed to Capture, which names the
// picture on screen.
class IntroScreens : public MenuPictureTest {
 protected:
  // The game folder and options are saved before being replaced. The front-end globals are reset
  // so MenusAndIntros starts at its first step, with every cut scene unseen.
  IntroScreens() : gameFolder_(ResolvedGameFolder), options_(GameOptions) {
    ResolvedGameFolder = dir_.MakeDir("GLOAMRE");
    FrontEndStep = 0;
    FrontEndDone = 0;
    MainMenuFirstVisit = 1;
    SkipScreens = 0;
    ScreenMode = 1;
    FrameDelay = 5;
    for (CutSceneRecord& scene : CutScenes) {
      scene.seen = 0;
    }
    MenuScreenFileWriter file;
    file.Fit(IntroPieces::kLogoPicture.offset, IntroPieces::kLogoPicture.length, Picture(10));
    file.Place(IntroPieces::kLogoPalette.offset, CodedPalette(1));
    const SpriteSetWriter font = FontWriter::MenuFont(7, 90);
    file.Fit(IntroPieces::kSubtitleFontDat.offset, IntroPieces::kSubtitleFontDat.length,
             font.dat());
    file.Fit(IntroPieces::kSubtitleFontTab.offset, IntroPieces::kSubtitleFontTab.length,
             font.tab());
    Write(file);
    // The films get colours 20 and 30. Cut scene n gets colour 40 + 10n and the name "cut"
    // followed by n, so cut scene 3 is colour 70, shown as "cut3".
    Film(kIntroFilm, 20, "intro");
    Film(kSecondIntroFilm, 30, "intro2");
    for (int n = 1; n <= kCutSceneCount; ++n) {
      Film(std::string(kCutSceneFilmPrefix) + std::to_string(n) + ".DAT", uint8_t(40 + 10 * n),
           "cut" + std::to_string(n));
    }
    // The logo comes from the screen file rather than from a film, so its picture is registered
    // separately.
    pictures_.emplace_back(Picture(10), "logo");
    // Tests that install their own frame output stop this capture for their duration.
    SetFrameOutput({[this](const uint8_t*) { Capture(); }, {}});
  }
  // Resets the front-end, level and subtitle globals to fixed values, and restores the folder and
  // options saved in the constructor.
  ~IntroScreens() override {
    ResolvedGameFolder = gameFolder_;
    GameOptions = options_;
    FrontEndStep = 0;
    FrontEndDone = 0;
    MainMenuFirstVisit = 1;
    SkipScreens = 0;
    CurrentLevelNumber = 0;
    GameModeFlags[0] = 0;
    LocalPlayerRecord().dw_w_b_0_2BDE_11230.byte[2] = 0;
    FrameDelay = 5;
    SubtitlesEnabled = 1;
    ClearSubtitleState();
    for (CutSceneRecord& scene : CutScenes) {
      scene.seen = 0;
    }
  }

  // A film of three shown frames of `colour`'s picture, known as `name` on the screen.
  void Film(const std::string& path, uint8_t colour, const std::string& name) {
    FlicWriter film(320, 200);
    // Only the first frame carries a picture. The empty frames that follow leave it on screen.
    film.Frame({FlicCopyChunk({320, 200, Picture(colour)})}).Frame({}).Frame({}).Frame({});
    film.WriteTo(dir_.str() + "/" + path);
    pictures_.emplace_back(Picture(colour), name);
  }

  // What a present shows: the name of the picture on screen, and the screen mode and the
  // subtitle flag then; runs of the same are kept once.
  struct Seen {
    std::string name;
    uint16_t mode;
    uint8_t subtitles;
    // The defaulted comparison checks the name, the mode and the subtitle flag, so expectations
    // test all three.
    bool operator==(const Seen&) const = default;
  };
  // The last matching entry in pictures_ wins. A present matching no picture adds nothing but is
  // still counted. A repeated name is skipped, so a whole film collapses to one entry.
  void Capture() {
    std::string name;
    for (const auto& [pixels, label] : pictures_) {
      if (std::memcmp(screen_.target.pixels(), pixels.data(), kLowRes) == 0) {
        name = label;
      }
    }
    if (!name.empty() && (seen_.empty() || seen_.back().name != name)) {
      // ScreenMode and SubtitlesEnabled are read at the moment of the present, not when the screen
      // started.
      seen_.push_back({name, ScreenMode, SubtitlesEnabled});
    }
    ++presents_;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Seen& seen : seen_) {
      names.push_back(seen.name);
    }
    return names;
  }

  InstalledScreen screen_{640, 480};
  std::vector<std::pair<Pixels, std::string>> pictures_;
  std::vector<Seen> seen_;
  int presents_ = 0;
  // Tests reset menuNow_ to 0 to restart the clock.
  uint32_t menuNow_ = 0;
  // The menu clock moves a second at every look, so the logo's 21 s pass in a few frames.
  ScopedHook<uint32_t()> time_{MenuHooks.menuTime, [this] { return menuNow_ += 100; }};
  // The language chooser is replaced with a no-op, so the front end never waits on it.
  ScopedHook<void()> language_{UiServices.chooseLanguage, [] {}};

 private:
  std::string gameFolder_;
  GameOptionsRecord options_;
};

TEST_F(IntroScreens, TheFirstStartShowsTheLogoAndBothFilmsThenReachesTheMainMenu) {
  int menuFrames = 0;
  // The first menu frame is recorded, and setting FrontEndDone ends the loop after just that
  // frame.
  ScopedHook<void()> input(MenuHooks.readMenuInput, [&] {
    seen_.push_back({"menu", ScreenMode, SubtitlesEnabled});
    ++menuFrames;
    FrontEndDone = 1;
  });
  MenusAndIntros(false);
  EXPECT_EQ(Names(), (std::vector<std::string>{"logo", "intro", "intro2", "menu"}));
  EXPECT_EQ(seen_[1], (Seen{"intro", 1, 1})) << "the first film in 320 x 200 with subtitles";
  EXPECT_EQ(seen_[2], (Seen{"intro2", 1, 0})) << "the second without";
  EXPECT_EQ(seen_[3].mode, 8) << "the main menu in the menu mode";
  EXPECT_EQ(menuFrames, 1);
  // FrontEndStep is 4 after the first start, the same step the level-map test sets up by hand.
  EXPECT_EQ(FrontEndStep, 4u);
  EXPECT_EQ(SubtitlesEnabled, 0);
  EXPECT_TRUE(screen_.target.GuardsIntact());
}

TEST_F(IntroScreens, TheLogoStaysTwentyOneSecondsUnlessAKeyOrAClickEndsIt) {
  struct Case {
    const char* name;
    std::function<void()> input;  // at the logo's third present
    bool early;
  };
  const Case cases[] = {
      {"no input", [] {}, false},
      {"a key", [] { LastKeyScan = 57; }, true},
      {"a click", [] { PointerButtons.leftLatch = 1; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    menuNow_ = 0;
    presents_ = 0;
    LastKeyScan = 0;
    PointerButtons = PointerButtonsRecord{};
    // This output replaces Capture, so seen_ stays empty here. c is captured by reference, which
    // is valid for the one iteration that calls LogoScreen.
    SetFrameOutput({[&](const uint8_t*) {
                      if (++presents_ == 3) {
                        c.input();
                      }
                    },
                    {}});
    LogoScreen();
    // The clock gains 100 per look, so a full stay takes 21 looks and ends at 2100 or more. Input
    // at the third present ends the logo well before that.
    EXPECT_EQ(menuNow_ < 2100, c.early) << menuNow_;
    PointerButtons = PointerButtonsRecord{};
    LastKeyScan = 0;
  }
}

TEST_F(IntroScreens, TheIdleReplayPlaysOneFilmInLowResolutionAndPutsTheMainMenuBack) {
  std::vector<std::pair<int, int>> sets;
  // Records each (mode, screen) picture set load, so the test can check that the main menu's set
  // is reloaded.
  ScopedHook<void(uint8_t, uint8_t)> pictureSets(
      MenuHooks.loadMenuPictureSet,
      [&](uint8_t mode, uint8_t screen) { sets.emplace_back(mode, screen); });
  struct Case {
    int variant;
    std::vector<Seen> seen;
  };
  const Case cases[] = {{1, {{"intro", 1, 1}}}, {2, {{"intro2", 1, 0}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    seen_.clear();
    sets.clear();
    MainMenuFirstVisit = 0;
    EnterMenuScreenMode();
    // A pending menu key is planted so the test can check that the replay clears it.
    MenuKey = {28, 13};
    ReplayIntroPart(c.variant);
    EXPECT_EQ(seen_, c.seen);
    EXPECT_EQ(ScreenMode, 8);
    EXPECT_EQ(sets, (std::vector<std::pair<int, int>>{{8, 4}})) << "the main menu's set again";
    EXPECT_EQ(MenuKey.scanCode, 0);
  }
}

// The cases share the CutScenes seen flags. The first case marks cut1 seen, and that is why "level
// 4 won" shows nothing. Reordering the cases changes their results.
TEST_F(IntroScreens, ACutScenePlaysOnceAfterTheLevelsThatHaveOne) {
  MainMenuFirstVisit = 0;
  struct Case {
    const char* name;
    int16_t level;
    bool won;
    uint8_t mode;  // the screen mode on entry
    std::vector<Seen> seen;
  };
  const Case cases[] = {
      {"bonus level 30 played: the scene of the level it branches off, 4",
       30,
       false,
       8,
       {{"cut1", 1, 1}}},
      {"level 4 won: seen already", 4, true, 8, {}},
      {"level 8 lost", 8, false, 8, {}},
      {"level 8 won", 8, true, 1, {{"cut2", 1, 1}}},
      {"level 5 won: none follows it", 5, true, 8, {}},
      {"level 12 won", 12, true, 8, {{"cut3", 1, 1}}},
      {"level 24 won: without subtitles", 24, true, 8, {{"cut6", 1, 0}}},
      {"bonus level 31 played: its branch level 7 has none", 31, false, 8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen_.clear();
    CurrentLevelNumber = c.level;
    // Bit 0x02 of this byte is the won flag the cases set.
    LocalPlayerRecord().dw_w_b_0_2BDE_11230.byte[2] = c.won ? 0x02 : 0;
    // Cases enter in menu mode (8) or, through LeaveMenuScreenMode, in mode 1, to show that the
    // scene returns to whichever mode it came from.
    if (c.mode == 8) {
      EnterMenuScreenMode();
    } else {
      LeaveMenuScreenMode();
    }
    PlayLevelCutScene();
    EXPECT_EQ(seen_, c.seen);
    EXPECT_EQ(ScreenMode, c.mode) << "the mode of the entry again";
    EXPECT_EQ(SubtitlesEnabled, 0);
  }
  EXPECT_TRUE(screen_.target.GuardsIntact());
}

TEST_F(IntroScreens, TheFrontEndAfterAWonLevelFourPlaysItsCutSceneBeforeTheLevelMap) {
  // The level map hook records its frame and ends the front end, so the expected sequence is the
  // cut scene, then the map.
  ScopedHook<int(MenuButton*)> map(MenuHooks.levelSelectScreen, [&](MenuButton*) {
    seen_.push_back({"map", ScreenMode, SubtitlesEnabled});
    FrontEndDone = 1;
    return 1;
  });
  FrontEndStep = 4;
  MainMenuFirstVisit = 0;
  CurrentLevelNumber = 4;
  LocalPlayerRecord().dw_w_b_0_2BDE_11230.byte[2] = 0x02;
  MenusAndIntros(false);
  EXPECT_EQ(seen_, (std::vector<Seen>{{"cut1", 1, 1}, {"map", 8, 0}}));
}

TEST_F(IntroScreens, NoCutSceneBeforeTheFirstMenuInAMatchOrUnderSpokenSubtitles) {
  struct Case {
    const char* name;
    uint8_t firstVisit, multiplayer, language;
    std::vector<Seen> seen;
  };
  const Case cases[] = {
      {"before the first main menu", 1, 0, 0, {}},
      {"in a multiplayer match", 0, 0x10, 0, {}},
      {"in language 2 with digital sound: no subtitles", 0, 0, 2, {{"cut1", 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen_.clear();
    // cut1's seen flag is cleared for each case, so only the first visit, the match flag and the
    // language decide.
    CutScenes[0].seen = 0;
    MainMenuFirstVisit = c.firstVisit;
    GameModeFlags[0] = c.multiplayer;
    GameOptions.wordBeforeVolumes = c.language;
    CurrentLevelNumber = 4;
    LocalPlayerRecord().dw_w_b_0_2BDE_11230.byte[2] = 0x02;
    PlayLevelCutScene();
    EXPECT_EQ(seen_, c.seen);
  }
}

}  // namespace
