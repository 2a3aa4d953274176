// The recorder's file: the bytes it writes, what it reads back, damaged files refused whole,
// a write that fails keeping the previous file, and the set-up and end around the main loop.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/recorder.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/forked_child.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_writer.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Returns the file's bytes as unsigned values, so whole files compare element by element and
// mismatches print as numbers.
std::vector<uint8_t> Bytes(const std::string& path) {
  const std::string text = ReadFileBytes(path);
  return {text.begin(), text.end()};
}

// A ten-byte packet whose first byte is the command; the rest are fixed filler, so two packets
// differ only by their command byte.
std::vector<uint8_t> Packet(uint8_t command) { return {command, 1, 2, 3, 4, 5, 6, 7, 8, 9}; }

// Copies a turn's packet into a plain vector so it can be compared with what `Packet` builds.
std::vector<uint8_t> PacketBytes(const RecordedTurns::Turn& turn) {
  return {turn.packet.begin(), turn.packet.end()};
}

// One level (3), no snapshot, slot 1 with one turn: the smallest recording with a turn.
Recording OneTurnRecording() {
  // Mirrors `kOneTurnFile` below: level 3, slot 1, turn 7 with seed 0x11223344 and the command-36
  // packet, with no setup stored.
  Recording recording;
  RecordedPlayer& player = GetRecordingLevel(recording, 3).players[1];
  player.slot = 1;
  player.turns.Set(7, 0x11223344, Packet(36));
  return recording;
}

// The same recording in the file-building helper's terms. Its serialised form is 264 bytes, which
// the byte-exact and damage tests depend on.
const std::vector<RecordingFileLevel> kOneTurnFile = {
    {3, {}, {{1, {}, {{7, 0x11223344, Packet(36)}}}}}};

// Gives each test its own temporary directory, so a file name such as "damaged.rec" can be reused
// inside a loop without touching another test's files.
class RecorderTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }
  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
    return dir_.Write(name, bytes);
  }
  TempDir dir_;
};

TEST_F(RecorderTest, WritesTheFileByteForByte) {
  const std::string path = Path("one.rec");
  ASSERT_TRUE(WriteRecording(OneTurnRecording(), path));
  const std::vector<uint8_t> written = Bytes(path);
  // With no snapshot and no stored setup, the single turn still takes 264 bytes, because the setup
  // arrays are always written.
  EXPECT_EQ(written.size(), 264u);
  EXPECT_EQ(written, RecordingFileBytes(kOneTurnFile)) << "absent arrays are 208 zeros";

  // A stored set-up goes out in its four arrays, each whole, in order.
  Recording withSetup = OneTurnRecording();
  // The four arrays hold 26 entries each. Their offsets in the 208-byte block are 0 for
  // spellEnabled (2 bytes each, 52 bytes), 52 for quickSlots, 78 for spellLevels and 104 for
  // experience (4 bytes each). Total: 52 + 26 + 26 + 104 = 208.
  RecordedPlayerSetup setup{};
  setup.spellEnabled[0] = 0x0102;
  setup.quickSlots[25] = 0x33;
  setup.spellLevels[0] = 0x44;
  setup.experience[25] = 0x05060708;
  withSetup.levels[3].players[1].setup = setup;
  std::vector<uint8_t> arrays(208, 0);
  // spellEnabled[0] = 0x0102 is stored low byte first, so 0x02 comes before 0x01.
  arrays[0] = 0x02;
  arrays[1] = 0x01;
  arrays[52 + 25] = 0x33;
  arrays[78] = 0x44;
  // experience[25] starts at 104 + 25 * 4 = 204, and 0x05060708 is written little-endian as 08 07
  // 06 05, ending exactly at byte 208.
  const uint8_t experience[] = {0x08, 0x07, 0x06, 0x05};
  std::memcpy(arrays.data() + 104 + 25 * 4, experience, sizeof experience);
  std::vector<RecordingFileLevel> expected = kOneTurnFile;
  expected[0].players[0].setup = arrays;
  ASSERT_TRUE(WriteRecording(withSetup, path));
  const std::vector<uint8_t> withArrays = Bytes(path);
  const std::vector<uint8_t> wanted = RecordingFileBytes(expected);
  ASSERT_EQ(withArrays.size(), wanted.size());
  // Compares byte by byte so that a failure reports the offset of the first wrong field.
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    EXPECT_EQ(+withArrays[i], +wanted[i]) << "at " << i;
  }
}

