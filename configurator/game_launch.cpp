#include "configurator/game_launch.h"

#include <spawn.h>

#include <filesystem>
#include <system_error>

#include <wx/filename.h>

extern char** environ;

std::string ExecutableFolder() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : exe.parent_path().string();
}

std::string GameProgramPath(const std::string& folder) {
  return (std::filesystem::path(folder) / "velkor").string();
}

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  // No search path: the game is only ever the one beside the configurator.
  return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

std::string MakePathRelative(const std::string& path, const std::string& folder) {
  wxFileName name(wxString::FromUTF8(path));
  // mend: a path that is already relative is taken as relative to the folder, not to the
  // working folder (which the toolkit would use)
  if (name.IsRelative()) {
    name.MakeAbsolute(wxString::FromUTF8(folder));
  }
  name.MakeRelativeTo(wxString::FromUTF8(folder));
  return name.GetFullPath().utf8_string();
}

std::string MakePathAbsolute(const std::string& path, const std::string& folder) {
  wxFileName name(wxString::FromUTF8(path));
  if (name.IsRelative()) {
    name.MakeAbsolute(wxString::FromUTF8(folder));
  }
  return name.GetFullPath().utf8_string();
}
