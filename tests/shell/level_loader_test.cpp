// Level loading over temporary game trees: LEVELS.TAB / LEVELS.DAT written by the fixture
// kit into the custom levels folder (GLOAMRE/CLEVELS) or the CD folder's LEVELS, user
// level files, and the map-type globals. The sound-bank load and ResetSpellFlags are
// recording fakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/data/level_loader.h"
#include "engine/shell/data/resource_table.h"
#include "engine/ui/ui.h"
#include "tests/support/game_tree.h"
#include "tests/support/level_record_builder.h"
#include "tests/support/levels_archive_writer.h"
#include "tests/support/log_capture.h"
#include "tests/support/rnc_pack.h"
#include "tests/support/sample_bytes.h"
#include "tests/support/temp_dir.h"

namespace {
// Each bank number passed to the fake sound-bank loader, in call order.
std::vector<int> gBanksLoaded;
// How many times the fake resetSpellFlags ran.
int gSpellFlagResets = 0;
// SpellDefinitionTable[4][26] as it stood when the reset ran, so a test can tell whether the table
// changed before the reset.
uint8_t gKind4ByteAtReset = 0;
}  // namespace

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Start of the level-order entries in the record's image.
constexpr std::size_t kOrders = LevelRecordBuilder::kLevelOrdersOffset;

// A byte copy of the whole in-memory record, for comparing before and after a load.
Bytes RecordBytes(const LevelRecord& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  return {p, p + sizeof record};
}

// What the loader must make of a level over the record `before`: the editor image's bytes
// (the stored ones, orders widened), the 4-byte order tails as they were, MapType 0 unless
// it is 1 or 2.
Bytes Expected(const LevelRecordBuilder& level, const Bytes& before) {
  // Starts from the builder's editor image, then patches the parts the loader does not write.
  Bytes expected = level.EditorImage();
  for (std::size_t i = 0; i < LevelRecordBuilder::kLevelOrderCount; ++i) {
    // Each order entry takes 12 bytes, and its last four, at +8, keep whatever the record held
    // before; for entry 2 they sit at kOrders + 32.
    const std::size_t tail = kOrders + 12 * i + 8;
    std::copy(before.begin() + tail, before.begin() + tail + 4, expected.begin() + tail);
  }
  uint8_t& mapType = expected[LevelRecordBuilder::kMapTypeOffset];
  // Any other stored map type becomes 0, so 3 and 255 both load as 0.
  if (mapType != 1 && mapType != 2) {
    mapType = 0;
  }
  return expected;
}

LevelRecordBuilder PatternLevel(uint32_t seed, uint16_t id, uint8_t mapType = 0) {
  LevelRecordBuilder level;
  level.FillPattern(seed).LevelId(id).MapType(mapType);
  return level;
}

