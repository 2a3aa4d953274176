// A game node reduced to its network layer, for tests that need real processes:
//   net_test_node server <port> [--network_debug]
//   net_test_node client <address> <controlPort> <dataPort> [--network_debug]
// It starts the network, prints "PORT <dataPort>" and runs until its standard input
// closes; then it stops the network and exits 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "engine/net/net.h"
#include "engine/net/transport.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: net_test_node server PORT | client ADDRESS CTRLPORT DATAPORT [--network_debug]\n");
  return 2;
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
  if (next < argc && std::strcmp(argv[next], "--network_debug") == 0) NetLogEnabled = true;

  StartNetwork(inputs);
  std::printf("PORT %d\n", ActiveTransport()->dataPort);
  std::fflush(stdout);
  char sink[64];
  while (::read(STDIN_FILENO, sink, sizeof sink) > 0) {
  }
  StopNetwork();
  return 0;
}
