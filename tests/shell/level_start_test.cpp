// The level start: the reset of the per-level globals, LevelInitGame_56A30's steps and
// checkpoints, the player records at level start and the test save.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/net/net.h"
#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/level_results.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/data/level_loader.h"
#include "engine/shell/data/resource_table.h"
#include "engine/shell/lifecycle_calls.h"
#include "engine/shell/recorder.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/menus/campaign_saves.h"
#include "engine/ui/menus/level_select_map.h"
#include "engine/ui/menus/menus.h"
#include "engine/ui/ui.h"
#include "engine/world/thing_table.h"
#include "engine/world/world.h"
#include "tests/shell/lifecycle_fixture.h"
#include "tests/support/campaign_save_writer.h"
#include "tests/support/game_tree.h"
#include "tests/support/level_record_builder.h"
#include "tests/support/levels_archive_writer.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thing_world.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the object's raw bytes, padding included, into a vector. Whole structs can then be
// compared byte by byte with EXPECT_EQ, and a mismatch prints every byte.
template <class T>
Bytes BytesOf(const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  return Bytes(p, p + sizeof value);
}

// Clears size bytes of image starting at offset at. Nothing checks the bounds, so at + size must
// not be larger than image.size().
void ZeroIn(Bytes& image, std::size_t at, std::size_t size) {
  std::fill_n(image.begin() + at, size, 0);
}
// Zeroes exactly the bytes of one GameStateBlock member inside an image, found by its offsetof
// position and its size. The image must be a byte copy of a GameStateBlock.
#define ZERO_MEMBER(image, member) \
  ZeroIn(image, offsetof(GameStateBlock, member), sizeof(GameStateBlock::member))

