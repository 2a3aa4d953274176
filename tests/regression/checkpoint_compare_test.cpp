// The checkpoint's counting, progress and limits, the state comparison's offset classes and
// field names, and the reading of recorded frames from every stored form.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/game_state_image.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/shell_globals.h"
#include "tests/regression/harness_fixture.h"
#include "tests/support/sequence_writers.h"
#include "tests/support/synthetic_state_frames.h"

namespace fs = std::filesystem;

namespace {

// The checkpoint id that every Call passes.
constexpr uint32_t kId = 0x2285FF;

// Checkpoint calls with the harness's exit turned into a status the test reads.
class CheckpointTest : public HarnessTest {
 protected:
  // Checkpoint calls exit through the harness, which leaves their status in status_; the map
  // planes start cleared.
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
  // All five map planes are zeroed before and after each test, so one test's plane contents never
  // reach another.
  static void ClearLive() {
    std::memset(MapTilePlane, 0, sizeof MapTilePlane);
    std::memset(MapHeightPlane, 0, sizeof MapHeightPlane);
    std::memset(MapShadePlane, 0, sizeof MapShadePlane);
    std::memset(MapTerrainPlane, 0, sizeof MapTerrainPlane);
    std::memset(MapThingIndexPlane, 0, sizeof MapThingIndexPlane);
  }
  // The step's outcome: "return", or "exit <status>".
  std::string Call(bool enabled, int from, int to) {
    // status_ is reset first, so a status left by an earlier exit is never read back.
    status_ = 0;
    try {
      RegressionCheckpoint(kId, enabled, from, 0, to);
      return "return";
    } catch (const thread_exit_exception&) {
      return "exit " + std::to_string(status_);
    }
  }

