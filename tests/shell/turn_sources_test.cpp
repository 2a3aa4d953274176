// Where the packets come from besides the controls: the network exchange (and the records
// after a join), a network replay on the token holder, the recorder's playback and recording;
// the network tests' timers; packets and records out of range from any of them; and the same
// scripted packets giving the same state in every run and process.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/net/message_log.h"
#include "engine/net/net.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/spell_table.h"
#include "engine/shell/turn_input.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "tests/shell/turn_fixture.h"
#include "tests/support/child_digests.h"
#include "tests/support/log_capture.h"
#include "tests/support/state_digest.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

RecordedInput Entry(uint32_t seed, std::vector<uint8_t> bytes) { return {seed, std::move(bytes)}; }

std::vector<uint8_t> Bytes(const PlayerInput& packet, std::size_t size) {
  std::vector<uint8_t> bytes(size, 0xAB);
  if (size != 0) {
    std::memcpy(bytes.data(), &packet, std::min(size, sizeof packet));
  }
  return bytes;
}

// --- The network exchange ---------------------------------------------------------------------

using NetworkTurnTest = TurnTest;

// With the network bit set in GameModeFlags, one turn exchanges the packets and, when a peer
// joins, the players' records, and the records the peer sends are written back with their strings
// ended.
TEST_F(NetworkTurnTest, PacketsAndAfterAJoinTheRecordsPassTheTokenHolder) {
  GameModeFlags[0] |= 0x10;
  std::strcpy(LocalPlayerName, "Ada");
  // The peer joins; its record arrives with strings that do not end inside their fields.
  fakes_.peers = [](uint8_t* records, uint32_t size) {
    if (size == sizeof(PlayerInput)) {
      reinterpret_cast<PlayerInput*>(records)[1].PlayerAction_byte0 = 1;
      return;
    }
    PlayerRecord& peer = reinterpret_cast<PlayerRecord*>(records)[1];
    // Each string field is filled to its full size with no terminator, so a copy that trusts the
    // terminator would run past the field.
    std::memset(peer.WizardName_0x39f_2BFA_12157, 'w', sizeof peer.WizardName_0x39f_2BFA_12157);
    std::memset(peer.CurrentNotificationText_0x01c_2BFA_11258, 'm',
                sizeof peer.CurrentNotificationText_0x01c_2BFA_11258);
    std::memset(peer.names_81, 'n', sizeof peer.names_81);
  };
  Record(1).byte_0x006_2BE4_11236 = 0;
  Packet(0) = Command(1);
  // The packets go out first (10 bytes), then the records (2124 bytes), then each of the two slots
  // gets its menu call.
  EXPECT_EQ(Turn(),
            (Calls{"slot states", "exchange 10", "exchange 2124", "menu 0 0 0 1", "menu 1 0 0 1"}));
  EXPECT_TRUE(Reborn(0));
  EXPECT_TRUE(Reborn(1));
  EXPECT_STREQ(Record(0).WizardName_0x39f_2BFA_12157, "Ada");
  EXPECT_EQ(Record(1).byte_0x006_2BE4_11236, 1);
  // The peer's strings come back as 63, 48 and 47 characters, one short of what the fake wrote, so
  // each one ends inside its field.
  EXPECT_EQ(Record(1).WizardName_0x39f_2BFA_12157, std::string(63, 'w'));
  EXPECT_EQ(Record(1).CurrentNotificationText_0x01c_2BFA_11258, std::string(48, 'm'));
  for (const char* line : Record(1).names_81) {
    EXPECT_EQ(std::string(line), std::string(47, 'n'));
  }
  // Only the two slots in play are marked as involved in the score; slot 2 stays at 0.
  EXPECT_EQ(PlayerScore.involved[0], 1);
  EXPECT_EQ(PlayerScore.involved[1], 1);
  EXPECT_EQ(PlayerScore.involved[2], 0);

  // Without a join only the packets pass.
  fakes_.peers = {};
  EXPECT_EQ(Turn(), (Calls{"slot states", "exchange 10"}));
}

