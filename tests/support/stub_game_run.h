#pragma once
// One expected run of the stand-in game program: points it at fresh files for its argument
// vector and its copy of the --custom_level file for the scope, and waits for them.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

class StubGameRun {
 public:
  StubGameRun()
      : env_("VELKOR_STUB_ARGV_FILE", file_.c_str()),
        levelEnv_("VELKOR_STUB_LEVEL_COPY", level_.c_str()) {}

  // The arguments the stub was started with (argv[0] first); empty when it did not run
  // within `timeoutMs`.
  std::vector<std::string> WaitForArguments(int timeoutMs = 10000) const {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
      if (std::filesystem::exists(file_)) {
        return Lines(ReadFileBytes(file_));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }
  // The bytes of the level file the stub was given with --custom_level, as it read them;
  // empty when it ran without one or has not run.
  std::string LevelItRead() const {
    return std::filesystem::exists(level_) ? ReadFileBytes(level_) : std::string();
  }
  // True when the stub ran within a short while (for tests that expect no start).
  bool Started(int waitMs = 300) const { return !WaitForArguments(waitMs).empty(); }

 private:
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }

  TempDir dir_;
  std::string file_ = (dir_.path() / "argv.txt").string();
  std::string level_ = (dir_.path() / "custom-level.kvx").string();
  ScopedEnv env_;
  ScopedEnv levelEnv_;
};
