// Two velkor programs on loopback, as two players start them on one demo tree: the automated
// run presses multiplayer in the main menu, the lobby starts the network level in both, they
// play it turn by turn through the token holder, each leaves it when its match time is up,
// meets the other in the lobby again for the second match, and its main menu shows the first
// match's result before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/shell/core/program_clock.h"
#include "tests/support/child_process.h"
#include "tests/support/demo_tree.h"
#include "tests/support/fake_peer.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMatches = 2;
constexpr int kMatchSeconds = 6;
// Two lobbies, two level loads and two matches take well under a minute; this guards only
// against a hang, on a machine that builds and tests many things at once.
constexpr uint64_t kRunGuardMs = 300000;

// One velkor in a folder of its own (its HOME, its log.txt and network log), its console
// read as it comes so that it never waits on a full pipe.
class Player {
 public:
  Player(const fs::path& tree, const std::vector<std::string>& role) {
    std::vector<std::string> args{"--config_file_path",
                                  (tree / "config.json").string(),
                                  "--network",
                                  "--network_debug",
                                  "--auto_test",
                                  "--auto_test_players",
                                  "2",
                                  "--auto_test_mp_level",
                                  "1",
                                  "--auto_test_matches",
                                  std::to_string(kMatches),
                                  "--auto_test_match_seconds",
                                  std::to_string(kMatchSeconds)};
    args.insert(args.end(), role.begin(), role.end());
    ScopedEnv home("HOME", home_.str().c_str());
    velkor_ = std::make_unique<ChildProcess>(VELKOR_PROGRAM_PATH, args, home_.str(),
                                             ChildProcess::Stderr::IntoOutput);
  }

  bool started() const { return velkor_->started(); }
  const std::string& console() const { return console_; }
  std::optional<int> status() const { return status_; }

  // Reads what the console has; notes the exit status once the program has ended.
  void Poll() {
    while (std::optional<std::string> line = velkor_->ReadLine(10)) {
      console_ += *line + "\n";
    }
    if (!status_) {
      status_ = velkor_->Wait(0);
    }
  }

  // The network log: every line after its time stamp, a line that went on past a line end
  // (a result's further players) joined to the one before it.
  std::vector<std::string> NetworkLogLines() const {
    std::vector<std::string> lines;
    for (const fs::directory_entry& entry : fs::directory_iterator(home_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("net_messages_log1_", 0) != 0) {
        continue;
      }
      std::ifstream file(entry.path());
      for (std::string line; std::getline(file, line);) {
        const std::size_t bar = line.find('|');
        if (bar != std::string::npos && bar > 0 &&
            std::all_of(line.begin(), line.begin() + static_cast<long>(bar),
                        [](unsigned char c) { return std::isdigit(c) != 0; })) {
          lines.push_back(line.substr(bar + 1));
        } else if (!lines.empty()) {
          lines.back() += "\n" + line;
        }
      }
    }
    return lines;
  }

 private:
  TempDir home_;
  std::unique_ptr<ChildProcess> velkor_;
  std::string console_;
  std::optional<int> status_;
};

// What one program's network log tells of its matches.
struct MatchRecord {
  std::map<uint32_t, std::string> digests;  // turn -> "level L state D"
  std::vector<std::string> levels;
  std::string result;     // the text of "MATCHEND: result"
  std::string menuShows;  // the text of "MENU: showing result" before this match
};

std::string After(const std::string& line, const std::string& prefix) {
  return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : std::string();
}

std::vector<MatchRecord> MatchesOf(const std::vector<std::string>& lines) {
  std::vector<MatchRecord> matches;
  for (const std::string& line : lines) {
    if (line.rfind("MATCHEND: entering MenusAndIntros for match ", 0) == 0) {
      matches.emplace_back();
    } else if (matches.empty()) {
      continue;
    } else if (const std::string menu = After(line, "MENU: showing result "); !menu.empty()) {
      matches.back().menuShows = menu;
    } else if (const std::string result = After(line, "MATCHEND: result "); !result.empty()) {
      matches.back().result = result;
    } else if (const std::string digest = After(line, "DIGEST: level "); !digest.empty()) {
      std::istringstream in(digest);
      std::string level, word, state, value;
      uint32_t turn = 0;
      in >> level >> word >> turn >> state >> value;
      matches.back().digests[turn] = "level " + level + " state " + value;
      if (std::find(matches.back().levels.begin(), matches.back().levels.end(), level) ==
          matches.back().levels.end()) {
        matches.back().levels.push_back(level);
      }
    }
  }
  return matches;
}

TEST(VelkorNetworkMatch, TwoProgramsPlayTheSameTurnsAndTheNextMenuShowsTheResult) {
  TempDir tree;
  ASSERT_EQ(WriteDemoTree(tree.path()).result, DemoWriteResult::Written);
  const int32_t port = FreeTcpPort();
  ASSERT_GT(port, 0);
  Player host(tree.path(), {"server", std::to_string(port)});
  ASSERT_TRUE(host.started());
  Player joiner(tree.path(), {"client", "127.0.0.2", std::to_string(port), "0"});
  ASSERT_TRUE(joiner.started());
  const uint64_t end = ProgramMillis() + kRunGuardMs;
  while ((!host.status() || !joiner.status()) && ProgramMillis() < end) {
    host.Poll();
    joiner.Poll();
  }
  // A program still running here is ended by its ChildProcess.
  ASSERT_EQ(host.status(), 0) << host.console();
  ASSERT_EQ(joiner.status(), 0) << joiner.console();

  const std::vector<MatchRecord> hostMatches = MatchesOf(host.NetworkLogLines());
  const std::vector<MatchRecord> joinerMatches = MatchesOf(joiner.NetworkLogLines());
  ASSERT_EQ(hostMatches.size(), static_cast<std::size_t>(kMatches));
  ASSERT_EQ(joinerMatches.size(), static_cast<std::size_t>(kMatches));
  for (int m = 0; m < kMatches; ++m) {
    SCOPED_TRACE(testing::Message() << "match " << m);
    const MatchRecord& h = hostMatches[static_cast<std::size_t>(m)];
    const MatchRecord& j = joinerMatches[static_cast<std::size_t>(m)];
    EXPECT_EQ(h.levels, std::vector<std::string>{"50"}) << "the lobby's first network level";
    EXPECT_EQ(j.levels, h.levels);
    // Each program leaves on its own clock, so one may play a few turns more alone; every
    // turn both logged shows the same state.
    int shared = 0;
    for (const auto& [turn, state] : h.digests) {
      const auto other = j.digests.find(turn);
      if (other != j.digests.end()) {
        ++shared;
        EXPECT_EQ(other->second, state) << "turn " << turn;
      }
    }
    EXPECT_GE(shared, 2) << "turns 0 and 16 at least";
    EXPECT_NE(h.result.find("Player 1 (killed 0)\nPlayer 2 (killed 0)"), std::string::npos)
        << h.result;
    EXPECT_EQ(j.result, h.result);
  }
  // The second match's main menu shows what the first one ended with.
  EXPECT_TRUE(hostMatches[0].menuShows.empty());
  EXPECT_EQ(hostMatches[1].menuShows, hostMatches[0].result);
  EXPECT_EQ(joinerMatches[1].menuShows, joinerMatches[0].result);
}

}  // namespace
