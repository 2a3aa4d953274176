// Demo movies: a recording of two slots' packets with its start files, and its playback
// restoring the start and handing the packets back until the stream, a command or a skip
// ends it; starts that cannot be made or loaded.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/demo_movie.h"
#include "engine/shell/save_game.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/ingame/in_game_input.h"
#include "tests/support/key_latch.h"
#include "tests/support/log_capture.h"
#include "tests/support/save_world.h"
#include "tests/support/state_digest.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thing_world.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSlots = 2;
constexpr int kTurns = 100;

PlayerInput& SlotPacket(int slot) { return D41A0_0.playerInputs_0x6E3E[slot]; }

// The packet slot `slot` sends in turn `turn`: command 36 with the turn and slot in it.
PlayerInput ScriptedPacket(int turn, int slot) {
  PlayerInput packet{};
  packet.PlayerAction_byte0 = 36;
  packet.str_0x6E3E_byte1 = static_cast<uint8_t>(turn);
  packet.str_0x6E3E_byte2 = static_cast<uint8_t>(slot);
  packet.nextEntity_0x6E3E_word6 = static_cast<uint16_t>(turn * 100 + slot);
  return packet;
}

bool SamePacket(const PlayerInput& a, const PlayerInput& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The block and planes, with the parts a start save rebuilds or a load leaves alone.
uint64_t StartDigest() {
  const auto kept = std::make_unique<GameStateBlock>(D41A0_0);
  for (std::size_t i = D41A0_0.dword_0x35 + 1; i < kThingCount; ++i) {
    D41A0_0.pointers_0x246[i] = nullptr;
  }
  for (std::size_t i = D41A0_0.dword_0x11e6 + 1; i < kThingCount; ++i) {
    D41A0_0.dword_0x11EA[i] = nullptr;
  }
  D41A0_0.dword_0x36DF6 = nullptr;
  std::memset(D41A0_0.playerInputs_0x6E3E, 0, sizeof D41A0_0.playerInputs_0x6E3E);
  const uint64_t digest = LevelStateDigest();
  D41A0_0 = *kept;
  return digest;
}

class DemoMovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(modeFlags_, GameModeFlags, sizeof modeFlags_);
    std::memset(GameModeFlags, 0, sizeof GameModeFlags);
    ResolvedGameFolder = dir_.str();
    ProcessBuffers.fileBuffer = fileBuffer_.data();
    turnCounter_ = GameTurnCounter;
    PopulateSaveWorld(world_);
  }
  void TearDown() override {
    CloseDemoMovie();
    ProcessBuffers.fileBuffer = nullptr;
    ResolvedGameFolder.clear();
    std::memcpy(GameModeFlags, modeFlags_, sizeof modeFlags_);
    GameTurnCounter = turnCounter_;
    TurnTick = 0;
  }

  std::string MoviePath(const std::string& name) const {
    return (dir_.path() / "MOVIE" / name).string();
  }

  // Records kTurns turns of both slots, the command `command` sent by slot 0 in turn
  // `commandTurn`; the start's digest.
  uint64_t RecordDemo(int commandTurn = -1, uint8_t command = 0) {
    GameModeFlags[0] = kDemoActive | kDemoRecording;
    uint64_t start = 0;
    for (int turn = 0; turn < kTurns; ++turn) {
      for (int slot = 0; slot < kSlots; ++slot) {
        SlotPacket(slot) = ScriptedPacket(turn, slot);
        if (turn == commandTurn && slot == 0) {
          SlotPacket(slot).PlayerAction_byte0 = command;
        }
        MoviePlayback(&SlotPacket(slot));
        if (turn == 0 && slot == 0) {
          start = StartDigest();
        }
      }
    }
    EXPECT_TRUE(CloseDemoMovie());
    GameModeFlags[0] = 0;
    return start;
  }

  // Changes the running level, so that a playback's restore shows.
  void ChangeTheLevel() {
    for (Thing& thing : D41A0_0.struct_0x6E8E) {
      thing.array_0x4C_76.x += 3;
    }
    MapHeightPlane[100] ^= 0x55;
  }

  // Plays the demo back turn by turn until it ends; the packets handed out, and the turn
  // (counted from 0) and slot at which the demo ended (-1: it did not).
  struct Playback {
    std::vector<PlayerInput> packets;
    int endTurn = -1;
    uint64_t startDigest = 0;
  };
  // Plays the demo back; from turn `keyTurn` on the viewer holds a key the demo's start did
  // not find held.
  Playback PlayDemo(int keyTurn = -1) {
    Playback playback;
    GameModeFlags[0] = kDemoActive | kDemoPlayback;
    for (int turn = 0; turn < kTurns + 2 && playback.endTurn < 0; ++turn) {
      if (turn == keyTurn) {
        LastKeyScan = static_cast<uint8_t>(LastKeyScan + 1);
      }
      for (int slot = 0; slot < kSlots; ++slot) {
        SlotPacket(slot) = PlayerInput{};
        MoviePlayback(&SlotPacket(slot));
        if (turn == 0 && slot == 0) {
          playback.startDigest = StartDigest();
        }
        playback.packets.push_back(SlotPacket(slot));
        if ((GameModeFlags[0] & kDemoActive) == 0) {
          playback.endTurn = turn;
          break;
        }
      }
    }
    return playback;
  }

  ThingWorld world_;
  TempDir dir_;
  std::vector<uint8_t> fileBuffer_ = std::vector<uint8_t>(ProcessBuffersRecord::kFileBufferBytes);
  uint8_t modeFlags_[sizeof GameModeFlags] = {};
  uint32_t turnCounter_ = 0;
};

