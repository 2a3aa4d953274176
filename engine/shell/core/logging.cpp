#include "engine/shell/core/logging.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <vector>

#include <spdlog/details/periodic_worker.h>
#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

spdlog::logger* MainLogger = nullptr;

namespace {

// Owns the logger behind MainLogger; spdlog's registry is deliberately not used.
std::shared_ptr<spdlog::logger>& OwnedLogger() {
  static std::shared_ptr<spdlog::logger> logger;
  return logger;
}

// Lines below the flush level would otherwise wait in the sinks' buffers until the process
// ends normally: a game that is killed or crashes lost everything since the last info line.
std::unique_ptr<spdlog::details::periodic_worker>& PeriodicFlush() {
  static std::unique_ptr<spdlog::details::periodic_worker> worker;
  return worker;
}

// A fork taken while the worker flushes would leave the child with a sink's lock held by a
// thread it does not have; forks wait for the flush instead.
std::mutex& FlushLock() {
  static std::mutex lock;
  return lock;
}

// The worker flushes the sinks it is given, each under its own lock, never through the
// logger: the logger's list of sinks is not guarded, and tests add sinks to it. The file goes
// first, so that log.txt never lags behind what the terminal has shown.
void StartPeriodicFlush(std::vector<spdlog::sink_ptr> sinks) {
  std::reverse(sinks.begin(), sinks.end());
  // The lock is made before the worker's holder, so at exit it is destroyed after the worker
  // has been joined.
  static const bool forkGuarded = [] {
    FlushLock();
    return pthread_atfork([] { FlushLock().lock(); }, [] { FlushLock().unlock(); },
                          [] { FlushLock().unlock(); }) == 0;
  }();
  (void)forkGuarded;
  auto& worker = PeriodicFlush();
  worker = std::make_unique<spdlog::details::periodic_worker>(
      [sinks = std::move(sinks)] {
        const std::lock_guard<std::mutex> hold(FlushLock());
        for (const spdlog::sink_ptr& sink : sinks) {
          sink->flush();
        }
      },
      logging_detail::kFlushInterval);
}

constexpr std::array<const char*, 6> kLevelNames = {"Trace", "Debug", "Info",
                                                    "Warn",  "Err",   "Critical"};

spdlog::level::level_enum ToSpdLevel(int level) {
  if (level < 0 || level > 5) {
    level = 2;
  }
  return static_cast<spdlog::level::level_enum>(level);
}

std::shared_ptr<spdlog::sinks::sink> MakeConsoleSink(spdlog::level::level_enum level) {
  auto console = std::make_shared<spdlog::sinks::ansicolor_stdout_sink_mt>();
  console->set_level(level);
  console->set_pattern(logging_detail::kConsolePattern);
  return console;
}

}  // namespace

void InitLogging(int level, const char* fileName) {
  if (MainLogger) {
    MainLogger->warn("Logging already Initialized");
    return;
  }
  const auto spdLevel = ToSpdLevel(level);
  std::vector<spdlog::sink_ptr> sinks;
  std::string fileError;
  try {
    sinks.push_back(MakeConsoleSink(spdLevel));
    try {
      auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
          fileName, logging_detail::kMaxLogFileBytes, logging_detail::kRotatedLogFiles);
      file->set_level(spdLevel);
      file->set_pattern(logging_detail::kFilePattern);
      sinks.push_back(file);
    } catch (const spdlog::spdlog_ex& e) {
      // An unwritable folder must not leave the engine without a logger.
      fileError = e.what();
    }
    auto logger = std::make_shared<spdlog::logger>("multi_sink", sinks.begin(), sinks.end());
    logger->set_level(spdLevel);
    logger->flush_on(spdlog::level::info);
    OwnedLogger() = logger;
    MainLogger = logger.get();
    StartPeriodicFlush(sinks);
    if (!fileError.empty()) {
      MainLogger->warn("{} could not be opened ({}); logging to the console only", fileName,
                       fileError);
    }
    MainLogger->info("Logging Initialized with Level: {}", kLevelNames[static_cast<int>(spdLevel)]);
  } catch (const spdlog::spdlog_ex& e) {
    std::cout << "Log init failed: " << e.what() << std::endl;
  }
}

spdlog::logger& Log() {
  if (MainLogger) {
    return *MainLogger;
  }
  static std::shared_ptr<spdlog::logger> early = [] {
    auto logger = std::make_shared<spdlog::logger>("early", MakeConsoleSink(spdlog::level::info));
    logger->set_level(spdlog::level::info);
    return logger;
  }();
  return *early;
}

int LogLevelFromName(std::string_view word) {
  struct Entry {
    std::string_view name;
    int level;
  };
  // "Critcal" is the 1995 table's spelling; "Warning"/"Critical" are what the
  // configurator offers, so both are accepted.
  static constexpr Entry kWords[] = {
      {"Trace", 0},   {"trace", 0},   {"Debug", 1},    {"debug", 1},    {"Info", 2},  {"info", 2},
      {"Warn", 3},    {"warn", 3},    {"Warning", 3},  {"warning", 3},  {"Error", 4}, {"error", 4},
      {"Critcal", 5}, {"critcal", 5}, {"Critical", 5}, {"critical", 5},
  };
  for (const auto& e : kWords) {
    if (e.name == word) {
      return e.level;
    }
  }
  return 2;
}

namespace logging_detail {
void ResetLoggingForTests() {
  PeriodicFlush().reset();
  if (OwnedLogger()) {
    OwnedLogger()->flush();
  }
  MainLogger = nullptr;
  OwnedLogger().reset();
}
}  // namespace logging_detail
