// The checkpoint's counting, progress and limits, the state comparison's offset classes and
// field names, and the reading of recorded frames from every stored form.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/pending.h"
#include "engine/shell/core/shell_globals.h"
#include "tests/regression/harness_fixture.h"
#include "tests/support/sequence_writers.h"
#include "tests/support/synthetic_state_frames.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kId = 0x2285FF;

// Checkpoint calls with the harness's exit turned into a status the test reads.
class CheckpointTest : public HarnessTest {
 protected:
  void SetUp() override {
    HarnessTest::SetUp();
    UnderHarness = true;
    HarnessExitStatus = &status_;
    RegressionTestFolder = (dir_.path() / "empty").string();  // no sequences: zeros
    ClearLive();
  }
  void TearDown() override {
    ClearLive();
    HarnessTest::TearDown();
  }
  static void ClearLive() {
    std::memset(MapTilePlane, 0, sizeof MapTilePlane);
    std::memset(MapHeightPlane, 0, sizeof MapHeightPlane);
    std::memset(MapShadePlane, 0, sizeof MapShadePlane);
    std::memset(MapTerrainPlane, 0, sizeof MapTerrainPlane);
    std::memset(MapThingIndexPlane, 0, sizeof MapThingIndexPlane);
  }
  // The step's outcome: "return", or "exit <status>".
  std::string Call(bool enabled, int from, int to) {
    status_ = 0;
    try {
      RegressionCheckpoint(kId, enabled, from, 0, to);
      return "return";
    } catch (const thread_exit_exception&) {
      return "exit " + std::to_string(status_);
    }
  }

  int status_ = 0;
  std::vector<uint8_t> packed_ = std::vector<uint8_t>(kPackedGameStateBytes);
  int packs_ = 0;
  ScopedPendingFake<&PackGameState> pack_{[this](uint8_t* out) {
    ++packs_;
    std::memcpy(out, packed_.data(), packed_.size());
  }};
};

TEST_F(CheckpointTest, ProgressLines) {
  ProgressBarEnabled = true;
  testing::internal::CaptureStdout();
  for (int n = 0; n <= 41; ++n) {
    ASSERT_EQ(Call(true, 1000, 1000000), "return");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "@PROGRESS 0\n@PROGRESS 20\n@PROGRESS 40\n");
  EXPECT_EQ(packs_, 0);
}

TEST_F(CheckpointTest, ProgressBar) {
  uint64_t now = 5000;
  SetProgressClock([&] { return now; });
  ProgressBarEnabled = true;
  ExpectedFrames = 100;
  testing::internal::CaptureStdout();
  for (int n = 0; n <= 40; ++n) {
    now = 5000 + uint64_t(n) * 500;  // step 40 comes 20 s after the first bar
    ASSERT_EQ(Call(true, 1000, 1000000), "return");
  }
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string last = "\r  [========............] 40/100 frames, 00:20 elapsed, 00:30 left  ";
  EXPECT_EQ(out.substr(out.size() - last.size()), last);
  EXPECT_EQ(out.substr(0, 36), "\r  [....................] 0/100 fram");
}

TEST_F(CheckpointTest, DisabledCallsCountNothing) {
  ProgressBarEnabled = true;
  testing::internal::CaptureStdout();
  EXPECT_EQ(Call(false, -1, 0), "return");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(FindCheckpoint(kId), -1);
  EXPECT_EQ(CheckpointCounters.used, 0);
}