TEST_F(DemoMovieTest, ARecordedDemoPlaysBackFromItsStart) {
  GameTurnCounter = 500;
  TurnTick = 7;
  const uint64_t recordedStart = RecordDemo();
  EXPECT_EQ(fs::file_size(MoviePath("MVI00000.DAT")), 2000u);
  EXPECT_EQ(fs::file_size(MoviePath("SMAP000.DAT")), 463554u);
  EXPECT_TRUE(fs::exists(MoviePath("SLEV000.DAT")));
  EXPECT_EQ(GameTurnCounter, 0u) << "opening the demo counts the turns from 0";

  ChangeTheLevel();
  ASSERT_NE(StartDigest(), recordedStart);
  const ScopedKeyLatch latched({0, 0, 1}, 0x1C);
  const Playback playback = PlayDemo();
  EXPECT_EQ(playback.startDigest, recordedStart);
  // The start re-armed the latch (it was set) on the key then held, which skips nothing.
  EXPECT_EQ(MenuKeyLatch.rememberedKey, 0x1C);
  EXPECT_EQ(MenuKeyLatch.latched, 0) << "the key held at the demo's start skips nothing";
  ASSERT_GE(playback.packets.size(), std::size_t(kTurns * kSlots));
  for (int i = 0; i < kTurns * kSlots; ++i) {
    ASSERT_TRUE(SamePacket(playback.packets[i], ScriptedPacket(i / kSlots, i % kSlots))) << i;
  }
  // The stream's end ends the demo and the level.
  EXPECT_EQ(playback.endTurn, kTurns);
  EXPECT_EQ(playback.packets.back().PlayerAction_byte0, 0);
  EXPECT_EQ(LevelStateFlags(LocalPlayerRecord()), 0x08);
  EXPECT_FALSE(CloseDemoMovie());
}