TEST_F(RecorderTest, ReadsTheSecondSeedCopyAndKeepsNothingFromAnEmptyRecording) {
  std::vector<RecordingFileLevel> file = kOneTurnFile;
  // The file carries the seed twice per turn. The read keeps the second copy, so the seed comes
  // back as 0x55667788 rather than the 0x11223344 in the first field.
  file[0].players[0].turns[0].secondSeed = 0x55667788;
  Recording read;
  ASSERT_TRUE(ReadRecording(read, WriteFile("seeds.rec", RecordingFileBytes(file))));
  const std::optional<RecordedTurns::Turn> turn = read.levels.at(3).players.at(1).turns.Find(7);
  ASSERT_TRUE(turn);
  EXPECT_EQ(turn->seed, 0x55667788u);
  EXPECT_EQ(PacketBytes(*turn), Packet(36));
  // A file always holds the arrays, so every player read back has a setup, even when it was
  // written with none.
  EXPECT_TRUE(read.levels.at(3).players.at(1).setup.has_value());

  const std::string empty = Path("empty.rec");
  // A recording with no level has nothing to write. The write reports failure and creates no file
  // at that path.
  EXPECT_FALSE(WriteRecording(Recording{}, empty));
  EXPECT_FALSE(fs::exists(empty));
}

// A file written elsewhere may hold a slot's turns out of order or a turn twice: they are kept
// in turn order, the copy read last counting, and packets of any length keep their bytes.
TEST_F(RecorderTest, TurnsOutOfOrderOrRepeatedReadAsTheLastCopyInTurnOrder) {
  // 37 bytes, so the test covers a packet length other than `Packet`'s ten.
  const std::vector<uint8_t> longPacket(37, 0xAB);
  const std::vector<RecordingFileLevel> file = {
      {3,
       {},
       {{1,
         {},
         {{9, 0x9, Packet(90)}, {3, 0x3, {}}, {9, 0x99, Packet(99)}, {5, 0x5, longPacket}}}}}};
  Recording read;
  ASSERT_TRUE(ReadRecording(read, WriteFile("unordered.rec", RecordingFileBytes(file))));
  const RecordedTurns& turns = read.levels.at(3).players.at(1).turns;
  // Four entries but only turns 3, 5 and 9: the two copies of turn 9 collapse into one, and turn 3
  // keeps its empty packet.
  ASSERT_EQ(turns.size(), 3u);
  // Listed in turn order. Turn 9 carries seed 0x99, from the copy that appears later in the file.
  const struct {
    uint32_t turn;
    uint32_t seed;
    std::vector<uint8_t> packet;
  } expected[] = {{3, 0x3, {}}, {5, 0x5, longPacket}, {9, 0x99, Packet(99)}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(turns[i].turn, expected[i].turn);
    EXPECT_EQ(turns[i].seed, expected[i].seed);
    EXPECT_EQ(PacketBytes(turns[i]), expected[i].packet);
  }
  // Lookups match exact turn numbers only. A turn between two stored ones is not found.
  EXPECT_FALSE(turns.Find(4));

  // A level block naming the slot again adds its turns, the later copy counting.
  std::vector<RecordingFileLevel> twice = file;
  // Turn 5 is replaced (seed 0x5 becomes 0x55) and turn 11 is new: 3 + 1 = 4 turns.
  twice.push_back({3, {}, {{1, {}, {{5, 0x55, Packet(55)}, {11, 0xB, Packet(11)}}}}});
  Recording again;
  ASSERT_TRUE(ReadRecording(again, WriteFile("twice.rec", RecordingFileBytes(twice))));
  const RecordedTurns& merged = again.levels.at(3).players.at(1).turns;
  ASSERT_EQ(merged.size(), 4u);
  EXPECT_EQ(merged.Find(5)->seed, 0x55u);
  EXPECT_EQ(PacketBytes(*merged.Find(11)), Packet(11));
  EXPECT_EQ(merged.Find(9)->seed, 0x99u);

  // Stored one by one the same turns end alike; a longer replacement keeps its bytes whole.
  RecordedTurns stored;
  stored.Set(9, 0x9, Packet(90));
  stored.Set(3, 0x3, {});
  stored.Set(5, 0x5, Packet(50));
  stored.Set(9, 0x99, Packet(99));
  // Replacing turn 5's ten-byte packet with the 37-byte one must leave all 37 bytes, so `stored`
  // equals what the unordered file read back.
  stored.Set(5, 0x5, longPacket);
  EXPECT_TRUE(stored == turns);
}

