// A game node reduced to its network layer, for tests that need real processes:
//   net_test_node server <port> [options]
//   net_test_node client <address> <controlPort> <dataPort> [options]
// options: --network_debug, --net_delay N, --net_jitter N, --net_stall N, --net_stall_every N.
// It starts the network, prints "PORT <dataPort>", then reads one command per line from its
// standard input until it closes; then it stops the network and exits 0. Commands name an
// NCB (any word; each has its own 61,440-byte buffer) and answer with one line:
//   ADDNAME|DELETE <ncb> <name>; LISTEN|CALL <ncb> <name> <callname>; RECEIVE|HANGUP <ncb>;
//   SEND <ncb> <size> <seed>          issue the command; answer "ISSUED <ncb>"
//   WAIT <ncb> <timeoutMs>            "DONE <ncb> <cplt> <retcode> <lsn> <length> <crc>" once
//                                     complete (crc of the buffer's first length bytes), or
//                                     "TIMEOUT <ncb>"
//   ROSTER                            "ROSTER <count> name@address:port ..."
//   STATUS                            "STATUS <isServer> <controlOpen> <ownName|->"
// and the network game level on slot NCBs of its own:
//   JOIN <prefix>                     "JOINED <slot>" (ResetNetworkGameState)
//   SLOTS                             "SLOTS <connected of slots 0..7> <holder>"
//   TURNS <n> <pauseMs> [<leaveTurn> [<size>]]
//                                     n turns of 8 records (10 bytes unless size), a line
//                                     "TURN <t> <crc of the array> <holder>" each, then
//                                     "TURNS <turns played>"; at leaveTurn this node's input
//                                     asks to leave, and every node that reads such an input
//                                     runs HandlePlayerLeft (the leaver then stops); the
//                                     n-th turn's input says it is the node's last, and
//                                     every node that reads such an input stops after that
//                                     turn, so nodes that fell some turns apart while the
//                                     ring was broken end in the same exchange
//   RUN <size>                        turns without lines, for as long as the node runs
//   LEAVE                             "LEFT" (HangUpSlot of the own slot)
//   LOBBY <players> <level> <turns> <minFrames> [<leaveFrame> [<pauseMs>]]
//                                     the lobby, a frame through NetworkGetState every
//                                     <pauseMs> (5 unless given):
//                                     the own record asks to join with <level> as its value;
//                                     in frame 2 the token holder has every node take its
//                                     value, in frame 3 each node steps its colour (odd slots
//                                     down, even slots up); the holder starts the match once
//                                     at least <players> are present, every present slot and
//                                     roster member is connected, that set stayed the same
//                                     for 30 frames and <minFrames> frames have passed; at
//                                     <leaveFrame> this node asks to leave. The message log
//                                     has a "LOBBYGATE:" line whenever what the start waits
//                                     for or the colour table changes. Then a line
//                                     "STARTED <slot> <colour table> <present slots> <level>
//                                     <frame> <player count>" and <turns> turns as TURNS does,
//                                     or "LOBBYLEFT <slot> <frame>", or after 90 s without a
//                                     start "LOBBYTIMEOUT <frame>"; then "TURNS <turns played>"
// --net_kill_after N drops the network link N seconds after the first turn.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/control_link.h"
#include "engine/net/message_log.h"
#include "engine/net/net.h"
#include "engine/net/net_game.h"
#include "engine/net/netbios_dispatch.h"
#include "engine/net/roster.h"
#include "engine/net/transport.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/shell_globals.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: net_test_node server PORT | client ADDRESS CTRLPORT DATAPORT [options]\n");
  return 2;
}

struct NamedNcb {
  NCB ncb{};
  std::vector<uint8_t> buffer = std::vector<uint8_t>(61440);
};

uint32_t Crc32(const uint8_t* bytes, std::size_t count) {
  uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < count; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
  }
  return ~crc;
}

void FillName(char* field, const std::string& name) {
  std::memset(field, ' ', 16);
  std::memcpy(field, name.data(), std::min<std::size_t>(name.size(), 15));
  field[15] = '\0';
}

// The game's network blocks, made at the first JOIN.
struct GameBlocks {
  NCB mainNcb{};
  NCB slotNcbs[8]{};
  std::vector<uint8_t> staging[2] = {std::vector<uint8_t>(NetworkBlocksRecord::kBufferBytes),
                                     std::vector<uint8_t>(NetworkBlocksRecord::kBufferBytes)};
};

int NetKillAfterSeconds = 0;
std::vector<uint8_t> TurnRecords(80);

void MakeGameBlocks() {
  static GameBlocks blocks;
  if (NetNcbsReady) {
    return;
  }
  NetworkBlocks.mainNcb = &blocks.mainNcb;
  for (int i = 0; i < 2; ++i) {
    NetworkBlocks.staging[i] = blocks.staging[i].data();
  }
  for (int slot = 0; slot < 8; ++slot) {
    NetworkBlocks.slotNcbs[slot] = &blocks.slotNcbs[slot];
  }
  NetNcbsReady = 1;
}

