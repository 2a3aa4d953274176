// Saving config.json: a failed save leaves the previous file byte for byte and no stray
// temporary file, and says why; a successful one keeps the file's mode and, through a
// symbolic link, replaces the file the link leads to while the link stays. A file the
// settings cannot be read from is kept as config.json.bak before it is replaced.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "settings/config.h"
#include "tests/support/config_file_builder.h"
#include "tests/support/forked_child.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;

// A folder holding an old config.json, and a Config whose document is larger than it.
class SaveFixture : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = tree_.Root() / "game";
    file_ = WriteOldFile();
    oldBytes_ = ReadFileBytes(file_);
    Config::Settings settings;
    settings.name = "new";
    config_.doc = ConfigFileBuilder().Profile(settings).Document();
  }

  // (Re)writes the old game/config.json; returns its path.
  fs::path WriteOldFile() const {
    return ConfigFileBuilder()
        .RawProfile(R"({"name": "old", "isActive": true})")
        .WriteTo(tree_.Dir(), "game/config.json");
  }

  // The names in `folder`, sorted.
  static std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::vector<std::string> FolderNames() const { return NamesIn(folder_); }

  void ExpectOldFileAlone() const {
    EXPECT_EQ(ReadFileBytes(file_), oldBytes_);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"config.json"})
        << "a temporary file was left";
  }

  // Runs `save` in a child process (for limits and identities that must not touch the test
  // process) and returns its exit code: 0 saved, 1 refused, 2 could not set up.

  TempHome tree_;
  fs::path folder_;
  fs::path file_;
  std::string oldBytes_;
  Config config_{""};
};

TEST_F(SaveFixture, ReplacesTheFileAndKeepsItsMode) {
  fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(config_.Save(file_.string()));
  EXPECT_EQ(ReadFileBytes(file_), config_.Serialise());
  EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"config.json"});
}

TEST_F(SaveFixture, ANewFileFollowsTheUmask) {
  const fs::path fresh = folder_ / "fresh.json";
  const mode_t previous = ::umask(027);
  const bool saved = config_.Save(fresh.string());
  ::umask(previous);
  ASSERT_TRUE(saved);
  EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SaveFixture, AMissingFolderGivesFalseAndNoFile) {
  const fs::path missing = tree_.Root() / "nowhere" / "config.json";
  EXPECT_FALSE(config_.Save(missing.string()));
  EXPECT_NE(config_.saveError.find("nowhere"), std::string::npos) << config_.saveError;
  EXPECT_FALSE(fs::exists(missing.parent_path()));
  ExpectOldFileAlone();
}

TEST_F(SaveFixture, AFolderInPlaceOfTheFileIsLeftAlone) {
  const fs::path directory = folder_ / "sub";
  fs::create_directory(directory);
  EXPECT_FALSE(config_.Save(directory.string()));
  EXPECT_TRUE(fs::is_directory(directory));
  fs::remove(directory);
  ExpectOldFileAlone();
}

TEST_F(SaveFixture, AStringThatIsNotUtf8Raises316BeforeWriting) {
  config_.WritePaths({"bad \xff\xfe bytes", ""});
  try {
    config_.Save(file_.string());
    ADD_FAILURE() << "expected type error 316";
  } catch (const Config::Json::type_error& error) {
    EXPECT_EQ(error.id, 316);
  }
  ExpectOldFileAlone();
}

TEST_F(SaveFixture, AReadOnlyFolderGivesFalse) {
  const int result =
      RunWithReadOnlyFolder(folder_, [&] { return config_.Save(file_.string()) ? 0 : 1; });
  if (result == kChildSetUpFailed) {
    GTEST_SKIP() << "running as root without the right to switch to an unprivileged user";
  }
  EXPECT_EQ(result, 1);
  ExpectOldFileAlone();
}

TEST_F(SaveFixture, AFullDiskGivesFalse) {
  // The file-size limit makes write() fail with EFBIG once the text passes 64 bytes, as a
  // full disk would fail it with ENOSPC.
  ASSERT_GT(config_.Serialise().size(), 1000u);
  const int result = RunWithFileSizeLimit(64, [&] { return config_.Save(file_.string()) ? 0 : 1; });
  ASSERT_NE(result, kChildSetUpFailed);
  EXPECT_EQ(result, 1);
  ExpectOldFileAlone();
}

// A config.json in the program's folder that is a symbolic link to the real file in another
// folder, as an absolute or as a relative link (resolved from the link's folder, not from
// the working directory).
TEST_F(SaveFixture, ThroughALinkTheTargetIsReplacedAndTheLinkStays) {
  for (const bool relative : {false, true}) {
    SCOPED_TRACE(relative ? "relative link" : "absolute link");
    const fs::path link = tree_.ExeDir() / "config.json";
    const fs::path linkText = relative ? fs::path("../game/config.json") : file_;
    fs::create_symlink(linkText, link);
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);

    ASSERT_TRUE(config_.Save(link.string())) << config_.saveError;
    EXPECT_TRUE(config_.saveError.empty());
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), linkText);
    EXPECT_EQ(ReadFileBytes(file_), config_.Serialise());
    EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"config.json"});
    EXPECT_EQ(NamesIn(tree_.ExeDir()), std::vector<std::string>{"config.json"});

    fs::remove(link);
    WriteOldFile();
  }
}

