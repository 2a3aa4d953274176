/*
 * Manages a temporary install folder: it copies programs in, writes files, and can later disable
 * one so a test can see how the program copes.
 */
#include "tests/support/install_folder.h"

namespace fs = std::filesystem;

std::string InstallFolder::CopyProgram(const fs::path& program, const std::string& name) const {
  const fs::path target = dir_.path() / name;
  fs::copy_file(program, target, fs::copy_options::overwrite_existing);
  // Mode 0755: anyone may run or read the copy, and only the owner may write it.
  fs::permissions(target, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  return target.string();
}

std::string InstallFolder::Write(const std::string& name, const std::string& bytes) const {
  return dir_.Write(name, bytes);
}

void InstallFolder::Disable(const std::string& name, bool remove) const {
  const fs::path target = dir_.path() / name;
  if (remove) {
    fs::remove(target);
  } else {
    // Mode 0600 replaces all earlier bits, execute included.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  }
}
