// Saving config.json. The document is serialised before the disk is touched and the text
// reaches the target only by a rename, so a failed save (unwritable folder, full disk,
// a string that is not UTF-8, a link that leads nowhere) leaves the previous file exactly
// as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "settings/config.h"

namespace {

// A temporary file beside the target, created exclusively with mode 0666 so the umask
// applies as it would to a fresh file. Returns -1 when the folder does not take it.
int CreateTemporaryBeside(const std::string& target, std::string& temporaryPath) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path targetPath(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = "." + targetPath.filename().string() + ".tmp-" +
                             std::to_string(::getpid()) + "-" + std::to_string(counter++);
    temporaryPath = (targetPath.parent_path() / name).string();
    const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  return -1;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The replacement keeps the mode of the file it replaces.
bool TakeModeOfExisting(int fd, const std::string& target) {
  struct stat existing {};
  if (::stat(target.c_str(), &existing) != 0) {
    return errno == ENOENT;
  }
  return ::fchmod(fd, existing.st_mode & 07777) == 0;
}

std::string Reason(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// The file a save replaces: `path` itself, or the file a symbolic link at `path` leads to,
// so the rename swaps the text of the real file and the link stays a link. A link that
// leads to no file (dangling, or a loop) is refused rather than replaced by a plain file.
bool ResolveTarget(const std::string& path, std::string& target, std::string& error) {
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) {
    target = path;  // a missing file is created; other faults show when the save writes
    return true;
  }
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  if (resolved == nullptr) {
    // mend: a dangling or looping link is refused, not written through: a link that leads
    // nowhere is more likely a moved or broken setup than a place meant for a new file.
    error = Reason(path + " is a symbolic link that leads to no file", errno);
    return false;
  }
  target = resolved.get();
  return true;
}

bool ReplaceFile(const std::string& target, std::string_view text, std::string& error) {
  std::string temporaryPath;
  const int fd = CreateTemporaryBeside(target, temporaryPath);
  if (fd < 0) {
    error = Reason("cannot create a temporary file beside " + target, errno);
    return false;
  }
  bool ok = TakeModeOfExisting(fd, target) && WriteAll(fd, text) && ::fsync(fd) == 0;
  int failure = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (!ok) {
    error = Reason("cannot write " + temporaryPath, failure);
  } else if (::rename(temporaryPath.c_str(), target.c_str()) != 0) {
    ok = false;
    error = Reason("cannot replace " + target, errno);
  }
  if (!ok) {
    ::unlink(temporaryPath.c_str());
  }
  return ok;
}

}  // namespace

std::string Config::Serialise() const { return doc.dump(1, '\t'); }

bool Config::Save(std::string path) {
  saveError.clear();
  const std::string text = Serialise();  // a 316 leaves before anything is written
  std::string target;
  return ResolveTarget(path, target, saveError) && ReplaceFile(target, text, saveError);
}
