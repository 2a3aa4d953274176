// The wire format, the pure framer and the small pure rules of the network layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/connection_notices.h"
#include "engine/net/framing.h"
#include "engine/net/heartbeat.h"
#include "engine/net/message_log.h"
#include "engine/net/net.h"
#include "engine/net/roster.h"
#include "engine/net/wire_format.h"
#include "tests/support/fake_peer.h"

namespace {

// Fill byte for the heap message before unpacking, so any byte that Unpack leaves unwritten reads
// back as 0xAB instead of as zero.
constexpr uint8_t kStale = 0xAB;

// Unpacks into a fresh heap message pre-filled with kStale. With zeroTail false it calls
// UnpackLeavingTail and checks the byte count it returns. For an accepted message that count is
// the payload length. For a rejected one it is the whole kMaxPayloadLength buffer, because
// rejection zeroes all of it.
std::unique_ptr<UnpackedMessage> UnpackToHeap(std::string_view message, bool zeroTail = true) {
  auto m = std::make_unique<UnpackedMessage>();
  std::memset(m.get(), kStale, sizeof *m);  // Unpack must overwrite every byte
  if (zeroTail) {
    Unpack(message, *m);
  } else {
    const uint32_t written = UnpackLeavingTail(message, *m);
    EXPECT_EQ(written, m->type == MESS_REJECTED ? kMaxPayloadLength : m->payloadLength);
  }
  return m;
}

// A message of `size` bytes whose header claims payloadLength, payload bytes 1, 2, 3...
std::string MessageClaiming(uint32_t payloadLength, std::size_t size) {
  // Starts from a real transport header with command index 5 and data port 4000, so between cases
  // only the length field and the payload size differ.
  std::string message = PackTransportMessage(MESS_DIRECT_SEND, 5, 4000);
  // Growing the string pads it with zeros. Shrinking it below the header size cuts into the header
  // itself.
  message.resize(size, '\0');
  for (std::size_t i = kMessageHeaderSize; i < size; ++i) {
    // Payload byte k holds k+1, so the first payload byte is 1 and a copy shifted by one position
    // shows up as a wrong value. In long payloads the values wrap past 255.
    message[i] = static_cast<char>(i - kMessageHeaderSize + 1);
  }
  // Offset 0 holds the payload length, so this overwrite makes the header claim a length that need
  // not match the real size.
  std::memcpy(message.data(), &payloadLength, 4);
  return message;
}

// True when each of the count bytes equals value, and also true when count is 0.
bool AllAre(uint8_t value, const uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (bytes[i] != value) {
      return false;
    }
  }
  return true;
}

bool AllZero(const uint8_t* bytes, std::size_t count) { return AllAre(0, bytes, count); }

TEST(WireUnpack, AcceptsOrRejectsByLengthRules) {
  struct Case {
    const char* what;
    uint32_t payloadLength;
    std::size_t size;
    bool valid;
  };
  // The sizes follow from a 69-byte header. 61509 = 69 + 61440 is the largest valid message. 75
  // bytes give only 6 of the 10 claimed payload bytes. 90 bytes leave 11 bytes past the 79 that
  // the payload needs.
  const Case cases[] = {
      {"header only, no payload", 0, 69, true},
      {"largest payload in the largest message", 61440, 61509, true},
      {"payload one above the limit", 61441, 61510, false},
      {"payload runs past the message", 10, 75, false},
      {"payload followed by ignored bytes", 10, 90, true},
  };
  // The tail past the payload: zero from Unpack, as it was from UnpackLeavingTail.
  for (const bool zeroTail : {true, false}) {
    SCOPED_TRACE(zeroTail ? "Unpack" : "UnpackLeavingTail");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const auto m = UnpackToHeap(MessageClaiming(c.payloadLength, c.size), zeroTail);
      EXPECT_EQ(m->payloadLength, c.payloadLength);  // kept even when rejected
      EXPECT_EQ(m->commandIndex, 5);
      EXPECT_EQ(m->senderDataPort, 4000);
      if (c.valid) {
        EXPECT_EQ(m->type, MESS_DIRECT_SEND);
        for (uint32_t i = 0; i < c.payloadLength; ++i) {
          ASSERT_EQ(m->payload[i], static_cast<uint8_t>(i + 1));
        }
        // For an accepted message the payload matches byte for byte. Every later byte of the
        // buffer is 0 after Unpack, or still kStale after UnpackLeavingTail.
        EXPECT_TRUE(AllAre(zeroTail ? 0 : kStale, m->payload + c.payloadLength,
                           kMaxPayloadLength - c.payloadLength));
      } else {
        EXPECT_EQ(m->type, MESS_REJECTED);
        // A rejected message keeps its header fields but gets an all-zero payload buffer, even
        // when the claimed bytes were present.
        EXPECT_TRUE(AllZero(m->payload, kMaxPayloadLength));
      }
    }
  }
}