// Fills the state with the 0xA5 pattern so that any byte the reset clears shows up as 0. It then
// zeroes only the listed members in a copy and compares whole images. This proves the reset clears
// those spans of D41A0_0 and no other byte. It also proves that MapLimitPlane and MapGenState are
// left alone.
TEST(ResetLevelGlobals, ZeroesExactlyItsSpans) {
  ScopedShellState saved;
  ThingWorld world;
  // 0xA5 is nonzero, so a cleared byte can never be mistaken for an untouched one.
  std::memset(&D41A0_0, 0xA5, sizeof D41A0_0);
  for (uint8_t* plane : {MapHeightPlane, MapTerrainPlane, MapTilePlane, MapShadePlane}) {
    std::memset(plane, 0xA5, kMapCells);
  }
  std::memset(MapThingIndexPlane, 0xA5, sizeof MapThingIndexPlane);
  std::memset(MapLimitPlane, 0xA5, kMapCells);
  std::memset(ThingCompareMask, 0xA5, sizeof ThingCompareMask);
  std::memset(LevelTurnState, 0xA5, sizeof LevelTurnState);
  std::memset(LevelTurnStateMore, 0xA5, sizeof LevelTurnStateMore);
  std::memset(LowResWorkScreen, 0xA5, sizeof LowResWorkScreen);
  // After these assignments all four globals hold 0xA5, whatever their widths, so each must be
  // written by the reset to end at 0.
  LevelPaletteStage = GameSpeed = PaletteMode = TurnTick = 0xA5;
  GameTurnCounter = 0xA5A5A5A5;
  // Taken before the reset, so the later comparison shows that the reset does not touch
  // MapGenState.
  const MapGenStateRecord genState = MapGenState;

  // Starts as the 0xA5 image; after the ZERO_MEMBER steps it is exactly what the reset should
  // leave.
  Bytes expected = BytesOf(D41A0_0);
  // Only needed so the static_assert below can name member sizes through an expression.
  const GameStateBlock& s = D41A0_0;  // for the size checks
  ZERO_MEMBER(expected, array_0x10);
  ZERO_MEMBER(expected, dword_0x2d);
  ZERO_MEMBER(expected, word_0x31);
  ZERO_MEMBER(expected, word_0x33);
  ZERO_MEMBER(expected, dword_0x35);
  ZERO_MEMBER(expected, byte_0x239);
  ZERO_MEMBER(expected, str_0x364D2);
  ZERO_MEMBER(expected, array_0x2362);
  ZERO_MEMBER(expected, struct_0x6E8E);
  // Pins two member sizes so that a layout change fails to compile instead of quietly moving the
  // spans being checked.
  static_assert(sizeof s.str_0x364D2 == 108 && sizeof s.array_0x2362 == 48);

  ResetLevelGlobals();

  EXPECT_EQ(BytesOf(D41A0_0), expected);
  const auto allZero = [](const uint8_t* p, std::size_t n) {
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
  };
  for (const uint8_t* plane : {MapHeightPlane, MapTerrainPlane, MapTilePlane, MapShadePlane}) {
    EXPECT_TRUE(allZero(plane, kMapCells));
  }
  EXPECT_TRUE(
      allZero(reinterpret_cast<const uint8_t*>(MapThingIndexPlane), sizeof MapThingIndexPlane));
  EXPECT_TRUE(allZero(ThingCompareMask, sizeof ThingCompareMask));
  EXPECT_TRUE(allZero(LevelTurnState, sizeof LevelTurnState));
  EXPECT_TRUE(allZero(LevelTurnStateMore, sizeof LevelTurnStateMore));
  EXPECT_TRUE(allZero(LowResWorkScreen, sizeof LowResWorkScreen));
  // Checked together as one sum, which is 0 once every one of them has been cleared.
  EXPECT_EQ(LevelPaletteStage + GameSpeed + PaletteMode + TurnTick, 0);
  EXPECT_EQ(GameTurnCounter, 0u);
  // MapLimitPlane must keep its fill, so the reset must not reach it even though it clears the
  // other map planes.
  EXPECT_TRUE(
      std::all_of(MapLimitPlane, MapLimitPlane + kMapCells, [](uint8_t b) { return b == 0xA5; }));
  EXPECT_EQ(BytesOf(MapGenState), BytesOf(genState));
  // This list was not pre-filled, so this only shows that it ends up all null after the reset.
  EXPECT_TRUE(std::all_of(std::begin(CreatureKindLists), std::end(CreatureKindLists),
                          [](Thing* t) { return t == nullptr; }));
  // Clears the 0xA5 pattern so that it does not reach later tests that read D41A0_0.
  std::memset(&D41A0_0, 0, sizeof D41A0_0);
}

// A level start over a synthetic LEVELS.DAT, with the world's unbuilt services recorded.
class LevelStartTest : public ::testing::Test {
 protected:
  // Starts from default options, config and mode flags and from freed resource buffers. Resource
  // table entry 29 must load (return 1). Then it writes a LEVELS archive of three records with ids
  // 100 to 102, seeds 7 to 9 and 3 players each. Level 1 therefore maps to id 101.
  void SetUp() override {
    CommandLineOptions = CommandLineOptionSet{};
    ConfigGlobals = ConfigGlobalsRecord{};
    std::memset(GameModeFlags, 0, sizeof GameModeFlags);
    ReleaseResourceBuffers();
    ASSERT_EQ(LoadResource(ResourceTable[29]), 1);
    LevelsArchiveWriter archive;
    for (int level = 0; level < 3; ++level) {
      archive.AddRecord(LevelRecordBuilder()
                            .LevelId(uint16_t(100 + level))
                            .Seed(uint16_t(7 + level))
                            .Players(3)
                            .Stored(),
                        0);
    }
    // The archive goes under the game tree's CD_Files folder.
    archive.WriteTo(fs::path(tree_.root()) / "CD_Files" / "LEVELS");
  }
  // Frees the buffers again so that resources loaded by the level start do not carry into the next
  // test.
  void TearDown() override { ReleaseResourceBuffers(); }

