// Sequence files: the probe, KVXSEQZ1 records, the KVXSEQZ4 reader (valid and damaged
// files) and the whole road from recorded frames to converted files.
#include "regression/sequence/sequence_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "regression/sequence/sequence_conversion.h"
#include "regression/sequence/seqz_codec.h"
#include "regression/sequence/z4_reader.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/sequence_writers.h"
#include "tests/support/synthetic_state_frames.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Caps the address space at 512 MiB, so a damaged header claiming gigabytes cannot be honoured by
// allocating that much.
constexpr size_t kTestAddressSpace = size_t(512) << 20;

std::vector<Bytes> AllFrames(seqz::Z4Reader& reader) {
  // Reset comes first, so every frame from frame 0 is returned whatever was read before. The
  // reader is left past its last frame.
  std::vector<Bytes> frames;
  reader.Reset();
  while (reader.NextFrame()) {
    frames.push_back(reader.Frame());
  }
  return frames;
}

// How a frame reader reaches frame n: back means Reset and replay.
void SeekFrame(seqz::Z4Reader& reader, int64_t n) {
  // Going forward needs no reset. The loop stops when NextFrame fails, so an n past the end leaves
  // the reader on the last frame.
  if (n < reader.CurrentFrame()) {
    reader.Reset();
  }
  while (reader.CurrentFrame() < n && reader.NextFrame()) {
  }
}

TEST(SequenceFiles, ProbeTellsTheTwoPackedForms) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    int format;
  };
  const Case cases[] = {
      {"z1", std::string("KVXSEQZ1\x10\0\0\0", 12), 1},
      {"z4", "KVXSEQZ4", 4},
      {"z2", "KVXSEQZ2 and more", 0},
      {"seven bytes", "KVXSEQZ", 0},
      {"lower case", "kvxseqz1", 0},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(seqz::ProbeSequenceFormat(dir.Write(c.name, c.bytes)), c.format);
  }
  // A folder and a missing path both probe as 0, the same as any unrecognised content.
  EXPECT_EQ(seqz::ProbeSequenceFormat(dir.MakeDir("folder.binz")), 0);
  EXPECT_EQ(seqz::ProbeSequenceFormat(dir.str() + "/missing"), 0);
}

