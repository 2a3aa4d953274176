// One test run in the harness's process over the fake engine: its command line, the state
// it starts from, its verdict, and the checkpoint's comparison of every frame.
#include <sys/resource.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/actors/ai/computer_wizards.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/game_main.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/ui/ui.h"
#include "tests/regression/harness_fixture.h"
#include "tests/support/computer_wizards.h"
#include "tests/support/fake_engine.h"
#include "tests/support/synthetic_state_frames.h"

namespace fs = std::filesystem;

namespace {

// Byte `offset` of recorded game-state frame `frame` (seed 1).
uint8_t RecordedStateByte(int frame, uint32_t offset) {
  // The generator yields frames in order from seed 1, so reaching frame n means discarding n
  // frames and then reading one. For example, frame 3 drops frames 0, 1 and 2. Each call starts a
  // new generator, so a later frame costs more.
  SyntheticStateFrames frames(SyntheticStateFrames::Kind::kGameState, 1);
  for (int i = 0; i < frame; ++i) {
    frames.Next();
  }
  return frames.Next()[offset];
}

std::string ConfigPath() {
  // The copy beside the test executable is preferred over the source tree's copy. The expected
  // command lines use the same choice.
  const std::string beside = GetExeDirectory() + "/regression-config.json";
  return fs::exists(beside) ? beside
                            : std::string(VELKOR_SOURCE_DIR) + "/regression/regression-config.json";
}

RegressionTest MakeTest(int level, int type, int afterload, int save, const std::string& play,
                        int steps, bool interval, const std::string& record) {
  RegressionTest t;
  t.level = level;
  t.type = type;
  t.afterloadNumber = afterload;
  t.saveIndex = save;
  t.playFile = play;
  t.steps = steps;
  t.intervalSave = interval;
  t.recordFolder = record;
  return t;
}

// Builds a script with a single planned change: at `frame`, byte `offset` becomes `value`. `plane`
// set to true aims the change at the map-plane image, as MemoryImageComparesThePlanesOnly uses it.
FakeEngineScript Changing(int frame, uint32_t offset, uint8_t value, bool plane = false) {
  FakeEngineScript script;
  script.changes.push_back({frame, offset, value, plane});
  return script;
}

// A value of -1 means never, so Ending(5) only returns after five frames, while Ending(-1, 2)
// throws at frame 2.
FakeEngineScript Ending(int returnAfter, int throwAt = -1, int nestedAt = -1) {
  FakeEngineScript script;
  script.returnAfterFrames = returnAfter;
  script.throwAtFrame = throwAt;
  script.throwNestedExitAtFrame = nestedAt;
  return script;
}

class RunTest : public HarnessTest {
 protected:
  // Passes each field of a RegressionTest to RunRegressionTest in that function's parameter order.
  int Run(const RegressionTest& t) {
    return RunRegressionTest(t.level, t.type, t.afterloadNumber, t.saveIndex, t.playFile, t.steps,
                             t.intervalSave, t.recordFolder);
  }
  // A level test of level 1 over `frames` recorded frames, with the fake's script.
  int RunLevel(FakeEngineScript script, int frames = 20, int steps = 20) {
    // A fresh level001 with `frames` recorded frames is written for each call. Callers that call
    // again first remove it and reset the readers.
    tree_.AddLevel(1, {.frames = frames});
    FakeEngine fake(std::move(script));
    SetRegressionGameMain(fake.AsGameMain());
    testing::internal::CaptureStdout();
    const int result = RunRegressionTest(1, 0, 0, 0, "", steps, false, "");
    // Captured stdout holds the byte dumps that PlantedStateChangeNamesStepFieldAndBytes checks.
    stdout_ = testing::internal::GetCapturedStdout();
    frames_ = fake.FramesOfLastRun();
    return result;
  }

