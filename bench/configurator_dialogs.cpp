// Opening each dialog of the settings hub, timed in turns with the reference: the main frame's
// start (constructed on a config.json, shown, drawn, destroyed). A dialog is opened the same
// way: constructed on the active profile, shown non-modally so that the iteration can end,
// drawn and destroyed.
// Target: every dialog within twice the main frame's start (ratio <= 2). The Bare... rows hold
// only the toolkit's controls a dialog opens with: the floor under that dialog's ratio.
// Run on an X display: xvfb-run -a bench/bench_configurator_dialogs
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/init.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "bench/paired_ratio.h"
#include "bench/toolkit_window.h"
#include "configurator/display_dialog.h"
#include "configurator/game_dialogs.h"
#include "configurator/graphics_dialogs.h"
#include "configurator/main_frame.h"
#include "configurator/settings_dialog.h"
#include "configurator/sound_dialog.h"
#include "tests/support/config_file_builder.h"
#include "tests/support/png_writer.h"
#include "tests/support/temp_dir.h"

namespace {

// A configurator folder with its logo and a HOME whose config.json holds one full profile.
struct Install {
  Install() : home("HOME", dir.str().c_str()) {
    dir.Write("kvx_hd_logo.png", SolidPng(400, 120, 40, 60, 120));
    Config::Settings settings;
    settings.name = "Bench";
    settings.graphics.windowResWidth = 1000;  // a custom size, the longer path
    dir.Write("velkor/config.json", ConfigFileBuilder().Profile(settings).Text());
    config = std::make_unique<Config>(dir.str() + "/velkor/config.json");
    config->Load(config->path);
  }
  TempDir dir;
  ScopedEnv home;
  std::unique_ptr<Config> config;
};

Install& TheInstall() {
  static Install install;
  return install;
}

void StartMainFrame() {
  ShowAndDestroy(new MainFrame("Tarnmoor HD Configurator", TheInstall().dir.str()));
}

void Opening(benchmark::State& state, const std::function<wxDialog*()>& open) {
  ShowAndDestroy(open());  // the toolkit's first-use work is not the dialog's
  StartMainFrame();
  TimeAgainstReference(
      state, [&open] { ShowAndDestroy(open()); }, StartMainFrame);
}

Config::Settings Read() { return TheInstall().config->ReadSettings(); }

void BM_Settings(benchmark::State& state) {
  Opening(state, [] { return new SettingsDialog(nullptr, TheInstall().config.get()); });
}
void BM_Speed(benchmark::State& state) {
  Opening(state, [] { return new GameDialog(nullptr, Read().game); });
}
void BM_GameFiles(benchmark::State& state) {
  Opening(state, [] { return new GameFilesDialog(nullptr, Read().paths); });
}
void BM_Sound(benchmark::State& state) {
  Opening(state, [] { return new SoundDialog(nullptr, Read().sound); });
}
void BM_Display(benchmark::State& state) {
  Opening(state, [] { return new DisplayDialog(nullptr, Read().graphics); });
}
void BM_Graphics(benchmark::State& state) {
  Opening(state, [] { return new GraphicsDialog(nullptr, Read().graphics); });
}
void BM_Threading(benchmark::State& state) {
  Opening(state, [] { return new ThreadingDialog(nullptr, Read().graphics.threading); });
}
void BM_GraphicsFolders(benchmark::State& state) {
  Opening(state, [] { return new GraphicsFoldersDialog(nullptr, Read().graphics.gameDetail); });
}

// The toolkit's own cost for the controls a dialog opens with, alone in a bare dialog (no labels,
// groups, tips or layout of its own), against the same reference: the floor under that dialog's
// ratio. GTK spends about a millisecond building, showing and destroying a spin control or a
// drop-down list of eleven entries, and renders each ticked check box's mark from the theme's
// SVG again in every window it is shown in (an unticked box has no mark to render).
struct BareControls {
  int spins = 0;
  int lists = 0;  // of the display dialog's eleven resolutions
  int ticked = 0;
  int unticked = 0;
  int buttons = 0;
  int fields = 0;
};

wxDialog* BareDialog(const BareControls& controls) {
  auto* dialog = new wxDialog(nullptr, wxID_ANY, "Bare");
  auto* column = new wxBoxSizer(wxVERTICAL);
  for (int i = 0; i < controls.spins; ++i) {
    column->Add(new wxSpinCtrl(dialog, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                               wxSP_ARROW_KEYS, 1, 8, 2));
  }
  wxArrayString sizes;
  for (int i = 0; i < 11; ++i) {
    sizes.Add(wxString::Format("%d x %d", 640 + 128 * i, 480 + 72 * i));
  }
  for (int i = 0; i < controls.lists; ++i) {
    auto* list = new wxChoice(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, sizes);
    list->SetSelection(i);
    column->Add(list);
  }
  for (int i = 0; i < controls.ticked + controls.unticked; ++i) {
    auto* check = new wxCheckBox(dialog, wxID_ANY, "");
    check->SetValue(i < controls.ticked);
    column->Add(check);
  }
  for (int i = 0; i < controls.buttons; ++i) {
    column->Add(new wxButton(dialog, wxID_ANY, "Browse..."));
  }
  for (int i = 0; i < controls.fields; ++i) {
    column->Add(new wxTextCtrl(dialog, wxID_ANY, "music"));
  }
  dialog->SetSizerAndFit(column);
  return dialog;
}

// Each as the Bench profile opens it (defaults: aspect ratio kept, not windowed; sky,
// reflections and lighting on; speed fix on, alternative music and objectives off).
void BM_BareDisplayControls(benchmark::State& state) {
  Opening(state, [] {
    return BareDialog({.spins = 2, .lists = 2, .ticked = 1, .unticked = 1, .buttons = 2});
  });
}
void BM_BareGraphicsControls(benchmark::State& state) {
  Opening(state, [] { return BareDialog({.spins = 1, .ticked = 3, .buttons = 4}); });
}
void BM_BareSoundControls(benchmark::State& state) {
  Opening(state, [] {
    return BareDialog({.spins = 1, .ticked = 1, .unticked = 2, .buttons = 4, .fields = 2});
  });
}

BENCHMARK(BM_Settings)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Speed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameFiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sound)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Display)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Graphics)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Threading)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GraphicsFolders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareDisplayControls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareGraphicsControls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSoundControls)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("GDK_BACKEND", "x11", 1);
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "the configurator's windows need an X display\n");
    return 1;
  }
  wxTheApp->SetExitOnFrameDelete(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  wxEntryCleanup();
  return 0;
}
