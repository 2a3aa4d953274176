// Where config.json is looked for: one table for the game's search and the configurator's
// choice, with HOME set inside the test and never taken from the runner.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "settings/config_file_candidates.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;

// Names a candidate path in a row. kNone stands for "nothing chosen" and maps to the empty string
// in the path lambda below.
enum class Where { kNone, kHome, kExe, kExplicit };
// kSet leaves HOME as TempHome made it, kUnset removes it, and kEmpty sets it to "". The table
// expects the empty value to drop the home candidate just as unset does.
enum class Home { kSet, kUnset, kEmpty };
// kMissingFile passes the explicit path without creating it; kExistingFile writes "{}" there
// first.
enum class Option { kNone, kMissingFile, kExistingFile };  // --config_file_path

// One row: the setup (option, HOME, which files exist) and three expectations: the candidate list
// in order, the pick of FirstExistingConfigFile, and the pick of ConfigFileToEdit.
struct DiscoveryCase {
  const char* label;
  Option option;
  Home home;
  // Whether "{}" is written at the home or the executable config path before the calls are made.
  bool homeFile;
  bool exeFile;
  std::vector<Where> candidates;
  Where found;
  Where edited;  // the file the configurator edits (it never passes an explicit path)
};

TEST(ConfigDiscovery, CandidatesAndChoice) {
  const DiscoveryCase cases[] = {
      {"explicit missing path beats a file beside the executable",
       Option::kMissingFile,
       Home::kSet,
       false,
       true,
       {Where::kExplicit},
       Where::kNone,
       Where::kExe},
      {"explicit existing path",
       Option::kExistingFile,
       Home::kSet,
       true,
       true,
       {Where::kExplicit},
       Where::kExplicit,
       Where::kHome},
      {"home before the executable's folder",
       Option::kNone,
       Home::kSet,
       true,
       true,
       {Where::kHome, Where::kExe},
       Where::kHome,
       Where::kHome},
      {"only beside the executable",
       Option::kNone,
       Home::kSet,
       false,
       true,
       {Where::kHome, Where::kExe},
       Where::kExe,
       Where::kExe},
      {"HOME unset ignores the home file",
       Option::kNone,
       Home::kUnset,
       true,
       true,
       {Where::kExe},
       Where::kExe,
       Where::kExe},
      {"HOME empty is as unset",
       Option::kNone,
       Home::kEmpty,
       true,
       false,
       {Where::kExe},
       Where::kNone,
       Where::kExe},
      {"none found: the configurator creates the home file",
       Option::kNone,
       Home::kSet,
       false,
       false,
       {Where::kHome, Where::kExe},
       Where::kNone,
       Where::kHome},
      {"none found without HOME: beside the executable",
       Option::kNone,
       Home::kUnset,
       false,
       false,
       {Where::kExe},
       Where::kNone,
       Where::kExe},
  };
  for (const DiscoveryCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempHome tree;
    // Lies under the temporary root but outside the home and executable folders, so it cannot
    // match either of the other candidates.
    const fs::path explicitFile = tree.Root() / "elsewhere" / "my.json";
    // Turns a Where into the exact string the functions under test must return. kNone leaves the
    // switch and gives "".
    const auto path = [&](Where where) -> std::string {
      switch (where) {
        case Where::kHome:
          return tree.HomeConfig().string();
        case Where::kExe:
          return tree.ExeConfig().string();
        case Where::kExplicit:
          return explicitFile.string();
        case Where::kNone:
          break;
      }
      return "";
    };
    if (c.homeFile) {
      tree.Dir().Write(TempHome::kHomeConfig, "{}");
    }
    if (c.exeFile) {
      tree.Dir().Write(TempHome::kExeConfig, "{}");
    }
    if (c.option == Option::kExistingFile) {
      tree.Dir().Write("elsewhere/my.json", "{}");
    }
    // HOME is changed after the files are written, so the home file can sit on disk while HOME no
    // longer leads to it, as in "HOME unset ignores the home file".
    if (c.home == Home::kUnset) {
      tree.UnsetHome();
    }
    if (c.home == Home::kEmpty) {
      tree.SetHome("");
    }

    std::vector<std::string> expected;
    for (const Where where : c.candidates) {
      expected.push_back(path(where));
    }
    // An empty string means no --config_file_path. Otherwise the explicit path is passed whether
    // or not its file exists.
    const std::string option = c.option == Option::kNone ? "" : explicitFile.string();
    const auto candidates = ConfigFileCandidates(option, tree.ExeDir().string());
    EXPECT_EQ(candidates, expected);
    // When no candidate exists the choice is "", which path(Where::kNone) gives.
    EXPECT_EQ(FirstExistingConfigFile(candidates), path(c.found));
    // Gets only the executable folder, so an explicit path never reaches it; the "explicit
    // existing path" row still edits the home file because that file exists.
    EXPECT_EQ(ConfigFileToEdit(tree.ExeDir().string()), path(c.edited));
  }
}

// A directory at the home config path counts as existing, and it is chosen ahead of a real file
// beside the executable.
TEST(ConfigDiscovery, AFolderNamedConfigJsonCounts) {
  TempHome tree;
  fs::create_directories(tree.HomeConfig());
  tree.Dir().Write(TempHome::kExeConfig, "{}");
  EXPECT_EQ(FirstExistingConfigFile(ConfigFileCandidates("", tree.ExeDir().string())),
            tree.HomeConfig().string());
}

}  // namespace
