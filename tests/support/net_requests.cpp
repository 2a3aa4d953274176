/*
 * Builds the byte strings a node or server puts on the wire. Name fields and NCBs are filled by
 * fixed-size copies, then passed with a payload to PackMessage or PackTransportMessage. The roster
 * payload is the raw bytes of the RosterEntry vector.
 */
#include "tests/support/net_requests.h"

#include <algorithm>
#include <cstring>

std::string NodeNameField(std::string_view name) {
  // The result is always 16 bytes. Example: "HOST" becomes HOST, then 11 blanks, then NUL; a name
  // longer than 15 characters is cut to 15.
  std::string field(name.substr(0, 15));
  field.resize(15, ' ');
  field.push_back('\0');
  return field;
}

NCB MakeNamedNcb(uint8_t command, std::string_view name, std::string_view callname) {
  NCB ncb{};
  ncb.command = command;
  std::memcpy(ncb.name, NodeNameField(name).data(), 16);
  std::memcpy(ncb.callname, NodeNameField(callname).data(), 16);
  return ncb;
}

std::string NameRequestWithField(int32_t type, std::string_view field, int32_t commandIndex,
                                 int32_t senderDataPort) {
  std::string payload(field);
  NCB ncb{};
  // At most 16 bytes of the field go into the NCB's name, but the whole field, of any length, is
  // the payload. A shorter field leaves the rest of the name zero.
  std::memcpy(ncb.name, payload.data(), std::min<std::size_t>(payload.size(), 16));
  return PackMessage(type, PackNcb(ncb), commandIndex, senderDataPort, payload.data(),
                     static_cast<uint32_t>(payload.size()));
}

std::string NameRequest(int32_t type, std::string_view name, int32_t commandIndex,
                        int32_t senderDataPort) {
  return NameRequestWithField(type, NodeNameField(name), commandIndex, senderDataPort);
}

std::string SessionRequest(int32_t type, std::string_view name, std::string_view callname,
                           int32_t commandIndex, int32_t senderDataPort) {
  // A CALL message carries a call NCB; every other type gets a listen NCB.
  const NCB ncb =
      MakeNamedNcb(type == MESS_CLIENT_MESSAGE_CALL ? kNcbCall : kNcbListen, name, callname);
  const NcbImage image = MakeNcbImage(ncb);
  return PackMessage(type, PackNcb(ncb), commandIndex, senderDataPort, image.data(), kNcbImageSize);
}

RosterBuilder& RosterBuilder::Add(std::string_view name, std::string_view address,
                                  int32_t dataPort) {
  RosterEntry e{};
  // Copies stop at 15 and 63 bytes, and the rest of the zero-initialised entry is left as it was.
  std::memcpy(e.name, name.data(), std::min<std::size_t>(name.size(), 15));
  std::memcpy(e.address, address.data(), std::min<std::size_t>(address.size(), 63));
  e.dataPort = dataPort;
  entries_.push_back(e);
  return *this;
}

std::string RosterBuilder::Payload() const {
  return std::string(reinterpret_cast<const char*>(entries_.data()),
                     entries_.size() * sizeof(RosterEntry));
}

std::string RosterBuilder::Message(int32_t senderDataPort) const {
  const std::string payload = Payload();
  return PackTransportMessage(MESS_SERVER_ROSTER, static_cast<int32_t>(entries_.size()),
                              senderDataPort, payload.data(),
                              static_cast<uint32_t>(payload.size()));
}
