/*
 * Test helpers for files and the environment. TempDir owns a fresh folder under the system temp
 * path. ScopedEnv and ScopedCwd restore process-wide state when their scope ends, and free
 * functions read and list files.
 */
#include "tests/support/temp_dir.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  const fs::path base = fs::temp_directory_path();
  // create_directory returns false for a folder that exists, so a name already taken, for example
  // one left by another process with the same pid, is skipped by counting on.
  for (;;) {
    path_ = base / ("velkor-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    if (fs::create_directory(path_)) {
      break;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& relative, const std::string& bytes) const {
  const fs::path full = path_ / relative;
  fs::create_directories(full.parent_path());
  // trunc replaces any earlier file of the same name.
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return full.string();
}

std::string TempDir::Write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
  return Write(relative, std::string(bytes.begin(), bytes.end()));
}

std::string TempDir::MakeDir(const std::string& relative) const {
  fs::create_directories(path_ / relative);
  return (path_ / relative).string();
}

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    had_ = true;
    // The value is copied because the pointer from getenv may not survive the setenv below.
    old_ = old;
  }
  if (value) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (had_) {
    ::setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedCwd::ScopedCwd(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
ScopedCwd::~ScopedCwd() { fs::current_path(old_); }

std::vector<std::string> FileNamesEndingIn(const std::filesystem::path& folder,
                                           const std::string& suffix) {
  std::vector<std::string> names;
  std::error_code error;
  // A read error ends the loop and returns the names found so far, in directory order. An empty
  // suffix matches every file.
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      names.push_back(name);
    }
  }
  return names;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final newline adds no empty line, and a carriage return stays in the line.
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}
