#include "engine/net/message_log.h"

#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include "engine/net/wire_format.h"
#include "engine/shell/core/program_clock.h"

std::atomic<bool> NetLogEnabled{false};

namespace {

constexpr std::size_t kMaxLogText = 40960;

using LogSink = spdlog::sinks::rotating_file_sink_st;  // the writer's alone

class LogWriter;
LogWriter& Writer();

// One step for the writer thread, in the order the callers made them.
struct LogRecord {
  enum Kind { kLine, kOpen, kClose };
  Kind kind = kLine;
  std::string text;       // kLine: the stamped line; kOpen: the file's path
  bool truncate = false;  // kOpen: the first write of the process to that name
};

// mend: every line was opened, written and flushed on the caller's thread, so a slow disk
// stalled NetThread (and with it every connection) for as long as the disk took. Lines now
// go to a queue that one writer thread empties; a caller never waits for the disk, and
// while the queue holds kMaxQueuedNetworkLogBytes further lines are dropped and counted.
class LogWriter {
 public:
  void SetName(std::string name) {
    std::lock_guard<std::mutex> guard(lock_);
    name_ = std::move(name);
    opened_ = false;
    PushLocked({LogRecord::kClose, {}, false});
  }

  std::string Name() {
    std::lock_guard<std::mutex> guard(lock_);
    return name_;
  }

  void Line(std::string line) {
    std::lock_guard<std::mutex> guard(lock_);
    if (queuedBytes_ + line.size() > kMaxQueuedNetworkLogBytes) {
      ++dropped_;
      return;
    }
    if (!opened_) {
      // The file opens in the working folder of its first line, whenever the writer gets
      // there.
      std::error_code error;
      const std::filesystem::path path = std::filesystem::absolute(name_, error);
      const bool first = namesWritten_.insert(name_).second;
      PushLocked({LogRecord::kOpen, error ? name_ : path.string(), first});
      opened_ = true;
    }
    if (dropped_ > 0) {
      PushLocked({LogRecord::kLine,
                  Stamped("NetworkLog: " + std::to_string(dropped_) +
                          " lines dropped while the disk was behind\n"),
                  false});
      dropped_ = 0;
    }
    PushLocked({LogRecord::kLine, std::move(line), false});
  }

  void Flush() {
    std::unique_lock<std::mutex> guard(lock_);
    const uint64_t target = queued_;
    written_.wait(guard, [&] { return done_ >= target; });
  }

  // At exit: writes what is queued and ends the thread; later lines are written at once.
  void Stop() {
    std::unique_lock<std::mutex> guard(lock_);
    stopping_ = true;
    if (thread_.joinable()) {
      guard.unlock();
      wake_.notify_one();
      thread_.join();
      guard.lock();
    }
    stopped_ = true;
    // Lines queued after the writer's last look.
    for (; !queue_.empty(); queue_.pop_front()) {
      Write(queue_.front());
      ++done_;
    }
    queuedBytes_ = 0;
    FlushFile();
    written_.notify_all();
  }

  void SetWriteHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> guard(lock_);
    hook_ = std::move(hook);
  }

  static std::string Stamped(std::string_view text) {
    char stamp[24];
    std::snprintf(stamp, sizeof stamp, "%ld|", static_cast<long>(ProgramMillis()));
    return stamp + std::string(text);
  }

 private:
  void PushLocked(LogRecord record) {
    ++queued_;
    if (stopped_) {
      Write(record);  // no writer any more; the lock keeps callers apart
      ++done_;
      return;
    }
    queuedBytes_ += record.text.size();
    queue_.push_back(std::move(record));
    if (!thread_.joinable() && !stopping_) {
      thread_ = std::thread([this] { Run(); });
      std::atexit([] { Writer().Stop(); });
    }
    wake_.notify_one();
  }

