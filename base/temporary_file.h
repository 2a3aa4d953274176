#pragma once
// Writing a file through a temporary file of the process's own: the one way every program
// of the tree replaces a file, so that a reader finds the old file or the new one whole, two
// processes writing one file at once never share a temporary file, and the temporary files of
// processes that no longer run do not pile up.
//
// The temporary file of a target "<folder>/<name>" is "<folder>/.<name>.<pid>-<n>.tmp", <n> a
// counter of the process. It is made with exclusive creation (a name that is taken, by
// another machine's process of the same pid say, is passed over for the next) and locked
// (flock) for as long as it is open: its lock tells a live writer's file from the leftover of
// a process that ended without removing it (killed, or on a machine that went down), whose
// lock the kernel dropped. Each new temporary file of a target first removes the target's
// leftovers, so the next writer of a file cleans up after the dead ones; nothing but names of
// that exact pattern for that target, regular files whose lock nobody holds, is removed.
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

class TemporaryFile {
 public:
  // Removes the leftovers of `target`'s temporary files, then makes, opens and locks a new
  // one. When that fails, IsOpen() is false and Error() (and errno) says why.
  explicit TemporaryFile(std::string target);
  // Removes the file unless it was committed.
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  // The stream to write the new content into (binary, buffered); null when not open.
  FILE* File() const { return file_; }
  // The temporary file's path (the last one tried when none could be made).
  const std::string& Path() const { return path_; }
  const std::string& Target() const { return target_; }
  // The errno of the last failure, 0 when none.
  int Error() const { return error_; }

  // Writes `size` bytes into the stream; false when the file is not open or took less.
  bool Write(const void* bytes, std::size_t size);

  // Writes the stream's buffer out and syncs the file to the disk, leaving it under its
  // temporary name: every step of a commit that can fail but the rename, for a change of
  // several files that must know all of them are on the disk before it touches any target.
  // False on any failure (Error() and errno say why), the temporary file then removed.
  bool Sync();
  // Syncs the file unless it was synced with nothing written since, renames it over the
  // target and closes it. False on any failure (Error() and errno say why), the temporary
  // file then removed and the target as it was.
  bool Commit();
  // Commit, with `rename` in place of the system's rename (false, errno set, on failure).
  using RenameCall = std::function<bool(const std::string& from, const std::string& to)>;
  bool CommitBy(const RenameCall& rename);
  // Removes the temporary file now; the target stays as it was.
  void Discard();
  // Closes the file and leaves it under its temporary name, unlocked, as the file of a writer
  // that ended: the next writer of the target removes it.
  void Leave();

 private:
  bool Fail();
  bool IsSynced() const;

  std::string target_;
  std::string path_;
  FILE* file_ = nullptr;
  int error_ = 0;
  // The stream's position at the last Sync(), -1 before one.
  long long syncedAt_ = -1;
};

// Removes the temporary files of `target` that no live process holds: for a start that
// installs a file only when it is missing, so the leftovers of a copy killed before go even
// when no copy is made.
void RemoveLeftoverTemporaryFiles(const std::string& target);
