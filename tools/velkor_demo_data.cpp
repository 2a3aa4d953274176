// velkor-demo-data: writes the generated demo installation, or tells whether real game data
// is configured (scripts/play.sh asks it before it falls back to the demo tree).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "engine/shell/core/file_layer.h"
#include "settings/config.h"
#include "settings/config_file_candidates.h"
#include "tests/support/demo_tree.h"

namespace {

constexpr const char* kUsage =
    "usage: velkor-demo-data DIR\n"
    "         writes a generated game installation and its config.json into DIR (a new or\n"
    "         empty folder, or one this tool wrote before, whose config.json and\n"
    "         GLOAMRE/CONFIG.DAT are kept)\n"
    "       velkor-demo-data --find-game-data [CONFIG]\n"
    "         prints the game folder that velkor would use and exits with 0, exits with 1\n"
    "         when no game data is configured, or with 2 when the config.json velkor would\n"
    "         read cannot be read (CONFIG: the --config_file_path given to velkor); the reason\n"
    "         goes to standard error\n";

bool FolderFound(const std::string& folder) {
  if (folder.empty()) {
    return false;
  }
  const std::string found = FindDataFileStr(folder);
  return !found.empty() && IsDirectory(found.c_str()) == 1;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) {
    joined += (joined.empty() ? "" : ", ") + text;
  }
  return joined;
}

// The game folder as velkor finds it: config.json (the given one, else $HOME/velkor/, else
// beside the program) naming a folder that exists, else the default GLOAMRE folder. A
// config.json that cannot be read is its own answer: velkor would ignore every setting in it,
// and the user who wrote it wants to hear why rather than find the demo started.
int FindGameData(const std::string& explicitConfig) {
  const std::vector<std::string> candidates =
      ConfigFileCandidates(explicitConfig, GetExeDirectory());
  const std::string config = FirstExistingConfigFile(candidates);
  std::string folder;
  if (!config.empty()) {
    Config reader(config);
    reader.Load(config);
    if (const std::string why = reader.WhyNotRead(config); !why.empty()) {
      std::fprintf(stderr, "velkor-demo-data: %s could not be read: %s\n", config.c_str(),
                   why.c_str());
      return 2;
    }
    try {
      folder = reader.ReadSettings().paths.gameFolder;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "velkor-demo-data: %s could not be read: %s\n", config.c_str(),
                   e.what());
      return 2;
    }
  }
  const std::string configured = folder;
  if (!FolderFound(folder)) {
    folder = "GLOAMRE";
  }
  if (!FolderFound(folder)) {
    const std::string where =
        config.empty() ? "there is no config.json (looked for " + Joined(candidates) + ")"
        : configured.empty()
            ? config + " names no game folder"
            : config + " names the game folder \"" + configured + "\", which is not found";
    const char* home = std::getenv("HOME");
    const std::string homeData = home && *home ? std::string(home) + "/velkor, " : std::string();
    std::fprintf(stderr, "velkor-demo-data: no game data: %s, and no GLOAMRE folder in %s%s\n",
                 where.c_str(), homeData.c_str(), GetExeDirectory().c_str());
    return 1;
  }
  std::printf("%s\n", FindDataFileStr(folder).c_str());
  return 0;
}

int WriteTree(const char* dir) {
  const DemoWriteReport report = WriteDemoTree(dir);
  const bool ok =
      report.result == DemoWriteResult::Written || report.result == DemoWriteResult::UpToDate;
  std::fprintf(ok ? stdout : stderr, "velkor-demo-data: %s\n", report.message.c_str());
  return ok ? 0 : report.result == DemoWriteResult::Refused ? 2 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc >= 2 && std::strcmp(argv[1], "--find-game-data") == 0 && argc <= 3) {
      return FindGameData(argc == 3 ? argv[2] : "");
    }
    if (argc == 2 && argv[1][0] != '-') {
      return WriteTree(argv[1]);
    }
    std::fputs(kUsage, stderr);
    return 64;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velkor-demo-data: %s\n", e.what());
    return 1;
  }
}
