// Two velkor programs on loopback, as two players start them on one demo tree: the automated
// run presses multiplayer in the main menu, the lobby starts the network level in both, they
// play it turn by turn through the token holder, each leaves it when its match time is up,
// meets the other in the lobby again for the second match, and its main menu shows the first
// match's result before it. A slot whose player left the lobby and died before the server
// heard of it takes a newcomer. In windows of their own, the first two players see each
// other's wizard soon after the level's start.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/wire_format.h"
#include "engine/render/thing_sprite.h"
#include "engine/shell/core/program_clock.h"
#include "tests/support/child_process.h"
#include "tests/support/demo_palette.h"
#include "tests/support/demo_things.h"
#include "tests/support/demo_tree.h"
#include "tests/support/fake_peer.h"
#include "tests/support/png_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb_screen.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMatches = 2;
constexpr int kMatchSeconds = 6;
// Two lobbies, two level loads and two matches take well under a minute; this guards only
// against a hang, on a machine that builds and tests many things at once.
constexpr uint64_t kRunGuardMs = 300000;

// What the automated runs play: the players the host waits for, the matches and their length.
struct MatchPlan {
  int players = 2;
  int matches = kMatches;
  int seconds = kMatchSeconds;
};

// One velkor in a folder of its own (its HOME, its log.txt and network log), its console
// read as it comes so that it never waits on a full pipe; in a window of `screen` when one is
// given, else on SDL's dummy drivers.
class Player {
 public:
  Player(const fs::path& tree, const std::vector<std::string>& role, const MatchPlan& plan = {},
         const XvfbScreen* screen = nullptr) {
    std::vector<std::string> args{"--config_file_path",
                                  (tree / "config.json").string(),
                                  "--network",
                                  "--network_debug",
                                  "--auto_test",
                                  "--auto_test_players",
                                  std::to_string(plan.players),
                                  "--auto_test_mp_level",
                                  "1",
                                  "--auto_test_matches",
                                  std::to_string(plan.matches),
                                  "--auto_test_match_seconds",
                                  std::to_string(plan.seconds)};
    args.insert(args.end(), role.begin(), role.end());
    ScopedEnv home("HOME", home_.str().c_str());
    if (screen == nullptr) {
      velkor_ = std::make_unique<ChildProcess>(VELKOR_PROGRAM_PATH, args, home_.str(),
                                               ChildProcess::Stderr::IntoOutput);
      return;
    }
    ScopedEnv display("DISPLAY", screen->display().c_str());
    ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    ScopedEnv renderer("SDL_RENDER_DRIVER", "software");
    // SDL's X11 libraries keep allocations the leak checker cannot name at the end.
    ScopedEnv noLeakCheck("ASAN_OPTIONS", "detect_leaks=0");
    velkor_ = std::make_unique<ChildProcess>(VELKOR_PROGRAM_PATH, args, home_.str(),
                                             ChildProcess::Stderr::IntoOutput);
  }

  bool started() const { return velkor_->started(); }
  const std::string& console() const { return console_; }
  std::optional<int> status() const { return status_; }
  void Kill() { velkor_->Kill(); }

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

// The turns whose digests a match's log holds, for a failure's message.
std::string Turns(const MatchRecord& match) {
  std::string turns;
  for (const auto& [turn, state] : match.digests) {
    turns += (turns.empty() ? "" : " ") + std::to_string(turn);
  }
  return "turns {" + turns + "}";
}

TEST(VelkorNetworkMatch, TwoProgramsPlayTheSameTurnsAndTheNextMenuShowsTheResult) {
  TempDir tree;
  ASSERT_EQ(WriteDemoTree(tree.path(), DemoTreeBuiltOnce()).result, DemoWriteResult::Written);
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
    EXPECT_GE(shared, 2) << "turns 0 and 1 at least; the host logged " << Turns(h)
                         << ", the joiner " << Turns(j);
    EXPECT_NE(h.result.find("Player 1 (killed 0)\nPlayer 2 (killed 0)"), std::string::npos)
        << h.result;
    EXPECT_EQ(j.result, h.result);
  }
  // The second match's main menu shows what the first one ended with.
  EXPECT_TRUE(hostMatches[0].menuShows.empty());
  EXPECT_EQ(hostMatches[1].menuShows, hostMatches[0].result);
  EXPECT_EQ(joinerMatches[1].menuShows, joinerMatches[0].result);
}

