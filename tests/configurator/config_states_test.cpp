// The configurator over the config.json states a user's machine may be in: none yet, no
// active profile, shapes the writers cannot write into, a profile the reader refuses, a
// place that cannot be written, no HOME. No state ends the program.
#include <gtest/gtest.h>
#include <wx/checkbox.h>

#include "configurator/launch_options_dialog.h"
#include "configurator/settings_dialog.h"
#include "settings/config_file_candidates.h"
#include "tests/configurator/configurator_fixture.h"
#include "tests/support/config_file_builder.h"

namespace {

using Strings = std::vector<std::string>;

class ConfigStatesTest : public ConfiguratorTest {};

TEST_F(ConfigStatesTest, EachStateEditsTheFileTheGameReadsOrTellsWhyNot) {
  Config::Settings inactive;
  inactive.name = "Old";
  inactive.launchArguments = "--old";
  struct Case {
    const char* what;
    std::function<void(ConfigStatesTest&)> setUp;
    bool launch;          // "Launch Game" instead of "Save"
    const char* message;  // the start of the one message shown, or none
    std::function<std::string(ConfigStatesTest&)> savedFile;  // where the line lands, or ""
  };
  const auto home = [](ConfigStatesTest& t) { return t.HomeConfig(); };
  const Case cases[] = {
      {"no file yet: the first save creates it in HOME", [](ConfigStatesTest&) {}, false, nullptr,
       home},
      {"no active profile: a Default one is added",
       [&](ConfigStatesTest& t) {
         t.WriteHomeConfig(ConfigFileBuilder().Profile(inactive, false).Text());
       },
       false, nullptr, home},
      {"no HOME: the file beside the configurator",
       [](ConfigStatesTest& t) { t.home_.UnsetHome(); }, false, nullptr,
       [](ConfigStatesTest& t) { return t.install_.File("config.json").string(); }},
      {"settings as an object: told, nothing written, the launch happens",
       [](ConfigStatesTest& t) {
         t.WriteHomeConfig("{\"settings\": {\"name\": \"x\", \"isActive\": true}}");
       },
       true, "config.json: ", nullptr},
      {"a place that cannot be written: told",
       [](ConfigStatesTest& t) { t.home_.Dir().Write("home/velkor", "a file, not a folder"); },
       false, "Could not save ", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(home_.Home());
    std::filesystem::create_directories(home_.Home());
    home_.SetHome(home_.Home().string());
    std::filesystem::remove(install_.File("config.json"));
    c.setUp(*this);
    const std::string before = ReadFileBytes(HomeConfig());

    DialogScript script;
    script.Run<LaunchOptionsDialog>([&c](LaunchOptionsDialog& d) {
      Toggle(d.inGameDebugCheck, true);
      ClickId(&d, c.launch ? wxID_OK : wxID_SAVE);
    });
    if (c.message != nullptr) {
      script.AnswerMessage();
    }
    MainFrame* frame = OpenFrame();
    ClickButton(frame, kLaunchOptionsButtonId);

    if (c.message != nullptr) {
      ASSERT_EQ(script.messages.size(), 1u);
      EXPECT_EQ(script.messages[0].text.rfind(c.message, 0), 0u) << script.messages[0].text;
    }
    if (c.launch) {
      EXPECT_EQ(game_.WaitForArguments(), (Strings{GamePath(), "--enable_in_game_debug"}));
      EXPECT_TRUE(FrameClosed());
    } else {
      EXPECT_FALSE(FrameClosed());
    }
    if (!c.savedFile) {
      EXPECT_EQ(ReadFileBytes(HomeConfig()), before);  // nothing written
      continue;
    }
    // The game finds this file and reads the line from its active profile.
    const std::string path = c.savedFile(*this);
    EXPECT_EQ(FirstExistingConfigFile(ConfigFileCandidates("", install_.Str())), path);
    Config game(path);
    ASSERT_TRUE(game.Load(path));
    const Config::Settings settings = game.ReadSettings();
    EXPECT_EQ(settings.name, "Default");
    EXPECT_EQ(settings.launchArguments, "--enable_in_game_debug");
  }
}

TEST_F(ConfigStatesTest, AFailedSaveKeepsTheValuesForTheNextSave) {
  home_.Dir().Write("home/velkor", "a file, not a folder");
  MainFrame* frame = OpenFrame();
  {
    DialogScript script;
    script.Run<LaunchOptionsDialog>([](LaunchOptionsDialog& d) {
      Toggle(d.inGameDebugCheck, true);
      ClickId(&d, wxID_SAVE);
    });
    script.AnswerMessage();
    ClickButton(frame, kLaunchOptionsButtonId);
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].text, "Could not save " + HomeConfig());
  }
  std::filesystem::remove(home_.Home() / "velkor");  // the user clears the way
  DialogScript script;
  script.Run<LaunchOptionsDialog>([](LaunchOptionsDialog& d) {
    EXPECT_TRUE(d.inGameDebugCheck->GetValue());  // the document kept the line
    ClickId(&d, wxID_SAVE);
  });
  ClickButton(frame, kLaunchOptionsButtonId);
  Config game(HomeConfig());
  ASSERT_TRUE(game.Load(HomeConfig()));
  EXPECT_EQ(game.ReadSettings().launchArguments, "--enable_in_game_debug");
}

