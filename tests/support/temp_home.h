#pragma once
// A temporary folder tree that stands in for the user's home and the executable's folder,
// so tests of config discovery never depend on the runner's own HOME or files.
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

class TempHome {
 public:
  // Relative to Root(): the two places where config.json is looked for.
  static constexpr const char* kHomeConfig = "home/velkor/config.json";
  static constexpr const char* kExeConfig = "exe/config.json";

  // A fresh TempDir with the empty folders home/ and exe/; HOME points at home/ until the
  // TempHome ends, when HOME is restored as it was (set or unset).
  TempHome();

  const TempDir& Dir() const { return dir_; }
  const std::filesystem::path& Root() const { return dir_.path(); }
  std::filesystem::path Home() const { return Root() / "home"; }
  std::filesystem::path ExeDir() const { return Root() / "exe"; }
  std::filesystem::path HomeConfig() const { return Root() / kHomeConfig; }
  std::filesystem::path ExeConfig() const { return Root() / kExeConfig; }

  void SetHome(const std::string& value);
  void UnsetHome();

 private:
  TempDir dir_;
  ScopedEnv home_;
};
