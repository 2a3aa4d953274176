#pragma once
// Where the configurator finds its files and how it starts the game program: the game is
// `velkor` beside the configurator's own executable, started directly with an argument
// vector (no shell), not waited for.
#include <string>
#include <vector>

// The folder of the running executable (from /proc/self/exe), without a trailing separator;
// empty when it cannot be read.
std::string ExecutableFolder();

// `<folder>/velkor`.
std::string GameProgramPath(const std::string& folder);
// `<folder>/velkor-demo-data`: it tells whether the game finds its data, as scripts/play.sh
// asks it, and writes the generated demo installation.
std::string DemoDataProgramPath(const std::string& folder);

// Starts `program` with argv[0] = program and then `arguments`, inheriting the environment
// and the working folder, and does not wait for it. False when it could not be started
// (missing, not executable): the spawn reports a failed exec as its result.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments);

// A program run to its end: its exit code (-1 when it could not be started or did not exit
// by itself) and what it wrote to standard error.
struct ProgramRun {
  int code = -1;
  std::string errors;
};
// Runs `program` like StartProgram, its standard output discarded, and waits for it.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments);

// Folder pickers store paths relative to the configurator's folder where they can; `folder`
// is that folder (ExecutableFolder() in the program). Paths are UTF-8.
std::string MakePathRelative(const std::string& path, const std::string& folder);
// A relative path made absolute against `folder`; an absolute path comes back unchanged.
std::string MakePathAbsolute(const std::string& path, const std::string& folder);
