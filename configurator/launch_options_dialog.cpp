/*
 * Edits the game's launch options in a dialog whose controls mirror LaunchOptionsState. Every
 * change to a control calls UpdateCommandLine, which reads all controls through State, builds the
 * line with BuildCommandLine and shows it in the bold label. Opening the dialog loads the saved
 * arguments through ApplyLaunchArguments. That method starts from the controls' defaults, lets the
 * shared parser change only the options it finds, and writes the result back with SetState.
 * CommandLine returns the label's text. Launch and Save end the dialog with wxID_OK and wxID_SAVE.
 */
#include "configurator/launch_options_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "configurator/text.h"

namespace {

// Each filter is a description and a pattern separated by '|'; the second pair lets any file be
// picked.
constexpr const char* kMapFilter = "Map files (*.kvx)|*.kvx|All files (*.*)|*.*";
constexpr const char* kDemoFilter = "Demo files (*.dem)|*.dem|All files (*.*)|*.*";
// Used as the least size of the dialog, not as a fixed size.
constexpr int kDialogWidth = 430;
constexpr int kDialogHeight = 460;

}  // namespace

LaunchOptionsDialog::LaunchOptionsDialog(wxWindow* parent, std::string launchArguments)
    : wxDialog(parent, wxID_ANY, "Launch Options", wxDefaultPosition, wxDefaultSize, kDialogStyle) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  const wxString levelTip = "Jump to a selected Level";

  auto* levelRow = new wxBoxSizer(wxHORIZONTAL);
  setLevelCheck = new wxCheckBox(this, wxID_ANY, "Set Level");
  setLevelCheck->SetToolTip(levelTip);
  levelRow->Add(setLevelCheck, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 10);
  // The range 0 to 25 comes from kMinLevel and kMaxLevel, the same bounds the parser clamps a
  // saved level to.
  levelSpin = new wxSpinCtrl(this, wxID_ANY, "0", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                             kMinLevel, kMaxLevel, 0);
  levelSpin->SetToolTip(levelTip);
  // Stays disabled until Set Level is checked.
  levelSpin->Disable();
  levelRow->Add(levelSpin, 0, wxALIGN_CENTER_VERTICAL);
  column->Add(levelRow, 0, wxLEFT | wxRIGHT | wxTOP, 10);

  column->Add(new wxStaticText(this, wxID_ANY, "Run Custom Map"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  auto* mapRow = new wxBoxSizer(wxHORIZONTAL);
  customMapText = new wxTextCtrl(this, wxID_ANY);
  customMapText->SetToolTip("Path of a custom level you have created using the editor");
  mapRow->Add(customMapText, 1, wxRIGHT, 5);
  customMapBrowseButton = new wxButton(this, wxID_ANY, "Browse...");
  mapRow->Add(customMapBrowseButton);
  column->Add(mapRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  column->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

  auto* radioRow = new wxBoxSizer(wxHORIZONTAL);
  // wxRB_GROUP starts a group, so Record and Play exclude each other.
  recordRadio =
      new wxRadioButton(this, wxID_ANY, "Record", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  recordRadio->SetToolTip("To record a playthough");
  radioRow->Add(recordRadio, 0, wxRIGHT, 15);
  playRadio = new wxRadioButton(this, wxID_ANY, "Play");
  playRadio->SetToolTip("To playback a playthough");
  radioRow->Add(playRadio);
  column->Add(radioRow, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  // Record is selected by default, matching the default of LaunchOptionsState.
  recordRadio->SetValue(true);

  auto* recordingRow = new wxBoxSizer(wxHORIZONTAL);
  recordingFileText = new wxTextCtrl(this, wxID_ANY);
  recordingRow->Add(recordingFileText, 1, wxRIGHT, 5);
  // A local variable rather than a member: nothing enables or disables this button later.
  auto* recordingBrowseButton = new wxButton(this, wxID_ANY, "Browse...");
  recordingRow->Add(recordingBrowseButton);
  column->Add(recordingRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
  column->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

  column->Add(new wxStaticText(this, wxID_ANY, "Log Level"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  logLevelChoice = new wxChoice(this, wxID_ANY);
  for (const char* item : kLogLevelItems) {
    logLevelChoice->Append(item);
  }
  // Item 0 is "Info", the default, which adds nothing to the command line.
  logLevelChoice->SetSelection(0);
  logLevelChoice->SetToolTip(
      "To change the log level of the game: Info (default), Warning, Debug or Trace (will "
      "impact performance)");
  column->Add(logLevelChoice, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  inGameDebugCheck = new wxCheckBox(this, wxID_ANY, "Enable In-Game Debug");
  inGameDebugCheck->SetToolTip(
      "To run the game with option to show in game debug info (press 'J' to show)");
  column->Add(inGameDebugCheck, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  column->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

  column->Add(new wxStaticText(this, wxID_ANY, "Custom Arguments"), 0, wxLEFT | wxRIGHT | wxTOP,
              10);
  customArgumentsText = new wxTextCtrl(this, wxID_ANY);
  column->Add(customArgumentsText, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
  column->Add(new wxStaticText(this, wxID_ANY, "Command Line:"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  // Stays empty until the last line of the constructor builds the command line.
  commandLineLabel = new wxStaticText(this, wxID_ANY, "");
  wxFont bold = commandLineLabel->GetFont();
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  commandLineLabel->SetFont(bold);
  column->Add(commandLineLabel, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  column->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 5);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* launchButton = new wxButton(this, wxID_OK, "Launch Game");
  buttons->Add(launchButton, 0, wxRIGHT, 4);
  auto* saveButton = new wxButton(this, wxID_SAVE, "Save");
  buttons->Add(saveButton, 0, wxRIGHT, 4);
  // An empty caption with wxID_CANCEL gets the standard Cancel label.
  buttons->Add(new wxButton(this, wxID_CANCEL, ""));
  column->Add(buttons, 0, wxALIGN_CENTER | wxALL, 8);

  SetSizerAndFit(column);
  // mend: 430 x 460 is the least size, not a cap: with larger themes the fitted controls need
  // more, and a smaller window squashed the buttons out of reach
  wxSize size = GetSize();
  // Each side grows to at least the minimum; a fitted size of 400 x 500 becomes 430 x 500.
  size.IncTo(wxSize(kDialogWidth, kDialogHeight));
  SetMinSize(size);
  SetSize(size);

  for (wxTextCtrl* text : {customArgumentsText, customMapText, recordingFileText}) {
    text->Bind(wxEVT_TEXT, &LaunchOptionsDialog::OnOptionChanged, this);
  }
  recordRadio->Bind(wxEVT_RADIOBUTTON, &LaunchOptionsDialog::OnOptionChanged, this);
  playRadio->Bind(wxEVT_RADIOBUTTON, &LaunchOptionsDialog::OnOptionChanged, this);
  logLevelChoice->Bind(wxEVT_CHOICE, &LaunchOptionsDialog::OnOptionChanged, this);
  inGameDebugCheck->Bind(wxEVT_CHECKBOX, &LaunchOptionsDialog::OnOptionChanged, this);
  setLevelCheck->Bind(wxEVT_CHECKBOX, &LaunchOptionsDialog::OnSetLevelToggled, this);
  // A spin change rebuilds the line just as the other controls do.
  levelSpin->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) { UpdateCommandLine(); });
  customMapBrowseButton->Bind(wxEVT_BUTTON, &LaunchOptionsDialog::OnBrowseCustomMap, this);
  recordingBrowseButton->Bind(wxEVT_BUTTON, &LaunchOptionsDialog::OnBrowseRecording, this);
  launchButton->Bind(wxEVT_BUTTON, &LaunchOptionsDialog::OnLaunch, this);
  saveButton->Bind(wxEVT_BUTTON, &LaunchOptionsDialog::OnSave, this);

  CentreOnParent(wxBOTH);
  // This runs last, after every control exists and every handler is bound, because State reads
  // every control.
  ApplyLaunchArguments(launchArguments);
}

// Disabled controls are read too. BuildCommandLine leaves the level out while Set Level is
// unchecked, and it writes "Warning" as "Warn".
LaunchOptionsState LaunchOptionsDialog::State() const {
  LaunchOptionsState state;
  state.customArguments = FromControl(customArgumentsText->GetValue());
  state.setLevel = setLevelCheck->GetValue();
  state.level = levelSpin->GetValue();
  state.customMap = FromControl(customMapText->GetValue());
  state.record = recordRadio->GetValue();
  state.recordingFile = FromControl(recordingFileText->GetValue());
  state.logLevel = FromControl(logLevelChoice->GetStringSelection());
  state.inGameDebug = inGameDebugCheck->GetValue();
  return state;
}

// The enabled state of the spin control follows the Set Level flag. Selecting one radio button
// clears the other.
void LaunchOptionsDialog::SetState(const LaunchOptionsState& state) {
  // Setting a text raises a change event; every one only rebuilds the line.
  customArgumentsText->ChangeValue(ToControl(state.customArguments));
  setLevelCheck->SetValue(state.setLevel);
  levelSpin->SetValue(state.level);
  levelSpin->Enable(state.setLevel);
  customMapText->ChangeValue(ToControl(state.customMap));
  (state.record ? recordRadio : playRadio)->SetValue(true);
  recordingFileText->ChangeValue(ToControl(state.recordingFile));
  // The parser only ever stores an item of kLogLevelItems, so the selection always matches a
  // choice item.
  logLevelChoice->SetStringSelection(state.logLevel);
  inGameDebugCheck->SetValue(state.inGameDebug);
}

// Layout runs again because the label changes length with the line.
void LaunchOptionsDialog::UpdateCommandLine() {
  // The label shows the line literally: an '&' is no mnemonic here.
  commandLineLabel->SetLabelText(ToControl(BuildCommandLine(State())));
  Layout();
}

std::string LaunchOptionsDialog::CommandLine() const {
  // Returns exactly the text last shown, which is BuildCommandLine of the latest state.
  return FromControl(commandLineLabel->GetLabelText());
}

void LaunchOptionsDialog::ApplyLaunchArguments(const std::string& arguments) {
  // Starting from the current controls means options missing from the arguments keep their
  // defaults. For example, "--set_level 30 -x" checks Set Level, sets the level to 25 after
  // clamping, and leaves "-x" as the custom arguments. The leading :: picks the free function,
  // which this member otherwise hides.
  LaunchOptionsState state = State();
  ::ApplyLaunchArguments(arguments, state);
  SetState(state);
  UpdateCommandLine();
}

void LaunchOptionsDialog::OnOptionChanged(wxCommandEvent&) { UpdateCommandLine(); }

void LaunchOptionsDialog::OnSetLevelToggled(wxCommandEvent&) {
  // Set Level and a custom map exclude each other. Checking Set Level empties the map path, and
  // unchecking it does not bring the path back.
  const bool checked = setLevelCheck->GetValue();
  levelSpin->Enable(checked);
  customMapText->Enable(!checked);
  customMapBrowseButton->Enable(!checked);
  if (checked) {
    customMapText->ChangeValue("");
  }
  UpdateCommandLine();
}

void LaunchOptionsDialog::OnBrowseCustomMap(wxCommandEvent&) {
  wxFileDialog dialog(this, "Select Map File", "", "", kMapFilter,
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  // SetValue raises a text event, so OnOptionChanged rebuilds the line with the chosen path.
  if (dialog.ShowModal() == wxID_OK) {
    customMapText->SetValue(dialog.GetPath());
  }
}

void LaunchOptionsDialog::OnBrowseRecording(wxCommandEvent&) {
  // The radio button chosen at the moment of the click decides the dialog type: a save dialog that
  // asks before overwriting, or an open dialog that needs an existing file.
  const bool record = recordRadio->GetValue();
  wxFileDialog dialog(
      this, record ? "Save Recording" : "Open Recording", "", "", kDemoFilter,
      record ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST));
  if (dialog.ShowModal() == wxID_OK) {
    recordingFileText->SetValue(dialog.GetPath());
  }
}

// Whoever runs the dialog tells Save from Launch by the code that ShowModal returns.
void LaunchOptionsDialog::OnSave(wxCommandEvent&) { EndModal(wxID_SAVE); }

void LaunchOptionsDialog::OnLaunch(wxCommandEvent&) { EndModal(wxID_OK); }
