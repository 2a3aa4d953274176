#pragma once
// Captures what MainLogger writes (the message text only), for tests that check log lines.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/base_sink.h>

struct LoggedLine {
  spdlog::level::level_enum level;
  std::string text;
};

class LogCaptureSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> Lines();
  // Every line with its level, in order.
  std::vector<LoggedLine> LoggedLines();
  // The lines logged at `level` or above (warnings and errors, say).
  std::vector<std::string> LinesAtOrAbove(spdlog::level::level_enum level);
  bool Contains(const std::string& text);
  // Index of the first line equal to `text`, or -1.
  int IndexOf(const std::string& text);

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override {}

 private:
  std::vector<std::string> lines_;
  std::vector<spdlog::level::level_enum> levels_;
};

// Attaches a capture sink to MainLogger for the scope (MainLogger must exist).
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  LogCaptureSink& sink() { return *sink_; }

 private:
  std::shared_ptr<LogCaptureSink> sink_;
};
