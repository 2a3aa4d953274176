#pragma once
// A digest of the running level's state for determinism tests: the game-state block with
// every pointer member made position-independent (a pointer into the block counts as its
// offset, any other as null or not null), then the five map planes. Equal digests across
// processes mean equal states. Stands in until the packed image of the block is built.
#include <cstddef>
#include <cstdint>

uint64_t LevelStateDigest();

// The FNV-1a hash of `size` bytes, continuing `hash`.
inline constexpr uint64_t kDigestStart = 1469598103934665603ull;
uint64_t DigestBytes(const void* data, std::size_t size, uint64_t hash = kDigestStart);
// The next number of a script's generator (24 bits), stepping `seed`.
inline uint32_t NextScriptNumber(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}
