#pragma once
// A synthetic recorded sequence in all three stored forms, in a temporary folder, for the
// sequence benchmarks.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/synthetic_state_frames.h"
#include "tests/support/temp_dir.h"

struct SyntheticSequenceFiles {
  std::string raw_path;  // ".bin": frames back to back
  std::string z1_path;   // KVXSEQZ1
  std::string z4_path;   // KVXSEQZ4, converted from the KVXSEQZ1 file
  uint32_t frame_size = 0;
  uint32_t frame_count = 0;
  std::vector<uint32_t> moving_offsets;  // where each moving thing's changes start
};

SyntheticSequenceFiles WriteSyntheticSequence(
    const TempDir& dir, const std::string& name, SyntheticStateFrames::Kind kind, uint32_t seed,
    uint32_t frames, uint32_t moving_things = SyntheticStateFrames::kDefaultMovingThings,
    SyntheticStateFrames::Motion motion = SyntheticStateFrames::Motion::kDrift);

std::vector<uint8_t> ReadWholeFile(const std::string& path);

// Aborts the benchmark program with a message when a fixture step fails.
void Require(bool condition, const char* what);
