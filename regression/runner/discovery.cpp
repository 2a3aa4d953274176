// The recorded tests of the regressions folder and the paths the program builds.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <tuple>

#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/logging.h"
#include "regression/harness.h"
#include "regression/runner/runner.h"
#include "regression/sequence/sequence_files.h"

namespace fs = std::filesystem;

namespace {

// The main sequence's file stem inside a test folder; CountSequenceFrames appends ".bin", then
// ".binz", to it.
constexpr char kMainSequence[] = "/sequence-002285FF-00356038";

// PackedDataPath's remembered answer: `decided` turns true on the first call, and `path` stays
// empty when the packed archive is not chosen.
struct PackedDataChoice {
  bool decided = false;
  std::string path;
};

// A function-local static, so it exists before any caller uses it; empty means no override, and
// SetRegressionsFolder fills it.
std::string& RegressionsFolderOverride() {
  static std::string folder;
  return folder;
}

// ResetPackedDataPath sets this back to its defaults, so the next PackedDataPath call decides
// again.
PackedDataChoice& PackedChoice() {
  static PackedDataChoice choice;
  return choice;
}

// The folder's entries sorted by name, so "the last one listed" is the same everywhere.
std::vector<fs::directory_entry> SortedEntries(const fs::path& folder) {
  std::vector<fs::directory_entry> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    entries.push_back(entry);
  }
  // Only file names are compared, and names within one folder differ, so the order never depends
  // on the listing's order.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  return entries;
}

// Reads "key=value" lines over the defaults of an after-load test.
void ReadRegtestFile(const fs::path& file, RegressionTest& test) {
  std::ifstream in(file);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();  // written on Windows
    }
    // A line without '=' uses the whole line as both key and value, so a bare "record" line sets
    // playFile to "record" and other bare lines are ignored.
    const size_t equals = line.find('=');
    const std::string key = equals == std::string::npos ? line : line.substr(0, equals);
    const std::string value = equals == std::string::npos ? line : line.substr(equals + 1);
    // The numeric keys point at their int field; any other key gets nullptr and falls through to
    // the string keys below. A key that appears twice keeps its last value.
    int* field = key == "level"   ? &test.level
                 : key == "type"  ? &test.type
                 : key == "save"  ? &test.saveIndex
                 : key == "steps" ? &test.steps
                                  : nullptr;
    if (field != nullptr) {
      try {
        *field = std::stoi(value);
      } catch (const std::logic_error&) {
        // mend: a value std::stoi refuses ended the whole program; now only this test fails.
        test.invalid = file.string() + " line " + std::to_string(number) + ": " + line;
      }
    } else if (key == "record") {
      // For example, "record=play.txt" sets playFile to "play.txt"; intervalsave is true only for
      // the exact value "1".
      test.playFile = value;
    } else if (key == "intervalsave") {
      test.intervalSave = value == "1";
    }
  }
}

int StepsOf(const fs::path& folder) {
  // The level folder's frame count becomes the test's steps.
  const int64_t frames = CountSequenceFrames(folder.string());
  // mend: a count beyond int turned negative and the test passed at its first checkpoint.
  return frames > INT_MAX ? 0 : int(frames);
}

// The sort key of one discovered test: kind 0 for level folders, 1 for after-load tests, 2 for
// recording levels; number is the folder's own number.
struct Found {
  int kind;
  int number;
  RegressionTest test;
};

}  // namespace

int ParseNumberedName(const std::string& name, const std::string& prefix) {
  // Gives the number after `prefix` only when the rest of the name is all digits: "level007" with
  // "level" gives 7, while "level" or "level7a" gives -1, and "level000" gives 0, which the
  // callers skip.
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
    return -1;
  }
  const std::string digits = name.substr(prefix.size());
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return -1;
  }
  try {
    return std::stoi(digits);
  } catch (const std::out_of_range&) {
    Log().warn("{}: number too large, not a test", name);
    return -1;
  }
}

int64_t CountSequenceFrames(const std::string& folder) {
  const std::string base = folder + kMainSequence;
  std::error_code error;
  // The error_code overload lets a missing ".bin" fall through to the packed file instead of
  // throwing; any partial trailing frame is dropped by the division.
  const uintmax_t rawSize = fs::file_size(base + ".bin", error);
  if (!error) {
    return int64_t(rawSize / kStateFrameBytes);
  }
  const std::string packed = base + ".binz";
  // When the probe reports 4, the count is read as a little-endian 32-bit value at byte offset 12;
  // otherwise the whole records of the packed file are counted.
  if (seqz::ProbeSequenceFormat(packed) == 4) {
    std::ifstream in(packed, std::ios::binary);
    uint8_t count[4] = {};
    in.seekg(12);
    in.read(reinterpret_cast<char*>(count), 4);
    return int64_t(uint32_t(count[0]) | uint32_t(count[1]) << 8 | uint32_t(count[2]) << 16 |
                   uint32_t(count[3]) << 24);
  }
  return int64_t(seqz::CountWholeZ1Records(packed));
}

