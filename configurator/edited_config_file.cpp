#include "configurator/edited_config_file.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "settings/config_file_candidates.h"

std::string DemoInstallationFolder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    return {};
  }
  return (std::filesystem::path(home) / "velkor-demo").string();
}

std::string DemoConfigFile() {
  const std::string folder = DemoInstallationFolder();
  return folder.empty() ? folder : (std::filesystem::path(folder) / "config.json").string();
}

ProgramRun CheckGameData(const std::string& folder, const std::string& config) {
  std::vector<std::string> arguments = {"--find-game-data"};
  if (!config.empty()) {
    arguments.push_back(config);
  }
  return RunProgram(DemoDataProgramPath(folder), arguments);
}

namespace {

// The file the game reads by itself, or where the first save creates it.
std::string GamesOwnConfigFile(const std::string& folder) {
  try {
    return ConfigFileToEdit(folder);
  } catch (const std::filesystem::filesystem_error&) {
    return ConfigFileCandidates({}, folder).front();
  }
}

}  // namespace

std::string EditedConfigFile(const std::string& folder) {
  const std::string own = GamesOwnConfigFile(folder);
  const std::string demo = DemoConfigFile();
  std::error_code error;
  if (demo.empty() || !std::filesystem::is_regular_file(demo, error) ||
      access(DemoDataProgramPath(folder).c_str(), X_OK) != 0) {
    return own;
  }
  // The user took the demo once and has set up no game data since: Play would offer the
  // demo again, so its file is the one that counts. Real data found later takes over.
  return CheckGameData(folder, {}).code == 1 ? demo : own;
}

void CarrySettings(Config& from, Config& into) {
  const Config::Json* profile = from.FindActiveProfile();
  if (profile == nullptr) {
    return;
  }
  Config::Json carried = *profile;
  for (const char* own : {"name", "isActive", "paths"}) {
    carried.erase(own);
  }
  into.ActiveProfileForWriting().merge_patch(carried);
}
