#pragma once
// The "sound" section: the music and speech track folders, the alternative music, the
// sound-speed fix, objectives shown for other languages and how many sounds play at once.
#include <wx/dialog.h>

#include "configurator/shown_values.h"
#include "settings/config.h"

class wxButton;
class wxCheckBox;
class wxSpinCtrl;
class wxTextCtrl;

inline constexpr int kMinSimultaneousSounds = 10;
inline constexpr int kMaxSimultaneousSounds = 128;

class SoundDialog : public wxDialog {
 public:
  SoundDialog(wxWindow* parent, const Config::Settings::Sound& sound);

  // The record given with the controls' values put in; a count left as shown goes back as
  // read.
  Config::Settings::Sound GetSound() const;

  wxTextCtrl* musicFolderText = nullptr;
  wxCheckBox* alternativeMusicCheck = nullptr;
  wxCheckBox* fixSpeedSoundCheck = nullptr;
  wxSpinCtrl* maxSoundsSpin = nullptr;
  wxTextCtrl* speechFolderText = nullptr;
  wxCheckBox* autoObjectivesCheck = nullptr;
  wxButton* musicBrowseButton = nullptr;
  wxButton* speechBrowseButton = nullptr;

 private:
  void OnBrowseMusic(wxCommandEvent& event);
  void OnBrowseSpeech(wxCommandEvent& event);

  wxWindow* panel_ = nullptr;
  // mend: kept so that the fields without a control (hqSound, oggMusic) go back as they came
  // instead of as their defaults
  Config::Settings::Sound sound_;
  ShownValues shown_;
};
