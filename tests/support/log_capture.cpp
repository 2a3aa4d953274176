/*
 * Records each MainLogger message as payload text and level in two parallel vectors, which the
 * query methods read under the sink's mutex. ScopedLogCapture adds a trace-level sink to Log()'s
 * sink list on construction and removes that same pointer on destruction.
 */
#include "tests/support/log_capture.h"

#include <algorithm>

#include "engine/shell/core/logging.h"

// base_sink calls this with its mutex already held, so no lock is taken here. lines_ and levels_
// grow together and stay index-aligned.
void LogCaptureSink::sink_it_(const spdlog::details::log_msg& msg) {
  lines_.emplace_back(msg.payload.data(), msg.payload.size());
  levels_.push_back(msg.level);
}

std::vector<std::string> LogCaptureSink::LinesAtOrAbove(spdlog::level::level_enum level) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> found;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (levels_[i] >= level) {
      found.push_back(lines_[i]);
    }
  }
  return found;
}

std::vector<std::string> LogCaptureSink::Lines() {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<LoggedLine> LogCaptureSink::LoggedLines() {
  std::lock_guard lock(mutex_);
  std::vector<LoggedLine> lines;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    lines.push_back({levels_[i], lines_[i]});
  }
  return lines;
}

bool LogCaptureSink::Contains(const std::string& text) { return IndexOf(text) >= 0; }

// Matches whole lines exactly, so a line that only contains `text` is not found.
int LogCaptureSink::IndexOf(const std::string& text) {
  std::lock_guard lock(mutex_);
  auto it = std::find(lines_.begin(), lines_.end(), text);
  return it == lines_.end() ? -1 : static_cast<int>(it - lines_.begin());
}

ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<LogCaptureSink>()) {
  sink_->set_level(spdlog::level::trace);
  Log().sinks().push_back(sink_);
}

ScopedLogCapture::~ScopedLogCapture() {
  auto& sinks = Log().sinks();
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
}
