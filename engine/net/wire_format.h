#pragma once
// The wire format of every message: a 69-byte header with the WireNcb it is about, then
// the payload. Fields are little-endian; the frame length in front of a message (framing.h)
// is big-endian.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/net/ncb.h"

static_assert(std::endian::native == std::endian::little,
              "wire records are copied as they lie in memory");

enum MessageType : int32_t {
  MESS_REJECTED = -1,  // what Unpack makes of a message it refuses
  MESS_CLIENT_TESTADDNAME = 4,
  MESS_SERVER_TESTADDNAME_OK = 5,
  MESS_SERVER_TESTADDNAME_REJECT = 6,
  MESS_CLIENT_MESSAGE_LISTEN = 7,
  MESS_CLIENT_MESSAGE_CALL = 8,
  MESS_SERVER_CALL_ACCEPT = 9,
  MESS_SERVER_LISTEN_ACCEPT = 10,
  MESS_SERVER_CALL_REJECT = 11,
  MESS_SERVER_LISTEN_REJECT = 12,
  MESS_CLIENT_CANCEL = 13,
  MESS_CLIENT_DELETE = 14,
  MESS_DIRECT_SEND = 15,
  MESS_HEARTBEAT = 17,
  MESS_CLIENT_GET_IP = 18,
  MESS_SERVER_GIVE_IP = 19,
  MESS_HEARTBEAT_ACK = 20,
  MESS_DATA_HELLO = 21,
  MESS_SERVER_ROSTER = 22,
};

// The command byte of a WireNcb that stands for no NCB at all.
inline constexpr uint8_t kTransportNcbCommand = 0xFE;

#pragma pack(push, 1)
// The wire form of an NCB: the buffer address shrinks to 4 bytes.
struct WireNcb {
  uint8_t command;
  uint8_t retcode;
  uint8_t lsn;
  uint8_t num;
  uint32_t buffer;
  uint16_t length;
  char callname[16];
  char name[16];
  uint8_t rto;
  uint8_t sto;
  uint8_t cmd_cplt;
};

// A message as Unpack hands it out: the header, then a payload area of the largest size.
// Payload bytes past payloadLength are zero.
struct UnpackedMessage {
  uint32_t payloadLength;
  int32_t type;
  int32_t commandIndex;
  int32_t senderDataPort;
  uint64_t reserved;
  WireNcb ncb;
  uint8_t payload[61440];
};
#pragma pack(pop)

inline constexpr std::size_t kWireNcbSize = 45;
inline constexpr std::size_t kMessageHeaderSize = 69;
inline constexpr uint32_t kMaxPayloadLength = 61440;
inline constexpr std::size_t kMaxMessageLength = kMessageHeaderSize + kMaxPayloadLength;  // 61,509
static_assert(sizeof(WireNcb) == kWireNcbSize);
static_assert(offsetof(UnpackedMessage, payload) == kMessageHeaderSize);
static_assert(sizeof(UnpackedMessage) == kMaxMessageLength);

// The whole in-memory NCB, buffer address zeroed: the payload of LISTEN and CALL requests.
inline constexpr std::size_t kNcbImageSize = 49;
using NcbImage = std::array<uint8_t, kNcbImageSize>;

// "MESS_..." for the named types, "MESS_UNKNOWN" for every other value.
const char* MessageTypeName(int32_t type);

// Field by field. The buffer address is sent as 0: no node reads it, and a heap address
// does not belong on the wire.
WireNcb PackNcb(const NCB& ncb);
NcbImage MakeNcbImage(const NCB& ncb);
// All zero but command 0xFE: the NCB of messages the transport makes itself.
WireNcb TransportWireNcb();

// Header then payloadLength bytes: copied from payload when given and payloadLength > 0,
// zero otherwise. Callers keep payloadLength within 0..61,440.
std::string PackMessage(int32_t type, const WireNcb& ncb, int32_t commandIndex,
                        int32_t senderDataPort, const void* payload, uint32_t payloadLength);
// A message about no NCB (heartbeats, answers, polls): TransportWireNcb in the header.
std::string PackTransportMessage(int32_t type, int32_t commandIndex, int32_t senderDataPort,
                                 const void* payload = nullptr, uint32_t payloadLength = 0);

// Checks a received message: shorter than the header, payloadLength above 61,440 or a
// payload running past the message give type -1 (with payload empty). Bytes beyond the
// payload are ignored.
void Unpack(std::string_view message, UnpackedMessage& out);
// Unpack for a reader of no payload byte past payloadLength: the zero tail (up to 61,440
// bytes a message) is left as it was, except for a refused message, whose payload is all
// zero. The count of payload bytes written.
uint32_t UnpackLeavingTail(std::string_view message, UnpackedMessage& out);
