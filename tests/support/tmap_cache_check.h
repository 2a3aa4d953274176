#pragma once
// The tmap cache's pool invariants, checked from outside: blocks contiguous from the pool
// start in order-list order, free bytes = total - used bytes, the entry and block tables
// equal, each loaded tmap's bytes equal to its source, animation records naming loaded
// animated tmaps. Shared by the cache tests and the cache fuzzer.
#include <cstdint>
#include <string>
#include <vector>

class TmapCache;

// "" when every invariant holds, else the first one broken. `sources[i]` holds tmap i's
// unpacked bytes as loaded (empty: not checked).
std::string TmapCacheDamage(const TmapCache& cache,
                            const std::vector<std::vector<uint8_t>>& sources);