// True when any captured line contains `part` as a substring.
bool LogHas(LogCaptureSink& sink, const std::string& part) {
  const auto lines = sink.Lines();
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

class LevelLoadTest : public testing::Test {
 protected:
  // The fake records the bank and reports failure, so a load goes on without a sound bank.
  ScopedHook<bool(uint8_t)> soundBankLoader_{PlatformServices.loadSoundBank, [](uint8_t bank) {
                                               gBanksLoaded.push_back(bank);
                                               return false;
                                             }};
  ScopedHook<void()> spellFlagsFake_{ActorServices.resetSpellFlags, [] {
                                       ++gSpellFlagResets;
                                       // Reads the table at the moment of the reset.
                                       gKind4ByteAtReset = SpellDefinitionTable[4][26];
                                     }};

  void SetUp() override {
    // Config globals and resources are reset so no state carries over between tests.
    ConfigGlobals = ConfigGlobalsRecord{};
    ReleaseResourceBuffers();
    // The loader unpacks into this buffer, so it must be loaded before any level is.
    ASSERT_EQ(LoadResource(ResourceTable[29]), 1);  // *BScreen, the loader's scratch
    // 0xEE in every byte, so any byte the loader leaves untouched is recognisable.
    std::memset(&record(), 0xEE, sizeof(LevelRecord));
    gBanksLoaded.clear();
    gSpellFlagResets = 0;
    // Sentinel; a successful load replaces it with the level's ID.
    D41A0_0.dword_0x4 = 0xDEAD;
  }
  void TearDown() override { ReleaseResourceBuffers(); }

  LevelRecord& record() { return D41A0_0.str_2FECE; }
  fs::path CustomLevels() const { return fs::path(tree_.root()) / "GLOAMRE" / "CLEVELS"; }
  fs::path CdLevels() const { return fs::path(tree_.root()) / "CD_Files" / "LEVELS"; }

  // Loads `level` and checks that a failure changed nothing.
  bool Load(int16_t level, const std::string& user = {}, std::string* problem = nullptr) {
    // On failure the record, the sound banks and the level ID must all be as they were.
    const Bytes before = RecordBytes(record());
    const bool loaded = LevelDecompress_533B0(level, record(), user, problem);
    if (!loaded) {
      EXPECT_EQ(RecordBytes(record()), before);
      EXPECT_TRUE(gBanksLoaded.empty());
      EXPECT_EQ(+D41A0_0.dword_0x4, 0xDEADu);
    }
    return loaded;
  }

  // The tree has no CD LEVELS folder; each test writes the archives it needs.
  GameTree tree_{GameTreeOptions{.cdLevels = false}};
  // HOME points into the temporary tree while the fixture lives.
  ScopedEnv home_{"HOME", tree_.home().c_str()};
};

TEST_F(LevelLoadTest, ConversionWidensTheLevelOrdersAndNormalisesTheMapType) {
  LevelRecordBuilder level = PatternLevel(1, 77);
  for (std::size_t i = 0; i < LevelRecordBuilder::kLevelOrderCount; ++i) {
    // Entry i gets the values i + 1, i, 100 + i and 0x01020304 × (i + 1).
    level.LevelOrder(i, static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i),
                     static_cast<uint16_t>(100 + i), 0x01020304u * static_cast<uint32_t>(i + 1));
  }
  const struct {
    uint8_t stored;
    uint8_t inMemory;
  } mapTypes[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {255, 0}};
  for (const auto& m : mapTypes) {
    SCOPED_TRACE(int{m.stored});
    level.MapType(m.stored);
    // Taken before each conversion because Expected copies the order tails from it.
    const Bytes before = RecordBytes(record());
    ConvertLevelRecord(level.Stored().data(), record());
    EXPECT_EQ(RecordBytes(record()), Expected(level, before));
    EXPECT_EQ(+record().MapType, m.inMemory);
  }
  // Entry 10 carries word 110 and number 0x01020304 × 11, which arrives whole in the number view.
  EXPECT_EQ(+record().array_0x3647A[10].str_0x3647A_2.word, 110);
  EXPECT_EQ(+record().array_0x3647A[10].str_0x3647C_4.dword, 0x01020304u * 11);
}

// The eight objective definitions the objectives and the interface read, from their
// stored bytes: kind, parameter and the two further words of each.
TEST_F(LevelLoadTest, ObjectiveDefinitionsComeFromTheirStoredBytes) {
  struct Case {
    uint8_t kind;
    uint16_t parameter, x, y;
  };
  // Includes edge values such as 0xFFFF and kind 255, so a truncated or clamped field would show.
  const Case cases[8] = {{1, 37, 0, 0},       {2, 740, 12, 34},   {5, 80, 0xFFFF, 1},
                         {7, 3, 200, 200},    {9, 2, 65535, 0},   {255, 0, 0, 0},
                         {6, 1199, 256, 512}, {255, 0xABCD, 7, 9}};
  LevelRecordBuilder level = PatternLevel(1, 77);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    level.Objective(i, cases[i].kind, cases[i].parameter, cases[i].x, cases[i].y);
  }
  ConvertLevelRecord(level.Stored().data(), record());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const ObjectiveDefinition& objective = record().str_0x36442[i];
    EXPECT_EQ(+objective.index_0, cases[i].kind);
    EXPECT_EQ(+objective.stage_1, cases[i].parameter);
    EXPECT_EQ(+objective._axis_2d.x, cases[i].x);
    EXPECT_EQ(+objective._axis_2d.y, cases[i].y);
  }
}

