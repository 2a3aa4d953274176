#pragma once
// Two small section dialogs: the game's speed ("game": frame-rate limit, skip intro) and the
// folders of the installed game and of the CD's contents ("paths"). Their openers read the
// controls after OK and write the section.
#include <wx/dialog.h>

#include "configurator/shown_values.h"
#include "settings/config.h"

class wxCheckBox;
class wxSpinCtrl;
class wxTextCtrl;

inline constexpr int kBrowseGameFolderId = 6008;
inline constexpr int kBrowseCdFolderId = 6009;
inline constexpr int kMaxGameFps = 340;

class GameDialog : public wxDialog {
 public:
  GameDialog(wxWindow* parent, const Config::Settings::Game& game);

  // The section as the controls hold it; a frame limit left as shown goes back as read.
  Config::Settings::Game GetGame() const;

  wxSpinCtrl* fpsSpin = nullptr;
  wxCheckBox* skipIntroCheck = nullptr;

 private:
  Config::Settings::Game game_;
  ShownValues shown_;
};

class GameFilesDialog : public wxDialog {
 public:
  GameFilesDialog(wxWindow* parent, const Config::Settings::Paths& paths);

  // The section as the fields hold it, text as typed.
  Config::Settings::Paths GetPaths() const;

  wxTextCtrl* gameFolderText = nullptr;
  wxTextCtrl* cdFolderText = nullptr;

 private:
  void OnBrowseGameFolder(wxCommandEvent& event);
  void OnBrowseCdFolder(wxCommandEvent& event);
};
