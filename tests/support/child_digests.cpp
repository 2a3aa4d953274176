/*
 * Runs one digest script in two processes. DigestsFromChild reruns this test binary, filtered to a
 * single test, with an environment variable naming an output file. Inside that child,
 * WriteDigestsIfChild sees the variable, writes one digest per line and returns true.
 */
#include "tests/support/child_digests.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

bool WriteDigestsIfChild(const char* variable, const DigestScript& script) {
  const char* out = std::getenv(variable);
  if (out == nullptr) {
    return false;
  }
  std::ofstream file(out);
  for (uint64_t digest : script()) {
    file << digest << "\n";
  }
  return true;
}

std::vector<uint64_t> DigestsFromChild(const char* variable, const std::string& gtestFilter) {
  TempDir work;
  const fs::path out = work.path() / "digests.txt";
  ScopedEnv digestFile(variable, out.c_str());
  ChildProcess child(fs::read_symlink("/proc/self/exe").string(), {"--gtest_filter=" + gtestFilter},
                     work.str(), ChildProcess::Stderr::IntoOutput);
  // Drains the child's output so the child cannot block on a full pipe; each read waits up to 120
  // seconds.
  while (child.ReadLine(120000)) {
  }
  // A non-zero exit, or a child still running after the wait, gives an empty result instead of a
  // partially written file.
  if (child.Wait(120000) != std::optional<int>(0)) {
    return {};
  }
  std::ifstream file(out);
  std::vector<uint64_t> digests;
  for (uint64_t digest; file >> digest;) {
    digests.push_back(digest);
  }
  return digests;
}