// The computer wizards' skills and the starting castles the wizards' rebirth reads.
TEST_F(LevelLoadTest, WizardSkillsAndStartingCastlesComeFromTheirStoredBytes) {
  LevelRecordBuilder level = PatternLevel(1, 77);
  for (std::size_t slot = 0; slot < 8; ++slot) {
    const auto n = static_cast<uint16_t>(slot);
    // Slot n gets 0x100 + n to 0x400 + n, so each of the four skills and each slot is distinct.
    level.WizardSkills(slot, 0x100 + n, 0x200 + n, 0x300 + n, 0x400 + n);
    level.StartingCastle(slot, static_cast<uint8_t>(slot + 1));
  }
  ConvertLevelRecord(level.Stored().data(), record());
  for (std::size_t slot = 0; slot < 8; ++slot) {
    SCOPED_TRACE(slot);
    const WizardMapSettings& settings = record().WizardMapSettings_0x360D2[slot];
    EXPECT_EQ(+settings.Aggression_0x360D5, 0x100 + slot);
    EXPECT_EQ(+settings.Reflexes_0x360D9, 0x200 + slot);
    EXPECT_EQ(+settings.Perception_0x360DD, 0x300 + slot);
    EXPECT_EQ(+settings.Life_0x3612F, 0x400 + slot);
    // The starting castle of slot n is n + 1.
    EXPECT_EQ(+record().array_0x2FED9[slot], slot + 1);
  }
}

TEST_F(LevelLoadTest, PlainAndPackedRecordsLoad) {
  LevelsArchiveWriter archive;
  std::vector<LevelRecordBuilder> levels;
  // Method 0 stores the record plain; 1 and 2 pack it.
  for (int method : {0, 1, 2}) {
    levels.push_back(PatternLevel(10 + method, static_cast<uint16_t>(500 + method),
                                  static_cast<uint8_t>(method)));
    archive.AddRecord(levels.back().Stored(), method);
  }
  archive.WriteTo(CdLevels());
  // Loaded from last to first, so each load overwrites a record left by a different level.
  for (int16_t n = 2; n >= 0; --n) {
    SCOPED_TRACE(n);
    const Bytes before = RecordBytes(record());
    ASSERT_TRUE(Load(n));
    EXPECT_EQ(RecordBytes(record()), Expected(levels[n], before));
    EXPECT_EQ(+D41A0_0.dword_0x4, 500u + n);
    // The loader clears the record's bytes from the scratch after use.
    EXPECT_TRUE(std::all_of(BackScreen, BackScreen + kStoredLevelRecordBytes, [](uint8_t b) {
      return b == 0;
    })) << "kept: the scratch's record bytes are zeroed";
  }
}

TEST_F(LevelLoadTest, CustomLevelsComeBeforeTheCdAndEachFileIsFoundOnItsOwn) {
  LevelsArchiveWriter custom;
  custom.AddRecord(PatternLevel(20, 100).Stored(), 1);
  LevelsArchiveWriter cd;
  cd.AddRecord(PatternLevel(21, 200).Stored(), 2);

  custom.WriteTo(CustomLevels());
  cd.WriteTo(CdLevels());
  ASSERT_TRUE(Load(0));
  // Both folders hold level 0; the custom folder's copy (ID 100) wins.
  EXPECT_EQ(+record().levelID_2FED0, 100);

  // WriteTo's flags choose the TAB and the DAT. Here the custom folder keeps only the DAT and the
  // CD gets only the TAB, and the loader still combines the two.
  fs::remove(CustomLevels() / "LEVELS.TAB");
  custom.WriteTo(CustomLevels(), false, true);
  custom.WriteTo(CdLevels(), true, false);
  ASSERT_TRUE(Load(0));
  EXPECT_EQ(+record().levelID_2FED0, 100) << "DAT from CLEVELS, TAB from the CD";
}

