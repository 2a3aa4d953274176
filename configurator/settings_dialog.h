#pragma once
// The settings hub: one button per section of the active profile. Each opens that section's
// dialog on the document as it stands now and, when the dialog is confirmed, writes the
// section and saves config.json at once; the hub keeps nothing of its own.
#include <wx/dialog.h>

#include "settings/config.h"

inline constexpr int kSpeedButtonId = 6100;
inline constexpr int kControlsButtonId = 6101;
inline constexpr int kSoundButtonId = 6102;
inline constexpr int kDisplayButtonId = 6103;
inline constexpr int kGraphicsButtonId = 6104;

class SettingsDialog : public wxDialog {
 public:
  // `config` is the main frame's, which outlives the dialog.
  SettingsDialog(wxWindow* parent, Config* config);

 private:
  void OnSpeed(wxCommandEvent& event);
  void OnControls(wxCommandEvent& event);
  void OnSound(wxCommandEvent& event);
  void OnDisplay(wxCommandEvent& event);
  void OnGraphics(wxCommandEvent& event);

  Config* config_;
};