// Each case plays turn 40 of level 5 back from a recording, with entries of different lengths and
// different own and holder slots, and checks whether slot 1's packet was overwritten.
TEST_F(NetworkTurnTest, ANetworkReplayFillsThePacketsOnTheTokenHolderOnly) {
  GameModeFlags[0] |= 0x10;
  fakes_.playing = true;
  CurrentLevelNumber = 5;
  Record(0).Turn_2BE0_11248 = 40;
  struct Case {
    const char* name;
    int16_t ownSlot, tokenHolder;
    std::size_t length;
    uint8_t mode;  // slot 1's message target mode after the turn (command 36 sets it)
  };
  const Case cases[] = {
      {"the holder, 10 bytes", 0, 0, 10, 3},
      {"the holder, 12 bytes: 10 are taken", 0, 0, 12, 3},
      {"the holder, 2 bytes: the command and byte 1", 2, 2, 2, 3},
      {"the holder, an entry of no bytes", 0, 0, 0, 2},
      {"not the holder", 1, 0, 10, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTurnState caseState;
    NetSlotTable.ownSlot = c.ownSlot;
    NetSlotTable.tokenHolder = c.tokenHolder;
    // The recording holds turn 40 (the turn before it is counted), and turn 41.
    fakes_.recorded = {{{5, 1, 40}, Entry(77, Bytes(Command(36, 3), c.length))},
                       {{5, 0, 41}, Entry(77, Bytes(Command(35, 6), 10))}};
    // Word 6 of the live packet is set so the test can see whether the recorded bytes reached that
    // far.
    Packet(1).nextEntity_0x6E3E_word6 = 0x1234;
    const Calls calls = Turn();
    EXPECT_EQ(calls, (Calls{"slot states", "exchange 10"}));  // no "Playing Turn" either
    EXPECT_EQ(Record(1).byte_0x3E1_2BE4_12223, c.mode);
    // The turn-41 entry would set this byte through command 35; the zero shows that only the entry
    // for the turn being counted is used.
    EXPECT_EQ(Record(0).byte_0x3E0_2BE4_12222, 0);  // turn 41 is not looked up
    // A 2-byte entry, a 0-byte entry or a slot that is not the token holder leaves word 6 at
    // 0x1234. A full entry (10 or 12 bytes) copies the recorded packet's zero over it.
    const uint16_t yaw = c.length <= 6 || c.ownSlot != c.tokenHolder ? 0x1234 : 0;
    EXPECT_EQ(+Wizard(1).nextEntity_0x18_24, yaw);
  }
}

// --- The recorder --------------------------------------------------------------------------

using RecorderTurnTest = TurnTest;

// During playback each slot's packet is replaced by its recorded entry. A seed that differs from
// the live one is warned about only the first time on each level, and a recorded seed of 0 is not
// compared.
TEST_F(RecorderTurnTest, PlaybackReplacesThePacketsAndReportsOneMismatchPerLevel) {
  ScopedLogCapture log;
  fakes_.playing = true;
  D41A0_0.dword_0x8 = 0x1234;
  Record(0).Turn_2BE0_11248 = 9;
  // Turn 10: slot 0 recorded with the live seed, slot 1 with another (12 bytes of it stored).
  // Turn 11: slot 1 differs again; 12: seed 0. Level 4 from turn 13 on differs again.
  fakes_.recorded = {{{3, 0, 10}, Entry(0x1234, Bytes(Command(36, 1), 10))},
                     {{3, 1, 10}, Entry(0x999, Bytes(Command(36, 3), 12))},
                     {{3, 1, 11}, Entry(0x998, Bytes(Command(36, 0), 10))},
                     {{3, 1, 12}, Entry(0, Bytes(Command(36, 2), 10))},
                     {{4, 1, 13}, Entry(0x997, Bytes(Command(36, 1), 10))}};
  Packet(1) = Command(36, 2);
  // There is one "Playing Turn" call per slot for turn 10 of level 3.
  EXPECT_EQ(Turn(), (Calls{"show Playing Turn: 10 3 50", "show Playing Turn: 10 3 50"}));
  EXPECT_EQ(Record(0).byte_0x3E1_2BE4_12223, 1);
  // Slot 1 ends with the recorded argument 3, not the 2 of its live packet.
  EXPECT_EQ(Record(1).byte_0x3E1_2BE4_12223, 3);
  // Turn 11 differs again on level 3 but gives no second warning. Turn 12's seed of 0 gives none
  // either.
  Turn();
  EXPECT_EQ(Record(1).byte_0x3E1_2BE4_12223, 0);
  Turn();
  CurrentLevelNumber = 4;
  // Turn 13 is on level 4, so its mismatch is the first one for that level and is reported.
  Turn();
  const std::vector<std::string> warnings = log.sink().LinesAtOrAbove(spdlog::level::warn);
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "Playback differs from the recording: level 3 turn 10 rand 1234, "
                          "recorded 999",
                          "Playback differs from the recording: level 4 turn 13 rand 1234, "
                          "recorded 997"}));

  // Under --mode_test_regressions the turn is not shown; a turn not recorded keeps the local
  // packet.
  CommandLineOptions.mode_test_regressions = 0;
  Packet(0) = Command(36, 3);
  // The recording has no entry for turn 14 of level 4, so slot 0's own packet (argument 3) is
  // processed.
  EXPECT_EQ(Turn(), Calls{});
  EXPECT_EQ(Record(0).byte_0x3E1_2BE4_12223, 3);
}

