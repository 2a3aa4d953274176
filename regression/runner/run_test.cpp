// One regression test run inside the program's own process.
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/actors/ai/computer_wizards.h"
#include "engine/platform/platform.h"
#include "engine/render/render.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/game_main.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/ui/ui.h"
#include "regression/harness.h"
#include "regression/runner/runner.h"

namespace {

// The computer wizards' seed as the process started (read before any game ran).
const uint32_t kProcessStartAiSeed = AiRandomSeed();

RegressionGameMain& InjectedGameMain() {
  static RegressionGameMain gameMain;
  return gameMain;
}

std::string& ConfigPathOverride() {
  static std::string path;
  return path;
}

std::string ConfigPath() {
  if (!ConfigPathOverride().empty()) {
    return ConfigPathOverride();
  }
  const std::string beside = GetExeDirectory() + "/regression-config.json";
  if (std::filesystem::exists(beside)) {
    return beside;
  }
  return std::string(VELKOR_REGRESSION_SOURCE_DIR) + "/regression-config.json";
}

std::vector<std::string> GameArguments(int level, int type, int saveIndex,
                                       const std::string& playPath, int steps, bool intervalSave) {
  std::vector<std::string> args = {"velkor", "--mode_test_regressions", std::to_string(type)};
  if (type >= 1) {
    args.insert(args.end(), {"--mode_test_save_index", std::to_string(saveIndex)});
  }
  args.insert(args.end(), {"--text_output_to_console", "--set_level", std::to_string(level - 1),
                           "--config_file_path", ConfigPath()});
  if (type >= 1) {
    if (type == 1 || type == 3) {
      args.push_back("--debugafterload");
    }
    if (!playPath.empty()) {
      args.insert(args.end(), {"--play_file", playPath});
      if (ResaveRun) {
        args.insert(args.end(), {"--record_file", playPath});
      }
    }
  }
  args.insert(args.end(), {"--set_max_regressions_steps", std::to_string(steps)});
  if (intervalSave) {
    args.push_back("--interval_save");
  }
  return args;
}

// What one process keeps from the previous test and the next must not see.
void ResetBetweenTests() {
  CheckpointCounters = {};
  CheckpointEnabled = 0;
  DebugFrameCounter = 0;       // SaveLoadTestStep
  RegressionFrameCounter = 0;  // FirstLevelFrameCounter
  PointerIdleCallCount = 0;
  IntervalSaveCounter = 0;
  LevelSequenceCounter = 1;
  std::memset(LevelTmapMarks, 0, sizeof LevelTmapMarks);
  // mend: the readers stayed open for the whole process; hundreds of tests in one run
  // piled up open files and decoded sequences until memory or descriptors ran out.
  ResetSequenceReaders();
  DropTmapCache();  // every test loads its own level's texture maps
  // mend: the computer wizards' generator ran on from the previous test, so a test's verdict
  // hung on the tests run before it in the process (a sequential run failed what a child
  // passed); each test starts it as a new process does.
  SetAiRandomSeed(kProcessStartAiSeed);
}

// The buffers GameMain expects from its caller, and the marker their pointers get after.
void ReleaseBuffers() {
  FreeProcessBuffers();
  // kept: the freed sky, limit-plane and work pointers keep a marker so a late use stands out.
  uint8_t* const marker = reinterpret_cast<uint8_t*>(uintptr_t(0x8123));
  ProcessBuffers.largeScratch = marker;
  MapLimitPlane = marker;
  for (uint8_t*& work : ProcessBuffers.workBuffers) {
    work = marker;
  }
}

}  // namespace

void SetRegressionGameMain(RegressionGameMain gameMain) {
  InjectedGameMain() = std::move(gameMain);
}

void regression_runner_testing::SetConfigPath(const std::string& path) {
  ConfigPathOverride() = path;
}

int RunRegressionTest(int level, int type, int afterloadNumber, int saveIndex,
                      const std::string& playFile, int steps, bool intervalSave,
                      const std::string& recordFolder) {
  const bool isLevel = recordFolder.empty() && type < 1;
  // kept: "aftreload" is the name the reports have always shown.
  const std::string display =
      recordFolder.empty() ? "aftreload " + std::to_string(afterloadNumber) : recordFolder;
  Log().info("Testing {} for Level {}", display, level);
  UnderHarness = true;
  PackedDataFile = PackedDataPath();
  MenuFrameRateLimit = 0;  // the menus do not wait between frames

  const std::string regressions = RegressionsFolder();
  std::string testFolder;
  if (!recordFolder.empty()) {
    testFolder = regressions + "/" + recordFolder + "/" + NumberedName("level", level);
  } else if (type >= 1) {
    testFolder = regressions + "/" + NumberedName("afterloadtest", afterloadNumber);
  } else {
    testFolder = regressions + "/" + NumberedName("level", level);
  }
  std::string playPath;
  if (!isLevel && !playFile.empty()) {
    playPath = regressions + "/" + (recordFolder.empty() ? "" : recordFolder + "/") + playFile;
  }
  RegressionTestFolder = testFolder;

  int status = 0;
  HarnessExitStatus = &status;
  int result = 0;
  if (steps <= 0) {
    // mend: with no frames to reach, the first checkpoint ended the run as passed.
    Log().error("{}: no recorded frames", testFolder);
  } else {
    const std::vector<std::string> args =
        GameArguments(level, type, saveIndex, playPath, steps, intervalSave);
    std::vector<std::string> storage = args;
    std::vector<char*> argv;
    for (std::string& arg : storage) {
      argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const int argc = int(args.size());

    ResetBetweenTests();
    ParseCommandLineOptions(argc, argv.data());
    AllocateProcessBuffers();
    StartupDone = 0;
    try {
      const RegressionGameMain& injected = InjectedGameMain();
      if (injected) {
        injected(argc, argv.data());
      } else {
        GameMain(argc, argv.data());
      }
    } catch (const thread_exit_exception&) {
      result = 0;
    } catch (const std::exception& error) {
      Log().error("Exception running main thread: {}", error.what());
      result = -1;
    }
    ReleaseBuffers();
  }
  HarnessExitStatus = nullptr;

  if (status == 20) {
    if (isLevel) {
      Log().info("Test Level {} - OK\n\n", level);
    } else {
      Log().info("Test {} for Level {} - OK\n\n", display, level);
    }
    return result;
  }
  if (isLevel) {
    Log().error("Test Level {} - FAILED\n\n", level);
  } else {
    // kept: the failure of a non-level test is logged at information level.
    Log().info("Test {} for Level {} - FAILED\n\n", display, level);
  }
  return -1;
}