// The control link of one program to the server, carried frame by frame through a loopback
// port of the test's own, which holds back the program's DELETE NAME and everything after it:
// the server then hears of the program's leave only when the link drops, as when the program
// dies before its deletion goes out.
class ControlRelay {
 public:
  explicit ControlRelay(int32_t serverPort)
      : listener_(ListenOnLoopback(0)), serverPort_(serverPort), thread_([this] { Run(); }) {}
  ~ControlRelay() { Stop(); }
  ControlRelay(const ControlRelay&) = delete;
  ControlRelay& operator=(const ControlRelay&) = delete;

  int32_t port() const { return BoundPort(listener_.get()); }
  bool deleteHeld() const { return held_.load(); }
  // Closes both ends: the server sees the program's link drop.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) {
      thread_.join();
    }
  }

 private:
  void Run() {
    while (!stop_ && WaitReadable(listener_.get(), 50) <= 0) {
    }
    if (stop_) {
      return;
    }
    FakePeer program(OwnedSocket(::accept(listener_.get(), nullptr, nullptr)));
    FakePeer server = FakePeer::Connect(serverPort_);
    auto unpacked = std::make_unique<UnpackedMessage>();
    // The server's link stays up after the program's end until Stop: the server is to hear of
    // the leave only then, not when the program dies.
    while (!stop_ && !server.closed()) {
      for (const std::string& message : program.TakeArrived()) {
        Unpack(message, *unpacked);
        held_ = held_ || unpacked->type == MESS_CLIENT_DELETE;
        if (!held_) {
          server.Send(message);
        }
      }
      for (const std::string& message : server.TakeArrived()) {
        if (!program.closed()) {
          program.Send(message);
        }
      }
      pollfd ends[2] = {{program.closed() ? -1 : program.fd(), POLLIN, 0},
                        {server.fd(), POLLIN, 0}};
      ::poll(ends, 2, 10);
    }
  }

  OwnedSocket listener_;
  int32_t serverPort_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> held_{false};
  std::thread thread_;
};

// Polls the programs until `done` holds; false when the time `end` came first.
bool PollUntil(uint64_t end, const std::function<bool()>& done,
               const std::vector<Player*>& players) {
  while (ProgramMillis() < end) {
    for (Player* player : players) {
      player->Poll();
    }
    if (done()) {
      return true;
    }
  }
  return false;
}