TEST_F(LevelLoadTest, MissingLevelsFilesFailNamingTheFile) {
  LevelsArchiveWriter archive;
  archive.AddRecord(PatternLevel(22, 1).Stored(), 1);
  std::string problem;
  // Nothing has been written yet, so the DAT is the first file reported.
  EXPECT_FALSE(Load(0, {}, &problem));
  EXPECT_EQ(problem,
            "LEVELS.DAT opens neither in the levels folder (not found) nor in the CD "
            "folder's LEVELS");
  archive.WriteTo(CdLevels(), true, false);  // the TAB alone
  EXPECT_FALSE(Load(0, {}, &problem));
  // A TAB alone does not help: the message still starts with the DAT.
  EXPECT_EQ(problem.rfind("LEVELS.DAT opens neither", 0), 0u) << problem;
  fs::remove_all(CdLevels());
  archive.WriteTo(CustomLevels(), false, true);  // the DAT alone
  // With the DAT in the custom folder and no TAB anywhere, the message names the custom folder's
  // full path.
  EXPECT_FALSE(Load(0, {}, &problem));
  EXPECT_EQ(problem, "LEVELS.TAB opens neither in the levels folder \"" + CustomLevels().string() +
                         "\" nor in the CD folder's LEVELS");
}

TEST_F(LevelLoadTest, BadArchivesFailAndLeaveTheRecord) {
  const Bytes stored = PatternLevel(30, 30).Stored();
  const Bytes packed = RncPack(1, stored);
  RncPackOptions flip;
  // Flips one bit of the packed data so unpacking fails.
  flip.flipPackedBit = 200;
  struct Case {
    const char* name;
    std::function<void(LevelsArchiveWriter&)> build;
    int16_t level;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"block of no bytes",
       [&](auto& a) {
         a.AddRecord(stored, 1);
         a.AddRecord(stored, 1);
         // Entry 1, the end of level 0, is set to 0, so level 0's block has no bytes.
         a.Offset(1, 0);
       },
       0, "level 0"},
      {"end before start",
       [&](auto& a) {
         a.AddRecord(stored, 1);
         a.AddRecord(stored, 1);
         // Level 0 starts at 5000, past the point where entry 1 ends it.
         a.Offset(0, 5000);
       },
       0, "offsets 5000 to"},
      {"end past the file",
       [&](auto& a) {
         a.AddRecord(stored, 2);
         // With one record, entry 1 is the end mark; 60000 lies past the file.
         a.Offset(1, 60000);
       },
       0, "to 60000"},
      {"last level cut short",
       [&](auto& a) {
         a.AddRecord(stored, 0);
         // A single entry makes level 0 run to the end of the file, which is cut to 20000 bytes,
         // below the 26116 a record needs.
         a.TableEntries(1);
         a.CutDatTo(20000);
       },
       0, "less than a level record"},
      {"start past the file",
       [&](auto& a) {
         a.AddRecord(packed, 0);
         // The one entry starts level 0 at 900000, beyond the file.
         a.Offset(0, 900000);
         a.TableEntries(1);
       },
       0, "offsets 900000"},
      {"more than the scratch holds",
       [&](auto& a) {
         Bytes big = stored;
         // One byte more than the scratch buffer holds.
         big.resize(kBackScreenBytes + 1);
         a.AddBlock(big);
       },
       0, "level 0"},
      // The entries that hold the size of LEVELS.DAT mark the end: the count is of levels.
      {"no entry for the level", [&](auto& a) { a.AddRecord(stored, 1); }, 5,
       "LEVELS.TAB has no entry for level 5 (it lists 1 level, 0)"},
      {"the level after the last",
       [&](auto& a) {
         a.AddRecord(stored, 1);
         a.AddRecord(stored, 2);
       },
       2, "LEVELS.TAB has no entry for level 2 (it lists 2 levels, 0 to 1)"},
      {"a level past the end marks",
       [&](auto& a) {
         a.AddRecord(stored, 1);
         a.AddRecord(stored, 2);
         a.TableEntries(6);
       },
       7, "LEVELS.TAB has no entry for level 7 (it lists 2 levels, 0 to 1)"},
      {"an empty table",
       [&](auto& a) {
         a.AddRecord(stored, 1);
         a.TableEntries(0);
       },
       0, "LEVELS.TAB has no entry for level 0 (it lists no level)"},
      {"plain block one byte short",
       [&](auto& a) { a.AddBlock(Bytes(stored.begin(), stored.end() - 1)); }, 0, "26115 bytes"},
      {"packed block unpacking short",
       [&](auto& a) { a.AddBlock(RncPack(2, Bytes(stored.begin(), stored.begin() + 20000))); }, 0,
       "20000 bytes"},
      {"damaged packed block", [&](auto& a) { a.AddBlock(RncPack(1, stored, flip)); }, 0,
       "ERROR decompressing LEVELS.DAT\n"},
      {"negative level", [&](auto& a) { a.AddRecord(stored, 1); }, -56, "Level -56"},
  };
  // Each case runs twice: once logging the failure, once returning it through `problem`.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelsArchiveWriter archive;
    c.build(archive);
    archive.WriteTo(CdLevels());
    {
      ScopedLogCapture log;
      EXPECT_FALSE(Load(c.level));
      EXPECT_TRUE(LogHas(log.sink(), c.logged));
    }
    // A caller that reports the failure itself (the level start) gets the reason instead of
    // the log line; only the damaged block's "ERROR decompressing" line is logged all the same.
    ScopedLogCapture log;
    std::string problem;
    EXPECT_FALSE(Load(c.level, {}, &problem));
    // The damaged block is the one case whose reason differs from its log line.
    const bool damaged = std::string(c.logged) == "ERROR decompressing LEVELS.DAT\n";
    if (damaged) {
      EXPECT_NE(problem.find("does not unpack"), std::string::npos) << problem;
    } else {
      EXPECT_NE(problem.find(c.logged), std::string::npos) << problem;
    }
    // When a problem string is passed, only the damaged block logs at warning or above.
    EXPECT_EQ(log.sink().LinesAtOrAbove(spdlog::level::warn).size(), damaged ? 1u : 0u);
  }
}

