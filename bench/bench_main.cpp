// The main of the benchmarks built on the fixture kit. They time what a player's game does,
// and a player's game logs at its default level: the kit's game would otherwise start the
// logger at trace, as the tests want it, and every benchmark built on it would time trace
// lines.
#include <benchmark/benchmark.h>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/logging.h"
#include "tests/support/headless_game.h"

int main(int argc, char** argv) {
  const int level = LogLevelFromName(CommandLineOptionSet{}.log_level);
  HeadlessGameLogLevel() = level;
  Log().set_level(static_cast<spdlog::level::level_enum>(level));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