TEST(SequenceFiles, VarintsEndAfterFiveBytesAndDropHighBits) {
  struct Case {
    Bytes bytes;
    bool whole;
    uint32_t value;
    size_t consumed;
  };
  // Each byte adds 7 bits, lowest first: 0x80 0x01 gives 0 + (1 << 7) = 128. A fifth byte always
  // ends the varint, even with its high bit set, and bits past 32 are dropped, so FF FF FF FF 7F
  // still gives 0xFFFFFFFF.
  const Case cases[] = {
      {{0x00}, true, 0, 1},
      {{0x7F, 0x55}, true, 127, 1},
      {{0x80, 0x01}, true, 128, 2},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, true, 0xFFFFFFFFu, 5},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, true, 0xFFFFFFFFu, 5},
      {{0x81, 0x80, 0x80, 0x80, 0x80, 0x05}, true, 1, 5},
      {{0x80}, false, 0, 1},
      {{}, false, 0, 0},
  };
  for (const Case& c : cases) {
    size_t at = 0;
    uint32_t value = 0;
    EXPECT_EQ(seqz::ReadVarint(c.bytes.data(), c.bytes.size(), at, value), c.whole);
    // `at` shows how far the read got even when it failed: 1 for a lone 0x80, 0 for no bytes.
    EXPECT_EQ(at, c.consumed);
    if (c.whole) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// A KVXSEQZ1 file built by `write` converts, verifies and reads back as `frames`.
struct FormatCase {
  const char* name;
  uint32_t frame_size;
  std::function<void(Z1Writer&)> write;
  std::vector<Bytes> frames;
  // Frame deltas and data bytes expected for the first changing position, when given.
  std::vector<uint32_t> first_deltas = {};
  Bytes first_data = {};
};

std::function<void(Z1Writer&)> FramesOf(const std::vector<Bytes>& frames) {
  // The frames are copied into the closure, so the writer function does not depend on the caller's
  // vector staying alive.
  return [frames](Z1Writer& z1) {
    for (const Bytes& frame : frames) {
      z1.AddFrame(frame);
    }
  };
}

// Byte 0 goes up by one in each frame listed in change_frames, and a frame listed twice raises it
// twice. Byte 1, when present, holds the frame index modulo 256. For example, count 7, size 1 and
// {0, 1, 5} give byte values 1, 2, 2, 2, 2, 3, 3.
std::vector<Bytes> CountingFrames(size_t count, uint32_t frame_size,
                                  const std::vector<size_t>& change_frames) {
  std::vector<Bytes> frames;
  Bytes frame(frame_size, 0);
  for (size_t f = 0; f < count; ++f) {
    for (size_t c : change_frames) {
      if (c == f) {
        frame[0] = uint8_t(frame[0] + 1);
      }
    }
    if (frame_size > 1) {
      frame[1] = uint8_t(f);  // a second position changing every frame
    }
    frames.push_back(frame);
  }
  return frames;
}

std::vector<FormatCase> FormatCases() {
  std::vector<size_t> every_frame(200);
  for (size_t i = 0; i < 200; ++i) {
    every_frame[i] = i;
  }
  // Position 0 changes in frames 0, 1 and 5, so the expected frame deltas are 1, 1, 4 (frame 0 is
  // reached by a first delta of 1). The data bytes 1, 1, 1 are each step's increase: 0->1, 1->2,
  // 2->3.
  const std::vector<Bytes> frames_0_1_5 = CountingFrames(7, 1, {0, 1, 5});
  const std::vector<Bytes> frames_200 = CountingFrames(200, 1, every_frame);
  const std::vector<Bytes> frames_255_256 = CountingFrames(300, 3, {255, 256});
  const std::vector<Bytes> truncated = {{1, 2, 3, 4}, {1, 9, 3, 4}};
  // Every byte of a 3,000-byte stretch changes in every frame, then one byte in the middle
  // stays: runs longer than the reader's longest stored run (1,024 bytes), and split ones.
  std::vector<Bytes> long_runs;
  for (size_t f = 0; f < 5; ++f) {
    // Bytes 50 to 3049 change in every frame, because each frame adds 7 to their values. Bytes 0
    // to 49 and 3050 to 3099 stay zero.
    Bytes frame(3100, 0);
    for (size_t i = 50; i < 3050; ++i) {
      frame[i] = uint8_t(f * 7 + i + 1);
    }
    if (f == 4) {
      // In the last frame byte 1500 repeats frame 3's value, which splits the long run into two.
      frame[1500] = long_runs.back()[1500];
    }
    long_runs.push_back(frame);
  }
  return {
      {"no records", 8, [](Z1Writer&) {}, {}},
      {"changes in frames 0, 1 and 5",
       1,
       FramesOf(frames_0_1_5),
       frames_0_1_5,
       {1, 1, 4},
       {1, 1, 1}},
      {"200 consecutive changes", 1, FramesOf(frames_200), frames_200,
       std::vector<uint32_t>(200, 1), Bytes(200, 1)},
      {"a run byte equal to the old value is a change",
       2,
       [](Z1Writer& z1) {
         // Writing 5 over 5 still counts as a change. The data bytes are the increases 5 (0->5)
         // and 0 (5->5), so both frames appear in the index.
         z1.AddRuns({{0, {5}, {}}});
         z1.AddRuns({{0, {5}, {}}});
       },
       {{5, 0}, {5, 0}},
       {1, 1},
       {5, 0}},
      {"changes in frames 255 and 256 lie in two windows", 3, FramesOf(frames_255_256),
       frames_255_256},
      {"long runs of changes", 3100, FramesOf(long_runs), long_runs},
      {"a run past the frame end keeps only the bytes inside",
       4,
       [](Z1Writer& z1) {
         // A skip of 2 puts the run at position 2. Only the bytes 1 and 2 fit inside the 4-byte
         // frame; 3 and 4 are dropped.
         z1.AddRuns({{2, {1, 2, 3, 4}, {}}});
       },
       {{0, 0, 1, 2}}},
      {"an empty record repeats the frame",
       4,
       [](Z1Writer& z1) {
         z1.AddRuns({{1, {7}, {}}});
         z1.AddRecord({});
       },
       {{0, 7, 0, 0}, {0, 7, 0, 0}}},
      {"skips add up past 4 GiB without wrapping",
       4,
       [](Z1Writer& z1) {
         // The skips add up to 2^32, which lies past the frame. If the sum wrapped to position 0
         // the 7 would land there, but the frame must stay all zeros.
         z1.AddRuns({{0xFFFFFFFFu, {}, {}}, {1, {7}, {}}});
       },
       {{0, 0, 0, 0}}},
      {"a cut varint ends the record's runs",
       4,
       [](Z1Writer& z1) {
         // The first three bytes read as a run putting 9 at position 0. The trailing 0x80 starts a
         // varint with no end, which stops the runs without undoing the 9.
         z1.AddRecord({0x00, 0x01, 0x09, 0x80});
       },
       {{9, 0, 0, 0}}},
      {"a run's bytes end with the record",
       4,
       [](Z1Writer& z1) {
         // The two bytes 4 and 5 are all this record holds for the run, so they land at positions
         // 1 and 2. The next record adds 6 at position 0 on top of that frame.
         z1.AddRuns({{1, {4, 5}, 10}});
         z1.AddRuns({{0, {6}, {}}});
       },
       {{0, 4, 5, 0}, {6, 4, 5, 0}}},
      {"a truncated last record is dropped", 4,
       [truncated](Z1Writer& z1) {
         FramesOf(truncated)(z1);
         z1.AddRuns({{0, {1, 2, 3}, {}}});
         z1.CutTail(1);
       },
       truncated},
      {"a record longer than the file is dropped unread", 4,
       [truncated](Z1Writer& z1) {
         FramesOf(truncated)(z1);
         // A record whose stated length is far beyond the two bytes left in the file. It must not
         // be read, and the two whole frames stay the result.
         z1.AddRawBytes({0xFF, 0xFF, 0xFF, 0xFF, 1, 2});
       },
       truncated},
  };
}

TEST(SequenceFiles, FormatEdgesConvertAndReadBack) {
  TempDir dir;
  for (const FormatCase& c : FormatCases()) {
    SCOPED_TRACE(c.name);
    Z1Writer z1(c.frame_size);
    // Each case goes through the whole chain: convert to KVXSEQZ4, verify against the source,
    // count whole records, read back, then parse the raw KVXSEQZ4 bytes to check the header and
    // the first index entry.
    c.write(z1);
    const std::string z1_path = dir.Write("case.binz", z1.Bytes());
    const std::string z4_path = dir.str() + "/case.z4";
    ASSERT_TRUE(seqz::WriteZ4FromZ1(z1_path, z4_path));
    EXPECT_TRUE(seqz::VerifyZ4AgainstZ1(z1_path, z4_path));
    EXPECT_EQ(seqz::CountWholeZ1Records(z1_path), c.frames.size());

    seqz::Z4Reader reader;
    ASSERT_TRUE(reader.Load(z4_path));
    EXPECT_EQ(reader.FrameSize(), c.frame_size);
    EXPECT_EQ(AllFrames(reader), c.frames);
    // Once NextFrame has failed, Frame() keeps the last frame, or zeros of the frame size when
    // there were none.
    EXPECT_EQ(reader.Frame(), c.frames.empty() ? Bytes(c.frame_size, 0) : c.frames.back());

    const std::optional<Z4Builder> parsed = Z4Builder::Parse(ReadFileBytes(z4_path));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->frame_count, c.frames.size());
    if (!c.first_deltas.empty()) {
      ASSERT_FALSE(parsed->entries.empty());
      EXPECT_EQ(parsed->entries[0].frame_deltas, c.first_deltas);
      EXPECT_EQ(parsed->entries[0].data, c.first_data);
    }
  }
}