TEST_F(LevelLoadTest, BlockFillingTheScratchExactlyLoads) {
  LevelsArchiveWriter archive;
  const LevelRecordBuilder level = PatternLevel(31, 31);
  Bytes block = level.Stored();
  // Padded with 0x5A to exactly the scratch size; the bytes after the record are ignored.
  block.resize(kBackScreenBytes, 0x5A);
  archive.AddBlock(block);
  archive.WriteTo(CdLevels());
  const Bytes before = RecordBytes(record());
  ASSERT_TRUE(Load(0));
  EXPECT_EQ(RecordBytes(record()), Expected(level, before));
}

TEST_F(LevelLoadTest, LastTableEntryRunsToTheEndOfTheFileAndHighLevelsChangeNothing) {
  LevelsArchiveWriter archive;
  archive.AddRecord(PatternLevel(40, 1).Stored(), 2);
  // Where the second record will start in the DAT, taken before it is added.
  const auto lastStart = static_cast<uint32_t>(archive.Dat().size());
  archive.AddRecord(PatternLevel(41, 999).Stored(), 1);
  // The table covers every level, and level 999's entry points at the second record. As the last
  // entry it has no end mark and runs to the end of the file.
  archive.TableEntries(kLevelCount).Offset(999, lastStart);
  archive.WriteTo(CdLevels());
  ASSERT_TRUE(Load(999));
  EXPECT_EQ(+record().levelID_2FED0, 999);

  const Bytes before = RecordBytes(record());
  gBanksLoaded.clear();
  D41A0_0.dword_0x4 = 0xDEAD;
  for (int16_t level : {int16_t{1000}, int16_t{32767}}) {
    // Levels 1000 and above succeed without touching the record, the banks or the ID, even with a
    // user file that does not exist.
    EXPECT_TRUE(LevelDecompress_533B0(level, record(), "no-such-file.kvx"));
    EXPECT_EQ(RecordBytes(record()), before);
    EXPECT_TRUE(gBanksLoaded.empty());
    EXPECT_EQ(+D41A0_0.dword_0x4, 0xDEADu);
  }
}