// Random recordings read back into what was written, and write again to the same bytes.
TEST_F(RecorderTest, RandomRecordingsRoundTrip) {
  // A fixed seed makes the twenty rounds the same in every run, so a failing round can be
  // replayed.
  std::mt19937 random(50);
  for (int round = 0; round < 20; ++round) {
    Recording recording;
    const int levels = 1 + static_cast<int>(random() % 4);
    for (int l = 0; l < levels; ++l) {
      RecordedLevel& level = GetRecordingLevel(recording, static_cast<uint16_t>(random() % 300));
      for (uint32_t s = random() % 3; s > 0; --s) {
        level.snapshots.push_back(std::vector<uint8_t>(random() % 40, uint8_t(random())));
      }
      for (uint32_t p = random() % 4; p > 0; --p) {
        // Slots may repeat and turn numbers may collide, which exercises the merge-and-replace
        // paths through the round trip as well.
        RecordedPlayer& player = level.players[static_cast<uint16_t>(random() % 8)];
        if (random() % 2) {
          RecordedPlayerSetup setup{};
          setup.experience[random() % 26] = static_cast<uint32_t>(random());
          setup.spellEnabled[random() % 26] = static_cast<uint16_t>(random());
          player.setup = setup;
        }
        for (uint32_t t = random() % 30; t > 0; --t) {
          const uint32_t number = static_cast<uint32_t>(random());
          player.turns.Set(number, static_cast<uint32_t>(random()), Packet(uint8_t(random())));
        }
      }
      // The written slot comes from `player.slot`, so each player's field is set to its map key
      // before writing.
      for (auto& [slot, player] : level.players) {
        player.slot = slot;
      }
    }
    const std::string path = Path("random.rec");
    ASSERT_TRUE(WriteRecording(recording, path));
    Recording read;
    ASSERT_TRUE(ReadRecording(read, path));
    ASSERT_EQ(read.levels.size(), recording.levels.size());
    for (const auto& [number, level] : recording.levels) {
      const RecordedLevel& back = read.levels.at(number);
      EXPECT_EQ(back.snapshots, level.snapshots);
      ASSERT_EQ(back.players.size(), level.players.size());
      for (const auto& [slot, player] : level.players) {
        const RecordedPlayer& other = back.players.at(slot);
        EXPECT_EQ(other.turns.size(), player.turns.size());
        EXPECT_TRUE(other.turns == player.turns);
        const RecordedPlayerSetup setup = player.setup.value_or(RecordedPlayerSetup{});
        // Players written without a setup come back with an all-zero one, so both sides are
        // compared as raw bytes against zeros when absent.
        EXPECT_EQ(std::memcmp(&other.setup.value(), &setup, sizeof setup), 0);
      }
    }
    // Writing what was read must reproduce the exact bytes, which shows the read loses nothing the
    // file format stores.
    const std::vector<uint8_t> first = Bytes(path);
    ASSERT_TRUE(WriteRecording(read, path));
    EXPECT_EQ(Bytes(path), first);
  }
}

