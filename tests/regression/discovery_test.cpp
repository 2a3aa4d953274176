// Test discovery, options and the program's own exits, in a temporary regressions folder.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/render.h"
#include "tests/regression/harness_fixture.h"
#include "tests/support/fake_engine.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmap_set_writer.h"

namespace fs = std::filesystem;

namespace {

// Builds one line per test, with fields in a fixed order and the optional parts last. For example,
// afterload 4 gives "afterloadtest004 L2 T1 A4 S3 Prec1/game.play N30 I". An empty playFile leaves
// a bare "P". The R part appears only with a record folder, and INVALID only when invalid holds
// text.
std::string Describe(const RegressionTest& t) {
  return t.name + " L" + std::to_string(t.level) + " T" + std::to_string(t.type) + " A" +
         std::to_string(t.afterloadNumber) + " S" + std::to_string(t.saveIndex) + " P" +
         t.playFile + " N" + std::to_string(t.steps) + (t.intervalSave ? " I" : "") +
         (t.recordFolder.empty() ? "" : " R" + t.recordFolder) +
         (t.invalid.empty() ? "" : " INVALID");
}

// Keeps discovery order, so the comparisons in the tests check sorting as well as selection.
std::vector<std::string> Describe(const std::vector<RegressionTest>& tests) {
  std::vector<std::string> out;
  for (const RegressionTest& t : tests) {
    out.push_back(Describe(t));
  }
  return out;
}

class DiscoveryTest : public HarnessTest {
 protected:
  void SetUp() override {
    HarnessTest::SetUp();
    // Three frames and no regtest.txt give steps N3.
    tree_.AddLevel(5, {.frames = 3});
    // A Z1 sequence counts its frames too, giving N4.
    tree_.AddLevel(3, {.frames = 4, .form = SequenceForm::kZ1});
    // The folder still becomes a test, with steps counted as 0.
    fs::create_directories(tree_.Root() / "level010");  // no sequence: 0 steps
    tree_.AddAfterload(4,
                       "level=2\r\ntype=1\r\nsave=3\r\nrecord=rec1/game.play\r\nsteps=30\r\n"
                       "intervalsave=1\r\nunknown=7\r\n",
                       {.frames = 2});
    // An empty regtest.txt gives steps 20, not the frame count of 2.
    tree_.AddAfterload(2, "", {.frames = 2});
    // A steps value that is not a number marks the test invalid, and steps stays at 20.
    tree_.AddAfterload(7, "steps=abc\n", {.frames = 2});
    tree_.AddAfterload(8, "intervalsave=yes\nsteps=0\n", {.frames = 2});
    // Levels {3, 1} come back as two tests sorted by level, each with type 2, steps N2 and folder
    // record2.
    tree_.AddRecord("record2", "b.play", {3, 1}, {.frames = 2});
    // No test in the expected lists has a.play as its play file.
    dir_.Write("regressions/record2/a.play", "x");
    // The digits overflow an int, so discovery logs the folder and skips it.
    fs::create_directories(tree_.Root() / "level99999999999");
    // Neither a prefix with bad digits, nor a bare prefix, nor a plain file yields a test.
    fs::create_directories(tree_.Root() / "levelx");
    fs::create_directories(tree_.Root() / "level");
    dir_.Write("regressions/notes.txt", "x");
  }
};

TEST_F(DiscoveryTest, FiltersSelectAndSortTheTests) {
  const std::string l3 = "level003 L3 T0 A0 S0 P N4";
  const std::string l5 = "level005 L5 T0 A0 S0 P N3";
  const std::string l10 = "level010 L10 T0 A0 S0 P N0";
  const std::string a2 = "afterloadtest002 L0 T0 A2 S0 P N20";
  const std::string a4 = "afterloadtest004 L2 T1 A4 S3 Prec1/game.play N30 I";
  const std::string a7 = "afterloadtest007 L0 T0 A7 S0 P N20 INVALID";
  const std::string a8 = "afterloadtest008 L0 T0 A8 S0 P N0";
  const std::string r1 = "record2 L1 T2 A0 S0 Pb.play N2 Rrecord2";
  const std::string r3 = "record2 L3 T2 A0 S0 Pb.play N2 Rrecord2";
  // A value of -1 turns that filter off. Given filters combine, as {3, -1, 2} keeps only r3.
  struct Case {
    int level, afterload, record;
    std::vector<std::string> expected;
  };
  // Unfiltered order is level tests by number, then afterload tests, then record tests. Level 0
  // and record 3 match nothing.
  const std::vector<Case> cases = {
      {-1, -1, -1, {l3, l5, l10, a2, a4, a7, a8, r1, r3}},
      {5, -1, -1, {l5}},
      {0, -1, -1, {}},
      {-1, 4, -1, {a4}},
      {-1, -1, 2, {r1, r3}},
      {3, -1, 2, {r3}},
      {-1, -1, 3, {}},
  };
  for (const Case& c : cases) {
    // Labels each failure with its filter triple.
    SCOPED_TRACE(testing::Message() << c.level << " " << c.afterload << " " << c.record);
    EXPECT_EQ(Describe(DiscoverRegressionTests(c.level, c.afterload, c.record)), c.expected);
  }
  EXPECT_TRUE(Logged().Contains("level99999999999: number too large, not a test"));
  // Index 5 is afterloadtest007 in the unfiltered order shown above. Its invalid text names the
  // file, the line and the bad entry.
  const std::vector<RegressionTest> all = DiscoverRegressionTests(-1, -1, -1);
  EXPECT_NE(all[5].invalid.find("afterloadtest007/regtest.txt line 1: steps=abc"),
            std::string::npos);
}

// ParseNumberedName returns -1 unless the exact-case prefix is followed only by digits that fit an
// int. Leading zeros are accepted.
TEST(NumberedNames, ParseAndBuild) {
  struct Case {
    const char* name;
    const char* prefix;
    int number;
  };
  const Case cases[] = {
      {"level5", "level", 5},
      {"level005", "level", 5},
      {"level", "level", -1},
      {"levelx", "level", -1},
      {"level5a", "level", -1},
      {"Level5", "level", -1},
      {"level-5", "level", -1},
      {"record0", "record", 0},
      {"level2147483647", "level", 2147483647},
      {"level2147483648", "level", -1},
      {"afterloadtest12", "afterloadtest", 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseNumberedName(c.name, c.prefix), c.number) << c.name;
  }
  // NumberedName pads numbers to three digits and leaves longer numbers whole.
  EXPECT_EQ(NumberedName("level", 5), "level005");
  EXPECT_EQ(NumberedName("afterloadtest", 1234), "afterloadtest1234");
}

// Each of the three sequence forms is counted, and a folder with no sequence counts 0.
TEST_F(HarnessTest, CountSequenceFramesReadsEachForm) {
  tree_.WriteSequences("bin", {.frames = 3});
  tree_.WriteSequences("z1", {.frames = 5, .form = SequenceForm::kZ1});
  tree_.WriteSequences("z4", {.frames = 6, .form = SequenceForm::kZ4});
  EXPECT_EQ(CountSequenceFrames((tree_.Root() / "bin").string()), 3);
  EXPECT_EQ(CountSequenceFrames((tree_.Root() / "z1").string()), 5);
  EXPECT_EQ(CountSequenceFrames((tree_.Root() / "z4").string()), 6);
  EXPECT_EQ(CountSequenceFrames((tree_.Root() / "none").string()), 0);
}

// HarnessMain in this process, over the fake engine.
class HarnessMainTest : public HarnessTest {
 protected:
  // Prepends argv[0]. The char pointers point into the local copy of args, so they stay valid for
  // the whole HarnessMain call.
  int Main(std::vector<std::string> args) {
    args.insert(args.begin(), "velkor-regression-test");
    std::vector<char*> argv;
    for (std::string& arg : args) {
      argv.push_back(arg.data());
    }
    // Captures stdout so the tests can inspect the progress bar and the @PROGRESS lines.
    testing::internal::CaptureStdout();
    const int code = HarnessMain(int(argv.size()), argv.data());
    stdout_ = testing::internal::GetCapturedStdout();
    // HarnessMain's options are process state; the next run starts afresh.
    ProgressBarEnabled = false;
    PackedDataRequested = false;
    CompareFromFrame = 0;
    return code;
  }

