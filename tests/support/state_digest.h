#pragma once
// The level-state digest for determinism tests (the engine's own), and the numbers of the
// scripts that drive them.
#include <cstdint>

#include "engine/shell/core/state_digest.h"

// The next number of a script's generator (24 bits), stepping `seed`.
inline uint32_t NextScriptNumber(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}
