// A stand-in opener for the controls dialog, for the as-a-user test: it does what the
// settings window does with it, on the config.json named on its command line: reads the
// active profile's controls, shows the dialog and, after OK, writes the record back and
// saves the file. Cancel saves nothing.
#include <cstdio>
#include <exception>
#include <string>

#include <wx/app.h>
#include <wx/log.h>

#include "configurator/controls_dialog.h"

class ControlsEntryApp : public wxApp {
 public:
  bool OnInit() override {
    if (argc != 2) {
      std::fprintf(stderr, "usage: controls_entry CONFIG_JSON\n");
      return false;
    }
    path_ = argv[1].utf8_string();
    return true;
  }

  // The dialog's own modal loop is the only loop this program needs.
  int OnRun() override {
    Config config(path_);
    config.Load(path_);
    try {
      ControlsDialog dialog(nullptr, config.ReadSettings().controls);
      dialog.SetMinSize(wxSize(666, 950));
      if (dialog.ShowModal() != wxID_OK) {
        return 0;
      }
      config.WriteControls(dialog.GetControls());
      if (!config.Save(path_)) {
        std::fprintf(stderr, "%s\n", config.saveError.c_str());
        return 1;
      }
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s\n", error.what());
      return 1;
    }
    return 0;
  }

 private:
  std::string path_;
};

wxIMPLEMENT_APP_NO_MAIN(ControlsEntryApp);

int main(int argc, char** argv) {
  wxDisableAsserts();
  wxLog::SetLogLevel(wxLOG_Info);
  return wxEntry(argc, argv);
}
