/*
 * Builds a chooser that asks whether to host or join, and one editor dialog for each role. The
 * chooser keeps a copy of the profile's multiplayer record. Host or Join opens the matching role
 * dialog on that copy through RunRoleDialog. When the role dialog ends by its action or Save, its
 * Collect has already copied the controls into its own record. A lambda then copies only that
 * role's fields and the debug flag back into the chooser's copy, and the chooser ends itself.
 * Cancel in a role dialog leaves the chooser open and its copy as it was.
 */
#include "configurator/multiplayer_dialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "configurator/text.h"

namespace {

constexpr int kFieldWidth = 180;
// The highest port number, so each port spin runs from 0 to 65535.
constexpr int kMaxPort = 65535;

// Adds a label and a spin control, which is exactly one row of the two-column grid, so rows must
// be added in the order they are to appear.
wxSpinCtrl* AddPortRow(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, int value) {
  grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  // kept: a saved port outside the range is clamped by the control
  auto* spin = new wxSpinCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxSize(kFieldWidth, -1),
                              wxSP_ARROW_KEYS, 0, kMaxPort, value);
  grid->Add(spin, 0, wxEXPAND);
  return spin;
}

wxFlexGridSizer* NewFieldGrid() {
  // Two columns with 8-pixel gaps; the second column grows, so each field stretches with the
  // dialog.
  auto* grid = new wxFlexGridSizer(2, 8, 8);
  grid->AddGrowableCol(1);
  return grid;
}

// The controls that the role dialogs still need after layout: the check box they read back, and
// the two buttons they bind their own handlers to.
struct RoleControls {
  wxCheckBox* debug;
  wxButton* action;
  wxButton* save;
};

// Lays out a host or join dialog: the field grid, "Debug Network", a line and the buttons
// "<action>", "Save" and Cancel; the dialog fits itself and centres over its parent.
RoleControls LayOutRoleDialog(wxDialog* dialog, wxFlexGridSizer* grid, bool debug,
                              const wxString& action) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(grid, 0, wxEXPAND | wxALL, 12);
  auto* check = new wxCheckBox(dialog, wxID_ANY, "Debug Network");
  check->SetValue(debug);
  check->SetToolTip("Enable verbose network logging for this session.");
  column->Add(check, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
  column->Add(new wxStaticLine(dialog), 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // The action and Save buttons end the dialog only through the handlers their dialog binds to
  // them. That is how JoinDialog can refuse to close by returning without calling EndModal.
  auto* actionButton = new wxButton(dialog, wxID_OK, action);
  row->Add(actionButton, 0, wxRIGHT, 4);
  auto* saveButton = new wxButton(dialog, wxID_SAVE, "Save");
  row->Add(saveButton, 0, wxRIGHT, 4);
  // An empty label on wxID_CANCEL gives the stock Cancel label, and pressing it ends the dialog
  // with wxID_CANCEL.
  row->Add(new wxButton(dialog, wxID_CANCEL, ""));
  column->Add(row, 0, wxALIGN_CENTER | wxALL, 8);
  dialog->SetSizerAndFit(column);
  dialog->CentreOnParent(wxBOTH);
  return {check, actionButton, saveButton};
}

// A control's text without white space at its end (its start is kept).
std::string TrimmedEnd(const wxTextCtrl* text) {
  wxString value = text->GetValue();
  value.Trim(true);
  return FromControl(value);
}

// Shows the host or join dialog over `parent`; on its action or Save takes its fields over
// and ends `parent` with `launchResult` or wxID_OK (saved only). Cancel leaves all as it was.
template <typename RoleDialog, typename TakeOver>
void RunRoleDialog(MultiplayerDialog& parent, int launchResult, TakeOver takeOver) {
  // The role dialog starts from the chooser's current copy, so anything taken over by an earlier
  // Save in this same showing is shown again.
  RoleDialog dialog(&parent, parent.multiplayer);
  const int result = dialog.ShowModal();
  if (result != wxID_OK && result != wxID_SAVE) {
    return;
  }
  takeOver(dialog.multiplayer);
  // The action maps to the launch result (kHostAndLaunch or kJoinAndLaunch), and Save maps to
  // wxID_OK, which the opener treats as save only. Either way the chooser closes.
  parent.EndModal(result == wxID_OK ? launchResult : wxID_OK);
}

}  // namespace

