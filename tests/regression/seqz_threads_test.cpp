// The codec keeps all state per call: threads packing at once get the bytes of one thread.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "regression/sequence/seqz_codec.h"
#include "tests/support/synthetic_state_frames.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each thread packs and then unpacks its own input, so state shared between calls would show as
// packed bytes that differ from the results made one at a time on this thread before any worker
// starts.
TEST(SeqzThreads, EightThreadsPackAndUnpackLikeOne) {
  std::vector<Bytes> inputs;
  SyntheticStateFrames frames(SyntheticStateFrames::Kind::kGameState, 77);
  for (int i = 0; i < 8; ++i) {
    Bytes input = frames.Next();
    // The eight inputs differ in length, a quarter of the frame plus i times 1000 bytes: for i = 2
    // that is size / 4 + 2000, and resize pads with zero bytes when the frame is shorter than
    // that.
    input.resize(input.size() / 4 + size_t(i) * 1000);
    inputs.push_back(input);
  }
  std::vector<Bytes> expected;
  for (const Bytes& input : inputs) {
    expected.push_back(seqz::SeqzCompress(input.data(), input.size()));
  }

  // Both result vectors are sized before any thread starts, so no reallocation can happen while
  // the threads write.
  std::vector<Bytes> packed(inputs.size());
  std::vector<Bytes> unpacked(inputs.size());
  std::vector<std::thread> threads;
  for (size_t t = 0; t < inputs.size(); ++t) {
    // Only t is captured by value, so each lambda keeps its own index and writes only its own slot
    // of the vectors it shares by reference.
    threads.emplace_back([&, t] {
      packed[t] = seqz::SeqzCompress(inputs[t].data(), inputs[t].size());
      unpacked[t] =
          seqz::SeqzDecompress(packed[t].data(), packed[t].size(), uint32_t(inputs[t].size()));
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(packed, expected);
  EXPECT_EQ(unpacked, inputs);
}

}  // namespace
