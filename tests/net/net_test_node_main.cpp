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
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/control_link.h"
#include "engine/net/net.h"
#include "engine/net/netbios_dispatch.h"
#include "engine/net/roster.h"
#include "engine/net/transport.h"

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
    } else if (option == "--net_delay" && hasValue) {
      inputs.fault.delay = std::atoi(argv[++next]);
    } else if (option == "--net_jitter" && hasValue) {
      inputs.fault.jitter = std::atoi(argv[++next]);
    } else if (option == "--net_stall" && hasValue) {
      inputs.fault.stall = std::atoi(argv[++next]);
    } else if (option == "--net_stall_every" && hasValue) {
      inputs.fault.stallEvery = std::atoi(argv[++next]);
    } else {
      return Usage();
    }
  }

  std::atomic<uint8_t> serverFlag{static_cast<uint8_t>(inputs.isServer ? 1 : 0)};
  inputs.serverFlag = &serverFlag;
  StartNetwork(inputs);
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