// A line of the player's network log from its line `from` on starts with `prefix`.
bool Logged(const Player& player, const std::string& prefix, std::size_t from = 0) {
  const std::vector<std::string> lines = player.NetworkLogLines();
  return std::any_of(lines.begin() + static_cast<long>(std::min(from, lines.size())), lines.end(),
                     [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}
std::size_t LogLines(const Player& player) { return player.NetworkLogLines().size(); }
// The last lines of the player's network log, for a failure's message.
std::string LogTail(const Player& player, std::size_t count = 60) {
  const std::vector<std::string> lines = player.NetworkLogLines();
  std::string tail;
  for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
    tail += lines[i] + "\n";
  }
  return tail;
}

// The id of the one window on the X server whose title the game gives its window.
std::string GameWindowOn(const XvfbScreen& screen) {
  ScopedEnv display("DISPLAY", screen.display().c_str());
  ChildProcess search("/usr/bin/xdotool", {"search", "--sync", "--name", "^Tarnmoor 2 HD"}, ".");
  const std::optional<std::string> id = search.ReadLine(20000);
  search.Wait();
  return id.value_or("");
}

// A joiner leaves the lobby by its window's close box and dies before the server hears of its
// leave, so the server drops its names only when its link drops. The host re-armed its LISTEN
// for the slot when the leave reached it; a newcomer then takes that slot, a third player
// joins, and the three play the match through to its end, their turns alike.
TEST(VelkorNetworkMatch, ASlotLeftByAJoinerThatDiedBeforeTheServerHeardTakesANewcomer) {
  XvfbScreen screen(1024, 768);
  ASSERT_TRUE(screen.ready()) << "Xvfb did not start";
  TempDir tree;
  ASSERT_EQ(WriteDemoTree(tree.path(), DemoTreeBuiltOnce()).result, DemoWriteResult::Written);
  const int32_t port = FreeTcpPort();
  ASSERT_GT(port, 0);
  // Three players: the host does not start the match while the leaver is its only guest. Two
  // matches, as the automatic test ends a match on its clock only when another follows.
  const MatchPlan plan{3, 2, kMatchSeconds};
  Player host(tree.path(), {"server", std::to_string(port)}, plan);
  ASSERT_TRUE(host.started());
  ControlRelay relay(port);
  const auto leaver = std::make_unique<Player>(
      tree.path(),
      std::vector<std::string>{"client", "127.0.0.1", std::to_string(relay.port()), "0"}, plan,
      &screen);
  ASSERT_TRUE(leaver->started());
  const uint64_t end = ProgramMillis() + kRunGuardMs;
  const auto until = [&](const std::function<bool()>& done, std::vector<Player*> players) {
    return PollUntil(end, done, players);
  };
  ASSERT_TRUE(until([&] { return Logged(*leaver, "AUTOTEST: level selection reached, myIdx=1"); },
                    {&host, leaver.get()}))
      << leaver->console();
  ASSERT_TRUE(
      until([&] { return Logged(host, "SLOTSTATE: slot 1 connected=1"); }, {&host, leaver.get()}));
  const std::size_t joined = LogLines(host);
  const std::string window = GameWindowOn(screen);
  ASSERT_FALSE(window.empty());
  {
    ScopedEnv display("DISPLAY", screen.display().c_str());
    ChildProcess close(VELKOR_SOURCE_DIR "/scripts/close-window.py", {window}, ".");
    ASSERT_EQ(close.Wait(20000), 0);
  }
  ASSERT_TRUE(until([&] { return relay.deleteHeld(); }, {&host, leaver.get()}))
      << leaver->console();
  leaver->Kill();
  // The host has taken the leave in (its slot 1 is listening again) before the link drops.
  ASSERT_TRUE(
      until([&] { return Logged(host, "SLOTSTATE: slot 1 connected=0", joined); }, {&host}));
  const std::size_t left = LogLines(host);
  relay.Stop();
  ASSERT_TRUE(until([&] { return Logged(host, "ROSTER: 1 member(s) sent", left); }, {&host}))
      << LogTail(host);

  Player newcomer(tree.path(), {"client", "127.0.0.2", std::to_string(port), "0"}, plan);
  ASSERT_TRUE(until([&] { return Logged(newcomer, "AUTOTEST: level selection reached, myIdx="); },
                    {&host, &newcomer}))
      << newcomer.console();
  EXPECT_TRUE(Logged(newcomer, "AUTOTEST: level selection reached, myIdx=1")) << "the freed slot";
  Player third(tree.path(), {"client", "127.0.0.2", std::to_string(port), "0"}, plan);
  ASSERT_TRUE(until([&] { return host.status() && newcomer.status() && third.status(); },
                    {&host, &newcomer, &third}))
      << "host:\n"
      << LogTail(host) << "newcomer:\n"
      << LogTail(newcomer) << "third:\n"
      << LogTail(third);
  ASSERT_EQ(host.status(), 0) << host.console();
  ASSERT_EQ(newcomer.status(), 0) << newcomer.console();
  ASSERT_EQ(third.status(), 0) << third.console();

  const std::vector<std::string> hostLog = host.NetworkLogLines();
  EXPECT_TRUE(std::none_of(hostLog.begin(), hostLog.end(),
                           [](const std::string& line) { return line.rfind("CALLREJ", 0) == 0; }));
  const std::vector<MatchRecord> played[] = {MatchesOf(hostLog),
                                             MatchesOf(newcomer.NetworkLogLines()),
                                             MatchesOf(third.NetworkLogLines())};
  for (const std::vector<MatchRecord>& matches : played) {
    ASSERT_EQ(matches.size(), 2u);
  }
  // Every turn all three logged of the first match shows the same state; turns 0 and 1 at
  // least.
  int shared = 0;
  for (const auto& [turn, state] : played[0][0].digests) {
    const auto second = played[1][0].digests.find(turn);
    const auto last = played[2][0].digests.find(turn);
    if (second != played[1][0].digests.end() && last != played[2][0].digests.end()) {
      ++shared;
      EXPECT_EQ(second->second, state) << "turn " << turn;
      EXPECT_EQ(last->second, state) << "turn " << turn;
    }
  }
  EXPECT_GE(shared, 2) << "the host logged " << Turns(played[0][0]) << ", the newcomer "
                       << Turns(played[1][0]) << ", the third " << Turns(played[2][0]);
}

// --- The first players in sight of each other ---

constexpr int kWindowWidth = 640, kWindowHeight = 480;  // the demo profile's window
// The 3D view under the HUD's top bar, less the small map in its corner.
constexpr int kViewTop = 50, kSmallMapRight = 130, kSmallMapBottom = 130;
// A wizard six cells off shows some dozens of pixels of its robe and hat, within a square of
// this side, and its name label over it a box of some hundreds (the name written in the
// player's colour too).
constexpr int kLeastColourPixels = 20;
constexpr int kWizardSide = 120;
constexpr int kLeastLabelPixels = 100;
// A castle's mark on the map, 8 x 8 less its battlements and gate, some under the centre
// cross's arms.
constexpr int kLeastMarkPixels = 30;
// From the level's start, a turn on the spot and more, on a machine running many tests.
constexpr uint64_t kSightGuardMs = 90000;
// Where the joiner holds its pointer to turn on the spot: left of the view's middle, level.
constexpr int kTurnPointerX = 160, kTurnPointerY = kWindowHeight / 2;

// The lobby choice of each slot, as the host's log tells when it starts the match
// ("AUTOTEST: colours s0=c7 s1=c6 ").
std::map<int, int> LobbyChoices(const Player& host) {
  std::map<int, int> choices;
  const std::regex slot("s([0-7])=c([0-9]+)");
  for (const std::string& line : host.NetworkLogLines()) {
    const std::string colours = After(line, "AUTOTEST: colours ");
    for (std::sregex_iterator at(colours.begin(), colours.end(), slot), end; at != end; ++at) {
      choices[std::stoi((*at)[1])] = std::stoi((*at)[2]);
    }
  }
  return choices;
}

// The window pixels (0xRRGGBB) of palette entries as the day palette shows them: the lobby's
// first level is a day level.
std::set<uint32_t> DayPixelsOf(const std::vector<uint8_t>& entries) {
  const std::vector<uint8_t> palette = DemoPalette(DemoLight::Day);
  std::set<uint32_t> pixels;
  for (const uint8_t entry : entries) {
    const auto channel = [&](int c) { return static_cast<uint32_t>(palette[entry * 3 + c] * 4); };
    pixels.insert(channel(0) << 16 | channel(1) << 8 | channel(2));
  }
  return pixels;
}

// Parts of the window at the screen's top left: the 3D view under the HUD's top bar, less the
// small map in its corner, and the small map.
enum class Area { View, SmallMap };
bool InArea(Area area, int x, int y) {
  const bool inSmallMap = x < kSmallMapRight && y < kSmallMapBottom;
  return area == Area::SmallMap ? inSmallMap : y >= kViewTop && !inSmallMap;
}

// Where a part of the window shows one of some pixels: how many, and the rectangle round them.
struct Found {
  int count = 0;
  int left = kWindowWidth, top = kWindowHeight, right = -1, bottom = -1;
  int tipX = -1;  // the middle of the top row's pixels: a wizard's hat tip
  // In one place, as a thing is: not strewn over the land.
  bool InOnePlace() const { return right - left < kWizardSide && bottom - top < kWizardSide; }
  bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
// A name label round the pixels its box keeps: its edges, and the name and the life bar drawn
// over them in the player's colour, lie within 4 pixels of them.
Found LabelRound(Found box) {
  box.left -= 4;
  box.top -= 4;
  box.right += 4;
  box.bottom += 4;
  return box;
}
// Whether the name label whose box keeps the pixels `box` stands over `wizard`. The label's
// box starts at the middle of the wizard's drawn image and 20 rows above its top, measured
// from the image's first corner; a rolled view turns the image about its foot but draws the
// label upright. The hat's tip, the topmost pixel of the owner's colour, is the middle of the
// image's top edge (the picture puts it 4 % of the image's width left of it). For a roll r and
// an image w wide the label's left edge then lies 0.04 w cos r + w (1 - cos r) / 2 right of
// the tip, and its top 20 - 0.46 w sin r rows above the tip. For rolls up to 45 degrees either
// way (the joiner, turning on the spot, banks about 25 degrees) and the picture's robe and
// hat, which cover at least 1.19 w in height at any such roll, that is within a sixth of the
// height the wizard's colour covers across and a third of it down, 2 pixels more for the
// rounding of the image's scaling. A label out of place by a view's corner (tens of pixels),
// or over anything else, misses it.
bool LabelStandsOver(const Found& box, const Found& wizard) {
  // The box colour fills the label inside its 2-pixel edges.
  const int labelLeft = box.left - 2, labelTop = box.top - 2;
  const int height = wizard.bottom - wizard.top + 1;
  return std::abs(labelLeft - wizard.tipX) <= height / 6 + 2 &&
         std::abs(labelTop + 20 - wizard.top) <= height / 3 + 2;
}
// The pixels of the area outside the rectangle of `leftOut` (none when it found nothing).
Found PixelsIn(const std::vector<uint32_t>& window, const std::set<uint32_t>& pixels,
               const Found& leftOut = {}, Area area = Area::View) {
  Found found;
  int topRowLeft = -1, topRowRight = -1;
  for (int y = 0; y < kWindowHeight; ++y) {
    for (int x = 0; x < kWindowWidth; ++x) {
      if (InArea(area, x, y) && !leftOut.Holds(x, y) &&
          pixels.contains(window[static_cast<std::size_t>(y) * kWindowWidth + x])) {
        ++found.count;
        found.left = std::min(found.left, x);
        found.right = std::max(found.right, x);
        found.top = std::min(found.top, y);
        found.bottom = std::max(found.bottom, y);
        if (y == found.top) {
          topRowLeft = topRowLeft < 0 ? x : topRowLeft;
          topRowRight = x;
        }
      }
    }
  }
  found.tipX = (topRowLeft + topRowRight) / 2;
  return found;
}

// Keeps a window's pixels as `name`.png in the working folder, for a person to look at.
void KeepPicture(const std::vector<uint32_t>& window, const std::string& name) {
  std::ofstream(name + ".png", std::ios::binary)
      << PngFromWindowPixels(kWindowWidth, kWindowHeight, window);
}

// The host and a joiner, each in a window of its own X server, meet in the lobby, which starts
// its first level. The host, left as it starts, sees the joiner's wizard ahead; the joiner turns
// on the spot and sees the host's. Each knows the other's wizard by the colour its owner chose
// in the lobby, which only that player's things wear, and sees its name label over it. Before
// the lobby's levels started every slot, the joiner started 160 cells off over open sea, and
// neither ever saw the other; the host's white and the joiner's orange were drawn in two
// yellows, and the labels showed only in the view's top left quarter.
TEST(VelkorNetworkMatch, TheFirstTwoPlayersSeeEachOthersWizardSoonAfterTheStart) {
  XvfbScreen hostScreen(1024, 768), joinerScreen(1024, 768);
  ASSERT_TRUE(hostScreen.ready() && joinerScreen.ready()) << "Xvfb did not start";
  TempDir tree;
  ASSERT_EQ(WriteDemoTree(tree.path(), DemoTreeBuiltOnce()).result, DemoWriteResult::Written);
  const int32_t port = FreeTcpPort();
  ASSERT_GT(port, 0);
  // The first turns join the players, each respawn centring the pointer: the joiner turns after
  // them.
  constexpr const char* kInTheLevel = "DIGEST: level 50 turn 16";
  // One match, which no clock ends: the test ends the programs.
  const MatchPlan plan{2, 1, 0};
  Player host(tree.path(), {"server", std::to_string(port)}, plan, &hostScreen);
  Player joiner(tree.path(), {"client", "127.0.0.1", std::to_string(port), "0"}, plan,
                &joinerScreen);
  ASSERT_TRUE(host.started() && joiner.started());
  ASSERT_TRUE(PollUntil(ProgramMillis() + kRunGuardMs,
                        [&] { return Logged(host, kInTheLevel) && Logged(joiner, kInTheLevel); },
                        {&host, &joiner}))
      << "host:\n"
      << LogTail(host) << "joiner:\n"
      << LogTail(joiner);
  {
    const std::string window = GameWindowOn(joinerScreen);
    ASSERT_FALSE(window.empty());
    ScopedEnv display("DISPLAY", joinerScreen.display().c_str());
    ChildProcess turn("/usr/bin/xdotool",
                      {"mousemove", "--window", window, std::to_string(kTurnPointerX),
                       std::to_string(kTurnPointerY)},
                      ".");
    ASSERT_EQ(turn.Wait(20000), 0);
  }
  const std::map<int, int> choices = LobbyChoices(host);
  ASSERT_TRUE(choices.contains(0) && choices.contains(1)) << LogTail(host);
  ASSERT_NE(choices.at(0), choices.at(1)) << "each player holds a colour of its own";
  const std::set<uint32_t> label = DayPixelsOf({kMapTypeFrameColours[0].box});
  struct Sight {
    const char* who;
    const XvfbScreen& screen;
    int otherSlot;
    bool seen = false;
  };
  Sight sights[] = {{"host", hostScreen, 1}, {"joiner", joinerScreen, 0}};
  PollUntil(ProgramMillis() + kSightGuardMs,
            [&] {
              for (Sight& sight : sights) {
                if (sight.seen) {
                  continue;
                }
                const std::vector<uint32_t> window =
                    sight.screen.Region(0, 0, kWindowWidth, kWindowHeight);
                if (window.size() != static_cast<std::size_t>(kWindowWidth) * kWindowHeight) {
                  continue;
                }
                const auto colour = static_cast<DemoLobbyColour>(choices.at(sight.otherSlot));
                const Found box = PixelsIn(window, label);
                const Found wizard =
                    PixelsIn(window, DayPixelsOf(DemoLobbyColourEntries(colour)), LabelRound(box));
                sight.seen = box.count >= kLeastLabelPixels && wizard.count >= kLeastColourPixels &&
                             wizard.InOnePlace() && LabelStandsOver(box, wizard);
                if (sight.seen) {
                  KeepPicture(window, std::string(sight.who) + "-sees-the-other");
                }
              }
              return sights[0].seen && sights[1].seen;
            },
            {&host, &joiner});
  for (const Sight& sight : sights) {
    EXPECT_TRUE(sight.seen) << "the " << sight.who << " sees the other's wizard in lobby colour "
                            << choices.at(sight.otherSlot) << " and its name label over it";
  }

  // The joiner casts the castle spell of its right hand, on the right button; the host's small
  // map shows the castle's mark in the joiner's colour. (The marks once took the host's colour,
  // whoever owned the castle.)
  {
    const std::string window = GameWindowOn(joinerScreen);
    ASSERT_FALSE(window.empty());
    ScopedEnv display("DISPLAY", joinerScreen.display().c_str());
    ChildProcess cast("/usr/bin/xdotool", {"click", "--window", window, "3"}, ".");
    ASSERT_EQ(cast.Wait(20000), 0);
  }
  const std::set<uint32_t> joinersColour =
      DayPixelsOf(DemoLobbyColourEntries(static_cast<DemoLobbyColour>(choices.at(1))));
  Found mark;
  const bool marked = PollUntil(
      ProgramMillis() + kSightGuardMs,
      [&] {
        const std::vector<uint32_t> window = hostScreen.Region(0, 0, kWindowWidth, kWindowHeight);
        if (window.size() != static_cast<std::size_t>(kWindowWidth) * kWindowHeight) {
          return false;
        }
        mark = PixelsIn(window, joinersColour, {}, Area::SmallMap);
        if (mark.count >= kLeastMarkPixels && mark.InOnePlace()) {
          KeepPicture(window, "host-maps-the-joiners-castle");
          return true;
        }
        return false;
      },
      {&host, &joiner});
  EXPECT_TRUE(marked) << "the host's small map shows a mark in the joiner's lobby colour "
                      << choices.at(1) << " (" << mark.count << " pixels)";
}

}  // namespace