  ScopedShellState saved_;
  ThingWorld world_;
  GameTree tree_;
  ScopedEnv home_{"HOME", tree_.home().c_str()};
  CallLog log_;
  // Replaces the world-building services with lambdas that only log their names. The tests then
  // check which steps ran and in what order, not what they built.
  ScopedLifecycleCalls worldCalls_{{
      .generateFeatures = [this](LevelRecord&) { log_.Add("features"); },
      .prepareLevelImages = [this] { log_.Add("images"); },
      .placeLevelThings =
          [this](int16_t key, bool clear) {
            // Logs the key, plus " clear" when the flag is set; key 0 with the flag set logs
            // "place 0 clear".
            log_.Add("place " + std::to_string(key) + (clear ? " clear" : ""));
          },
      .initObjectives = [this] { log_.Add("objectives"); },
      .levelOrders = [this] { log_.Add("orders"); },
      .tallyPlayerMana = [this] { log_.Add("mana"); },
  }};
};

// Each case sets GameModeFlags[0] and runs LevelInitGame_56A30 for level 1. With 0, every service
// runs, terrain appears and record 101 loads. Bit 0x04 drops features, objectives, orders and
// terrain, and leaves dword_0x36DF2 at 0. Bit 0x08 still runs every step but skips loading the
// record, so the 0xBEEF marker survives.
TEST_F(LevelStartTest, StepsByTheModeBitsAndTheCheckpointsInOrder) {
  struct Case {
    const char* name;
    uint8_t modeByte0;
    std::vector<std::string> calls;
    bool terrain;
    bool loads;
  };
  const std::vector<Case> cases = {
      {"a level",
       0,
       {"features", "objectives", "orders", "images", "place 0 clear", "mana"},
       true,
       true},
      {"demo playback", 0x04, {"images", "place 0 clear", "mana"}, false, true},
      {"record present",
       0x08,
       {"features", "objectives", "orders", "images", "place 0 clear", "mana"},
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    // Clearing the heights makes any nonzero height afterwards evidence that terrain was
    // generated.
    std::memset(MapHeightPlane, 0, kMapCells);
    // If record 101 is loaded it overwrites this marker. If it stays 0xBEEF, no load took place.
    D41A0_0.str_2FECE.levelID_2FED0 = 0xBEEF;
    // Cleared beforehand so the check after the run shows whether the level start wrote the value
    // or left it alone.
    D41A0_0.dword_0x36DF2 = 0;
    GameModeFlags[0] = c.modeByte0;
    LevelInitGame_56A30(1, "");
    EXPECT_EQ(log_.Calls(), c.calls);
    EXPECT_EQ(CurrentLevelNumber, 1);
    EXPECT_EQ(+D41A0_0.str_2FECE.levelID_2FED0, c.loads ? 101 : 0xBEEF);
    EXPECT_EQ(std::any_of(MapHeightPlane, MapHeightPlane + kMapCells, [](uint8_t h) { return h; }),
              c.terrain);
    EXPECT_EQ(+D41A0_0.NumberOfPlayers_0xe, 3);  // the record present is the last one loaded
    EXPECT_EQ(+D41A0_0.dword_0x36DF2, (c.modeByte0 & 0x04) ? 0u : 237587u);
    // After each level start the thing allocator has been rebuilt, so the first allocation is
    // thing 1.
    Thing* first = AllocThing();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ThingIndex(first), 1);  // thing 1 tops the free stack
  }
}

// In count-only mode the checkpoints are recorded rather than acted on. debugafterload alone
// records none. Adding debug_sequences records exactly eight ids in a fixed order.
TEST_F(LevelStartTest, DebugSequencesCallTheEightCheckpointsInOrder) {
  CountCheckpointsOnly();
  CommandLineOptions.debugafterload = 1;
  LevelInitGame_56A30(0, "");
  EXPECT_EQ(CheckpointCounters.used, 0);  // only with --debug_sequences
  CommandLineOptions.debug_sequences = 1;
  LevelInitGame_56A30(0, "");
  std::vector<uint32_t> ids;
  for (int i = 0; i < CheckpointCounters.used; ++i) {
    ids.push_back(CheckpointCounters.entries[i].id);
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{0x237B05, 0x22A280, 0x22A288, 0x237B55, 0x237BB0, 0x237BB9,
                                        0x237BC7, 0x237BF0}));
}

