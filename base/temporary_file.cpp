#include "base/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string_view>
#include <utility>

namespace {

// Names taken by files of other processes are passed over; a folder where this many in a row
// are taken holds something else than temporary files of ours.
constexpr int kNameAttempts = 100;

std::atomic<unsigned long> NameCounter{0};

// The target's folder as written, with its last "/" ("" for a bare name), and its name.
std::pair<std::string, std::string> FolderAndName(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  if (slash == std::string::npos) {
    return {std::string(), target};
  }
  return {target.substr(0, slash + 1), target.substr(slash + 1)};
}

// ".<name>.": what every temporary file of the target starts with.
std::string TemporaryPrefix(const std::string& name) { return "." + name + "."; }

bool AllDigits(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

// Exactly "<prefix><digits>-<digits>.tmp".
bool IsTemporaryName(std::string_view entry, std::string_view prefix) {
  constexpr std::string_view kSuffix = ".tmp";
  if (entry.size() <= prefix.size() + kSuffix.size() || !entry.starts_with(prefix) ||
      !entry.ends_with(kSuffix)) {
    return false;
  }
  const std::string_view numbers =
      entry.substr(prefix.size(), entry.size() - prefix.size() - kSuffix.size());
  const std::size_t dash = numbers.find('-');
  return dash != std::string_view::npos && AllDigits(numbers.substr(0, dash)) &&
         AllDigits(numbers.substr(dash + 1));
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes `path` when it is a regular file whose lock nobody holds: its writer ended without
// removing it. Only the writer locks its file, and it removes or renames the file before it
// lets the lock go; so a file locked here, that `path` still names, is nobody's.
void RemoveIfUnheld(const std::string& path) {
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) {
    return;
  }
  // Opened for writing: a network file system grants an exclusive lock only on such a file.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  struct stat opened {};
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
      ::lstat(path.c_str(), &named) == 0 && SameFile(opened, named)) {
    ::unlink(path.c_str());
  }
  ::close(fd);
}

// Locks a file just made; false when a cleaner took it for a leftover and removed it before
// the lock was taken (the name is then another's to make). A file system that locks nothing
// leaves the file unlocked, and its cleaners, which cannot lock it either, leave it alone.
bool LockWhileNamed(int fd) {
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  struct stat opened {};
  return ::fstat(fd, &opened) == 0 && opened.st_nlink > 0;
}

}  // namespace

void RemoveLeftoverTemporaryFiles(const std::string& target) {
  const auto [folder, name] = FolderAndName(target);
  const std::string prefix = TemporaryPrefix(name);
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) {
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (IsTemporaryName(entry->d_name, prefix)) {
      RemoveIfUnheld(folder + entry->d_name);
    }
  }
  ::closedir(dir);
}

TemporaryFile::TemporaryFile(std::string target) : target_(std::move(target)) {
  RemoveLeftoverTemporaryFiles(target_);
  const auto [folder, name] = FolderAndName(target_);
  const std::string prefix = folder + TemporaryPrefix(name) + std::to_string(::getpid()) + "-";
  error_ = EEXIST;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    path_ = prefix + std::to_string(NameCounter++) + ".tmp";
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
      continue;
    }
    if (fd < 0) {
      error_ = errno;
      break;
    }
    if (!LockWhileNamed(fd)) {
      ::close(fd);
      continue;
    }
    file_ = ::fdopen(fd, "wb");
    if (file_ != nullptr) {
      error_ = 0;
      return;
    }
    error_ = errno;
    ::unlink(path_.c_str());
    ::close(fd);
    break;
  }
  errno = error_;
}

TemporaryFile::~TemporaryFile() { Discard(); }

bool TemporaryFile::Write(const void* bytes, std::size_t size) {
  return file_ != nullptr && std::fwrite(bytes, 1, size, file_) == size;
}

bool TemporaryFile::Commit() {
  return CommitBy([](const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
  });
}

bool TemporaryFile::Sync() {
  if (file_ == nullptr) {
    errno = error_ != 0 ? error_ : EBADF;
    return false;
  }
  if (std::fflush(file_) != 0 || std::ferror(file_) != 0 || ::fsync(::fileno(file_)) != 0) {
    return Fail();
  }
  syncedAt_ = ::ftello(file_);
  return true;
}

// A write after the sync moves the stream's position, buffered or not.
bool TemporaryFile::IsSynced() const {
  return file_ != nullptr && syncedAt_ >= 0 && ::ftello(file_) == syncedAt_;
}

bool TemporaryFile::CommitBy(const RenameCall& rename) {
  if (!IsSynced() && !Sync()) {
    return false;
  }
  // The lock is held until the file has its new name: until then a cleaner leaves it.
  if (!rename(path_, target_)) {
    return Fail();
  }
  std::fclose(file_);  // written out and synced: nothing is left for the close to fail on
  file_ = nullptr;
  error_ = 0;
  return true;
}

void TemporaryFile::Discard() {
  if (file_ == nullptr) {
    return;
  }
  const int saved = errno;
  ::unlink(path_.c_str());  // while the lock is held, so no cleaner meets a file half gone
  std::fclose(file_);
  file_ = nullptr;
  errno = saved;
}

void TemporaryFile::Leave() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

bool TemporaryFile::Fail() {
  error_ = errno != 0 ? errno : EIO;
  Discard();
  errno = error_;
  return false;
}
