// Fuzzes the reading of saved launch arguments (config.json's "launchArguments", outside
// text): reading them into the dialog's controls, rebuilding the line, removing the known
// options and splitting the line into the game's arguments. The controls must stay within
// what the dialog can show, and splitting never makes text: it only drops blanks and quotes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "configurator/launch_arguments.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  LaunchOptionsState state;
  ApplyLaunchArguments(text, state);
  if (state.level < kMinLevel || state.level > kMaxLevel ||
      std::find(std::begin(kLogLevelItems), std::end(kLogLevelItems), state.logLevel) ==
          std::end(kLogLevelItems)) {
    std::abort();
  }
  const std::string line = BuildCommandLine(state);
  if (RemoveKnownOptions(text).size() > text.size()) {
    std::abort();
  }
  for (const std::string& source : {text, line}) {
    std::size_t kept = 0;
    for (const std::string& argument : SplitLaunchArguments(source)) {
      if (argument.find('"') != std::string::npos) {
        std::abort();
      }
      kept += argument.size();
    }
    if (kept > source.size()) {
      std::abort();
    }
  }
  return 0;
}