// The pre-pass looks at entries from index 1. A type 10 entry with model 28 or 80 and disId 0xFFFF
// gets tag 1. Model 30, a set disId, or type 9 all leave the tag at 0. The features service is
// then called once.
TEST_F(LevelStartTest, FeaturePrePassTagsTheSettlingModels) {
  LevelRecord& level = D41A0_0.str_2FECE;
  const struct {
    uint16_t type, model, disId, tag;
  } entries[] = {{10, 28, 0xFFFF, 1},
                 {10, 80, 0xFFFF, 1},
                 {10, 30, 0xFFFF, 0},
                 {10, 29, 5, 0},
                 {9, 31, 0xFFFF, 0}};
  // Entry 0 matches the tagging rule, so its tag staying 0 shows that index 0 is never visited.
  level.array_0x30311[0] = {10, 28, {}, 0xFFFF, 0, 0, 0, 0, 0};  // entry 0 is skipped
  for (std::size_t i = 0; i < std::size(entries); ++i) {
    level.array_0x30311[i + 1] = {
        entries[i].type, entries[i].model, {}, entries[i].disId, 0, 0, 0, 0, 0};
  }
  GenerateFeaturesChecked(level);
  EXPECT_EQ(+level.array_0x30311[0].stageTag_12, 0);
  for (std::size_t i = 0; i < std::size(entries); ++i) {
    EXPECT_EQ(+level.array_0x30311[i + 1].stageTag_12, entries[i].tag) << i;
  }
  EXPECT_EQ(log_.Calls(), std::vector<std::string>{"features"});
}

// --- Player records ---------------------------------------------------------------------

class PlayerRecordsTest : public ::testing::Test {
 protected:
  // Starts from an all-zero state at level 3, with LevelIndex_0xc set to 1.
  void SetUp() override {
    std::memset(&D41A0_0, 0, sizeof D41A0_0);
    std::memset(GameModeFlags, 0, sizeof GameModeFlags);
    CurrentLevelNumber = 3;
    D41A0_0.LevelIndex_0xc = 1;
  }
  // Returns the kinds 0 to 25 whose SpellEnabled flag is nonzero in the book.
  static std::set<int> Enabled(const SpellBook& book) {
    std::set<int> kinds;
    for (int k = 0; k < 26; ++k) {
      if (book.array_0x333_819x.SpellEnabled[k]) {
        kinds.insert(k);
      }
    }
    return kinds;
  }
  static SpellBook& Book(int slot) {
    return D41A0_0.array_0x2BDE[slot].dword_0x3E6_2BE4_12228.str_611;
  }

  ScopedShellState saved_;
};