constexpr uint8_t kLeaveInput = 0xEE;
constexpr uint8_t kLastInput = 0xEF;

// Plays turns as the game's turn code does: slot states, the exchange, then the leave
// commands the inputs carry. Prints one line per turn.
std::string PlayTurns(int turns, int pauseMs, int leaveTurn, uint32_t size, bool quiet = false) {
  TurnRecords.resize(8 * static_cast<std::size_t>(size));
  static std::optional<std::chrono::steady_clock::time_point> firstTurn;
  static bool dropped = false;
  int played = 0;
  for (int t = 1; t <= turns; ++t) {
    if (!firstTurn) {
      firstTurn = std::chrono::steady_clock::now();
    }
    if (NetKillAfterSeconds > 0 && !dropped &&
        std::chrono::steady_clock::now() - *firstTurn >=
            std::chrono::seconds(NetKillAfterSeconds)) {
      dropped = true;
      NetworkLog("AUTOTEST: dropping the network link now\n");
      StopNetwork();
    }
    const int own = NetSlotTable.ownSlot;
    uint8_t* mine = TurnRecords.data() + size * own;
    // The first byte is the command: the slot number, or kLeaveInput to leave.
    mine[0] = static_cast<uint8_t>(own);
    for (uint32_t i = 1; i < size; ++i) {
      mine[i] = static_cast<uint8_t>(own * 16 + t * 3 + i);
    }
    if (t == leaveTurn) {
      mine[0] = kLeaveInput;
    } else if (t == turns) {
      mine[0] = kLastInput;
    }
    UpdateSlotStates();
    ExchangePlayerPackets(TurnRecords.data(), size);
    ++played;
    if (!quiet) {
      std::printf("TURN %d %u %d\n", t, Crc32(TurnRecords.data(), TurnRecords.size()),
                  NetSlotTable.tokenHolder);
    }
    bool ownLeft = false;
    bool last = false;
    for (int slot = 0; slot < 8; ++slot) {
      if (TurnRecords[size * slot] == kLeaveInput) {
        TurnRecords[size * slot] = 0;
        HandlePlayerLeft(slot);
        ownLeft = ownLeft || slot == own;
      } else if (TurnRecords[size * slot] == kLastInput) {
        TurnRecords[size * slot] = 0;
        last = true;
      }
    }
    if (ownLeft || last) {
      break;
    }
    if (pauseMs > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
  }
  std::fflush(stdout);
  return "TURNS " + std::to_string(played);
}

// The front end's lobby data the network level reads and writes, and whether a level runs.
LobbyData Lobby;
uint8_t LobbyPalette[768] = {};
bool InLevel = true;

constexpr int kLobbyStableFrames = 30;
constexpr auto kLobbyTimeLimit = std::chrono::seconds(90);

std::string Digits(const uint8_t* bytes, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += std::to_string(bytes[i]);
  }
  return text;
}

// Whether every present slot and every roster member is connected (or this node).
bool AllPeersIn() {
  const NetSlotTableRecord& t = NetSlotTable;
  uint8_t members[8] = {};
  const bool roster = RosterSlots(members) >= 1;
  for (int k = 0; k < 8; ++k) {
    const bool wanted = Lobby.records[k].present || (roster && members[k]);
    if (wanted && k != t.ownSlot && t.connected[k] != 1) {
      return false;
    }
  }
  return roster;
}

// What the holder's start waits for, as the log tells it: a failed start explains itself.
// With it the colours the node shows, so that a test acts once they are settled.
struct LobbyGate {
  bool holding = false;
  int players = 0;
  bool peersAllIn = false;
  std::string present;
  std::string colours;
  bool operator==(const LobbyGate&) const = default;
};

void LogGateChange(const LobbyGate& gate, int frame) {
  static std::optional<LobbyGate> logged;
  if (logged == gate) {
    return;
  }
  logged = gate;
  NetworkLog("LOBBYGATE: frame %d holding=%d players=%d present=%s peersAllIn=%d colours=%s\n",
             frame, gate.holding ? 1 : 0, gate.players, gate.present.c_str(),
             gate.peersAllIn ? 1 : 0, gate.colours.c_str());
}

