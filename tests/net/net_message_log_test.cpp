// The network message log file: naming, truncation, stamps and exact line texts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/message_log.h"
#include "engine/net/wire_format.h"
#include "tests/support/temp_dir.h"

namespace {

class MessageLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetLogEnabled = true;
    SetNetworkLogName(kDefaultNetworkLogName);
  }
  void TearDown() override {
    NetLogEnabled = false;
    SetNetworkLogName(kDefaultNetworkLogName);
    FlushNetworkLog();
  }

  // The lines of a log file with their "%ld|" stamps checked and removed.
  std::vector<std::string> LinesOf(const std::string& name) {
    FlushNetworkLog();
    std::ifstream in(dir_.path() / name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      const std::size_t bar = line.find('|');
      const bool stamped =
          bar != std::string::npos && bar > 0 && line.find_first_not_of("0123456789") == bar;
      EXPECT_TRUE(stamped) << line;
      lines.push_back(stamped ? line.substr(bar + 1) : line);
    }
    return lines;
  }

  TempDir dir_;
  ScopedCwd cwd_{dir_.path()};
};

TEST_F(MessageLogTest, FirstLineOfEachNameTruncatesLaterLinesAppend) {
  dir_.Write(kDefaultNetworkLogName, "left over from the last run\n");
  dir_.Write("net_messages_log1_4000.txt", "left over too\n");
  NetworkLog("one %d\n", 1);
  NetworkLog("two %s\n", "2");
  EXPECT_EQ(LinesOf(kDefaultNetworkLogName), (std::vector<std::string>{"one 1", "two 2"}));

  // Naming the log after the port starts that file afresh too.
  NameNetworkLogAfterPort(4000);
  EXPECT_EQ(NetworkLogName(), "net_messages_log1_4000.txt");
  NetworkLog("three\n");
  EXPECT_EQ(LinesOf("net_messages_log1_4000.txt"), (std::vector<std::string>{"three"}));

  // Back to a name already written: append.
  SetNetworkLogName(kDefaultNetworkLogName);
  NetworkLog("four\n");
  EXPECT_EQ(LinesOf(kDefaultNetworkLogName), (std::vector<std::string>{"one 1", "two 2", "four"}));
}

TEST_F(MessageLogTest, TraceLinesNeedTheSwitch) {
  NetLogEnabled = false;
  NetTrace("hidden\n");
  NetLogEnabled = true;
  NetTrace("shown %ld\n", 5L);
  EXPECT_EQ(LinesOf(kDefaultNetworkLogName), (std::vector<std::string>{"shown 5"}));
}

TEST_F(MessageLogTest, MessageLinesHaveTheirExactText) {
  auto m = std::make_unique<UnpackedMessage>();
  std::memset(m.get(), 0, sizeof *m);
  m->type = MESS_DIRECT_SEND;
  m->commandIndex = 7;
  m->payloadLength = 3;
  std::memcpy(m->payload, "abc", 3);
  std::memcpy(m->ncb.name, "GLOA211        \0", 16);
  std::memcpy(m->ncb.callname, "GLOA210         ", 16);
  LogNetMessage(kDataRxTag, "127.0.0.2", 4000, *m);
  m->payloadLength = 0;
  m->type = MESS_DATA_HELLO;
  std::memcpy(m->ncb.name, "SIXTEEN_LETTERS!", 16);  // no NUL: printed as 16 bytes, not more
  LogPackedNetMessage(kCtrlTxTag, "server", 0,
                      PackMessage(MESS_DATA_HELLO, m->ncb, -1, 9, nullptr, 0));
  EXPECT_EQ(LinesOf(kDefaultNetworkLogName),
            (std::vector<std::string>{
                "DATA RX \xE2\x86\x90 127.0.0.2:4000  msg=MESS_DIRECT_SEND               size=3 "
                "name=[GLOA211        ] call=[GLOA210         ] idx=7 hex=[61 62 63 ] asc=[abc]",
                "CTRL TX \xE2\x86\x92 server:0  msg=MESS_UNKNOWN                   size=0 "
                "name=[SIXTEEN_LETTERS!] call=[GLOA210         ] idx=-1",
            }));
}