TEST(SequenceFiles, Z4WithNoFramesYieldsZeros) {
  Z4Builder empty;
  empty.frame_size = 16;
  const Bytes bytes = empty.Bytes();
  seqz::Z4Reader reader;
  ASSERT_TRUE(reader.LoadBytes(bytes.data(), bytes.size()));
  EXPECT_FALSE(reader.NextFrame());
  EXPECT_EQ(reader.Frame(), Bytes(16, 0));
}

// Two positions of an 8-byte frame: 1 changes in frames 0 and 2, 4 changes in frame 1.
Z4Builder ValidZ4() {
  Z4Builder z4;
  z4.frame_size = 8;
  z4.frame_count = 4;
  // Position deltas 1 and 3 give positions 1 and 4. Frame deltas {1, 2} give frames 0 and 2, and
  // position 1's data 5 then 6 make the values 5 and then 11.
  z4.entries = {{1, {1, 2}, {5, 6}, {}}, {3, {2}, {9}, {}}};
  return z4;
}

TEST(SequenceFiles, HandBuiltZ4ReadsAsWritten) {
  const Bytes bytes = ValidZ4().Bytes();
  seqz::Z4Reader reader;
  ASSERT_TRUE(reader.LoadBytes(bytes.data(), bytes.size()));
  const std::vector<Bytes> expected = {{0, 5, 0, 0, 0, 0, 0, 0},
                                       {0, 5, 0, 0, 9, 0, 0, 0},
                                       {0, 11, 0, 0, 9, 0, 0, 0},
                                       {0, 11, 0, 0, 9, 0, 0, 0}};
  EXPECT_EQ(AllFrames(reader), expected);
}

