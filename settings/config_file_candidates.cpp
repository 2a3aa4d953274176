/*
 * Picks the config.json to use. An explicit path is used alone; otherwise the home-folder file
 * comes before the one beside the executable, and the first that exists wins.
 */
#include "settings/config_file_candidates.h"

#include <cstdlib>
#include <filesystem>

namespace {

constexpr const char* kFileName = "config.json";

}  // namespace

std::vector<std::string> ConfigFileCandidates(const std::string& explicitPath,
                                              const std::string& exeDir) {
  if (!explicitPath.empty()) {
    return {explicitPath};
  }
  std::vector<std::string> candidates;
  const char* home = std::getenv("HOME");
  // An empty HOME is skipped; joining it would give a relative path.
  if (home != nullptr && *home != '\0') {
    candidates.push_back((std::filesystem::path(home) / "velkor" / kFileName).string());
  }
  candidates.push_back((std::filesystem::path(exeDir) / kFileName).string());
  return candidates;
}

std::string FirstExistingConfigFile(const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates) {
    if (std::filesystem::exists(candidate)) {
      return candidate;
    }
  }
  return {};
}

std::string ConfigFileToEdit(const std::string& exeDir) {
  const std::vector<std::string> candidates = ConfigFileCandidates({}, exeDir);
  const std::string existing = FirstExistingConfigFile(candidates);
  // candidates is never empty, since the executable-folder entry is always added. When nothing
  // exists, the first entry, the home file if HOME is set, becomes the file to create.
  return existing.empty() ? candidates.front() : existing;
}