TEST(WireUnpack, ShortMessageLeavesEverythingZeroButTheType) {
  // One byte short of the 69-byte header, filled with 0x11 so that any field copied from it would
  // show.
  const std::string message(68, '\x11');
  const auto m = UnpackToHeap(message);
  EXPECT_EQ(m->type, MESS_REJECTED);
  UnpackedMessage expected{};
  expected.type = MESS_REJECTED;
  // A whole-object compare against a value-initialised message with only the type set shows that
  // no kStale byte and no input byte survived.
  EXPECT_EQ(std::memcmp(m.get(), &expected, sizeof expected), 0);
}

// An NCB with a distinct value in each field. The buffer pointer is an invented address that is
// never dereferenced; it only lets the test check that the address stays out of both packed forms.
NCB SampleNcb() {
  NCB ncb{};
  ncb.command = 0x90;
  ncb.retcode = 0xFF;
  ncb.lsn = 232;
  ncb.num = 3;
  ncb.buffer = reinterpret_cast<uint8_t*>(uintptr_t{0x1122334455667788});
  ncb.length = 0x1234;
  // callname is padded with blanks to 16 bytes, while name ends with a NUL in its last byte, so
  // both padding styles must pass through unchanged.
  std::memcpy(ncb.callname, "GLOA210         ", 16);
  std::memcpy(ncb.name, "GLOA211        \0", 16);
  ncb.rto = 7;
  ncb.sto = 9;
  ncb.cmd_cplt = 0xFF;
  return ncb;
}

// Builds the expected bytes: each head integer as one byte, then both 16-byte names verbatim, then
// each tail integer as one byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> head, const char* callname, const char* name,
                           std::initializer_list<int> tail) {
  std::vector<uint8_t> out;
  for (int b : head) {
    out.push_back(static_cast<uint8_t>(b));
  }
  out.insert(out.end(), callname, callname + 16);
  out.insert(out.end(), name, name + 16);
  for (int b : tail) {
    out.push_back(static_cast<uint8_t>(b));
  }
  return out;
}

TEST(WireNcbForms, PackNcbAndImageMatchHandWrittenBytes) {
  const NCB ncb = SampleNcb();
  // The buffer address never reaches the wire (4 zero bytes, 8 in the image).
  const auto wire = Bytes({0x90, 0xFF, 0xE8, 0x03, 0, 0, 0, 0, 0x34, 0x12}, "GLOA210         ",
                          "GLOA211        \0", {7, 9, 0xFF});
  // Worked layout: command 0x90, retcode 0xFF, lsn 232 as 0xE8, num 3, four zero buffer bytes,
  // length 0x1234 little-endian as 34 12, the two names, then rto, sto and cmd_cplt. That is 45
  // bytes.
  const WireNcb packed = PackNcb(ncb);
  ASSERT_EQ(wire.size(), sizeof packed);
  EXPECT_EQ(std::memcmp(&packed, wire.data(), wire.size()), 0);

  // The image differs only in its buffer field, which is eight zero bytes wide, giving 49 bytes in
  // all.
  const auto image = Bytes({0x90, 0xFF, 0xE8, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0x34, 0x12},
                           "GLOA210         ", "GLOA211        \0", {7, 9, 0xFF});
  const NcbImage made = MakeNcbImage(ncb);
  ASSERT_EQ(image.size(), made.size());
  EXPECT_EQ(std::memcmp(made.data(), image.data(), image.size()), 0);
}