MultiplayerDialog::MultiplayerDialog(wxWindow* parent, const Config::Settings::Multiplayer& record)
    : wxDialog(parent, wxID_ANY, "Multiplayer") {
  // Each role dialog writes back only its own fields, so the fields of the other role keep their
  // saved values.
  multiplayer = record;
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new wxStaticText(this, wxID_ANY, "Choose a multiplayer mode:"), 0, wxALL, 12);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* host = new wxButton(this, kHostButtonId, "Host");
  host->SetMinSize(wxSize(100, 40));
  auto* join = new wxButton(this, kJoinButtonId, "Join");
  join->SetMinSize(wxSize(100, 40));
  row->Add(host, 0, wxRIGHT, 8);
  row->Add(join);
  column->Add(row, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  column->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
  auto* buttons = new wxStdDialogButtonSizer();
  // Close carries wxID_CANCEL, so closing the chooser without a role result means nothing is
  // saved.
  buttons->AddButton(new wxButton(this, wxID_CANCEL, "Close"));
  buttons->Realize();
  column->Add(buttons, 0, wxEXPAND | wxALL, 8);
  SetSizerAndFit(column);
  Bind(wxEVT_BUTTON, &MultiplayerDialog::OnHost, this, kHostButtonId);
  Bind(wxEVT_BUTTON, &MultiplayerDialog::OnJoin, this, kJoinButtonId);
  CentreOnParent(wxBOTH);
}

void MultiplayerDialog::OnHost(wxCommandEvent&) {
  // Takes over the server port, the recording file and debug. Debug is shared with Join, so
  // whichever role is saved last sets it for both.
  RunRoleDialog<HostDialog>(*this, kHostAndLaunch, [this](const Config::Settings::Multiplayer& m) {
    multiplayer.serverPort = m.serverPort;
    multiplayer.recordPlayFile = m.recordPlayFile;
    multiplayer.debug = m.debug;
  });
}

void MultiplayerDialog::OnJoin(wxCommandEvent&) {
  // Takes over the server address, both ports and the shared debug flag, and leaves the host
  // fields alone.
  RunRoleDialog<JoinDialog>(*this, kJoinAndLaunch, [this](const Config::Settings::Multiplayer& m) {
    multiplayer.clientServerPort = m.clientServerPort;
    multiplayer.clientPort = m.clientPort;
    multiplayer.clientServerIp = m.clientServerIp;
    multiplayer.debug = m.debug;
  });
}

HostDialog::HostDialog(wxWindow* parent, const Config::Settings::Multiplayer& record)
    : wxDialog(parent, wxID_ANY, "Host Game") {
  multiplayer = record;
  wxFlexGridSizer* grid = NewFieldGrid();
  // The port is clamped into 0 to 65535 by the spin control itself, not by this code.
  hostPortSpin = AddPortRow(this, grid, "Host Port:", multiplayer.serverPort);
  hostPortSpin->SetToolTip("The Port the Server will run on.");
  grid->Add(new wxStaticText(this, wxID_ANY, "Record Session To:"), 0, wxALIGN_CENTER_VERTICAL);
  auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
  recordFileText = new wxTextCtrl(this, wxID_ANY, ToControl(multiplayer.recordPlayFile),
                                  wxDefaultPosition, wxSize(kFieldWidth, -1));
  recordFileText->SetToolTip("To record a playthough");
  fileRow->Add(recordFileText, 1, wxRIGHT, 4);
  auto* browse = new wxButton(this, wxID_ANY, "Browse...", wxDefaultPosition, wxSize(70, -1));
  fileRow->Add(browse);
  grid->Add(fileRow, 0, wxEXPAND);
  // Layout must come after the grid is filled, because LayOutRoleDialog fits the dialog to its
  // contents.
  const RoleControls controls = LayOutRoleDialog(this, grid, multiplayer.debug, "Host Game");
  debugNetworkCheck = controls.debug;

  hostPortSpin->Bind(wxEVT_SPINCTRL, &HostDialog::OnPortChanged, this);
  browse->Bind(wxEVT_BUTTON, &HostDialog::OnBrowse, this);
  controls.action->Bind(wxEVT_BUTTON, &HostDialog::OnHostGame, this);
  controls.save->Bind(wxEVT_BUTTON, &HostDialog::OnSave, this);
}

