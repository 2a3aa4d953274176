// Writing a file through a temporary file of the process's own: the target holds the old bytes
// or the new ones whole; no two writers share a temporary file; a writer's file is removed by
// no one while the writer lives, and by the next writer of the target once it has ended;
// nothing else beside the target is touched. The folder lock orders whole changes.
#include "base/temporary_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/folder_lock.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool Write(TemporaryFile& file, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), file.File()) == text.size();
}

// A writer in another process: it makes a temporary file of `target`, tells its path, and then
// does what it is told, one letter at a time: 'w' writes the text, 'c' commits, 'k' ends the
// process by SIGKILL as it stands, 'e' ends it normally (the object's clean-up skipped, as
// when a process ends without unwinding).
class WriterProcess {
 public:
  WriterProcess(const std::string& target, const std::string& text) {
    if (::pipe(up_) != 0 || ::pipe(down_) != 0) {
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(up_[0]);
      ::close(down_[1]);
      Serve(target, text);
    }
    ::close(up_[1]);
    ::close(down_[0]);
    char c;
    while (::read(up_[0], &c, 1) == 1 && c != '\n') {
      path_ += c;
    }
  }
  ~WriterProcess() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(up_[0]);
    ::close(down_[1]);
  }

  const std::string& Path() const { return path_; }
  // Tells the writer to do `command` and waits until it did: true when it answered "done".
  bool Do(char command) {
    char answer = 0;
    return ::write(down_[1], &command, 1) == 1 && ::read(up_[0], &answer, 1) == 1 && answer == 'y';
  }
  // Tells it to end by `command` ('k' or 'e') and waits for its end.
  void End(char command) {
    if (::write(down_[1], &command, 1) == 1) {
      ::waitpid(pid_, nullptr, 0);
      ended_ = true;
    }
  }

 private:
  [[noreturn]] void Serve(const std::string& target, const std::string& text) {
    auto* file = new TemporaryFile(target);  // never deleted: 'e' leaves its file as it is
    const std::string told = file->Path() + "\n";
    ::write(up_[1], told.data(), told.size());
    for (char command; ::read(down_[0], &command, 1) == 1;) {
      bool done = false;
      if (command == 'w') {
        done = Write(*file, text) && std::fflush(file->File()) == 0;
      } else if (command == 'c') {
        done = file->Commit();
      } else if (command == 'k') {
        ::raise(SIGKILL);
      } else if (command == 'e') {
        ::_exit(0);
      }
      const char answer = done ? 'y' : 'n';
      ::write(up_[1], &answer, 1);
    }
    ::_exit(0);
  }

  int up_[2] = {-1, -1};
  int down_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string path_;
};

class TemporaryFileTest : public testing::Test {
 protected:
  std::string Target() const { return (dir_.path() / "LEVELS.DAT").string(); }
  std::string Leftover(const std::string& name) const { return dir_.Write(name, "left"); }

  TempDir dir_;
};

TEST_F(TemporaryFileTest, ACommitPutsTheBytesInPlaceAndLeavesNothingBeside) {
  dir_.Write("LEVELS.DAT", "old");
  {
    TemporaryFile file(Target());
    ASSERT_TRUE(file.IsOpen()) << std::strerror(file.Error());
    EXPECT_EQ(fs::path(file.Path()).parent_path(), dir_.path());
    EXPECT_EQ(fs::path(file.Path()).filename().string().rfind(".LEVELS.DAT.", 0), 0u);
    ASSERT_TRUE(Write(file, "new bytes"));
    EXPECT_EQ(ReadFileBytes(Target()), "old") << "nothing reaches the target before the commit";
    ASSERT_TRUE(file.Commit());
  }
  EXPECT_EQ(ReadFileBytes(Target()), "new bytes");
  EXPECT_EQ(NamesIn(dir_.path()), std::vector<std::string>{"LEVELS.DAT"});
}

