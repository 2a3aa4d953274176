// velkor-regression-test as a user meets it, on a regression suite of our own: levels of the
// generated demo tree are played with a player's hands on the controls and recorded
// (--record_file), the harness's own record test replays each recording in this process and
// keeps the frames its checkpoint would compare as the test's sequences, and the real program,
// installed in a folder of its own with the tree as its data, replays the suite: every test
// passes, and a changed recorded state fails its test alone, naming the field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/actors/ai/computer_wizards.h"
#include "engine/shell/core/game_state.h"
#include "regression/checkpoint_frames.h"
#include "regression/harness.h"
#include "regression/runner/runner.h"
#include "tests/regression/harness_fixture.h"
#include "tests/shell/demo_levels_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/computer_wizards.h"
#include "tests/support/demo_tree.h"
#include "tests/support/headless_game.h"
#include "tests/support/lifecycle_script.h"
#include "tests/support/process_hooks.h"
#include "tests/support/sequence_writers.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A few hundred turns per test keep the suite within CI's time; the recording runs on a
// little past the compared steps, so that every step replays recorded input.
constexpr int kSteps = 200;
constexpr int kRecordedTurns = kSteps + 10;
constexpr char kPlayFile[] = "play.rec";
// The computer wizards' seed as a process starts.
constexpr uint32_t kProcessAiSeed = 1;

// The frame checkpoint of the level loop, the one a record test compares.
constexpr uint32_t kFrameCheckpoint = 0x2285FF;

struct SuiteTest {
  const char* record;  // the record folder
  int level;           // its "level" subfolder: the game's level number + 1
  uint32_t inputSeed;  // the scripted player's
};

// Levels 1 and 6 are the same design, the one with computer wizards: the second runs after
// the first in one process and must replay as its own recording did.
constexpr SuiteTest kSuite[] = {
    {"record001", 1, 11},
    {"record002", 2, 22},
    {"record003", 6, 33},
};

// The changed state: the low byte of the game's seed (offset 8 of the packed state, always
// compared) recorded wrong at one step of the second test.
constexpr size_t kChangedTest = 1;
constexpr int kChangedStep = 120;
constexpr size_t kSeedOffset = 8;

// How the parallel run's view and summary name a test.
std::string Named(const SuiteTest& test) {
  return std::string(test.record) + " level " + std::to_string(test.level);
}

std::string SequenceName(uint32_t id, const char* region) {
  char name[48];
  std::snprintf(name, sizeof name, "sequence-%08X-%s.binz", id, region);
  return name;
}

// A checkpoint's two sequences as KVXSEQZ1 files, as recorded test data come; the harness
// converts them when it starts. `changed` gets the state sequence with one byte altered.
struct RecordedSequences {
  Z1Writer memory{kMemoryImageFrameBytes};
  Z1Writer state{kStateFrameBytes};
  Z1Writer changedState{kStateFrameBytes};
  int frames = 0;
};

class RegressionSuiteTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetHarnessGlobals();
    ASSERT_EQ(WriteDemoTree(tree_, BuildDemoTree()).result, DemoWriteResult::Written);
    fs::create_directories(regressions_);
    fs::copy_file(VELKOR_REGRESSION_PROGRAM, exe_ / "velkor-regression-test");
    fs::copy_file(tree_ / "config.json", exe_ / "regression-config.json");
  }
  void TearDown() override { ResetHarnessGlobals(); }

  // Plays the test's level as `velkor --set_level` does, recording it into the play file.
  void RecordPlay(const SuiteTest& test) {
    const fs::path play = regressions_ / test.record / kPlayFile;
    fs::create_directories(play.parent_path());
    HeadlessGame game;
    ScopedAiRandom ai(kProcessAiSeed);
    uint32_t seed = test.inputSeed;
    ScriptedTurns script({{kRecordedTurns, {kQuitCommand}}}, [&](int) { ScriptPlayerInput(seed); });
    EXPECT_EQ(
        game.Run({"--config_file_path", (tree_ / "config.json").string(), "skipscreens",
                  "--set_level", std::to_string(test.level - 1), "--record_file", play.string()}),
        0);
    EXPECT_GE(script.Turns(), kRecordedTurns);
    ASSERT_TRUE(fs::exists(play)) << play;
  }

  // Runs the record test as the program will, keeping what each checkpoint would compare;
  // writes the sequences into the test's level folder.
  void RecordSequences(const SuiteTest& test, bool keepChanged) {
    std::map<uint32_t, RecordedSequences> sequences;
    SetCheckpointFrameSink([&](const CheckpointFrames& frames) {
      RecordedSequences& recorded = sequences[frames.id];
      EXPECT_EQ(frames.step, recorded.frames);
      recorded.memory.AddFrame(frames.memoryImage);
      recorded.state.AddFrame(frames.packedState);
      std::vector<uint8_t> changed = frames.packedState;
      if (frames.step == kChangedStep) {
        changed[kSeedOffset] ^= 0x5A;
      }
      recorded.changedState.AddFrame(changed);
      ++recorded.frames;
    });
    regression_runner_testing::SetRegressionsFolder(regressions_.string());
    regression_runner_testing::SetConfigPath((exe_ / "regression-config.json").string());
    {
      ScopedProcessHooks exits;
      ScopedCwd work(work_.path());  // the game's log.txt
      EXPECT_EQ(RunRegressionTest(test.level, 2, 0, 0, kPlayFile, kSteps, false, test.record), 0);
      EXPECT_TRUE(exits.ExitCodes().empty());
    }
    ResetHarnessGlobals();

    ASSERT_EQ(sequences.count(kFrameCheckpoint), 1u);
    EXPECT_EQ(sequences[kFrameCheckpoint].frames, kSteps);
    const fs::path folder = regressions_ / test.record / NumberedName("level", test.level);
    fs::create_directories(folder);
    for (const auto& [id, recorded] : sequences) {
      recorded.memory.Write((folder / SequenceName(id, "002DC4E0")).string());
      recorded.state.Write((folder / SequenceName(id, "00356038")).string());
      if (keepChanged && id == kFrameCheckpoint) {
        recorded.changedState.Write((dir_.path() / "changed.binz").string());
      }
    }
  }

  struct Outcome {
    int code = -1;
    std::string output;
    bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
    // A line that holds both texts, e.g. a test's name and its verdict.
    bool HasLine(const std::string& first, const std::string& second) const {
      size_t start = 0;
      while (start < output.size()) {
        const size_t end = std::min(output.find('\n', start), output.size());
        const std::string line = output.substr(start, end - start);
        if (line.find(first) != std::string::npos && line.find(second) != std::string::npos) {
          return true;
        }
        start = end + 1;
      }
      return false;
    }
  };
  Outcome RunProgram(const std::vector<std::string>& args) {
    ChildProcess program((exe_ / "velkor-regression-test").string(), args, dir_.str(),
                         ChildProcess::Stderr::IntoOutput);
    Outcome outcome;
    while (std::optional<std::string> line = program.ReadLine(600000)) {
      outcome.output += *line + "\n";
    }
    outcome.code = program.Wait(60000).value_or(-1);
    return outcome;
  }

  TempDir dir_;
  // The data are found as a user's are: the tree in $HOME/velkor.
  fs::path tree_ = dir_.path() / "home" / "velkor";
  fs::path exe_ = dir_.path() / "exe";
  fs::path regressions_ = exe_ / "memimages" / "regressions";
  ScopedEnv home_{"HOME", (dir_.path() / "home").c_str()};
  // The programs' temporary folders (unpacked data, saves) go into this test's own.
  TempDir temp_;
  TempDir work_;
  ScopedEnv privateTemp_{"TMPDIR", temp_.str().c_str()};
  // The harness starts the computers' generator again for each test.
  ScopedAiRandom ai_{kProcessAiSeed};
};

TEST_F(RegressionSuiteTest, RecordedDemoLevelsPassAndAChangedStateFailsItsTest) {
  for (size_t i = 0; i < std::size(kSuite); ++i) {
    SCOPED_TRACE(kSuite[i].record);
    ASSERT_NO_FATAL_FAILURE(RecordPlay(kSuite[i]));
    ASSERT_NO_FATAL_FAILURE(RecordSequences(kSuite[i], i == kChangedTest));
  }

  // One process runs the whole suite, one test after the other.
  const Outcome passed = RunProgram({"--jobs", "1"});
  EXPECT_EQ(passed.code, 0) << passed.output;
  EXPECT_TRUE(passed.Has("All tests passed")) << passed.output;
  for (const SuiteTest& test : kSuite) {
    EXPECT_TRUE(passed.Has("Test " + std::string(test.record) + " for Level " +
                           std::to_string(test.level) + " - OK"))
        << test.record << "\n"
        << passed.output;
  }

  const SuiteTest& changed = kSuite[kChangedTest];
  fs::copy_file(dir_.path() / "changed.binz",
                regressions_ / changed.record / NumberedName("level", changed.level) /
                    SequenceName(kFrameCheckpoint, "00356038"),
                fs::copy_options::overwrite_existing);
  // Each test in a child copy of the program, as a user's run on two cores has them.
  const Outcome failed = RunProgram({"--jobs", "2"});
  EXPECT_EQ(failed.code, 1) << failed.output;
  EXPECT_TRUE(failed.Has("1 tests failed!")) << failed.output;
  EXPECT_TRUE(failed.HasLine(Named(changed), "FAILED")) << failed.output;
  EXPECT_TRUE(failed.Has("step: " + std::to_string(kChangedStep) + "/")) << failed.output;
  EXPECT_TRUE(failed.Has("Difference in: shadow_D41A0_BYTESTR_0.")) << failed.output;
  for (size_t i = 0; i < std::size(kSuite); ++i) {
    if (i != kChangedTest) {
      EXPECT_FALSE(failed.HasLine(Named(kSuite[i]), "FAILED")) << failed.output;
      EXPECT_TRUE(failed.HasLine(Named(kSuite[i]), " OK ")) << failed.output;
    }
  }
}

}  // namespace
