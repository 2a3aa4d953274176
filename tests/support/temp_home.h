#pragma once
// A temporary folder tree that stands in for the user's home and the executable's folder,
// so tests of config discovery never depend on the runner's own HOME or files.
#include <filesystem>
#include <optional>
#include <string>

class TempHome {
 public:
  // Creates <tmp>/velkor-test-XXXXXX with the empty folders home/ and exe/, and points HOME
  // at home/.
  TempHome();
  // Restores HOME as it was (set or unset) and removes the tree.
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path Home() const { return root_ / "home"; }
  std::filesystem::path ExeDir() const { return root_ / "exe"; }
  // Where discovery looks: <home>/velkor/config.json and <exe>/config.json.
  std::filesystem::path HomeConfig() const { return Home() / "velkor" / "config.json"; }
  std::filesystem::path ExeConfig() const { return ExeDir() / "config.json"; }

  void SetHome(const std::string& value);
  void UnsetHome();

  // Writes `text` to `file` byte for byte, creating its folders.
  static void WriteFile(const std::filesystem::path& file, const std::string& text);
  // The file's bytes; "" when it cannot be read.
  static std::string ReadFile(const std::filesystem::path& file);

 private:
  std::filesystem::path root_;
  std::optional<std::string> previousHome_;
};
