#include "engine/shell/core/debug_text.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/logging.h"

namespace {
std::atomic<DebugTextOutput> Output{nullptr};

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