// A chatty peer cannot fill the disk: past 5 MiB the file moves aside, three old files are
// kept, and no line is split between two files.
TEST_F(MessageLogTest, ALongLogRotatesAtFiveMebibytesAndKeepsThreeOldFiles) {
  NameNetworkLogAfterPort(4000);
  dir_.Write("net_messages_log1_4000.4.txt", "not ours\n");
  const std::string filler(1000, 'c');
  const int kLines = static_cast<int>(4 * kNetworkLogFileBytes / filler.size()) + 700;
  for (int i = 0; i < kLines; ++i) {
    NetworkLog("%07d %s\n", i, filler.c_str());
    // This loop outruns any disk: waiting now and then keeps its lines within the queue's
    // bound, so that none is dropped.
    if (i % 1000 == 999) {
      FlushNetworkLog();
    }
  }
  EXPECT_EQ(NetworkLogName(), "net_messages_log1_4000.txt");

  // Oldest file first; every line whole, and the numbers run on from file to file.
  int next = -1;
  for (const char* name : {"net_messages_log1_4000.3.txt", "net_messages_log1_4000.2.txt",
                           "net_messages_log1_4000.1.txt", "net_messages_log1_4000.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_LE(std::filesystem::file_size(dir_.path() / name), kNetworkLogFileBytes);
    const std::vector<std::string> lines = LinesOf(name);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
      ASSERT_EQ(line.size(), 8 + filler.size()) << line.substr(0, 20);
      const int number = std::stoi(line.substr(0, 7));
      if (next >= 0) {
        ASSERT_EQ(number, next);
      }
      next = number + 1;
    }
  }
  EXPECT_EQ(next, kLines);
  EXPECT_EQ(ReadFileBytes(dir_.path() / "net_messages_log1_4000.4.txt"), "not ours\n");
}

// A disk that takes its time holds no caller up: while the writer is stuck every call
// returns, the lines past the queue's bound are dropped and counted, and once the disk
// answers the lines come out whole and in order, the count of the lost ones after them.
TEST_F(MessageLogTest, ASlowDiskHoldsNoCallerUpAndLinesPastTheBoundAreCounted) {
  std::promise<void> disk;
  const std::shared_future<void> answers = disk.get_future().share();
  // Shared with the hook: the writer may still hold a copy of it when the test has ended.
  struct Stuck {
    std::promise<void> told;
    std::atomic<bool> once{false};
  };
  const auto stuck = std::make_shared<Stuck>();
  const std::future<void> writerStuck = stuck->told.get_future();
  SetNetworkLogWriteHook([stuck, answers] {
    if (!stuck->once.exchange(true)) {
      stuck->told.set_value();
    }
    answers.wait();
  });
  struct Restore {
    ~Restore() { SetNetworkLogWriteHook(nullptr); }
  } restore;
  // The writer stuck on its first batch before the lines come: however many lines a fast
  // writer would have taken first, the queue now fills to its bound.
  NetworkLog("first\n");
  ASSERT_EQ(writerStuck.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const std::string filler(1000, 'x');
  const int kLines = static_cast<int>(kMaxQueuedNetworkLogBytes / filler.size()) + 100;
  std::promise<void> returned;
  std::future<void> allReturned = returned.get_future();
  std::thread caller([&] {
    for (int i = 0; i < kLines; ++i) {
      NetworkLog("%05d %s\n", i, filler.c_str());
    }
    returned.set_value();
  });
  EXPECT_EQ(allReturned.wait_for(std::chrono::seconds(60)), std::future_status::ready)
      << "a caller waited for the disk";
  disk.set_value();
  caller.join();
  FlushNetworkLog();
  NetworkLog("after\n");

  // More than a file's 5 MiB: the oldest lines moved to the first old file.
  std::vector<std::string> lines = LinesOf("net_messages_log1.1.txt");
  for (std::string& line : LinesOf(kDefaultNetworkLogName)) {
    lines.push_back(std::move(line));
  }
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "first");
  EXPECT_EQ(lines.back(), "after");
  const int kept = static_cast<int>(lines.size()) - 3;
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, kLines);
  for (int i = 0; i < kept; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%05d ", i);
    ASSERT_EQ(lines[static_cast<std::size_t>(i) + 1], number + filler);
  }
  EXPECT_EQ(lines[lines.size() - 2], "NetworkLog: " + std::to_string(kLines - kept) +
                                         " lines dropped while the disk was behind");
}

TEST_F(MessageLogTest, TwoThreadsWriteWholeLines) {
  constexpr int kLinesPerThread = 400;
  auto writer = [](char tag) {
    for (int i = 0; i < kLinesPerThread; ++i) {
      NetworkLog("%c%s%d\n", tag, std::string(60, tag).c_str(), i);
    }
  };
  std::thread a(writer, 'a');
  std::thread b(writer, 'b');
  a.join();
  b.join();
  const std::vector<std::string> lines = LinesOf(kDefaultNetworkLogName);
  ASSERT_EQ(lines.size(), 2u * kLinesPerThread);
  std::set<std::string> expected;
  for (char tag : {'a', 'b'}) {
    for (int i = 0; i < kLinesPerThread; ++i) {
      expected.insert(tag + std::string(60, tag) + std::to_string(i));
    }
  }
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected);
}

}  // namespace
