// The tmap cache under libFuzzer: a TAB, a DAT and one override file from the input, a
// 64 KiB pool, every tmap requested, then the save marks, a fresh cache and the reload.
// The pool invariants must hold throughout, with no sanitizer report.
//
// Input: u16 TAB length, the TAB, u16 override length, u8 override tmap, the override,
// then the DAT.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/tmap_cache.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmap_cache_check.h"
#include "tests/support/tmap_set_writer.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  std::vector<uint8_t> Take(size_t n) {
    n = std::min(n, size - at);
    std::vector<uint8_t> out(data + at, data + at + n);
    at += n;
    return out;
  }
  size_t Word() {
    const std::vector<uint8_t> b = Take(2);
    return b.size() == 2 ? static_cast<size_t>(b[0] | b[1] << 8) : 0;
  }
};

void Check(const TmapCache& cache) {
  const std::string damage = TmapCacheDamage(cache, {});
  if (!damage.empty()) {
    std::fprintf(stderr, "%s\n", damage.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TempDir dir;
  Reader in{data, size};
  std::vector<uint8_t> tab = in.Take(in.Word());
  // Short inputs still reach the loads: a TAB of fewer entries is padded from a plain set.
  static const std::vector<uint8_t> plainTab = GroupedTmapSet({0, 8, 16, 100}, 0).Tab();
  if (tab.size() < plainTab.size()) {
    tab.insert(tab.end(), plainTab.begin() + static_cast<long>(tab.size()), plainTab.end());
  }
  const size_t overrideLength = in.Word();
  const std::vector<uint8_t> tmapByte = in.Take(1);
  const std::vector<uint8_t> override = in.Take(overrideLength);
  const std::vector<uint8_t> dat = in.Take(size);
  const std::string game = dir.str() + "/GLOAMRE";
  WriteTmapDat(game, "CDATA", 0, dat);
  std::filesystem::remove_all(dir.path() / "fixed");
  if (!tmapByte.empty()) {
    dir.Write("fixed/TMAPS2-0-" + std::to_string(tmapByte[0] * 2) + ".data", override);
  }

  static std::vector<std::vector<uint8_t>> overrides(3 * kTmapCount);
  static std::vector<TmapSlotRecord> slots(kTmapSlots);
  static std::vector<ThingSpriteRecord> sprites(kThingSpriteRecords + 1);
  sprites[0] = {8, 0, 0, 100, 0, 255, 0, 0};
  uint8_t marks[kTmapCount] = {};
  uint8_t turn = 0;
  auto make = [&] {
    TmapCacheSetup setup;
    setup.poolBytes = 65536;
    setup.paths = [&] { return TmapCachePaths{game, dir.str() + "/fixed", false, ""}; };
    setup.tab = [&] { return std::span<const uint8_t>(tab); };
    setup.turnCounter = [&] { return turn; };
    setup.mapType = [] { return uint8_t{0}; };
    setup.packedData = [] { return false; };
    setup.inUseMarks = marks;
    setup.sprites = sprites.data();
    setup.overrides = overrides.data();
    setup.slots = slots.data();
    return std::make_unique<TmapCache>(std::move(setup));
  };
  auto cache = make();
  cache->Init();
  for (int i = 0; i < kTmapCount + 4; ++i, ++turn) {
    cache->EnsureLoaded(static_cast<uint16_t>(i));
    cache->StampGroup(cache->GroupOf(static_cast<uint16_t>(i)));
    Check(*cache);
  }
  cache->MarkInUse();
  cache->Drop();
  auto fresh = make();
  fresh->ReloadLevel();
  Check(*fresh);
  return 0;
}
