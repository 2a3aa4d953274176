#include "editor/run_level.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "base/temporary_file.h"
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

// mend: every RUN! saved the user level "run-level.tmp", so two editors on one installation
// running their levels at once wrote one file, and a game could play the other editor's level;
// an editor that ended while its game ran left the file for good. The level goes to a
// temporary file of the editor's own, which the next RUN! removes once its editor has ended.
RunLevelOutcome RunLevelInGame(EditorDocument& document, const std::string& folder,
                               const std::string& configFilePath) {
  RunLevelOutcome outcome;
  const std::unique_ptr<TemporaryFile> level = SaveUserLevelAside(document, folder, kRunLevelName);
  outcome.levelPath = level ? level->Path() : "";
  const std::string game = folder + "/" + kGameProgramName;
  if (!level || !Exists(game, "game program")) {
    Log().info("RUN!: no game started (game {}, level {})", game, outcome.levelPath);
  } else {
    const std::vector<std::string> arguments =
        GameArguments(game, outcome.levelPath, configFilePath);
    Log().info("Starting the game: {}", ShownCommandLine(arguments));
    outcome.started = RunAndWait(arguments, outcome.exitStatus);
  }
  if (outcome.started) {
    Log().info("The game ended with exit status {}", outcome.exitStatus);
  } else if (level) {
    level->Leave();  // the level stays written, as the user asked
  }
  // A file that carried the level to a run of the game goes with `level`.
  return outcome;
}