// A link that leads to no file is refused: nothing is created where it points, the link and
// the real config.json stay as they were, and the reason names the link.
TEST_F(SaveFixture, ALinkThatLeadsNowhereGivesFalseAndChangesNothing) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link name -> link text
  };
  const std::vector<Case> cases = {
      {"dangling", {{"config.json", "../game/missing.json"}}},
      {"loop", {{"config.json", "second.json"}, {"second.json", "config.json"}}},
      {"link to itself", {{"config.json", "config.json"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [name, text] : c.links) {
      fs::create_symlink(text, tree_.ExeDir() / name);
    }
    const fs::path link = tree_.ExeDir() / "config.json";

    EXPECT_FALSE(config_.Save(link.string()));
    EXPECT_NE(config_.saveError.find(link.string()), std::string::npos) << config_.saveError;
    std::vector<std::string> linkNames;
    for (const auto& [name, text] : c.links) {
      ASSERT_TRUE(fs::is_symlink(tree_.ExeDir() / name)) << name;
      EXPECT_EQ(fs::read_symlink(tree_.ExeDir() / name), text) << name;
      linkNames.push_back(name);
    }
    std::sort(linkNames.begin(), linkNames.end());
    EXPECT_EQ(NamesIn(tree_.ExeDir()), linkNames) << "a file was created beside the link";
    EXPECT_FALSE(fs::exists(folder_ / "missing.json"));
    ExpectOldFileAlone();

    for (const auto& [name, text] : c.links) {
      fs::remove(tree_.ExeDir() / name);
    }
  }
}

// Whatever a broken file holds comes back byte for byte from the backup, with the file's
// mode; an older backup gives way, the new file reads, and the note names the backup.
TEST_F(SaveFixture, AFileWithoutSettingsIsKeptAsABackupBeforeItIsReplaced) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"cut mid-word", R"({"settings": [{"name": "Mi)"},
      {"empty", ""},
      {"a JSON array", R"([{"name": "old", "isActive": true}])"},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\xff\xfe\0", 12)},
  };
  const fs::path backup = folder_ / "config.json.bak";
  tree_.Dir().Write("game/config.json.bak", "an older backup");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree_.Dir().Write("game/config.json", c.bytes);
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);

    testing::internal::CaptureStdout();
    ASSERT_TRUE(config_.Save(file_.string())) << config_.saveError;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), config_.saveNote + "\n");
    EXPECT_EQ(ReadFileBytes(backup), c.bytes);
    EXPECT_EQ(fs::status(backup).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(config_.saveNote.find(backup.string()), std::string::npos) << config_.saveNote;
    Config reread(file_.string());
    EXPECT_TRUE(reread.Load(file_.string()));
    EXPECT_EQ(reread.ReadSettings().name, "new");
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"config.json", "config.json.bak"}));
  }

  // A file that reads, even one without profiles, makes no backup.
  fs::remove(backup);
  for (const std::string& text : {oldBytes_, std::string(R"({"other": [1]})")}) {
    SCOPED_TRACE(text);
    tree_.Dir().Write("game/config.json", text);
    ASSERT_TRUE(config_.Save(file_.string())) << config_.saveError;
    EXPECT_EQ(config_.saveNote, "");
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"config.json"});
  }
}

// A backup that cannot be written stops the save: the broken file is all the user has.
TEST_F(SaveFixture, ABackupThatCannotBeWrittenLeavesTheFile) {
  tree_.Dir().Write("game/config.json", "{\"settings\": [");
  oldBytes_ = ReadFileBytes(file_);
  fs::create_directory(folder_ / "config.json.bak");
  EXPECT_FALSE(config_.Save(file_.string()));
  EXPECT_NE(config_.saveError.find("config.json.bak"), std::string::npos) << config_.saveError;
  EXPECT_EQ(config_.saveNote, "");
  EXPECT_EQ(ReadFileBytes(file_), oldBytes_);
  EXPECT_TRUE(fs::is_directory(folder_ / "config.json.bak"));
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"config.json", "config.json.bak"}));
}

// Through a link the backup sits beside the file whose bytes it keeps.
TEST_F(SaveFixture, ThroughALinkTheBackupSitsBesideTheTarget) {
  tree_.Dir().Write("game/config.json", "not json");
  const fs::path link = tree_.ExeDir() / "config.json";
  fs::create_symlink("../game/config.json", link);
  const std::string backup = (folder_ / "config.json.bak").string();
  EXPECT_EQ(fs::path(Config::BackupPath(link.string())),
            fs::canonical(folder_) / "config.json.bak");
  ASSERT_TRUE(config_.Save(link.string())) << config_.saveError;
  EXPECT_EQ(ReadFileBytes(backup), "not json");
  EXPECT_EQ(NamesIn(tree_.ExeDir()), std::vector<std::string>{"config.json"});
}

}  // namespace
