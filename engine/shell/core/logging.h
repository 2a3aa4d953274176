#pragma once
// The engine's one logger ("multi_sink": colour console + a rotating file, "log.txt" in the game
// and the harness, "log-editor.txt" in the level editor). Lines of info level and above are
// flushed at once, the others at least once a second.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

#include <spdlog/logger.h>

// The process-wide logger; null until InitLogging ran, never replaced afterwards.
extern spdlog::logger* MainLogger;

// Creates MainLogger once with the given level (0 trace .. 5 critical), its rotating file
// `fileName` in the working folder. When the file cannot be opened the logger is built with
// the console sink alone and a warning says so, so MainLogger is never left null.
void InitLogging(int level, const char* fileName = "log.txt");

// The logger every module logs through: MainLogger once it exists, before that a
// console-only logger, so that code run before InitLogging (or in a test that never calls
// it) cannot dereference null.
spdlog::logger& Log();

// Maps a --log_level word to a level number; unknown words give 2 (info).
int LogLevelFromName(std::string_view word);

namespace logging_detail {
// The pattern of each sink; public for the tests that check a line's shape.
inline constexpr const char* kConsolePattern = "[%Y-%m-%d %H:%M:%S %z] [%^%-8l%$] %v";
inline constexpr const char* kFilePattern = "[%Y-%m-%d %H:%M:%S:%f %z] [%^%-8l%$] %v";
inline constexpr std::size_t kMaxLogFileBytes = 5242880;
inline constexpr std::size_t kRotatedLogFiles = 3;
// How long a line below the flush level may wait in the sinks' buffers.
inline constexpr std::chrono::seconds kFlushInterval{1};
// Drops MainLogger so a test can build it again (the game never does this).
void ResetLoggingForTests();
}  // namespace logging_detail
