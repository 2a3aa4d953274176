// Before it starts the game the configurator asks velkor-demo-data beside it whether the game
// finds its data, as scripts/play.sh does: it then starts the game, offers the generated demo
// installation in its place, or tells why the game cannot start, and stays open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/msgdlg.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>

#include "configurator/game_dialogs.h"
#include "configurator/multiplayer_dialogs.h"
#include "configurator/settings_dialog.h"
#include "tests/configurator/configurator_fixture.h"
#include "tests/support/config_file_builder.h"
#include "tests/support/demo_settings.h"
#include "tests/support/temp_dir.h"

namespace {

using Strings = std::vector<std::string>;

class GameDataTest : public ConfiguratorTest {
 protected:
  GameDataTest() {
    install_.CopyProgram(VELKOR_STUB_DEMO_DATA, "velkor-demo-data");
    Config::Settings settings;
    settings.name = "Mine";
    WriteHomeConfig(ConfigFileBuilder().Profile(settings).Text());
  }
  std::string Demo() const { return (home_.Home() / "velkor-demo").string(); }
  std::string DemoConfig() const { return Demo() + "/config.json"; }
  std::string StatusText(MainFrame* frame) const {
    return frame->GetStatusBar()->GetStatusText().utf8_string();
  }
};

constexpr const char* kNoData =
    "velkor-demo-data: no game data: /h/velkor/config.json names the game folder \"G\", which "
    "is not found, and no GLOAMRE folder in /h/velkor, /opt\n";

TEST_F(GameDataTest, PlayStartsTheGameOffersTheDemoOrTellsWhyItCannotStart) {
  struct Case {
    const char* what;
    int findCode;
    const char* findError;
    int writeCode;
    std::vector<int> answers;  // to the messages, in order
    std::vector<std::string> titles;
    std::string firstText;  // the start of the first message
    bool onDemo;            // started with the demo's config.json
    bool started;
    std::string demoConfig = {};  // the demo's config.json made meanwhile, when not empty
  };
  const std::string noDataText =
      "No game data found: /h/velkor/config.json names the game folder \"G\", which is not "
      "found, and no GLOAMRE folder in /h/velkor, /opt.\n\nStart the game on the generated demo "
      "installation in " +
      Demo() + "?";
  const Case cases[] = {
      {"the game finds its data", 0, "", 0, {}, {}, "", false, true},
      {"no data: the demo taken",
       1,
       kNoData,
       0,
       {wxID_YES},
       {"No Game Data"},
       noDataText,
       true,
       true},
      {"no data: the demo refused",
       1,
       kNoData,
       0,
       {wxID_NO},
       {"No Game Data"},
       noDataText,
       false,
       false},
      {"no data: the demo cannot be written",
       1,
       kNoData,
       1,
       {wxID_YES, wxID_OK},
       {"No Game Data", "Cannot Start the Game"},
       noDataText,
       false,
       false},
      {"a config.json that cannot be read",
       2,
       "velkor-demo-data: /h/velkor/config.json could not be read: syntax error at line 1\n",
       0,
       {wxID_OK},
       {"Cannot Start the Game"},
       "/h/velkor/config.json could not be read: syntax error at line 1.\n\nMend it or move "
       "it away before starting the game.",
       false,
       false},
      // A check that cannot say (the tool failed in its own way) does not stand in the way.
      {"the check itself broken", 70, "", 0, {}, {}, "", false, true},
      // The tool keeps a config.json it finds (here made after the configurator started);
      // one that cannot be read is no file to edit or to start with.
      {"no data: the demo taken, its config.json unreadable",
       1,
       kNoData,
       0,
       {wxID_YES, wxID_OK},
       {"No Game Data", "Cannot Start the Game"},
       noDataText,
       false,
       false,
       "{\"settings\": ["},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Demo());
    const std::string findCode = std::to_string(c.findCode);
    const std::string writeCode = std::to_string(c.writeCode);
    ScopedEnv find("VELKOR_STUB_FIND_CODE", findCode.c_str());
    ScopedEnv findError("VELKOR_STUB_FIND_ERROR", c.findError);
    ScopedEnv write("VELKOR_STUB_WRITE_CODE", writeCode.c_str());
    ScopedEnv writeError("VELKOR_STUB_WRITE_ERROR", "velkor-demo-data: the disk is full\n");
    StubGameRun game;
    DialogScript script;
    for (const int answer : c.answers) {
      script.AnswerMessage(answer);
    }
    MainFrame* frame = OpenFrame();
    if (!c.demoConfig.empty()) {
      home_.Dir().Write("home/velkor-demo/config.json", c.demoConfig);
    }
    ClickButton(frame, kPlayButtonId);
    ASSERT_EQ(script.messages.size(), c.titles.size());
    for (std::size_t i = 0; i < c.titles.size(); ++i) {
      EXPECT_EQ(script.messages[i].title, c.titles[i]);
    }
    if (!c.titles.empty()) {
      EXPECT_EQ(script.messages[0].text.rfind(c.firstText, 0), 0u) << script.messages[0].text;
    }
    if (c.writeCode != 0) {
      EXPECT_EQ(script.messages.back().text,
                "The demo installation could not be written in " + Demo() + ": the disk is full");
    }
    if (!c.demoConfig.empty()) {
      const std::string& text = script.messages.back().text;
      EXPECT_EQ(text.rfind(DemoConfig() + " could not be read: [json.exception.parse_error", 0), 0u)
          << text;
      EXPECT_TRUE(text.ends_with(".\n\nMend it or move it away before starting the game.")) << text;
      EXPECT_EQ(ReadFileBytes(DemoConfig()), c.demoConfig);
    }
    Strings expected = {GamePath()};
    if (c.onDemo) {
      expected.insert(expected.end(), {"--config_file_path", Demo() + "/config.json"});
      EXPECT_TRUE(std::filesystem::exists(Demo() + "/config.json"));
    }
    if (c.started) {
      EXPECT_EQ(game.WaitForArguments(), expected);
    } else {
      EXPECT_FALSE(game.Started());
    }
    EXPECT_EQ(FrameClosed(), c.started);
  }
}