TEST_F(CheckpointTest, StepLimits) {
  struct Case {
    int to;
    std::vector<std::string> outcomes;
    int packs;
  };
  const std::vector<Case> cases = {
      {0, {"exit 20"}, 0},
      {1, {"return", "exit 20"}, 1},
      {2, {"return", "exit 20"}, 2},
      {3, {"return", "return", "exit 20"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    CheckpointCounters = {};
    packs_ = 0;
    std::vector<std::string> outcomes;
    for (size_t i = 0; i < c.outcomes.size(); ++i) {
      outcomes.push_back(Call(true, -1, c.to));
    }
    EXPECT_EQ(outcomes, c.outcomes);
    EXPECT_EQ(packs_, c.packs);
    EXPECT_EQ(CheckpointCounters.entries[0].calls, 0);  // the id that ended is reset
  }
}

TEST_F(CheckpointTest, FromStepWaitsForItsStep) {
  packed_[100] = 1;  // differs from the missing sequence's zeros
  for (int n = 0; n < 19; ++n) {
    ASSERT_EQ(Call(true, 19, 1000000), "return") << n;
  }
  EXPECT_EQ(packs_, 0);
  EXPECT_EQ(Call(true, 19, 1000000), "exit -1");
  EXPECT_TRUE(
      Logged().Contains("Compare error: compare_with_sequence_D41A0, byte: 100/0x64, "
                        "step: 19/0x13, 0x0/0x1"));
  EXPECT_TRUE(HasLine(Logged(), "Missing sequence: "));
}

TEST_F(CheckpointTest, HundredAndFirstIdIsNeitherCountedNorCompared) {
  for (uint32_t id = 1; id <= 100; ++id) {
    RegressionCheckpoint(id, true, 1000, 0, 1000000);
  }
  packed_[0] = 1;
  for (int i = 0; i < 3; ++i) {
    RegressionCheckpoint(101, true, -1, 0, 5);
  }
  EXPECT_EQ(CheckpointCounters.used, 100);
  EXPECT_EQ(FindCheckpoint(101), -1);
  EXPECT_EQ(packs_, 0);
  int errors = 0;
  for (const std::string& line : Logged().Lines()) {
    errors += line.find("more than 100 checkpoint ids") != std::string::npos;
  }
  EXPECT_EQ(errors, 1);
}

TEST_F(CheckpointTest, IntervalSaveKeepsTheLiveState) {
  std::memset(&D41A0_0, 0x3C, 1000);
  const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(&D41A0_0),
                                    reinterpret_cast<uint8_t*>(&D41A0_0) + sizeof(D41A0_0));
  CurrentLevelNumber = 6;
  std::vector<std::string> saves;
  ScopedPendingFake<&SaveGame> save([&](int slot, int level, const std::string& suffix) {
    saves.push_back(std::to_string(slot) + " " + std::to_string(level) + " " + suffix);
    std::memset(&D41A0_0, 0xA5, sizeof(D41A0_0));  // the save's pointer rewriting
    return true;
  });
  IntervalSave(5003);
  IntervalSave(4999);
  EXPECT_EQ(saves, (std::vector<std::string>{"0 6 -3", "0 6 -4999"}));
  EXPECT_EQ(std::memcmp(before.data(), &D41A0_0, before.size()), 0);
  std::memset(&D41A0_0, 0, sizeof(D41A0_0));
  CurrentLevelNumber = 0;
}

// compare_with_sequence_D41A0 over one hand-made recorded frame.
class StateCompareTest : public CheckpointTest {
 protected:
  void SetUp() override {
    CheckpointTest::SetUp();
    SyntheticStateFrames frames(SyntheticStateFrames::Kind::kGameState, 3);
    recorded_ = frames.Next();
    Store32(recorded_, 586, 0x11223344);   // pointers_0x246[1]
    Store32(recorded_, 8582, 0x01020304);  // dword_0x11EA[999]
    dir_.MakeDir("t");
    RawSequenceWriter((dir_.path() / "t" / "sequence-S.bin").string()).Add(recorded_);
    RegressionTestFolder = (dir_.path() / "t").string();
  }
  static void Store32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
  }
  std::string Compare(const std::vector<uint8_t>& live) {
    uint8_t r = 0, c = 0;
    status_ = 0;
    try {
      testing::internal::CaptureStdout();
      const int size = compare_with_sequence_D41A0("S", live.data(), 0, &r, &c, true);
      testing::internal::GetCapturedStdout();
      return "equal " + std::to_string(size);
    } catch (const thread_exit_exception&) {
      testing::internal::GetCapturedStdout();
      return "exit " + std::to_string(status_);
    }
  }
  std::vector<uint8_t> recorded_;
};

TEST_F(StateCompareTest, OffsetClassesDecide) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    int markThing;
    std::string field;  // empty: passes
  };
  const std::vector<Case> cases = {
      {"equal", [](auto&) {}, -1, ""},
      {"skipped bytes",
       [](auto& b) {
         b[565]++;
         b[12221]++;
         b[224770]++;
         b[11258 + 2124 * 7]++;
       },
       -1, ""},
      {"word non-zero either way", [](auto& b) { Store32(b, 586, 7); }, -1, ""},
      {"word's inner byte", [](auto& b) { b[587] ^= 0xFF; }, -1, ""},
      {"word to zero", [](auto& b) { Store32(b, 586, 0); }, -1, "pointers_0x246[1]"},
      {"last dword_0x11EA exact", [](auto& b) { b[8582]++; }, -1, "dword_0x11EA[999]"},
      {"marked thing's varying bytes",
       [](auto& b) {
         b[28302 + 3 * 168 + 136]++;
         b[28302 + 3 * 168 + 42]++;
       },
       3, ""},
      {"unmarked thing", [](auto& b) { b[28302 + 3 * 168 + 136]++; }, -1,
       "struct_0x6E8E[3].dword_0x88_136"},
      {"thing class byte", [](auto& b) { b[29205]++; }, -1, "struct_0x6E8E[5].type_0x3F_63"},
      {"the byte after the frame", [](auto& b) { b[224790]++; }, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> live = recorded_;
    live.push_back(0);
    c.change(live);
    std::memset(ThingCompareMask, 0, sizeof ThingCompareMask);
    if (c.markThing >= 0) {
      ThingCompareMask[c.markThing] = 1;
    }
    ScopedLogCapture capture;
    EXPECT_EQ(Compare(live), c.field.empty() ? "equal 224790" : "exit -1");
    if (!c.field.empty()) {
      EXPECT_TRUE(capture.sink().Contains("Difference in: shadow_D41A0_BYTESTR_0." + c.field));
    }
  }
}

