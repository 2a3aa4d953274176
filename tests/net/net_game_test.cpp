// The network game level on a scripted NetBIOS: joining, the connected table, the lobby's
// exchange and requests, the token ring's transfers, its repairs and the waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/control_link.h"
#include "engine/net/message_log.h"
#include "engine/net/net.h"
#include "engine/net/net_game.h"
#include "engine/net/roster.h"
#include "engine/net/transport.h"
#include "engine/shell/core/shell_globals.h"
#include "tests/support/fake_peer.h"
#include "tests/support/net_requests.h"
#include "tests/support/scripted_netbios.h"
#include "tests/support/temp_dir.h"

namespace {

// Takes all 16 bytes of a fixed NCB name field, embedded NULs included, so a comparison covers the
// whole field and does not stop at the first NUL.
std::string Field(const char* field) { return std::string(field, 16); }

// Gives each test its own message log in a temporary directory and an empty roster. The destructor
// puts back the roster that was in place before and the default log name, so neither leaks into
// the next test.
class NetGameTest : public ::testing::Test {
 protected:
  NetGameTest() {
    // The joining code builds node names from this prefix; the name checks in JoinTable expect
    // "GLOA21" followed by the slot digit.
    std::snprintf(SharedText(), 4096, "GLOA21");
    // Sends the log into this test's directory, so Log() reads only lines written by this test.
    SetNetworkLogName((dir_.path() / "net.txt").string());
  }
  // Runs before the members are destroyed, so roster_ still holds the roster captured when the
  // empty one was installed.
  ~NetGameTest() override {
    InstallRoster(std::move(roster_));
    SetNetworkLogName(kDefaultNetworkLogName);
  }

  // A joined node: own slot, holder, connected slots with open sessions.
  // (On `net`, a ScriptedNetbios of the test's own, when given.)
  void Joined(int own, int holder, std::vector<int> connected, ScriptedNetbios* net = nullptr) {
    // Tests that build their own ScriptedNetbios pass it in; without one, the fixture's net_ gets
    // the sessions.
    ScriptedNetbios& on = net ? *net : net_;
    NodeNamePrefix = "GLOA21";
    NetSlotTable.ownSlot = static_cast<int16_t>(own);
    NetSlotTable.tokenHolder = static_cast<int16_t>(holder);
    NetSlotTable.joined = 1;
    // A node has no session with itself, so its own slot is never connected through the scripted
    // NetBIOS.
    for (int slot : connected) {
      if (slot != own) {
        on.Connect(slot);
      }
    }
    // Derives the connected table from the slot NCBs just opened.
    UpdateSlotStates();
    // Copying the table into previousConnected makes the starting state count as already seen.
    // Only drops or connects made after this point differ from it.
    std::copy(std::begin(NetSlotTable.connected), std::end(NetSlotTable.connected),
              NetSlotTable.previousConnected);
    // Clears the CALLs and LISTENs recorded while setting up, so each test checks only the calls
    // of the step under test.
    on.calls.clear();
  }

  void Roster(std::vector<int> slots) {
    RosterBuilder builder;
    for (int slot : slots) {
      builder.Add("GLOA21" + std::to_string(slot), "127.0.0.1", 7000 + slot);
    }
    InstallRoster(builder.entries());
  }

  // Flushes first, because buffered lines would otherwise be missing from the file.
  std::string Log() {
    FlushNetworkLog();
    return ReadFileBytes(dir_.path() / "net.txt");
  }
  // Each of the lines is in the message log.
  void ExpectLogged(const std::vector<std::string>& lines) {
    const std::string log = Log();
    for (const std::string& line : lines) {
      EXPECT_NE(log.find(line), std::string::npos) << line;
    }
  }

