/*
 * Keeps node names and armed LISTENs in vectors searched front to back, so every lookup is linear
 * in the entry count. Registry names match after trailing blanks and NULs are trimmed, while
 * listen rows match callname and name exactly, so a padded and an unpadded spelling are one
 * registration but can be two rows. The host name helpers build and test the reserved name derived
 * from a field's sixth byte.
 */
#include "engine/net/name_registry.h"

#include <algorithm>
#include <cstring>

#include "engine/net/message_log.h"
#include "engine/net/net_names.h"

namespace {

// Names compare without trailing blanks and NULs.
bool SameName(std::string_view a, std::string_view b) {
  // So "NODE1   " matches "NODE1".
  return TrimBlanksAndNuls(a) == TrimBlanksAndNuls(b);
}

}  // namespace

std::pair<std::string, int32_t> NameRegistry::LookupNodeAddress(std::string_view name) const {
  const int32_t index = RegistryIndexOf(name);
  if (index < 0) {
    // The port -1 marks a name that is not registered.
    return {"x999", -1};
  }
  return {entries_[static_cast<std::size_t>(index)].address,
          entries_[static_cast<std::size_t>(index)].dataPort};
}

std::string NameRegistry::FindRegisteredName(std::string_view name) const {
  const int32_t index = RegistryIndexOf(name);
  return index < 0 ? std::string() : entries_[static_cast<std::size_t>(index)].name;
}

int32_t NameRegistry::RegistryIndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (SameName(entries_[i].name, name)) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

bool NameRegistry::RegisterName(std::string_view name, const std::string& address,
                                int32_t dataPort) {
  // The duplicate test comes before the full test, so a name already present is refused without a
  // trace even when the registry is full.
  if (RegistryIndexOf(name) >= 0) {
    return false;
  }
  if (Full()) {
    NetTrace("NAMES: registry full (%zu names), refusing [%.15s]\n", entries_.size(),
             std::string(name).c_str());
    return false;
  }
  entries_.push_back({std::string(name), address, dataPort});
  NetTrace("NAMES: +[%.15s] %s:%d (%d total)\n", entries_.back().name.c_str(), address.c_str(),
           dataPort, static_cast<int>(entries_.size()));
  return true;
}

bool NameRegistry::IsSameRegistration(std::string_view name, std::string_view address,
                                      int32_t dataPort) const {
  const int32_t index = RegistryIndexOf(name);
  if (index < 0) {
    return false;
  }
  const Registration& r = entries_[static_cast<std::size_t>(index)];
  return r.address == address && r.dataPort == dataPort;
}

bool NameRegistry::UnregisterName(std::string_view name) {
  const int32_t index = RegistryIndexOf(name);
  if (index < 0) {
    return false;
  }
  // Copied before the erase because the trace below still prints it.
  const std::string stored = entries_[static_cast<std::size_t>(index)].name;
  entries_.erase(entries_.begin() + index);
  NetTrace("NAMES: -[%.15s] (%d left)\n", stored.c_str(), static_cast<int>(entries_.size()));
  return true;
}

bool ServerListenTable::ArmServerListen(const NcbImage& request) {
  const NCB* image = reinterpret_cast<const NCB*>(request.data());
  std::string caller(UpToNul(NameField(image->callname)));
  std::string listener(UpToNul(NameField(image->name)));
  // An armed caller keeps its first row: a second LISTEN from the same caller returns true without
  // replacing the listener.
  if (ServerListenIndexOf(caller) >= 0) {
    return true;
  }
  if (rows_.size() >= kMaxServerListens) {
    NetTrace("LISTEN: table full (%zu rows), refusing [%.16s->%.16s]\n", rows_.size(),
             caller.c_str(), listener.c_str());
    return false;
  }
  rows_.push_back({std::move(caller), std::move(listener)});
  return true;
}

int32_t ServerListenTable::ServerListenIndexOf(std::string_view caller) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].expectedCaller == caller) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

void ServerListenTable::DisarmServerListens(std::string_view name) {
  auto byCaller = std::find_if(rows_.begin(), rows_.end(),
                               [&](const ServerListen& r) { return r.expectedCaller == name; });
  // Each search removes at most one row, so a name that is the listener of several rows loses only
  // the first; DisarmListensOf removes them all.
  if (byCaller != rows_.end()) {
    rows_.erase(byCaller);
  }
  auto byListener = std::find_if(rows_.begin(), rows_.end(),
                                 [&](const ServerListen& r) { return r.listener == name; });
  if (byListener != rows_.end()) {
    rows_.erase(byListener);
  }
}

void ServerListenTable::DisarmListensOf(std::string_view listener) {
  std::erase_if(rows_, [&](const ServerListen& r) { return r.listener == listener; });
}

// For a field whose byte 5 is '3', the result is "GLOA230" followed by eight blanks.
std::string HostNameFor(const char* nameField) {
  std::string host = "GLOA2";
  host.push_back(nameField[5]);
  host.push_back('0');
  host.resize(15, ' ');
  return host;
}

bool IsHostName(const char* nameField) {
  // Only the first 15 bytes count, and the field must be blank-padded: a NUL after "GLOA230" fails
  // the comparison.
  return std::memcmp(nameField, HostNameFor(nameField).data(), 15) == 0;
}