TEST(WirePackMessage, HeaderFieldsAreLittleEndianAtTheirOffsets) {
  const char payload[3] = {'a', 'b', 'c'};
  const std::string m =
      PackMessage(MESS_CLIENT_MESSAGE_CALL, PackNcb(SampleNcb()), 0x01020304, -10, payload, 3);
  // 24 bytes of integer fields, plus the 45-byte WireNcb, plus the 3-byte payload, give 72.
  ASSERT_EQ(m.size(), 72u);
  // The payload length 3 sits at offset 0, and the two integer arguments sit at offsets 8 and 12,
  // little-endian. -10 appears as F6 FF FF FF in two's complement. Offsets 16 to 23 are zero.
  const std::vector<uint8_t> head = {3,    0,    0,    0,    8, 0, 0, 0, 4, 3, 2, 1,
                                     0xF6, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(m.data(), head.data(), head.size()), 0);
  EXPECT_EQ(static_cast<uint8_t>(m[24]), 0x90);  // the WireNcb follows
  // The payload starts right after the 69-byte header, that is, after the 24 field bytes and the
  // WireNcb.
  EXPECT_EQ(m.substr(69), "abc");

  // No payload pointer: zeros of the announced length.
  const std::string zeros = PackMessage(MESS_DIRECT_SEND, TransportWireNcb(), 0, 0, nullptr, 5);
  EXPECT_EQ(zeros.substr(69), std::string(5, '\0'));
  EXPECT_EQ(static_cast<uint8_t>(zeros[24]), kTransportNcbCommand);
}

TEST(WireTypeNames, UnnamedValuesAreUnknown) {
  EXPECT_STREQ(MessageTypeName(MESS_DIRECT_SEND), "MESS_DIRECT_SEND");
  EXPECT_STREQ(MessageTypeName(MESS_HEARTBEAT_ACK), "MESS_HEARTBEAT_ACK");
  // Values the name table lacks all map to the same fallback string, including negatives, zero,
  // small gaps and a large power of two.
  for (int32_t type : {16, 21, 22, -1, 0, 3, 23, 1 << 30}) {
    EXPECT_STREQ(MessageTypeName(type), "MESS_UNKNOWN") << type;
  }
}

// Appends the stream to one RecvState in slices that end at each ascending cut, and calls
// ExtractFrames after every slice. Each call must succeed, and once the whole stream is in, no
// partial bytes may remain.
std::vector<std::string> FeedInPieces(const std::string& stream,
                                      const std::vector<std::size_t>& cuts) {
  RecvState state;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    state.bytes += stream.substr(from, cut - from);
    EXPECT_TRUE(ExtractFrames(state));
    from = cut;
  }
  state.bytes += stream.substr(from);
  EXPECT_TRUE(ExtractFrames(state));
  EXPECT_TRUE(state.bytes.empty());
  return {state.messages.begin(), state.messages.end()};
}

TEST(Framer, AnySplitOfTheStreamGivesTheSameMessages) {
  const std::string first = PackTransportMessage(MESS_HEARTBEAT, 0, 1);
  const std::string second(300, 'x');
  const std::string stream = FrameOf(first) + FrameOf(second);
  const std::vector<std::string> expected = {first, second};
  // Cut 4 ends right after the first frame's four-byte length prefix, and 4 + first.size() falls
  // exactly on the frame boundary. The last split cuts inside the first length prefix and then
  // inside the payloads.
  const std::vector<std::vector<std::size_t>> splits = {
      {},       // both frames in one read
      {2, 40},  // the first frame in three reads
      {4, 4 + first.size(), stream.size() - 1},
      {1, 2, 3, 5, 100, 200, 300},
  };
  for (const auto& cuts : splits) {
    EXPECT_EQ(FeedInPieces(stream, cuts), expected);
  }
}

TEST(Framer, LengthLimitAndEmptyFrames) {
  RecvState largest;
  // A frame of exactly kMaxFrameLength bytes is still accepted and yields one message.
  largest.bytes = FrameOf(std::string(kMaxFrameLength, 'y'));
  EXPECT_TRUE(ExtractFrames(largest));
  ASSERT_EQ(largest.messages.size(), 1u);
  // Beyond 69 + payloadLength nothing matters to Unpack.
  EXPECT_EQ(UnpackToHeap(largest.messages.front())->type,
            MESS_REJECTED);  // 'y' bytes claim a huge payload

  RecvState tooLong;
  // One byte over the limit makes the whole extraction fail and discards the buffered bytes,
  // rather than waiting for more.
  tooLong.bytes = FrameOf(std::string(kMaxFrameLength + 1, 'y'));
  EXPECT_FALSE(ExtractFrames(tooLong));
  EXPECT_TRUE(tooLong.bytes.empty());
  EXPECT_TRUE(tooLong.messages.empty());

  RecvState empty;
  // A zero-length frame still yields one message, the empty string. Unpack rejects it as shorter
  // than the header.
  empty.bytes = FrameOf("");
  EXPECT_TRUE(ExtractFrames(empty));
  ASSERT_EQ(empty.messages.size(), 1u);
  EXPECT_EQ(UnpackToHeap(empty.messages.front())->type, MESS_REJECTED);
}

