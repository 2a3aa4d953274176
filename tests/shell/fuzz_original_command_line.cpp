// The 1995 command-line words on an argv cut from the input at NUL bytes. Beyond the
// sanitizers, the network settings must stay within their buffer and the port range.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_exit.h"
#include "engine/shell/original_command_line.h"
#include "engine/shell/shell_services.h"

namespace {

struct ExitRequested {};
[[noreturn]] void ThrowOnExit(int) { throw ExitRequested{}; }

bool SetUpOnce() {
  SetExitHook(ThrowOnExit);  // "showversion2" ends the process
  Log().set_level(spdlog::level::off);
  return true;
}

bool PortInRange(int32_t port) { return port >= 0 && port <= kMaxPort; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUpOnce();
  (void)ready;
  std::vector<std::string> words = {"velkor", ""};
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  try {
    ParseOriginalCommandLine(static_cast<int>(words.size()), argv.data());
  } catch (const ExitRequested&) {
  }
  const NetworkSettingsRecord& net = NetworkSettings;
  if (std::memchr(net.serverAddress, 0, sizeof net.serverAddress) == nullptr) {
    __builtin_trap();
  }
  if (!PortInRange(net.controlPort) || !PortInRange(net.dataPort)) {
    __builtin_trap();
  }
  return 0;
}