// Recording writes each slot's packet as level, slot, turn, seed and command. Each slot's setup is
// written only on the level's first recorded turn.
TEST_F(RecorderTurnTest, RecordingStoresEveryPacketAndEachSlotsSetupOncePerLevel) {
  fakes_.recording = true;
  D41A0_0.dword_0x8 = 55;
  Packet(0) = Command(36, 1);
  EXPECT_EQ(Turn(),
            (Calls{"show Recording Turn: 1 3 50", "record input 3 0 1 55 36", "record setup 3 0",
                   "show Recording Turn: 1 3 50", "record input 3 1 1 55 0", "record setup 3 1"}));
  // On turn 2 the setup lines are missing because each slot's setup has already been written for
  // level 3.
  EXPECT_EQ(Turn(), (Calls{"show Recording Turn: 2 3 50", "record input 3 0 2 55 0",
                           "show Recording Turn: 2 3 50", "record input 3 1 2 55 0"}));

  // Playing back and recording: a turn the recording holds is taken, the others recorded.
  fakes_.playing = true;
  // Only slot 1 has an entry for turn 3, so slot 0 is recorded and slot 1 is played back.
  fakes_.recorded = {{{3, 1, 3}, Entry(55, Bytes(Command(36, 0), 10))}};
  EXPECT_EQ(Turn(), (Calls{"show Recording Turn: 3 3 50", "record input 3 0 3 55 0",
                           "show Playing Turn: 3 3 50"}));
}

// With the demo bit 0x20 and two players, each slot's packet goes to the movie once.
TEST_F(RecorderTurnTest, TheDemoSeesEveryPacketBeforeItsCommand) {
  GameModeFlags[0] |= 0x20;
  D41A0_0.NumberOfPlayers_0xe = 2;
  EXPECT_EQ(Turn(), (Calls{"movie 0", "movie 1"}));
}

// --- The network tests' timers -------------------------------------------------------------

// The lines of the network log at `path` that begin with `prefix`, after their time stamps;
// the log goes back to its default name and the file is removed.
std::vector<std::string> TakeNetworkLogLines(const fs::path& path, const std::string& prefix) {
  // The log is flushed first so that lines still held in a buffer are in the file before it is
  // read.
  FlushNetworkLog();
  std::vector<std::string> lines;
  {
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
      // Everything up to the first '|' is the time stamp. A line with no '|' makes find return
      // npos, and npos + 1 wraps to 0, so the whole line is kept.
      line = line.substr(line.find('|') + 1);
      // rfind at position 0 only matches at the start, so this acts as a starts-with test.
      if (line.rfind(prefix, 0) == 0) {
        lines.push_back(line);
      }
    }
  }
  // The log name is reset before the file is removed, so later logging does not go to a file that
  // no longer exists.
  SetNetworkLogName(kDefaultNetworkLogName);
  fs::remove(path);
  return lines;
}