// Whatever ends a write before its commit, the target stays as it was and the temporary file
// goes.
TEST_F(TemporaryFileTest, AWriteThatEndsUncommittedLeavesTheTargetAsItWas) {
  struct Case {
    const char* name;
    void (*end)(TemporaryFile& file);
  };
  const Case cases[] = {{"dropped", [](TemporaryFile&) {}},
                        {"discarded", [](TemporaryFile& file) { file.Discard(); }},
                        {"the rename refused", [](TemporaryFile& file) {
                           EXPECT_FALSE(file.CommitBy([](const std::string&, const std::string&) {
                             errno = EXDEV;
                             return false;
                           }));
                           EXPECT_EQ(file.Error(), EXDEV);
                           EXPECT_EQ(errno, EXDEV);
                         }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("LEVELS.DAT", "old");
    {
      TemporaryFile file(Target());
      ASSERT_TRUE(Write(file, "new"));
      c.end(file);
    }
    EXPECT_EQ(ReadFileBytes(Target()), "old");
    EXPECT_EQ(NamesIn(dir_.path()), std::vector<std::string>{"LEVELS.DAT"});
  }
}

TEST_F(TemporaryFileTest, AFileThatCannotBeMadeSaysWhy) {
  TemporaryFile file((dir_.path() / "missing" / "LEVELS.DAT").string());
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Error(), ENOENT);
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(errno, ENOENT);
}

// Writers of one target at once, in one process or two, each have a file of their own, and
// none removes the other's while it lives; the last to commit is what the target holds.
TEST_F(TemporaryFileTest, WritersAtOnceNeverShareOrRemoveEachOthersFiles) {
  WriterProcess other(Target(), "the other process's");
  ASSERT_FALSE(other.Path().empty());
  TemporaryFile first(Target());
  TemporaryFile second(Target());
  const std::vector<std::string> paths = {other.Path(), first.Path(), second.Path()};
  for (const std::string& path : paths) {
    EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(std::count(paths.begin(), paths.end(), path), 1) << path;
  }
  RemoveLeftoverTemporaryFiles(Target());
  ASSERT_TRUE(other.Do('w'));
  ASSERT_TRUE(Write(first, "first"));
  ASSERT_TRUE(first.Commit());
  EXPECT_TRUE(fs::exists(other.Path())) << "a live writer's file stays";
  EXPECT_TRUE(fs::exists(second.Path()));
  ASSERT_TRUE(other.Do('c'));
  EXPECT_EQ(ReadFileBytes(Target()), "the other process's");
  second.Discard();
  other.End('e');
  EXPECT_EQ(NamesIn(dir_.path()), std::vector<std::string>{"LEVELS.DAT"});
}

// A writer killed, or ended without its clean-up, leaves its file; the next writer of the
// target removes it, and leaves the leftovers of other targets to their own writers.
TEST_F(TemporaryFileTest, TheNextWriterRemovesWhatEndedWritersLeft) {
  WriterProcess killed(Target(), "half a copy");
  WriterProcess ended(Target(), "half a copy");
  ASSERT_TRUE(killed.Do('w') && ended.Do('w'));
  killed.End('k');
  ended.End('e');
  const std::vector<std::string> left = {killed.Path(), ended.Path()};
  WriterProcess otherTarget((dir_.path() / "LEVELS.TAB").string(), "tab");
  otherTarget.End('k');
  for (const std::string& path : left) {
    ASSERT_TRUE(fs::exists(path)) << path;
  }
  TemporaryFile next(Target());
  for (const std::string& path : left) {
    EXPECT_FALSE(fs::exists(path)) << path;
  }
  EXPECT_TRUE(fs::exists(otherTarget.Path()));
  ASSERT_TRUE(Write(next, "whole") && next.Commit());
  EXPECT_EQ(
      NamesIn(dir_.path()),
      (std::vector<std::string>{fs::path(otherTarget.Path()).filename().string(), "LEVELS.DAT"}));
  RemoveLeftoverTemporaryFiles((dir_.path() / "LEVELS.TAB").string());
  EXPECT_FALSE(fs::exists(otherTarget.Path()));
}

