// The install of the CD's texture maps and levels into the game folder, start after start,
// and the game folder's working folders.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/ui.h"
#include "tests/support/forked_child.h"
#include "tests/support/game_tree.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const char* const kPairs[] = {"TMAPS0-0", "TMAPS1-0", "TMAPS2-0"};

class GameInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(savedFlags_, GameModeFlags, sizeof savedFlags_);
    GameModeFlags[0] = 0;
    AllocateProcessBuffers();
    ConfigGlobals.gameFolder = "GLOAMRE";
    ConfigGlobals.cdFolder = "CD_Files";
    ResolvedGameFolder = Root() + "/GLOAMRE";
    WriteCd();
    ASSERT_TRUE(CreateSetupDirectory("CDATA"));
    ASSERT_TRUE(CreateSetupDirectory("CLEVELS"));
  }
  void TearDown() override {
    FreeProcessBuffers();
    ConfigGlobals = ConfigGlobalsRecord{};
    ResolvedGameFolder.clear();
    PackedDataFile.clear();
    SkipScreens = 0;
    std::memcpy(GameModeFlags, savedFlags_, sizeof savedFlags_);
  }

  std::string Root() const { return tree_.root(); }
  // The temporary files in the installation's folder `sub`.
  std::vector<std::string> TemporaryFilesIn(const char* sub) const {
    return FileNamesEndingIn(Root() + "/GLOAMRE/" + sub, ".tmp");
  }
  void WriteCd() const {
    for (const char* pair : kPairs) {
      tree_.Write(std::string("CD_Files/DATA/") + pair + ".DAT", CdBytes(pair, ".DAT"));
      tree_.Write(std::string("CD_Files/DATA/") + pair + ".TAB", CdBytes(pair, ".TAB"));
    }
    tree_.Write("CD_Files/LEVELS/LEVELS.DAT", CdBytes("LEVELS", ".DAT"));
    tree_.Write("CD_Files/LEVELS/LEVELS.TAB", CdBytes("LEVELS", ".TAB"));
  }
  std::string Installed(const std::string& relative) const {
    const fs::path path = fs::path(Root()) / "GLOAMRE" / relative;
    return fs::exists(path) ? ReadFileBytes(path) : "(none)";
  }
  static std::string CdBytes(const std::string& pair, const char* suffix) {
    return "cd " + pair + suffix;
  }
  // The installed files that hold the CD's bytes, each replaced by "local" afterwards so
  // that the next start shows what it copies.
  std::vector<std::string> TakeCopied() const {
    std::vector<std::string> copied;
    for (const char* pair : kPairs) {
      for (const char* suffix : {".DAT", ".TAB"}) {
        if (Installed(std::string("CDATA/") + pair + suffix) == CdBytes(pair, suffix)) {
          copied.push_back(std::string(pair) + suffix);
          tree_.Write(std::string("GLOAMRE/CDATA/") + pair + suffix, "local");
        }
      }
    }
    if (Installed("CLEVELS/LEVELS.DAT") == CdBytes("LEVELS", ".DAT")) {
      copied.push_back("LEVELS");
      tree_.Write("GLOAMRE/CLEVELS/LEVELS.DAT", "local");
    }
    return copied;
  }

  GameTree tree_{GameTreeOptions{.dataMarker = false}};
  ScopedEnv home_{"HOME", tree_.home().c_str()};
  uint8_t savedFlags_[4] = {};
};

TEST_F(GameInstallTest, EachStartCopiesWhatIsMissing) {
  const std::string installed("<\0\0\0", 4);
  struct Start {
    const char* name;
    std::function<void()> before;
    bool result;
    std::vector<std::string> copied;
    std::string marker;
    uint8_t skipScreens;  // 1 before each start
  };
  const std::vector<Start> starts = {
      {"first",
       [] {},
       true,
       {"TMAPS0-0.DAT", "TMAPS0-0.TAB", "TMAPS1-0.DAT", "TMAPS1-0.TAB", "TMAPS2-0.DAT",
        "TMAPS2-0.TAB", "LEVELS"},
       installed,
       0},
      {"second", [] {}, true, {"LEVELS"}, installed, 1},
      {"marker X",
       [this] { tree_.Write("GLOAMRE/CDATA/VERSION.DAT", "X\0\0\0"); },
       true,
       {"TMAPS0-0.DAT", "TMAPS0-0.TAB", "TMAPS1-0.DAT", "TMAPS1-0.TAB", "TMAPS2-0.DAT",
        "TMAPS2-0.TAB", "LEVELS"},
       installed,
       0},
      {"TMAPS1-0.DAT deleted",
       [this] { fs::remove(Root() + "/GLOAMRE/CDATA/TMAPS1-0.DAT"); },
       true,
       {"TMAPS1-0.DAT", "TMAPS1-0.TAB", "LEVELS"},
       installed,
       1},
      {"CD levels missing",
       [this] { fs::remove_all(Root() + "/CD_Files/LEVELS"); },
       false,
       {},
       installed,
       1},
      {"CD levels missing, levels not installed",
       [] { GameModeFlags[0] = 0x08; },
       true,
       {},
       installed,
       1},
  };
  for (const Start& start : starts) {
    SCOPED_TRACE(start.name);
    start.before();
    SkipScreens = 1;
    EXPECT_EQ(InstallGameData(), start.result);
    EXPECT_EQ(TakeCopied(), start.copied);
    EXPECT_EQ(Installed("CDATA/VERSION.DAT"), start.marker);
    EXPECT_EQ(+SkipScreens, +start.skipScreens);
  }
}

