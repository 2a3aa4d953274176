#pragma once
// Builders of the messages a game node sends to the control server and of the roster the
// server broadcasts, for tests that play a node or a server.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/ncb.h"
#include "engine/net/roster.h"
#include "engine/net/wire_format.h"

// A 16-byte name field: the name blank-padded to 15 characters, then NUL (how the game
// fills its NCBs).
std::string NodeNameField(std::string_view name);

// An NCB whose name and callname are blank-padded fields.
NCB MakeNamedNcb(uint8_t command, std::string_view name, std::string_view callname);

// TESTADDNAME, CANCEL or DELETE: the WireNcb of a zero NCB named name, the 16-byte field
// as payload; the WithField form sends the given bytes as the field (any length).
std::string NameRequest(int32_t type, std::string_view name, int32_t commandIndex,
                        int32_t senderDataPort);
std::string NameRequestWithField(int32_t type, std::string_view field, int32_t commandIndex,
                                 int32_t senderDataPort);

// LISTEN or CALL: the NCB's WireNcb and its 49-byte image as payload.
std::string SessionRequest(int32_t type, std::string_view name, std::string_view callname,
                           int32_t commandIndex, int32_t senderDataPort);

// Roster entries as the server builds them; Payload() is what MESS_SERVER_ROSTER carries.
class RosterBuilder {
 public:
  RosterBuilder& Add(std::string_view name, std::string_view address, int32_t dataPort);
  const std::vector<RosterEntry>& entries() const { return entries_; }
  std::string Payload() const;
  // The whole message (commandIndex = number of entries).
  std::string Message(int32_t senderDataPort) const;

 private:
  std::vector<RosterEntry> entries_;
};
