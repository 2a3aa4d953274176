// The launch options dialog: its controls and the live command line, its file pickers, and
// what "Save", "Launch Game" and Cancel do through the main frame.
#include "configurator/launch_options_dialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "tests/configurator/configurator_fixture.h"
#include "tests/support/config_file_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using Strings = std::vector<std::string>;

// Collects only the direct children of `parent` that are buttons whose label equals `label`
// exactly, in `GetChildren()` order. Grandchildren are not searched. The picker test relies on
// this order: the first "Browse..." button is the map picker and the second is the recording
// picker.
std::vector<wxButton*> ButtonsLabelled(wxWindow* parent, const wxString& label) {
  std::vector<wxButton*> found;
  for (wxWindow* child : parent->GetChildren()) {
    if (auto* button = dynamic_cast<wxButton*>(child); button && button->GetLabel() == label) {
      found.push_back(button);
    }
  }
  return found;
}

// Every step changes the same dialog, so each expected line builds on the steps before it. The
// line is always assembled in one fixed order: custom arguments, then either `--set_level N` or
// `--custom_level "path"`, then the record or play file, then `--log_level`, then
// `--enable_in_game_debug`. The log level "Warning" is written as `Warn`.
TEST(LaunchOptionsDialog, EveryControlRebuildsTheCommandLine) {
  // Empty saved arguments leave every control at its default, so the first expected line is empty.
  LaunchOptionsDialog dialog(nullptr, "");
  EXPECT_GE(dialog.GetSize().x, 430);
  EXPECT_GE(dialog.GetSize().y, 460);
  // Every control fits: the buttons keep their own height.
  EXPECT_GE(wxWindow::FindWindowById(wxID_OK, &dialog)->GetSize().y,
            wxWindow::FindWindowById(wxID_OK, &dialog)->GetBestSize().y);
  EXPECT_EQ(dialog.CommandLine(), "");  // "Info" adds nothing
  struct Step {
    const char* what;
    std::function<void(LaunchOptionsDialog&)> change;
    const char* line;
  };
  // Toggling "set level" replaces `--custom_level` with `--set_level 0`. The spin starts at 0, and
  // checking the box empties the map field. The map is not restored when the box is cleared later,
  // so the "set level off" step drops both parts.
  const Step steps[] = {
      {"custom arguments", [](auto& d) { Type(d.customArgumentsText, "-foo"); }, "-foo"},
      {"custom map", [](auto& d) { Type(d.customMapText, "C:\\L\\a.kvx"); },
       "-foo --custom_level \"C:\\L\\a.kvx\""},
      {"recording file", [](auto& d) { Type(d.recordingFileText, "d.dem"); },
       "-foo --custom_level \"C:\\L\\a.kvx\" --record_file \"d.dem\""},
      {"play", [](auto& d) { Select(d.playRadio); },
       "-foo --custom_level \"C:\\L\\a.kvx\" --play_file \"d.dem\""},
      {"log level", [](auto& d) { Choose(d.logLevelChoice, "Trace"); },
       "-foo --custom_level \"C:\\L\\a.kvx\" --play_file \"d.dem\" --log_level Trace"},
      {"in-game debug", [](auto& d) { Toggle(d.inGameDebugCheck, true); },
       "-foo --custom_level \"C:\\L\\a.kvx\" --play_file \"d.dem\" --log_level Trace "
       "--enable_in_game_debug"},
      {"set level", [](auto& d) { Toggle(d.setLevelCheck, true); },
       "-foo --set_level 0 --play_file \"d.dem\" --log_level Trace --enable_in_game_debug"},
      {"level", [](auto& d) { Spin(d.levelSpin, 7); },
       "-foo --set_level 7 --play_file \"d.dem\" --log_level Trace --enable_in_game_debug"},
      {"record", [](auto& d) { Select(d.recordRadio); },
       "-foo --set_level 7 --record_file \"d.dem\" --log_level Trace --enable_in_game_debug"},
      {"warning", [](auto& d) { Choose(d.logLevelChoice, "Warning"); },
       "-foo --set_level 7 --record_file \"d.dem\" --log_level Warn --enable_in_game_debug"},
      {"info", [](auto& d) { Choose(d.logLevelChoice, "Info"); },
       "-foo --set_level 7 --record_file \"d.dem\" --enable_in_game_debug"},
      {"set level off", [](auto& d) { Toggle(d.setLevelCheck, false); },
       "-foo --record_file \"d.dem\" --enable_in_game_debug"},
      {"no debug, no file",
       [](auto& d) {
         // Emptying the recording field removes `--record_file` completely, with no empty quotes
         // left behind, so only the custom arguments remain.
         Toggle(d.inGameDebugCheck, false);
         Type(d.recordingFileText, "");
       },
       "-foo"},
  };
  // Every step checks both `CommandLine()` and the visible label. The label therefore has to be
  // rebuilt on each control change, not only when the line is asked for.
  for (const Step& step : steps) {
    step.change(dialog);
    EXPECT_EQ(dialog.CommandLine(), step.line) << step.what;
    EXPECT_EQ(dialog.commandLineLabel->GetLabelText().utf8_string(), step.line);
  }
}

