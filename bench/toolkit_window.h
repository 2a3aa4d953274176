#pragma once
// Opening a configurator window in a benchmark as the program's main loop would.
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>

// Shows the window, lets the toolkit map and paint it, destroys it, then dispatches what the
// toolkit queued meanwhile, as the program's main loop does: left in the queue, the events of
// every window opened pile up over a run (some 12 kB a window) and each later window opens
// slower, the last rows of a run up to half again.
inline void ShowAndDestroy(wxTopLevelWindow* window) {
  static wxEventLoop* const loop = new wxEventLoop();
  window->Show();
  window->Update();
  wxTheApp->ProcessPendingEvents();
  window->Destroy();
  wxTheApp->ProcessIdle();  // the pending deletion
  loop->YieldFor(wxEVT_CATEGORY_ALL);
}
