/*
 * Turns NCBs and messages into their wire bytes and back. PackNcb and MakeNcbImage copy an NCB
 * field by field, reading retcode, lsn and cmd_cplt through their accessors. PackMessage lays out
 * the 69-byte header and then the payload. Unpack and UnpackLeavingTail check a received message's
 * sizes before copying it into an UnpackedMessage record, and a refused message comes out as type
 * MESS_REJECTED with an empty payload rather than as an error. MessageTypeName supplies the names
 * used in traces.
 */
#include "engine/net/wire_format.h"

#include <cstring>

#include "engine/net/message_log.h"

// MESS_REJECTED (-1) also falls to the default and reads as MESS_UNKNOWN.
const char* MessageTypeName(int32_t type) {
  switch (type) {
    case MESS_CLIENT_TESTADDNAME:
      return "MESS_CLIENT_TESTADDNAME";
    case MESS_SERVER_TESTADDNAME_OK:
      return "MESS_SERVER_TESTADDNAME_OK";
    case MESS_SERVER_TESTADDNAME_REJECT:
      return "MESS_SERVER_TESTADDNAME_REJECT";
    case MESS_CLIENT_MESSAGE_LISTEN:
      return "MESS_CLIENT_MESSAGE_LISTEN";
    case MESS_CLIENT_MESSAGE_CALL:
      return "MESS_CLIENT_MESSAGE_CALL";
    case MESS_SERVER_CALL_ACCEPT:
      return "MESS_SERVER_CALL_ACCEPT";
    case MESS_SERVER_LISTEN_ACCEPT:
      return "MESS_SERVER_LISTEN_ACCEPT";
    case MESS_SERVER_CALL_REJECT:
      return "MESS_SERVER_CALL_REJECT";
    case MESS_SERVER_LISTEN_REJECT:
      return "MESS_SERVER_LISTEN_REJECT";
    case MESS_CLIENT_CANCEL:
      return "MESS_CLIENT_CANCEL";
    case MESS_CLIENT_DELETE:
      return "MESS_CLIENT_DELETE";
    case MESS_DIRECT_SEND:
      return "MESS_DIRECT_SEND";
    case MESS_HEARTBEAT:
      return "MESS_HEARTBEAT";
    case MESS_CLIENT_GET_IP:
      return "MESS_CLIENT_GET_IP";
    case MESS_SERVER_GIVE_IP:
      return "MESS_SERVER_GIVE_IP";
    case MESS_HEARTBEAT_ACK:
      return "MESS_HEARTBEAT_ACK";
    default:
      return "MESS_UNKNOWN";  // 16, 21 and 22 included: they were never given names
  }
}

WireNcb PackNcb(const NCB& ncb) {
  WireNcb wire{};
  // retcode, lsn and cmd_cplt are read through the Ncb accessors, the same way as in MakeNcbImage.
  wire.command = ncb.command;
  wire.retcode = NcbRetcode(&ncb);
  wire.lsn = NcbLsn(&ncb);
  wire.num = ncb.num;
  wire.buffer = 0;
  wire.length = ncb.length;
  std::memcpy(wire.callname, ncb.callname, sizeof wire.callname);
  std::memcpy(wire.name, ncb.name, sizeof wire.name);
  wire.rto = ncb.rto;
  wire.sto = ncb.sto;
  wire.cmd_cplt = NcbCompletion(&ncb);
  return wire;
}

NcbImage MakeNcbImage(const NCB& ncb) {
  // Field by field: the bytes NetThread writes are read only as atomics.
  NCB copy{};
  copy.command = ncb.command;
  copy.retcode = NcbRetcode(&ncb);
  copy.lsn = NcbLsn(&ncb);
  copy.num = ncb.num;
  copy.length = ncb.length;
  std::memcpy(copy.callname, ncb.callname, sizeof copy.callname);
  std::memcpy(copy.name, ncb.name, sizeof copy.name);
  copy.rto = ncb.rto;
  copy.sto = ncb.sto;
  copy.cmd_cplt = NcbCompletion(&ncb);
  NcbImage image;
  // copy{} starts all zero and buffer is never assigned, so the image carries a zero buffer
  // address; only the first kNcbImageSize (49) bytes of the copy are taken.
  std::memcpy(image.data(), &copy, image.size());
  return image;
}

WireNcb TransportWireNcb() {
  WireNcb wire{};
  wire.command = kTransportNcbCommand;
  return wire;
}

std::string PackMessage(int32_t type, const WireNcb& ncb, int32_t commandIndex,
                        int32_t senderDataPort, const void* payload, uint32_t payloadLength) {
  // The string is zero-filled at its full size up front, so with no payload the payload region
  // stays zero; payloadLength 10 gives a 79-byte message.
  std::string message(kMessageHeaderSize + payloadLength, '\0');
  char* out = message.data();
  const uint64_t reserved = 0;
  // Layout: 0 payloadLength, 4 type, 8 commandIndex, 12 senderDataPort, 16 eight reserved zero
  // bytes, 24 the 45-byte WireNcb, ending at 69. The raw copies are little-endian because the
  // header's static_assert requires a little-endian machine.
  std::memcpy(out + 0, &payloadLength, 4);
  std::memcpy(out + 4, &type, 4);
  std::memcpy(out + 8, &commandIndex, 4);
  std::memcpy(out + 12, &senderDataPort, 4);
  std::memcpy(out + 16, &reserved, 8);
  std::memcpy(out + 24, &ncb, kWireNcbSize);
  if (payload && payloadLength > 0) {
    std::memcpy(out + kMessageHeaderSize, payload, payloadLength);
  }
  return message;
}

std::string PackTransportMessage(int32_t type, int32_t commandIndex, int32_t senderDataPort,
                                 const void* payload, uint32_t payloadLength) {
  return PackMessage(type, TransportWireNcb(), commandIndex, senderDataPort, payload,
                     payloadLength);
}

void Unpack(std::string_view message, UnpackedMessage& out) {
  // Every byte of the record is written once: header, payload, then the zero tail.
  const uint32_t written = UnpackLeavingTail(message, out);
  // written is payloadLength on success and 61,440 on refusal, so this clears exactly the rest of
  // the payload area; a 100-byte payload zeroes the other 61,340 bytes.
  std::memset(out.payload + written, 0, kMaxPayloadLength - written);
}

uint32_t UnpackLeavingTail(std::string_view message, UnpackedMessage& out) {
  if (message.size() < kMessageHeaderSize) {
    // No header can be copied, so the header fields are zeroed instead of left stale.
    std::memset(&out, 0, kMessageHeaderSize);
    NetTrace("Unpack: too short %zu/%zu\n", message.size(), kMessageHeaderSize);
    out.type = MESS_REJECTED;
  } else {
    std::memcpy(&out, message.data(), kMessageHeaderSize);
    // The first test bounds the copy into the fixed payload array, and the second keeps the read
    // inside message. For an 80-byte message, payloadLength 11 passes and 12 is refused.
    if (out.payloadLength <= kMaxPayloadLength &&
        kMessageHeaderSize + out.payloadLength <= message.size()) {
      std::memcpy(out.payload, message.data() + kMessageHeaderSize, out.payloadLength);
      return out.payloadLength;
    }
    NetTrace("Unpack: bad payload size %u\n", out.payloadLength);
    out.type = MESS_REJECTED;
  }
  // A refused message's payloadLength may say anything: its payload reads as empty.
  std::memset(out.payload, 0, kMaxPayloadLength);
  // Returning the full size tells Unpack that nothing is left to zero.
  return kMaxPayloadLength;
}