// The level spin stays disabled until the box is checked. Checking the box clears the map text,
// and clearing the box only re-enables the map controls; the old text does not come back.
TEST(LaunchOptionsDialog, SetLevelDisablesAndEmptiesTheCustomMap) {
  LaunchOptionsDialog dialog(nullptr, "");
  EXPECT_FALSE(dialog.levelSpin->IsEnabled());
  Type(dialog.customMapText, "m.kvx");
  Toggle(dialog.setLevelCheck, true);
  EXPECT_TRUE(dialog.levelSpin->IsEnabled());
  EXPECT_FALSE(dialog.customMapText->IsEnabled());
  EXPECT_FALSE(dialog.customMapBrowseButton->IsEnabled());
  EXPECT_EQ(dialog.customMapText->GetValue(), "");
  Toggle(dialog.setLevelCheck, false);
  EXPECT_FALSE(dialog.levelSpin->IsEnabled());
  EXPECT_TRUE(dialog.customMapText->IsEnabled());
  EXPECT_TRUE(dialog.customMapBrowseButton->IsEnabled());
}

// The constructor spreads a saved line back over the controls. Double blanks collapse, and unknown
// tokens end up in the custom arguments. The lower-case `debug` selects the "Debug" choice, and
// `--play_file` selects the play radio button.
TEST(LaunchOptionsDialog, OpensWithTheSavedArgumentsInItsControls) {
  LaunchOptionsDialog dialog(
      nullptr,
      "--foo  x --set_level 3 --custom_level \"C:\\m.kvx\" --play_file \"p.dem\" "
      "--log_level debug --enable_in_game_debug");
  EXPECT_TRUE(dialog.setLevelCheck->GetValue());
  EXPECT_TRUE(dialog.levelSpin->IsEnabled());
  EXPECT_EQ(dialog.levelSpin->GetValue(), 3);
  EXPECT_EQ(dialog.customMapText->GetValue(), "C:\\m.kvx");
  EXPECT_TRUE(dialog.customMapText->IsEnabled());  // only toggling the box disables it
  EXPECT_TRUE(dialog.playRadio->GetValue());
  EXPECT_EQ(dialog.recordingFileText->GetValue(), "p.dem");
  EXPECT_EQ(dialog.logLevelChoice->GetStringSelection(), "Debug");
  EXPECT_TRUE(dialog.inGameDebugCheck->GetValue());
  // Here `--foo  x` comes back with a single blank, so the saved token order is kept but the
  // original spacing is not.
  EXPECT_EQ(dialog.customArgumentsText->GetValue(), "--foo x");
  // `--custom_level` is left out while "set level" is checked, even though the map field still
  // holds the path loaded from the saved line.
  EXPECT_EQ(dialog.CommandLine(),
            "--foo x --set_level 3 --play_file \"p.dem\" --log_level Debug "
            "--enable_in_game_debug");
}

