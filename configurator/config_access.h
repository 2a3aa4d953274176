#pragma once
// How every window of the configurator reads and writes the one Config of the process: the
// active profile is read afresh for each dialog, and a confirmed dialog's section is written
// into the document and the whole file saved at once. Trouble is told in a message box; the
// document keeps what was written, so the next save carries it.
#include <functional>

#include <wx/gdicmn.h>
#include <wx/window.h>

#include "settings/config.h"

// The active profile's settings, or false after telling the user why they cannot be read.
bool ReadSettingsOrTell(Config& config, Config::Settings& settings);

// Runs `write` on the document and saves it to config.path; a document the writers cannot
// write into, or a failed save, is told.
void WriteAndSave(Config& config, const std::function<void(Config&)>& write);

// One section's round: reads the active profile, shows a `Dialog` built from its `section`
// with `minimum` as the minimum size and, only on OK, writes with `write` and saves.
template <typename Dialog, typename Section>
void EditSection(wxWindow* parent, Config& config, Section Config::Settings::*section,
                 const wxSize& minimum, const std::function<void(Config&, Dialog&)>& write) {
  Config::Settings settings;
  if (!ReadSettingsOrTell(config, settings)) {
    return;
  }
  Dialog dialog(parent, settings.*section);
  dialog.SetMinSize(minimum);
  if (dialog.ShowModal() != wxID_OK) {
    return;
  }
  WriteAndSave(config, [&dialog, &write](Config& target) { write(target, dialog); });
}
