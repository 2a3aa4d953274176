#pragma once
// Two small section dialogs: the game's speed ("game": frame-rate limit, skip intro) and the
// folders of the installed game and of the CD's contents ("paths"). Their openers read the
// controls after OK and write the section.
#include <wx/dialog.h>

#include "settings/config.h"

class wxCheckBox;
class wxSizer;
class wxSpinCtrl;
class wxTextCtrl;

inline constexpr int kBrowseGameFolderId = 6008;
inline constexpr int kBrowseCdFolderId = 6009;
inline constexpr int kMaxGameFps = 340;

class GameDialog : public wxDialog {
 public:
  GameDialog(wxWindow* parent, const Config::Settings::Game& game);

  // The section as the controls hold it.
  Config::Settings::Game GetGame() const;

  wxSpinCtrl* fpsSpin = nullptr;
  wxCheckBox* skipIntroCheck = nullptr;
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

// Puts `panel`'s content into `dialog` at its initial size, or larger where the toolkit's
// controls need more room (a GTK spin control is wider than the sizes were laid out for).
void FitPanel(wxDialog* dialog, wxWindow* panel, wxSizer* content);

// Offers a folder picker starting at `start` (as given, relative or not) and, on OK, puts
// the chosen folder relative to the configurator's folder into `field`.
void BrowseFolderInto(wxWindow* parent, wxTextCtrl* field, const wxString& message,
                      const wxString& start);
