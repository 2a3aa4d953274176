#include "configurator/main_frame.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>

#include <wx/button.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/utils.h>

#include "configurator/config_access.h"
#include "configurator/dialog_parts.h"
#include "configurator/edited_config_file.h"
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

  const std::string path = EditedConfigFile(folder_);
  config_ = std::make_unique<Config>(path);
  try {
    config_->Load(path);  // a missing or unreadable file leaves the defaults
  } catch (const std::filesystem::filesystem_error&) {
  }
  StartFromDefaultsIfUnreadable(*config_);
  CreateStatusBar();
  ShowEditedFile();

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

namespace {

constexpr const char* kCannotStartTitle = "Cannot Start the Game";

// The value of the last --config_file_path among the arguments (the game takes the last), or
// "".
std::string ConfigFileArgument(const std::vector<std::string>& arguments) {
  std::string path;
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "--config_file_path") {
      path = arguments[i + 1];
    }
  }
  return path;
}

// The tool's reason without its name and line end.
std::string ToolReason(std::string errors, const std::string& prefix) {
  while (!errors.empty() && (errors.back() == '\n' || errors.back() == '\r')) {
    errors.pop_back();
  }
  for (const std::string& lead :
       {std::string("velkor-demo-data: ") + prefix, std::string("velkor-demo-data: ")}) {
    if (errors.rfind(lead, 0) == 0) {
      return errors.substr(lead.size());
    }
  }
  return errors;
}

ProgramRun Busy(const std::function<ProgramRun()>& run) {
  wxBusyCursor busy;
  return run();
}

void TellCannotStart(const std::string& text) {
  wxMessageBox(ToControl(text), kCannotStartTitle, wxOK | wxICON_ERROR);
}

}  // namespace

// mend: the game started on a machine without its data ended at once (or made its working
// folders in HOME and stopped on every missing file), and a configurator user, who sees no
// terminal, was never told why. The start is checked first, the way scripts/play.sh checks
// it, and the demo installation that scripts/play.sh plays is offered in place of data that
// is not there.
bool MainFrame::GameDataReady(std::vector<std::string>& arguments) {
  const std::string explicitConfig = ConfigFileArgument(arguments);
  const std::string tool = DemoDataProgramPath(folder_);
  if (access(tool.c_str(), X_OK) != 0) {
    // Without the tool only a missing config.json, which ends the game at once, can be told.
    const std::vector<std::string> candidates = ConfigFileCandidates(explicitConfig, folder_);
    std::error_code error;
    for (const std::string& candidate : candidates) {
      if (std::filesystem::exists(candidate, error)) {
        return true;
      }
    }
    std::string looked;
    for (const std::string& candidate : candidates) {
      looked += (looked.empty() ? "" : ", then ") + candidate;
    }
    TellCannotStart("The game would end at once: it finds no config.json (it looks for " + looked +
                    ").\n\nSave the settings here to make one, and set its gameFolder and "
                    "cdFolder to your copy of GLOAMRE and CD_Files.");
    return false;
  }
  // Any answer but "no data" or "cannot be read" (a check that could not run) does not stand
  // in the way.
  const ProgramRun found = Busy([&] { return CheckGameData(folder_, explicitConfig); });
  if (found.code == 2) {
    TellCannotStart(ToolReason(found.errors, "") +
                    ".\n\nMend it or move it away before starting the game.");
    return false;
  }
  if (found.code != 1) {
    return true;
  }
  const std::string reason = "No game data found: " + ToolReason(found.errors, "no game data: ");
  const std::string demo = DemoInstallationFolder();
  const std::string demoConfig = DemoConfigFile();
  // A config.json of the user's own choosing gets no demo in its place; the demo's own, whose
  // data went missing, gets the tree written again.
  if (demo.empty() || (!explicitConfig.empty() && explicitConfig != demoConfig)) {
    TellCannotStart(reason + ".");
    return false;
  }
  if (wxMessageBox(
          ToControl(reason + ".\n\nStart the game on the generated demo installation in " + demo +
                    "? (To play the 1995 game, set gameFolder and cdFolder in "
                    "config.json to your copy of GLOAMRE and CD_Files.)"),
          "No Game Data", wxYES_NO | wxICON_QUESTION) != wxYES) {
    return false;
  }
  if (const ProgramRun written = Busy([&] { return RunProgram(tool, {demo}); });
      written.code != 0) {
    TellCannotStart("The demo installation could not be written in " + demo + ": " +
                    ToolReason(written.errors, ""));
    return false;
  }
  if (!EditDemoConfig(demoConfig)) {
    return false;
  }
  if (explicitConfig.empty()) {
    arguments.insert(arguments.begin(), {"--config_file_path", demoConfig});
  }
  return true;
}

// mend: the game on the demo installation read the demo's config.json while the configurator
// went on showing and saving another file, so every setting made here was lost on the demo.
// From the user's yes on, the demo's file is the one edited, and what was saved so far goes
// with the user into it.
bool MainFrame::EditDemoConfig(const std::string& demoConfig) {
  if (config_->path == demoConfig) {
    return true;
  }
  auto demo = std::make_unique<Config>(demoConfig);
  try {
    demo->Load(demoConfig);
  } catch (const std::filesystem::filesystem_error&) {
  }
  if (!demo->doc.is_object()) {
    const std::string why = demo->WhyNotRead(demoConfig);
    TellCannotStart(demoConfig + " could not be read: " + (why.empty() ? "it is missing" : why) +
                    ".\n\nMend it or move it away before starting the game.");
    return false;
  }
  WriteAndSave(*demo, [this](Config& into) { CarrySettings(*config_, into); });
  config_ = std::move(demo);
  ShowEditedFile();
  return true;
}

void MainFrame::ShowEditedFile() { SetStatusText(ToControl("Editing " + config_->path)); }

bool MainFrame::LaunchGame(const std::vector<std::string>& requested) {
  std::vector<std::string> arguments = requested;
  // The game reads the file edited here: the demo's config.json is not among the files it
  // looks for by itself. A --config_file_path of the user's own, later, takes precedence.
  const std::vector<std::string> own = ConfigFileCandidates({}, folder_);
  if (std::find(own.begin(), own.end(), config_->path) == own.end()) {
    arguments.insert(arguments.begin(), {"--config_file_path", config_->path});
  }
  if (!GameDataReady(arguments)) {
    return false;
  }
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
  // kept: Play never passes the saved launch arguments (the demo's config.json aside, it
  // passes none)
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
