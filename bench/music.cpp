// XmiToMidi on tracks of 10^4 and 10^5 events against std::stable_sort of as many 16-byte
// records: the conversion should stay within 3x the sort, and its time per event at 10^5
// within 1.5x of that at 10^4 (linear apart from the sort).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/platform/xmi_to_midi.h"
#include "tests/support/xmi_builder.h"

namespace {

// A seeded track of `events` XMI events: notes (two MIDI events each), controllers and
// programs on 16 channels, with short delays.
std::vector<uint8_t> Track(int64_t events) {
  std::mt19937 random(7);
  XmiBuilder xmi;
  for (int64_t n = 0; n < events;) {
    xmi.Delay(random() % 3 == 0 ? random() % 60 : 0);
    const uint8_t channel = uint8_t(random() % 16);
    const uint8_t a = uint8_t(random() % 128), b = uint8_t(random() % 128);
    if (random() % 2 == 0) {
      xmi.NoteOn(channel, a, b, random() % 500);
      n += 2;
    } else {
      xmi.Controller(channel, a, b);
      ++n;
    }
  }
  return xmi.EndOfTrack().Build();
}

void BM_XmiToMidi(benchmark::State& state) {
  const std::vector<uint8_t> image = Track(state.range(0));
  for (auto _ : state) {
    auto midi = XmiToMidi(image.data(), image.size());
    benchmark::DoNotOptimize(midi.data());
  }
  state.counters["ns_per_event"] =
      benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_XmiToMidi)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

struct Record {
  int64_t time;
  uint64_t payload;
};
static_assert(sizeof(Record) == 16);

void BM_StableSort16(benchmark::State& state) {
  std::mt19937 random(7);
  std::vector<Record> records(size_t(state.range(0)));
  int64_t t = 0;
  for (auto& r : records) {
    t += random() % 3 == 0 ? random() % 60 : 0;
    // Note-offs land later than their ons: a mostly ordered list with some late entries.
    r = {random() % 2 == 0 ? t + int64_t(random() % 1500) : t, uint64_t(random())};
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Record> work = records;
    state.ResumeTiming();
    std::stable_sort(work.begin(), work.end(),
                     [](const Record& a, const Record& b) { return a.time < b.time; });
    benchmark::DoNotOptimize(work.data());
  }
  state.counters["ns_per_event"] =
      benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_StableSort16)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