TEST_F(DemoMovieTest, CommandsAndSkipsInThePlayback) {
  struct Case {
    const char* name;
    uint8_t command;  // sent by slot 0 in turn 40 of the recording
    bool skipAt40;    // a key is pressed from turn 40 on
    int endTurn;      // -1: the demo ran to the stream's end
    uint8_t playedCommand;
  };
  const Case cases[] = {
      {"13 goes on as 0", 13, false, kTurns, 0},
      {"2 ends", 2, false, 40, 0},
      {"29 ends", 29, false, 40, 0},
      {"12 is stored and played", 12, false, kTurns, 12},
      {"a skip", 36, true, 40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordDemo(40, c.command);
    LevelStateFlags(LocalPlayerRecord()) = 0;
    const ScopedKeyLatch keys({}, 0x1C);
    const Playback playback = PlayDemo(c.skipAt40 ? 40 : -1);
    EXPECT_EQ(playback.endTurn, c.endTurn);
    ASSERT_GT(playback.packets.size(), std::size_t(40 * kSlots));
    EXPECT_EQ(playback.packets[40 * kSlots].PlayerAction_byte0, c.playedCommand);
    EXPECT_EQ(LevelStateFlags(LocalPlayerRecord()), 0x08);
  }
}

TEST_F(DemoMovieTest, ALiveEndCommandAndACutStreamEndThePlayback) {
  RecordDemo();
  // Slot 1 ends the demo itself in the first turn, before its packet is read. (Slot 0's call
  // opened the demo; the start it restored holds the packets as they were when recorded.)
  GameModeFlags[0] = kDemoActive | kDemoPlayback;
  MoviePlayback(&SlotPacket(0));
  EXPECT_TRUE(SamePacket(SlotPacket(0), ScriptedPacket(0, 0)));
  SlotPacket(1) = PlayerInput{};
  SlotPacket(1).PlayerAction_byte0 = 2;
  MoviePlayback(&SlotPacket(1));
  EXPECT_EQ(GameModeFlags[0] & (kDemoActive | kDemoPlayback), 0);
  EXPECT_EQ(SlotPacket(1).PlayerAction_byte0, 0);
  EXPECT_FALSE(CloseDemoMovie());

  // A stream cut in its second packet ends there, the packet doing nothing.
  fs::resize_file(MoviePath("MVI00000.DAT"), 15);
  const Playback playback = PlayDemo();
  EXPECT_EQ(playback.endTurn, 0);
  ASSERT_EQ(playback.packets.size(), 2u);
  EXPECT_TRUE(SamePacket(playback.packets[0], ScriptedPacket(0, 0)));
  EXPECT_EQ(playback.packets[1].PlayerAction_byte0, 0);
}

TEST_F(DemoMovieTest, APlaybackWithoutItsStartStateChangesNothingAndEndsTheLevel) {
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  const Case cases[] = {
      {"SLEV000 missing", [this] { fs::remove(MoviePath("SLEV000.DAT")); }},
      {"SLEV000 short", [this] { fs::resize_file(MoviePath("SLEV000.DAT"), 1000); }},
      {"MVI00000 missing", [this] { fs::remove(MoviePath("MVI00000.DAT")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordDemo();
    ChangeTheLevel();
    c.damage();
    LevelStateFlags(LocalPlayerRecord()) = 0;
    const uint64_t changed = StartDigest();
    GameModeFlags[0] = kDemoActive | kDemoPlayback;
    SlotPacket(0) = ScriptedPacket(3, 0);
    MoviePlayback(&SlotPacket(0));
    EXPECT_EQ(GameModeFlags[0], kDemoActive) << "only the playback bit goes";
    EXPECT_EQ(SlotPacket(0).PlayerAction_byte0, 0);
    EXPECT_EQ(LevelStateFlags(LocalPlayerRecord()), 0x08);
    LevelStateFlags(LocalPlayerRecord()) = 0;
    EXPECT_EQ(StartDigest(), changed);
  }
}

// kept: a missing start map leaves the planes; mend: a map that is not whole counts as
// missing, with a warning.
TEST_F(DemoMovieTest, AMissingOrShortStartMapLeavesThePlanes) {
  for (const bool shortMap : {false, true}) {
    SCOPED_TRACE(shortMap);
    RecordDemo();
    const uint8_t recordedCell = MapHeightPlane[100];
    ChangeTheLevel();
    if (shortMap) {
      fs::resize_file(MoviePath("SMAP000.DAT"), 1000);
    } else {
      fs::remove(MoviePath("SMAP000.DAT"));
    }
    ScopedLogCapture log;
    ASSERT_TRUE(MovieReadStart(0));
    EXPECT_NE(MapHeightPlane[100], recordedCell);
    EXPECT_EQ(log.sink().Contains("Demo start map " + MoviePath("SMAP000.DAT") +
                                  " is not 463554 bytes; the map stays as it is"),
              shortMap);
  }
}

// mend: a demo whose start could not be saved was recorded anyway and could never play.
TEST_F(DemoMovieTest, ARecordingWhoseStartCannotBeSavedIsRefused) {
  fs::create_directories(MoviePath("SLEV000.DAT"));  // a folder where the file must go
  GameModeFlags[0] = kDemoActive | kDemoRecording;
  SlotPacket(0) = ScriptedPacket(0, 0);
  MoviePlayback(&SlotPacket(0));
  EXPECT_EQ(GameModeFlags[0], kDemoActive) << "the recording request ends";
  EXPECT_FALSE(fs::exists(MoviePath("MVI00000.DAT")));
  EXPECT_FALSE(CloseDemoMovie());
  // A packet outside the slots' packets opens nothing.
  GameModeFlags[0] = kDemoActive | kDemoRecording;
  fs::remove(MoviePath("SLEV000.DAT"));
  PlayerInput outside = ScriptedPacket(0, 0);
  MoviePlayback(&outside);
  EXPECT_FALSE(fs::exists(MoviePath("MVI00000.DAT")));
}

}  // namespace
