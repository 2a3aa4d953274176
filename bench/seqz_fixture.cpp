/*
 * Builds the synthetic sequences that the sequence benchmarks run on. WriteSyntheticSequence takes
 * frames from one seeded source and feeds each to both a raw file and a KVXSEQZ1 writer. It then
 * converts the KVXSEQZ1 file into a KVXSEQZ4 file next to it, and returns the three paths together
 * with the frame size, count and moving offsets. Require stops the process at any failed step.
 */
#include "bench/seqz_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "regression/sequence/sequence_conversion.h"
#include "tests/support/sequence_writers.h"

SyntheticSequenceFiles WriteSyntheticSequence(const TempDir& dir, const std::string& name,
                                              SyntheticStateFrames::Kind kind, uint32_t seed,
                                              uint32_t frames, uint32_t moving_things,
                                              SyntheticStateFrames::Motion motion) {
  SyntheticStateFrames source(kind, seed, moving_things, motion);
  SyntheticSequenceFiles files;
  files.raw_path = dir.str() + "/" + name + ".bin";
  files.z1_path = dir.str() + "/" + name + ".z1.binz";
  files.z4_path = dir.str() + "/" + name + ".binz";
  files.frame_size = source.FrameSize();
  files.frame_count = frames;
  files.moving_offsets = source.MovingOffsets();
  {
    RawSequenceWriter raw(files.raw_path);
    Z1Writer z1(files.frame_size);
    for (uint32_t f = 0; f < frames; ++f) {
      const std::vector<uint8_t>& frame = source.Next();
      raw.Add(frame);
      z1.AddFrame(frame);
    }
    z1.Write(files.z1_path);
  }
  Require(seqz::WriteZ4FromZ1(files.z1_path, files.z4_path),
          "cannot convert the synthetic sequence");
  return files;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "sequence benchmark: %s\n", what);
    std::abort();
  }
}
