#include "configurator/configurator_app.h"

#include "configurator/game_launch.h"
#include "configurator/main_frame.h"

bool VelkorConfiguratorApp::OnInit() {
  // No command-line handling of its own: the program takes no arguments.
  auto* frame = new MainFrame("Tarnmoor HD Configurator", ExecutableFolder());
  frame->SetMinSize(wxSize(kFrameWidth, kFrameHeight));
  frame->Show();
  return true;
}