TEST_F(LevelLoadTest, EmptyDatKeepsTheRecordAndAppliesItsSettings) {
  LevelsArchiveWriter archive;
  // An empty DAT with three entries, the first pointing at 12345.
  archive.Offset(0, 12345).TableEntries(3);
  archive.WriteTo(CdLevels());
  const LevelRecordBuilder cave = PatternLevel(50, 42, 2).CaveCeiling(77);
  // The record already holds a cave level (map type 2) with ceiling 77 and ID 42; the load keeps
  // it and applies its settings.
  ConvertLevelRecord(cave.Stored().data(), record());
  const Bytes before = RecordBytes(record());
  ASSERT_TRUE(Load(0));
  EXPECT_EQ(RecordBytes(record()), before);
  EXPECT_EQ(CaveLevel, 1);
  EXPECT_EQ(CaveCeilingHeight, 77);
  EXPECT_EQ(gBanksLoaded, std::vector<int>{2});
  EXPECT_EQ(+D41A0_0.dword_0x4, 42u);
}

TEST_F(LevelLoadTest, UserLevelsAreReadByTheirSize) {
  const LevelRecordBuilder archived = PatternLevel(60, 600);
  LevelsArchiveWriter archive;
  archive.AddRecord(archived.Stored(), 1);
  archive.WriteTo(CdLevels());

  LevelRecordBuilder user = PatternLevel(61, 610);
  for (std::size_t i = 0; i < LevelRecordBuilder::kLevelOrderCount; ++i) {
    user.LevelOrder(i, static_cast<uint8_t>(3 + i), 0, static_cast<uint16_t>(i),
                    1000 + static_cast<uint32_t>(i), 0xA0A0A0A0u);
  }
  // MapType changes the builder in place, so the editor image carries map type 9 and the stored
  // form map type 1.
  const Bytes editorImage = user.MapType(9).EditorImage();
  const Bytes stored = user.MapType(1).Stored();
  struct Case {
    const char* name;
    Bytes file;
    bool write;
    bool fromUser;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"stored layout", stored, true, true, nullptr},
      {"editor image", editorImage, true, true, nullptr},
      {"empty", {}, true, false, "0 bytes"},
      {"one byte short", Bytes(stored.begin(), stored.end() - 1), true, false, "26115 bytes"},
      {"one byte long",
       [&] {
         Bytes b = stored;
         b.push_back(0);
         return b;
       }(),
       true, false, "26117 bytes"},
      {"30,000 bytes", RandomBytes(30000, 62), true, false, "30000 bytes"},
      {"missing", {}, false, false, "does not open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedLogCapture log;
    TempDir folder;
    const std::string path =
        c.write ? folder.Write("user-level1.kvx", c.file) : folder.str() + "/none.kvx";
    const Bytes before = RecordBytes(record());
    // Every case succeeds: a user file of the wrong size, or one that does not open, falls back to
    // the archived level.
    ASSERT_TRUE(Load(0, path));
    if (c.fromUser) {
      LevelRecordBuilder expected = user;
      // A file of the stored size loads map type 1. The editor image keeps 9, which Expected turns
      // into 0.
      expected.MapType(c.file.size() == stored.size() ? 1 : 9);
      EXPECT_EQ(RecordBytes(record()), Expected(expected, before));
      // Entry 7's number is 1000 + 7.
      EXPECT_EQ(+record().array_0x3647A[7].str_0x3647C_4.dword, 1007u);
      EXPECT_EQ(+D41A0_0.dword_0x4, 610u);
    } else {
      EXPECT_EQ(RecordBytes(record()), Expected(archived, before));
      // The log names the size found or the open failure, and the path.
      EXPECT_TRUE(LogHas(log.sink(), c.logged));
      EXPECT_TRUE(LogHas(log.sink(), path));
    }
  }
}

