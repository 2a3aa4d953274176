#pragma once
// The launch options dialog: composes the game's command line from a few options and free
// arguments, shows it live, and reads a saved command line back into its controls. Its
// opener reads the shown line after the modal showing; the dialog writes nothing itself.
#include <string>

#include <wx/dialog.h>

#include "configurator/launch_arguments.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

class LaunchOptionsDialog : public wxDialog {
 public:
  // Results of the modal showing: wxID_OK from "Launch Game", wxID_SAVE from "Save",
  // wxID_CANCEL from Cancel or the close box.
  LaunchOptionsDialog(wxWindow* parent, std::string launchArguments);

  void UpdateCommandLine();
  void ApplyLaunchArguments(const std::string& arguments);
  // The command line as shown, UTF-8.
  std::string CommandLine() const;
  // The controls' values.
  LaunchOptionsState State() const;

  // Owned by the window tree.
  wxTextCtrl* customArgumentsText = nullptr;
  wxCheckBox* setLevelCheck = nullptr;
  wxSpinCtrl* levelSpin = nullptr;
  wxTextCtrl* customMapText = nullptr;
  wxButton* customMapBrowseButton = nullptr;
  wxRadioButton* recordRadio = nullptr;
  wxRadioButton* playRadio = nullptr;
  wxTextCtrl* recordingFileText = nullptr;
  wxChoice* logLevelChoice = nullptr;
  wxCheckBox* inGameDebugCheck = nullptr;
  wxStaticText* commandLineLabel = nullptr;

 private:
  void SetState(const LaunchOptionsState& state);
  void OnOptionChanged(wxCommandEvent& event);
  void OnSetLevelToggled(wxCommandEvent& event);
  void OnBrowseCustomMap(wxCommandEvent& event);
  void OnBrowseRecording(wxCommandEvent& event);
  void OnSave(wxCommandEvent& event);
  void OnLaunch(wxCommandEvent& event);
};
