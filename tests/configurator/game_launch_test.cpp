// Starting the game program beside the configurator, and the path helpers of the pickers.
#include "configurator/game_launch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/install_folder.h"
#include "tests/support/stub_game_run.h"
#include "tests/support/temp_dir.h"

namespace {

using Strings = std::vector<std::string>;

// The arguments hold blanks, quotes, non-ASCII letters and an empty string; each must reach the
// stub as exactly one element after the program path, neither split nor quoted.
TEST(StartProgram, StartsTheProgramWithEachArgumentAsOneElement) {
  InstallFolder folder;
  StubGameRun run;
  const std::string game = folder.CopyProgram(VELKOR_STUB_GAME, "velkor");
  // The program copied in as velkor must be the very path GameProgramPath gives for that folder.
  ASSERT_EQ(GameProgramPath(folder.Str()), game);
  const Strings arguments = {"--record_file", "/tmp/é ü/\"x\".dem", "", "--network", "server",
                             "3030"};
  ASSERT_TRUE(StartProgram(game, arguments));
  Strings expected = {game};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(run.WaitForArguments(), expected);

  // A second StubGameRun records the next start; an empty argument list leaves only the program
  // path.
  StubGameRun alone;
  ASSERT_TRUE(StartProgram(game, {}));
  EXPECT_EQ(alone.WaitForArguments(), Strings{game});
}

TEST(StartProgram, ReportsAGameThatCannotStart) {
  InstallFolder folder;
  folder.CopyProgram(VELKOR_STUB_GAME, "velkor");
  // Each call must return false: a file left in place but not executable, then the file removed,
  // then a folder given as the program.
  folder.Disable("velkor", /*remove=*/false);
  EXPECT_FALSE(StartProgram(GameProgramPath(folder.Str()), {}));  // not executable
  folder.Disable("velkor", /*remove=*/true);
  EXPECT_FALSE(StartProgram(GameProgramPath(folder.Str()), {}));  // missing
  EXPECT_FALSE(StartProgram(folder.Str(), {}));                   // a folder
}

TEST(ExecutableFolder, IsTheFolderOfTheRunningProgram) {
  // Relies on the Linux /proc link to the running executable.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(ExecutableFolder(), self.parent_path().string());
}

TEST(PickerPaths, RelativeAndAbsoluteAgainstTheConfiguratorsFolder) {
  struct Case {
    const char* path;
    const char* relative;
    const char* absolute;
  };
  const char* folder = "/opt/velkor";
  // Paths inside the folder lose its prefix and paths beside it climb with .., so
  // /opt/other/CD_Files gives ../other/CD_Files; relative input stays as it is and is joined for
  // the absolute form, where ../CD_Files resolves to /opt/CD_Files.
  const Case cases[] = {
      {"/opt/velkor/GLOAMRE", "GLOAMRE", "/opt/velkor/GLOAMRE"},
      {"/opt/velkor/data/music", "data/music", "/opt/velkor/data/music"},
      {"/opt/other/CD_Files", "../other/CD_Files", "/opt/other/CD_Files"},
      {"/opt/velkor/é ü/x.ogg", "é ü/x.ogg", "/opt/velkor/é ü/x.ogg"},
      {"GLOAMRE", "GLOAMRE", "/opt/velkor/GLOAMRE"},
      {"../CD_Files", "../CD_Files", "/opt/CD_Files"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakePathRelative(c.path, folder), c.relative) << c.path;
    EXPECT_EQ(MakePathAbsolute(c.path, folder), c.absolute) << c.path;
  }
}

}  // namespace
