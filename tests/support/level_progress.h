#pragma once
// A running level's frames as velkor's log at debug level tells them ("Level run at frame N",
// every kFramesPerProgressLine frames), for a test that waits on the level's own time rather
// than the wall clock, which a loaded machine stretches.
#include <functional>
#include <string>

#include "tests/support/child_process.h"

inline constexpr int kFramesPerProgressLine = 30;

class LevelProgress {
 public:
  // Reads the run's log until a line holds the text or the milliseconds ran out, handing every
  // line read to Note; whether the text came.
  using Reader = std::function<bool(const std::string& text, int timeoutMs)>;

  // Takes a line of the log.
  void Note(const std::string& line);
  // The frames the level has run, as far as the lines taken tell.
  int frames() const { return frames_; }
  // Reads until the level has run `frame` frames; false when `timeoutMs` ran out first.
  bool ReadUntilFrame(int frame, int timeoutMs, const Reader& read);
  // Reads until the level has run `count` frames more than it had on the call.
  bool RunFrames(int count, int timeoutMs, const Reader& read);

 private:
  int frames_ = 0;
};

// Reads `program`'s output, line by line onto `output` and into `progress`, until a line holds
// `text`; false when `timeoutMs` ran out first.
bool ReadLogUntil(ChildProcess& program, std::string& output, LevelProgress& progress,
                  const std::string& text, int timeoutMs);
