#include "editor/run_level.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "editor/user_level_files.h"
#include "engine/shell/core/logging.h"

extern char** environ;

namespace {

bool Exists(const std::string& path, const char* what) {
  std::error_code error;
  const bool exists = std::filesystem::exists(path, error);
  if (error) {
    Log().error("Cannot tell whether the {} {} exists: {}", what, path, error.message());
    return false;
  }
  return exists;
}

void RemoveRunLevelFile(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  if (error) {
    Log().warn("The level file {} the game ran stays: {}", path, error.message());
  }
}

// Runs the program with `arguments` as its argument vector and waits for it; its exit
// status, -1 when it ended by a signal, nothing when it could not start.
bool RunAndWait(const std::vector<std::string>& arguments, int& exitStatus) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  // mend: the command line went through the shell, which ran any quote, "$" or ";" of the
  // install path as shell text, from a fixed buffer a long path overflowed; the game is now
  // started with its arguments as they are.
  const int error = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (error != 0) {
    Log().error("The game {} could not be started: {}", arguments[0], std::strerror(error));
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      Log().error("Lost the game's process {}: {}", pid, std::strerror(errno));
      exitStatus = -1;
      return true;
    }
  }
  exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

}  // namespace

RunLevelOutcome RunLevelInGame(EditorDocument& document, const std::string& folder) {
  RunLevelOutcome outcome;
  outcome.levelPath = SaveUserLevel(document, folder, kRunLevelName);
  const std::string game = folder + "/" + kGameProgramName;
  if (outcome.levelPath.empty() || !Exists(game, "game program") ||
      !Exists(outcome.levelPath, "level file")) {
    Log().info("RUN!: no game started (game {}, level {})", game, outcome.levelPath);
    return outcome;
  }
  const std::vector<std::string> arguments = {game, "--custom_level", outcome.levelPath};
  Log().info("Starting the game: \"{}\" --custom_level \"{}\"", game, outcome.levelPath);
  outcome.started = RunAndWait(arguments, outcome.exitStatus);
  if (outcome.started) {
    Log().info("The game ended with exit status {}", outcome.exitStatus);
    // The file only carried the level to this run of the game; the user's levels are theirs.
    RemoveRunLevelFile(outcome.levelPath);
  }
  return outcome;
}
