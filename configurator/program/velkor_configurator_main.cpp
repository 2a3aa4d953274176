// velkor-configurator: edits config.json and starts the game.
#include <wx/app.h>
#include <wx/log.h>

#include "configurator/configurator_app.h"

wxIMPLEMENT_APP_NO_MAIN(VelkorConfiguratorApp);

int main(int argc, char** argv) {
  wxDisableAsserts();
  wxLog::SetLogLevel(wxLOG_Info);
  return wxEntry(argc, argv);
}