// Once the user takes the demo installation, the configurator shows and saves the demo's
// config.json and starts the game with it, at once and at every later start while the game
// finds no data of its own; what the user saved before goes along, and the user's own file
// stays as it was.
TEST_F(GameDataTest, TakingTheDemoCarriesTheSavedSettingsAndTheDemoFileIsEditedFromThenOn) {
  // What Settings, Speed and Display leave in a fresh HOME, beside a profile of another
  // time and a game folder that is not there.
  const std::string own =
      ConfigFileBuilder()
          .RawProfile(R"({"name": "Old", "isActive": false, "game": {"maxGameFps": 99}})")
          .RawProfile(R"({"name": "Mine", "isActive": true, "paths": {"gameFolder": "G"},)"
                      R"( "game": {"maxGameFps": 45, "skipIntro": true},)"
                      R"( "graphics": {"gameDetail": {"sky": false}}})")
          .Text();
  WriteHomeConfig(own);
  ScopedEnv find("VELKOR_STUB_FIND_CODE", "1");
  ScopedEnv findError("VELKOR_STUB_FIND_ERROR", kNoData);
  ScopedEnv findGiven("VELKOR_STUB_FIND_GIVEN_CODE", "0");  // the demo's file finds its data
  {
    DialogScript script;
    script.AnswerMessage(wxID_YES);
    StubGameRun game;
    MainFrame* frame = OpenFrame();
    EXPECT_EQ(StatusText(frame), "Editing " + HomeConfig());
    ClickButton(frame, kPlayButtonId);
    EXPECT_EQ(game.WaitForArguments(), (Strings{GamePath(), "--config_file_path", DemoConfig()}));
    EXPECT_EQ(StatusText(frame), "Editing " + DemoConfig());
  }
  // The demo's folders and its own values where the user saved none.
  Config::Settings expected = DemoSettings(Demo());
  expected.game = {45, true};
  expected.graphics.gameDetail.sky = false;
  Config demo(DemoConfig());
  ASSERT_TRUE(demo.Load(DemoConfig()));
  EXPECT_EQ(ProfileJson(demo.ReadSettings()).dump(1), ProfileJson(expected).dump(1));
  EXPECT_EQ(ReadHomeConfig(), own);

  // A later start: the demo's values are shown, a change goes into its file, and Play starts
  // the game on it without asking again.
  DialogScript script;
  script.Run<SettingsDialog>([](SettingsDialog& d) {
    ClickIdNow(&d, kSpeedButtonId);
    d.Close();
  });
  script.Run<GameDialog>([](GameDialog& d) {
    EXPECT_EQ(d.fpsSpin->GetValue(), 45);
    Spin(d.fpsSpin, 50);
    ClickId(&d, wxID_OK);
  });
  StubGameRun game;
  MainFrame* frame = OpenFrame();
  EXPECT_EQ(StatusText(frame), "Editing " + DemoConfig());
  ClickButton(frame, kSettingsButtonId);
  expected.game.maxGameFps = 50;
  ASSERT_TRUE(demo.Load(DemoConfig()));
  EXPECT_EQ(ProfileJson(demo.ReadSettings()).dump(1), ProfileJson(expected).dump(1));
  EXPECT_EQ(ReadHomeConfig(), own);
  ClickButton(frame, kPlayButtonId);
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(game.WaitForArguments(), (Strings{GamePath(), "--config_file_path", DemoConfig()}));
}

