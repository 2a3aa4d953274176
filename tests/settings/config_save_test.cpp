// Saving config.json: a failed save leaves the previous file byte for byte and no stray
// temporary file; a successful one keeps the file's mode.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "settings/config.h"
#include "tests/support/config_file_builder.h"
#include "tests/support/temp_home.h"

namespace {

namespace fs = std::filesystem;

// A folder holding an old config.json, and a Config whose document is larger than it.
class SaveFixture : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = tree_.Root() / "game";
    file_ = ConfigFileBuilder()
                .RawProfile(R"({"name": "old", "isActive": true})")
                .WriteTo(tree_.Dir(), "game/config.json");
    oldBytes_ = ReadFileBytes(file_);
    Config::Settings settings;
    settings.name = "new";
    config_.doc = ConfigFileBuilder().Profile(settings).Document();
  }

  std::vector<std::string> FolderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  void ExpectOldFileAlone() const {
    EXPECT_EQ(ReadFileBytes(file_), oldBytes_);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"config.json"})
        << "a temporary file was left";
  }

  // Runs `save` in a child process (for limits and identities that must not touch the test
  // process) and returns its exit code: 0 saved, 1 refused, 2 could not set up.
  static int InChild(const std::function<int()>& save) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::_exit(save());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
  }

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
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec |
                               fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  // Root ignores folder permissions, so the save then runs as an unprivileged user.
  const bool privileged = ::geteuid() == 0;
  const int result = InChild([&] {
    if (privileged && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      return 2;
    }
    return config_.Save(file_.string()) ? 0 : 1;
  });
  fs::permissions(folder_, fs::perms::owner_all);
  if (result == 2) {
    GTEST_SKIP() << "running as root without the right to switch to an unprivileged user";
  }
  EXPECT_EQ(result, 1);
  ExpectOldFileAlone();
}

TEST_F(SaveFixture, AFullDiskGivesFalse) {
  // The file-size limit makes write() fail with EFBIG once the text passes 64 bytes, as a
  // full disk would fail it with ENOSPC.
  ASSERT_GT(config_.Serialise().size(), 1000u);
  const int result = InChild([&] {
    const rlimit limit{64, 64};
    if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      return 2;
    }
    return config_.Save(file_.string()) ? 0 : 1;
  });
  ASSERT_NE(result, 2);
  EXPECT_EQ(result, 1);
  ExpectOldFileAlone();
}

}  // namespace