void Store32(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// A damaged file is refused whole: false, nothing kept, an error naming the file, and no
// allocation sized by a count or a length the file cannot hold.
TEST_F(RecorderTest, DamagedFilesAreRefusedWhole) {
  // Each case below changes one field of this 264-byte file at the offset the case is named for,
  // or cuts the file at a given length.
  const std::vector<uint8_t> good = RecordingFileBytes(kOneTurnFile);
  ASSERT_EQ(good.size(), 264u);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  // Every prefix from 0 to 263 bytes must be refused, including a cut that falls exactly on a
  // field boundary.
  for (std::size_t length = 0; length < good.size(); ++length) {
    cases.emplace_back("cut at " + std::to_string(length),
                       std::vector<uint8_t>(good.begin(), good.begin() + length));
  }
  std::vector<uint8_t> bytes = good;
  bytes[5] ^= 1;
  cases.emplace_back("magic", bytes);
  bytes = good;
  Store32(bytes, 20, 0xFFFFFFFF);
  cases.emplace_back("snapshot count", bytes);
  bytes = good;
  bytes[18] = bytes[19] = 0xFF;
  cases.emplace_back("player count", bytes);
  bytes = good;
  Store32(bytes, 26, 0xFFFFFFFF);
  cases.emplace_back("turn count", bytes);
  bytes = good;
  // The packet length field sits after the level, player and setup fields and twelve bytes into
  // the turn. 0xFFFFFFF0 claims far more bytes than remain.
  Store32(bytes, 16 + 8 + 6 + 208 + 12, 0xFFFFFFF0);
  cases.emplace_back("packet length past the end", bytes);
  bytes = good;
  // An intact file followed by extra data is refused, so the read must consume the file exactly to
  // its end.
  bytes.push_back(0);
  cases.emplace_back("one trailing byte", bytes);
  // A snapshot whose length runs past the end.
  std::vector<RecordingFileLevel> snapshotFile = kOneTurnFile;
  snapshotFile[0].snapshots = {std::vector<uint8_t>(8, 1)};
  bytes = RecordingFileBytes(snapshotFile);
  // This file has one 8-byte snapshot, and its length field becomes 0x7FFFFFFF.
  Store32(bytes, 24, 0x7FFFFFFF);
  cases.emplace_back("snapshot length", bytes);

  ScopedLogCapture log;
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    const std::string path = WriteFile("damaged.rec", file);
    // Runs the read under a 1 GiB address-space limit. Sizing a buffer from a corrupted count such
    // as 0xFFFFFFFF would break the limit and fail the case.
    EXPECT_TRUE(RunUnderAddressSpaceLimit(std::size_t(1) << 30, [&] {
      Recording read;
      GetRecordingLevel(read, 9);  // anything read before is emptied too
      return !ReadRecording(read, path) && read.levels.empty();
    }));
  }
  Recording read;
  // cases[20] is the file cut at 20 bytes, so the error names offset 20 of a 20-byte file.
  EXPECT_FALSE(ReadRecording(read, WriteFile("cut.rec", cases[20].second)));
  EXPECT_TRUE(log.sink().Contains("Recording " + Path("cut.rec") + ": damaged at offset 20 of 20"));
}

