// The tmap animation under libFuzzer: an animated tmap whose frame chain is the input, loaded
// into a cache of its own, drawn, stepped, fast-forwarded and restarted. Every read must stay
// in the tmap's block and every write in its pixels (the sanitizers watch the exact-size
// decode; the cache check watches the pool around the tmap), and fast forward must end.
//
// Input: u8 width, u8 height, u8 frame count, u8 steps, then the chain.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/tmap_animation.h"
#include "engine/render/tmap_cache.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmap_cache_check.h"
#include "tests/support/tmap_set_writer.h"

namespace {

constexpr int kAnimatedTmap = 7;

void Check(const TmapCache& cache, const std::vector<std::vector<uint8_t>>& sources) {
  const std::string damage = TmapCacheDamage(cache, sources);
  if (!damage.empty()) {
    std::fprintf(stderr, "%s\n", damage.c_str());
    std::abort();
  }
}

// The decoder alone over the tmap's exact bytes, at every offset a chain record may start.
void DecodeExact(const TmapImage& image) {
  std::vector<uint8_t> bytes = TmapBytes(image);
  const uint64_t pixels = uint64_t{image.width} * image.height;
  for (uint64_t at = kTmapHeaderBytes + pixels; at <= bytes.size(); ++at) {
    TmapFrameDecoder decoder{bytes, kTmapHeaderBytes, pixels, image.width, image.height, at};
    DecodeTmapFrame(decoder);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) {
    return 0;
  }
  static TempDir dir;
  TmapImage image = PatternTmap(kAnimatedTmap, data[0] % 64, data[1] % 64, 0x01, data[2]);
  const int steps = data[3] % 40;
  image.chain.assign(data + 4, data + size);
  DecodeExact(image);

  TmapSetWriter writer;
  std::vector<std::vector<uint8_t>> sources(kTmapCount);
  for (int i = 0; i < kTmapCount; ++i) {
    const TmapImage plain = PatternTmap(i, 2, 1);
    writer.Add(i == kAnimatedTmap ? image : plain, static_cast<uint16_t>(i), 0);
    if (i != kAnimatedTmap) {
      sources[i] = TmapBytes(plain);
    }
  }
  const std::vector<uint8_t> tab = writer.Tab();
  const std::string game = dir.str() + "/GLOAMRE";
  WriteTmapDat(game, "CDATA", 0, writer.Dat());

  static std::vector<std::vector<uint8_t>> overrides(3 * kTmapCount);
  static std::vector<TmapSlotRecord> slots(kTmapSlots);
  static std::vector<ThingSpriteRecord> sprites(kThingSpriteRecords + 1);
  uint8_t marks[kTmapCount] = {};
  TmapCacheSetup setup;
  setup.poolBytes = 1 << 16;
  setup.paths = [&] { return TmapCachePaths{game, "", false, ""}; };
  setup.tab = [&] { return std::span<const uint8_t>(tab); };
  setup.turnCounter = [] { return uint8_t{0}; };
  setup.mapType = [] { return uint8_t{0}; };
  setup.packedData = [] { return false; };
  setup.inUseMarks = marks;
  setup.sprites = sprites.data();
  setup.overrides = overrides.data();
  setup.slots = slots.data();
  TmapCache cache(std::move(setup));
  cache.Init();
  // Its neighbours first and after, so that a stray write would show in their bytes.
  for (int i : {kAnimatedTmap - 1, kAnimatedTmap, kAnimatedTmap + 1}) {
    cache.EnsureLoaded(static_cast<uint16_t>(i));
  }
  if (uint8_t* tmap = cache.Data(kAnimatedTmap)) {
    tmap[0] |= 0x08;
  }
  for (int s = 0; s < steps; ++s) {
    AnimateTmaps(cache);
  }
  ResetTmapAnimation(cache, kAnimatedTmap, true);
  AnimateTmaps(cache);
  ResetTmapAnimation(cache, kAnimatedTmap, false);
  AnimateTmaps(cache);
  Check(cache, sources);
  return 0;
}