TEST_F(ConfigStatesTest, AnUnreadableProfileIsToldAndTheProgramGoesOn) {
  const std::string text = "{\"settings\": [{\"name\": \"x\", \"isActive\": 1}]}";
  WriteHomeConfig(text);
  MainFrame* frame = OpenFrame();
  for (const int button : {kLaunchOptionsButtonId, kMultiplayerButtonId}) {
    DialogScript script;
    script.AnswerMessage();  // and no dialog
    ClickButton(frame, button);
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].text.rfind("config.json: ", 0), 0u);
    EXPECT_FALSE(FrameClosed());
  }
  ClickButton(frame, kExitButtonId);  // the next click works
  EXPECT_TRUE(FrameClosed());
  EXPECT_EQ(ReadHomeConfig(), text);
}

// A member of the wrong kind stops the section's dialog from opening; the one message names
// it by its path in the file, and the file stays as it was.
TEST_F(ConfigStatesTest, AWronglyTypedMemberIsNamedAndItsDialogDoesNotOpen) {
  struct Case {
    const char* profile;  // the active profile's members after "name"
    int hubButton;
    const char* error;  // the JSON library's error, after "config.json: "
  };
  const Case cases[] = {
      {R"("isActive": true, "controls": {"mouse": [{"isActive": "yes"}]})", kControlsButtonId,
       "[json.exception.type_error.302] settings[1].controls.mouse[0].isActive: type must be "
       "boolean, but is string"},
      {R"("isActive": true, "controls": {"gamePad": [{"isActive": true, "axisYawSensitivity":
          {"zones": [{"start": 0, "end": 9, "factor": 1}, {"start": "x", "end": 9,
                      "factor": 1}]}}]})",
       kControlsButtonId,
       "[json.exception.type_error.302] "
       "settings[1].controls.gamePad[0].axisYawSensitivity.zones[1].start: type must be number, "
       "but is string"},
      {R"("isActive": true, "graphics": {"threading": {"isActive": 1}})", kGraphicsButtonId,
       "[json.exception.type_error.302] settings[1].graphics.threading.isActive: type must be "
       "boolean, but is number"},
      {R"("isActive": true, "graphics": {"threading": 5})", kDisplayButtonId,
       "[json.exception.type_error.306] settings[1].graphics.threading: cannot use value() with "
       "number"},
      {R"("isActive": 1)", kSpeedButtonId,
       "[json.exception.type_error.302] settings[1].isActive: type must be boolean, but is "
       "number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const std::string text = std::string(R"({"settings": [{"name": "Old", "isActive": false},
                                                         {"name": "Mine", )") +
                             c.profile + "}]}";
    WriteHomeConfig(text);
    DialogScript script;
    script.Run<SettingsDialog>([&c](SettingsDialog& hub) {
      ClickIdNow(&hub, c.hubButton);
      hub.Close();
    });
    script.AnswerMessage();  // and no section dialog
    ClickButton(OpenFrame(), kSettingsButtonId);
    EXPECT_TRUE(script.Done());
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].text, std::string("config.json: ") + c.error);
    EXPECT_EQ(ReadHomeConfig(), text);
  }
}

// A file that holds no settings is told once, when it is read: the dialogs start from the
// defaults, the first save keeps the file byte for byte beside it, and nothing more is told.
TEST_F(ConfigStatesTest, AFileWithoutSettingsIsToldOnceAndKeptByTheFirstSave) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"cut mid-word", R"({"settings": [{"name": "Mine", "isActive": true, "launchArg)"},
      {"a JSON array",
       R"([{"name": "Mine", "isActive": true, "launchArguments": "--enable_in_game_debug"}])"},
  };
  const std::string backup = HomeConfig() + ".bak";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(backup);
    WriteHomeConfig(c.bytes);
    MainFrame* frame = nullptr;
    {
      DialogScript script;
      script.AnswerMessage();
      frame = OpenFrame();
      ASSERT_EQ(script.messages.size(), 1u);
      const std::string& text = script.messages[0].text;
      EXPECT_EQ(text.rfind(HomeConfig() + " could not be read: ", 0), 0u) << text;
      EXPECT_NE(text.find("defaults"), std::string::npos) << text;
      EXPECT_NE(text.find(backup), std::string::npos) << text;
    }
    for (const bool first : {true, false}) {
      DialogScript script;  // a dialog and no message
      script.Run<LaunchOptionsDialog>([first](LaunchOptionsDialog& d) {
        EXPECT_EQ(d.inGameDebugCheck->GetValue(), !first);
        Toggle(d.inGameDebugCheck, true);
        ClickId(&d, wxID_SAVE);
      });
      ClickButton(frame, kLaunchOptionsButtonId);
      EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(ReadFileBytes(backup), c.bytes);
    Config game(HomeConfig());
    ASSERT_TRUE(game.Load(HomeConfig()));
    EXPECT_EQ(game.ReadSettings().name, "Default");
    EXPECT_EQ(game.ReadSettings().launchArguments, "--enable_in_game_debug");
    ClickButton(frame, kExitButtonId);
  }
}

}  // namespace
