// The tmap cache's two costs that grow with the data: the level start, which reads and
// unpacks every tmap it loads, against reading the DAT once and unpacking every tmap in a
// row; and compaction, which frees the first group of a full pool, against one memmove of
// the bytes it moves.
#include "engine/render/tmap_cache.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/shell/data/rnc.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmap_set_writer.h"

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "tmap_cache bench: %s\n", what);
    std::abort();
  }
}

// 504 tmaps of `side` x `side` pixels in groups of `groupSize`, in a temporary game folder.
struct BenchSet {
  BenchSet(int side, int method, int groupSize) : groupSize(groupSize) {
    TmapSetWriter writer;
    for (int i = 0; i < kTmapCount; ++i) {
      TmapImage image = PatternTmap(i, static_cast<uint16_t>(side), static_cast<uint16_t>(side));
      // Runs of one colour, as sprites have around their figure.
      for (std::size_t p = 0; p < image.pixels.size(); ++p) {
        if ((p / 16) % 3 != 0) {
          image.pixels[p] = 0;
        }
      }
      writer.Add(image, static_cast<uint16_t>(i - i % groupSize), method);
    }
    tab = writer.Tab();
    datPath = WriteTmapDat(dir.str() + "/GLOAMRE", "CDATA", 0, writer.Dat());
    sprites.resize(kThingSpriteRecords + 1);
  }

  std::unique_ptr<TmapCache> Make(bool preloadAll) {
    if (preloadAll) {
      // Every group named by a preloaded sprite record: the level start loads them all.
      preload.assign(kThingSpriteRecords + 1, ThingSpriteRecord{});
      for (int g = 0; g * groupSize < kTmapCount; ++g) {
        preload[g] = {static_cast<uint16_t>(g * groupSize), 0, 0, 100, 0, 255, 0, 0};
      }
    }
    TmapCacheSetup setup;
    setup.paths = [this] { return TmapCachePaths{dir.str() + "/GLOAMRE", "", false, ""}; };
    setup.tab = [this] { return std::span<const uint8_t>(tab); };
    setup.turnCounter = [] { return uint8_t{0}; };
    setup.mapType = [] { return uint8_t{0}; };
    setup.packedData = [] { return false; };
    setup.inUseMarks = marks;
    setup.sprites = preloadAll ? preload.data() : sprites.data();
    setup.overrides = overrides.data();
    setup.slots = slots.data();
    return std::make_unique<TmapCache>(std::move(setup));
  }

  int groupSize;
  TempDir dir;
  std::vector<uint8_t> tab;
  std::string datPath;
  uint8_t marks[kTmapCount] = {};
  std::vector<ThingSpriteRecord> sprites;
  std::vector<ThingSpriteRecord> preload;
  std::vector<std::vector<uint8_t>> overrides = std::vector<std::vector<uint8_t>>(3 * kTmapCount);
  std::vector<TmapSlotRecord> slots = std::vector<TmapSlotRecord>(kTmapSlots);
};

uint32_t TabField(const std::vector<uint8_t>& tab, int entry, int at) {
  const uint8_t* p = &tab[static_cast<std::size_t>(entry) * 10 + at];
  return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
}

// About 8 MiB unpacked: 128 x 128 pixels a tmap.
BenchSet& PackedSet() {
  static BenchSet set(128, 1, 2);
  return set;
}

void BM_PrepareLevelTmaps(benchmark::State& state) {
  BenchSet& set = PackedSet();
  for (auto _ : state) {
    auto cache = set.Make(true);
    cache->PrepareLevel({});
    Require(cache->UsedCount() == kTmapCount, "every tmap loaded");
    benchmark::DoNotOptimize(cache->PoolFree());
  }
}
BENCHMARK(BM_PrepareLevelTmaps)->Unit(benchmark::kMillisecond);

// The floor: one read of the DAT and one RncUnpack of every tmap.
void BM_ReadDatAndUnpackEveryTmap(benchmark::State& state) {
  BenchSet& set = PackedSet();
  std::vector<uint8_t> out(1 << 16);
  for (auto _ : state) {
    std::ifstream in(set.datPath, std::ios::binary);
    const std::vector<uint8_t> dat((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    for (int i = 0; i < kTmapCount; ++i) {
      const uint32_t offset = TabField(set.tab, i, 4);
      const uint32_t length = TabField(set.tab, i + 1, 4) - offset;
      Require(RncUnpack(dat.data() + offset, length, out.data(), out.size()) > 0, "unpacked");
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ReadDatAndUnpackEveryTmap)->Unit(benchmark::kMillisecond);

// A full 20 MiB pool: 504 raw tmaps of 200 x 200 pixels.
BenchSet& RawSet() {
  static BenchSet set(200, 0, 1);
  return set;
}

std::unique_ptr<TmapCache> FullPool() {
  auto cache = RawSet().Make(false);
  cache->Init();
  for (int i = 0; i < kTmapCount; ++i) {
    cache->LoadGroup(static_cast<uint16_t>(i));
  }
  Require(cache->UsedCount() == kTmapCount, "pool full");
  return cache;
}

void BM_FreeFirstGroupOfAFullPool(benchmark::State& state) {
  auto cache = FullPool();
  for (auto _ : state) {
    const uint16_t first = cache->OrderEntry(0)->tmap;
    cache->FreeGroup(first);
    state.PauseTiming();
    cache->LoadGroup(first);  // back at the pool's end
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FreeFirstGroupOfAFullPool)->Unit(benchmark::kMillisecond);

// The floor: moving the same bytes (all blocks but the first) down by one block.
void BM_MemmoveOfTheSameBytes(benchmark::State& state) {
  auto cache = FullPool();
  const int32_t used = cache->PoolTotal() - cache->PoolFree();
  const int32_t first = cache->OrderEntry(0)->size;
  std::vector<uint8_t> pool(cache->PoolMemory(), cache->PoolMemory() + used);
  for (auto _ : state) {
    std::memmove(pool.data(), pool.data() + first, static_cast<std::size_t>(used - first));
    benchmark::DoNotOptimize(pool.data());
  }
}
BENCHMARK(BM_MemmoveOfTheSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