  TempDir dir_;
  ScriptedNetbios net_;
  // Installing an empty roster returns the one it replaces; that earlier roster is kept here and
  // reinstalled by the destructor.
  std::vector<RosterEntry> roster_ = InstallRoster({});
};

using Calls = std::vector<std::string>;

// --- Joining ----------------------------------------------------------------------

TEST_F(NetGameTest, JoinTable) {
  // Each case gives the names the scripted NetBIOS reports as taken and the CALL result (0 means
  // accepted). It also gives the chng1 switch, the expected own slot (-1: the join fails), the
  // session calls and the expected connected[0].
  struct Case {
    const char* name;
    std::set<int> taken;
    std::optional<uint8_t> call;
    bool chng1;
    int result;
    Calls sessionCalls;  // CALL, LISTEN, CANCEL, DELETE in order
    int connected0;
  };
  // The host takes slot 0 and listens on the other seven slots; its own slot shows as 2 in the
  // connected table. A joiner calls slot 0 only. When that CALL is refused, the joiner still keeps
  // its slot but is not connected to slot 0.
  const Case cases[] = {
      {"host",
       {},
       0,
       false,
       0,
       {"LISTEN 1", "LISTEN 2", "LISTEN 3", "LISTEN 4", "LISTEN 5", "LISTEN 6", "LISTEN 7"},
       2},
      {"second", {0}, 0, false, 1, {"CALL 0"}, 1},
      {"third", {0, 1}, 0, false, 2, {"CALL 0"}, 1},
      {"call refused keeps the slot", {0}, kNrcSessionClosed, false, 1, {"CALL 0"}, 0},
      {"chng1", {0, 1, 2}, 0, true, 1, {"CALL 0"}, 1},
      {"every name taken", {0, 1, 2, 3, 4, 5, 6, 7}, 0, false, -1, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh scripted NetBIOS per case keeps taken names and recorded calls from carrying over.
    ScriptedNetbios net;
    std::snprintf(SharedText(), 4096, "GLOA21");
    net.namesTaken = c.taken;
    net.callResult = c.call;
    CommandLineOptions.test_network_chng1 = c.chng1;
    EXPECT_EQ(ResetNetworkGameState(), c.result);
    EXPECT_EQ(net.Only({"CALL", "LISTEN", "CANCEL", "DELETE"}), c.sessionCalls);
    if (c.result < 0) {
      EXPECT_EQ(NetSlotTable.joined, 0);
      continue;
    }
    EXPECT_EQ(NetSlotTable.joined, 1);
    EXPECT_EQ(NetSlotTable.ownSlot, c.result);
    EXPECT_EQ(NetSlotTable.connected[0], c.connected0);
    // With chng1 the own slot is 1 while every slot NCB carries the name ending in 3.
    const int granted = c.chng1 ? 3 : c.result;
    // The name is padded with blanks to 15 bytes and followed by a NUL in byte 16. For slot 2 this
    // is "GLOA212", then 8 blanks, then '\0'.
    const std::string name = "GLOA21" + std::to_string(granted) + std::string(15 - 7, ' ');
    for (int slot = 0; slot < 8; ++slot) {
      EXPECT_EQ(Field(net.Slot(slot).name), name + '\0') << slot;
    }
  }
}

TEST_F(NetGameTest, JoinGivesUpOnAnUnansweredCallAndASilentServer) {
  struct Case {
    const char* name;
    bool silentServer;
    // Whole seconds pass per frame until fineFrom, then one millisecond per frame, so the moment
    // of giving up is pinned to the millisecond near its limit.
    NetMillis fineFrom;  // frames move the clock by 1 ms from here on, by 1 s before
    NetMillis givesUpAt;
    Calls sessionCalls;
  };
  // An unanswered CALL is given up just past 12 s: 12001 ms, after 1 s steps up to 11990 and 1 ms
  // steps from there. It is followed by CANCEL 0 and DELETE 1. A name request the server never
  // answers is given up at 30 s, with only a CANCEL and a log line.
  const Case cases[] = {
      {"call never answered", false, 11990, 12001, {"CALL 0", "CANCEL 0", "DELETE 1"}},
      {"add name never answered", true, 1 << 30, 30000, {"CANCEL 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedNetbios net;
    std::snprintf(SharedText(), 4096, "GLOA21");
    CommandLineOptions.network_debug = 1;
    net.namesTaken = {0};
    if (c.silentServer) {
      net.namesSilent = {0};
    }
    // With no result set, the scripted CALL is never answered.
    net.callResult.reset();
    net.onFrame = [&](int) { net.clock.Advance(net.clock.Now() < c.fineFrom ? 1000 : 1); };
    EXPECT_EQ(ResetNetworkGameState(), -1);
    EXPECT_EQ(net.Only({"CALL", "LISTEN", "CANCEL", "DELETE"}), c.sessionCalls);
    EXPECT_EQ(net.clock.Now(), c.givesUpAt);
    EXPECT_EQ(NetSlotTable.joined, 0);
    if (c.silentServer) {
      EXPECT_NE(Log().find("WAITING: add name [GLOA210        ] not answered for 30s"),
                std::string::npos);
    } else {
      // The DELETE on slot 1 went out with the own name still in that NCB.
      EXPECT_EQ(std::string(net.Slot(1).name, 7), "GLOA211") << "the own name is deleted";
    }
  }
}

// A reset on a node already joined, or on one whose NCBs are not ready, returns -1 and issues no
// call. Neither changes the own slot.
TEST_F(NetGameTest, ResetWhileJoinedOrInactiveChangesNothing) {
  Joined(2, 0, {0});
  const NetSlotTableRecord before = NetSlotTable;
  EXPECT_EQ(ResetNetworkGameState(), -1);
  EXPECT_TRUE(net_.calls.empty());
  EXPECT_EQ(NetSlotTable.ownSlot, before.ownSlot);
  NetSlotTable.joined = 0;
  NetNcbsReady = 0;
  EXPECT_EQ(ResetNetworkGameState(), -1);
  EXPECT_TRUE(net_.calls.empty());
  EXPECT_EQ(NetSlotTable.ownSlot, 2);
}

// --- The connected table --------------------------------------------------------

TEST_F(NetGameTest, UpdateSlotStatesTable) {
  // Each case sets slot 3's session number and completion code. 0x00 and 0x06 count as connected
  // when the session number is non-zero. 0x0A, 0x0B and the pending 0xFF do not, and neither does
  // session number 0.
  struct Case {
    uint8_t lsn;
    uint8_t cplt;
    uint8_t connected;
  };
  const Case cases[] = {{20, 0x00, 1}, {20, 0x06, 1},  {20, 0x0A, 0}, {20, 0xFF, 0},
                        {0, 0x00, 0},  {232, 0x00, 1}, {20, 0x0B, 0}};
  CommandLineOptions.network_debug = 1;
  NetSlotTable.ownSlot = 0;
  for (const Case& c : cases) {
    // connected[0] stays 2 because slot 0 is the own slot here, and exchangeCount stays 8 in every
    // case.
    SCOPED_TRACE(int{c.cplt});
    SetNcbLsn(&net_.Slot(3), c.lsn);
    CompleteNcb(&net_.Slot(3), c.cplt);
    UpdateSlotStates();
    EXPECT_EQ(NetSlotTable.connected[3], c.connected);
    EXPECT_EQ(NetSlotTable.connected[0], 2);
    EXPECT_EQ(NetSlotTable.exchangeCount, 8);
  }
  UpdateSlotStates();  // nothing changed: no line
  const std::string log = Log();
  std::size_t lines = 0;
  // Counts one log line per case, including the 0x00 to 0x06 case where connected stays 1. So a
  // line follows a change in the slot's NCB state, while the call at 807 with nothing changed adds
  // none.
  for (std::size_t at = log.find("SLOTSTATE: slot 3"); at != std::string::npos;
       at = log.find("SLOTSTATE: slot 3", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, std::size(cases));
}

// --- The lobby ---------------------------------------------------------------------

class LobbyTest : public NetGameTest {
 protected:
  // This node is the holder (slot 0) alone; every exchange is local.
  void Present(std::vector<int> slots, std::vector<uint8_t> colours) {
    // Node 0 holds the token with no sessions, so the holder's array is the local one and requests
    // are served in the same call.
    Joined(0, 0, {});
    std::memset(records(), 0, sizeof net_.lobby.records);
    for (int slot : slots) {
      records()[slot].present = 1;
    }
    // Every record gets the same colour array, so all views of the colours agree before the
    // request.
    for (int k = 0; k < 8; ++k) {
      for (auto& record : net_.lobby.records) {
        record.colours[k] = colours[k];
      }
    }
    net_.lobby.LobbySlot = 0;
  }
  LobbyRecord* records() { return net_.lobby.records; }
};

// Colours run 0..7 and wrap around. A colour is taken only by another present slot. For example,
// NEXT from 7 tries 0 and 1, both taken, and lands on 2. PREVIOUS from 2 tries 1 and 0 and lands
// on 7. With all eight slots present, slot 7 comes back to 7.
TEST_F(LobbyTest, ColourStepTable) {
  struct Case {
    const char* name;
    int slot;
    uint8_t request;
    std::vector<int> present;
    std::vector<uint8_t> colours;
    int16_t playerCount;
    uint8_t expected;
  };
  // The join cases expect 7, 0 and 7. With seven slots present, slot 1 stays at colour 1 for both
  // NEXT and PREVIOUS.
  const Case cases[] = {
      {"next from 7 skips 0 and 1", 2, kLobbyNextColour, {0, 1, 2}, {0, 1, 7, 0, 0, 0, 0, 0}, 3, 2},
      {"previous from 2 skips 1 and 0",
       2,
       kLobbyPreviousColour,
       {0, 1, 2},
       {0, 1, 2, 3, 3, 3, 3, 3},
       3,
       7},
      {"previous moves even when free",
       2,
       kLobbyPreviousColour,
       {0, 2},
       {5, 0, 4, 0, 0, 0, 0, 0},
       2,
       3},
      {"join of slot 0 starts at 0", 0, kLobbyJoin, {0}, {3, 0, 0, 0, 0, 0, 0, 0}, 1, 7},
      {"join of slot 3 starts at 2", 3, kLobbyJoin, {0, 3}, {1, 0, 0, 0, 0, 0, 0, 0}, 2, 0},
      {"join skips taken colours", 3, kLobbyJoin, {0, 1, 3}, {1, 0, 0, 0, 0, 0, 0, 0}, 2, 7},
      {"seven present refuse 4",
       1,
       kLobbyNextColour,
       {0, 1, 2, 3, 4, 5, 6},
       {0, 1, 2, 3, 4, 5, 6, 0},
       7,
       1},
      {"seven present refuse 3",
       1,
       kLobbyPreviousColour,
       {0, 1, 2, 3, 4, 5, 6},
       {0, 1, 2, 3, 4, 5, 6, 0},
       7,
       1},
      {"all taken: back where it was",
       7,
       kLobbyNextColour,
       {0, 1, 2, 3, 4, 5, 6, 7},
       {0, 1, 2, 3, 4, 5, 6, 7},
       6,
       7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Present(c.present, c.colours);
    // The last case sets a count of 6 with eight slots present. Its result shows the count does
    // not decide which colours are taken.
    net_.lobby.LobbyPlayerCount = c.playerCount;
    records()[c.slot].request = c.request;
    // Returns 0 because no start was requested.
    EXPECT_EQ(NetworkGetState(), 0);
    // The result is read from record 0, the holder's array, since this node is slot 0 and the
    // holder.
    EXPECT_EQ(records()[0].colours[c.slot], c.expected);
  }
}

// With slot 1 as holder and no session with it, this node serves nothing. Slot 2's colour stays 7
// in both arrays.
TEST_F(LobbyTest, ColourRequestsAreServedOnlyByTheHolder) {
  Present({0, 1, 2}, {0, 1, 7, 0, 0, 0, 0, 0});
  NetSlotTable.tokenHolder = 1;  // not connected: the exchange keeps the local array
  net_.lobby.LobbySlot = 0;
  records()[2].request = kLobbyNextColour;
  NetworkGetState();
  EXPECT_EQ(records()[1].colours[2], 7);
  EXPECT_EQ(records()[0].colours[2], 7);
}

// Start takes the level from the holder's record value (53). It sets flag 0x10 next to the
// existing 0x01. The player number is the highest present slot plus one (5 + 1 = 6), while the
// lobby count is the three present. The unanswered LISTEN on slot 3 is cancelled, and the request
// byte is cleared.
TEST_F(LobbyTest, StartSetsTheMatchFromTheHolderInTheSameFrame) {
  Present({0, 2, 5}, {0, 1, 2, 3, 4, 5, 6, 7});
  net_.Slot(3).cmd_cplt = 0xFF;  // an unanswered LISTEN
  GameModeFlags[0] = 0x01;
  records()[0].value = 53;
  records()[2].request = kLobbyStart;
  EXPECT_EQ(NetworkGetState(), 1);
  EXPECT_EQ(GameModeFlags[0], 0x11);
  EXPECT_EQ(D41A0_0.LevelIndex_0xc, 0);
  EXPECT_EQ(CurrentLevelNumber, 53);
  EXPECT_EQ(D41A0_0.NumberOfPlayers_0xe, 6) << "the highest present slot + 1, not the count";
  EXPECT_EQ(net_.lobby.FrontEndDone, 1);
  EXPECT_EQ(net_.lobby.LobbyPlayerCount, 3);
  EXPECT_EQ(net_.CallsOf("CANCEL"), Calls{"CANCEL 3"});
  EXPECT_EQ(records()[0].request, 0);
}

// Each case starts from slot 1 at colour 4 and the level at 7. A colour out of range keeps 4. A
// start is accepted only from value 50 up. 200 is read as -56 and refused. Refused starts leave
// the level and the flags as they were, and a set-value of 49 leaves the holder's 51.
TEST_F(LobbyTest, BadHolderBytesAreIgnoredAlike) {
  struct Case {
    const char* name;
    uint8_t colour;
    uint8_t value;
    uint8_t request;
    uint8_t expectedColour;
    uint8_t result;
  };
  const Case cases[] = {
      {"colour 9 keeps the old colour", 9, 55, 0, 4, 0},
      {"start at value 0", 4, 0, kLobbyStart, 4, 0},
      {"start at value 49", 4, 49, kLobbyStart, 4, 0},
      {"start at value 200 (-56)", 4, 200, kLobbyStart, 4, 0},
      {"start at value 50", 4, 50, kLobbyStart, 4, 1},
      {"set value 49", 4, 49, kLobbySetValue, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Present({0, 1}, {0, 4, 0, 0, 0, 0, 0, 0});
    net_.lobby.LobbyColourTable[1] = 4;
    CurrentLevelNumber = 7;
    GameModeFlags[0] = 0;
    records()[0].colours[1] = c.colour;
    records()[0].value = 51;
    records()[1].value = c.value;
    // A start reads the holder's record value, so that is where the case's value goes.
    if (c.request == kLobbyStart) {
      records()[0].value = c.value;
    }
    records()[1].request = c.request;
    EXPECT_EQ(NetworkGetState(), c.result);
    EXPECT_EQ(net_.lobby.LobbyColourTable[1], c.expectedColour);
    EXPECT_EQ(records()[1].colours[1], c.expectedColour);
    EXPECT_EQ(LobbyChoiceByte(1), c.expectedColour);
    if (c.result == 0) {
      EXPECT_EQ(CurrentLevelNumber, 7);
      EXPECT_EQ(GameModeFlags[0], 0);
    }
    if (c.request == kLobbySetValue) {
      EXPECT_EQ(records()[0].value, 51);
    }
  }
}

// Slot 3 leaving clears its present flag and its gone mark, and sets the palette once. Palette
// bytes 402..443 are zeroed: colours 134 to 147, three bytes each. The bytes on either side keep
// 9. The node's own LEAVE then ends its lobby with result 1.
TEST_F(LobbyTest, LeaveClearsThePaletteAndEndsTheOwnLobby) {
  Present({0, 3}, {0, 1, 2, 3, 4, 5, 6, 7});
  std::memset(net_.lobby.menuPalette, 9, 768);
  PeerGoneMarks[3] = 1;
  records()[3].request = kLobbyLeave;
  EXPECT_EQ(NetworkGetState(), 0);
  EXPECT_EQ(records()[3].present, 0);
  EXPECT_EQ(PeerGoneMarks[3], 0) << "the mark stands for the repair";
  EXPECT_EQ(net_.paletteSets, 1);
  EXPECT_EQ(net_.lobby.menuPalette[134 * 3 - 1], 9);
  EXPECT_EQ(net_.lobby.menuPalette[134 * 3], 0);
  EXPECT_EQ(net_.lobby.menuPalette[148 * 3 - 1], 0);
  EXPECT_EQ(net_.lobby.menuPalette[148 * 3], 9);
  EXPECT_EQ(net_.lobby.LobbyPlayerCount, 1);
  records()[0].request = kLobbyLeave;
  EXPECT_EQ(NetworkGetState(), 1);
}

// --- The exchange -------------------------------------------------------------------

TEST_F(NetGameTest, ExchangeTable) {
  struct Case {
    bool holder;
    std::vector<int> connected;
    uint32_t size;
  };
  std::vector<Case> cases;
  // Two roles times two connected sets times four sizes make 16 cases. 70000 bytes needs two
  // chunks, and the 560000-byte array needs ten.
  for (bool holder : {true, false}) {
    for (const std::vector<int>& connected :
         {std::vector<int>{0, 1, 3}, std::vector<int>{1, 2, 3, 4, 5, 6, 7}}) {
      for (uint32_t size : {10u, 11u, 2124u, 70000u}) {
        cases.push_back({holder, connected, size});
      }
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.holder) + " " + std::to_string(c.connected.size()) + " " +
                 std::to_string(c.size));
    ScriptedNetbios net;
    // A non-holder is slot 3 with slot 0 holding the token. In the set 1..7, slot 0 is missing, so
    // that non-holder has no holder to exchange with.
    const int own = c.holder ? 0 : 3;
    Joined(own, 0, c.connected, &net);
    // Record s starts filled with s + 1, so any byte left unchanged shows it was never
    // overwritten.
    std::vector<uint8_t> records(c.size * 8);
    for (int slot = 0; slot < 8; ++slot) {
      std::fill_n(records.begin() + slot * c.size, c.size, static_cast<uint8_t>(slot + 1));
    }
    const std::vector<uint8_t> before = records;
    // What the peers send: slot s's record filled with 0x40 + s; the holder's array 0x80 + s.
    auto chunks = [](const std::vector<uint8_t>& bytes) {
      std::vector<ScriptedNetbios::Incoming> out;
      for (std::size_t at = 0; at < bytes.size(); at += kChunkBytes) {
        const std::size_t n = std::min<std::size_t>(kChunkBytes, bytes.size() - at);
        out.push_back({std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + n), 0});
      }
      return out;
    };
    std::vector<uint8_t> holderArray(c.size * 8);
    for (int slot = 0; slot < 8; ++slot) {
      std::fill_n(holderArray.begin() + slot * c.size, c.size, static_cast<uint8_t>(0x80 + slot));
    }
    // Data is queued for all eight slots, but only connected peers are read. The holder gets one
    // record per peer; a non-holder gets the holder's whole array.
    for (int slot = 0; slot < 8; ++slot) {
      std::vector<uint8_t> record(c.size, static_cast<uint8_t>(0x40 + slot));
      for (auto& piece : chunks(c.holder ? record : holderArray)) {
        net.incoming[slot].push_back(piece);
      }
    }
    ExchangePlayerPackets(records.data(), c.size);

    Calls expected;
    // Splits a transfer into full 61440-byte chunks and a remainder. For example, 560000 bytes
    // gives nine SENDs of 61440 and one of 7040.
    auto transfer = [&](const char* command, int slot, uint32_t bytes) {
      for (; bytes > kChunkBytes; bytes -= kChunkBytes) {
        expected.push_back(std::string(command) + " " + std::to_string(slot) + " 61440");
      }
      expected.push_back(std::string(command) + " " + std::to_string(slot) + " " +
                         std::to_string(bytes));
    };
    std::vector<int> peers;
    for (int slot : c.connected) {
      if (slot != own) {
        peers.push_back(slot);
      }
    }
    // The holder first receives every peer's record, then sends the whole array to each peer. A
    // non-holder sends its record to slot 0 and receives the array, and only when slot 0 is
    // connected.
    if (c.holder) {
      for (int slot : peers) {
        transfer("RECEIVE", slot, c.size);
      }
      for (int slot : peers) {
        transfer("SEND", slot, c.size * 8);
      }
    } else {
      const bool holderConnected = std::count(peers.begin(), peers.end(), 0) != 0;
      if (holderConnected) {
        transfer("SEND", 0, c.size);
        transfer("RECEIVE", 0, c.size * 8);
      }
    }
    EXPECT_EQ(net.Only({"SEND", "RECEIVE"}), expected);
    // The own record always keeps s + 1. At the holder, each peer's record takes 0x40 + s. At a
    // non-holder connected to the holder, every other record takes 0x80 + s, connected or not.
    // Only the first and last byte of each record are checked.
    for (int slot = 0; slot < 8; ++slot) {
      const bool peer = std::count(peers.begin(), peers.end(), slot) != 0;
      uint8_t want = static_cast<uint8_t>(slot + 1);
      if (slot != own) {
        if (c.holder && peer) {
          want = static_cast<uint8_t>(0x40 + slot);
        } else if (!c.holder && std::count(peers.begin(), peers.end(), 0) != 0) {
          want = static_cast<uint8_t>(0x80 + slot);
        }
      }
      EXPECT_EQ(records[slot * c.size], want) << slot;
      EXPECT_EQ(records[slot * c.size + c.size - 1], want) << slot;
    }
  }
}

TEST_F(NetGameTest, AFailedChunkStopsTheTransferAndAnIncompleteReceiveKeepsTheRecord) {
  Joined(0, 0, {1, 2});
  // Sends to slot 1 fail once the first chunk is out. The 72000-byte array then reaches slot 1 as
  // 61440 bytes only, and slot 2 as 61440 and 10560.
  net_.sendResult[1] = kNrcSessionClosed;
  std::vector<uint8_t> records(8 * 9000, 0);
  net_.incoming[1].push_back({std::vector<uint8_t>(9000, 0x41), 0});
  net_.incoming[2].push_back({std::vector<uint8_t>(9000, 0x42), kNrcIncomplete});
  ExchangePlayerPackets(records.data(), 9000);
  // Slot 1's record arrived before the failed send, so it is in place.
  EXPECT_EQ(records[9000], 0x41);
  EXPECT_EQ(records[18000], 0) << "0x06: nothing copied";
  EXPECT_EQ(net_.Only({"SEND"}), (Calls{"SEND 1 61440", "SEND 2 61440", "SEND 2 10560"}));
}

// A peer's record shorter than asked for is its bytes and zeros, never what another peer's
// record left in the staging buffer: at the holder (one record a peer) and at a non-holder
// (the holder's whole array).
TEST_F(NetGameTest, AShortRecordIsFilledWithZerosNotAnotherPeersBytes) {
  struct Case {
    const char* name;
    bool holder;
    std::vector<std::size_t> sent;  // bytes that arrive from slots 1, 2, ... (holder) or 0
    uint32_t size;
  };
  // At the holder, a record that arrives with 9 of 10 bytes, or none, is zeroed past what arrived.
  // At a non-holder, 25 of 80 bytes of the holder's array leave the rest zero. Slots that are not
  // exchanged keep 0xEE.
  const Case cases[] = {
      {"full, then 9 of 10, then none", true, {10, 9, 0}, 10},
      {"none first, then full, then 1", true, {0, 10, 1}, 10},
      {"the holder's array cut short", false, {25}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedNetbios net;
    const int own = c.holder ? 0 : 3;
    Joined(own, 0, {0, 1, 2, 3}, &net);
    std::vector<uint8_t> records(c.size * 8, 0xEE);
    std::vector<uint8_t> expected = records;
    for (std::size_t k = 0; k < c.sent.size(); ++k) {
      const int from = c.holder ? static_cast<int>(k) + 1 : 0;
      const std::size_t at = c.holder ? from * c.size : 0;
      const std::size_t whole = c.holder ? c.size : 8 * c.size;
      const uint8_t fill = static_cast<uint8_t>(0x40 + from);
      net.incoming[from].push_back({std::vector<uint8_t>(c.sent[k], fill), 0});
      std::fill_n(expected.begin() + at, whole, 0);
      std::fill_n(expected.begin() + at, c.sent[k], fill);
    }
    // A non-holder never takes its own record from the holder's array, so slot 3's bytes 30..39
    // stay 0xEE.
    if (!c.holder) {
      std::fill_n(expected.begin() + own * c.size, c.size, 0xEE);  // the own record is kept
    }
    ExchangePlayerPackets(records.data(), c.size);
    EXPECT_EQ(records, expected);
  }
}

TEST_F(NetGameTest, ASilentConnectedSlotIsHungUpByTheHolderOnlyAfter30s) {
  Joined(0, 0, {1, 2});
  net_.incoming[2].push_back({std::vector<uint8_t>(10, 0x42), 0});
  NetMillis gaveUpAt = 0;
  // The hook only records the clock time at which the CANCEL is issued.
  net_.script = [&](NCB* ncb) {
    if (ncb->command == kNcbCancel) {
      gaveUpAt = net_.clock.Now();
    }
    return false;
  };
  std::atomic<bool> done{false};
  // Moves the clock 500 ms at a time while the exchange waits for slot 1, which never sends.
  std::thread ticker([&] {
    while (!done) {
      net_.clock.Advance(500);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  std::vector<uint8_t> records(80, 0);
  ExchangePlayerPackets(records.data(), 10);
  done = true;
  ticker.join();
  // Slot 1 is given up only once 30 s have passed on the clock; it is then cancelled and hung up.
  // Slot 2's record at offset 20 still arrives, and two SENDs go out in all.
  EXPECT_GE(gaveUpAt, 30000);
  EXPECT_EQ(net_.Only({"CANCEL", "HANGUP"}), (Calls{"CANCEL 1", "HANGUP 1"}));
  EXPECT_EQ(records[20], 0x42) << "the next slot is still served";
  EXPECT_EQ(net_.CallsOf("SEND").size(), 2u);
}

// --- Repairs -------------------------------------------------------------------------

TEST_F(NetGameTest, AVanishedHolderPassesTheTokenToTheLowestSurvivor) {
  struct Case {
    int own;
    std::vector<int> connected;
    std::vector<int> roster;
    Calls repair;
    int holder;
  };
  // The lowest survivor, slot 1, takes the token. Slot 1 listens for slot 2 and slot 2 calls slot
  // 1. Without a roster, the survivors come from the connected table, and the log shows roster=-1.
  const Case cases[] = {
      {1, {0}, {1, 2}, {"LISTEN 2"}, 1},
      {2, {0}, {1, 2}, {"CALL 1"}, 1},
      {2, {0, 1}, {}, {"CALL 1"}, 1},
  };
  for (const Case& c : cases) {
    ScriptedNetbios net;
    CommandLineOptions.network_debug = 1;
    Joined(c.own, 0, c.connected, &net);
    Roster(c.roster);
    net.Drop(0);
    net.calls.clear();
    UpdateSlotStates();
    std::vector<uint8_t> records(80);
    CheckPeersGone();
    // In every case slot 0 is hung up twice, its castle is taken down, its gone mark is set and a
    // LEAVE is placed in its lobby record.
    EXPECT_EQ(NetSlotTable.tokenHolder, c.holder);
    EXPECT_EQ(net.Only({"CALL", "LISTEN"}), c.repair);
    EXPECT_EQ(net.CallsOf("HANGUP"), (Calls{"HANGUP 0", "HANGUP 0"}));
    EXPECT_EQ(net.castlesTakenDown, std::vector<int>{0});
    EXPECT_EQ(PeerGoneMarks[0], 1);
    EXPECT_EQ(net.lobby.records[0].request, kLobbyLeave);
  }
  ExpectLogged({"PEERGONE: player 0 vanished (token holder was 0)",
                "PEERGONE: token moves to 1 (I am 2)",
                "SEEDSURV: leaving=0 roster=2 survivors=[01100000]",
                "SEEDSURV: leaving=0 roster=-1 survivors=[01100000]"});
}

TEST_F(NetGameTest, TheHostListensAgainOnAFreedSlot) {
  CommandLineOptions.network_debug = 1;
  // The host stays holder when slot 2 drops and listens on slot 2 again.
  Joined(0, 0, {1, 2});
  net_.Drop(2);
  UpdateSlotStates();
  CheckPeersGone();
  EXPECT_EQ(net_.Only({"CALL", "LISTEN"}), Calls{"LISTEN 2"});
  EXPECT_EQ(NetSlotTable.tokenHolder, 0);
  EXPECT_NE(Log().find("SLOTFREE: listening again on slot 2 for a newcomer"), std::string::npos);
}

TEST_F(NetGameTest, RewireFollowsTheServerWithHysteresis) {
  CommandLineOptions.network_debug = 1;
  Joined(3, 0, {0, 2});
  Roster({0, 2, 3});
  // The first call only notes slot 0 as the server and issues nothing.
  RewireToServer();  // the first call remembers slot 0
  EXPECT_TRUE(net_.calls.empty());
  Roster({2, 3});
  // Slot 0's lobby record holds colour 6 for slot 5 and value 49. The re-wiring copies the colours
  // into the new server's record, but the value 49 does not replace 52.
  net_.lobby.records[0].present = 1;
  net_.lobby.records[0].colours[5] = 6;
  net_.lobby.records[0].value = 49;
  net_.lobby.records[2].value = 52;
  RewireToServer();
  EXPECT_EQ(NetSlotTable.tokenHolder, 2) << "a new lowest slot moves the token at once";
  EXPECT_EQ(net_.lobby.records[2].colours[5], 6);
  EXPECT_EQ(net_.lobby.records[2].value, 52) << "kept: a value below 50 is not carried";
  // Slot 0 is only hung up; slot 2, already connected, needs no new CALL.
  EXPECT_EQ(net_.Only({"CANCEL", "HANGUP", "CALL", "LISTEN"}), Calls{"HANGUP 0"});
  // Slot 2 stays the server while its session is down: only after 1.00 s.
  net_.Drop(2);
  UpdateSlotStates();
  net_.calls.clear();
  // At 990 ms after the drop nothing is issued; the CALL to slot 2 goes out at 1000 ms.
  net_.clock.Advance(990);
  RewireToServer();
  EXPECT_TRUE(net_.calls.empty());
  net_.clock.Advance(10);
  RewireToServer();
  EXPECT_EQ(net_.Only({"CALL", "LISTEN"}), Calls{"CALL 2"});
  ExpectLogged({"REWIRE: server is now slot 2, I am 3 (calling it)",
                "REWIRE: slot 0 is nobody now, putting it down",
                "REWIRE: token moves from 0 to 2"});
}

// The frame's connected table is taken before the exchange; a CALL or LISTEN that completes
// after it has opened the session the re-wiring is about to ask for again.
TEST_F(NetGameTest, RewireKeepsASessionOpenedSinceTheConnectedTable) {
  struct Case {
    const char* name;
    int own;
    std::vector<int> roster;
    Calls calls;  // CALL and LISTEN the re-wiring issues
  } cases[] = {
      {"calling the server", 3, {1, 2, 3}, {}},
      {"becoming the server",
       1,
       {1, 2, 3},
       {"LISTEN 0", "LISTEN 3", "LISTEN 4", "LISTEN 5", "LISTEN 6", "LISTEN 7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedNetbios net;
    Joined(c.own, 0, {0}, &net);
    Roster({0, 1, 2, 3});
    RewireToServer();  // slot 0 remembered
    Roster(c.roster);
    net.callResult.reset();
    // The session with slot 1 (calling) or 2 (listening) is pending when the table is taken,
    // and opens before the re-wiring runs.
    const int opening = c.own == 1 ? 2 : 1;
    if (c.own == 1) {
      ListenSlot(opening);
    } else {
      CallSlot(opening);
    }
    // The table is taken while that session is still pending and slot 0 has dropped. The session
    // then opens before the re-wiring runs.
    net.Drop(0);
    UpdateSlotStates();
    net.Connect(opening);
    net.calls.clear();
    net.clock.Advance(1000);
    RewireToServer();
    // The opened slot gets no second CALL or LISTEN, its session stays open, and slot 1 holds the
    // token.
    EXPECT_EQ(net.Only({"CALL", "LISTEN"}), c.calls);
    EXPECT_EQ(net.CallsOf("HANGUP").size(), 1u) << "slot 0 only";
    EXPECT_NE(NcbLsn(&net.Slot(opening)), 0);
    EXPECT_EQ(NetSlotTable.tokenHolder, 1);
  }
}

TEST_F(NetGameTest, PlayerLeftInItsThreeBranches) {
  // Not the holder: hang-up only.
  Joined(0, 0, {1, 2});
  // Slot 2 is not the holder, so only its session is hung up.
  HandlePlayerLeft(2);
  EXPECT_EQ(net_.Only({"HANGUP", "SEND", "RECEIVE", "CALL", "LISTEN"}), Calls{"HANGUP 2"});
  EXPECT_EQ(NetSlotTable.tokenHolder, 0);

  // The holder itself leaves: survivors sent to each connected slot, then it leaves.
  {
    ScriptedNetbios net;
    Joined(0, 0, {});
    // Connected after Joined, so these are the node's only sessions.
    net.Connect(1);
    net.Connect(3);
    UpdateSlotStates();
    net.calls.clear();
    HandlePlayerLeft(0);
    // The survivor list has one byte per slot. Slots 1 and 3 are marked 1, and the list is sent to
    // each in turn before the holder deletes its name and leaves.
    EXPECT_EQ(net.Only({"SEND"}), (Calls{"SEND 1 8", "SEND 3 8"}));
    EXPECT_EQ(net.sent[1][0], (std::vector<uint8_t>{0, 1, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(NetSlotTable.joined, 0);
    EXPECT_EQ(net.CallsOf("DELETE"), Calls{"DELETE 0"});
  }
  // Another holder leaves: its list decides; the lowest survivor holds.
  for (int own : {1, 3}) {
    ScriptedNetbios net;
    NodeNamePrefix = "GLOA21";
    NetSlotTable.ownSlot = static_cast<int16_t>(own);
    NetSlotTable.joined = 1;
    net.Connect(0);
    UpdateSlotStates();
    // The survivor list slot 0 sends decides the new holder: the lowest marked slot, 1. Slot 1
    // then listens for slot 3, and slot 3 calls slot 1.
    net.listenAnswers = true;
    net.incoming[0].push_back({{0, 1, 0, 1, 0, 0, 0, 0}, 0});
    net.calls.clear();
    HandlePlayerLeft(0);
    EXPECT_EQ(NetSlotTable.tokenHolder, 1);
    EXPECT_EQ(net.Only({"CALL", "LISTEN"}), own == 1 ? Calls{"LISTEN 3"} : Calls{"CALL 1"});
  }
}

TEST_F(NetGameTest, RepairWaitsAreBoundedAt30s) {
  struct Case {
    int own;
    const char* gives;
  };
  for (const Case& c : {Case{1, "LISTEN"}, Case{2, "CALL"}}) {
    SCOPED_TRACE(c.gives);
    ScriptedNetbios net;
    NodeNamePrefix = "GLOA21";
    NetSlotTable.ownSlot = static_cast<int16_t>(c.own);
    NetSlotTable.joined = 1;
    // Every CALL fails with 0x0A, shown as decimal 10 in the error text.
    net.callResult = kNrcSessionClosed;  // every CALL fails at once
    Roster({1, 2});
    std::atomic<bool> done{false};
    // Moves the clock 100 ms at a time, so each repair wait runs into its 30 s bound.
    std::thread ticker([&] {
      while (!done) {
        net.clock.Advance(100);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    });
    HandlePlayerLeft(0);
    done = true;
    ticker.join();
    EXPECT_GE(net.clock.Now(), 30000);
    // Slot 2 keeps calling slot 1 until the bound. Slot 1 listens for slot 2 once and cancels the
    // LISTEN at the bound.
    if (c.own == 2) {
      EXPECT_GT(net.CallsOf("CALL").size(), 1u) << "a failed CALL is made again";
      EXPECT_EQ(std::string(SharedText()), "Error code (CALL) : 10");
    } else {
      EXPECT_EQ(net.Only({"LISTEN", "CANCEL"}), (Calls{"LISTEN 2", "CANCEL 2"}));
    }
  }
}

// The host was the control server and this node took it over: the server counts as
// confirmed at once, but the node's control connection to itself opens only later, and a
// LISTEN sent before it would never reach the server. The new holder's LISTENs wait for
// the connection, within the repair's bound.
TEST_F(NetGameTest, ANewHoldersListensWaitForItsControlConnection) {
  constexpr NetMillis kNever = std::numeric_limits<NetMillis>::max();
  for (const NetMillis opensAt : {NetMillis{2000}, kNever}) {
    SCOPED_TRACE(opensAt);
    ScriptedNetbios net;
    Joined(1, 0, {0}, &net);
    Roster({1, 2});
    // The server counts as confirmed from the start, but no control connection exists until the
    // ticker installs one.
    InstallTransportForTests(std::make_unique<NetworkClass>(false, true, "127.0.0.1", 0, 1));
    ActiveTransport()->serverConfirmed = true;
    net.Drop(0);
    UpdateSlotStates();
    std::atomic<bool> done{false};
    std::thread ticker([&] {
      // Holds the server end once opened, so the connection stays up until the thread ends.
      std::optional<FakePeer> server;
      while (!done) {
        net.clock.Advance(100);
        if (!server && net.clock.Now() >= opensAt) {
          auto [engineEnd, peer] = FakePeer::Pair();
          InstallCtrlSocket(std::move(engineEnd));
          server = std::move(peer);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    });
    CheckPeersGone();
    const NetMillis returnedAt = net.clock.Now();
    done = true;
    ticker.join();
    // Removes the connection and the transport, so the next case and later tests start without
    // them.
    CloseCtrlSocket();
    InstallTransportForTests(nullptr);
    // A single LISTEN goes out in both cases. It returns after the connection opens, or at 30 s
    // when it never does.
    EXPECT_EQ(net.Only({"LISTEN"}), Calls{"LISTEN 2"});
    if (opensAt == kNever) {
      EXPECT_GE(returnedAt, 30000);
    } else {
      EXPECT_GE(returnedAt, opensAt);
      EXPECT_LT(returnedAt, 30000);
    }
  }
}

TEST_F(NetGameTest, ShutdownCancelsPendingListensAndReturns) {
  Joined(0, 0, {});
  for (int slot = 1; slot < 8; ++slot) {
    ListenSlot(slot);
  }
  net_.calls.clear();
  // Each of the seven pending LISTENs is cancelled, and the NCBs are marked not ready.
  ShutdownNetworkNcbs();
  EXPECT_EQ(NetNcbsReady, 0);
  EXPECT_EQ(net_.CallsOf("CANCEL").size(), 7u);
}

// --- Waits ---------------------------------------------------------------------------

TEST_F(NetGameTest, StuckLinesAtThreeAndSixSecondsThenTheCompletion) {
  CommandLineOptions.network_debug = 1;
  NCB& ncb = net_.Slot(4);
  MarkNcbPending(&ncb);
  // Each step is seen by the waiter before the next: a waiter that a loaded machine keeps
  // off the processor would otherwise see 3.9 s and then 7 s, and rightly report only once.
  const uint64_t before = net_.clock.Reads();
  // Sets the clock to 3 s, 6 s and 7 s, each after the waiter has read the previous time, then
  // completes the NCB with 0x0A.
  std::thread other([&] {
    net_.clock.AwaitReadAfter(before);  // the waiter has taken its start time
    for (NetMillis now : {3000, 6000, 7000}) {
      net_.clock.Set(now);
      net_.clock.AwaitReadAfter(net_.clock.Reads());
    }
    CompleteNcb(&ncb, kNrcSessionClosed);
  });
  EXPECT_EQ(WaitNcbComplete(&ncb, "receive packet"), kNrcSessionClosed);
  other.join();
  ExpectLogged({"STUCK: receive packet pending 3s", "STUCK: receive packet pending 6s",
                "STUCK: receive packet completed after 7s with 0x0A"});
  // The NCB completes at 7 s, so no 9 s line is written.
  EXPECT_EQ(Log().find("STUCK: receive packet pending 9s"), std::string::npos);
}

TEST_F(NetGameTest, CompletionsOnAnotherThreadAreNeverLost) {
  NCB& ncb = net_.Slot(5);
  std::atomic<int> armed{0};
  // Each round marks the NCB pending before arming the completer. A completion could otherwise
  // land before the mark and be overwritten, and the wait would never end. Codes are i % 0x40,
  // always below 0x40 and so never 0xFF; round 65, for example, completes with 1.
  constexpr int kRounds = 10000;
  std::thread completer([&] {
    for (int i = 1; i <= kRounds; ++i) {
      // Spins until the main thread has armed this round.
      while (armed.load() != i) {
      }
      CompleteNcb(&ncb, static_cast<uint8_t>(i % 0x40));
    }
  });
  int wrong = 0;
  for (int i = 1; i <= kRounds; ++i) {
    MarkNcbPending(&ncb);
    armed.store(i);
    // Counts rounds where the wait returned a code other than the one completed.
    wrong += WaitNcbComplete(&ncb, "send packet") != static_cast<uint8_t>(i % 0x40) ? 1 : 0;
  }
  completer.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
