// Saving config.json. The document is serialised before the disk is touched and the text
// reaches the target only by a rename, so a failed save (unwritable folder, full disk,
// a string that is not UTF-8, a link that leads nowhere) leaves the previous file exactly
// as it was. A file the settings could not be read from is copied aside before it goes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "base/temporary_file.h"
#include "settings/config.h"

namespace {

// The new file takes the mode of `modeSource` when that exists.
bool TakeModeOf(int fd, const std::string& modeSource) {
  struct stat existing {};
  if (::stat(modeSource.c_str(), &existing) != 0) {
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

// Puts `text` at `target` through a temporary file of the process's own
// (base/temporary_file.h), made with mode 0666 so the umask applies as it would to a fresh
// file, and given the mode of `modeSource`.
bool ReplaceFile(const std::string& target, std::string_view text, const std::string& modeSource,
                 std::string& error) {
  TemporaryFile temporary(target);
  if (!temporary.IsOpen()) {
    error = Reason("cannot create a temporary file beside " + target, temporary.Error());
    return false;
  }
  if (!TakeModeOf(::fileno(temporary.File()), modeSource) ||
      !temporary.Write(text.data(), text.size())) {
    error = Reason("cannot write " + temporary.Path(), errno);
    return false;
  }
  if (!temporary.Commit()) {
    error = Reason("cannot write " + temporary.Path() + " or put it in place of " + target,
                   temporary.Error());
    return false;
  }
  return true;
}

// The bytes of the regular file at `path`. False with `error` set when it cannot be read;
// false with `error` 0 when there is no regular file there (nothing to keep: a missing file
// is created, and a folder or other entry makes the save itself fail).
bool ReadRegularFile(const std::string& path, std::string& bytes, int& error) {
  error = 0;
  // Non-blocking, so that a FIFO in the file's place is not waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = errno == ENOENT ? 0 : errno;
    return false;
  }
  struct stat entry {};
  bool ok = ::fstat(fd, &entry) == 0 && S_ISREG(entry.st_mode);
  char buffer[65536];
  while (ok) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      ok = got == 0;
      error = got < 0 ? errno : 0;
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return ok;
}

std::string BackupBeside(const std::string& file) { return file + ".bak"; }

// The only kind of document settings are read from and written into.
bool HoldsSettingsDocument(const std::string& text) {
  return Config::Json::parse(text, nullptr, /*allow_exceptions=*/false).is_object();
}

// mend: a file that holds no settings document (one slip while editing it by hand, say) is
// copied aside before the save replaces it with a document holding only what was set since;
// every setting it held would otherwise be gone without a word.
bool KeepUnreadableFile(const std::string& target, std::string& note, std::string& error) {
  std::string old;
  int readError = 0;
  if (!ReadRegularFile(target, old, readError)) {
    if (readError == 0) {
      return true;
    }
    error = Reason("cannot read " + target + " to check it before replacing it", readError);
    return false;
  }
  if (HoldsSettingsDocument(old)) {
    return true;
  }
  const std::string backup = BackupBeside(target);
  if (!ReplaceFile(backup, old, target, error)) {
    return false;
  }
  note = target + " held no settings that could be read; it was kept as " + backup;
  std::cout << note << '\n';
  return true;
}

}  // namespace

std::string Config::Serialise() const { return doc.dump(1, '\t'); }

bool Config::Save(std::string path) {
  saveError.clear();
  saveNote.clear();
  const std::string text = Serialise();  // a 316 leaves before anything is written
  std::string target;
  return ResolveTarget(path, target, saveError) &&
         KeepUnreadableFile(target, saveNote, saveError) &&
         ReplaceFile(target, text, target, saveError);
}

std::string Config::BackupPath(const std::string& path) {
  std::string target;
  std::string ignored;  // a link that leads nowhere is refused by Save anyway
  return BackupBeside(ResolveTarget(path, target, ignored) ? target : path);
}