// A failed install says which pair could not be copied, which file or folder stopped it and
// the system's reason: the start-up's last line on the terminal and in the log.
TEST_F(GameInstallTest, AFailedCopyNamesThePairTheFileAndTheReason) {
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::string start;  // of the reason
    std::string detail;
  };
  const std::vector<Case> cases = {
      {"a texture map's TAB missing on the CD",
       [this] { fs::remove(Root() + "/CD_Files/DATA/TMAPS1-0.TAB"); },
       "TMAPS1-0.TAB and TMAPS1-0.DAT could not be copied: ",
       "/CD_Files/DATA/TMAPS1-0.TAB cannot be read (No such file or directory)"},
      {"the CD's LEVELS.DAT deleted",
       [this] { fs::remove(Root() + "/CD_Files/LEVELS/LEVELS.DAT"); },
       "LEVELS.TAB and LEVELS.DAT could not be copied: ",
       "/CD_Files/LEVELS/LEVELS.DAT cannot be read (No such file or directory)"},
      {"the CD's LEVELS folder missing", [this] { fs::remove_all(Root() + "/CD_Files/LEVELS"); },
       "LEVELS.TAB and LEVELS.DAT could not be copied: ",
       "the folder CD_Files/LEVELS is not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage();
    std::string why;
    EXPECT_FALSE(InstallGameData(&why));
    EXPECT_EQ(why.rfind(c.start, 0), 0u) << why;
    EXPECT_NE(why.find(c.detail), std::string::npos) << why;
    // The next case starts from a whole CD.
    WriteCd();
  }
}

// The copy's temporary file cannot be made: the player may not write into the game folder.
TEST_F(GameInstallTest, AFolderThatTakesNoCopyIsNamedWithTheReason) {
  const int status = RunWithReadOnlyFolder(Root() + "/GLOAMRE/CDATA", [this] {
    std::string why;
    const bool refused = !InstallGameData(&why);
    const std::string start = "TMAPS0-0.TAB and TMAPS0-0.DAT could not be copied: " + Root() +
                              "/GLOAMRE/CDATA/.TMAPS0-0.TAB.";
    const std::string end = ".tmp cannot be written (Permission denied)";
    if (refused && why.rfind(start, 0) == 0 && why.ends_with(end)) {
      return 0;
    }
    std::fprintf(stderr, "refused %d: %s\n", refused, why.c_str());
    return 1;
  });
  ASSERT_NE(status, kChildSetUpFailed);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(TemporaryFilesIn("CDATA").empty());
}

TEST_F(GameInstallTest, APackedDataFileInstallsNothing) {
  PackedDataFile = "packed.dat";
  EXPECT_TRUE(InstallGameData());
  EXPECT_TRUE(TakeCopied().empty());
  EXPECT_EQ(Installed("CDATA/VERSION.DAT"), "(none)");
}

// mend: a copy cut short left a partial DAT that every later start took as installed.
TEST_F(GameInstallTest, ACopyCutShortLeavesNoFileAndTheNextStartCopiesIt) {
  tree_.Write("CD_Files/DATA/TMAPS0-0.DAT", std::string(300000, 'x'));
  const int status = RunWithFileSizeLimit(100000, [] { return InstallGameData() ? 1 : 0; });
  ASSERT_NE(status, kChildSetUpFailed);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(fs::exists(Root() + "/GLOAMRE/CDATA/TMAPS0-0.DAT"));
  EXPECT_TRUE(TemporaryFilesIn("CDATA").empty());
  EXPECT_EQ(Installed("CDATA/VERSION.DAT"), "(none)");
  EXPECT_TRUE(InstallGameData());
  EXPECT_EQ(fs::file_size(Root() + "/GLOAMRE/CDATA/TMAPS0-0.DAT"), 300000u);
}

