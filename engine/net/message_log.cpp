#include "engine/net/message_log.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>

#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include "engine/net/wire_format.h"
#include "engine/shell/core/program_clock.h"

std::atomic<bool> NetLogEnabled{false};

namespace {

constexpr std::size_t kMaxLogText = 40960;

using LogSink = spdlog::sinks::rotating_file_sink_st;  // the log mutex guards it

struct LogFileState {
  std::mutex lock;
  std::string name = kDefaultNetworkLogName;
  std::set<std::string> namesWritten;  // names whose file this process has truncated
  std::unique_ptr<LogSink> file;       // open on name, or none yet
};

LogFileState& LogFile() {
  static LogFileState state;
  return state;
}

// Opens state.name, truncated on the first write of the process to that name and
// appended to afterwards. Leaves state.file empty when the file cannot be opened.
void OpenLogFile(LogFileState& state) {
  const bool first = state.namesWritten.insert(state.name).second;
  // A plain open first: it truncates where needed, and a folder that takes no file costs
  // one failed open per line, not the sink's retries with their waits.
  std::FILE* plain = std::fopen(state.name.c_str(), first ? "w" : "a");
  if (!plain) {
    return;
  }
  std::fclose(plain);
  try {
    // mend: the file rotates (5 MiB, three old files) as the main log does; a file that only
    // grew let a chatty peer fill the disk.
    auto file =
        std::make_unique<LogSink>(state.name, kNetworkLogFileBytes, kRotatedNetworkLogFiles);
    // The line is written as it stands: it carries its own stamp and line end.
    file->set_formatter(
        std::make_unique<spdlog::pattern_formatter>("%v", spdlog::pattern_time_type::local, ""));
    state.file = std::move(file);
  } catch (const spdlog::spdlog_ex&) {
  }
}

void WriteLine(const char* text) {
  LogFileState& state = LogFile();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.file) {
    OpenLogFile(state);
  }
  if (!state.file) {
    return;
  }
  char stamp[24];
  std::snprintf(stamp, sizeof stamp, "%ld|", static_cast<long>(ProgramMillis()));
  const std::string line = stamp + std::string(text);
  try {
    state.file->log(spdlog::details::log_msg("net", spdlog::level::info, line));
    state.file->flush();
  } catch (const spdlog::spdlog_ex&) {
    state.file.reset();  // a failed write or rotation: the next line opens the file again
  }
}

void WriteFormatted(const char* format, va_list args) {
  char text[kMaxLogText];
  std::vsnprintf(text, sizeof text, format, args);
  WriteLine(text);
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

void SetNetworkLogName(std::string name) {
  LogFileState& state = LogFile();
  std::lock_guard<std::mutex> guard(state.lock);
  state.name = std::move(name);
  state.file.reset();
}

void NameNetworkLogAfterPort(int32_t dataPort) {
  SetNetworkLogName("net_messages_log1_" + std::to_string(dataPort) + ".txt");
}

std::string NetworkLogName() {
  LogFileState& state = LogFile();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.name;
}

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
