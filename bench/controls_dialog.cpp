// Opening the controls dialog (shown and laid out; the keyboard page is built only when turned
// to) against opening the configurator's main frame, in turns in one run; the goal is a ratio of at
// most 2. Needs an X display (xvfb-run on a headless machine).
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/init.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>

#include <cstdlib>

#include "bench/paired_ratio.h"
#include "bench/toolkit_window.h"
#include "configurator/controls_dialog.h"
#include "configurator/main_frame.h"
#include "tests/support/png_writer.h"
#include "tests/support/temp_dir.h"

namespace {

bool StartToolkit() {
  static const bool started = [] {
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GDK_BACKEND", "x11", 1);
    wxApp::SetInstance(new wxApp());
    int argc = 1;
    char name[] = "bench_controls_dialog";
    char* argv[] = {name, nullptr};
    if (!wxEntryStart(argc, argv)) {
      return false;
    }
    wxTheApp->SetExitOnFrameDelete(false);
    return true;
  }();
  return started;
}

// The reference both rows are measured against: the configurator's main frame opened and closed.
void OpenMainFrame(const std::string& folder) {
  auto* frame = new MainFrame("Configurator", folder);
  frame->SetMinSize(wxSize(kFrameWidth, kFrameHeight));
  ShowAndDestroy(frame);
}

void BM_OpenControlsDialog(benchmark::State& state) {
  if (!StartToolkit()) {
    state.SkipWithError("no X display");
    return;
  }
  TempDir folder;
  folder.Write("kvx_hd_logo.png", SolidPng(400, 120, 40, 60, 120));
  ScopedEnv home("HOME", folder.str().c_str());
  Config::Settings::Controls controls;
  controls.gamePad.axisYawSensitivity = {{0, 8000, 0.1}, {8000, 32767, 1.0}};
  TimeAgainstReference(
      state,
      [&] {
        auto* dialog = new ControlsDialog(nullptr, controls);
        dialog->SetMinSize(wxSize(666, 950));
        ShowAndDestroy(dialog);
      },
      [&] { OpenMainFrame(folder.str()); });
}
BENCHMARK(BM_OpenControlsDialog)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The toolkit's own cost for the spin controls the dialog opens with (26 whole-number ones on
// the joystick page, two real-number ones on the mouse page) in a bare dialog, against the
// same reference: the floor under the dialog's ratio while those controls are built at once.
void BM_OpenBareDialogWithTheSpins(benchmark::State& state) {
  if (!StartToolkit()) {
    state.SkipWithError("no X display");
    return;
  }
  TempDir folder;
  folder.Write("kvx_hd_logo.png", SolidPng(400, 120, 40, 60, 120));
  ScopedEnv home("HOME", folder.str().c_str());
  TimeAgainstReference(
      state,
      [] {
        auto* dialog = new wxDialog(nullptr, wxID_ANY, "Spins");
        auto* column = new wxBoxSizer(wxVERTICAL);
        for (int i = 0; i < 26; ++i) {
          column->Add(new wxSpinCtrl(dialog, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                     wxSP_ARROW_KEYS, 0, 128, 1));
        }
        for (int i = 0; i < 2; ++i) {
          column->Add(new wxSpinCtrlDouble(dialog, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                           wxSP_ARROW_KEYS, 0.1, 5.0, 1.0, 0.1));
        }
        dialog->SetSizerAndFit(column);
        ShowAndDestroy(dialog);
      },
      [&] { OpenMainFrame(folder.str()); });
}
BENCHMARK(BM_OpenBareDialogWithTheSpins)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