// Only regular files of the exact pattern of the target are ever removed; a taken name is
// passed over for the next.
TEST_F(TemporaryFileTest, NamesThatOnlyLookLikeTemporaryFilesAreLeftAlone) {
  // The names this process takes next, as the last one it took shows.
  std::string taken;
  {
    TemporaryFile probe(Target());
    taken = probe.Path();
  }
  const std::string stem = taken.substr(0, taken.rfind('-') + 1);
  const unsigned long next = std::stoul(taken.substr(stem.size())) + 1;

  const std::vector<std::string> alike = {
      "LEVELS.DAT.12-3.tmp",    ".LEVELS.DAT.12.tmp",   ".LEVELS.DAT.12-.tmp",
      ".LEVELS.DAT.-3.tmp",     ".LEVELS.DAT.1x-3.tmp", ".LEVELS.DAT.12-3.tmp.bak",
      ".LEVELS.DAT.12-3.TMP",   ".levels.dat.12-3.tmp", ".LEVELS.DAT.12-3.tmpx",
      "..LEVELS.DAT.12-3.tmp",  ".LEVELS.TAB.12-3.tmp", ".LEVELS.DAT.x.12-3.tmp",
      ".LEVELS.DAT.12-3-4.tmp", "LEVELS.DAT",           "LEVELS.DAT.tmp"};
  for (const std::string& name : alike) {
    Leftover(name);
  }
  const std::string real = Leftover(".LEVELS.DAT.12-3.tmp");
  // Not regular files: a folder, a link to a file elsewhere, a FIFO.
  TempDir elsewhere;
  const std::string linked = elsewhere.Write("kept", "kept");
  fs::create_directory(dir_.path() / ".LEVELS.DAT.12-4.tmp");
  fs::create_symlink(linked, dir_.path() / ".LEVELS.DAT.12-5.tmp");
  ASSERT_EQ(::mkfifo((dir_.path() / ".LEVELS.DAT.12-6.tmp").c_str(), 0644), 0);
  std::vector<std::string> kept = alike;
  kept.insert(kept.end(), {".LEVELS.DAT.12-4.tmp", ".LEVELS.DAT.12-5.tmp", ".LEVELS.DAT.12-6.tmp"});

  // The next names of this process taken by folders, as by another machine's process of the
  // same id: they are passed over.
  for (unsigned long n = next; n < next + 3; ++n) {
    const std::string name = stem + std::to_string(n) + ".tmp";
    fs::create_directory(name);
    kept.push_back(fs::path(name).filename().string());
  }

  TemporaryFile file(Target());
  ASSERT_TRUE(file.IsOpen()) << std::strerror(file.Error());
  EXPECT_EQ(file.Path(), stem + std::to_string(next + 3) + ".tmp");
  EXPECT_FALSE(fs::exists(real)) << "the one leftover";
  ASSERT_TRUE(Write(file, "new") && file.Commit());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(NamesIn(dir_.path()), kept);
  EXPECT_EQ(ReadFileBytes(Target()), "new");
  EXPECT_EQ(ReadFileBytes(linked), "kept");
}

TEST_F(TemporaryFileTest, ALeftFileStaysUntilTheNextWriter) {
  std::string path;
  {
    TemporaryFile file(Target());
    ASSERT_TRUE(Write(file, "level"));
    std::fflush(file.File());
    path = file.Path();
    file.Leave();
  }
  EXPECT_EQ(ReadFileBytes(path), "level");
  TemporaryFile next(Target());
  EXPECT_FALSE(fs::exists(path));
}

// While one process holds a folder's lock no other takes it; it leaves no file behind.
TEST_F(TemporaryFileTest, AFolderLockIsHeldUntilItsHolderEnds) {
  const auto lockedElsewhere = [this] {
    const int fd = ::open(dir_.str().c_str(), O_RDONLY | O_DIRECTORY);
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
  };
  int told[2];
  ASSERT_EQ(::pipe(told), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    const FolderLock lock(dir_.str());
    ::write(told[1], "l", 1);
    for (;;) {
      ::pause();  // until the parent ends it
    }
  }
  char locked = 0;
  ASSERT_EQ(::read(told[0], &locked, 1), 1);
  EXPECT_TRUE(lockedElsewhere());
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ::close(told[0]);
  ::close(told[1]);
  EXPECT_FALSE(lockedElsewhere());
  EXPECT_TRUE(NamesIn(dir_.path()).empty());
}

}  // namespace