TEST_F(LevelLoadTest, MapTypeSetsTheLevelGlobals) {
  struct Case {
    uint8_t mapType;
    uint16_t screenMode;
    uint8_t cave, transparency, bank, colours, scale;
    uint16_t kind4Value, kind19Value;
    uint8_t spellByte;
  };
  // One row per map type, 0, 1 and 2; only map type 2 is a cave level.
  const Case cases[] = {
      {0, 1, 0, 0, 0, 1, 1, 198, 244, 2},
      {1, 8, 0, 0, 1, 9, 3, 199, 245, 19},
      {2, 0, 1, 1, 2, 10, 3, 199, 245, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.mapType});
    LevelsArchiveWriter archive;
    archive.AddRecord(PatternLevel(70 + c.mapType, 700, c.mapType).CaveCeiling(99).Stored(), 1);
    archive.WriteTo(CdLevels());
    gBanksLoaded.clear();
    gSpellFlagResets = 0;
    // Sentinel values in every global the load should set, so each expectation below proves a
    // write.
    ScreenMode = c.screenMode;
    CaveLevel = 7;
    CaveCeilingHeight = 5;
    D41A0_0.byte_0x36E0B = 0xFF;
    D41A0_0.byte_0x36E02 = 0;
    D41A0_0.word_0x36DFC = D41A0_0.word_0x36DFE = 9;
    D41A0_0.m_GameSettings.m_Display.xxxx_0x2191 = D41A0_0.str_0x21AE.xxxx_0x21B1 = 1;
    D41A0_0.m_GameSettings.str_0x2196.transparency_0x2198 = 7;
    LevelLoadFrameFlag = 1;
    ASSERT_TRUE(Load(0));

    EXPECT_EQ(CaveLevel, c.cave);
    // The ceiling height comes from the record only for a cave level; otherwise the sentinel 5
    // stays.
    EXPECT_EQ(CaveCeilingHeight, c.cave ? 99 : 5);
    EXPECT_EQ(+D41A0_0.m_GameSettings.str_0x2196.transparency_0x2198, c.transparency);
    EXPECT_EQ(gBanksLoaded, std::vector<int>{c.bank});
    EXPECT_EQ(InterfaceColourSet, c.colours);
    EXPECT_EQ(Scale2D, c.scale);
    // Bytes 22 and 23 of the entry, read as a little-endian 16-bit value.
    EXPECT_EQ(SpellDefinitionTable[4][22] | SpellDefinitionTable[4][23] << 8, c.kind4Value);
    EXPECT_EQ(SpellDefinitionTable[19][22] | SpellDefinitionTable[19][23] << 8, c.kind19Value);
    EXPECT_EQ(SpellDefinitionTable[19][26], c.spellByte);
    EXPECT_EQ(gSpellFlagResets, 1);
    // The byte already held its new value when the reset ran, so the entries change before the
    // reset.
    EXPECT_EQ(gKind4ByteAtReset, c.spellByte)
        << "the spell flags are reset after the entries change";
    EXPECT_EQ(+D41A0_0.byte_0x36E0B, 0xFC);
    EXPECT_EQ(+D41A0_0.byte_0x36E02, 1);
    EXPECT_EQ(D41A0_0.word_0x36DFC | D41A0_0.word_0x36DFE, 0);
    EXPECT_EQ(D41A0_0.m_GameSettings.m_Display.xxxx_0x2191 | D41A0_0.str_0x21AE.xxxx_0x21B1, 0);
    EXPECT_EQ(LevelLoadFrameFlag, 0);
    EXPECT_EQ(+D41A0_0.dword_0x4, 700u);
  }
}

}  // namespace
