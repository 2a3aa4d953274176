#pragma once
// An exclusive lock between processes on a folder, for a change of several of its files that
// the others must find whole (a save slot's three files): taken at construction (waiting for
// another holder), held until destruction, dropped by the kernel when the process ends. It is
// a lock on the folder itself, so it leaves no file behind. A folder that cannot be opened, or
// a file system that locks no folder, gives no lock, and the change goes on unordered; on a
// network file system a folder's lock orders the processes of one machine.
#include <string>

class FolderLock {
 public:
  explicit FolderLock(const std::string& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};
