// A game node reduced to its front end's lobby, for the lobby's process tests: it starts the
// network layer as the game does ("server PORT" or "client ADDRESS CTRLPORT DATAPORT"), prints
// "PORT <data port>", and on the line "GO" runs the main menu's buttons of an automated run
// (--auto_test, two players): the multiplayer button, the session and the lobby, until the
// host starts the match. Then a line "STARTED <slot> <level> <players> <colour table>", or
// "ENDED <slot>" when the lobby ended otherwise.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "engine/net/message_log.h"
#include "engine/net/net.h"
#include "engine/net/transport.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/ui.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: lobby_test_node server PORT | client ADDRESS CTRLPORT DATAPORT\n");
  return 2;
}

struct GameBlocks {
  NCB mainNcb{};
  std::vector<uint8_t> staging[2] = {std::vector<uint8_t>(NetworkBlocksRecord::kBufferBytes),
                                     std::vector<uint8_t>(NetworkBlocksRecord::kBufferBytes)};
  NCB slotNcbs[8]{};
};

// The network blocks the game's start-up makes.
void MakeGameBlocks() {
  static GameBlocks blocks;
  NetworkBlocks.mainNcb = &blocks.mainNcb;
  for (int i = 0; i < 2; ++i) {
    NetworkBlocks.staging[i] = blocks.staging[i].data();
  }
  for (int slot = 0; slot < 8; ++slot) {
    NetworkBlocks.slotNcbs[slot] = &blocks.slotNcbs[slot];
  }
  NetNcbsReady = 1;
}

std::string ColourTable(const LobbyData& lobby) {
  std::string text;
  for (uint8_t colour : lobby.LobbyColourTable) {
    text += static_cast<char>('0' + (colour & 7));
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  NetStartInputs inputs;
  if (argc == 3 && std::strcmp(argv[1], "server") == 0) {
    inputs.isServer = inputs.isClient = true;
    inputs.controlPort = inputs.dataPort = std::atoi(argv[2]);
  } else if (argc == 5 && std::strcmp(argv[1], "client") == 0) {
    inputs.isClient = true;
    inputs.serverAddress = argv[2];
    inputs.controlPort = std::atoi(argv[3]);
    inputs.dataPort = std::atoi(argv[4]);
  } else {
    return Usage();
  }
  InstallFloorServices();
  // No window and no sound: the lobby's frames are drawn into memory only.
  UnderHarness = true;
  static std::vector<uint8_t> screen(640 * 480);
  ScreenBuffer = screen.data();
  ScreenWidth = 640;
  ScreenHeight = 480;
  MenuFrameRateLimit = 0;
  CommandLineOptions.auto_test = 1;
  CommandLineOptions.auto_test_players = 2;
  CommandLineOptions.network_debug = 1;
  FrontEndMatchNumber = 1;
  std::atomic<uint8_t> serverFlag{static_cast<uint8_t>(inputs.isServer ? 1 : 0)};
  inputs.serverFlag = &serverFlag;
  StartNetwork(inputs);
  MakeGameBlocks();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("PORT %d\n", ActiveTransport()->dataPort);
  for (std::string line; std::getline(std::cin, line) && line != "GO";) {
  }
  MainMenuButtons();
  const LobbyData& lobby = *NetGameHooks.lobby;
  if (FrontEndDone) {
    std::printf("STARTED %d %d %d %s\n", lobby.LobbySlot, CurrentLevelNumber,
                D41A0_0.NumberOfPlayers_0xe, ColourTable(lobby).c_str());
  } else {
    std::printf("ENDED %d\n", lobby.LobbySlot);
  }
  FlushNetworkLog();
  // Kept open until the test has read both nodes' lines: a node that leaves early would look
  // like a lost peer to the other.
  for (std::string line; std::getline(std::cin, line);) {
  }
  StopNetwork();
  return 0;
}