  std::string stdout_;
  int frames_ = 0;
};

TEST_F(RunTest, CommandLinePerKind) {
  const std::string root = tree_.Root().string();
  const std::string config = ConfigPath();
  struct Case {
    RegressionTest test;
    std::vector<std::string> args;
    std::string folder;
  };
  // In these cases --set_level is the level minus one, so 5 becomes 4. Type 1 adds
  // --debugafterload and --interval_save. The folder is level or afterloadtest plus three digits,
  // and a record folder prefixes both the folder and the play file. Type 2 passes no play file
  // unless one is given.
  const std::vector<Case> cases = {
      {MakeTest(5, 0, 0, 0, "", 20, false, ""),
       {"velkor", "--mode_test_regressions", "0", "--text_output_to_console", "--set_level", "4",
        "--config_file_path", config, "--set_max_regressions_steps", "20"},
       root + "/level005"},
      {MakeTest(2, 1, 12, 3, "p.play", 7, true, ""),
       {"velkor", "--mode_test_regressions", "1", "--mode_test_save_index", "3",
        "--text_output_to_console", "--set_level", "1", "--config_file_path", config,
        "--debugafterload", "--play_file", root + "/p.play", "--set_max_regressions_steps", "7",
        "--interval_save"},
       root + "/afterloadtest012"},
      {MakeTest(2, 2, 4, 0, "", 9, false, ""),
       {"velkor", "--mode_test_regressions", "2", "--mode_test_save_index", "0",
        "--text_output_to_console", "--set_level", "1", "--config_file_path", config,
        "--set_max_regressions_steps", "9"},
       root + "/afterloadtest004"},
      {MakeTest(3, 2, 0, 0, "g.play", 4, false, "record7"),
       {"velkor", "--mode_test_regressions", "2", "--mode_test_save_index", "0",
        "--text_output_to_console", "--set_level", "2", "--config_file_path", config, "--play_file",
        root + "/record7/g.play", "--set_max_regressions_steps", "4"},
       root + "/record7/level003"},
  };
  FakeEngine fake(Ending(0));
  SetRegressionGameMain(fake.AsGameMain());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    // Everything a previous test of the process could leave behind.
    CheckpointCounters.used = 3;
    CheckpointCounters.entries[99] = {5, 0x1234};
    CheckpointEnabled = 1;
    StartupDone = 1;
    DebugFrameCounter = 7;
    RegressionFrameCounter = 8;
    PointerIdleCallCount = 9;
    IntervalSaveCounter = 10;
    LevelSequenceCounter = 3;
    MenuFrameRateLimit = 30;
    LevelTmapMarks[503] = 2;
    EXPECT_EQ(Run(cases[i].test), -1);  // the fake returns at once: no status 20
    const FakeEngineStart& start = fake.Starts().back();
    EXPECT_EQ(start.arguments, cases[i].args);
    EXPECT_EQ(start.testFolder, cases[i].folder);
    EXPECT_TRUE(start.underHarness);
    EXPECT_EQ(start.checkpointsUsed, 0);
    EXPECT_EQ(start.checkpointEnabled, 0);
    EXPECT_EQ(start.startupDone, 0);
    EXPECT_EQ(start.saveLoadTestStep, 0u);
    EXPECT_EQ(start.firstLevelFrameCounter, 0u);
    EXPECT_EQ(start.pointerIdleCallCount, 0);
    EXPECT_EQ(start.intervalSaveCounter, 0u);
    EXPECT_EQ(start.levelSequenceCounter, 1);
    EXPECT_EQ(start.menuFrameRateLimit, 0);
    EXPECT_TRUE(start.levelTmapMarksZero);
    EXPECT_TRUE(start.screenBufferInBlock);
    EXPECT_TRUE(start.mapLimitPlaneZero);
    EXPECT_EQ(start.openSequenceReaders, 0u);
    // The run leaves the map limit plane and work buffer 1 set to the same address after it ends.
    // They are cleared at the end of the test, and before the next run in it, so later tests do
    // not inherit them.
    EXPECT_EQ(MapLimitPlane, reinterpret_cast<uint8_t*>(uintptr_t(0x8123)));
    EXPECT_EQ(ProcessBuffers.workBuffers[1], reinterpret_cast<uint8_t*>(uintptr_t(0x8123)));
  }
  MapLimitPlane = nullptr;
  ProcessBuffers = {};
  // ResaveRun adds --record_file naming the same play file before the step limit. This is checked
  // on the last six arguments.
  ResaveRun = true;
  EXPECT_EQ(Run(MakeTest(3, 2, 0, 0, "g.play", 1, false, "record7")), -1);
  const std::vector<std::string>& args = fake.Starts().back().arguments;
  const std::vector<std::string> tail = {"--play_file",
                                         root + "/record7/g.play",
                                         "--record_file",
                                         root + "/record7/g.play",
                                         "--set_max_regressions_steps",
                                         "1"};
  EXPECT_EQ(std::vector<std::string>(args.end() - 6, args.end()), tail);
  MapLimitPlane = nullptr;
  ProcessBuffers = {};
}