  // Records every game start in Starts(), once installed with SetRegressionGameMain.
  FakeEngine fake_;
  std::string stdout_;
};

// With a folder and an output path, the tool fails while no TMAPS files exist. It succeeds once
// three sets are written, and the output begins with KVXTMAP2.
TEST_F(HarnessMainTest, ToolModeOnlyWithExactlyTwoArguments) {
  const std::string sets = (dir_.path() / "sets").string();
  const std::string out = (dir_.path() / "TMAPSMETA.DAT").string();
  EXPECT_EQ(Main({"--make_tmaps_meta", sets, out}), 1);  // no TMAPS files there
  for (int set = 0; set < 3; ++set) {
    const TmapSetWriter writer = GroupedTmapSet({}, 0);
    dir_.Write("sets/TMAPS" + std::to_string(set) + "-0.TAB", writer.Tab());
    dir_.Write("sets/TMAPS" + std::to_string(set) + "-0.DAT", writer.Dat());
  }
  EXPECT_EQ(Main({"--make_tmaps_meta", sets, out}), 0);
  EXPECT_EQ(ReadFileBytes(out).substr(0, 8), "KVXTMAP2");
  std::filesystem::remove(out);
  // The four-argument run below goes down the test-run path, which needs a game main.
  SetRegressionGameMain(fake_.AsGameMain());
  // Not the tool: a test run, which finds no test.
  EXPECT_EQ(Main({"--make_tmaps_meta", sets, out, "more"}), 1);
  // The tool did not run, so no output file appears.
  EXPECT_FALSE(std::filesystem::exists(out));
}

// Level 3's frames are recorded with another seed and mismatch, so one test fails. All three tests
// still start.
TEST_F(HarnessMainTest, ExitCodeCountsFailures) {
  SetRegressionGameMain(fake_.AsGameMain());
  tree_.AddLevel(1, {.frames = 3});
  tree_.AddLevel(2, {.frames = 3});
  tree_.AddLevel(3, {.frames = 3, .seed = 9});  // recorded from another run
  EXPECT_EQ(Main({"--jobs", "1"}), 1);
  EXPECT_TRUE(Logged().Contains("1 tests failed!"));
  EXPECT_EQ(fake_.Starts().size(), 3u);
  // The interactive bar of each test, ended by a newline.
  EXPECT_NE(stdout_.find("\r  [....................] 0/3 frames"), std::string::npos);
  // Only level 2 runs here, and it passes.
  EXPECT_EQ(Main({"--jobs", "0", "--level", "2"}), 0);
  EXPECT_TRUE(Logged().Contains("All tests passed"));
}

// In --progress mode the Z1 file stays as it is, and progress goes out as @PROGRESS lines. A
// normal run afterwards rewrites the file as Z4.
TEST_F(HarnessMainTest, ProgressModeReadsZ1WithoutConverting) {
  SetRegressionGameMain(fake_.AsGameMain());
  tree_.AddLevel(1, {.frames = 3, .form = SequenceForm::kZ1});
  const fs::path sequence = tree_.Root() / "level001/sequence-002285FF-00356038.binz";
  EXPECT_EQ(Main({"--progress", "--jobs", "1"}), 0);
  EXPECT_EQ(ReadFileBytes(sequence).substr(0, 8), "KVXSEQZ1");
  EXPECT_NE(stdout_.find("@PROGRESS 0\n"), std::string::npos);
  EXPECT_EQ(stdout_.find("frames, "), std::string::npos);  // no bar in child mode
  EXPECT_EQ(Main({"--jobs", "1"}), 0);
  EXPECT_EQ(ReadFileBytes(sequence).substr(0, 8), "KVXSEQZ4");
}

// A missing regressions folder stops the run with exit code 1 and a log line.
TEST_F(HarnessMainTest, OrderlyStops) {
  SetRegressionGameMain(fake_.AsGameMain());
  regression_runner_testing::SetRegressionsFolder((dir_.path() / "missing").string());
  EXPECT_EQ(Main({}), 1);
  EXPECT_TRUE(
      Logged().Contains("Regressions folder " + (dir_.path() / "missing").string() + " not found"));
  regression_runner_testing::SetRegressionsFolder(tree_.Root().string());
  // The steps value overflows an int, so this afterload test is marked invalid and is never
  // started. Only level 2 reaches the fake engine.
  tree_.AddAfterload(1, "steps=12345678901\n", {.frames = 2});
  tree_.AddLevel(2, {.frames = 2});
  EXPECT_EQ(Main({"--jobs", "1"}), 1);  // the bad regtest.txt fails its test alone
  EXPECT_EQ(fake_.Starts().size(), 1u);
}

// With --resave, the level test is not started. The record test runs with --record_file followed
// by its play path, and its last argument is "1".
TEST_F(HarnessMainTest, ResaveRunsOnlyPlayFilesWithOneStep) {
  SetRegressionGameMain(fake_.AsGameMain());
  tree_.AddLevel(1, {.frames = 3});
  tree_.AddRecord("record4", "game.play", {2}, {.frames = 3});
  EXPECT_EQ(Main({"--resave"}), 0);
  ASSERT_EQ(fake_.Starts().size(), 1u);
  const std::vector<std::string>& args = fake_.Starts()[0].arguments;
  const std::string play = tree_.Root().string() + "/record4/game.play";
  EXPECT_NE(std::find(args.begin(), args.end(), "--record_file"), args.end());
  EXPECT_EQ(args.back(), "1");
  EXPECT_EQ(*(std::find(args.begin(), args.end(), "--record_file") + 1), play);
}

}  // namespace
