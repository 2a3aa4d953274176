#pragma once
// The control server's registry of node names and its table of armed LISTENs. Both live on
// the server node's NetThread only, so they need no lock; a match has at most eight nodes,
// and both are capped so that a flooding client cannot grow them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/wire_format.h"

inline constexpr std::size_t kMaxRegistrations = 64;
inline constexpr std::size_t kMaxServerListens = 64;

struct Registration {
  std::string name;  // as the client sent it, up to its first NUL
  std::string address;
  int32_t dataPort = 0;
};

// Registrations in the order they were made. Lookups compare names trimmed.
class NameRegistry {
 public:
  // The address and port of a name, or ("x999", -1) when it is not registered.
  std::pair<std::string, int32_t> LookupNodeAddress(std::string_view name) const;
  // The stored name, or empty text.
  std::string FindRegisteredName(std::string_view name) const;
  int32_t RegistryIndexOf(std::string_view name) const;
  // Adds the name unless it is registered or the registry is full; true when added.
  bool RegisterName(std::string_view name, const std::string& address, int32_t dataPort);
  bool IsSameRegistration(std::string_view name, std::string_view address, int32_t dataPort) const;
  // Removes the name if registered; true when removed.
  bool UnregisterName(std::string_view name);
  bool Full() const { return entries_.size() >= kMaxRegistrations; }
  void Clear() { entries_.clear(); }
  const std::vector<Registration>& entries() const { return entries_; }

 private:
  std::vector<Registration> entries_;
};

struct ServerListen {
  std::string expectedCaller;  // the LISTEN's callname up to its first NUL
  std::string listener;        // the LISTEN's name up to its first NUL
};

// At most one row per expectedCaller (compared exactly).
class ServerListenTable {
 public:
  // Adds (callname, name) of the LISTEN image unless its caller has a row; false when the
  // table is full and the row is new.
  bool ArmServerListen(const NcbImage& request);
  int32_t ServerListenIndexOf(std::string_view caller) const;
  // Removes the row expecting name, then the row whose listener is name.
  void DisarmServerListens(std::string_view name);
  // Removes every row whose listener is name: the LISTENs of a node that is gone.
  void DisarmListensOf(std::string_view listener);
  void Clear() { rows_.clear(); }
  const std::vector<ServerListen>& rows() const { return rows_; }

 private:
  std::vector<ServerListen> rows_;
};

// The reserved host name for a requested 16-byte name field: "GLOA2", the field's byte 5,
// "0", blank-padded to 15 characters.
std::string HostNameFor(const char* nameField);
// True when the field's first 15 bytes are its own host name.
bool IsHostName(const char* nameField);
