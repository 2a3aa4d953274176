/*
 * Builds the speed and game-folder dialogs, each on a panel that FitPanel fits into the dialog,
 * with stock-labelled OK and Cancel. GameDialog keeps a copy of its section so that a frame limit
 * left untouched goes back as read through ShownValues. GameFilesDialog keeps no copy: GetPaths
 * reads its two text fields directly, and each field's Browse button runs a folder picker that
 * writes the chosen folder relative to the configurator's folder.
 */
#include "configurator/game_dialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "configurator/dialog_parts.h"
#include "configurator/text.h"

namespace {

// A row of label, field filling the width and "Browse..." with the given identifier.
wxSizer* FolderRow(wxWindow* parent, const wxString& label, wxTextCtrl*& field, int browseId) {
  // The field alone has proportion 1, so it is the only part of the row that grows when the dialog
  // widens; the reference parameter hands the new field back to the caller's member.
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  field = new wxTextCtrl(parent, wxID_ANY);
  row->Add(field, 1, wxRIGHT, 6);
  row->Add(new wxButton(parent, browseId, "Browse..."), 0, wxALIGN_CENTER_VERTICAL);
  return row;
}

}  // namespace

GameDialog::GameDialog(wxWindow* parent, const Config::Settings::Game& game)
    : wxDialog(parent, wxID_ANY, "Speed Settings", wxDefaultPosition, wxSize(286, 194),
               kDialogStyle),
      game_(game) {
  auto* panel = new wxPanel(this);
  auto* column = new wxBoxSizer(wxVERTICAL);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(panel, wxID_ANY, "Game Frames per Second (24 default):"), 0,
           wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  // mend: a saved value outside the range shows clamped; left so, it goes back as read instead
  // of clamped.
  fpsSpin = new wxSpinCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                           0, kMaxGameFps, game.maxGameFps);
  fpsSpin->SetToolTip("Frames Per Second for game. Locks the frame rate. Set to 0 to unlock.");
  // Recorded right after creation, while the spin still holds the record's value, possibly clamped
  // to 0..340.
  shown_.Remember(fpsSpin);
  row->Add(fpsSpin);
  column->Add(row, 0, wxEXPAND | wxTOP | wxLEFT | wxRIGHT, 12);

  skipIntroCheck = new wxCheckBox(panel, wxID_ANY, "Skip Intro");
  skipIntroCheck->SetValue(game.skipIntro);
  skipIntroCheck->SetToolTip("Skip the intro sequence on startup.");
  column->Add(skipIntroCheck, 0, wxTOP | wxLEFT | wxRIGHT, 12);

  // The spacer takes any extra height so the buttons sit at the bottom when FitPanel keeps the
  // larger initial size.
  column->AddStretchSpacer();
  column->Add(OkCancelButtons(panel, false), 0, wxEXPAND | wxALL, 8);
  FitPanel(this, panel, column);
  Centre(wxBOTH);
}

Config::Settings::Game GameDialog::GetGame() const {
  // Designated initialisers set only these two members; any other member of the section takes its
  // default rather than the value read.
  return {.maxGameFps = shown_.ValueToWrite(fpsSpin, game_.maxGameFps),
          .skipIntro = skipIntroCheck->GetValue()};
}

GameFilesDialog::GameFilesDialog(wxWindow* parent, const Config::Settings::Paths& paths)
    : wxDialog(parent, wxID_ANY, "Select Game Files Folders", wxDefaultPosition, wxSize(430, 195),
               kDialogStyle) {
  auto* panel = new wxPanel(this);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(FolderRow(panel, "Game Folder:", gameFolderText, kBrowseGameFolderId), 0,
              wxEXPAND | wxTOP | wxLEFT | wxRIGHT, 12);
  column->Add(FolderRow(panel, "CD Folder:", cdFolderText, kBrowseCdFolderId), 0,
              wxEXPAND | wxTOP | wxLEFT | wxRIGHT, 12);
  column->AddStretchSpacer();
  column->Add(OkCancelButtons(panel, false), 0, wxEXPAND | wxALL, 8);
  FitPanel(this, panel, column);

  // ToControl converts the stored strings for the fields; GetPaths reverses this with FromControl.
  gameFolderText->SetValue(ToControl(paths.gameFolder));
  cdFolderText->SetValue(ToControl(paths.cdFolder));
  gameFolderText->SetToolTip("Path to the GLOAMRE Folder");
  cdFolderText->SetToolTip("Path to the Contents of the CD");

  // Button clicks propagate from the panel up to the dialog, where these bindings route them by
  // identifier.
  Bind(wxEVT_BUTTON, &GameFilesDialog::OnBrowseGameFolder, this, kBrowseGameFolderId);
  Bind(wxEVT_BUTTON, &GameFilesDialog::OnBrowseCdFolder, this, kBrowseCdFolderId);
  Centre(wxBOTH);
}

Config::Settings::Paths GameFilesDialog::GetPaths() const {
  return {.gameFolder = FromControl(gameFolderText->GetValue()),
          .cdFolder = FromControl(cdFolderText->GetValue())};
}

void GameFilesDialog::OnBrowseGameFolder(wxCommandEvent&) {
  // The picker starts at the field's current text, which may be relative or empty, passed on
  // unchanged.
  BrowseFolderInto(this, gameFolderText, "Select the Game file folder (usually GLOAMRE)",
                   gameFolderText->GetValue());
}

void GameFilesDialog::OnBrowseCdFolder(wxCommandEvent&) {
  BrowseFolderInto(this, cdFolderText, "Select CD files folder (usually CD_Files)",
                   cdFolderText->GetValue());
}