// Every slot gets the same settings, so the enabled set depends only on game kind, level and slot.
// The blocked kind 17 is never enabled. The carried kind 9 survives in campaign games. Starting
// kind 2 is given at level 0, when bit 0x80 of mode byte 2 is set, in network games and to
// computer players.
TEST_F(PlayerRecordsTest, SpellsByGameKindLevelAndPlayer) {
  // Settings of slot 0 (the network slot) and slot 1: kind 2 a starting spell, kind 17
  // starting but blocked, kind 9 owned from the last level only.
  struct Case {
    const char* name;
    uint8_t modeByte0, modeByte2;
    int16_t level;
    int slot;  // 1 is the local human, 2 a computer player in a single-player game
    std::set<int> enabled;
  };
  const std::vector<Case> cases = {
      {"campaign, later level", 0, 0, 3, 1, {9}},
      {"campaign, level 0", 0, 0, 0, 1, {2, 9}},
      {"campaign, level given", 0, 0x80, 3, 1, {2, 9}},
      {"network game", 0x10, 0, 3, 1, {2}},
      {"computer player", 0, 0, 3, 2, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Re-zeroes D41A0_0 and the mode flags so that one case's results cannot leak into the next.
    SetUp();
    GameModeFlags[0] = c.modeByte0;
    GameModeFlags[2] = c.modeByte2;
    CurrentLevelNumber = c.level;
    for (int slot : {0, 1, 2}) {
      WizardMapSettings& settings = D41A0_0.str_2FECE.WizardMapSettings_0x360D2[slot];
      settings.StartingSpells_0x360E1x[2] = 1;
      settings.StartingSpells_0x360E1x[17] = 1;
      settings.BlockedSpells_0x36115x[17] = 1;
      Book(slot).array_0x3E9_1001x.SpellIndex[9] = 1;
      Book(slot).array_0x263_611x.dword[4] = 444;  // experience
      Book(slot).array_0x41D_1053z.SpellIndex[4] = 1;
      D41A0_0.array_0x2BDE[slot].dword_0x018_2BDE_11254 = 0x12345678;
      D41A0_0.array_0x2BDE[slot].word_0x010_2BDE_11246 = 7;
    }
    ResetPlayerRecords();
    const PlayerRecord& record = D41A0_0.array_0x2BDE[c.slot];
    const SpellBook& book = Book(c.slot);
    EXPECT_EQ(Enabled(book), c.enabled);
    const bool campaign = !(c.modeByte0 & 0x10);
    // Campaign games keep the 444 experience value and network games clear it.
    EXPECT_EQ(+book.array_0x263_611x.dword[4], campaign ? 444u : 0u);  // carried only there
    EXPECT_EQ(+book.array_0x41D_1053z.SpellIndex[4], campaign && c.slot == 1 ? 1 : 0);
    EXPECT_EQ(+record.dword_0x018_2BDE_11254, 0x12345678u);  // kept in every game
    // Set to 32 whatever the slot held before, since the slot held 7.
    EXPECT_EQ(+record.word_0x010_2BDE_11246, 32);
    // In a campaign every slot except the local human slot 1 is marked as a computer player;
    // network games mark none.
    EXPECT_EQ(+record.IsAiPlayer_0x009_2BE4_11239, campaign && c.slot != 1 ? 1 : 0);
    EXPECT_EQ(+D41A0_0.playerInputs_0x6E3E[c.slot].PlayerAction_byte0, 1);
    EXPECT_EQ(+record.struct_0x1d1_2BDE_11695[32].rotation__2BDE_11701.fov, 128);
    EXPECT_EQ(+record.ActPlayerIndex_0x00e_2BDE_11244, 31);
  }
}

// Slot 1 starts with kinds 2, 9 and 17 and a level of 5 for kind 5, at level 0 with bit 0x08 set.
// The first two starting kinds go to the left and right hands. The level for kind 5 is lowered to
// 2 both in the level record and in the book, under a patched threshold. Names are then assigned
// by slot, and in network games by the lobby colour table.
TEST_F(PlayerRecordsTest, HandsQuickSlotsLevelsAndNames) {
  WizardMapSettings& settings = D41A0_0.str_2FECE.WizardMapSettings_0x360D2[1];
  for (int kind : {2, 9, 17}) {
    settings.StartingSpells_0x360E1x[kind] = 1;
  }
  settings.byte_0x360FBx[5] = 5;
  // SpellDefinitionTable is global, so row 5 is saved here and put back at the end of the test.
  uint8_t spellRow[80];
  std::memcpy(spellRow, SpellDefinitionTable[5], sizeof spellRow);
  // Writes a little-endian 32-bit 16 at byte 70 (18 + 26 × 2) of the 80-byte row 5.
  std::memcpy(&SpellDefinitionTable[5][18 + 26 * 2], "\x10\x00\x00\x00", 4);  // threshold 16
  CurrentLevelNumber = 0;
  GameModeFlags[0] = 0x08;
  ResetPlayerRecords();
  const SpellBook& book = Book(1);
  EXPECT_EQ(+book.SpellIndexLeft_0x451_1105, 2);
  EXPECT_EQ(+book.SpellIndexRight_0x453_1107, 9);
  EXPECT_EQ(
      std::vector<int>(book.array_0x39B_923x.SpellIndex, book.array_0x39B_923x.SpellIndex + 4),
      (std::vector<int>{0, 1, 2, 255}));
  EXPECT_EQ(+settings.byte_0x360FBx[5], 2);  // lowered in the level record itself
  EXPECT_EQ(+book.array_0x41D_1053z.SpellIndex[5], 2);
  EXPECT_EQ(+book.array_0x263_611x.dword[5], 17u);
  EXPECT_EQ(std::string(D41A0_0.array_0x2BDE[3].WizardName_0x39f_2BFA_12157), "Quorn");
  EXPECT_EQ(std::string(D41A0_0.array_0x2BDE[0].WizardName_0x39f_2BFA_12157), "Morvenel");

  // Network names follow the lobby's choice byte.
  GameModeFlags[0] = 0x10;
  // Slot 0 gets colour byte 6, slot 1 gets 0xFF and every other slot gets its own index.
  LobbyData lobby;
  for (int slot = 0; slot < 8; ++slot) {
    lobby.LobbyColourTable[slot] = slot == 0 ? 6 : slot == 1 ? 0xFF : static_cast<uint8_t>(slot);
  }
  // The previous lobby pointer is kept so it can be restored after the network pass.
  LobbyData* const shownBefore = std::exchange(NetGameHooks.lobby, &lobby);
  ResetPlayerRecords();
  EXPECT_EQ(std::string(D41A0_0.array_0x2BDE[0].WizardName_0x39f_2BFA_12157), "Quorn");
  EXPECT_EQ(std::string(D41A0_0.array_0x2BDE[1].WizardName_0x39f_2BFA_12157), "Tessik");
  EXPECT_EQ(std::string(D41A0_0.array_0x2BDE[2].WizardName_0x39f_2BFA_12157), "Tessik");
  // Slot 0's lobby byte 6 is copied into its spell book.
  EXPECT_EQ(+D41A0_0.array_0x2BDE[0].dword_0x3E6_2BE4_12228.byte_0x1C0_448, 6);
  NetGameHooks.lobby = shownBefore;
  std::memcpy(SpellDefinitionTable[5], spellRow, sizeof spellRow);
}

// With playback and recording both on, each slot's book comes from getRecordedPlayer and is then
// passed to recordPlayerSetup. The store hook counts 8 calls and checks that experience 12345 +
// slot came through, giving 12346 for slot 1.
TEST_F(PlayerRecordsTest, PlaybackCopiesAndRecordingStoresTheSpellBooks) {
  int recorded = 0;
  ScopedHook playing(RecorderHooks.isPlaying, [] { return true; });
  ScopedHook recording(RecorderHooks.isRecording, [] { return true; });
  ScopedHook get(RecorderHooks.getRecordedPlayer,
                 [](int16_t, int32_t slot, RecordedPlayerSetup& out) {
                   out = RecordedPlayerSetup{};
                   out.spellEnabled[20] = 1;
                   out.experience[20] = 12345u + slot;
                   out.spellLevels[20] = 2;
                   return true;
                 });
  ScopedHook store(RecorderHooks.recordPlayerSetup,
                   [&](int16_t, int32_t slot, const RecordedPlayerSetup& setup) {
                     EXPECT_EQ(setup.experience[20], 12345u + slot);
                     ++recorded;
                   });
  ResetPlayerRecords();
  EXPECT_EQ(recorded, 8);
  EXPECT_EQ(+Book(1).array_0x333_819x.SpellEnabled[20], 1);
  EXPECT_EQ(+Book(1).array_0x263_611x.dword[20], 12346u);
  EXPECT_EQ(+Book(1).array_0x39B_923x.SpellIndex[20], 255);  // the quick slots are rebuilt
}

// --- The test save ----------------------------------------------------------------------

class TestSaveTest : public ::testing::Test {
 protected:
  // Makes slot 2 the local record and marks its flags. The test folder is the temp dir. Level 11
  // and choice value 5 act as markers that show whether a load changed them. Save slots are
  // cleared, the harness is switched on and regression mode 2 is set.
  void SetUp() override {
    std::memset(&D41A0_0, 0, sizeof D41A0_0);
    D41A0_0.LevelIndex_0xc = 2;
    LevelStateFlags(D41A0_0.array_0x2BDE[2]) = 0x12;
    D41A0_0.array_0x2BDE[2].dw_w_b_0_2BDE_11230.byte[3] = 0x34;
    RegressionTestFolder = folder_.str();
    CurrentLevelNumber = 11;
    ResetLevelMapTables();
    x_DWORD_17DB70str.x_WORD_17DB8A = 5;
    std::fill(std::begin(SaveSlots), std::end(SaveSlots), SaveSlotRecord{});
    std::memset(SecondNameBlock, 0, sizeof SecondNameBlock);
    UnderHarness = true;
    CommandLineOptions.mode_test_regressions = 2;
  }
  // Puts back the harness flag read at construction and clears every table a load can fill.
  void TearDown() override {
    std::fill(std::begin(SaveSlots), std::end(SaveSlots), SaveSlotRecord{});
    std::memset(SecondNameBlock, 0, sizeof SecondNameBlock);
    UnderHarness = harness_;
    ResetLevelMapTables();
    ResetLevelChoiceState();
    std::memset(LevelResultTable, 0, sizeof LevelResultTable);
    std::memset(BonusLevelResults, 0, sizeof BonusLevelResults);
  }
  // How many level records the save left finished.
  static int FinishedRecords() {
    int n = 0;
    for (int i = 0; i < kMapLevels; ++i) {
      n += LevelMapRecords[i].state == kLevelFinished ? 1 : 0;
    }
    return n;
  }
  ScopedShellState saved_;
  TempDir folder_;
  CallLog log_;
  // Read when the fixture is built, before SetUp turns the harness on, so TearDown can restore it.
  bool harness_ = UnderHarness;
  // The loaded campaign opens the level map, which the after-load mode of the harness ends
  // after one frame; the frames are counted.
  ScopedHook<void()> read_{MenuHooks.readMenuInput, [this] { log_.Add("map frame"); }};
  // The map's clock stands still: its icons keep their first frames.
  ScopedHook<uint32_t()> clock_{MenuHooks.menuTime, [] { return 0u; }};
};

// A full save written for slot 3 fills SaveSlots[2], the second name block and both result tables.
// It marks three level records finished and opens record 3. It also sets five bonus entries, the
// settings and the local spell book. It resets the level choice to -1, opens the map for one frame
// and sets the current level to 2.
TEST_F(TestSaveTest, AKitSaveGivesEveryField) {
  CampaignSave save;
  save.WriteTo(folder_.path(), 3);
  ASSERT_TRUE(LoadTestSave(3));
  EXPECT_STREQ(SaveSlots[2].name, "SLOT NAME");
  EXPECT_STREQ(SecondNameBlock, "SECOND");
  EXPECT_EQ(log_.Calls(), std::vector<std::string>{"map frame"});
  EXPECT_EQ(BytesOf(LevelResultTable),
            Bytes(save.choiceTable500.begin(), save.choiceTable500.end()));
  EXPECT_EQ(BytesOf(BonusLevelResults),
            Bytes(save.choiceTable100.begin(), save.choiceTable100.end()));
  EXPECT_EQ(FinishedRecords(), 3);
  EXPECT_EQ(LevelMapRecords[3].state, kLevelOpen);
  EXPECT_EQ(x_DWORD_17DB70str.x_WORD_17DB8A, -1);  // the level choice starts afresh
  EXPECT_EQ(std::string(LocalPlayerName), "PLAYER");
  const uint16_t states[5] = {1, 2, 3, 1, 2};
  const uint16_t icons[5] = {305, 270, 270, 305, 270};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(+BonusLevelTable[i].state, states[i]) << i;
    EXPECT_EQ(+BonusLevelTable[i].iconSprite, icons[i]) << i;
  }
  EXPECT_EQ(+BonusLevelTable[5].state, 0);
  EXPECT_EQ(BytesOf(D41A0_0.m_GameSettings), Bytes(save.settings.begin(), save.settings.end()));
  EXPECT_EQ(BytesOf(D41A0_0.array_0x2BDE[2].dword_0x3E6_2BE4_12228.str_611),
            Bytes(save.spellBook.begin(), save.spellBook.end()));
  // The load clears this word of the local record.
  EXPECT_EQ(+D41A0_0.array_0x2BDE[2].dw_w_b_0_2BDE_11230.word[1], 0);
  EXPECT_EQ(CurrentLevelNumber, 2);  // the last finished level
}

