// Before it starts the game the configurator asks velkor-demo-data beside it whether the game
// finds its data, as scripts/play.sh does: it then starts the game, offers the generated demo
// installation in its place, or tells why the game cannot start, and stays open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/msgdlg.h>

#include "configurator/multiplayer_dialogs.h"
#include "tests/configurator/configurator_fixture.h"
#include "tests/support/config_file_builder.h"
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
