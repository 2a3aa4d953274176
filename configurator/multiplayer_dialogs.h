#pragma once
// The multiplayer dialogs: one asks whether to host or join, the other two edit a copy of
// the profile's multiplayer record for that role. The opener reads `multiplayer` afterwards.
#include <wx/dialog.h>

#include "settings/config.h"

class wxCheckBox;
class wxSpinCtrl;
class wxTextCtrl;

// Results of MultiplayerDialog beyond wxID_OK (saved only) and wxID_CANCEL (nothing).
inline constexpr int kHostAndLaunch = 5152;
inline constexpr int kJoinAndLaunch = 5118;
inline constexpr int kHostButtonId = 6000;
inline constexpr int kJoinButtonId = 6001;

class MultiplayerDialog : public wxDialog {
 public:
  MultiplayerDialog(wxWindow* parent, const Config::Settings::Multiplayer& multiplayer);

  Config::Settings::Multiplayer multiplayer;

 private:
  void OnHost(wxCommandEvent& event);
  void OnJoin(wxCommandEvent& event);
};

// Results: wxID_OK ("Host Game"), wxID_SAVE ("Save"), wxID_CANCEL.
class HostDialog : public wxDialog {
 public:
  HostDialog(wxWindow* parent, const Config::Settings::Multiplayer& multiplayer);

  Config::Settings::Multiplayer multiplayer;
  wxSpinCtrl* hostPortSpin = nullptr;
  wxTextCtrl* recordFileText = nullptr;
  wxCheckBox* debugNetworkCheck = nullptr;

 private:
  void Collect();
  void OnHostGame(wxCommandEvent& event);
  void OnSave(wxCommandEvent& event);
  void OnBrowse(wxCommandEvent& event);
  void OnPortChanged(wxSpinEvent& event);
};

// Results: wxID_OK ("Join Game"), wxID_SAVE ("Save"), wxID_CANCEL.
class JoinDialog : public wxDialog {
 public:
  JoinDialog(wxWindow* parent, const Config::Settings::Multiplayer& multiplayer);

  Config::Settings::Multiplayer multiplayer;
  wxTextCtrl* serverIpText = nullptr;
  wxSpinCtrl* serverPortSpin = nullptr;
  wxSpinCtrl* clientPortSpin = nullptr;
  wxCheckBox* debugNetworkCheck = nullptr;

 private:
  void Collect();
  void OnJoinGame(wxCommandEvent& event);
  void OnSave(wxCommandEvent& event);
};