// Each case writes a save with a wrong magic, cut to the given length, or for slot 0, 9 or 100.
// Every one must fail and leave D41A0_0, the bonus table and level 11 as they were, and must open
// no map frame. Only the slot numbers outside 1 to 8 log the warning.
TEST_F(TestSaveTest, BadInputChangesNothingOutsideTheTables) {
  struct Case {
    const char* name;
    std::function<void(CampaignSave&)> edit;
    std::size_t cut;
    int n;
    bool warns;
  };
  const std::vector<Case> cases = {
      {"wrong magic", [](CampaignSave& s) { s.magic = -8; }, CampaignSave::kBytes, 1, false},
      {"empty", {}, 0, 1, false},
      {"cut in the magic", {}, 3, 1, false},
      {"cut in the bonus chunks", {}, 120, 1, false},
      {"cut in the spell book", {}, 800, 1, false},
      {"one byte short", {}, CampaignSave::kBytes - 1, 1, false},
      {"slot 0", {}, CampaignSave::kBytes, 0, true},
      {"slot 9", {}, CampaignSave::kBytes, 9, true},
      {"slot 100", {}, CampaignSave::kBytes, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    CampaignSave save;
    if (c.edit) {
      c.edit(save);
    }
    // cut truncates the written file to that many bytes; CampaignSave::kBytes keeps it whole.
    save.WriteTo(folder_.path(), c.n, c.cut);
    ScopedLogCapture capture;
    const Bytes before = BytesOf(D41A0_0);
    const Bytes bonusBefore = BytesOf(BonusLevelTable);
    EXPECT_FALSE(LoadTestSave(c.n));
    EXPECT_EQ(BytesOf(D41A0_0), before);
    EXPECT_EQ(BytesOf(BonusLevelTable), bonusBefore);
    EXPECT_TRUE(log_.Calls().empty());
    EXPECT_EQ(CurrentLevelNumber, 11);
    EXPECT_EQ(capture.sink().Contains("Test save " + std::to_string(c.n) +
                                      " is not a save slot (1-8); nothing loaded"),
              c.warns);
  }
  // Slot 4 has no file in the folder, which also makes the load fail.
  EXPECT_FALSE(LoadTestSave(4));  // no file
}

// A count of -1 or 0 finishes no records and leaves level 11. A count of 1000 is capped at 25
// finished records and sets level 24. In every case the end chunk value 7 never reaches bonus
// entry 5, and the level table's entry at kMapLevels stays untouched.
TEST_F(TestSaveTest, CountsAndTheEndChunkAreBounded) {
  struct Case {
    int32_t count;
    int finished;  // level records left finished
    int16_t level;
  };
  for (const Case& c : {Case{-1, 0, 11}, Case{1000, 25, 24}, Case{0, 0, 11}}) {
    SCOPED_TRACE(c.count);
    SetUp();
    log_.Clear();
    CampaignSave save;
    save.finishedLevels = c.count;
    save.bonusStates[5] = 7;  // the end chunk
    save.WriteTo(folder_.path(), 8);
    ASSERT_TRUE(LoadTestSave(8));
    EXPECT_EQ(FinishedRecords(), c.finished);
    EXPECT_EQ(LevelMapRecords[kMapLevels].viewX, 0);  // the level table keeps its end
    EXPECT_EQ(CurrentLevelNumber, c.level);
    EXPECT_EQ(+BonusLevelTable[5].state, 0);  // the table keeps its end
    EXPECT_EQ(+BonusLevelTable[5].iconSprite, 0);
  }
}

}  // namespace
