#pragma once
// The command lines the configurator composes for the game program, as plain text: the
// launch options line and its reading back, the splitting of a line into an argument vector,
// and the multiplayer argument vectors. Nothing here touches a window, so it is tested alone.
#include <string>
#include <string_view>
#include <vector>

#include "settings/config.h"

// The controls of the launch options dialog, without the controls.
struct LaunchOptionsState {
  std::string customArguments;
  bool setLevel = false;
  int level = 0;  // the level spin control, 0 to 25
  std::string customMap;
  bool record = true;  // "Record" selected; "Play" otherwise
  std::string recordingFile;
  std::string logLevel = "Info";  // one of kLogLevelItems
  bool inGameDebug = false;
  bool operator==(const LaunchOptionsState&) const = default;
};

// The items of the log level choice, in their order; "Info" adds nothing to the line.
inline constexpr const char* kLogLevelItems[] = {"Info", "Warning", "Debug", "Trace"};
inline constexpr int kMinLevel = 0;
inline constexpr int kMaxLevel = 25;

// The value after the first occurrence of `option` anywhere in `text` (a substring match):
// a double-quoted value up to its closing quote (or the end), else up to the next blank.
// Empty when the option is absent or nothing but blanks follows it.
std::string ExtractOptionValue(std::string_view text, std::string_view option);

// `text` without the first occurrence of each known option and its value, with blank runs
// outside double quotes collapsed to one and no blank at either end.
std::string RemoveKnownOptions(std::string text);

// The command line the dialog shows for these controls: pieces joined by single blanks.
std::string BuildCommandLine(const LaunchOptionsState& state);

// Sets the controls in `state` from saved launch arguments, as the dialog does on opening:
// only what the arguments name changes.
void ApplyLaunchArguments(std::string_view arguments, LaunchOptionsState& state);

// Splits a command line into arguments: blanks (space, tab) separate, a double quote opens
// or closes a group in which blanks are kept and is itself dropped; there are no escapes. An
// argument that holds only a quoted group is kept even when empty ("" gives one empty
// argument); an unclosed group runs to the end.
std::vector<std::string> SplitLaunchArguments(std::string_view line);

// The game's arguments for hosting (serverPort) or joining (clientServerIp, clientServerPort,
// clientPort), after the optional --record_file and --network_debug. Each field is one
// argument, so an address or path can never add or shift options.
enum class NetworkRole { Host, Join };
std::vector<std::string> MultiplayerArguments(const Config::Settings::Multiplayer& multiplayer,
                                              NetworkRole role);