// What a connection still waiting to be classified holds: its first message only, the
// rest as bytes, and every whole length checked all the same.
TEST(Framer, AFirstMessageOnlyLeavesTheRestAsBytesButChecksEveryLength) {
  const std::string first = PackTransportMessage(MESS_DATA_HELLO, 0, 1);
  const std::string second(75, 's');
  const std::string badLength("\x00\x00\xF0\x86", 4);  // 61,574
  // The length prefix of the largest allowed frame plus five of its payload bytes: a valid length
  // whose frame has not fully arrived yet.
  const std::string largestStart = FrameOf(std::string(kMaxFrameLength, 'L')).substr(0, 9);
  struct Case {
    const char* what;
    std::string bytes;
    bool framed;
    std::string rest;  // the bytes left after the first message
  };
  const Case cases[] = {
      {"two frames and a part", FrameOf(first) + FrameOf(second) + "xy", true,
       FrameOf(second) + "xy"},
      {"empty frames", FrameOf(first) + std::string(4000, '\0'), true, std::string(4000, '\0')},
      {"a bad length right after", FrameOf(first) + badLength + "rest", false, ""},
      {"a bad length after more frames", FrameOf(first) + FrameOf(second) + FrameOf("") + badLength,
       false, ""},
      {"the largest length, incomplete", FrameOf(first) + largestStart, true, largestStart},
  };
  // With a limit of 1, the framer stops taking messages after the first one but still walks the
  // remaining length prefixes. A bad length anywhere later therefore fails the call and clears the
  // bytes, while the first message is kept. The 4000 zero bytes are 1000 empty frames, and they
  // stay as bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecvState state;
    state.bytes = c.bytes;
    EXPECT_EQ(ExtractFrames(state, 1), c.framed);
    ASSERT_EQ(state.messages.size(), 1u);
    EXPECT_EQ(state.messages.front(), first);
    EXPECT_EQ(state.bytes, c.rest);
    if (!c.framed) {
      continue;
    }
    // A list that already holds its message takes no second one.
    EXPECT_TRUE(ExtractFrames(state, 1));
    EXPECT_EQ(state.bytes, c.rest);
    // The new owner frames the rest as if it had all come at once.
    RecvState whole;
    whole.bytes = c.bytes;
    EXPECT_TRUE(ExtractFrames(whole));
    EXPECT_TRUE(ExtractFrames(state));
    // Framing the leftover with no limit must give exactly what one pass over the original bytes
    // gives, so nothing is lost or duplicated when the connection changes owner.
    EXPECT_EQ(state.messages, whole.messages);
    EXPECT_EQ(state.bytes, whole.bytes);
  }
}

TEST(HexPreviewText, ShowsAtMostSixteenBytes) {
  const uint8_t bytes[17] = {'a', 'b', 'c', 0,   1,   127, 32,  126, 'x',
                             'y', 'z', 200, 'A', 'B', 'C', 'D', 'E'};
  // With zero bytes the result is an empty string with no brackets at all.
  EXPECT_EQ(HexPreview(bytes, 0), "");
  EXPECT_EQ(HexPreview(bytes, 3), "hex=[61 62 63 ] asc=[abc]");
  // In the ASCII part, bytes below 32 or above 126 show as a dot (0, 1, 127 and 200 here), while
  // 32 and 126 print as themselves.
  EXPECT_EQ(HexPreview(bytes, 16),
            "hex=[61 62 63 00 01 7F 20 7E 78 79 7A C8 41 42 43 44 ] asc=[abc... ~xyz.ABCD]");
  // The 17th byte is never shown. An ellipsis in both parts marks that bytes were cut.
  EXPECT_EQ(HexPreview(bytes, 17),
            "hex=[61 62 63 00 01 7F 20 7E 78 79 7A C8 41 42 43 44 ...] asc=[abc... ~xyz.ABCD...]");
}

// Value-initialised, so a name shorter than the field ends in a NUL. A longer name is cut to the
// field size and has no terminator.
RosterEntry Member(const char* name) {
  RosterEntry entry{};
  std::memcpy(entry.name, name, std::min(std::strlen(name), sizeof entry.name));
  std::strcpy(entry.address, "127.0.0.1");
  return entry;
}

