#pragma once
// A private X server for a test: Xvfb on a display it picks itself, its screen kept as an
// XWD file in a temporary folder (-fbdir), so a test reads back exactly what a real window
// showed. It repeats no key held down. The server ends with the object.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

class XvfbScreen {
 public:
  XvfbScreen(int width, int height);
  ~XvfbScreen();
  XvfbScreen(const XvfbScreen&) = delete;
  XvfbScreen& operator=(const XvfbScreen&) = delete;

  // False when the server did not come up (no Xvfb, no display number).
  bool ready() const { return !display_.empty(); }
  // ":<n>", for DISPLAY.
  const std::string& display() const { return display_; }
  // The screen's pixel at (x, y) as 0xRRGGBB, read from the frame-buffer file now.
  uint32_t Pixel(int x, int y) const;
  // The whole screen so, row by row; empty when the file cannot be read.
  std::vector<uint32_t> Pixels() const;
  // The rectangle of `width` x `height` pixels from (x, y) so, row by row: only its rows are
  // read, fast enough to follow a window frame by frame. Empty when the file cannot be read
  // or the rectangle leaves the screen.
  std::vector<uint32_t> Region(int x, int y, int width, int height) const;
  int width() const { return width_; }

 private:
  int width_;
  int height_;
  TempDir dir_;
  std::unique_ptr<ChildProcess> server_;
  std::string display_;
};