TEST(StateOffsetClasses, Boundaries) {
  struct Case {
    size_t offset;
    StateOffsetClass expected;
  };
  const Case cases[] = {
      {564, kCompareExact},
      {565, kCompareSkip},
      {566, kCompareExact},
      {581, kCompareExact},
      {582, kCompareZeroness},
      {8581, kCompareZeroness},
      {8582, kCompareExact},
      {11257, kCompareExact},
      {11258, kCompareSkip},
      {11306, kCompareSkip},
      {11307, kCompareExact},
      {11258 + 2124 * 7, kCompareSkip},
      {11306 + 2124 * 7, kCompareSkip},
      {11307 + 2124 * 7, kCompareExact},
      {12153, kCompareSkip},
      {12221, kCompareSkip},
      {12228, kCompareSkip},
      {12229, kCompareExact},
      {12247, kCompareExact},
      {12248, kCompareSkip},
      {12251, kCompareSkip},
      {12252, kCompareExact},
      {12620, kCompareExact},
      {12621, kCompareSkip},
      {12624 + 2124 * 7, kCompareSkip},
      {12625, kCompareExact},
      {13340, kCompareSkip},
      {13341 + 2124 * 7, kCompareSkip},
      {13342, kCompareExact},
      {14277, kCompareExact},
      {28461, kCompareExact},
      {28462, kCompareZeroness},
      {28470, kCompareZeroness},
      {28471, kCompareExact},
      {28462 + 168 * 999, kCompareZeroness},
      {28470 + 168 * 999, kCompareZeroness},
      {28471 + 168 * 999, kCompareExact},
      {222545, kCompareExact},
      {222546, kCompareZeroness},
      {222556, kCompareZeroness},
      {222559, kCompareZeroness},
      {222566, kCompareZeroness},
      {222576, kCompareZeroness},
      {222728, kCompareZeroness},
      {222752, kCompareZeroness},
      {222759, kCompareExact},
      {222760, kCompareZeroness},
      {222767, kCompareZeroness},
      {222768, kCompareExact},
      {222806, kCompareZeroness},
      {222807, kCompareExact},
      {222806 + 39 * 49, kCompareZeroness},
      {222806 + 39 * 50, kCompareExact},
      {224758, kCompareZeroness},
      {224769, kCompareExact},
      {224770, kCompareSkip},
      {224771, kCompareExact},
      {224772, kCompareSkip},
      {224789, kCompareExact},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyStateOffset(c.offset), c.expected) << c.offset;
  }
}