uint64_t FakeMillis = 0;
// SetTurnInputClock is given this function, so each step sets the turn's time through FakeMillis.
uint64_t FakeClock() { return FakeMillis; }

// Each case plays timed turns and checks at which step a timer quits the game or ends a match,
// what it logs, and that it never acts twice.
TEST_F(NetworkTurnTest, TheNetworkTestTimersActOnceAtTheirSecond) {
  TempDir logs;
  const fs::path netLog = logs.path() / "net.txt";
  struct Step {
    uint64_t ms;
    bool quit, over;  // after the turn (both cleared before it)
  };
  struct Case {
    const char* name;
    bool multiplayer;
    std::function<void(CommandLineOptionSet&)> options;
    std::vector<Step> steps;
    std::vector<std::string> lines;
    int32_t matchAfter;
  };
  const std::vector<Case> cases = {
      {"--quit_after 30",
       true,
       [](CommandLineOptionSet& o) { o.quit_after = 30; },
       {{1000, false, false}, {30990, false, false}, {31000, true, false}, {40000, false, false}},
       {"AUTOTEST: leaving the game now"},
       0},
      {"--net_kill_after 5",
       true,
       [](CommandLineOptionSet& o) { o.net_kill_after = 5; },
       {{2000, false, false}, {6990, false, false}, {7000, false, false}, {9000, false, false}},
       {"AUTOTEST: dropping the network link now"},
       0},
      {"the first timed turn's clock is 0: the base is taken again",
       true,
       [](CommandLineOptionSet& o) { o.quit_after = 2; },
       {{5, false, false}, {1000, false, false}, {2990, false, false}, {3000, true, false}},
       {"AUTOTEST: leaving the game now"},
       0},
      {"three matches of 10 s",
       true,
       [](CommandLineOptionSet& o) {
         o.auto_test = 1;
         o.auto_test_matches = 3;
         o.auto_test_match_seconds = 10;
       },
       {{1000, false, false},
        {10990, false, false},
        {11000, false, true},
        {11010, false, false},  // a new match number: its time starts
        {21010, false, true},
        {21020, false, false},
        {31020, true, false}},
       {"AUTOTEST: match 0 over, returning to the menu for match 1",
        "AUTOTEST: match 1 over, returning to the menu for match 2",
        "AUTOTEST: last match (2) over, leaving"},
       2},
      {"one match only: no timer",
       true,
       [](CommandLineOptionSet& o) {
         o.auto_test = 1;
         o.auto_test_match_seconds = 10;
       },
       {{1000, false, false}, {50000, false, false}},
       {},
       0},
      {"single player: nothing",
       false,
       [](CommandLineOptionSet& o) {
         o.quit_after = 1;
         o.net_kill_after = 1;
         o.auto_test = 1;
         o.auto_test_matches = 3;
         o.auto_test_match_seconds = 1;
       },
       {{1000, false, false}, {90000, false, false}},
       {},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTurnState caseState;
    SetNetworkLogName(netLog.string());
    StartClock = 0;
    SetTurnInputClock(&FakeClock);
    FrontEndMatchNumber = 0;
    CommandLineOptions.network_debug = 1;
    c.options(CommandLineOptions);
    if (c.multiplayer) {
      GameModeFlags[0] |= 0x10;
    }
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.ms);
      FakeMillis = step.ms;
      // Both flags are cleared before each step so that each expectation sees only what that turn
      // did.
      Record(0).byte_0x004_2BE0_11234 = 0;
      StateFlags(0) = 0;
      Turn();
      EXPECT_EQ(Record(0).byte_0x004_2BE0_11234 != 0, step.quit);
      // A state flag of exactly 0x08 is taken as the match-over mark.
      EXPECT_EQ(StateFlags(0) == 0x08, step.over);
    }
    EXPECT_EQ(FrontEndMatchNumber, c.matchAfter);
    EXPECT_EQ(TakeNetworkLogLines(netLog, "AUTOTEST: "), c.lines);
  }
}