  void Run() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
      wake_.wait(guard, [&] { return !queue_.empty() || stopping_; });
      if (queue_.empty()) {
        return;
      }
      std::deque<LogRecord> batch;
      batch.swap(queue_);
      queuedBytes_ = 0;
      const std::function<void()> hook = hook_;
      guard.unlock();
      if (hook) {
        hook();
      }
      for (const LogRecord& record : batch) {
        Write(record);
      }
      FlushFile();
      guard.lock();
      done_ += batch.size();
      written_.notify_all();
    }
  }

  // The writer thread's (or, once stopped, the callers' under the lock).
  void Write(const LogRecord& record) {
    switch (record.kind) {
      case LogRecord::kClose:
        file_.reset();
        path_.clear();
        return;
      case LogRecord::kOpen:
        path_ = record.text;
        Open(record.truncate);
        return;
      case LogRecord::kLine:
        if (!file_ && !path_.empty()) {
          Open(false);
        }
        if (!file_) {
          return;
        }
        try {
          file_->log(spdlog::details::log_msg("net", spdlog::level::info, record.text));
          if (stopped_) {
            file_->flush();
          }
        } catch (const spdlog::spdlog_ex&) {
          file_.reset();  // a failed write or rotation: the next line opens the file again
        }
        return;
    }
  }

  void FlushFile() {
    try {
      if (file_) {
        file_->flush();
      }
    } catch (const spdlog::spdlog_ex&) {
      file_.reset();
    }
  }

  void Open(bool truncate) {
    file_.reset();
    // A plain open first: it truncates where needed, and a folder that takes no file costs
    // one failed open per line, not the sink's retries with their waits.
    std::FILE* plain = std::fopen(path_.c_str(), truncate ? "w" : "a");
    if (!plain) {
      return;
    }
    std::fclose(plain);
    try {
      // mend: the file rotates (5 MiB, three old files) as the main log does; a file that
      // only grew let a chatty peer fill the disk.
      auto file = std::make_unique<LogSink>(path_, kNetworkLogFileBytes, kRotatedNetworkLogFiles);
      // The line is written as it stands: it carries its own stamp and line end.
      file->set_formatter(
          std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::local, ""));
      file_ = std::move(file);
    } catch (const spdlog::spdlog_ex&) {
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;     // the writer: records, or the stop
  std::condition_variable written_;  // Flush: a batch is written
  std::deque<LogRecord> queue_;
  std::size_t queuedBytes_ = 0;
  std::size_t dropped_ = 0;
  uint64_t queued_ = 0;  // records ever queued
  uint64_t done_ = 0;    // records ever written
  std::string name_ = kDefaultNetworkLogName;
  bool opened_ = false;                 // an open of name_ is queued
  std::set<std::string> namesWritten_;  // names whose file this process truncated
  std::function<void()> hook_;
  std::thread thread_;
  bool stopping_ = false;
  bool stopped_ = false;
  // The writer's.
  std::unique_ptr<LogSink> file_;
  std::string path_;
};

// Never destroyed: lines may come from other objects' destructors at exit, after the
// writer stopped (they are then written at once).
LogWriter& Writer() {
  static LogWriter* writer = new LogWriter;
  return *writer;
}

void WriteFormatted(const char* format, va_list args) {
  char text[kMaxLogText];
  std::vsnprintf(text, sizeof text, format, args);
  Writer().Line(LogWriter::Stamped(text));
}

}  // namespace

void NetworkLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormatted(format, args);
  va_end(args);
}

void NetTrace(const char* format, ...) {
  if (!NetLogEnabled.load(std::memory_order_relaxed)) {
    return;
  }
  va_list args;
  va_start(args, format);
  WriteFormatted(format, args);
  va_end(args);
}

void FlushNetworkLog() { Writer().Flush(); }

void SetNetworkLogWriteHook(std::function<void()> beforeEachWrite) {
  Writer().SetWriteHook(std::move(beforeEachWrite));
}

void SetNetworkLogName(std::string name) { Writer().SetName(std::move(name)); }

void NameNetworkLogAfterPort(int32_t dataPort) {
  SetNetworkLogName("net_messages_log1_" + std::to_string(dataPort) + ".txt");
}

std::string NetworkLogName() { return Writer().Name(); }

std::string HexPreview(const uint8_t* bytes, uint32_t count) {
  if (count == 0) {
    return {};
  }
  const uint32_t shown = count < 16 ? count : 16;
  std::string hex;
  std::string text;
  for (uint32_t i = 0; i < shown; ++i) {
    char cell[4];
    std::snprintf(cell, sizeof cell, "%02X ", bytes[i]);
    hex += cell;
    text += (bytes[i] >= 32 && bytes[i] <= 126) ? static_cast<char>(bytes[i]) : '.';
  }
  if (count > 16) {
    hex += "...";
    text += "...";
  }
  return "hex=[" + hex + "] asc=[" + text + "]";
}

void LogNetMessage(const char* tag, std::string_view peerAddress, uint32_t peerPort,
                   const UnpackedMessage& m) {
  if (!NetLogEnabled.load(std::memory_order_relaxed)) {
    return;
  }
  // HexPreview reads at most 16 bytes, so even a rejected message's length is safe here.
  const std::string preview = HexPreview(m.payload, m.payloadLength);
  const std::string address(peerAddress);
  NetworkLog("%s %s:%d  msg=%-30s size=%u name=[%.16s] call=[%.16s] idx=%d%s%s\n", tag,
             address.c_str(), static_cast<int>(peerPort), MessageTypeName(m.type), m.payloadLength,
             m.ncb.name, m.ncb.callname, m.commandIndex, preview.empty() ? "" : " ",
             preview.c_str());
}

void LogPackedNetMessage(const char* tag, std::string_view peerAddress, uint32_t peerPort,
                         std::string_view message) {
  if (!NetLogEnabled.load(std::memory_order_relaxed)) {
    return;
  }
  auto unpacked = std::make_unique<UnpackedMessage>();
  Unpack(message, *unpacked);
  LogNetMessage(tag, peerAddress, peerPort, *unpacked);
}
