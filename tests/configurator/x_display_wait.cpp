/*
 * Polls the default X display up to 40 times, 250 ms apart, returning true at the first connection
 * that opens (closed at once) and false if none does.
 */
#include "tests/configurator/x_display_wait.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

bool WaitForXDisplay() {
  for (int attempt = 0; attempt < 40; ++attempt) {
    if (Display* display = XOpenDisplay(nullptr)) {
      XCloseDisplay(display);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return false;
}