// --- The match digest ----------------------------------------------------------------------

std::string DigestLine(int level, uint32_t turn, uint64_t digest) {
  // 80 characters hold the fixed text, a level and turn of up to ten digits each, and the 16 hex
  // digits.
  char line[80];
  std::snprintf(line, sizeof line, "DIGEST: level %d turn %u state %016llx", level, turn,
                static_cast<unsigned long long>(digest));
  return line;
}

// A DIGEST line is logged for each turn only in a network game with network_debug on, and it holds
// the match digest of the state the turn starts from.
TEST_F(NetworkTurnTest, WithNetworkDebugEveryTurnLogsTheMatchDigestItStartsFrom) {
  TempDir logs;
  const fs::path netLog = logs.path() / "net.txt";
  struct Case {
    const char* name;
    bool multiplayer, debug;
    std::vector<uint32_t> loggedTurns;
  };
  const Case cases[] = {
      {"a network game with --network_debug", true, true, {0, 1, 2, 3, 4, 5}},
      {"without --network_debug", true, false, {}},
      {"single player", false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTurnState caseState;
    SetNetworkLogName(netLog.string());
    CommandLineOptions.network_debug = c.debug ? 1 : 0;
    if (c.multiplayer) {
      GameModeFlags[0] |= 0x10;
    }
    std::vector<std::string> expected;
    for (int turn = 0; turn < 6; ++turn) {
      Packet(1) = Command(36, turn % 4);  // the packets change the state from turn to turn
      // The count and digest are read before Turn, so each expected line describes the state the
      // turn begins with.
      const uint32_t count = Record(0).Turn_2BE0_11248;
      if (std::find(c.loggedTurns.begin(), c.loggedTurns.end(), count) != c.loggedTurns.end()) {
        expected.push_back(DigestLine(3, count, LevelStateDigest(DigestScope::Match)));
      }
      Turn();
    }
    const std::vector<std::string> lines = TakeNetworkLogLines(netLog, "DIGEST: ");
    EXPECT_EQ(lines, expected);
    // The last 16 characters are the digest, and they must differ between the first and sixth
    // turns because the packets change the state.
    if (lines.size() == 6) {
      EXPECT_NE(lines[0].substr(lines[0].size() - 16), lines[5].substr(lines[5].size() - 16));
    }
  }
}

// Two machines of a match hold the same state but for the local player's index and the mark
// on the local wizard; the match digest leaves those out and nothing else.
TEST_F(NetworkTurnTest, TheMatchDigestLeavesOutOnlyWhatEachMachineKeepsForItself) {
  // Bit 0 of byte 0xc marks the local wizard. The local wizard starts marked, and both baselines
  // are taken from that state.
  constexpr uint32_t kLocalMark = 0x1;
  ThingAt(kLocalWizard).struct_byte_0xc_12_15 |= kLocalMark;
  const uint64_t match = LevelStateDigest(DigestScope::Match);
  const uint64_t whole = LevelStateDigest();
  struct Case {
    const char* name;
    std::function<void()> change;
    bool sameMatch;
  };
  const std::vector<Case> cases = {
      {"the other machine: slot 1 local, its wizard marked",
       [] {
         D41A0_0.LevelIndex_0xc = 1;
         ThingAt(kLocalWizard).struct_byte_0xc_12_15 &= ~kLocalMark;
         ThingAt(kPeerWizard).struct_byte_0xc_12_15 |= kLocalMark;
       },
       true},
      {"both wizards marked", [] { ThingAt(kPeerWizard).struct_byte_0xc_12_15 |= kLocalMark; },
       false},
      {"the local wizard's other flags", [] { ThingAt(kLocalWizard).struct_byte_0xc_12_15 |= 0x2; },
       false},
      {"a castle's bit 0", [] { ThingAt(kCastle).struct_byte_0xc_12_15 ^= kLocalMark; }, false},
      {"the seed", [] { D41A0_0.dword_0x8 += 1; }, false},
      {"a height", [] { MapHeightPlane[0x1234] ^= 1; }, false},
      {"a local index past the slots: no wizard's mark is left out",
       [] { D41A0_0.LevelIndex_0xc = 9; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTurnState caseState;
    const uint8_t height = MapHeightPlane[0x1234];
    c.change();
    EXPECT_EQ(LevelStateDigest(DigestScope::Match) == match, c.sameMatch);
    // Each change alters something the whole digest covers, so the whole digest always differs
    // from its baseline.
    EXPECT_NE(LevelStateDigest(), whole);
    // The height is restored by hand after each case so the flipped value does not carry into the
    // next case.
    MapHeightPlane[0x1234] = height;
  }
}

// --- Out-of-range values from packets and records ------------------------------------------

class GuardsTest : public TurnTest {
 protected:
  struct Outcome {
    Calls calls;
    std::vector<uint8_t> image;
    uint64_t digest;
  };
  // One turn from the state `setup` makes, the state put back afterwards.
  Outcome RunFrom(const std::function<void()>& setup, int slot, PlayerInput packet) {
    ScopedTurnState caseState;
    if (setup) {
      setup();
    }
    Outcome outcome;
    outcome.calls = Turn(slot, packet);
    outcome.image.resize(sizeof D41A0_0);
    std::memcpy(outcome.image.data(), &D41A0_0, sizeof D41A0_0);
    outcome.digest = LevelStateDigest();
    // None of the guarded values is allowed to play the choice sound.
    EXPECT_FALSE(ChoiceSoundHeard());
    return outcome;
  }
};

// Each command carries, or meets in the state, an index past its array. A first run, a repeat, and
// a run with command 0 from the same setup show that the bad index changes nothing and gives the
// same result every time.
TEST_F(GuardsTest, IndexesPastTheirArraysDoNothingAlikeOnEveryMachine) {
  struct Case {
    const char* name;
    int slot;
    PlayerInput packet;
    std::function<void()> setup;
  };
  const auto line = [](uint8_t selected) {
    // The selected line is set to a value past the lines before the command that reads it.
    return [=] { Record(0).byte_0x3E0_2BE4_12222 = selected; };
  };
  const auto playback = [](uint8_t selectedKind) {
    return [=] {
      // The 0x04 mode flag is set together with book 1's selected kind, the out-of-range value
      // command 41 is checked against.
      GameModeFlags[0] |= 0x04;
      Book(1).spellIndex_0x458_1112 = selectedKind;
    };
  };
  const std::vector<Case> cases = {
      {"23: quick slot 26", 0, Command(23, 26, 5), {}},
      {"23: quick slot 255", 0, Command(23, 255, 5), {}},
      {"31: spell kind 26", 0, Command(31, 26, 1), {}},
      {"32: spell level 3", 1, Command(32, 3, 3), {}},
      {"38: spell kind 200", 0, Command(38, 200, 2), {}},
      {"35: line 8", 0, Command(35, 8), {}},
      {"37: slot 8", 0, Command(37, 8), [] { Record(0).byte_0x3E1_2BE4_12223 = 3; }},
      {"43: line 8", 1, Command(43, 8), {}},
      {"41: a selected kind of 30", 1, Command(41, 1), playback(30)},
      {"16 with line 8 selected", 0, Command(16), line(8)},
      {"17 with line 255 selected", 0, Command(17, 'a'), line(255)},
      {"19 with line 9 selected", 0, Command(19), line(9)},
      {"44 with line 8 selected", 0, Command(44), line(8)},
      {"42 with castle 1000", 0, Command(42), [] { Wizard(0).CastleEntityIndex_0x3A_58 = 1000; }},
      {"42 with castle 65535", 0, Command(42), [] { Wizard(0).CastleEntityIndex_0x3A_58 = 65535; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome first = RunFrom(c.setup, c.slot, c.packet);
    const Outcome again = RunFrom(c.setup, c.slot, c.packet);
    const Outcome none = RunFrom(c.setup, c.slot, Command(0));
    EXPECT_EQ(first.calls, Calls{});
    // The image matching a command-0 turn shows that the bad index left D41A0_0 exactly as a no-op
    // turn leaves it.
    EXPECT_TRUE(first.image == none.image);
    EXPECT_EQ(first.digest, again.digest);
  }
}

// Each case puts a value past its range into a record or a spell thing and checks that the turn
// neither names a view, a wizard or a thing by it nor touches anything through it, and that two
// runs end with the same digest.
TEST_F(GuardsTest, RecordValuesPastTheirRangeNameNothing) {
  constexpr int kSpellThing = 20;
  struct Case {
    const char* name;
    int slot;
    PlayerInput packet;
    std::function<void()> setup;
    Calls calls;
    std::function<void()> check;
  };
  // The view records are copied byte for byte, so any write into them shows up in the comparison.
  const auto viewsOf = [](int slot) {
    std::vector<uint8_t> bytes(sizeof Record(slot).struct_0x1d1_2BDE_11695);
    std::memcpy(bytes.data(), Record(slot).struct_0x1d1_2BDE_11695, bytes.size());
    return bytes;
  };
  PlayerInput steer{};
  // A roll of 40 is halved into a roll delta of 20, the value the no-owner cases expect.
  steer.roll = 40;
  std::vector<uint8_t> views;
  const std::vector<Case> cases = {
      {"a followed view past the 33",
       1,
       steer,
       [&] {
         // Index 33 is one past the last view; the followed view is index 32.
         Record(1).word_0x010_2BDE_11246 = 33;
         views = viewsOf(1);
       },
       {},
       [&] { EXPECT_TRUE(viewsOf(1) == views); }},
      {"a rolling view past the 33",
       1,
       steer,
       [&] {
         Record(1).word_0x010_2BDE_11246 = 0xFFFF;
         Record(1).byte_0x846_2BDE = 1;
         views = viewsOf(1);
       },
       {},
       [&] {
         EXPECT_TRUE(viewsOf(1) == views);
         // The rolling state still moves from 1 to 2 even though its view index names no view.
         EXPECT_EQ(Record(1).byte_0x846_2BDE, 2);
       }},
      {"a wizard index of 1000 is thing 0",
       1,
       steer,
       [] { Record(1).playerIndex_0x00a_2BE4_11240 = 1000; },
       {},
       [] { EXPECT_EQ(+UnownedPlayerRecord.rollDelta_0x4_4, 20); }},
      {"a wizard whose owner was never set steers the no-owner record",
       1,
       steer,
       [] { Record(1).playerIndex_0x00a_2BE4_11240 = 500; },
       {},
       [] { EXPECT_EQ(+UnownedPlayerRecord.rollDelta_0x4_4, 20); }},
      {"a held spell thing of 1000",
       0,
       Command(31, 4, 1),
       [] { Book(0).array_0x333_819x.SpellEnabled[4] = 1000; },
       {"close panel"},
       [] { EXPECT_EQ(+Book(0).SpellIndexLeft_0x451_1105, 4); }},
      {"a linked thing of 1000",
       0,
       Command(31, 10, 0),
       [] {
         Book(0).array_0x333_819x.SpellEnabled[10] = kSpellThing;
         ThingAt(kSpellThing).subtype_0x40_64 = 10;
         ThingAt(kSpellThing).word_0x28_40 = 1000;
         ThingAt(kSpellThing).axis_0x9A_154x = {1, 2, 3};
       },
       {"close panel"},
       [] {
         // The linked index of 1000 is not followed: the thing keeps its axis, and its duration is
         // set from level 0 of kind 10.
         EXPECT_EQ(+ThingAt(kSpellThing).axis_0x9A_154x.x, 1);
         EXPECT_EQ(+ThingAt(kSpellThing).word_0x30_48, SpellLevel(10, 0).duration);
       }},
      {"a kind-3 spell thing of 4096",
       0,
       Command(39, 1),
       [] { Book(0).array_0x333_819x.SpellEnabled[3] = 4096; },
       {},
       [] { EXPECT_EQ(+Wizard(0).speed_0xc_12, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t digest = 0;
    // A second run from a fresh state must end with the same digest as the first.
    for (int run = 0; run < 2; ++run) {
      ScopedTurnState caseState;
      c.setup();
      EXPECT_EQ(Turn(c.slot, c.packet), c.calls);
      c.check();
      if (run == 1) {
        EXPECT_EQ(LevelStateDigest(), digest);
      }
      digest = LevelStateDigest();
    }
  }
}

// The player count is held to 0 through 8 slots. Only that many packets are consumed: for example,
// -1 consumes none, 9 or 32767 consume 8, and 1 consumes slot 0 only.
TEST_F(GuardsTest, AtMostEightSlotsAndNoneBelowOne) {
  for (int16_t players : {-1, 0, 1, 8, 9, 100, 32767}) {
    SCOPED_TRACE(players);
    ScopedTurnState caseState;
    D41A0_0.NumberOfPlayers_0xe = players;
    for (int slot = 0; slot < 8; ++slot) {
      Packet(slot) = Command(36, 1);
    }
    Turn();
    int consumed = 0;
    for (int slot = 0; slot < 8; ++slot) {
      consumed += Packet(slot).PlayerAction_byte0 == 0;
    }
    EXPECT_EQ(consumed, std::clamp<int>(players, 0, 8));
  }
}

// --- The same packets, the same game --------------------------------------------------------

// A scripted packet for each slot and turn: any command code 0-47 with random data bytes and
// steering, from a fixed sequence.
PlayerInput ScriptedPacket(uint32_t& seed) {
  // Each call advances a linear congruential sequence and returns bits 16 to 23 of the new seed.
  // The seed is passed by reference, so the sequence continues across slots and turns.
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  PlayerInput packet{};
  // The command is taken modulo 48 to give 0 to 47, and the two data bytes modulo 12 and 4
  // respectively.
  packet.PlayerAction_byte0 = next() % 48;
  packet.str_0x6E3E_byte1 = next() % 12;
  packet.str_0x6E3E_byte2 = next() % 4;
  packet.roll = next();
  packet.pitch = next();
  packet.entityIndex_0x6E3E_byte5 = next();
  packet.nextEntity_0x6E3E_word6 = next();
  packet.entityIndex2_0x6E3E_word8 = next();
  return packet;
}

// 4 slots, 2,000 turns of scripted packets, each followed by the world's update; the digest
// after every 500 turns.
std::vector<uint64_t> PlayScriptedGame() {
  // The state, the world and the fakes are all local to this call, so each call starts from the
  // same setup.
  ScopedTurnState state;
  ThingWorld world;
  TurnFakes fakes;
  PlacePlayers(world, 4, true);
  // The fixed seed gives the same packets in every call and every process.
  uint32_t seed = 0x5EED;
  std::vector<uint64_t> digests;
  for (int turn = 1; turn <= 2000; ++turn) {
    for (int slot = 0; slot < 4; ++slot) {
      D41A0_0.playerInputs_0x6E3E[slot] = ScriptedPacket(seed);
    }
    ProcessPlayerInputs();
    UpdateAllThings();
    // Digests are taken after turns 500, 1000, 1500 and 2000, which gives the four values checked
    // below.
    if (turn % 500 == 0) {
      digests.push_back(LevelStateDigest());
    }
  }
  return digests;
}

constexpr const char* kDigestFileVariable = "VELKOR_TEST_TURN_DIGEST_FILE";

TEST(TurnDeterminism, TheSamePacketsGiveTheSameStateInEveryRunAndProcess) {
  // When the process was started as the child, marked by the variable, it only writes its digests
  // and ends the test here.
  if (WriteDigestsIfChild(kDigestFileVariable, PlayScriptedGame)) {
    return;
  }
  const std::vector<uint64_t> first = PlayScriptedGame();
  ASSERT_EQ(first.size(), 4u);
  // The first and last digests must differ, which shows the scripted game changes the state.
  EXPECT_NE(first[0], first[3]);
  // A second game in the same process must give the same four digests.
  EXPECT_EQ(PlayScriptedGame(), first);

  // A child process running the TurnDeterminism tests must produce the same digests as this one.
  EXPECT_EQ(DigestsFromChild(kDigestFileVariable, "TurnDeterminism.*"), first);
}

}  // namespace
