#pragma once
// A digest of the running level's state for determinism tests: the game-state block with
// every pointer member made position-independent (a pointer into the block counts as its
// offset, any other as null or not null), then the five map planes. Equal digests across
// processes mean equal states. Stands in until the packed image of the block is built.
#include <cstdint>

uint64_t LevelStateDigest();