TEST(LaunchOptionsDialog, PickersAskForTheRightKindOfFile) {
  TempDir files;  // the toolkit's picker takes only paths of files that exist
  // The folder name contains a blank and a non-ASCII letter, so the test also checks that such
  // paths pass through the picker and the quoting unchanged.
  const std::string map = files.Write("my maps/level é.kvx", "x");
  const std::string recording = files.Write("old.dem", "x");
  LaunchOptionsDialog dialog(nullptr, "");
  const std::vector<wxButton*> browse = ButtonsLabelled(&dialog, "Browse...");
  ASSERT_EQ(browse.size(), 2u);
  DialogScript script;
  // The four answers are used in click order. An empty answer stands for a cancelled picker.
  script.AnswerFile(map).AnswerFile(recording).AnswerFile("").AnswerFile(recording);
  ClickNow(browse[0]);
  ClickNow(browse[1]);  // "Record" is selected
  ClickNow(browse[1]);  // cancelled: the field stays
  // After the third click was cancelled, the field still holds the recording from the second pick.
  EXPECT_EQ(dialog.recordingFileText->GetValue().utf8_string(), recording);
  Select(dialog.playRadio);
  ClickNow(browse[1]);
  // Every click records a request, the cancelled one included, so there are four. Request 2 is the
  // cancelled one and is not checked.
  ASSERT_EQ(script.fileRequests.size(), 4u);
  // The map picker opens existing files only. The recording picker follows the radio button: with
  // "Record" selected it saves with an overwrite prompt, and with "Play" selected it opens an
  // existing file.
  EXPECT_EQ(script.fileRequests[0].message, "Select Map File");
  EXPECT_EQ(script.fileRequests[0].style & (wxFD_OPEN | wxFD_FILE_MUST_EXIST),
            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  EXPECT_EQ(script.fileRequests[1].message, "Save Recording");
  EXPECT_EQ(script.fileRequests[1].style & (wxFD_SAVE | wxFD_OVERWRITE_PROMPT),
            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  EXPECT_EQ(script.fileRequests[3].message, "Open Recording");
  EXPECT_EQ(script.fileRequests[3].style & (wxFD_OPEN | wxFD_FILE_MUST_EXIST),
            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  // Both paths are placed verbatim between double quotes, blanks and all.
  EXPECT_EQ(dialog.CommandLine(),
            "--custom_level \"" + map + "\" --play_file \"" + recording + "\"");
}

// `RunDialog` queues `use` for the next launch options dialog and lets `more` queue further
// answers. Only then does it click the frame's button, because the script must be in place before
// the modal dialog opens.
class LaunchOptionsThroughFrame : public ConfiguratorTest {
 protected:
  // Opens the frame and the dialog, runs `use` in it and lets it end.
  void RunDialog(std::function<void(LaunchOptionsDialog&)> use,
                 std::function<void(DialogScript&)> more = nullptr) {
    // This local script lives until the click returns, so everything it queued is used up inside
    // this call.
    DialogScript script;
    script.Run<LaunchOptionsDialog>(use);
    if (more) {
      more(script);
    }
    ClickButton(OpenFrame(), kLaunchOptionsButtonId);
  }
};

// The config holds two profiles. Only the launch arguments at `settings[1]` may change, and the
// run must neither close the frame nor start the game.
TEST_F(LaunchOptionsThroughFrame, SaveStoresTheLineInTheActiveProfileAndStartsNothing) {
  Config::Settings other;
  other.name = "Other";
  other.launchArguments = "--untouched";
  Config::Settings mine;
  mine.name = "Mine";
  struct Case {
    const char* what;
    std::string saved;  // the active profile's launchArguments, none when empty
  };
  // Case "appended": empty saved arguments become `--enable_in_game_debug`. Case "replaced in
  // place": `--set_level 2` is loaded into the controls and comes back as `--set_level 2
  // --enable_in_game_debug`.
  for (const Case& c : {Case{"appended", ""}, Case{"replaced in place", "--set_level 2"}}) {
    mine.launchArguments = c.saved;
    ConfigFileBuilder builder;
    builder.Profile(other, false).Profile(mine);
    WriteHomeConfig(builder.Text());
    RunDialog([](LaunchOptionsDialog& d) {
      Toggle(d.inGameDebugCheck, true);
      ClickId(&d, wxID_SAVE);
    });
    Config::Json expected = builder.Document();
    expected["settings"][1]["launchArguments"] =
        c.saved.empty() ? "--enable_in_game_debug" : c.saved + " --enable_in_game_debug";
    Config written(HomeConfig());
    ASSERT_TRUE(written.Load(HomeConfig()));
    // The whole document is compared as dumped text. This also checks key order and the untouched
    // "Other" profile.
    EXPECT_EQ(written.doc.dump(), expected.dump()) << c.what;  // order kept, others untouched
    EXPECT_FALSE(FrameClosed());
    EXPECT_FALSE(game_.Started());
  }
}

// The saved line is split into arguments: the quoted `"a b"` becomes one argument without its
// quotes, and the game path comes first.
TEST_F(LaunchOptionsThroughFrame, LaunchGameSavesStartsTheSplitLineAndCloses) {
  RunDialog([](LaunchOptionsDialog& d) {
    Type(d.customArgumentsText, "-x \"a b\"");
    Type(d.recordingFileText, "/tmp/my games/é.dem");
    Choose(d.logLevelChoice, "Debug");
    ClickId(&d, wxID_OK);
  });
  const std::string line = "-x \"a b\" --record_file \"/tmp/my games/é.dem\" --log_level Debug";
  EXPECT_EQ(game_.WaitForArguments(), (Strings{GamePath(), "-x", "a b", "--record_file",
                                               "/tmp/my games/é.dem", "--log_level", "Debug"}));
  EXPECT_TRUE(FrameClosed());
  // The file holds the line as UTF-8 bytes, and the game reads it back.
  EXPECT_NE(ReadHomeConfig().find("\"launchArguments\": \"-x \\\"a b\\\" --record_file "
                                  "\\\"/tmp/my games/\xc3\xa9.dem\\\" --log_level Debug\""),
            std::string::npos)
      << ReadHomeConfig();
  Config game(HomeConfig());
  ASSERT_TRUE(game.Load(HomeConfig()));
  // Reading the file back through `Config` gives exactly the line the dialog built.
  EXPECT_EQ(game.ReadSettings().launchArguments, line);
}

// With the game program removed, OK still saves the line and closes the frame. The extra answer
// takes the message that the failed start shows.
TEST_F(LaunchOptionsThroughFrame, LaunchGameClosesEvenWhenTheGameCannotStart) {
  install_.Disable("velkor", /*remove=*/true);
  RunDialog([](LaunchOptionsDialog& d) { ClickId(&d, wxID_OK); },
            [](DialogScript& script) { script.AnswerMessage(); });
  EXPECT_TRUE(FrameClosed());  // kept: the frame closes all the same
  Config saved(HomeConfig());
  ASSERT_TRUE(saved.Load(HomeConfig()));  // and the line was saved
}

TEST_F(LaunchOptionsThroughFrame, CancelAndTheCloseBoxChangeNothing) {
  Config::Settings mine;
  mine.name = "Mine";
  mine.launchArguments = "--set_level  4   --log_level Trace";
  // The file text ends with an added newline, and the saved arguments use irregular spacing. Any
  // rewrite of the file, even one with the same values, would change these bytes and fail the
  // comparison at the end of each pass.
  const std::string text = ConfigFileBuilder().Profile(mine).Text() + "\n";
  // Each pass checks one way out: the Cancel button first, then the close box.
  for (const bool closeBox : {false, true}) {
    WriteHomeConfig(text);
    RunDialog([closeBox](LaunchOptionsDialog& d) {
      Toggle(d.inGameDebugCheck, true);
      if (closeBox) {
        d.Close();
      } else {
        ClickId(&d, wxID_CANCEL);
      }
    });
    EXPECT_EQ(ReadHomeConfig(), text);
    EXPECT_FALSE(FrameClosed());
    EXPECT_FALSE(game_.Started());
  }
}

}  // namespace
