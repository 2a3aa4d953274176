#pragma once
// A program's install folder for tests that run it as a user does: a temporary folder
// holding copies of the program, its logo and a stand-in game program, which the program
// finds beside itself.
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

class InstallFolder {
 public:
  InstallFolder() = default;

  const std::filesystem::path& Path() const { return dir_.path(); }
  std::string Str() const { return dir_.str(); }
  std::filesystem::path File(const std::string& name) const { return dir_.path() / name; }

  // Copies an executable into the folder under `name`, keeping it executable.
  std::string CopyProgram(const std::filesystem::path& program, const std::string& name) const;
  // Writes a file (a logo, say) into the folder.
  std::string Write(const std::string& name, const std::string& bytes) const;
  // Makes the file `name` in the folder not executable (or removes it when `remove`).
  void Disable(const std::string& name, bool remove) const;

 private:
  TempDir dir_;
};