TEST(StateFieldTable, RowsCoverTheLayout) {
  const std::vector<D41A0FieldInfo>& table = D41A0FieldTable();
  EXPECT_EQ(table.size(), 102331u);
  std::vector<int> cover(224791, 0);
  int strided = 0;
  for (const D41A0FieldInfo& entry : table) {
    strided += entry.stride != 0;
    ASSERT_LE(entry.offset + entry.size, cover.size()) << entry.name;
    for (size_t i = entry.offset; i < entry.offset + entry.size; ++i) {
      ++cover[i];
    }
  }
  EXPECT_EQ(strided, 8);
  EXPECT_EQ(std::count_if(cover.begin(), cover.end(), [](int n) { return n > 1; }), 0);
  EXPECT_EQ(std::count(cover.begin(), cover.end(), 0), 9996);
  struct Case {
    size_t offset;
    const char* name;
  };
  const Case cases[] = {
      {1, "stub0[1]"},
      {17, "array_0x10[1]"},
      {586, "pointers_0x246[1]"},
      {8582, "dword_0x11EA[999]"},
      {8586, "m_GameSettings.m_Graphics.m_wReflections"},
      {11306, "array_0x2BDE[0].CurrentNotificationText_0x01c_2BFA_11258[48]"},
      {12236, "<unknown offset 0x2fcc>"},
      {18600, "array_0x2BDE[3].dword_0x3E6_2BE4_12228.entityIndex_0x0"},
      {11230 + 2 * 2124 + 927 + 10, "array_0x2BDE[2].WizardName_0x39f_2BFA_12157[10]"},
      {28470, "struct_0x6E8E[1].next_0"},
      {29205, "struct_0x6E8E[5].type_0x3F_63"},
      {196313 + 3, "str_2FECE.array_0x2FED9[3]"},
      {222338, "str_2FECE.array_0x3647A[1].index_0x3647A_0"},
      {222418, "str_0x364D2.dword_0x364D2"},
      {224772, "byte_counter_current_objective_box_0x36E04"},
      {224779, "byte_0x36E0B"},
      {224790, "stubend[10]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(D41A0FieldName(c.offset), c.name) << c.offset;
  }
}

// ReadSequenceFrame over each stored form, damaged or not.
class SequenceFrameTest : public HarnessTest {
 protected:
  static constexpr uint32_t kSize = 64;
  void SetUp() override {
    HarnessTest::SetUp();
    for (int f = 0; f < 10; ++f) {
      std::vector<uint8_t> frame(kSize);
      for (uint32_t i = 0; i < kSize; ++i) {
        frame[i] = uint8_t(f * 16 + i % 7);
      }
      frames_.push_back(frame);
    }
    RawSequenceWriter raw(Path("raw") + ".bin");
    Z1Writer z1(kSize);
    for (const auto& frame : frames_) {
      raw.Add(frame);
      z1.AddFrame(frame);
    }
    z1.Write(Path("z1") + ".binz");
    z1.Write(Path("z4") + ".binz");
    // Z4 via the conversion keeps the test on the real reader.
    ASSERT_TRUE(seqz::ConvertSequenceToZ4(Path("z4") + ".binz"));
  }
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }
  std::vector<uint8_t> Read(const std::string& name, int64_t index, uint32_t frameSize,
                            uint32_t offset, uint32_t length) {
    std::vector<uint8_t> out(length, 0xCD);
    ReadSequenceFrame(Path(name), index, frameSize, offset, length, out.data());
    return out;
  }
  std::vector<uint8_t> Slice(int frame, uint32_t offset, uint32_t length) const {
    return {frames_[frame].begin() + offset, frames_[frame].begin() + offset + length};
  }
  std::vector<std::vector<uint8_t>> frames_;
};

TEST_F(SequenceFrameTest, EveryFormReadsTheSameFrames) {
  for (const char* name : {"raw", "z1", "z4"}) {
    SCOPED_TRACE(name);
    for (int index : {0, 3, 7, 5, 9, 1, 9}) {
      EXPECT_EQ(Read(name, index, kSize, 8, 20), Slice(index, 8, 20)) << index;
    }
  }
  // Past the end a packed sequence repeats its last frame.
  EXPECT_EQ(Read("z1", 15, kSize, 0, kSize), frames_[9]);
  EXPECT_EQ(Read("z4", 15, kSize, 0, kSize), frames_[9]);
  EXPECT_TRUE(Logged().LinesAtOrAbove(spdlog::level::warn).empty());
}

TEST_F(SequenceFrameTest, MissingOrDamagedReadsZeros) {
  const std::vector<uint8_t> zeros(16, 0);
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string sequence;
    int64_t index;
    uint32_t frameSize, offset;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"missing", [] {}, "none", 0, kSize, 0, "Missing sequence: "},
      {"short .bin", [] {}, "raw", 9, kSize, 56, "Damaged sequence: "},
      {"range past the frame", [] {}, "z4", 0, kSize, 60, "Damaged sequence: "},
      {"frame size of another kind", [] {}, "z1", 0, 32, 0, "Damaged sequence: "},
      {"negative index", [] {}, "z1", -1, kSize, 0, "Damaged sequence: "},
      {"damaged z4",
       [&] {
         std::string bytes = ReadFileBytes(Path("z4") + ".binz");
         bytes.resize(bytes.size() - 3);
         dir_.Write("bad.binz", bytes);
       },
       "bad", 0, kSize, 0, "Damaged sequence: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    ScopedLogCapture capture;
    EXPECT_EQ(Read(c.sequence, c.index, c.frameSize, c.offset, 16), zeros);
    EXPECT_TRUE(HasLine(capture.sink(), c.message));
  }
  // A damaged Z4 is loaded again at the next request, so a repaired file reads.
  fs::copy_file(Path("z4") + ".binz", Path("bad") + ".binz", fs::copy_options::overwrite_existing);
  EXPECT_EQ(Read("bad", 4, kSize, 0, 16), Slice(4, 0, 16));
}

}  // namespace
