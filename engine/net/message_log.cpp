#include "engine/net/message_log.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>

#include "engine/net/wire_format.h"
#include "engine/shell/core/program_clock.h"

std::atomic<bool> NetLogEnabled{false};

namespace {

constexpr std::size_t kMaxLogText = 40960;

struct LogFileState {
  std::mutex lock;
  std::string name = kDefaultNetworkLogName;
  std::set<std::string> namesWritten;  // names whose file this process has truncated
};

LogFileState& LogFile() {
  static LogFileState state;
  return state;
}

void WriteLine(const char* text) {
  LogFileState& state = LogFile();
  std::lock_guard<std::mutex> guard(state.lock);
  const bool first = state.namesWritten.insert(state.name).second;
  std::FILE* file = std::fopen(state.name.c_str(), first ? "w" : "a");
  if (!file) return;
  std::fprintf(file, "%ld|%s", static_cast<long>(ProgramMillis()), text);
  std::fclose(file);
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
  if (!NetLogEnabled.load(std::memory_order_relaxed)) return;
  va_list args;
  va_start(args, format);
  WriteFormatted(format, args);
  va_end(args);
}

void SetNetworkLogName(std::string name) {
  LogFileState& state = LogFile();
  std::lock_guard<std::mutex> guard(state.lock);
  state.name = std::move(name);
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
  if (count == 0) return {};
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

void LogNetMessage(const char* tag, std::string_view peerAddress, uint32_t peerPort, const UnpackedMessage& m) {
  if (!NetLogEnabled.load(std::memory_order_relaxed)) return;
  // HexPreview reads at most 16 bytes, so even a rejected message's length is safe here.
  const std::string preview = HexPreview(m.payload, m.payloadLength);
  const std::string address(peerAddress);
  NetworkLog("%s %s:%d  msg=%-30s size=%u name=[%.16s] call=[%.16s] idx=%d%s%s\n", tag, address.c_str(),
             static_cast<int>(peerPort), MessageTypeName(m.type), m.payloadLength, m.ncb.name, m.ncb.callname,
             m.commandIndex, preview.empty() ? "" : " ", preview.c_str());
}

void LogPackedNetMessage(const char* tag, std::string_view peerAddress, uint32_t peerPort, std::string_view message) {
  if (!NetLogEnabled.load(std::memory_order_relaxed)) return;
  auto unpacked = std::make_unique<UnpackedMessage>();
  Unpack(message, *unpacked);
  LogNetMessage(tag, peerAddress, peerPort, *unpacked);
}