TEST_F(RunTest, Verdicts) {
  struct Case {
    const char* name;
    FakeEngineScript script;
    int steps;
    int result;
    const char* line;
  };
  // Twenty frames are recorded in each case. With 0 steps the test fails as having no recorded
  // frames, and the engine is never started.
  const std::vector<Case> cases = {
      {"reaches 20 steps", {}, 20, 0, "Test Level 1 - OK\n\n"},
      {"a changed frame", Changing(3, 100, 0), 20, -1, "Test Level 1 - FAILED\n\n"},
      {"returns early", Ending(5), 20, -1, "Test Level 1 - FAILED\n\n"},
      {"throws", Ending(-1, 2), 20, -1, "Exception running main thread: fake engine failure"},
      {"throws a nested exit", Ending(-1, -1, 2), 20, -1, "Test Level 1 - FAILED\n\n"},
      {"no recorded frames", {}, 0, -1, "no recorded frames"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedLogCapture capture;
    FakeEngineScript script = c.script;
    // The single planned change gets its value here: the complement of recorded frame 3's byte
    // 100, which is certain to differ from the recording.
    if (c.script.changes.size() == 1) {
      script.changes[0].value = uint8_t(~RecordedStateByte(3, 100));
    }
    int starts = 0;
    // Counts how many times the engine reached frame 0, that is, how many times it was started.
    script.eachFrame = [&](int frame) { starts += frame == 0; };
    EXPECT_EQ(RunLevel(script, 20, c.steps), c.result);
    EXPECT_TRUE(HasLine(capture.sink(), c.line));
    EXPECT_TRUE(capture.sink().Contains(c.result == 0 ? "Test Level 1 - OK\n\n"
                                                      : "Test Level 1 - FAILED\n\n"));
    if (c.steps == 0) {
      EXPECT_EQ(starts, 0);  // not run
    }
    if (c.result == 0) {
      EXPECT_EQ(frames_, 19);  // ended right after comparing frame 19
    }
    // Clears the open sequence readers and the level folder so that the next case's RunLevel
    // writes and reads a fresh recording.
    ResetSequenceReaders();
    fs::remove_all(tree_.Root() / "level001");
  }
  // Non-level tests name themselves and log a failure at information level.
  tree_.AddAfterload(3, "", {.frames = 4});
  FakeEngine fake;
  SetRegressionGameMain(fake.AsGameMain());
  // With four frames recorded, four steps pass.
  EXPECT_EQ(RunRegressionTest(1, 2, 3, 0, "", 4, false, ""), 0);
  EXPECT_TRUE(Logged().Contains("Testing aftreload 3 for Level 1"));
  EXPECT_TRUE(Logged().Contains("Test aftreload 3 for Level 1 - OK\n\n"));
  EXPECT_EQ(RunRegressionTest(1, 2, 3, 0, "", 5, false, ""), -1);  // 4 frames recorded, 5 asked
  EXPECT_TRUE(Logged().Contains("Test aftreload 3 for Level 1 - FAILED\n\n"));
  EXPECT_TRUE(fake.Starts().back().underHarness);
}

TEST_F(RunTest, EveryFormOfTheSequencesPasses) {
  for (SequenceForm form : {SequenceForm::kBin, SequenceForm::kZ1, SequenceForm::kZ4}) {
    SCOPED_TRACE(int(form));
    // Bytes outside the compared ranges are filled with 0x5A, which no live frame has. Every
    // storage form must still pass.
    tree_.AddLevel(1, {.frames = 20, .form = form, .uncomparedFill = 0x5A});
    FakeEngine fake;
    SetRegressionGameMain(fake.AsGameMain());
    EXPECT_EQ(RunRegressionTest(1, 0, 0, 0, "", 20, false, ""), 0);
    fs::remove_all(tree_.Root() / "level001");
  }
}

TEST_F(RunTest, PlantedStateChangeNamesStepFieldAndBytes) {
  const uint8_t recorded = RecordedStateByte(7, 29205);
  // The current byte is the recorded one plus one; the uint8_t cast wraps 255 to 0.
  const uint8_t current = uint8_t(recorded + 1);
  EXPECT_EQ(RunLevel(Changing(7, 29205, current)), -1);
  // The byte offset and the step are printed in decimal and hex. %#x prints a zero value as plain
  // "0", so the expected line is built with the same format.
  char line[160];
  std::snprintf(line, sizeof line,
                "Compare error: compare_with_sequence_D41A0, byte: 29205/0x7215, step: 7/0x7, "
                "%#x/%#x",
                recorded, current);
  EXPECT_TRUE(Logged().Contains(line)) << line;
  EXPECT_TRUE(
      Logged().Contains("Difference in: shadow_D41A0_BYTESTR_0.struct_0x6E8E[5].type_0x3F_63"));
  // "adress" is spelled as the dump prints it. The dump reaches byte 29214 and stops before 29215.
  const std::string dumpLine = "buffer[29205] = " + std::to_string(recorded) +
                               "   adress[29205] = " + std::to_string(current) + "\n";
  const size_t first = stdout_.find(dumpLine);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(stdout_.find(dumpLine, first + 1), std::string::npos);  // dumped twice
  EXPECT_NE(stdout_.find("buffer[29214]"), std::string::npos);
  EXPECT_EQ(stdout_.find("buffer[29215]"), std::string::npos);
}

TEST_F(RunTest, ChangedFrameFailsAtItsStep) {
  // The changed frame is placed first, in the middle, and last. The run ends at the step that
  // differs, so the fake's frame count equals k.
  for (int k : {0, 7, 19}) {
    SCOPED_TRACE(k);
    ResetSequenceReaders();
    fs::remove_all(tree_.Root() / "level001");
    EXPECT_EQ(RunLevel(Changing(k, 100, uint8_t(~RecordedStateByte(k, 100)))), -1);
    EXPECT_EQ(frames_, k);
    EXPECT_TRUE(HasLine(
        Logged(), "compare_with_sequence_D41A0, byte: 100/0x64, step: " + std::to_string(k) + "/"));
  }
}

TEST_F(RunTest, MemoryImageComparesThePlanesOnly) {
  // Bytes 0x40000..0x4FFFF of the recorded image differ from anything live and are ignored.
  tree_.AddLevel(1, {.frames = 5, .uncomparedFill = 0x77});
  FakeEngine fake;
  SetRegressionGameMain(fake.AsGameMain());
  EXPECT_EQ(RunRegressionTest(1, 0, 0, 0, "", 5, false, ""), 0);
  // Frame 2 of the map planes: two frames are discarded and the third is read.
  SyntheticStateFrames planes(SyntheticStateFrames::Kind::kMapPlanes, 1);
  planes.Next();
  planes.Next();
  const uint8_t recorded = planes.Next()[0x50010];
  FakeEngine changed(Changing(2, 0x50010, uint8_t(~recorded), true));
  SetRegressionGameMain(changed.AsGameMain());
  EXPECT_EQ(RunRegressionTest(1, 0, 0, 0, "", 5, false, ""), -1);
  // Offset 0x50010 is reported as byte 16/0x10, which is 0x50010 less 0x50000.
  EXPECT_TRUE(
      Logged().Contains("Compare error: compare_with_sequence, byte: 16/0x10, step: 2/0x2, " +
                        fmt::format("{:#x}/{:#x}", recorded, uint8_t(~recorded))));
}

TEST_F(RunTest, FrameSinkTakesTheComparedFramesInsteadOfComparing) {
  tree_.AddLevel(1, {.frames = 6});
  const uint8_t changed = uint8_t(~RecordedStateByte(3, 100));
  std::vector<CheckpointFrames> taken;
  // While a sink is set, each step's frames go to it and nothing is compared, so the change at
  // frame 3 does not fail the run.
  SetCheckpointFrameSink([&](const CheckpointFrames& frames) { taken.push_back(frames); });
  FakeEngine fake(Changing(3, 100, changed));
  SetRegressionGameMain(fake.AsGameMain());
  EXPECT_EQ(RunRegressionTest(1, 0, 0, 0, "", 6, false, ""), 0);  // nothing compared
  ASSERT_EQ(taken.size(), 6u);
  for (int step = 0; step < 6; ++step) {
    SCOPED_TRACE(step);
    const CheckpointFrames& frames = taken[size_t(step)];
    EXPECT_EQ(frames.id, 0x2285FFu);
    EXPECT_EQ(frames.step, step);
    ASSERT_EQ(frames.packedState.size(), kStateFrameBytes);
    ASSERT_EQ(frames.memoryImage.size(), kMemoryImageFrameBytes);
    EXPECT_EQ(frames.packedState[100], step == 3 ? changed : RecordedStateByte(step, 100));
    // The bytes between the planes are never compared: zero in a frame written from these.
    EXPECT_EQ(std::count(frames.memoryImage.begin() + 0x40000, frames.memoryImage.begin() + 0x50000,
                         uint8_t(0)),
              0x10000);
  }
  // Without the sink the comparison is back, and the change fails its step.
  SetCheckpointFrameSink({});
  EXPECT_EQ(RunRegressionTest(1, 0, 0, 0, "", 6, false, ""), -1);
  EXPECT_TRUE(HasLine(Logged(), "compare_with_sequence_D41A0, byte: 100/0x64, step: 3/"));
}

TEST_F(RunTest, EachTestStartsTheComputersGeneratorAnew) {
  tree_.AddLevel(1, {.frames = 2});
  // Seeds the generator with 12345, as an earlier test might leave it. Each run then records the
  // seed it starts with and draws once. Both runs must see 1, so the seed is reset per test rather
  // than per process.
  ScopedAiRandom leftByEarlierTests(12345);
  std::vector<uint32_t> seeds;
  SetRegressionGameMain([&](int, char**) {
    seeds.push_back(AiRandomSeed());
    AiRandom();  // the test's computers draw
    return 0;
  });
  for (int i = 0; i < 2; ++i) {
    Run(MakeTest(1, 0, 0, 0, "", 2, false, ""));
  }
  EXPECT_EQ(seeds, std::vector<uint32_t>(2, 1u));  // a process starts it at 1
}

TEST_F(RunTest, CompareFromSkipsEarlySteps) {
  CompareFromFrame = 50;
  // A change before step 50 goes unseen; the run still ends after step 99.
  EXPECT_EQ(RunLevel(Changing(49, 100, uint8_t(~RecordedStateByte(49, 100))), 100, 100), 0);
  EXPECT_EQ(frames_, 99);
  ResetSequenceReaders();
  fs::remove_all(tree_.Root() / "level001");
  EXPECT_EQ(RunLevel(Changing(99, 100, uint8_t(~RecordedStateByte(99, 100))), 100, 100), -1);
}

// Many tests in one process keep descriptors and readers flat.
TEST_F(RunTest, HundredsOfTestsKeepFilesFlat) {
  tree_.AddLevel(1, {.frames = 2, .form = SequenceForm::kZ1});
  FakeEngine fake;
  SetRegressionGameMain(fake.AsGameMain());
  // Counts the descriptors in /proc/self/fd. The iterator holds one of them while counting, but it
  // does so in both counts.
  auto openFiles = [] {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) {
      ++n;
    }
    return n;
  };
  // The second field of statm is resident pages. Pages times the page size in KiB, divided by
  // 1024, gives MiB.
  auto residentMiB = [] {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
  };
  // A warm-up run comes first, so files opened once and then kept are already in the baseline.
  ASSERT_EQ(RunRegressionTest(1, 0, 0, 0, "", 2, false, ""), 0);
  const size_t before = openFiles();
  long residentAfterWarmUp = 0;
  for (int i = 0; i < 600; ++i) {
    ASSERT_EQ(RunRegressionTest(1, 0, 0, 0, "", 2, false, ""), 0) << i;
    // Memory is sampled after 100 runs. The remaining 500 runs must add less than 64 MiB.
    if (i == 99) {
      residentAfterWarmUp = residentMiB();
    }
  }
  EXPECT_EQ(openFiles(), before);
  EXPECT_LT(residentMiB() - residentAfterWarmUp, 64);
  EXPECT_LE(OpenSequenceReaderCount(), 2u);
}

}  // namespace
