/*
 * Decides where saves and custom levels live: under the game folder from the config, or, while the
 * harness runs, in private temporary folders of this process. A PrivateTempFolder makes its folder
 * on the first Path call, trying numbered names until mkdir creates a new one with mode 0700. Path
 * makes the folder again under the same name when it has gone. Remove deletes it and forgets the
 * name, so the next Path makes a fresh one. Each folder's mutex serializes Path and Remove.
 */
#include "engine/shell/core/game_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/program_clock.h"

namespace fs = std::filesystem;

namespace {

// mend: the folder was made with create_directories, which accepts a folder (or a link)
// someone else placed under the predictable name; it is now made exclusively, 0700.
bool MakePrivate(const fs::path& path, bool mustSucceed) {
  // mkdir fails with EEXIST for anything already under the name, a link included, so success means
  // this call made the folder.
  if (::mkdir(path.c_str(), 0700) == 0) {
    return true;
  }
  // A clash is reported only when the caller can try another name; any other error, or a clash
  // when mustSucceed, throws.
  if (errno == EEXIST && !mustSucceed) {
    return false;
  }
  throw fs::filesystem_error("create_directories", path,
                             std::error_code(errno, std::generic_category()));
}

// The steady clock's own origin, so names differ between processes started apart.
uint64_t StartNanos() {
  // Create adds ProgramNanos back, so the name carries roughly the steady clock's own count.
  return uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) - ProgramNanos();
}

PrivateTempFolder& LevelsFolder() {
  // A function-local static, built on first use with thread-safe initialization.
  static PrivateTempFolder folder("velkor-clevels-");
  return folder;
}
PrivateTempFolder& SavesFolder() {
  static PrivateTempFolder folder("velkor-save-");
  return folder;
}

}  // namespace

const fs::path& PrivateTempFolder::Path() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (path_.empty()) {
    Create();
  } else if (!fs::is_directory(path_)) {
    MakePrivate(path_, true);
  }
  return path_;
}

void PrivateTempFolder::Remove() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!path_.empty()) {
    std::error_code ignored;
    // Errors are ignored, and the name is dropped anyway so the next Path makes a new folder.
    fs::remove_all(path_, ignored);
    path_.clear();
  }
}

void PrivateTempFolder::Create() {
  const fs::path base =
      fs::temp_directory_path() / (prefix_ + std::to_string(ProgramNanos() + StartNanos()));
  // The loop is unbounded: "velkor-save-123" tries "velkor-save-123-<pid>-0", then "-1", and so on
  // until mkdir succeeds or throws.
  for (unsigned suffix = 0;; ++suffix) {
    fs::path candidate = base;
    candidate += "-" + std::to_string(::getpid()) + "-" + std::to_string(suffix);
    if (MakePrivate(candidate, false)) {
      path_ = candidate;
      return;
    }
  }
}

std::string CustomLevelsFolder() {
  if (UnderHarness) {
    return LevelsFolder().Path().string();
  }
  return FindDataDir(ConfigGlobals.gameFolder, "CLEVELS");
}

std::string SaveFolder() {
  if (UnderHarness) {
    return SavesFolder().Path().string();
  }
  const std::string gameFolder = FindDataFileStr(ConfigGlobals.gameFolder);
  // When the game folder is not found, the result is empty rather than "/SAVE".
  return gameFolder.empty() ? std::string() : gameFolder + "/SAVE";
}

void RemoveGameTempFolders() {
  LevelsFolder().Remove();
  SavesFolder().Remove();
}
