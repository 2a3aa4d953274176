/*
 * Spawns a program with pipes on its standard input and output and drives it from a test. The
 * constructor wires the pipes with posix_spawn file actions and keeps the parent's ends. ReadLine
 * buffers output and splits it into lines, and WriteLine feeds input. Wait reaps the child and
 * caches its status, after which Signal and Kill stop sending to its id. The destructor closes
 * input first, so a child reading to end of input can finish, then waits and kills it if needed.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

#include "engine/shell/core/program_clock.h"

extern char** environ;

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& workDir, Stderr stderrTo) {
  int in[2];
  int out[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the child; the dup2 copies onto standard input,
  // output and error do not carry the flag.
  if (::pipe2(in, O_CLOEXEC) != 0) {
    return;
  }
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (stderrTo == Stderr::IntoOutput) {
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  }
  // The chdir action runs only in the child, so the test's own working folder stays unchanged.
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  // On a spawn failure pid_ is -1, so started() is false; the pipe ends below are still kept and
  // closed later.
  if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  // The child holds its own copies. Closing the parent's copy of the output write end lets
  // ReadLine see end of output once the child exits.
  stdinFd_ = in[1];
  stdoutFd_ = out[0];
}

ChildProcess::~ChildProcess() {
  CloseStdin();
  // Gives the child three seconds to exit after its input closes, then kills it and reaps it.
  if (pid_ > 0 && !Wait(3000)) {
    Kill();
    Wait(3000);
  }
  if (stdoutFd_ >= 0) {
    ::close(stdoutFd_);
  }
}

std::optional<std::string> ChildProcess::ReadLine(int timeoutMs) {
  // The deadline covers the whole call, not each read, so a stream of partial chunks without a
  // line end cannot extend it.
  const uint64_t deadline = ProgramMillis() + static_cast<uint64_t>(timeoutMs);
  for (;;) {
    const auto end = buffered_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    const uint64_t now = ProgramMillis();
    if (stdoutFd_ < 0 || now >= deadline) {
      return std::nullopt;
    }
    pollfd p{stdoutFd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(deadline - now)) <= 0) {
      // A poll that timed out or was interrupted loops back to the deadline check.
      continue;
    }
    char chunk[512];
    const ssize_t n = ::read(stdoutFd_, chunk, sizeof chunk);
    if (n > 0) {
      buffered_.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return std::nullopt;
    }
  }
}

void ChildProcess::CloseStdin() {
  if (stdinFd_ >= 0) {
    ::close(stdinFd_);
  }
  stdinFd_ = -1;
}

bool ChildProcess::WriteLine(const std::string& text) {
  // A child that died must fail the write, not end the test process.
  static const bool pipeSignalIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)pipeSignalIgnored;
  if (stdinFd_ < 0) {
    return false;
  }
  const std::string line = text + "\n";
  std::size_t written = 0;
  // write may take only part of the line, so this loops until every byte is out. EINTR retries,
  // and any other error or a zero count fails.
  while (written < line.size()) {
    const ssize_t n = ::write(stdinFd_, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

void ChildProcess::Signal(int signal) {
  // Once status_ is set the child has been reaped, and its id may already belong to another
  // process.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, signal);
  }
}

void ChildProcess::Kill() {
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
  }
}

std::optional<int> ChildProcess::Wait(int timeoutMs) {
  if (status_ || pid_ <= 0) {
    return status_;
  }
  const uint64_t deadline = ProgramMillis() + static_cast<uint64_t>(timeoutMs);
  for (;;) {
    int raw = 0;
    const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      // Gives the exit code, or 128 plus the signal number as shells report it; for example,
      // SIGKILL gives 137.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      return status_;
    }
    // A negative result means waitpid failed for this id; otherwise it polls every 2 ms until the
    // deadline.
    if (done < 0 || ProgramMillis() >= deadline) {
      return std::nullopt;
    }
    ::usleep(2000);
  }
}

long ChildProcess::PeakResidentKib() const {
  // Reads VmHWM from the child's /proc status file, which exists only until the child is reaped.
  // After that, or when the line is missing, the result is -1.
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);) {
    long kib = -1;
    if (std::sscanf(line.c_str(), "VmHWM: %ld kB", &kib) == 1) {
      return kib;
    }
  }
  return -1;
}