// mend: a full disk reported success and the rewrite destroyed the last good copy.
TEST_F(RecorderTest, AFailedWriteKeepsThePreviousFile) {
  const std::string path = Path("kept.rec");
  ASSERT_TRUE(WriteRecording(OneTurnRecording(), path));
  const std::vector<uint8_t> before = Bytes(path);
  Recording bigger = OneTurnRecording();
  GetRecordingLevel(bigger, 4).snapshots.push_back(std::vector<uint8_t>(100000, 7));
  // Runs the write in a child process limited to 4096-byte files. The 100000-byte snapshot cannot
  // fit, and the child's status carries the write's result.
  const int status =
      RunWithFileSizeLimit(4096, [&] { return WriteRecording(bigger, path) ? 1 : 0; });
  // Keeps a child that could not apply the limit apart from a write that truly failed.
  ASSERT_NE(status, kChildSetUpFailed);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Bytes(path), before);
  // Nothing remains next to the output: no leftover file ending in ".tmp".
  EXPECT_TRUE(FileNamesEndingIn(fs::path(path).parent_path(), ".tmp").empty());
  // A path whose folder does not exist fails the write.
  EXPECT_FALSE(WriteRecording(bigger, Path("missing/folder.rec")));
}

// The level start: a recording stores a snapshot per visit; a playback restores the visit's
// own snapshot, and the third visit of a level with two snapshots gets none.
TEST_F(RecorderTest, SnapshotsFollowTheVisits) {
  Recording recording;
  recording.recording = true;
  for (uint8_t visit = 1; visit <= 2; ++visit) {
    // The visit counter is raised before each snapshot, as at a level start. The recorded snapshot
    // is stored under that visit.
    ++recording.visits[5];
    RecordLevelSnapshot(recording, 5, {visit});
  }
  EXPECT_EQ(recording.levels[5].snapshots, (std::vector<std::vector<uint8_t>>{{1}, {2}}));

  Recording playback;
  playback.playing = true;
  playback.levels = recording.levels;
  std::vector<const std::vector<uint8_t>*> found;
  // The playback counts its own visits from zero. Visit n gets snapshot n, and a visit past the
  // stored ones gets null.
  for (int visit = 1; visit <= 3; ++visit) {
    ++playback.visits[5];
    found.push_back(GetLevelSnapshot(playback, 5));
  }
  ASSERT_NE(found[0], nullptr);
  ASSERT_NE(found[1], nullptr);
  EXPECT_EQ(*found[0], std::vector<uint8_t>{1});
  EXPECT_EQ(*found[1], std::vector<uint8_t>{2});
  EXPECT_EQ(found[2], nullptr);
  // Level 6 was never recorded, so it has no snapshot for any visit.
  EXPECT_EQ(GetLevelSnapshot(playback, 6), nullptr);

  // A resave: the first visit replaces the stored snapshots, a level not recorded is dropped,
  // and every snapshot rewrites the output file.
  playback.visits.clear();
  playback.outputPath = Path("resaved.rec");
  ++playback.visits[5];
  RecordLevelSnapshot(playback, 5, {9});
  // Level 6 has no visit counted and no stored level, so its snapshot is dropped rather than
  // added.
  RecordLevelSnapshot(playback, 6, {9});
  EXPECT_EQ(playback.levels[5].snapshots, (std::vector<std::vector<uint8_t>>{{9}}));
  EXPECT_EQ(playback.levels.count(6), 0u);
  Recording resaved;
  ASSERT_TRUE(ReadRecording(resaved, playback.outputPath));
  EXPECT_EQ(resaved.levels.at(5).snapshots, playback.levels.at(5).snapshots);
}

class RecorderSetUpTest : public RecorderTest {
 protected:
  // `ActiveRecording` and `CommandLineOptions` are global. Ending the recording and resetting the
  // options keeps one test's recorder from reaching the next.
  void TearDown() override {
    EndRecording();
    CommandLineOptions = CommandLineOptionSet{};
  }
};

