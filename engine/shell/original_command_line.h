#pragma once
// What the 1995 command-line words leave behind (ParseOriginalCommandLine, declared in
// shell_services.h, fills these; the skip-screens flag is there too).
#include <atomic>
#include <cstddef>
#include <cstdint>

// The network start-up settings that StartNetwork is given.
struct NetworkSettingsRecord {
  char serverAddress[256] = "127.0.0.1";
  int32_t controlPort = 0;  // the first port of "client", the port of "server"
  int32_t dataPort = 0;     // the second port of "client", the port of "server"
};
extern NetworkSettingsRecord NetworkSettings;
// "server" sets both; "client" only the client flag. The network layer also sets the server
// flag, on its own thread, when this node takes over the control server.
// mend: a plain byte that NetThread wrote while the lobby read it.
extern std::atomic<uint8_t> NetServerFlag;
extern uint8_t NetClientFlag;

// The level chosen for the level-selection screen: the low byte of the "level" value.
extern uint8_t LevelSelectionByte;
// The address of the "extern" controller; 0 = none.
extern uint32_t ExternalControlAddress;

// Ports are TCP ports: values outside 0..65,535 are clamped, with a warning.
inline constexpr int32_t kMaxPort = 65535;
// The longest "client" address the address buffer takes.
inline constexpr std::size_t kMaxServerAddressLength =
    sizeof(NetworkSettingsRecord::serverAddress) - 1;