  int status_ = 0;
  // The image that the hooked packer hands out; it is all zeros unless a test changes it, so it
  // matches the zeros read for a missing sequence.
  std::vector<uint8_t> packed_ = std::vector<uint8_t>(kPackedGameStateBytes);
  int packs_ = 0;
  // Each pack is counted, so packs_ tells how many calls asked for the packed state.
  ScopedHook<void(uint8_t*)> pack_{PackGameStateHook, [this](uint8_t* out) {
                                     ++packs_;
                                     std::memcpy(out, packed_.data(), packed_.size());
                                   }};
};

TEST_F(CheckpointTest, ProgressLines) {
  ProgressBarEnabled = true;
  testing::internal::CaptureStdout();
  // Steps 0 through 41 print a line at each multiple of 20: 0, 20 and 40.
  for (int n = 0; n <= 41; ++n) {
    ASSERT_EQ(Call(true, 1000, 1000000), "return");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "@PROGRESS 0\n@PROGRESS 20\n@PROGRESS 40\n");
  // Starting from step 1000, these steps never pack.
  EXPECT_EQ(packs_, 0);
}

TEST_F(CheckpointTest, ProgressBar) {
  uint64_t now = 5000;
  // The injected clock makes the elapsed and remaining times exact.
  SetProgressClock([&] { return now; });
  ProgressBarEnabled = true;
  ExpectedFrames = 100;
  testing::internal::CaptureStdout();
  for (int n = 0; n <= 40; ++n) {
    now = 5000 + uint64_t(n) * 500;  // step 40 comes 20 s after the first bar
    ASSERT_EQ(Call(true, 1000, 1000000), "return");
  }
  const std::string out = testing::internal::GetCapturedStdout();
  // 40 of 100 frames fills 8 of the 20 marks; 40 steps took 20 s, so the other 60 are given 30 s.
  const std::string last = "\r  [========............] 40/100 frames, 00:20 elapsed, 00:30 left  ";
  EXPECT_EQ(out.substr(out.size() - last.size()), last);
  // The first bar, drawn at step 0, shows no progress.
  EXPECT_EQ(out.substr(0, 36), "\r  [....................] 0/100 fram");
}

TEST_F(CheckpointTest, DisabledCallsCountNothing) {
  ProgressBarEnabled = true;
  testing::internal::CaptureStdout();
  // A disabled call prints nothing and takes no counter entry.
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
  // The counters and packs_ are cleared per case, so each case starts again from step 0; in every
  // case the packs equal `to`, and the call that ends the run exits with status 20.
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
  // Byte 100 of the packed state now differs from the zeros read for the missing sequence.
  packed_[100] = 1;  // differs from the missing sequence's zeros
  // Steps 0 to 18 come before step 19, so they neither pack nor compare.
  for (int n = 0; n < 19; ++n) {
    ASSERT_EQ(Call(true, 19, 1000000), "return") << n;
  }
  EXPECT_EQ(packs_, 0);
  // Step 19 packs, finds byte 100 differing and exits with -1; the log gives the byte and the step
  // in decimal and hex, then recorded 0 against live 1.
  EXPECT_EQ(Call(true, 19, 1000000), "exit -1");
  EXPECT_TRUE(
      Logged().Contains("Compare error: compare_with_sequence_D41A0, byte: 100/0x64, "
                        "step: 19/0x13, 0x0/0x1"));
  EXPECT_TRUE(HasLine(Logged(), "Missing sequence: "));
}

TEST_F(CheckpointTest, HundredAndFirstIdIsNeitherCountedNorCompared) {
  // Ids 1 to 100 fill every counter entry; starting from step 1000, they never pack.
  for (uint32_t id = 1; id <= 100; ++id) {
    RegressionCheckpoint(id, true, 1000, 0, 1000000);
  }
  packed_[0] = 1;
  for (int i = 0; i < 3; ++i) {
    // The 101st id, despite a differing packed_[0] and a low limit, is neither packed nor counted;
    // its three calls log the overflow error only once.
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
  // Fills the start of the live state so that its preservation can be checked.
  std::memset(&D41A0_0, 0x3C, 1000);
  const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(&D41A0_0),
                                    reinterpret_cast<uint8_t*>(&D41A0_0) + sizeof(D41A0_0));
  CurrentLevelNumber = 6;
  std::vector<std::string> saves;
  ScopedHook save(ShellServices.saveGame, [&](int slot, int level, const std::string& suffix) {
    saves.push_back(std::to_string(slot) + " " + std::to_string(level) + " " + suffix);
    std::memset(&D41A0_0, 0xA5, sizeof(D41A0_0));  // the save's pointer rewriting
    return true;
  });
  // Slot 0 and level 6 each time; the suffixes expected are -3 for step 5003 and -4999 for step
  // 4999.
  IntervalSave(5003);
  IntervalSave(4999);
  EXPECT_EQ(saves, (std::vector<std::string>{"0 6 -3", "0 6 -4999"}));
  // The hook scrambled the live state, yet afterwards it matches the bytes taken before the saves.
  EXPECT_EQ(std::memcmp(before.data(), &D41A0_0, before.size()), 0);
  // Clears the globals for later tests.
  std::memset(&D41A0_0, 0, sizeof(D41A0_0));
  CurrentLevelNumber = 0;
}

// compare_with_sequence_D41A0 over one hand-made recorded frame.
class StateCompareTest : public CheckpointTest {
 protected:
  // One synthetic game-state frame with two known words, written as sequence S in the folder t.
  void SetUp() override {
    CheckpointTest::SetUp();
    SyntheticStateFrames frames(SyntheticStateFrames::Kind::kGameState, 3);
    recorded_ = frames.Next();
    Store32(recorded_, 586, 0x11223344);   // pointers_0x246[1]
    Store32(recorded_, 8582, 0x01020304);  // dword_0x11EA[999]
    dir_.MakeDir("t");
    // The file name carries the "S" that Compare passes.
    RawSequenceWriter((dir_.path() / "t" / "sequence-S.bin").string()).Add(recorded_);
    RegressionTestFolder = (dir_.path() / "t").string();
  }
  // memcpy writes the word in the machine's byte order, the same order Load32 reads back.
  static void Store32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
  }
  // The packed image for a recorded frame: one byte longer, that byte never compared.
  static std::vector<uint8_t> LiveImage(const std::vector<uint8_t>& recorded) {
    std::vector<uint8_t> live = recorded;
    live.push_back(0);
    return live;
  }
  // Only `thing` marked in ThingCompareMask; -1: none.
  static void MarkOnly(int thing) {
    // Every mark is cleared first, so marks from an earlier case or round never linger.
    std::memset(ThingCompareMask, 0, sizeof ThingCompareMask);
    if (thing >= 0) {
      ThingCompareMask[thing] = 1;
    }
  }
  static uint32_t Load32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
  }
  std::string Compare(const std::vector<uint8_t>& live) {
    uint8_t r = 0, c = 0;
    status_ = 0;
    try {
      testing::internal::CaptureStdout();
      // Stdout is captured and dropped around the call; a full match returns the frame size, and a
      // difference exits through the harness.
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
  // The word at 586 passes while it is non-zero on both sides, even with an inner byte flipped,
  // and fails only at zero; 8582 is exact; thing 3's bytes 42 and 136 pass only while thing 3 is
  // marked; 29205 is 28302 + 5 × 168 + 63, byte 63 of thing 5; byte 224790 lies past the
  // 224,790-byte frame.
  const std::vector<Case> cases = {
      {"equal", [](auto&) {}, -1, ""},
      {"skipped bytes",
       [](auto& b) {
         // Each of these four offsets is classed as skipped, so changing it passes.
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
         // Bytes 136 and 42 of thing 3 are among a marked thing's skipped bytes.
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
    std::vector<uint8_t> live = LiveImage(recorded_);
    c.change(live);
    MarkOnly(c.markThing);
    ScopedLogCapture capture;
    // A passing compare returns the frame size, 224,790; a failure exits with -1 and logs the name
    // of the field.
    EXPECT_EQ(Compare(live), c.field.empty() ? "equal 224790" : "exit -1");
    if (!c.field.empty()) {
      EXPECT_TRUE(capture.sink().Contains("Difference in: shadow_D41A0_BYTESTR_0." + c.field));
    }
  }
}

// The comparison as a plain walk over every offset, the oracle for the comparison's own
// way through the frame: the first offset that differs, or kStateFrameBytes.
size_t FirstDifferenceByWalk(const std::vector<uint8_t>& recorded,
                             const std::vector<uint8_t>& live) {
  // Offsets within a thing's 168-byte record that are skipped while that thing is marked.
  static const std::set<size_t> markedBytes = {42,  43,  48,  49,  59,  60,  61,  70,  136, 137,
                                               138, 139, 140, 141, 142, 143, 144, 145, 146, 147};
  auto word = [](const std::vector<uint8_t>& b, size_t at) {
    uint32_t value;
    std::memcpy(&value, b.data() + at, 4);
    return value;
  };
  for (size_t i = 0; i < kStateFrameBytes;) {
    // Things span 28302 up to 196302, 1000 records of 168 bytes; offset 29205 falls in thing
    // (29205 − 28302) / 168 = 5, at byte 63.
    if (i >= 28302 && i < 196302 && ThingCompareMask[(i - 28302) / 168] != 0 &&
        markedBytes.count((i - 28302) % 168) != 0) {
      ++i;
    } else if (ClassifyStateOffset(i) == kCompareSkip) {
      ++i;
    } else if (ClassifyStateOffset(i) == kCompareZeroness) {
      // A word compared by zeroness is read whole and stepped over, so the walk resumes 4 bytes
      // on.
      if ((word(recorded, i) == 0) != (word(live, i) == 0)) {
        return i;
      }
      i += 4;
    } else if (recorded[i] != live[i]) {
      return i;
    } else {
      ++i;
    }
  }
  return kStateFrameBytes;
}

// The offset, recorded and live byte the comparison reported, or "equal".
std::string Verdict(const std::vector<uint8_t>& live, int* status) {
  // The recorded and current bytes that the comparison fills in on a difference.
  uint8_t recorded = 0, current = 0;
  ScopedLogCapture capture;
  testing::internal::CaptureStdout();
  try {
    const int size = compare_with_sequence_D41A0("S", live.data(), 0, &recorded, &current, true);
    testing::internal::GetCapturedStdout();
    // A full match returns the frame size; any other size is reported as it is.
    return size == int(kStateFrameBytes) ? "equal" : "size " + std::to_string(size);
  } catch (const thread_exit_exception&) {
    testing::internal::GetCapturedStdout();
  }
  const std::string line = "Compare error: compare_with_sequence_D41A0, byte: ";
  for (const std::string& logged : capture.sink().Lines()) {
    const size_t at = logged.find(line);
    if (at != std::string::npos) {
      // The decimal offset lies between the prefix and the '/', e.g. "byte: 100/0x64" yields 100.
      return "byte " + logged.substr(at + line.size(), logged.find('/', at) - at - line.size()) +
             " " + std::to_string(recorded) + " " + std::to_string(current) + " status " +
             std::to_string(*status);
    }
  }
  // Reached when the comparison exited without logging the expected line.
  return "no compare error logged";
}

std::string ExpectedVerdict(const std::vector<uint8_t>& recorded,
                            const std::vector<uint8_t>& live) {
  const size_t at = FirstDifferenceByWalk(recorded, live);
  if (at == kStateFrameBytes) {
    return "equal";
  }
  // A difference is expected to exit with status -1 and to report the recorded and live bytes at
  // that offset.
  return "byte " + std::to_string(at) + " " + std::to_string(recorded[at]) + " " +
         std::to_string(live[at]) + " status -1";
}

// Changes at the edges of what the comparison takes in one piece: the first and last byte
// of the frame, both ends of exact runs and of the runs of words, a marked thing's first and
// last skipped bytes and its compared neighbours, and the bytes a read of words takes in
// beyond its last word.
TEST_F(StateCompareTest, EdgesOfTheRuns) {
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    int markThing;
  };
  // Thing 7's record starts at 28302 + 7 × 168 = 29478.
  const size_t thing7 = 28302 + 7 * 168;
  const std::vector<Case> cases = {
      {"first byte", [](auto& b) { b[0] ^= 1; }, -1},
      {"last compared byte", [](auto& b) { b[224789] ^= 0x80; }, -1},
      {"byte before the first pointer word", [](auto& b) { b[581] ^= 1; }, -1},
      {"first pointer word to zero", [](auto& b) { Store32(b, 582, 0); }, -1},
      {"pointer word inside the run from zero", [](auto& b) { Store32(b, 590, 9); }, -1},
      {"last pointer word to zero", [](auto& b) { Store32(b, 8578, 0); }, -1},
      {"next to last pointer word from zero", [](auto& b) { Store32(b, 8574, 9); }, -1},
      {"byte after a thing's words", [](auto& b) { b[28474] ^= 4; }, -1},
      {"a thing's last word to zero", [](auto& b) { Store32(b, 28470 + 168 * 999, 0); }, -1},
      {"thing 0's next_0 is exact", [](auto& b) { b[28302] ^= 2; }, -1},
      {"last byte of a thing's exact run", [](auto& b) { b[28302 + 159] ^= 2; }, -1},
      {"marked: byte before the skipped", [&](auto& b) { b[thing7 + 41] ^= 1; }, 7},
      {"marked: first skipped", [&](auto& b) { b[thing7 + 42] ^= 1; }, 7},
      {"marked: byte between skipped", [&](auto& b) { b[thing7 + 44] ^= 1; }, 7},
      {"marked: last skipped", [&](auto& b) { b[thing7 + 147] ^= 1; }, 7},
      {"marked: byte after the skipped", [&](auto& b) { b[thing7 + 148] ^= 1; }, 7},
      {"marked: byte 70 and 71",
       [&](auto& b) {
         b[thing7 + 70] ^= 1;
         b[thing7 + 71] ^= 1;
       },
       7},
      {"another thing than the marked", [&](auto& b) { b[thing7 + 168 + 42] ^= 1; }, 7},
      {"skipped bytes read with the last word",
       [](auto& b) {
         Store32(b, 224758, 5);
         b[224770] = 7;
         b[224772] = 7;
       },
       -1},
      {"single words of the level record's tail",
       [](auto& b) {
         for (size_t at : {222546, 222556, 222566, 222576, 222728, 222752, 222760, 222764}) {
           Store32(b, at, Load32(b, at) == 0 ? 0 : Load32(b, at) + 1);
         }
       },
       -1},
      {"the str_0x3664C words", [](auto& b) { Store32(b, 222806 + 39 * 49, 0); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> recorded = recorded_;
    // Words non-zero and zero in the recording, so that either direction of a change shows;
    // zeros after the last word, so that its read takes in zero words of skipped bytes.
    for (size_t at : {582, 8578, 28470 + 168 * 999, 222806 + 39 * 49, 224758}) {
      // Each of these words takes its own offset as its value, which is non-zero.
      Store32(recorded, at, uint32_t(at));
    }
    for (size_t at : {590, 8574, 224762, 224766, 224770}) {
      Store32(recorded, at, 0);
    }
    // The sequence file is rewritten for each case; readers stay open between reads, so they are
    // reset to make the next read see the new file.
    RawSequenceWriter((dir_.path() / "t" / "sequence-S.bin").string()).Add(recorded);
    ResetSequenceReaders();
    std::vector<uint8_t> live = LiveImage(recorded);
    c.change(live);
    MarkOnly(c.markThing);
    // The comparison's report must equal the plain walk's, including the recorded and live bytes.
    EXPECT_EQ(Verdict(live, &status_), ExpectedVerdict(recorded, live));
  }
}

// Seeded rounds of changes the comparison lets pass (skipped bytes, marked things' bytes,
// non-zero words to other non-zero values), half of them with one more change of any kind
// near an edge of the offset classes or of the marked bytes: the comparison reports what
// the plain walk finds.
TEST_F(StateCompareTest, AgreesWithThePlainWalk) {
  std::vector<size_t> edges = {0, 224789};
  std::vector<size_t> skipped;
  std::vector<size_t> words;
  // Around each offset where the class changes, the bytes from 4 before to 4 after become edges.
  for (size_t i = 0; i < kStateFrameBytes; ++i) {
    if (i > 0 && ClassifyStateOffset(i) != ClassifyStateOffset(i - 1)) {
      edges.insert(edges.end(), {i - 4, i - 1, i, i + 1, i + 3, i + 4});
    }
    if (ClassifyStateOffset(i) == kCompareSkip) {
      skipped.push_back(i);
    }
  }
  // Zeroness words are collected 4 bytes at a time, as the walk reads them.
  for (size_t i = 0; i < kStateFrameBytes; ++i) {
    if (ClassifyStateOffset(i) == kCompareZeroness) {
      words.push_back(i);
      i += 3;
    }
  }
  const std::vector<size_t> markedBytes = {42, 48, 59, 61, 70, 136, 147};
  // The first, second, a middle and the last thing each add the bytes around their record's ends
  // and their marked bytes.
  for (size_t t : {0, 1, 500, 999}) {
    for (size_t b : {0,  3,  4,  41, 42, 43,  44,  47,  48,  49,  50,  58,
                     59, 61, 62, 70, 71, 135, 136, 147, 148, 159, 160, 167}) {
      edges.push_back(28302 + 168 * t + b);
    }
  }
  // Edges near the frame's end can reach past it, so they are dropped.
  std::erase_if(edges, [](size_t at) { return at >= kStateFrameBytes; });
  uint32_t seed = 12345;
  // A fixed linear congruential generator, so every run makes the same rounds.
  auto next = [&seed](size_t below) {
    seed = seed * 1103515245u + 12345u;
    return size_t((seed >> 8) % below);
  };
  int equal = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::vector<uint8_t> live = LiveImage(recorded_);
    MarkOnly(-1);
    for (int n = 0; n < 100; ++n) {
      // Up to 100 things are marked at random, fewer when picks repeat.
      ThingCompareMask[next(1000)] = 1;
    }
    // One to five changes that the comparison should let pass.
    for (size_t n = 1 + next(5); n > 0; --n) {
      switch (next(3)) {
        case 0:
          live[skipped[next(skipped.size())]] ^= uint8_t(1 + next(255));
          break;
        case 1: {
          const size_t thing = next(1000);
          if (ThingCompareMask[thing] != 0) {
            // Only the skipped bytes of marked things are changed, so the change passes.
            live[28302 + 168 * thing + markedBytes[next(markedBytes.size())]] ^= 0x41;
          }
          break;
        }
        default: {
          const size_t at = words[next(words.size())];
          if (Load32(live, at) != 0) {
            // A non-zero word gets a value from 1 to 1000, which is still non-zero; zero words are
            // left alone.
            Store32(live, at, Load32(live, at) % 1000 + 1);
          }
          break;
        }
      }
    }
    // Half the rounds add one change of any kind, either at a listed edge or anywhere in the
    // frame.
    if (next(2) == 0) {
      const size_t at = next(2) == 0 ? edges[next(edges.size())] : next(kStateFrameBytes);
      // Either a byte flip or a word toggled between zero and non-zero, the word only when its
      // four bytes fit in the frame.
      if (next(2) == 0 || at + 4 > kStateFrameBytes) {
        live[at] ^= uint8_t(1 + next(255));
      } else {
        Store32(live, at, Load32(live, at) == 0 ? uint32_t(1 + next(1000)) : 0);
      }
    }
    const std::string expected = ExpectedVerdict(recorded_, live);
    // Counted so that the check after the loop can see that enough rounds pass.
    equal += expected == "equal";
    EXPECT_EQ(Verdict(live, &status_), expected);
  }
  EXPECT_GT(equal, 100);  // the rounds exercise the comparison's equal verdict
}

// A plane is compared whole with its slice of the memory-image frame; a difference is named
// by its offset in the plane, whether it lies first, last or nowhere.
TEST_F(CheckpointTest, PlaneDifferenceAtEitherEnd) {
  // A memory-image frame whose bytes vary with position, so a slice taken at the wrong offset
  // would not match.
  std::vector<uint8_t> image(kMemoryImageFrameBytes);
  for (size_t i = 0; i < image.size(); ++i) {
    image[i] = uint8_t(i * 13 + i / 251);
  }
  dir_.MakeDir("p");
  RawSequenceWriter((dir_.path() / "p" / "sequence-P.bin").string()).Add(image);
  RegressionTestFolder = (dir_.path() / "p").string();
  struct Case {
    uint32_t offset, size;
    int changed;  // offset in the plane; -1: none
    std::string line;
  };
  const std::vector<Case> cases = {
      {0x00000, 0x10000, -1, ""},
      {0x00000, 0x10000, 0, "byte: 0/0x0, step: 0/0x0"},
      {0x30000, 0x10000, 0xFFFF, "byte: 65535/0xffff, step: 0/0x0"},
      {0x50000, 0x20000, 0x1FFFF, "byte: 131071/0x1ffff, step: 0/0x0"},
      {0x50000, 0x20000, 0x10000, "byte: 65536/0x10000, step: 0/0x0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The plane is the image's slice at its offset, so it matches unless a byte is changed.
    std::vector<uint8_t> plane(image.begin() + c.offset, image.begin() + c.offset + c.size);
    if (c.changed >= 0) {
      // Inverting the byte makes the current value the complement of the recorded one.
      plane[size_t(c.changed)] ^= 0xFF;
    }
    ScopedLogCapture capture;
    uint8_t recorded = 0, current = 0;
    status_ = 0;
    try {
      // A match returns the plane's size; a difference exits with -1 and names the byte by its
      // offset within the plane, e.g. 0x10000 into the plane at 0x50000 is logged as 65536.
      EXPECT_EQ(
          compare_with_sequence("P", plane.data(), 0, c.size, &recorded, &current, c.offset, true),
          int(c.size));
      EXPECT_TRUE(c.line.empty());
    } catch (const thread_exit_exception&) {
      EXPECT_EQ(status_, -1);
      EXPECT_TRUE(HasLine(capture.sink(), "Compare error: compare_with_sequence, " + c.line));
      // The recorded byte is the image's byte at the plane's offset plus the changed position.
      EXPECT_EQ(recorded, image[c.offset + size_t(c.changed)]);
      EXPECT_EQ(current, uint8_t(~recorded));
    }
  }
}

TEST(StateOffsetClasses, Boundaries) {
  struct Case {
    size_t offset;
    StateOffsetClass expected;
  };
  // The offsets repeat with strides of 2124 and 168, to cover later records of the same layout,
  // and with a stride of 39 for the words from 222806.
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
  // One counter for each offset from 0 through 224790, the last of which is stubend[10].
  std::vector<int> cover(224791, 0);
  int strided = 0;
  for (const D41A0FieldInfo& entry : table) {
    strided += entry.stride != 0;
    // No row may reach past the covered range.
    ASSERT_LE(entry.offset + entry.size, cover.size()) << entry.name;
    for (size_t i = entry.offset; i < entry.offset + entry.size; ++i) {
      ++cover[i];
    }
  }
  EXPECT_EQ(strided, 8);
  // No byte belongs to two rows; 9,996 bytes belong to none.
  EXPECT_EQ(std::count_if(cover.begin(), cover.end(), [](int n) { return n > 1; }), 0);
  EXPECT_EQ(std::count(cover.begin(), cover.end(), 0), 9996);
  struct Case {
    size_t offset;
    const char* name;
  };
  // 12236 lies in a gap, so it is named as an unknown offset in hex.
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
        // Byte i of frame f is f × 16 + i % 7, so the frames differ: frame 3 starts 48, 49, 50.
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
    // The Z1 writer writes two copies, and the second is then converted to Z4 in place.
    z1.Write(Path("z1") + ".binz");
    z1.Write(Path("z4") + ".binz");
    // Z4 via the conversion keeps the test on the real reader.
    ASSERT_TRUE(seqz::ConvertSequenceToZ4(Path("z4") + ".binz"));
  }
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }
  std::vector<uint8_t> Read(const std::string& name, int64_t index, uint32_t frameSize,
                            uint32_t offset, uint32_t length) {
    // Bytes that the read leaves untouched stay 0xCD, so a short read shows.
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
    // The indices come out of order and repeat, so the reads must not depend on moving forward in
    // order.
    for (int index : {0, 3, 7, 5, 9, 1, 9}) {
      EXPECT_EQ(Read(name, index, kSize, 8, 20), Slice(index, 8, 20)) << index;
    }
  }
  // Past the end a packed sequence repeats its last frame.
  EXPECT_EQ(Read("z1", 15, kSize, 0, kSize), frames_[9]);
  EXPECT_EQ(Read("z4", 15, kSize, 0, kSize), frames_[9]);
  // None of these reads may log a warning or anything more severe.
  EXPECT_TRUE(Logged().LinesAtOrAbove(spdlog::level::warn).empty());
}

// A raw frame read once serves its other ranges; a frame cut short by the file's end serves
// the ranges it holds and names the others damaged, each time; another frame size on the
// same file reads its own frames.
TEST_F(SequenceFrameTest, RawFramesReadOnceServeEveryRange) {
  std::string bytes = ReadFileBytes(Path("raw") + ".bin");
  // The cut file holds frames 0 and 1 whole and only the first 40 bytes of frame 2.
  bytes.resize(2 * kSize + 40);
  dir_.Write("part.bin", bytes);
  const std::vector<uint8_t> zeros(16, 0);
  struct Case {
    const char* name;
    int64_t index;
    uint32_t frameSize, offset, length;
    std::vector<uint8_t> expected;
    bool damaged;
  };
  // With 32-byte frames, raw frame 3 is bytes 96 to 127, the back half of 64-byte frame 1, and
  // frame 6 is the front half of frame 3; in part.bin, offset 30 plus 16 runs to 46, past frame
  // 2's 40 bytes.
  const std::vector<Case> cases = {
      {"part", 2, kSize, 0, 40, Slice(2, 0, 40), false},
      {"part", 2, kSize, 30, 16, zeros, true},
      {"part", 2, kSize, 8, 16, Slice(2, 8, 16), false},
      {"part", 1, kSize, 48, 16, Slice(1, 48, 16), false},
      {"part", 1, kSize, 0, 16, Slice(1, 0, 16), false},
      {"part", 3, kSize, 0, 16, zeros, true},
      {"raw", 3, kSize, 0, kSize, Slice(3, 0, kSize), false},
      {"raw", 3, 32, 0, 32, Slice(1, 32, 32), false},
      {"raw", 6, 32, 0, 32, Slice(3, 0, 32), false},
      {"raw", 3, kSize, 32, 32, Slice(3, 32, 32), false},
      {"raw", 3, kSize, 63, 1, Slice(3, 63, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index) + " " +
                 std::to_string(c.offset));
    ScopedLogCapture capture;
    EXPECT_EQ(Read(c.name, c.index, c.frameSize, c.offset, c.length), c.expected);
    EXPECT_EQ(HasLine(capture.sink(), "Damaged sequence: "), c.damaged);
  }
  // Two readers stay open, one for part.bin and one for raw.bin, although raw was read with two
  // frame sizes.
  EXPECT_EQ(OpenSequenceReaderCount(), 2u);
  ResetSequenceReaders();
  EXPECT_EQ(OpenSequenceReaderCount(), 0u);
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
  // The short .bin case asks for bytes 56 to 71 of a 64-byte frame; the other-kind case asks Z1
  // for 32-byte frames it was not written with; the damaged Z4 loses its last 3 bytes.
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
    // Every failure fills the range with zeros and logs its reason.
    EXPECT_EQ(Read(c.sequence, c.index, c.frameSize, c.offset, 16), zeros);
    EXPECT_TRUE(HasLine(capture.sink(), c.message));
  }
  // A damaged Z4 is loaded again at the next request, so a repaired file reads.
  fs::copy_file(Path("z4") + ".binz", Path("bad") + ".binz", fs::copy_options::overwrite_existing);
  EXPECT_EQ(Read("bad", 4, kSize, 0, 16), Slice(4, 0, 16));
}

}  // namespace
