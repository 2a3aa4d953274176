#include "configurator/main_frame.h"

#include <filesystem>
#include <system_error>

#include <wx/button.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

#include "configurator/config_access.h"
#include "configurator/dialog_parts.h"
#include "configurator/game_dialogs.h"
#include "configurator/game_launch.h"
#include "configurator/launch_arguments.h"
#include "configurator/launch_options_dialog.h"
#include "configurator/multiplayer_dialogs.h"
#include "configurator/settings_dialog.h"
#include "configurator/text.h"
#include "settings/config_file_candidates.h"

namespace {

constexpr const char* kLogoFile = "kvx_hd_logo.png";

// The file to edit: the one the game reads, else where the first save creates it.
std::string ConfigPath(const std::string& folder) {
  try {
    return ConfigFileToEdit(folder);
  } catch (const std::filesystem::filesystem_error&) {
    return ConfigFileCandidates({}, folder).front();
  }
}

wxImage LoadLogo(const std::string& folder) {
  wxImage logo;
  const std::string path = (std::filesystem::path(folder) / kLogoFile).string();
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error)) {
    wxLogNull quiet;  // the failure is told below, once, not by the image loader
    logo.LoadFile(ToControl(path), wxBITMAP_TYPE_PNG);
  }
  return logo;
}

// mend: a file that holds no settings is told once, when it is read, rather than replaced
// in silence by the first save: the settings start from their defaults, and that save keeps
// the file as a backup (Config::Save).
void StartFromDefaultsIfUnreadable(Config& config) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(config.path, error) || config.doc.is_object()) {
    return;
  }
  const std::string reason = config.WhyNotRead(config.path);
  config.doc = nullptr;
  wxMessageBox(ToControl(config.path + " could not be read: " + reason +
                         ".\n\nThe settings start from their defaults. The first save keeps "
                         "the old file as " +
                         Config::BackupPath(config.path) + "."),
               "Settings Not Read", wxOK | wxICON_WARNING);
}

}  // namespace

MainFrame::MainFrame(const wxString& title, const std::string& folder)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(kFrameWidth, kFrameHeight),
              wxDEFAULT_FRAME_STYLE & ~wxMINIMIZE_BOX),
      folder_(folder) {
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
    wxInitAllImageHandlers();
  }

  const std::string path = ConfigPath(folder_);
  config_ = std::make_unique<Config>(path);
  try {
    config_->Load(path);  // a missing or unreadable file leaves the defaults
  } catch (const std::filesystem::filesystem_error&) {
  }
  StartFromDefaultsIfUnreadable(*config_);

  auto* panel =
      new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
  const wxImage logo = LoadLogo(folder_);
  if (!logo.IsOk()) {
    wxMessageBox("Failed to load kvx_hd_logo.png", wxMessageBoxCaptionStr, wxOK | wxCENTRE);
  }
  auto* picture = new wxStaticBitmap(panel, wxID_ANY, logo.IsOk() ? wxBitmap(logo) : wxBitmap());

  const std::pair<int, const char*> buttons[] = {{kPlayButtonId, "Play"},
                                                 {kLaunchOptionsButtonId, "Launch Options"},
                                                 {kMultiplayerButtonId, "Multiplayer"},
                                                 {kGameFilesButtonId, "Game Files"},
                                                 {kSettingsButtonId, "Settings"},
                                                 {kExitButtonId, "Exit"}};
  panel->SetSizer(CentredButtonColumn(panel, buttons, 0, picture));

  Bind(wxEVT_BUTTON, &MainFrame::OnPlay, this, kPlayButtonId);
  Bind(wxEVT_BUTTON, &MainFrame::OnLaunchOptions, this, kLaunchOptionsButtonId);
  Bind(wxEVT_BUTTON, &MainFrame::OnMultiplayer, this, kMultiplayerButtonId);
  Bind(wxEVT_BUTTON, &MainFrame::OnGameFiles, this, kGameFilesButtonId);
  Bind(wxEVT_BUTTON, &MainFrame::OnSettings, this, kSettingsButtonId);
  Bind(wxEVT_BUTTON, &MainFrame::OnExit, this, kExitButtonId);
  Centre(wxBOTH);
}

bool MainFrame::LaunchGame(const std::vector<std::string>& arguments) {
  if (StartProgram(GameProgramPath(folder_), arguments)) {
    return true;
  }
  wxMessageBox(
      "Failed to launch Tarnmoor 2 HD.\nMake sure it is in the same directory as this "
      "application.",
      "Launch Error", wxOK | wxICON_ERROR);
  return false;
}

bool MainFrame::LaunchGame(const std::string& line) {
  return LaunchGame(SplitLaunchArguments(line));
}

void MainFrame::OnPlay(wxCommandEvent&) {
  // kept: Play never passes the saved launch arguments
  if (LaunchGame(std::string())) {
    Close(true);
  }
}

void MainFrame::OnLaunchOptions(wxCommandEvent&) {
  Config::Settings settings;
  if (!ReadSettingsOrTell(*config_, settings)) {
    return;
  }
  LaunchOptionsDialog dialog(this, settings.launchArguments);
  const int result = dialog.ShowModal();
  if (result != wxID_OK && result != wxID_SAVE) {
    return;
  }
  const std::string line = dialog.CommandLine();
  WriteAndSave(*config_, [&line](Config& config) {
    config.ActiveProfileForWriting()["launchArguments"] = line;
  });
  if (result == wxID_OK) {
    LaunchGame(line);
    Close(true);  // kept: closes even when the game could not be started
  }
}

void MainFrame::OnMultiplayer(wxCommandEvent&) {
  Config::Settings settings;
  if (!ReadSettingsOrTell(*config_, settings)) {
    return;
  }
  MultiplayerDialog dialog(this, settings.multiplayer);
  const int result = dialog.ShowModal();
  if (result != wxID_OK && result != kHostAndLaunch && result != kJoinAndLaunch) {
    return;
  }
  const Config::Settings::Multiplayer multiplayer = dialog.multiplayer;
  WriteAndSave(*config_, [&multiplayer](Config& config) { config.WriteMultiplayer(multiplayer); });
  if (result == wxID_OK) {
    return;
  }
  // kept: the saved launch arguments do not apply to a network game
  const NetworkRole role = result == kHostAndLaunch ? NetworkRole::Host : NetworkRole::Join;
  if (LaunchGame(MultiplayerArguments(multiplayer, role))) {
    Close();  // kept: not forced
  }
}

void MainFrame::OnGameFiles(wxCommandEvent&) {
  EditSection<GameFilesDialog>(
      this, *config_, &Config::Settings::paths, wxSize(430, 195),
      [](Config& config, GameFilesDialog& dialog) { config.WritePaths(dialog.GetPaths()); });
}

void MainFrame::OnSettings(wxCommandEvent&) {
  SettingsDialog dialog(this, config_.get());
  dialog.SetMinSize(wxSize(300, 290));
  dialog.ShowModal();  // each section saves itself
}

void MainFrame::OnExit(wxCommandEvent&) { Close(true); }
