/*
 * Builds the sound section editor: a column of folder rows, check boxes and a spin control, each
 * filled from the Sound record given to the constructor. GetSound starts from a copy of that
 * record and overwrites only the fields that have controls. The sound count goes through
 * ShownValues, so a value the spin could not show comes back unchanged. The two Browse buttons
 * open folder pickers that fill their text fields.
 */
#include "configurator/sound_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "configurator/dialog_parts.h"
#include "configurator/game_launch.h"
#include "configurator/text.h"

namespace {

// A check box with its starting value and tooltip already set, so each option in the column takes
// one call.
wxCheckBox* Check(wxWindow* parent, const char* label, bool value, const char* tip) {
  auto* check = new wxCheckBox(parent, wxID_ANY, label);
  check->SetValue(value);
  check->SetToolTip(tip);
  return check;
}

// One labelled row in which the text field stretches with the dialog while the label and button
// keep their size. The new field and button are returned through the reference parameters so the
// constructor can keep them in members and bind the button.
wxSizer* FolderRow(wxWindow* parent, const char* label, const std::string& folder, const char* tip,
                   wxTextCtrl*& field, wxButton*& browse) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  field = new wxTextCtrl(parent, wxID_ANY, ToControl(folder));
  field->SetToolTip(tip);
  row->Add(field, 1, wxRIGHT, 4);
  browse = new wxButton(parent, wxID_ANY, "Browse...");
  row->Add(browse, 0, wxALIGN_CENTER_VERTICAL);
  return row;
}

}  // namespace

SoundDialog::SoundDialog(wxWindow* parent, const Config::Settings::Sound& sound)
    : wxDialog(parent, wxID_ANY, "Sound Settings", wxDefaultPosition, wxSize(404, 332),
               kDialogStyle),
      sound_(sound) {
  auto* panel = new wxPanel(this);
  // Kept for the Browse handlers, which pass it to BrowseFolderInto.
  panel_ = panel;
  auto* column = new wxBoxSizer(wxVERTICAL);
  const int item = wxEXPAND | wxTOP | wxLEFT | wxRIGHT;  // every item, 12 pixels off
  column->Add(FolderRow(panel, "Music Tracks Folder:", sound.oggFolder,
                        "Relative Path to the music tracks. Required for music to play.",
                        musicFolderText, musicBrowseButton),
              0, item, 12);
  alternativeMusicCheck = Check(panel, "Use Alternative Music Tracks", sound.oggMusicAlternative,
                                "Use alternative music tracks.");
  column->Add(alternativeMusicCheck, 0, item, 12);
  fixSpeedSoundCheck = Check(panel, "Fix Speed Sound", sound.fixSpeedSound,
                             "Set to true when sounds play double speed.");
  column->Add(fixSpeedSoundCheck, 0, item, 12);

  auto* soundsRow = new wxBoxSizer(wxHORIZONTAL);
  soundsRow->Add(new wxStaticText(panel, wxID_ANY, "Max Simultaneous Sounds:"), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  // mend: a saved count outside the range shows clamped; left so, it goes back as read instead
  // of clamped.
  maxSoundsSpin =
      new wxSpinCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                     kMinSimultaneousSounds, kMaxSimultaneousSounds, sound.maxSimultaniousSounds);
  maxSoundsSpin->SetToolTip("Original game was 10. Increasing beyond 20 might impact performance.");
  // Remember runs after the spin has its value, so it notes what the spin shows. A saved count of
  // 5 shows as kMinSimultaneousSounds, 10, and while the spin still reads 10 at OK, GetSound
  // writes 5 back.
  shown_.Remember(maxSoundsSpin);
  soundsRow->Add(maxSoundsSpin);
  column->Add(soundsRow, 0, item, 12);

  column->Add(FolderRow(panel, "Speech Track Folder:", sound.speechFolder,
                        "Relative Path to the speech tracks. Required for in game briefings to "
                        "play.",
                        speechFolderText, speechBrowseButton),
              0, item, 12);
  autoObjectivesCheck = Check(
      panel, "Auto Show Objectives for Foreign Languages",
      sound.autoShowObjectivesForForeignLanguages,
      "Auto display objective and mission text when a different language to english is used.");
  column->Add(autoObjectivesCheck, 0, item, 12);

  column->AddStretchSpacer();
  column->Add(OkCancelButtons(panel, false), 0, wxEXPAND | wxALL, 8);
  FitPanel(this, panel, column);

  // Bound on the buttons themselves rather than on the dialog, because both were made with
  // wxID_ANY and could not be told apart by id.
  musicBrowseButton->Bind(wxEVT_BUTTON, &SoundDialog::OnBrowseMusic, this);
  speechBrowseButton->Bind(wxEVT_BUTTON, &SoundDialog::OnBrowseSpeech, this);
  Centre(wxBOTH);
}

Config::Settings::Sound SoundDialog::GetSound() const {
  Config::Settings::Sound sound = sound_;
  sound.oggFolder = FromControl(musicFolderText->GetValue());
  sound.oggMusicAlternative = alternativeMusicCheck->GetValue();
  sound.fixSpeedSound = fixSpeedSoundCheck->GetValue();
  // Passing the count as read is what lets an untouched out-of-range value return unchanged.
  // Moving the spin to 11 writes 11.
  sound.maxSimultaniousSounds = shown_.ValueToWrite(maxSoundsSpin, sound_.maxSimultaniousSounds);
  sound.speechFolder = FromControl(speechFolderText->GetValue());
  sound.autoShowObjectivesForForeignLanguages = autoObjectivesCheck->GetValue();
  return sound;
}

// These pickers start from the field made absolute against the configurator's folder, so an
// empty field starts there and a relative one in that subfolder.
void SoundDialog::OnBrowseMusic(wxCommandEvent&) {
  // The field's text goes through FromControl before MakePathAbsolute and back through ToControl,
  // so folder names outside ASCII cross as UTF-8 both ways.
  BrowseFolderInto(
      panel_, musicFolderText, "Select Music Track Folder",
      ToControl(MakePathAbsolute(FromControl(musicFolderText->GetValue()), ExecutableFolder())));
}

void SoundDialog::OnBrowseSpeech(wxCommandEvent&) {
  BrowseFolderInto(
      panel_, speechFolderText, "Select Speech Track Folder",
      ToControl(MakePathAbsolute(FromControl(speechFolderText->GetValue()), ExecutableFolder())));
}