std::string RegressionsFolder() {
  // Order of choice: the test override, then the folder beside the program, then the source tree's
  // folder, which is not checked for existence.
  if (!RegressionsFolderOverride().empty()) {
    return RegressionsFolderOverride();
  }
  const std::string beside = GetExeDirectory() + "/memimages/regressions";
  if (fs::exists(beside)) {
    return beside;
  }
  return std::string(VELKOR_REGRESSION_SOURCE_DIR) + "/memimages/regressions";
}

std::string PackedDataPath() {
  PackedDataChoice& choice = PackedChoice();
  if (!choice.decided) {
    choice.decided = true;
    // Decided once per process: a later change to PackedDataRequested has no effect until
    // ResetPackedDataPath.
    if (PackedDataRequested || FindDataFile("CD_Files").empty()) {
      const std::string beside = GetExeDirectory() + "/data/data.binz";
      choice.path = fs::exists(beside)
                        ? beside
                        : std::string(VELKOR_REGRESSION_SOURCE_DIR) + "/data/data.binz";
    }
  }
  return choice.path;
}

std::string NumberedName(const std::string& prefix, int n) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", n);
  return prefix + digits;
}

std::vector<RegressionTest> DiscoverRegressionTests(int levelFilter, int afterloadFilter,
                                                    int recordFilter) {
  const fs::path folder = RegressionsFolder();
  if (!fs::is_directory(folder)) {
    throw std::runtime_error("Regressions folder " + folder.string() + " not found");
  }
  // True only when no filter was given, since each unset filter is negative.
  const bool all = levelFilter < 0 && afterloadFilter < 0 && recordFilter < 0;
  std::vector<Found> found;
  for (const fs::directory_entry& entry : SortedEntries(folder)) {
    const std::string name = entry.path().filename().string();
    // Each name is tried as a level, then an after-load test, then a recording folder; the first
    // matching prefix wins.
    if (int n = ParseNumberedName(name, "level"); n > 0) {
      if (all || (recordFilter < 0 && levelFilter == n)) {
        RegressionTest test;
        test.name = name;
        test.level = n;
        test.steps = StepsOf(entry.path());
        found.push_back({0, n, test});
      }
    } else if (int n = ParseNumberedName(name, "afterloadtest"); n >= 1) {
      if (all || n == afterloadFilter) {
        RegressionTest test;
        test.name = name;
        test.afterloadNumber = n;
        ReadRegtestFile(entry.path() / "regtest.txt", test);
        found.push_back({1, n, test});
      }
    } else if (int n = ParseNumberedName(name, "record"); n > 0) {
      if (!all && n != recordFilter) {
        continue;
      }
      const std::vector<fs::directory_entry> inside = SortedEntries(entry.path());
      std::string playFile;
      // The play file is the last regular file by sorted name, or empty when the folder has none.
      for (const fs::directory_entry& sub : inside) {
        if (sub.is_regular_file()) {
          playFile = sub.path().filename().string();
        }
      }
      // Each numbered level subfolder becomes a separate test that shares the recording's play
      // file and name.
      for (const fs::directory_entry& sub : inside) {
        const int m = ParseNumberedName(sub.path().filename().string(), "level");
        if (m > 0 && (levelFilter < 1 || recordFilter < 1 || levelFilter == m)) {
          RegressionTest test;
          test.name = name;
          test.level = m;
          test.type = 2;
          test.playFile = playFile;
          test.steps = StepsOf(sub.path());
          test.recordFolder = name;
          found.push_back({2, n, test});
        }
      }
    }
  }
  // The stable sort keeps the name order among equal keys; for example, all level tests come
  // first, then after-load tests, then each recording's levels by level number.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return std::tie(a.kind, a.number, a.test.level) < std::tie(b.kind, b.number, b.test.level);
  });
  std::vector<RegressionTest> tests;
  for (Found& f : found) {
    tests.push_back(std::move(f.test));
  }
  return tests;
}

void regression_runner_testing::ResetPackedDataPath() { PackedChoice() = {}; }

void regression_runner_testing::SetRegressionsFolder(const std::string& folder) {
  RegressionsFolderOverride() = folder;
}