TEST(RosterSlotCount, NamesAfterThePrefixGiveSlots) {
  struct Case {
    const char* what;
    std::vector<const char*> names;
    int32_t count;
    std::vector<uint8_t> slots;
  };
  // Worked cases: "GLOA2103" reads the digits 03 as slot 3. "GLOA218" names slot 8, outside slots
  // 0 to 7. "GLOA213 " stops at the blank and repeats slot 3. The 18-character name fills all
  // sixteen bytes with no NUL and gives no slot. An empty roster returns -1, not 0.
  const Case cases[] = {
      {"a member per slot", {"GLOA210", "GLOA213"}, 2, {1, 0, 0, 1, 0, 0, 0, 0}},
      {"leading zeros pass", {"GLOA2103"}, 1, {0, 0, 0, 1, 0, 0, 0, 0}},
      {"slot 8 and letters are no slots",
       {"GLOA218", "GLOA21x3", "GLOA21"},
       0,
       {0, 0, 0, 0, 0, 0, 0, 0}},
      {"one slot counts once", {"GLOA213", "GLOA2103", "GLOA213 "}, 1, {0, 0, 0, 1, 0, 0, 0, 0}},
      {"strangers", {"TESTER1", "GLOA221"}, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"a blank ends the name", {"GLOA21 3"}, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"long digit runs stay bounded", {"GLOA21000000007"}, 1, {0, 0, 0, 0, 0, 0, 0, 1}},
      {"no NUL in sixteen bytes", {"GLOA21999999999999"}, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"empty roster", {}, -1, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<RosterEntry> roster;
    for (const char* name : c.names) {
      roster.push_back(Member(name));
    }
    uint8_t slots[8];
    // Pre-filled with 0xEE, so the expectations prove that each of the eight entries is written,
    // zeros included, even for the empty roster.
    std::memset(slots, 0xEE, sizeof slots);
    EXPECT_EQ(CountRosterSlots(roster, "GLOA21", slots), c.count);
    EXPECT_EQ(std::vector<uint8_t>(slots, slots + 8), c.slots);
  }
}

TEST(RosterSlotCount, RosterSlotsReadsTheInstalledRosterWithTheMatchPrefix) {
  uint8_t slots[8];
  // RosterSlots reads a process-wide roster and the global NodeNamePrefix. The test therefore
  // installs its own roster and empties it again at the end.
  InstallRoster({});
  EXPECT_EQ(RosterSlots(slots), -1);
  InstallRoster({Member("GLOA211"), Member("GLOA216"), Member("TESTER3")});
  NodeNamePrefix = "GLOA21";
  EXPECT_EQ(RosterSlots(slots), 2);
  EXPECT_EQ(std::vector<uint8_t>(slots, slots + 8), (std::vector<uint8_t>{0, 1, 0, 0, 0, 0, 1, 0}));
  NodeNamePrefix = "TESTER";
  // With the prefix "TESTER", "TESTER3" fills slot 3 and both GLOA21 names become strangers, so
  // the count is 1.
  EXPECT_EQ(RosterSlots(slots), 1);
  InstallRoster({});
}

TEST(SelfAddress, OnlyLoopbackNamesWithTheOwnPort) {
  struct Case {
    const char* address;
    uint32_t port;
    bool self;
  };
  const Case cases[] = {{"127.0.0.1", 4000, true},  {"::1", 4000, true},
                        {"localhost", 4000, true},  {"127.0.0.2", 4000, false},
                        {"127.0.0.1", 4001, false}, {"LOCALHOST", 4000, false},
                        {"127.0.0.1 ", 4000, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsSelfAddress(c.address, c.port, 4000), c.self) << c.address << ":" << c.port;
  }
}

TEST(ConnectionNotices, DrainedInOrderAndCutAt127Characters) {
  // Notices go into a process-wide queue, which DrainConnectionNotices hands to its callback in
  // arrival order. Self connections get a "(self)" suffix.
  NotifyConnection(true, "127.0.0.2", 4000, false);
  NotifyConnection(false, "127.0.0.1", 4001, true);
  NotifyConnection(true, std::string(200, 'a'), 5, false);
  std::vector<std::string> texts;
  DrainConnectionNotices([&texts](const std::string& text) { texts.push_back(text); });
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "CONNECTED TO: 127.0.0.2:4000");
  EXPECT_EQ(texts[1], "DISCONNECTED TO: 127.0.0.1:4001 (self)");
  // "CONNECTED TO: " is 14 characters. Cutting at 127 leaves 113 of the 200 address bytes and
  // drops the port entirely.
  EXPECT_EQ(texts[2], "CONNECTED TO: " + std::string(127 - 14, 'a'));
  // A drain empties the queue, so a second drain must not call the handler.
  DrainConnectionNotices([](const std::string&) { FAIL() << "drained twice"; });
}

