#pragma once
// A unique temporary folder per test, removed afterwards, and small file helpers.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // Writes `bytes` to `relative` (parents created); returns the full path.
  std::string Write(const std::string& relative, const std::string& bytes) const;
  std::string Write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
  std::string MakeDir(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

std::string ReadFileBytes(const std::filesystem::path& path);
// The names of the files in `folder` that end in `suffix` (none when it cannot be read).
std::vector<std::string> FileNamesEndingIn(const std::filesystem::path& folder,
                                           const std::string& suffix);
// The lines of `text` without their newlines.
std::vector<std::string> SplitLines(const std::string& text);

// Sets an environment variable for a scope and restores the old value afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);  // value null: unset
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// Changes the working folder for a scope.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::filesystem::path& dir);
  ~ScopedCwd();

 private:
  std::filesystem::path old_;
};