// Which file a start edits: the demo's only while the game, left to itself, finds no data.
TEST_F(GameDataTest, AStartEditsTheDemoFileOnlyWhileTheGameFindsNoDataOfItsOwn) {
  struct Case {
    const char* what;
    bool demo;          // the demo installation has been written
    const char* found;  // the check's answer for the game's own config.json, null: no tool
    bool editsDemo;
  };
  const Case cases[] = {
      {"no demo installation", false, "1", false},
      {"the demo, no data of the game's own", true, "1", true},
      {"the demo, and game data set up since", true, "0", false},
      {"the demo, and the game's own config.json unreadable", true, "2", false},
      {"the demo, and a check that cannot run", true, "70", false},
      {"the demo, and no tool to ask", true, nullptr, false},
  };
  Config::Settings own;
  own.name = "Mine";
  own.game.maxGameFps = 45;
  WriteHomeConfig(ConfigFileBuilder().Profile(own).Text());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(Demo());
    if (c.demo) {
      home_.Dir().Write("home/velkor-demo/config.json", DemoConfigJson(Demo()));
    }
    if (c.found == nullptr) {
      install_.Disable("velkor-demo-data", /*remove=*/true);
    }
    ScopedEnv find("VELKOR_STUB_FIND_CODE", c.found != nullptr ? c.found : "1");
    DialogScript script;
    script.Run<SettingsDialog>([](SettingsDialog& d) {
      ClickIdNow(&d, kSpeedButtonId);
      d.Close();
    });
    script.Run<GameDialog>([&c](GameDialog& d) {
      EXPECT_EQ(d.fpsSpin->GetValue(), c.editsDemo ? kDemoFrameRate : 45);
      ClickId(&d, wxID_CANCEL);
    });
    MainFrame* frame = OpenFrame();
    EXPECT_EQ(StatusText(frame), "Editing " + (c.editsDemo ? DemoConfig() : HomeConfig()));
    ClickButton(frame, kSettingsButtonId);
    frame->Destroy();
    install_.CopyProgram(VELKOR_STUB_DEMO_DATA, "velkor-demo-data");
  }
}