TEST(ConnectionNotices, QueueIsBoundedAndAThrowingHandlerKeepsTheRest) {
  // Drops notices left over from other tests, so the count below starts from an empty queue.
  DrainConnectionNotices([](const std::string&) {});
  // Queues 50 notices beyond the bound; only kMaxQueuedNotices of them are kept.
  for (std::size_t i = 0; i < kMaxQueuedNotices + 50; ++i) {
    NotifyConnection(true, "127.0.0.1", static_cast<uint32_t>(i), false);
  }
  int calls = 0;
  EXPECT_THROW(DrainConnectionNotices([&calls](const std::string&) {
                 if (++calls == 2) {
                   throw std::bad_function_call();
                 }
               }),
               std::bad_function_call);
  std::size_t rest = 0;
  DrainConnectionNotices([&rest](const std::string&) { ++rest; });
  // Of the kMaxQueuedNotices queued, the throwing drain consumed two: the one delivered and the
  // one whose handler threw. All the rest stay queued for the next drain.
  EXPECT_EQ(rest, kMaxQueuedNotices - 2);
}

TEST(HeartbeatRule, ControlLinksProbeEverySecondDataLinksOncePerSilence) {
  struct Step {
    NetMillis at;
    HeartbeatVerdict control;
    HeartbeatVerdict data;
  };
  // Times are milliseconds after the traffic at 0. A control link probes once a second has passed
  // since its last probe: at 1000, 2000 and 3000, and again at 4999. It stays quiet at 2999, only
  // 999 after 2000. A data link probes once at 1000 and then stays quiet. Both links report gone
  // at 5000.
  const Step steps[] = {
      {999, HeartbeatVerdict::kQuiet, HeartbeatVerdict::kQuiet},
      {1000, HeartbeatVerdict::kProbe, HeartbeatVerdict::kProbe},
      {1500, HeartbeatVerdict::kQuiet, HeartbeatVerdict::kQuiet},
      {2000, HeartbeatVerdict::kProbe, HeartbeatVerdict::kQuiet},
      {2999, HeartbeatVerdict::kQuiet, HeartbeatVerdict::kQuiet},
      {3000, HeartbeatVerdict::kProbe, HeartbeatVerdict::kQuiet},
      {4999, HeartbeatVerdict::kProbe, HeartbeatVerdict::kQuiet},
      {5000, HeartbeatVerdict::kGone, HeartbeatVerdict::kGone},
  };
  // The same inputs give different verdicts depending on earlier steps, so ApplyHeartbeatRule
  // keeps its probe history in these LinkTimes. The steps must run in this order on the same two
  // objects.
  LinkTimes control;
  LinkTimes data;
  NoteTraffic(control, 0);
  NoteTraffic(data, 0);
  for (const Step& s : steps) {
    EXPECT_EQ(ApplyHeartbeatRule(LinkKind::kControl, control, s.at), s.control) << s.at;
    EXPECT_EQ(ApplyHeartbeatRule(LinkKind::kData, data, s.at), s.data) << s.at;
  }
  // Traffic ends the silence: the data link may probe again after the next second.
  NoteTraffic(data, 5000);
  EXPECT_EQ(ApplyHeartbeatRule(LinkKind::kData, data, 6000), HeartbeatVerdict::kProbe);
  // A control link that never heard anything (not connected) stays quiet.
  LinkTimes idle;
  EXPECT_EQ(ApplyHeartbeatRule(LinkKind::kControl, idle, 100000), HeartbeatVerdict::kQuiet);

  // The probe unpacks as a transport message: type MESS_HEARTBEAT, the given data port, and the
  // transport NCB command. The acknowledgement differs only in its type.
  const auto probe = UnpackToHeap(BuildHeartbeat(4000));
  EXPECT_EQ(probe->type, MESS_HEARTBEAT);
  EXPECT_EQ(probe->senderDataPort, 4000);
  EXPECT_EQ(probe->ncb.command, kTransportNcbCommand);
  EXPECT_EQ(UnpackToHeap(BuildHeartbeatAck(4000))->type, MESS_HEARTBEAT_ACK);
}

}  // namespace
