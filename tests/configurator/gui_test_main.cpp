// The one wx application of a GUI test binary: starts the toolkit on the X display (Xvfb in
// CI), runs every test in this process, then shuts the toolkit down. A wx assertion fails
// the running test instead of opening a window.
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include "tests/configurator/x_display_wait.h"

namespace {

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE_AT(file.utf8_str(), line)
      << "wx assertion in " << func.utf8_str() << ": " << cond.utf8_str() << " " << msg.utf8_str();
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) {
    return RUN_ALL_TESTS();
  }
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("GDK_BACKEND", "x11", 1);
  wxApp::SetInstance(new wxApp());
  if (!WaitForXDisplay() || !wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "The GUI tests need an X display (DISPLAY=%s)\n",
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    return 1;
  }
  wxSetAssertHandler(FailOnAssert);
  wxTheApp->SetExitOnFrameDelete(false);
  const int result = RUN_ALL_TESTS();
  wxEntryCleanup();
  return result;
}
