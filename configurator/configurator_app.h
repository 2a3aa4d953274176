#pragma once
// The configurator's application object: opens the main frame.
#include <wx/app.h>

class VelkorConfiguratorApp : public wxApp {
 public:
  bool OnInit() override;
};
