#pragma once
// The network message log: one text file per process in the working directory. Callers
// only queue their lines; one writer thread writes them in order and hands each batch to
// the system, so no caller (NetThread above all) ever waits for the disk. It rotates as
// the main log does, so a chatty peer cannot fill the disk: a line that would take the file
// past 5 MiB first moves it to "<name>.1.txt" (and .1 to .2, .2 to .3; the oldest goes).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct UnpackedMessage;

// The transport's diagnostics are written only while this is on (--network_debug).
extern std::atomic<bool> NetLogEnabled;

// One printf-style line (the format carries its own "\n"), stamped "%ld|" with the
// milliseconds since program start. The first line written to a file name truncates the
// file; later lines append. Texts are cut at 40,960 bytes.
void NetworkLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// NetworkLog, but only while NetLogEnabled is on: the transport's diagnostic lines.
void NetTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

inline constexpr std::size_t kNetworkLogFileBytes = 5 * 1024 * 1024;
inline constexpr std::size_t kRotatedNetworkLogFiles = 3;
// Lines waiting for the writer; past this a line is dropped, and the next one that fits
// is preceded by "NetworkLog: <n> lines dropped while the disk was behind".
inline constexpr std::size_t kMaxQueuedNetworkLogBytes = 8 * 1024 * 1024;

// Waits until every line queued before the call is in the system's hands (readers of the
// file, and the end of the network; the process's exit does it too).
void FlushNetworkLog();
// Runs on the writer thread before it writes each batch of lines (tests play a slow disk
// with it); none: back to plain writing.
void SetNetworkLogWriteHook(std::function<void()> beforeEachWrite);

// "net_messages_log1_<port>.txt". The first-write flag is kept per file name, so a new
// name starts its file afresh even after lines went to the default name. Naming the log
// (even by the name it has) lets go of the open file; the next line opens it by name in
// the working folder of that moment.
void NameNetworkLogAfterPort(int32_t dataPort);
void SetNetworkLogName(std::string name);
std::string NetworkLogName();
inline constexpr const char* kDefaultNetworkLogName = "net_messages_log1.txt";

// The payload preview of log lines: hex=[61 62 63 ] asc=[abc], the first 16 bytes, with
// "..." in both parts when there are more; empty for count 0.
std::string HexPreview(const uint8_t* bytes, uint32_t count);

// One line describing a message (when NetLogEnabled is on); tag is one of the direction
// tags below.
void LogNetMessage(const char* tag, std::string_view peerAddress, uint32_t peerPort,
                   const UnpackedMessage& m);
// The same for a message still in its wire form (unpacked only when the log is on).
void LogPackedNetMessage(const char* tag, std::string_view peerAddress, uint32_t peerPort,
                         std::string_view message);
inline constexpr const char* kCtrlTxTag = "CTRL TX \xE2\x86\x92";
inline constexpr const char* kCtrlRxTag = "CTRL RX \xE2\x86\x90";
inline constexpr const char* kDataTxTag = "DATA TX \xE2\x86\x92";
inline constexpr const char* kDataRxTag = "DATA RX \xE2\x86\x90";
