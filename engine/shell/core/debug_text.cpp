#include "engine/shell/core/debug_text.h"

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_exit.h"

namespace {
std::atomic<DebugTextOutput> Output{nullptr};
std::atomic<WindowReturnPoll> ReturnPoll{nullptr};

// How often the window is looked at while the player has not answered.
constexpr int kWindowLookMs = 20;

// Waits up to `timeoutMs` (-1: for ever) for input on `fd`, then reads to the end of the
// line. True when a line or the end of input arrived.
bool LineArrived(int fd, int timeoutMs) {
  pollfd request{fd, POLLIN, 0};
  if (poll(&request, 1, timeoutMs) <= 0) {
    return false;  // the time ran out, or a signal came first
  }
  for (;;) {
    char c = 0;
    const ssize_t got = read(fd, &c, 1);
    if (got == 1 && c == '\n') {
      return true;
    }
    if (got == 0 || (got < 0 && errno != EINTR)) {
      return true;  // nothing more will come
    }
  }
}

void Emit(const char* text) {
  if (CommandLineOptions.text_output_to_console) {
    Log().debug("{}", text);
  }
  if (DebugTextOutput output = Output.load()) {
    output(text);
  }
}
}  // namespace

DebugTextOutput SetDebugTextOutput(DebugTextOutput output) { return Output.exchange(output); }

void DebugPrintf(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Emit(text);
}

void ProgressText(const char* text) { Emit(text); }

WindowReturnPoll SetWindowReturnPoll(WindowReturnPoll poll) { return ReturnPoll.exchange(poll); }

// mend: the 1995 wait read standard input alone: a key pressed in the game window never
// reached it, and a desktop launcher, a harness child or CI without input waited for ever.
void WaitForReturnKey(int input) {
  const WindowReturnPoll window = ReturnPoll.load();
  const bool terminal = isatty(input) == 1;
  if (window == nullptr && !terminal) {
    Log().warn("Nothing can answer \"Press return\" (no game window, no terminal): going on");
    return;
  }
  for (;;) {
    if (window != nullptr && window()) {
      return;
    }
    if (!terminal) {
      SleepMs(kWindowLookMs);
    } else if (LineArrived(input, window != nullptr ? kWindowLookMs : -1)) {
      return;
    }
  }
}

void UnknownPeripheralWarning() { Log().debug("unknown external pefifery!!!! - Fix It"); }
