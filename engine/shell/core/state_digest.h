#pragma once
// A digest of the running level's state: the game-state block with every pointer member made
// position-independent (a pointer into the block counts as its offset, any other as null or
// not null), then the five map planes. Equal digests across processes and runs mean equal
// states; the network log prints it so that the machines of a match can be compared.
#include <cstddef>
#include <cstdint>

// What the digest covers: the whole state, or what every machine of a network match holds
// alike (all but the local player's index and the mark on the local player's wizard).
enum class DigestScope { WholeState, Match };
uint64_t LevelStateDigest(DigestScope scope = DigestScope::WholeState);

// The FNV-1a hash of `size` bytes, continuing `hash`.
inline constexpr uint64_t kDigestStart = 1469598103934665603ull;
uint64_t DigestBytes(const void* data, std::size_t size, uint64_t hash = kDigestStart);
