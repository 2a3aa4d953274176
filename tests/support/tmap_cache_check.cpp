/*
 * Checks a tmap cache from outside through its accessors and returns a message naming the first
 * broken invariant, with the order position or tmap index at fault. It makes three passes. The
 * order list proves the blocks lie back to back from the pool start and the free count adds up.
 * Every tmap index then has its two tables compared and its loaded entry's links and bytes
 * checked. Last, each animated record must name a tmap that is loaded.
 */
#include "tests/support/tmap_cache_check.h"

#include <cstring>

#include "engine/render/tmap_cache.h"

namespace {

// Formats a failure as, for example, "block not contiguous (3)".
std::string Say(const std::string& what, int index) {
  return what + " (" + std::to_string(index) + ")";
}

}  // namespace

std::string TmapCacheDamage(const TmapCache& cache,
                            const std::vector<std::vector<uint8_t>>& sources) {
  // A cache without a pool has nothing to check and counts as whole.
  if (!cache.HasPool()) {
    return "";
  }
  int64_t used = 0;
  for (int k = 0; k < cache.UsedCount(); ++k) {
    const TmapPoolEntry* entry = cache.OrderEntry(k);
    if (!entry || entry->orderPosition != k || entry->size <= 0) {
      return Say("order list entry broken", k);
    }
    // A block must start at the pool plus the sizes of all blocks before it in order: sizes 10 and
    // 20 put block 2 at pool + 30.
    if (entry->block != cache.PoolMemory() + used) {
      return Say("block not contiguous", k);
    }
    used += entry->size;
  }
  if (used + cache.PoolFree() != cache.PoolTotal() || cache.PoolFree() < 0) {
    return "free accounting off";
  }
  for (int i = 0; i < kTmapCount; ++i) {
    const TmapPoolEntry* entry = cache.Entry(static_cast<uint16_t>(i));
    if (entry != cache.Block(static_cast<uint16_t>(i))) {
      return Say("entry table differs from block table", i);
    }
    if (!entry) {
      continue;
    }
    if (entry->tmap != i || entry->size == 0 || entry->orderPosition >= cache.UsedCount() ||
        cache.OrderEntry(entry->orderPosition) != entry) {
      return Say("loaded tmap's entry broken", i);
    }
    const uint8_t* pool = cache.PoolMemory();
    if (entry->data != entry->block && entry->data >= pool &&
        entry->data < pool + cache.PoolTotal()) {
      return Say("high-resolution image re-pointed into the pool", i);
    }
    if (i < static_cast<int>(sources.size()) && !sources[i].empty()) {
      // The load may set the group-animation bit (0x20) of the flags; all else is as read.
      const std::vector<uint8_t>& source = sources[i];
      // A source longer than the entry's size fails before memcmp could read past the block. Byte
      // 0 is compared with bit 0x20 masked off on both sides.
      if (source.size() > static_cast<std::size_t>(entry->size) ||
          (entry->block[0] & ~0x20) != (source[0] & ~0x20) ||
          std::memcmp(entry->block + 1, source.data() + 1, source.size() - 1) != 0) {
        return Say("surviving tmap's bytes changed", i);
      }
    }
  }
  for (const TmapAnimRecord& record : cache.AnimatedList()) {
    if (record.holdsTmap && !cache.Entry(record.tmapIndex)) {
      return Say("animation record names an unloaded tmap", record.tmapIndex);
    }
  }
  return "";
}
