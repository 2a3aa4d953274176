// The main frame as a user meets it: its window, logo and buttons, Play and Exit.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/statbmp.h>

#include <filesystem>

#include "configurator/controls_dialog.h"
#include "configurator/game_dialogs.h"
#include "configurator/settings_dialog.h"
#include "tests/configurator/configurator_fixture.h"
#include "tests/support/config_file_builder.h"
#include "tests/support/png_writer.h"

namespace {

using Strings = std::vector<std::string>;

// Searches two levels down (frame, then its panels, then their children) and sorts the buttons by
// screen y. `std::sort` is not stable, so buttons on the same row come out in no set order.
std::vector<wxButton*> ButtonsTopToBottom(wxWindow* frame) {
  std::vector<wxButton*> buttons;
  for (wxWindow* panel : frame->GetChildren()) {
    for (wxWindow* child : panel->GetChildren()) {
      if (auto* button = dynamic_cast<wxButton*>(child)) {
        buttons.push_back(button);
      }
    }
  }
  std::sort(buttons.begin(), buttons.end(), [](wxButton* a, wxButton* b) {
    return a->GetScreenPosition().y < b->GetScreenPosition().y;
  });
  return buttons;
}

// Returns the first bitmap control found two levels down, or null when there is none.
wxStaticBitmap* Logo(wxWindow* frame) {
  for (wxWindow* panel : frame->GetChildren()) {
    for (wxWindow* child : panel->GetChildren()) {
      if (auto* picture = dynamic_cast<wxStaticBitmap*>(child)) {
        return picture;
      }
    }
  }
  return nullptr;
}

// Formats a rectangle for failure messages, for example "666x950 at 10,20".
std::string Text(const wxRect& rect) {
  return std::to_string(rect.width) + "x" + std::to_string(rect.height) + " at " +
         std::to_string(rect.x) + "," + std::to_string(rect.y);
}

using MainFrameTest = ConfiguratorTest;

TEST_F(MainFrameTest, ShowsTheLogoAboveSixButtonsInOrder) {
  DialogScript script;  // no message
  MainFrame* frame = OpenFrame();
  EXPECT_EQ(frame->GetTitle(), "Tarnmoor HD Configurator");
  EXPECT_GE(frame->GetSize().x, kFrameWidth);
  EXPECT_GE(frame->GetSize().y, kFrameHeight);
  // The minimum size must equal the frame constants exactly, while the actual size may be larger.
  EXPECT_EQ(frame->GetMinSize(), wxSize(kFrameWidth, kFrameHeight));
  EXPECT_FALSE(frame->HasFlag(wxMINIMIZE_BOX));

  const std::vector<wxButton*> buttons = ButtonsTopToBottom(frame);
  // The expected ids and labels are listed in their on-screen order, top to bottom. Each button
  // must ask for a minimum height of 40 and get at least that height.
  const std::pair<int, const char*> expected[] = {{6000, "Play"},        {6016, "Launch Options"},
                                                  {6017, "Multiplayer"}, {6001, "Game Files"},
                                                  {6018, "Settings"},    {6007, "Exit"}};
  ASSERT_EQ(buttons.size(), std::size(expected));
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(buttons[i]->GetId(), expected[i].first);
    EXPECT_EQ(buttons[i]->GetLabel(), expected[i].second);
    EXPECT_EQ(buttons[i]->GetMinSize().y, 40);
    EXPECT_GE(buttons[i]->GetSize().y, 40);
  }
  wxStaticBitmap* logo = Logo(frame);
  ASSERT_NE(logo, nullptr);
  ASSERT_TRUE(logo->GetBitmap().IsOk());
  EXPECT_EQ(logo->GetBitmap().GetWidth(), 400);
  // The logo's top edge must lie above the first button's.
  EXPECT_LT(logo->GetScreenPosition().y, buttons.front()->GetScreenPosition().y);
}

// The first pass removes the logo file and the second writes a corrupt PNG. Each pass must show
// exactly one message and still build all six buttons. The logo control stays present, holding an
// invalid bitmap.
TEST_F(MainFrameTest, AMissingOrBrokenLogoIsToldAndTheFrameStillOpens) {
  for (const bool missing : {true, false}) {
    if (missing) {
      install_.Disable("kvx_hd_logo.png", /*remove=*/true);
    } else {
      install_.Write("kvx_hd_logo.png", CorruptPng());
    }
    DialogScript script;
    script.AnswerMessage();
    MainFrame* frame = OpenFrame();
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].text, "Failed to load kvx_hd_logo.png");
    EXPECT_EQ(ButtonsTopToBottom(frame).size(), 6u);
    ASSERT_NE(Logo(frame), nullptr);
    EXPECT_FALSE(Logo(frame)->GetBitmap().IsOk());
  }
}

TEST_F(MainFrameTest, ExitClosesTheFrame) {
  MainFrame* frame = OpenFrame();
  ClickButton(frame, kExitButtonId);
  EXPECT_TRUE(FrameClosed());
}