void HostDialog::Collect() {
  multiplayer.serverPort = hostPortSpin->GetValue();
  multiplayer.recordPlayFile = TrimmedEnd(recordFileText);
  multiplayer.debug = debugNetworkCheck->GetValue();
}

void HostDialog::OnHostGame(wxCommandEvent&) {
  Collect();
  EndModal(wxID_OK);
}

void HostDialog::OnSave(wxCommandEvent&) {
  Collect();
  EndModal(wxID_SAVE);
}

// The file dialog opens in the folder and on the name already typed; with an empty field it opens
// with neither. Choosing an existing file asks before it is overwritten.
void HostDialog::OnBrowse(wxCommandEvent&) {
  wxString folder;
  wxString file;
  if (!recordFileText->IsEmpty()) {
    const wxFileName current(recordFileText->GetValue());
    folder = current.GetPath();
    file = current.GetFullName();
  }
  wxFileDialog dialog(this, "Save Recording", folder, file,
                      "Demo files (*.dem)|*.dem|All files (*.*)|*.*",
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() == wxID_OK) {
    recordFileText->SetValue(dialog.GetPath());
  }
}

void HostDialog::OnPortChanged(wxSpinEvent&) {}

JoinDialog::JoinDialog(wxWindow* parent, const Config::Settings::Multiplayer& record)
    : wxDialog(parent, wxID_ANY, "Join Game") {
  multiplayer = record;
  wxFlexGridSizer* grid = NewFieldGrid();
  grid->Add(new wxStaticText(this, wxID_ANY, "Server IP:"), 0, wxALIGN_CENTER_VERTICAL);
  serverIpText = new wxTextCtrl(this, wxID_ANY, ToControl(multiplayer.clientServerIp),
                                wxDefaultPosition, wxSize(kFieldWidth, -1));
  grid->Add(serverIpText, 0, wxEXPAND);
  serverPortSpin = AddPortRow(this, grid, "Server Port:", multiplayer.clientServerPort);
  clientPortSpin = AddPortRow(this, grid, "Client Port:", multiplayer.clientPort);
  clientPortSpin->SetToolTip("The Port this client will use.");
  const RoleControls controls = LayOutRoleDialog(this, grid, multiplayer.debug, "Join Game");
  debugNetworkCheck = controls.debug;

  controls.action->Bind(wxEVT_BUTTON, &JoinDialog::OnJoinGame, this);
  controls.save->Bind(wxEVT_BUTTON, &JoinDialog::OnSave, this);
}

void JoinDialog::Collect() {
  multiplayer.clientServerIp = TrimmedEnd(serverIpText);  // kept: a leading blank stays
  multiplayer.clientServerPort = serverPortSpin->GetValue();
  multiplayer.clientPort = clientPortSpin->GetValue();
  multiplayer.debug = debugNetworkCheck->GetValue();
}

void JoinDialog::OnJoinGame(wxCommandEvent&) {
  // The check uses the right-trimmed text, so a field holding only blanks is refused and the
  // dialog stays open. Text with leading blanks still passes.
  if (TrimmedEnd(serverIpText).empty()) {
    wxMessageBox("Please enter the server IP address.", "Validation Error", wxOK | wxICON_WARNING,
                 this);
    return;
  }
  Collect();
  EndModal(wxID_OK);
}

void JoinDialog::OnSave(wxCommandEvent&) {
  Collect();  // kept: Save stores even an empty address
  EndModal(wxID_SAVE);
}
