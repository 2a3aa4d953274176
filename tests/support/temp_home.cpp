#include "tests/support/temp_home.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

TempHome::TempHome() {
  if (const char* home = std::getenv("HOME")) {
    previousHome_ = home;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "velkor-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  root_ = pattern;
  std::filesystem::create_directories(Home());
  std::filesystem::create_directories(ExeDir());
  SetHome(Home().string());
}

TempHome::~TempHome() {
  if (previousHome_) {
    ::setenv("HOME", previousHome_->c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
  std::error_code ignored;
  std::filesystem::permissions(root_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(root_, ignored);
}

void TempHome::SetHome(const std::string& value) { ::setenv("HOME", value.c_str(), 1); }

void TempHome::UnsetHome() { ::unsetenv("HOME"); }

void TempHome::WriteFile(const std::filesystem::path& file, const std::string& text) {
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path());
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + file.string());
  }
}

std::string TempHome::ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