TEST_F(RecorderSetUpTest, TheOptionsChooseWhatTheRecorderDoes) {
  const std::string good = WriteFile("good.rec", RecordingFileBytes(kOneTurnFile));
  std::vector<uint8_t> cut = RecordingFileBytes(kOneTurnFile);
  cut.pop_back();
  const std::string damaged = WriteFile("damaged.rec", cut);
  struct Case {
    const char* name;
    std::string play;
    std::string record;
    bool exists;
    bool playing;
    bool recording;
    std::string outputPath;
  };
  // The columns are: play file, record file, whether a recorder exists, whether it is playing or
  // recording, and its output path. Naming the same file for both play and record plays it back
  // and rewrites it in place.
  const std::vector<Case> cases = {
      {"nothing", "", "", false, false, false, ""},
      {"record", "", Path("out.rec"), true, false, true, ""},
      {"play", good, "", true, true, false, ""},
      {"resave", good, good, true, true, false, good},
      {"missing play file records", Path("none.rec"), Path("out.rec"), true, false, true, ""},
      {"damaged play file", damaged, "", true, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedLogCapture log;
    CommandLineOptions.play_file = c.play;
    CommandLineOptions.record_file = c.record;
    // The recorder is chosen only from the two file options, so each case sets both before the
    // call.
    SetUpRecording();
    ASSERT_EQ(ActiveRecording != nullptr, c.exists);
    EXPECT_EQ(RecordingIsPlaying(), c.playing);
    EXPECT_EQ(RecordingIsRecording(), c.recording);
    if (c.exists) {
      EXPECT_EQ(ActiveRecording->outputPath, c.outputPath);
    }
    // A damaged play file leaves a recorder that neither plays nor records, and logs why.
    if (c.play == damaged) {
      EXPECT_TRUE(
          log.sink().Contains("Recording " + damaged + " is not played: it could not be read"));
    }
    EndRecording();
    EXPECT_EQ(ActiveRecording, nullptr);
  }
}

// The recorder as the turn input and the player set-up use it, and the end of the game.
TEST_F(RecorderSetUpTest, ARecordedGameIsWrittenAtTheEndAndPlaysBack) {
  // Recording mode: input and setups are stored in memory, and the file appears only when
  // `EndRecording` writes it.
  const std::string path = Path("game.rec");
  CommandLineOptions.record_file = path;
  SetUpRecording();
  PlayerInput packet{};
  packet.PlayerAction_byte0 = 36;
  RecordInput(2, 0, 10, 0xABCD, packet);
  RecordedPlayerSetup setup{};
  setup.experience[3] = 99;
  // A player counts as recorded only once its setup is stored; recorded input alone is not enough.
  EXPECT_FALSE(HasRecordedPlayer(2, 0));
  RecordPlayerSetup(2, 0, setup);
  EXPECT_TRUE(HasRecordedPlayer(2, 0));
  RecordedInput entry;
  // While recording, stored input cannot be read back.
  EXPECT_FALSE(GetRecordedInput(2, 0, 10, entry)) << "only while playing";
  EndRecording();
  ASSERT_TRUE(fs::exists(path));

  // The options are reset so that only the play file is named, and the new recorder reads the file
  // just written.
  CommandLineOptions = CommandLineOptionSet{};
  CommandLineOptions.play_file = path;
  SetUpRecording();
  ASSERT_TRUE(RecordingIsPlaying());
  ASSERT_TRUE(GetRecordedInput(2, 0, 10, entry));
  EXPECT_EQ(entry.seed, 0xABCDu);
  // The stored packet is ten bytes, with the action byte 36 first.
  EXPECT_EQ(entry.packet.size(), 10u);
  EXPECT_EQ(entry.packet[0], 36);
  EXPECT_FALSE(GetRecordedInput(2, 0, 11, entry));
  // Lookups match all three arguments: another turn (11) or another second argument (1) finds
  // nothing.
  EXPECT_FALSE(GetRecordedInput(2, 1, 10, entry));
  RecordedPlayerSetup back{};
  ASSERT_TRUE(GetRecordedPlayer(2, 0, back));
  EXPECT_EQ(back.experience[3], 99u);
  // A setup recorded under (2, 0) is not found under (3, 0).
  EXPECT_FALSE(GetRecordedPlayer(3, 0, back));
  RecordInput(2, 0, 11, 1, packet);  // not recording: nothing stored
  EXPECT_FALSE(GetRecordedInput(2, 0, 11, entry));
}

}  // namespace
