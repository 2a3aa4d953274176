#pragma once
// The frames a regression checkpoint compares, handed to a test instead: no original data
// exist here to record a suite from, so tests write their sequences from the engine's own run.
#include <cstdint>
#include <functional>
#include <vector>

// The frames a checkpoint compares at one step: the memory image (kMemoryImageFrameBytes, the
// map planes at their offsets, the bytes between them zero) and the packed game state
// (kStateFrameBytes).
struct CheckpointFrames {
  uint32_t id = 0;
  int step = 0;
  std::vector<uint8_t> memoryImage;
  std::vector<uint8_t> packedState;
};

// While a sink is set, a checkpoint hands it the frames it would compare and compares nothing.
// An empty function restores the comparison.
void SetCheckpointFrameSink(std::function<void(const CheckpointFrames&)> sink);
