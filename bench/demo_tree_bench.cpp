// Generating and writing the whole demo installation (velkor-demo-data, scripts/play.sh on
// a machine without game data): the goal is under 2 seconds.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "tests/support/demo_tree.h"
#include "tests/support/temp_dir.h"

namespace {

void BM_BuildDemoTree(benchmark::State& state) {
  for (auto _ : state) {
    DemoTreeContent content = BuildDemoTree();
    benchmark::DoNotOptimize(content.files.data());
  }
}
BENCHMARK(BM_BuildDemoTree)->Unit(benchmark::kMillisecond);

// A fresh folder each round: the whole tree is generated and written.
void BM_WriteDemoTree(benchmark::State& state) {
  TempDir dir;
  int round = 0;
  for (auto _ : state) {
    const DemoWriteReport report = WriteDemoTree(dir.path() / std::to_string(round++));
    if (report.result != DemoWriteResult::Written) {
      state.SkipWithError(report.message.c_str());
    }
  }
}
BENCHMARK(BM_WriteDemoTree)->Unit(benchmark::kMillisecond);

}  // namespace
