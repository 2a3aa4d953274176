/*
 * These tests drive InitLogging, LogLevelFromName, MainLogger and Log() with a temporary folder as
 * the working directory, so log.txt and its rotated files land there and vanish with it. The
 * logging state is reset before and after each test, so MainLogger starts null and a level set by
 * one test never reaches the next. Sink 0 is the console: turning it off leaves the file alone,
 * and when the file cannot be opened the console is the only sink.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/shell/core/logging.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

class LoggingTest : public testing::Test {
 protected:
  void SetUp() override { logging_detail::ResetLoggingForTests(); }
  void TearDown() override { logging_detail::ResetLoggingForTests(); }
  TempDir dir_;
  // Declared after dir_, so the folder exists before the working directory changes and outlives
  // the change, since members are destroyed in reverse order.
  ScopedCwd cwd_{dir_.path()};
};

TEST_F(LoggingTest, LevelWords) {
  struct Case {
    const char* word;
    int level;
  };
  // The listed forms map to their levels, with "Critcal" and "Critical" both giving 5. Any other
  // word, including the empty one and "INFO", gives 2, so matching is on these exact spellings and
  // does not ignore case.
  for (const Case& c : {Case{"Trace", 0},
                        {"trace", 0},
                        {"Debug", 1},
                        {"debug", 1},
                        {"Info", 2},
                        {"info", 2},
                        {"Warn", 3},
                        {"warn", 3},
                        {"Warning", 3},
                        {"warning", 3},
                        {"Error", 4},
                        {"error", 4},
                        {"Critcal", 5},
                        {"critcal", 5},
                        {"Critical", 5},
                        {"critical", 5},
                        {"", 2},
                        {"INFO", 2},
                        {"verbose", 2}}) {
    EXPECT_EQ(LogLevelFromName(c.word), c.level) << c.word;
  }
}

TEST_F(LoggingTest, FileGetsInfoAtOnceWithItsPattern) {
  InitLogging(2);
  ASSERT_NE(MainLogger, nullptr);
  EXPECT_EQ(MainLogger->name(), "multi_sink");
  MainLogger->info("hello {}", 42);
  MainLogger->debug("not shown");
  // The file is read at once, with no flush by the test, so the info line itself must flush the
  // file.
  const std::string text = ReadFileBytes(dir_.path() / "log.txt");  // flushed on info
  EXPECT_NE(text.find("] [info    ] Logging Initialized with Level: Info\n"), std::string::npos);
  EXPECT_NE(text.find("] [info    ] hello 42\n"), std::string::npos);
  EXPECT_EQ(text.find("not shown"), std::string::npos);
  // "[%Y-%m-%d %H:%M:%S:%f %z]": microseconds after the seconds.
  EXPECT_EQ(text[0], '[');
  // Counting from the bracket at 0: the date takes 1 to 10, a space 11 and the time 12 to 19, so
  // the colon before the microseconds sits at 20. Six digits then fill 21 to 26, and 27 is the
  // space before the zone.
  EXPECT_EQ(text[20], ':');
  EXPECT_EQ(text.substr(27, 1), " ");
}

// A game that is killed keeps what it logged: lines below the flush level reach the file
// within the flush interval, without a flush of the program's own.
TEST_F(LoggingTest, LinesBelowTheFlushLevelReachTheFileWithinTheFlushInterval) {
  // Level 0 lets the trace line through. Neither line is at the flush level, so only the timed
  // flush can put them in the file.
  InitLogging(0);
  MainLogger->sinks()[0]->set_level(spdlog::level::off);  // the file alone
  MainLogger->debug("a debug line");
  MainLogger->trace("a trace line");
  std::string text;
  // Polls every 50 ms for up to 10 s, which is 200 reads, and stops once the trace line appears.
  for (int waited = 0; waited < 10000; waited += 50) {
    text = ReadFileBytes(dir_.path() / "log.txt");
    if (text.find("a trace line") != std::string::npos) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(text.find("] [debug   ] a debug line\n"), std::string::npos) << text;
  EXPECT_NE(text.find("] [trace   ] a trace line\n"), std::string::npos) << text;
}

TEST_F(LoggingTest, WarnLevelHidesTheInitialisationLine) {
  // At level 3 the Info initialisation line is filtered out, and the warn level is written as
  // "warning".
  InitLogging(3);
  MainLogger->warn("w");
  const std::string text = ReadFileBytes(dir_.path() / "log.txt");
  EXPECT_EQ(text.find("Logging Initialized"), std::string::npos);
  EXPECT_NE(text.find("[warning ] w"), std::string::npos);
}

TEST_F(LoggingTest, SecondInitWarnsAndKeepsTheFirstLevel) {
  InitLogging(3);
  spdlog::logger* first = MainLogger;
  ScopedLogCapture capture;
  // The second call, with level 0, must neither replace the logger nor lower its warn level.
  InitLogging(0);
  EXPECT_EQ(MainLogger, first);
  EXPECT_EQ(MainLogger->level(), spdlog::level::warn);
  EXPECT_TRUE(capture.sink().Contains("Logging already Initialized"));
}

TEST_F(LoggingTest, UnopenableLogFileFallsBackToTheConsole) {
  // With a folder at that path the file sink cannot open, so the console sink is left alone.
  std::filesystem::create_directory(dir_.path() / "log.txt");  // a folder where the file would go
  InitLogging(2);
  ASSERT_NE(MainLogger, nullptr);
  EXPECT_EQ(MainLogger->sinks().size(), 1u);
  EXPECT_NO_THROW(MainLogger->info("still logging"));
}

TEST_F(LoggingTest, RotatesAtFiveMebibytesKeepingThreeFiles) {
  InitLogging(2);
  MainLogger->sinks()[0]->set_level(spdlog::level::off);  // keep 22 MB off the console
  const std::string line(1000, 'r');
  // 22000 lines of about 1000 bytes make some 22 MB. That is more than the current file and three
  // rotated files of at most kMaxLogFileBytes can hold, so rotation must drop the oldest file
  // rather than make log.4.txt.
  for (int i = 0; i < 22000; ++i) {
    MainLogger->info("{}", line);  // ~22 MB: more than 4 files' worth
  }
  MainLogger->flush();
  namespace fs = std::filesystem;
  EXPECT_TRUE(fs::exists(dir_.path() / "log.1.txt"));
  EXPECT_TRUE(fs::exists(dir_.path() / "log.3.txt"));
  EXPECT_FALSE(fs::exists(dir_.path() / "log.4.txt"));
  for (const char* name : {"log.txt", "log.1.txt", "log.2.txt", "log.3.txt"}) {
    EXPECT_LE(fs::file_size(dir_.path() / name), logging_detail::kMaxLogFileBytes) << name;
  }
}

TEST_F(LoggingTest, LogBeforeInitNeverDereferencesNull) {
  ASSERT_EQ(MainLogger, nullptr);
  // Log() used before InitLogging must still give a usable logger.
  EXPECT_NO_THROW(Log().info("early"));
}

}  // namespace
