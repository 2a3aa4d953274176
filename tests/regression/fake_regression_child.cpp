// A stand-in for a child copy of velkor-regression-test: for "--level N" it follows the script
// levelN.txt in $FAKE_CHILD_SCRIPTS, one command a line:
//   say TEXT | progress N | sleep MS | long COUNT (a line of COUNT x) | segv | exit CODE |
//   tmpfile (a file in $TMPDIR) | await FILE (holds the child until the test makes FILE)
// Without a script it says "- OK" and exits 0. Every run appends its arguments to
// $FAKE_CHILD_LOG when that is set.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

void LogArguments(int argc, char** argv) {
  const char* log = std::getenv("FAKE_CHILD_LOG");
  if (log == nullptr) {
    return;
  }
  std::string line;
  for (int i = 1; i < argc; ++i) {
    line += std::string(i > 1 ? " " : "") + argv[i];
  }
  line += "\n";
  const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT, 0600);
  if (fd >= 0) {
    (void)!write(fd, line.data(), line.size());
    close(fd);
  }
}

std::string ScriptPath(int argc, char** argv) {
  const char* folder = std::getenv("FAKE_CHILD_SCRIPTS");
  for (int i = 1; i + 1 < argc; ++i) {
    if (folder != nullptr && std::string(argv[i]) == "--level") {
      return std::string(folder) + "/level" + argv[i + 1] + ".txt";
    }
  }
  return "";
}

// Waits for the file the test makes on the event it holds the child for. Two minutes without
// it end the child as failed, so that a run whose event never comes still ends.
void AwaitFile(const std::string& path) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > giveUp) {
      std::cout << path << " never came\n" << std::flush;
      std::exit(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int RunCommand(const std::string& command, const std::string& rest) {
  if (command == "say") {
    std::cout << rest << "\n" << std::flush;
  } else if (command == "progress") {
    std::cout << "@PROGRESS " << rest << "\n" << std::flush;
  } else if (command == "sleep") {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(rest.c_str())));
  } else if (command == "long") {
    std::cout << std::string(std::atoi(rest.c_str()), 'x') << "\n" << std::flush;
  } else if (command == "segv") {
    signal(SIGSEGV, SIG_DFL);
    raise(SIGSEGV);
  } else if (command == "tmpfile") {
    const char* tmp = std::getenv("TMPDIR");
    std::ofstream(std::string(tmp ? tmp : "/tmp") + "/left-behind") << "data";
  } else if (command == "await") {
    AwaitFile(rest);
  } else if (command == "exit") {
    std::exit(std::atoi(rest.c_str()));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  LogArguments(argc, argv);
  std::ifstream script(ScriptPath(argc, argv));
  if (!script) {
    std::cout << "- OK\n";
    return 0;
  }
  for (std::string line; std::getline(script, line);) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string rest;
    std::getline(words >> std::ws, rest);
    RunCommand(command, rest);
  }
  return 0;
}
