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

// The command line as the log shows it: the paths quoted, the option words bare.
std::string ShownCommandLine(const std::vector<std::string>& arguments) {
  std::string shown;
  for (const std::string& argument : arguments) {
    shown += shown.empty() ? "" : " ";
    shown += argument.starts_with("--") ? argument : "\"" + argument + "\"";
  }
  return shown;
}

// The game's argument vector: the program, the level, and the editor's config.json when it
// was given one.
std::vector<std::string> GameArguments(const std::string& game, const std::string& levelPath,
                                       const std::string& configFilePath) {
  std::vector<std::string> arguments = {game, "--custom_level", levelPath};
  // mend: the game looked for its config.json where it looks by default, not in the file the
  // editor was started with: it stopped at once without one there ("Config.json not found!")
  // or played on the data and settings of another. It takes the editor's file now.
  if (!configFilePath.empty()) {
    arguments.insert(arguments.end(), {"--config_file_path", configFilePath});
  }
  return arguments;
}

}  // namespace

RunLevelOutcome RunLevelInGame(EditorDocument& document, const std::string& folder,
                               const std::string& configFilePath) {
  RunLevelOutcome outcome;
  outcome.levelPath = SaveUserLevel(document, folder, kRunLevelName);
  const std::string game = folder + "/" + kGameProgramName;
  if (outcome.levelPath.empty() || !Exists(game, "game program") ||
      !Exists(outcome.levelPath, "level file")) {
    Log().info("RUN!: no game started (game {}, level {})", game, outcome.levelPath);
    return outcome;
  }
  const std::vector<std::string> arguments = GameArguments(game, outcome.levelPath, configFilePath);
  Log().info("Starting the game: {}", ShownCommandLine(arguments));
  outcome.started = RunAndWait(arguments, outcome.exitStatus);
  if (outcome.started) {
    Log().info("The game ended with exit status {}", outcome.exitStatus);
    // The file only carried the level to this run of the game; the user's levels are theirs.
    RemoveRunLevelFile(outcome.levelPath);
  }
  return outcome;
}