// The demo's data gone while its file is edited: Play offers to write the demo again and
// starts on its file as it is.
TEST_F(GameDataTest, TheDemoWithItsDataGoneIsOfferedAgain) {
  home_.Dir().Write("home/velkor-demo/config.json", DemoConfigJson(Demo()));
  const std::string before = ReadFileBytes(DemoConfig());
  std::filesystem::remove(HomeConfig());
  ScopedEnv find("VELKOR_STUB_FIND_CODE", "1");
  ScopedEnv findError("VELKOR_STUB_FIND_ERROR", kNoData);
  DialogScript script;
  script.AnswerMessage(wxID_YES);
  MainFrame* frame = OpenFrame();
  ClickButton(frame, kPlayButtonId);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].title, "No Game Data");
  EXPECT_EQ(game_.WaitForArguments(), (Strings{GamePath(), "--config_file_path", DemoConfig()}));
  EXPECT_EQ(ReadFileBytes(DemoConfig()), before);
  EXPECT_FALSE(std::filesystem::exists(HomeConfig()));
}

// The saved launch arguments name a config.json of their own: the demo is not put in its
// place, the game's missing data are only told.
TEST_F(GameDataTest, LaunchArgumentsWithAConfigFileOfTheirOwnGetNoDemo) {
  ScopedEnv find("VELKOR_STUB_FIND_CODE", "1");
  ScopedEnv findError("VELKOR_STUB_FIND_ERROR", kNoData);
  DialogScript script;
  script.AnswerMessage();
  MainFrame* frame = OpenFrame();
  EXPECT_FALSE(frame->LaunchGame(std::string("--config_file_path /elsewhere/config.json")));
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].title, "Cannot Start the Game");
  EXPECT_EQ(script.messages[0].text.rfind("No game data found: /h/velkor/config.json", 0), 0u);
  EXPECT_FALSE(game_.Started());
}

TEST_F(GameDataTest, HostingWithoutGameDataSaysSoAndStartsNothing) {
  ScopedEnv find("VELKOR_STUB_FIND_CODE", "1");
  ScopedEnv findError("VELKOR_STUB_FIND_ERROR", kNoData);
  DialogScript script;
  script.Run<MultiplayerDialog>([](MultiplayerDialog& d) { ClickId(&d, kHostButtonId); });
  script.Run<HostDialog>([](HostDialog& d) { ClickId(&d, wxID_OK); });
  script.AnswerMessage(wxID_NO);
  MainFrame* frame = OpenFrame();
  ClickButton(frame, kMultiplayerButtonId);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].title, "No Game Data");
  EXPECT_FALSE(game_.Started());
  EXPECT_FALSE(FrameClosed());
  EXPECT_FALSE(std::filesystem::exists(home_.Home() / "velkor" / "SAVE"));
}

using WithoutTheCheckTest = ConfiguratorTest;

// Without velkor-demo-data beside it the configurator can only tell the missing config.json,
// which ends the game at once (a config.json that exists lets the game start as it is, as
// PlayStartsTheGameAloneAndCloses shows).
TEST_F(WithoutTheCheckTest, AMissingConfigFileIsToldAndNothingStarts) {
  DialogScript script;
  script.AnswerMessage();
  MainFrame* frame = OpenFrame();
  ClickButton(frame, kPlayButtonId);
  ASSERT_EQ(script.messages.size(), 1u);
  EXPECT_EQ(script.messages[0].title, "Cannot Start the Game");
  EXPECT_EQ(script.messages[0].text,
            "The game would end at once: it finds no config.json (it looks for " + HomeConfig() +
                ", then " + install_.File("config.json").string() +
                ").\n\nSave the settings here to make one, and set its gameFolder and cdFolder "
                "to your copy of GLOAMRE and CD_Files.");
  EXPECT_FALSE(game_.Started());
  EXPECT_FALSE(FrameClosed());
}

}  // namespace
