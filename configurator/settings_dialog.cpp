/*
 * Builds a hub dialog with five buttons, each opening one section's editor through EditSection.
 * Each call passes the shared Config, a pointer to the section's member inside Config::Settings,
 * the child dialog's size, and a lambda that takes the confirmed dialog's record and writes it
 * back through the matching Config writer. The hub holds only the Config pointer and dereferences
 * it at the moment a button is pressed.
 */
#include "configurator/settings_dialog.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "configurator/config_access.h"
#include "configurator/controls_dialog.h"
#include "configurator/dialog_parts.h"
#include "configurator/display_dialog.h"
#include "configurator/game_dialogs.h"
#include "configurator/graphics_dialogs.h"
#include "configurator/sound_dialog.h"
#include "configurator/text.h"

namespace {

constexpr int kColumnWidth = 300;

}  // namespace

SettingsDialog::SettingsDialog(wxWindow* parent, Config* config)
    : wxDialog(parent, wxID_ANY, "Settings", wxDefaultPosition, wxSize(300, 290), kDialogStyle),
      config_(config) {
  auto* panel = new wxPanel(this);
  // Each id here must match one of the Bind calls below, or its button reaches no handler.
  const std::pair<int, const char*> buttons[] = {{kSpeedButtonId, "Speed"},
                                                 {kControlsButtonId, "Controls"},
                                                 {kSoundButtonId, "Sound"},
                                                 {kDisplayButtonId, "Display"},
                                                 {kGraphicsButtonId, "Graphics"}};
  FitPanel(this, panel, CentredButtonColumn(panel, buttons, kColumnWidth));

  Bind(wxEVT_BUTTON, &SettingsDialog::OnSpeed, this, kSpeedButtonId);
  Bind(wxEVT_BUTTON, &SettingsDialog::OnControls, this, kControlsButtonId);
  Bind(wxEVT_BUTTON, &SettingsDialog::OnSound, this, kSoundButtonId);
  Bind(wxEVT_BUTTON, &SettingsDialog::OnDisplay, this, kDisplayButtonId);
  Bind(wxEVT_BUTTON, &SettingsDialog::OnGraphics, this, kGraphicsButtonId);
  Centre(wxBOTH);
}

void SettingsDialog::OnSpeed(wxCommandEvent&) {
  EditSection<GameDialog>(
      this, *config_, &Config::Settings::game, wxSize(286, 194),
      [](Config& config, GameDialog& dialog) { config.WriteGame(dialog.GetGame()); });
}

void SettingsDialog::OnControls(wxCommandEvent&) {
  EditSection<ControlsDialog>(
      this, *config_, &Config::Settings::controls, wxSize(666, 950),
      [](Config& config, ControlsDialog& dialog) { config.WriteControls(dialog.GetControls()); });
}

void SettingsDialog::OnSound(wxCommandEvent&) {
  EditSection<SoundDialog>(
      this, *config_, &Config::Settings::sound, wxSize(404, 332),
      [](Config& config, SoundDialog& dialog) { config.WriteSound(dialog.GetSound()); });
}

// Display and Graphics edit the same graphics record and both write it back with WriteGraphics.
// Each is handed the record as Config holds it when its button is pressed.
void SettingsDialog::OnDisplay(wxCommandEvent&) {
  EditSection<DisplayDialog>(
      this, *config_, &Config::Settings::graphics, wxSize(270, 300),
      [](Config& config, DisplayDialog& dialog) { config.WriteGraphics(dialog.GetGraphics()); });
}

void SettingsDialog::OnGraphics(wxCommandEvent&) {
  EditSection<GraphicsDialog>(
      this, *config_, &Config::Settings::graphics, wxSize(210, 310),
      [](Config& config, GraphicsDialog& dialog) { config.WriteGraphics(dialog.GetGraphics()); });
}