// The lobby as the front end runs it, then the level's turns.
std::string RunLobby(int players, int level, int turns, int minFrames, int leaveFrame,
                     int pauseMs) {
  const int own = NetSlotTable.ownSlot;
  if (own < 0 || own > 7) {
    return "TURNS 0";
  }
  Lobby = LobbyData{};
  Lobby.menuPalette = LobbyPalette;
  Lobby.LobbySlot = static_cast<int16_t>(own);
  Lobby.records[own].value = static_cast<uint8_t>(std::max(level, 50));
  NetGameHooks.lobby = &Lobby;
  InLevel = false;
  const auto start = std::chrono::steady_clock::now();
  uint8_t lastSet[8] = {};
  int stable = 0;
  int frame = 0;
  for (;;) {
    ++frame;
    LobbyRecord& mine = Lobby.records[own];
    const bool holding = NetSlotTable.tokenHolder == own;
    if (frame == 1) {
      mine.request = kLobbyJoin;
    } else if (frame == leaveFrame) {
      mine.request = kLobbyLeave;
    } else if (frame == 2 && holding) {
      mine.request = kLobbySetValue;
    } else if (frame == 3) {
      mine.request = own % 2 ? kLobbyPreviousColour : kLobbyNextColour;
    } else if (holding && frame >= minFrames && stable >= kLobbyStableFrames) {
      mine.request = kLobbyStart;
    }
    if (NetworkGetState()) {
      break;
    }
    uint8_t set[8];
    for (int k = 0; k < 8; ++k) {
      set[k] = Lobby.records[k].present;
    }
    const bool same = std::equal(std::begin(set), std::end(set), std::begin(lastSet));
    std::copy(std::begin(set), std::end(set), std::begin(lastSet));
    const LobbyGate gate{NetSlotTable.tokenHolder == own, Lobby.LobbyPlayerCount, AllPeersIn(),
                         Digits(set, 8), Digits(Lobby.LobbyColourTable, 8)};
    LogGateChange(gate, frame);
    stable = same && gate.players >= players && gate.peersAllIn ? stable + 1 : 0;
    if (std::chrono::steady_clock::now() - start > kLobbyTimeLimit) {
      std::printf("LOBBYTIMEOUT %d\n", frame);
      return "TURNS 0";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  }
  if (!Lobby.FrontEndDone) {
    std::printf("LOBBYLEFT %d %d\n", own, frame);
    return "TURNS 0";
  }
  InLevel = true;
  uint8_t present[8];
  for (int k = 0; k < 8; ++k) {
    present[k] = Lobby.records[k].present;
  }
  std::printf("STARTED %d %s %s %d %d %d\n", own, Digits(Lobby.LobbyColourTable, 8).c_str(),
              Digits(present, 8).c_str(), CurrentLevelNumber, frame, D41A0_0.NumberOfPlayers_0xe);
  return PlayTurns(turns, 0, -1, 10);
}

std::string Run(std::map<std::string, std::unique_ptr<NamedNcb>>& ncbs, const std::string& line) {
  std::istringstream in(line);
  std::string verb, id;
  in >> verb;
  if (verb == "ROSTER") {
    const std::vector<RosterEntry> roster = CopyRoster();
    std::string text = "ROSTER " + std::to_string(roster.size());
    for (const RosterEntry& e : roster) {
      text += " " + std::string(e.name) + "@" + e.address + ":" + std::to_string(e.dataPort);
    }
    return text;
  }
  if (verb == "JOIN") {
    std::string prefix;
    in >> prefix;
    MakeGameBlocks();
    std::snprintf(SharedText(), 4096, "%s", prefix.c_str());
    return "JOINED " + std::to_string(ResetNetworkGameState());
  }
  if (verb == "SLOTS") {
    UpdateSlotStates();
    std::string text = "SLOTS ";
    for (uint8_t connected : NetSlotTable.connected) {
      text += std::to_string(connected);
    }
    return text + " " + std::to_string(NetSlotTable.tokenHolder);
  }
  if (verb == "TURNS") {
    int turns = 0, pauseMs = 0, leaveTurn = -1;
    uint32_t size = 10;
    in >> turns >> pauseMs >> leaveTurn >> size;
    return PlayTurns(turns, pauseMs, leaveTurn, std::clamp<uint32_t>(size, 1, 8192));
  }
  if (verb == "RUN") {
    uint32_t size = 10;
    in >> size;
    return PlayTurns(std::numeric_limits<int>::max(), 0, -1, std::clamp<uint32_t>(size, 1, 8192),
                     true);
  }
  if (verb == "LOBBY") {
    int players = 2, level = 50, turns = 0, minFrames = 0, leaveFrame = -1, pauseMs = 5;
    in >> players >> level >> turns >> minFrames >> leaveFrame >> pauseMs;
    return RunLobby(players, level, turns, minFrames, leaveFrame, std::clamp(pauseMs, 0, 1000));
  }
  if (verb == "LEAVE") {
    HangUpSlot(NetSlotTable.ownSlot);
    return "LEFT";
  }
  if (verb == "STATUS") {
    const NetworkClass* transport = ActiveTransport();
    const std::string own = OwnNodeName();
    return "STATUS " + std::to_string(transport->isServer.load() ? 1 : 0) + " " +
           std::to_string(CtrlSocketOpen() ? 1 : 0) + " " + (own.empty() ? "-" : own);
  }
  in >> id;
  std::unique_ptr<NamedNcb>& slot = ncbs[id];
  if (!slot) {
    slot = std::make_unique<NamedNcb>();
  }
  NamedNcb& named = *slot;
  NCB& ncb = named.ncb;
  if (verb == "WAIT") {
    int timeoutMs = 0;
    in >> timeoutMs;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (NcbPending(&ncb)) {
      if (std::chrono::steady_clock::now() >= deadline) {
        return "TIMEOUT " + id;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const uint32_t crc = Crc32(named.buffer.data(), ncb.length);
    return "DONE " + id + " " + std::to_string(NcbCompletion(&ncb)) + " " +
           std::to_string(NcbRetcode(&ncb)) + " " + std::to_string(NcbLsn(&ncb)) + " " +
           std::to_string(ncb.length) + " " + std::to_string(crc);
  }
  std::string name, callname;
  if (verb == "ADDNAME" || verb == "DELETE") {
    in >> name;
    ncb.command = verb == "ADDNAME" ? kNcbAddName : kNcbDeleteName;
    FillName(ncb.name, name);
  } else if (verb == "LISTEN" || verb == "CALL") {
    in >> name >> callname;
    ncb.command = verb == "LISTEN" ? kNcbListen : kNcbCall;
    FillName(ncb.name, name);
    FillName(ncb.callname, callname);
  } else if (verb == "SEND") {
    uint32_t size = 0;
    uint32_t seed = 0;
    in >> size >> seed;
    size = std::min<uint32_t>(size, 61440);
    for (uint32_t i = 0; i < size; ++i) {
      named.buffer[i] = static_cast<uint8_t>(seed * 31u + i * 7u + (i >> 8));
    }
    ncb.command = kNcbSend;
    ncb.length = static_cast<uint16_t>(size);
  } else if (verb == "RECEIVE") {
    ncb.command = kNcbReceive;
    ncb.length = static_cast<uint16_t>(named.buffer.size());
  } else if (verb == "HANGUP") {
    ncb.command = kNcbHangUp;
  } else {
    return "ERROR unknown command";
  }
  ncb.buffer = named.buffer.data();
  CallNetbios(&ncb);
  return "ISSUED " + id;
}

}  // namespace

int main(int argc, char** argv) {
  NetStartInputs inputs;
  int next = 1;
  if (argc >= 3 && std::strcmp(argv[1], "server") == 0) {
    inputs.isServer = inputs.isClient = true;
    inputs.controlPort = inputs.dataPort = std::atoi(argv[2]);
    next = 3;
  } else if (argc >= 5 && std::strcmp(argv[1], "client") == 0) {
    inputs.isClient = true;
    inputs.serverAddress = argv[2];
    inputs.controlPort = std::atoi(argv[3]);
    inputs.dataPort = std::atoi(argv[4]);
    next = 5;
  } else {
    return Usage();
  }
  for (; next < argc; ++next) {
    const std::string option = argv[next];
    const bool hasValue = next + 1 < argc;
    if (option == "--network_debug") {
      NetLogEnabled = true;
      CommandLineOptions.network_debug = 1;
    } else if (option == "--net_delay" && hasValue) {
      inputs.fault.delay = std::atoi(argv[++next]);
    } else if (option == "--net_jitter" && hasValue) {
      inputs.fault.jitter = std::atoi(argv[++next]);
    } else if (option == "--net_stall" && hasValue) {
      inputs.fault.stall = std::atoi(argv[++next]);
    } else if (option == "--net_kill_after" && hasValue) {
      NetKillAfterSeconds = std::atoi(argv[++next]);
    } else if (option == "--net_stall_every" && hasValue) {
      inputs.fault.stallEvery = std::atoi(argv[++next]);
    } else {
      return Usage();
    }
  }

  std::atomic<uint8_t> serverFlag{static_cast<uint8_t>(inputs.isServer ? 1 : 0)};
  inputs.serverFlag = &serverFlag;
  // Outside the LOBBY command the node plays a level: the lobby's re-wiring to the server
  // does not run.
  NetGameHooks.inLevel.Set([] { return InLevel; });
  StartNetwork(inputs);
  // Each turn's line leaves at once: a test reads them as they come, and times them.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("PORT %d\n", ActiveTransport()->dataPort);
  std::fflush(stdout);
  std::map<std::string, std::unique_ptr<NamedNcb>> ncbs;
  for (std::string line; std::getline(std::cin, line);) {
    const std::string answer = Run(ncbs, line);
    // What the answer tells is in the log file by the time the test reads the answer.
    FlushNetworkLog();
    std::printf("%s\n", answer.c_str());
    std::fflush(stdout);
  }
  StopNetwork();
  return 0;
}