// The scripts are used in order: the game files dialog, then the settings dialog, then the
// controls dialog. The settings dialog opens the controls dialog itself.
TEST_F(MainFrameTest, GameFilesAndSettingsOpenTheirDialogsAndLeaveTheFrame) {
  DialogScript script;
  script.Run<GameFilesDialog>([](GameFilesDialog& d) { ClickId(&d, wxID_CANCEL); });
  script.Run<SettingsDialog>([](SettingsDialog& d) {
    EXPECT_EQ(d.GetTitle(), "Settings");
    // `ClickIdNow` runs the controls dialog inside the settings dialog's handler, so the controls
    // script runs before `Close()` below.
    ClickIdNow(&d, kControlsButtonId);
    d.Close();
  });
  script.Run<ControlsDialog>([](ControlsDialog& d) { ClickId(&d, wxID_CANCEL); });
  MainFrame* frame = OpenFrame();
  ClickButton(frame, kGameFilesButtonId);
  ClickButton(frame, kSettingsButtonId);
  // `Done()` confirms that all three queued dialogs actually opened.
  EXPECT_TRUE(script.Done());
  EXPECT_FALSE(FrameClosed());
  EXPECT_FALSE(game_.Started());
  EXPECT_FALSE(std::filesystem::exists(HomeConfig()));  // nothing confirmed, nothing saved
}

// The controls dialog is taller than it fits itself: its opener gives it a minimum of
// 666 x 950. It opens at that size, centred over the settings window where the work area
// allows, and whole inside the work area, its OK and Cancel buttons included.
TEST_F(MainFrameTest, TheControlsDialogOpensOverItsOpenerInsideTheWorkArea) {
  DialogScript script;
  wxRect opener;
  script.Run<SettingsDialog>([&opener](SettingsDialog& d) {
    opener = d.GetScreenRect();
    ClickIdNow(&d, kControlsButtonId);
    d.Close();
  });
  script.Run<ControlsDialog>([&opener](ControlsDialog& d) {
    // The work area is that of the display holding the settings window.
    const wxRect area = wxDisplay(d.GetParent()).GetClientArea();
    const wxRect shown = d.GetScreenRect();
    EXPECT_TRUE(area.Contains(shown)) << "dialog " << Text(shown) << ", work area " << Text(area);
    // `std::min` lets the test pass on a screen smaller than the requested minimum.
    EXPECT_GE(shown.width, std::min(666, area.width));
    EXPECT_GE(shown.height, std::min(950, area.height));
    for (const int id : {wxID_OK, wxID_CANCEL}) {
      const wxRect button = wxWindow::FindWindowById(id, &d)->GetScreenRect();
      EXPECT_TRUE(area.Contains(button))
          << id << ": " << Text(button) << ", work area " << Text(area);
    }
    // This is where the dialog would sit if centred over the opener. The check allows one pixel of
    // rounding.
    const wxRect centred = wxRect(shown.GetSize()).CentreIn(opener);
    if (area.Contains(centred)) {
      EXPECT_LE(std::abs(shown.x - centred.x), 1) << Text(shown) << " over " << Text(opener);
      EXPECT_LE(std::abs(shown.y - centred.y), 1) << Text(shown) << " over " << Text(opener);
    } else {  // moved only as far as needed to come inside
      // When centring would cross the work area's border, at least one edge of the dialog must lie
      // flush with that border.
      EXPECT_TRUE(shown.x == area.x || shown.GetRight() == area.GetRight() || shown.y == area.y ||
                  shown.GetBottom() == area.GetBottom())
          << Text(shown) << " in " << Text(area);
    }
    ClickId(&d, wxID_CANCEL);
  });
  MainFrame* frame = OpenFrame();
  ClickButton(frame, kSettingsButtonId);
  EXPECT_TRUE(script.Done());
}

TEST_F(MainFrameTest, PlayStartsTheGameAloneAndCloses) {
  // kept: Play passes no arguments, the saved launch arguments included
  Config::Settings settings;
  settings.name = "Mine";
  settings.launchArguments = "--set_level 4";
  WriteHomeConfig(ConfigFileBuilder().Profile(settings).Text());
  MainFrame* frame = OpenFrame();
  ClickButton(frame, kPlayButtonId);
  // Only the game path is passed, even though the profile saved `--set_level 4`.
  EXPECT_EQ(game_.WaitForArguments(), Strings{GamePath()});
  EXPECT_TRUE(FrameClosed());
}

TEST_F(MainFrameTest, PlayWithoutAStartableGameTellsAndStaysOpen) {
  // A config.json the game would read: without one the start is refused before the launch.
  WriteHomeConfig(ConfigFileBuilder().Profile(Config::Settings{}).Text());
  // The game stub is copied in again on each pass, because the first pass removes it. Both passes
  // must give the same single "Launch Error" message, and the frame must stay open.
  for (const bool remove : {true, false}) {
    install_.CopyProgram(VELKOR_STUB_GAME, "velkor");
    install_.Disable("velkor", remove);
    DialogScript script;
    script.AnswerMessage();
    MainFrame* frame = OpenFrame();
    ClickButton(frame, kPlayButtonId);
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].title, "Launch Error");
    EXPECT_EQ(script.messages[0].text,
              "Failed to launch Tarnmoor 2 HD.\nMake sure it is in the same directory as this "
              "application.");
    EXPECT_FALSE(FrameClosed());
  }
}

}  // namespace
