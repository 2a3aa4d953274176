#pragma once
// A child program started by a test (posix_spawn) in a working folder of the test's
// choosing, with its standard input and output on pipes. Every wait is bounded; the
// destructor ends the child (this child only, by its id) if it is still running.
#include <sys/types.h>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/sanitizer_build.h"

// Sanitizers keep shadow memory for every byte a program touches (TSan several times over),
// so a memory allowance for a child built like the test grows by this factor.
#if defined(VELKOR_TSAN_BUILD)
inline constexpr long kSanitizerMemoryFactor = 6;
#elif defined(VELKOR_ASAN_BUILD)
inline constexpr long kSanitizerMemoryFactor = 3;
#else
inline constexpr long kSanitizerMemoryFactor = 1;
#endif

// The default waits only guard against a hung child: a sanitized program spends seconds in its
// leak scan at exit, and more on a machine running many tests at once.
constexpr int kChildHangGuardMs = 30000;

class ChildProcess {
 public:
  enum class Stderr { Inherited, IntoOutput };
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::string& workDir, Stderr stderrTo = Stderr::Inherited);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The next line of its output without the line end; none on time-out or end of output.
  std::optional<std::string> ReadLine(int timeoutMs = kChildHangGuardMs);
  // Writes text and a line end to its standard input; false when it is gone (no SIGPIPE).
  bool WriteLine(const std::string& text);
  void CloseStdin();
  void Kill();              // SIGKILL
  void Signal(int signal);  // this child only, while it runs
  // The exit status (or 128 + signal), none when it is still running after timeoutMs.
  std::optional<int> Wait(int timeoutMs = kChildHangGuardMs);
  // Its peak resident size in KiB (VmHWM), or -1.
  long PeakResidentKib() const;

 private:
  pid_t pid_ = -1;
  int stdinFd_ = -1;
  int stdoutFd_ = -1;
  std::string buffered_;
  std::optional<int> status_;
};