// A position listed twice (a zero position step) is legal in the index; its changes are
// applied in the order listed, so the later entry wins within a frame.
TEST(SequenceFiles, Z4PositionListedTwiceAppliesInOrder) {
  Z4Builder z4;
  z4.frame_size = 4;
  z4.frame_count = 3;
  // Each entry keeps its own running sum of its data bytes and writes it at its frames. The first
  // entry gives 5 and 6 at frames 0 and 1; the second gives 7 and 8 at frames 0 and 2. In frame 0
  // the second entry's 7 wins because it comes later.
  z4.entries = {{1, {1, 1}, {5, 1}, {}}, {0, {1, 2}, {7, 1}, {}}, {1, {1}, {3}, {}}};
  const Bytes bytes = z4.Bytes();
  seqz::Z4Reader reader;
  ASSERT_TRUE(reader.LoadBytes(bytes.data(), bytes.size()));
  const std::vector<Bytes> expected = {{0, 7, 3, 0}, {0, 6, 3, 0}, {0, 8, 3, 0}};
  EXPECT_EQ(AllFrames(reader), expected);
}

TEST(SequenceFiles, DamagedZ4FailsToLoadWithoutBigAllocations) {
  struct Case {
    const char* name;
    std::function<void(Z4Builder&)> damage;
  };
  // Two literals (5 and 6) followed by a match reaching back 9 bytes over only 2 bytes of output.
  // Decoding stops there, so the stream unpacks to just two bytes.
  const Bytes short_stream = seqz::SeqzEncodeTokens({{0, 1, 5}, {0, 1, 6}, {9, 4, 0}});
  const Case cases[] = {
      {"magic", [](Z4Builder& z4) { z4.magic = "KVXSEQZ1"; }},
      {"frame size over the limit",
       [](Z4Builder& z4) { z4.frame_size = seqz::kMaxSequenceFrameSize + 1; }},
      {"more data than frames times size", [](Z4Builder& z4) { z4.frame_count = 0; }},
      {"index larger than any index of this frame size",
       [](Z4Builder& z4) { z4.index_unpacked_field = 0xFFFFFFFFu; }},
      {"4 GiB of data claimed",
       [](Z4Builder& z4) {
         z4.frame_size = seqz::kMaxSequenceFrameSize;
         z4.frame_count = 1024;
         z4.data_unpacked_field = 0xFFFFFFFFu;
       }},
      {"index past the file", [](Z4Builder& z4) { z4.index_packed_field = 1000; }},
      {"data past the file", [](Z4Builder& z4) { z4.data_packed_field = 1000; }},
      {"sizes whose 32-bit sum wraps",
       [](Z4Builder& z4) {
         z4.index_packed_field = 0xFFFFFFF0u;
         z4.data_packed_field = 0x20;
       }},
      {"file cut short", [](Z4Builder& z4) { z4.cut_tail = 1; }},
      {"data unpacks short",
       [&](Z4Builder& z4) {
         z4.data_packed = short_stream;
         z4.data_unpacked_field = 3;
       }},
      {"index unpacks short", [&](Z4Builder& z4) { z4.index_packed = short_stream; }},
      {"more positions than the frame has", [](Z4Builder& z4) { z4.position_count = 9; }},
      {"position count near 2^32", [](Z4Builder& z4) { z4.position_count = 0xFFFFFFFFu; }},
      {"more positions than the index can hold",
       [](Z4Builder& z4) {
         z4.frame_size = 100;
         // One hundred bytes give room for 50 positions, but ValidZ4's index holds only two
         // entries.
         z4.position_count = 50;
       }},
      {"a position at the frame size", [](Z4Builder& z4) { z4.entries[1].position_delta = 7; }},
      {"change counts above the data size",
       [](Z4Builder& z4) {
         // ValidZ4's entries announce three changes. Two or four data bytes break that match in
         // either direction.
         z4.data_stream = Bytes{5, 6};
       }},
      {"change counts below the data size",
       [](Z4Builder& z4) {
         z4.data_stream = Bytes{5, 6, 9, 1};
       }},
      {"a first frame delta of 0",
       [](Z4Builder& z4) {
         z4.entries[0].frame_deltas = {0, 2};
       }},
      {"a later frame delta of 0",
       [](Z4Builder& z4) {
         z4.entries[0].frame_deltas = {1, 0};
       }},
      {"a cut varint",
       [](Z4Builder& z4) {
         Bytes index = z4.IndexStream();
         // Setting the high bit on the index's last byte leaves its last varint without an end.
         index.back() |= 0x80;
         z4.index_stream = index;
       }},
      {"more changes than frame deltas", [](Z4Builder& z4) { z4.entries[1].change_count = 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Z4Builder z4 = ValidZ4();
    c.damage(z4);
    const Bytes bytes = z4.Bytes();
    // Under the 512 MiB cap, loading must fail and leave no usable state: FrameSize() reads 0 and
    // NextFrame fails.
    EXPECT_TRUE(RunUnderAddressSpaceLimit(kTestAddressSpace, [&] {
      seqz::Z4Reader reader;
      return !reader.LoadBytes(bytes.data(), bytes.size()) && reader.FrameSize() == 0 &&
             !reader.NextFrame();
    }));
  }
}

TEST(SequenceFiles, Z4LoadFailsForUnreadableFiles) {
  TempDir dir;
  seqz::Z4Reader reader;
  EXPECT_FALSE(reader.Load(dir.str() + "/missing.binz"));
  EXPECT_FALSE(reader.Load(dir.Write("empty.binz", std::string())));
  EXPECT_FALSE(reader.Load(dir.MakeDir("folder.binz")));
}

Bytes ReadRawFrame(std::ifstream& raw, uint32_t frame_size, size_t index) {
  Bytes frame(frame_size);
  // The raw file holds the frames back to back, so frame `index` starts at byte index *
  // frame_size.
  raw.seekg(std::streamoff(index) * frame_size);
  raw.read(reinterpret_cast<char*>(frame.data()), frame_size);
  return frame;
}

// Recorded frames -> raw and KVXSEQZ1 files -> KVXSEQZ4: every frame the reader gives,
// in order and after going back, is the raw file's frame and the KVXSEQZ1 file's. The
// sources run from a few changed bytes per frame to every thing record changing eight
// bytes in every frame (about 8,000 changed bytes per frame).
TEST(SequenceFiles, PipelineFromFramesToZ4MatchesRawFrames) {
  constexpr size_t kFrames = 600;
  struct Source {
    SyntheticStateFrames::Kind kind;
    uint32_t moving_things;
    SyntheticStateFrames::Motion motion;
  };
  const Source sources[] = {
      {SyntheticStateFrames::Kind::kGameState, SyntheticStateFrames::kDefaultMovingThings,
       SyntheticStateFrames::Motion::kDrift},
      {SyntheticStateFrames::Kind::kMapPlanes, SyntheticStateFrames::kDefaultMovingThings,
       SyntheticStateFrames::Motion::kDrift},
      {SyntheticStateFrames::Kind::kGameState, 1000, SyntheticStateFrames::Motion::kEightBytes},
  };
  for (const Source& source : sources) {
    TempDir dir;
    SyntheticStateFrames frames(source.kind, 4242, source.moving_things, source.motion);
    const uint32_t frame_size = frames.FrameSize();
    SCOPED_TRACE(frame_size);
    SCOPED_TRACE(source.moving_things);
    const std::string base = dir.str() + "/sequence";
    {
      RawSequenceWriter raw(base + ".bin");
      Z1Writer z1(frame_size);
      for (size_t f = 0; f < kFrames; ++f) {
        const Bytes& frame = frames.Next();
        raw.Add(frame);
        z1.AddFrame(frame);
      }
      z1.Write(base + ".z1");
    }
    ASSERT_TRUE(seqz::WriteZ4FromZ1(base + ".z1", base + ".binz"));
    EXPECT_EQ(seqz::CountWholeZ1Records(base + ".z1"), kFrames);

    seqz::Z4Reader reader;
    ASSERT_TRUE(reader.Load(base + ".binz"));
    ASSERT_EQ(reader.FrameCount(), kFrames);
    std::ifstream raw(base + ".bin", std::ios::binary);
    seqz::Z1Reader z1;
    ASSERT_TRUE(z1.Open(base + ".z1"));
    // Each KVXSEQZ1 record is applied on top of this image in place, so it holds the running frame
    // the raw file stores.
    Bytes z1_image(frame_size, 0);
    for (size_t f = 0; f < kFrames; ++f) {
      ASSERT_TRUE(reader.NextFrame());
      ASSERT_TRUE(z1.ReadRecord());
      seqz::ApplyZ1Record(z1.Record().data(), z1.Record().size(), z1_image);
      const Bytes raw_frame = ReadRawFrame(raw, frame_size, f);
      ASSERT_EQ(z1_image, raw_frame) << "frame " << f;
      ASSERT_EQ(reader.Frame(), raw_frame) << "frame " << f;
    }
    EXPECT_FALSE(reader.NextFrame());
    EXPECT_EQ(reader.Frame(), ReadRawFrame(raw, frame_size, kFrames - 1));

    // Going forward to 10 and back to 3 tests Reset and replay. Seeking to 5000 goes past the 600
    // frames and stays on the last one.
    SeekFrame(reader, 10);
    SeekFrame(reader, 3);
    EXPECT_EQ(reader.CurrentFrame(), 3);
    EXPECT_EQ(reader.Frame(), ReadRawFrame(raw, frame_size, 3));
    SeekFrame(reader, 5000);
    EXPECT_EQ(reader.Frame(), ReadRawFrame(raw, frame_size, kFrames - 1));
  }
}

}  // namespace
