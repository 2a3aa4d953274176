#pragma once
// The configurator's main window: the logo and six buttons, and the edited config.json named
// in the status bar. It owns the one Config of the process, which follows the user onto the
// demo installation's file once the demo is taken; every handler reads the active profile
// afresh from it and saves the whole file.
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "settings/config.h"

// Button identifiers, top to bottom.
inline constexpr int kPlayButtonId = 6000;
inline constexpr int kLaunchOptionsButtonId = 6016;
inline constexpr int kMultiplayerButtonId = 6017;
inline constexpr int kGameFilesButtonId = 6001;
inline constexpr int kSettingsButtonId = 6018;
inline constexpr int kExitButtonId = 6007;

inline constexpr int kFrameWidth = 416;
inline constexpr int kFrameHeight = 520;

class MainFrame : public wxFrame {
 public:
  // `folder` is the configurator's own folder: the logo, the game program and the second
  // config.json candidate are looked for there. The file edited is EditedConfigFile's.
  MainFrame(const wxString& title, const std::string& folder);

  // Starts the game program with these arguments once GameDataReady agrees; shows "Launch
  // Error" when it cannot be started. True when started.
  bool LaunchGame(const std::vector<std::string>& arguments);
  // The same for a command line, split by SplitLaunchArguments.
  bool LaunchGame(const std::string& line);

 private:
  void OnPlay(wxCommandEvent& event);
  void OnLaunchOptions(wxCommandEvent& event);
  void OnMultiplayer(wxCommandEvent& event);
  void OnGameFiles(wxCommandEvent& event);
  void OnSettings(wxCommandEvent& event);
  void OnExit(wxCommandEvent& event);

  // Before a start: true when the game finds its data, or, asked, after writing the demo
  // installation and pointing `arguments` at it; else false after telling why it cannot start.
  bool GameDataReady(std::vector<std::string>& arguments);
  // Goes on with the demo installation's config.json, carrying the settings saved so far into
  // it; false after telling why that file cannot be used.
  bool EditDemoConfig(const std::string& demoConfig);
  // Names the edited file in the status bar.
  void ShowEditedFile();

  std::string folder_;
  std::unique_ptr<Config> config_;
};
