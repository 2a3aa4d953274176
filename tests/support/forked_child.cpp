/*
 * Runs test code in forked children and turns each child's end into one integer status, so limits
 * and user changes made inside the child never reach the test process. RunWithReadOnlyFolder and
 * RunWithFileSizeLimit set up their condition in the child (the folder's permissions around it)
 * and then run the body through RunInForkedChild.
 */
#include "tests/support/forked_child.h"

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int StatusOf(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by signal 9 reports 109, while exit codes stay within 0-255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

}  // namespace

int RunInForkedChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  // _exit ends the child without running exit handlers or flushing the stdio buffers it copied
  // from the parent.
  if (child == 0) {
    ::_exit(body());
  }
  return StatusOf(child);
}

std::vector<int> RunInForkedChildrenAtOnce(int count, const std::function<int(int child)>& body) {
  // The children wait on a pipe that the parent closes once all are forked: each read then
  // ends at once, and none has a head start of a fork.
  int start[2];
  if (::pipe(start) != 0) {
    return std::vector<int>(count, kChildSetUpFailed);
  }
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const pid_t child = ::fork();
    // The child closes its copy of the write end first; otherwise the pipe would keep a writer and
    // its read would never see end of file.
    if (child == 0) {
      ::close(start[1]);
      char none;
      // read returns 0 at end of file once every write end is closed; only a failed read, such as
      // an interrupted one, repeats.
      while (::read(start[0], &none, 1) < 0) {
      }
      ::_exit(body(i));
    }
    children.push_back(child);
  }
  ::close(start[0]);
  ::close(start[1]);
  std::vector<int> statuses;
  for (const pid_t child : children) {
    // A failed fork left -1 in the list; it is reported as a set-up failure instead of being
    // waited on.
    statuses.push_back(child > 0 ? StatusOf(child) : kChildSetUpFailed);
  }
  return statuses;
}

int RunWithReadOnlyFolder(const std::filesystem::path& folder, const std::function<int()>& body) {
  namespace fs = std::filesystem;
  const fs::perms before = fs::status(folder).permissions();
  // Only the write bits are taken away. The original mode is restored after the child ends,
  // whatever the child returned.
  fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const bool privileged = ::geteuid() == 0;
  const int status = RunInForkedChild([&] {
    constexpr id_t kNobody = 65534;
    // Groups are dropped and the group set before the user, since after setuid the process could
    // no longer change them.
    if (privileged &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      return kChildSetUpFailed;
    }
    return body();
  });
  fs::permissions(folder, before);
  return status;
}

int RunWithFileSizeLimit(std::size_t bytes, const std::function<int()>& body) {
  return RunInForkedChild([&] {
    const rlimit limit{bytes, bytes};
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of the signal killing
    // the child.
    if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      return kChildSetUpFailed;
    }
    return body();
  });
}
