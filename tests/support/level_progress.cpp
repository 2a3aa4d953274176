/*
 * Tracks a level's frame count from its debug log. Note takes the number after each "Level run at
 * frame " marker and keeps the highest seen. ReadUntilFrame keeps calling the caller's Reader
 * until that count reaches a target or a deadline passes. ReadLogUntil is a reader over a
 * ChildProcess that feeds every line to Note.
 */
#include "tests/support/level_progress.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "engine/shell/core/program_clock.h"

namespace {

constexpr const char* kProgressLine = "Level run at frame ";

}  // namespace

void LevelProgress::Note(const std::string& line) {
  const std::size_t at = line.find(kProgressLine);
  if (at != std::string::npos) {
    // atoi reads the digits after the marker and stops at the first non-digit; max keeps the count
    // from going back.
    frames_ = std::max(frames_, std::atoi(line.c_str() + at + std::strlen(kProgressLine)));
  }
}

bool LevelProgress::ReadUntilFrame(int frame, int timeoutMs, const Reader& read) {
  // A negative timeout counts as 0, so the loop does not run and only the current count decides.
  const uint64_t end = ProgramMillis() + static_cast<uint64_t>(std::max(timeoutMs, 0));
  for (uint64_t now = ProgramMillis(); frames_ < frame && now < end; now = ProgramMillis()) {
    // Each read is given only the milliseconds left before the shared deadline.
    read(kProgressLine, static_cast<int>(end - now));
  }
  return frames_ >= frame;
}

// With frames_ at 90 and count 60, the target is 90 + 30 + 60 = 180.
bool LevelProgress::RunFrames(int count, int timeoutMs, const Reader& read) {
  read("\x01none", 100);  // the lines written before the call
  // The level may be up to a line's frames past the last line read.
  return ReadUntilFrame(frames_ + kFramesPerProgressLine + count, timeoutMs, read);
}

bool ReadLogUntil(ChildProcess& program, std::string& output, LevelProgress& progress,
                  const std::string& text, int timeoutMs) {
  const uint64_t end = ProgramMillis() + static_cast<uint64_t>(std::max(timeoutMs, 0));
  // Reads poll in 50 ms steps, so the loop can run up to one read past the deadline.
  while (ProgramMillis() < end) {
    if (const std::optional<std::string> line = program.ReadLine(50)) {
      output += *line + "\n";
      progress.Note(*line);
      if (line->find(text) != std::string::npos) {
        return true;
      }
    }
  }
  return false;
}
