/*
 * Locates the configurator's sibling programs and starts them with posix_spawn using the
 * configurator's environment. StartProgram returns once the child is spawned, while RunProgram
 * waits for it, discarding its standard output and collecting its standard error through a pipe.
 * The path helpers convert between absolute paths and paths relative to a given folder with
 * wxFileName.
 */
#include "configurator/game_launch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <system_error>

#include <wx/filename.h>

extern char** environ;

std::string ExecutableFolder() {
  std::error_code error;
  // This link is Linux-specific; on error the folder is empty, and GameProgramPath then gives just
  // "velkor".
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : exe.parent_path().string();
}

std::string GameProgramPath(const std::string& folder) {
  return (std::filesystem::path(folder) / "velkor").string();
}

std::string DemoDataProgramPath(const std::string& folder) {
  return (std::filesystem::path(folder) / "velkor-demo-data").string();
}

namespace {

std::vector<char*> ArgumentVector(const std::string& program,
                                  const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // Two extra slots: the program name and the terminating null.
  argv.reserve(arguments.size() + 2);
  // The vector points into `program` and `arguments`, so both must outlive its use in posix_spawn.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv = ArgumentVector(program, arguments);
  pid_t pid = 0;
  // No search path: the game is only ever the one beside the configurator.
  return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  ProgramRun run;
  int pipeEnds[2];
  // O_CLOEXEC keeps both ends out of the child; the descriptor dup2 creates for standard error
  // does not carry the flag, so only that copy survives the exec.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  std::vector<char*> argv = ArgumentVector(program, arguments);
  pid_t pid = 0;
  const bool started =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its write end, or read below would never see end of file after the child
  // exits.
  close(pipeEnds[1]);
  if (started) {
    char buffer[4096];
    // A read of 0 ends the loop, a negative result with EINTR retries, and any other error stops
    // reading.
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
      if (got > 0) {
        run.errors.append(buffer, static_cast<std::size_t>(got));
      } else if (errno != EINTR) {
        break;
      }
    }
    int status = 0;
    pid_t waited = 0;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // A child ended by a signal, or a wait that failed, gives -1.
    run.code = waited == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  close(pipeEnds[0]);
  return run;
}

std::string MakePathRelative(const std::string& path, const std::string& folder) {
  wxFileName name(wxString::FromUTF8(path));
  // mend: a path that is already relative is taken as relative to the folder, not to the
  // working folder (which the toolkit would use)
  if (name.IsRelative()) {
    name.MakeAbsolute(wxString::FromUTF8(folder));
  }
  // "/opt/velkor/GLOAMRE" with folder "/opt/velkor" gives "GLOAMRE"; a relative "data" is first
  // made "/opt/velkor/data", then comes back as "data".
  name.MakeRelativeTo(wxString::FromUTF8(folder));
  return name.GetFullPath().utf8_string();
}

std::string MakePathAbsolute(const std::string& path, const std::string& folder) {
  wxFileName name(wxString::FromUTF8(path));
  // An absolute path keeps its absolute form; only a relative one is joined onto the folder.
  if (name.IsRelative()) {
    name.MakeAbsolute(wxString::FromUTF8(folder));
  }
  return name.GetFullPath().utf8_string();
}