// mend: every start copies the levels, and starts at once from one installation (two players
// on one machine) shared one temporary file: one renamed it away under the other, whose start
// then failed, or wrote into the other's copy.
TEST_F(GameInstallTest, StartsAtOnceFromOneInstallationEachInstallWholeCopies) {
  std::string levels(4'000'000, '\0');
  for (std::size_t i = 0; i < levels.size(); ++i) {
    levels[i] = static_cast<char>(i * 131 / 7);
  }
  tree_.Write("CD_Files/LEVELS/LEVELS.DAT", levels);
  const std::vector<int> statuses =
      RunInForkedChildrenAtOnce(4, [](int) { return InstallGameData() ? 0 : 1; });
  EXPECT_EQ(statuses, std::vector<int>(4, 0));
  EXPECT_TRUE(Installed("CLEVELS/LEVELS.DAT") == levels);
  EXPECT_TRUE(TemporaryFilesIn("CLEVELS").empty());
}

// A start that ends at once (kill -9) while it copies.
void KilledAtTheFirstProgress(const char* text) {
  if (std::strchr(text, '%') != nullptr) {
    ::raise(SIGKILL);
  }
}

// mend: each start copied through "<file>.<pid>.tmp", and a start killed while it copied left
// its file, as big as LEVELS.DAT or a TMAPS file, for good: no later start removed it. The
// next start removes them, also where it copies nothing because another start installed the
// files meanwhile.
TEST_F(GameInstallTest, StartsKilledWhileCopyingLeaveNothingAfterTheNextStart) {
  std::string large(1'000'000, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) {
    large[i] = static_cast<char>(i * 7 / 3);
  }
  struct Case {
    const char* name;
    const char* folder;               // where the killed starts copied
    std::function<void()> before;     // before the starts that are killed
    std::function<void()> meanwhile;  // after them, before the next whole start
  };
  const auto installByHand = [this] {
    for (const char* pair : kPairs) {
      for (const char* suffix : {".DAT", ".TAB"}) {
        tree_.Write(std::string("GLOAMRE/CDATA/") + pair + suffix, CdBytes(pair, suffix));
      }
    }
    tree_.Write("GLOAMRE/CDATA/VERSION.DAT", std::string("<\0\0\0", 4));
  };
  const Case cases[] = {
      {"killed while copying the levels", "CLEVELS",
       [this, &large] {
         tree_.Write("CD_Files/LEVELS/LEVELS.DAT", large);
         ASSERT_TRUE(InstallGameData());  // installed: each start copies the levels alone
       },
       [] {}},
      {"killed while copying a texture map another start then installed", "CDATA",
       [this, &large] { tree_.Write("CD_Files/DATA/TMAPS0-0.DAT", large); }, installByHand},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    const std::vector<int> statuses = RunInForkedChildrenAtOnce(3, [](int) {
      SetDebugTextOutput(KilledAtTheFirstProgress);
      return InstallGameData() ? 0 : 1;
    });
    EXPECT_EQ(statuses, std::vector<int>(3, 100 + SIGKILL));
    // A start that began after another was killed removed that one's copy: at least the last
    // killed start's copy is left.
    ASSERT_FALSE(TemporaryFilesIn(c.folder).empty()) << "the killed starts left their copies";
    c.meanwhile();
    ASSERT_TRUE(InstallGameData());
    EXPECT_TRUE(TemporaryFilesIn("CDATA").empty());
    EXPECT_TRUE(TemporaryFilesIn("CLEVELS").empty());
    EXPECT_TRUE(Installed("CLEVELS/LEVELS.DAT") ==
                ReadFileBytes(Root() + "/CD_Files/LEVELS/LEVELS.DAT"));
    // The next case starts from a fresh installation.
    fs::remove_all(Root() + "/GLOAMRE");
    ASSERT_TRUE(CreateSetupDirectory("CDATA"));
    ASSERT_TRUE(CreateSetupDirectory("CLEVELS"));
  }
}

TEST_F(GameInstallTest, SetupFoldersAreMadeWhenMissing) {
  EXPECT_TRUE(CreateSetupDirectory("SAVE"));
  EXPECT_TRUE(fs::is_directory(Root() + "/GLOAMRE/SAVE"));
  EXPECT_TRUE(CreateSetupDirectory("SAVE")) << "an existing folder";
  tree_.Write("GLOAMRE/SHOTS", "a file");
  EXPECT_FALSE(CreateSetupDirectory("SHOTS"));
  ResolvedGameFolder = Root() + "/NEW";
  EXPECT_TRUE(CreateSetupDirectory("CDATA"));
  EXPECT_TRUE(fs::is_directory(Root() + "/NEW/CDATA"));
}

}  // namespace
