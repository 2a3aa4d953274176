// The campaign's new game, save and load: the progress reset, a save that comes back field by
// field, files that are refused without a change, the slot names the panels list, the typed
// name and the two places a load returns to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/shell/data/campaign_save_file.h"
#include "engine/ui/menus/menu_button_list.h"
#include "engine/ui/output/screen_output.h"
#include "tests/support/campaign_save_writer.h"
#include "tests/support/forked_child.h"
#include "tests/support/loaded_texts.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/campaign_fixture.h"
#include "tests/ui/demo_screen_data.h"

namespace {

// Which panel RunPanel drives: kSave opens the save panel, and any other value opens the load
// panel.
constexpr int kSave = 0;
constexpr int kLoad = 1;

int RunPanel(int which, MenuButton& button) {
  return which == kSave ? SaveCampaignScreen(button) : LoadCampaignScreen(button);
}

// Wraps a panel in a std::function, so the fixture's Frames and ChooseSlot templates take both
// panels as one type.
std::function<int(MenuButton&)> Panel(int which) {
  return [which](MenuButton& button) { return RunPanel(which, button); };
}

// A typed character carries no scan code and a special key carries no character, the two halves
// the slot-name editing reads.
MenuKeyPress Char(char c) { return {0, static_cast<uint8_t>(c)}; }
MenuKeyPress Scan(uint8_t scan) { return {scan, 0}; }

// PlayCampaign gives each saved field a non-zero pattern, so each check below shows that
// NewCampaign cleared or reset that field.
TEST_F(CampaignTest, ANewCampaignResetsTheProgressAndRereadsTheMapPicture) {
  PlayCampaign(6);
  LevelMapState.briefingPlayed = 1;
  LevelStateFlags(LocalPlayerRecord()) = 0x21;
  x_DWORD_17DB70str.x_WORD_17DB8A = 4;
  // With a null button no confirmation panel is involved: the reset happens on this call, which
  // returns 1.
  EXPECT_EQ(NewCampaign(nullptr), 1);

  EXPECT_EQ(CurrentLevelNumber, 0);
  for (int i = 0; i < kMapLevels; ++i) {
    EXPECT_EQ(LevelMapRecords[i].state, kLevelOpen) << i;
    EXPECT_EQ(LevelMapRecords[i].iconSprite, kIconOpening) << i;
  }
  for (int i = 0; i < kBonusLevels; ++i) {
    EXPECT_EQ(+BonusLevelTable[i].state, kBonusHidden) << i;
  }
  // Index kBonusLevels is one past the bonus levels; its zero state must survive the reset.
  EXPECT_EQ(+BonusLevelTable[kBonusLevels].state, 0);  // the table still ends
  const std::vector<uint8_t> zeros(sizeof(SpellBook), 0);
  EXPECT_EQ(std::memcmp(LevelResultTable, zeros.data(), sizeof LevelResultTable), 0);
  EXPECT_EQ(std::memcmp(BonusLevelResults, zeros.data(), sizeof BonusLevelResults), 0);
  const SpellBook& book = LocalPlayerRecord().dword_0x3E6_2BE4_12228.str_611;
  EXPECT_EQ(std::memcmp(&book, zeros.data(), sizeof book), 0);
  EXPECT_EQ(LevelMapState.briefingPlayed, 0);
  EXPECT_EQ(LevelStateFlags(LocalPlayerRecord()), 0);
  EXPECT_EQ(x_DWORD_17DB70str.x_WORD_17DB8A, -1);
  EXPECT_EQ(Mode(), kMapPlacing);
  EXPECT_EQ(LevelMapMarker.y, 480);
  // The fixture's hooks record each screen-data call: a new campaign reads the whole map picture
  // once, then closes the reader.
  ASSERT_EQ(reads_.size(), 2u);
  EXPECT_TRUE(reads_[0].intoMap);
  EXPECT_EQ(reads_[0].offset, 732231u);
  EXPECT_EQ(reads_[0].length, 556419u);
  EXPECT_TRUE(reads_[1].close);

  // Without a map picture the reader is only closed.
  reads_.clear();
  // With no picture to fill, the read is skipped but the close still comes.
  LevelMapPicture = nullptr;
  EXPECT_EQ(NewCampaign(nullptr), 1);
  ASSERT_EQ(reads_.size(), 1u);
  EXPECT_TRUE(reads_[0].close);
}

// The cached reader itself reads the map again from the demo's screen data, where the map is
// RNC-packed as the 1995 file packs it: what was drawn into the map goes, the whole map comes
// back and no piece is left packed.
TEST_F(CampaignTest, ANewCampaignBringsBackTheWholeMapFromPackedScreenData) {
  // Demo screen data goes in the test's CD folder, and both hooks are nulled for this scope, so
  // the reader goes to the file.
  WriteDemoScreenData(folder_, "CD");
  const std::vector<uint8_t> map = UnpackedPiece(MenuPieces::kLevelMapPicture);
  ASSERT_EQ(map.size(), map_.size());
  // Filling the map first means the comparison below proves that every byte was read back in.
  std::fill(map_.begin(), map_.end(), uint8_t{0x77});
  ScopedHook<int(const char*, std::span<uint8_t>, uint32_t, uint32_t)> reader(
      MenuHooks.readScreenChunk, nullptr);
  ScopedHook<void()> close(MenuHooks.closeScreenDataFile, nullptr);
  ScopedLogCapture log;

  EXPECT_EQ(NewCampaign(nullptr), 1);

  EXPECT_TRUE(map_ == map);
  ExpectNoPieceLeftPacked(log.sink());
}

TEST_F(CampaignTest, TheNewCampaignButtonAsksFirst) {
  struct Case {
    const char* name;
    uint8_t scan;  // the key that answers the open panel
    bool reset;
  };
  // Escape answers the confirmation panel as cancel and Enter as OK.
  for (const Case& c : {Case{"cancel", kScanEscape, false}, Case{"OK", kScanEnter, true}}) {
    SCOPED_TRACE(c.name);
    ResetLevelMapTables();
    PlayCampaign(3);
    MenuButton& button = LevelMapButtonList[1];
    button.pressed = 1;
    int result = 0;
    int frames = 0;
    for (; frames < 40 && result == 0; ++frames) {
      // A key is only sent once slide equals size, that is, once the panel is fully open; until
      // then MenuKey stays clear so no key is taken early.
      MenuKey = {button.panel.slide == button.panel.size ? c.scan : uint8_t{0}, 0};
      result = NewCampaign(&button);
      // No screen data may be read before the panel is answered; only the deciding frame may reset
      // the campaign.
      EXPECT_TRUE(result != 0 || reads_.empty());
    }
    EXPECT_EQ(result, 1);
    // More than two frames show that the panel was shown and answered, not skipped.
    EXPECT_GT(frames, 2);
    EXPECT_EQ(button.pressed, 0);
    EXPECT_EQ(button.panel.slide, 0);
    // PlayCampaign(3) sets the current level to 2; a cancel leaves it there and OK resets it to 0.
    EXPECT_EQ(CurrentLevelNumber, c.reset ? 0 : 2);
    EXPECT_EQ(LevelMapRecords[0].state, c.reset ? kLevelOpen : kLevelFinished);
    reads_.clear();
  }
}

TEST_F(CampaignTest, ASaveLoadedBackGivesTheSameCampaign) {
  PlayCampaign(3);
  MenuButton save = PanelButton(kActionSaveCampaign);
  // Slot 4's row is clicked, "keep" is typed, and OK is pressed; the name is stored upper-case, as
  // checked below.
  EXPECT_EQ(ChooseSlot(Panel(kSave), save, 4, {Char('k'), Char('e'), Char('e'), Char('p')}), 1);
  const CampaignState saved = Campaign();

  const std::string bytes = ReadFileBytes(SavePath(4));
  ASSERT_EQ(bytes.size(), kCampaignSaveBytes);
  int32_t finished = 0;
  // The finished-level count is read from byte offset 206 of the file.
  std::memcpy(&finished, bytes.data() + 206, 4);
  EXPECT_EQ(finished, 3);
  EXPECT_STREQ(bytes.data() + 4, "KEEP");
  // Once the save is written, no temporary file is left in the folder.
  EXPECT_TRUE(FileNamesEndingIn(GameFolder() / "SAVE", ".tmp").empty());

  // Another campaign in between; the load from the map puts the saved one back.
  PlayCampaign(9);
  Fill(LevelResultTable, 99);
  std::strcpy(LocalPlayerName, "OTHER");
  BonusLevelTable[1].state = 3;
  // mapFlag 1 starts the load as from the level map, where it returns 1 and refills the map's
  // state in place.
  MenuButton load = PanelButton(kActionLoadCampaign, 1);
  EXPECT_EQ(ChooseSlot(Panel(kLoad), load, 4, {}), 1);
  EXPECT_EQ(Campaign(), saved);
  // With three levels finished, the current level is index 2 and map record 3 is the one open.
  EXPECT_EQ(CurrentLevelNumber, 2);                 // the last finished level
  EXPECT_EQ(LevelMapRecords[3].state, kLevelOpen);  // the next level
  EXPECT_EQ(CurrentMapLevel(), 3);
  EXPECT_STREQ(SaveSlots[3].name, "KEEP");
  EXPECT_EQ(+BonusLevelTable[1].iconSprite, kBonusIconFinished);
  EXPECT_EQ(+BonusLevelTable[3].iconSprite, 270);
  EXPECT_EQ(x_DWORD_17DB70str.x_WORD_17DB8A, -1);
  EXPECT_GT(TrailDots(), 0u);  // the paths of the loaded campaign are drawn on the map
  EXPECT_EQ(SelectedSaveSlot, kReadSaveSlots);
}

TEST_F(CampaignTest, ALoadFromTheMainMenuOpensTheMap) {
  CampaignSave kit;
  kit.finishedLevels = 2;
  kit.WriteTo(GameFolder(), 7);
  // The mode makes the map return after one frame, so frames_ should count exactly one.
  CommandLineOptions.mode_test_regressions = 2;  // the map returns after one frame
  MenuButton load = PanelButton(kActionLoadCampaign);
  EXPECT_EQ(ChooseSlot(Panel(kLoad), load, 7, {}), 1);
  EXPECT_EQ(frames_, 1);
  // Started from the main menu, the load opens the map and leaves 2 in the button's result.
  EXPECT_EQ(load.result, 2);
  EXPECT_EQ(LevelMapRecords[1].state, kLevelFinished);
  EXPECT_EQ(LevelMapRecords[2].state, kLevelOpen);
  // The names and results come from the kit's file in slot 7.
  EXPECT_STREQ(LocalPlayerName, "PLAYER");
  EXPECT_STREQ(SecondNameBlock, "SECOND");
  EXPECT_EQ(std::memcmp(LevelResultTable, kit.choiceTable500.data(), 500), 0);
}

TEST_F(CampaignTest, DamagedOrForeignFilesAreRefusedAndChangeNothing) {
  struct Case {
    const char* name;
    int32_t magic;
    std::size_t cut;
  };
  // Each case writes slot 2 either cut short or with a foreign magic, and the same refusal line is
  // expected, naming the bytes read.
  const std::vector<Case> cases = {
      {"empty", -9, 0},
      {"cut in the magic", -9, 3},
      {"cut in the spell book", -9, 800},
      {"one byte short", -9, kCampaignSaveBytes - 1},
      {"another magic", 0x1A2B3C4D, kCampaignSaveBytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayCampaign(5);
    CampaignSave kit;
    kit.magic = c.magic;
    MenuButton load = PanelButton(kActionLoadCampaign, 1);
    const CampaignState before = Campaign();
    ScopedLogCapture capture;

    // Listed and picked while whole; damaged before OK: the load is refused.
    CampaignSave whole;
    whole.WriteTo(GameFolder(), 2);
    ASSERT_EQ(Frames(Panel(kLoad), load, 20), 0);
    // The file is replaced after the list was read, so the slot still counts as valid when
    // clicked, and only the load itself can refuse it.
    kit.WriteTo(GameFolder(), 2, c.cut);
    // panel.y + 49 is row 2 by ChooseSlot's rule, y + 16 × n + 17.
    Input(static_cast<int16_t>(load.panel.x + 21), static_cast<int16_t>(load.panel.y + 49), 1);
    LoadCampaignScreen(load);
    EXPECT_EQ(SelectedSaveSlot, 2);
    Input(0, 0, 0, kScanEnter);
    // OK still closes the panel with 1 even though nothing was loaded.
    EXPECT_EQ(Frames(Panel(kLoad), load, 40), 1);
    EXPECT_EQ(Campaign(), before);
    EXPECT_TRUE(reads_.empty());  // no new campaign either
    EXPECT_TRUE(capture.sink().Contains("Campaign save " + SavePath(2) +
                                        " is not a whole campaign save (" + std::to_string(c.cut) +
                                        " bytes read); not loaded"));

    // Listed again: the slot shows the empty-slot text and cannot be picked.
    ASSERT_EQ(Frames(Panel(kLoad), load, 20), 0);
    // SaveSlots is indexed from 0, so index 1 holds slot 2.
    EXPECT_EQ(SaveSlots[1].valid, 0);
    Input(static_cast<int16_t>(load.panel.x + 21), static_cast<int16_t>(load.panel.y + 49), 1);
    LoadCampaignScreen(load);
    // A row without a valid save cannot be selected, so the selection stays 0.
    EXPECT_EQ(SelectedSaveSlot, 0);
    Input(0, 0, 0, kScanEscape);
    EXPECT_EQ(Frames(Panel(kLoad), load, 40), 1);
    EXPECT_EQ(Campaign(), before);
  }
}

TEST_F(CampaignTest, AFailedWriteKeepsTheOldSave) {
  CampaignSave old;
  old.slotName = "OLD";
  old.WriteTo(GameFolder(), 3);
  const std::string before = ReadFileBytes(SavePath(3));
  // The temporary file cannot be made: the player may not write into the save folder.
  PlayCampaign(4);
  // The save runs in a forked child whose SAVE folder is read-only. The child's exit status
  // carries its checks, and kChildSetUpFailed means the setup itself did not work.
  const int status = RunWithReadOnlyFolder(GameFolder() / "SAVE", [&] {
    ScopedLogCapture capture;
    MenuButton save = PanelButton(kActionSaveCampaign);
    const bool closed = ChooseSlot(Panel(kSave), save, 3, {Char('n')}) == 1;
    return closed && capture.sink().Contains("ERROR: " + SavePath(3) + " could not be written.")
               ? 0
               : 1;
  });
  ASSERT_NE(status, kChildSetUpFailed);
  EXPECT_EQ(status, 0) << "the panel still closes, and the failure is logged";
  // The old save is left as it was, byte for byte.
  EXPECT_EQ(ReadFileBytes(SavePath(3)), before);
}

TEST_F(CampaignTest, TheSlotListShowsTheNamesInTheFiles) {
  LoadedTexts texts({{414, "EMPTY SLOT"}});
  CampaignSave named;
  named.slotName = "DRAGON LAIR";
  named.WriteTo(GameFolder(), 2);
  named.slotName = "A NAME OF TWENTY CHR";  // fills its field: cut to 19 characters
  named.WriteTo(GameFolder(), 8);
  named.slotName = "FOREIGN";
  named.magic = 12;
  // A wrong magic makes slot 5 list as empty.
  named.WriteTo(GameFolder(), 5);
  ReadSaveSlotList();
  const std::vector<std::string> expected = {"EMPTY SLOT", "DRAGON LAIR",        "EMPTY SLOT",
                                             "EMPTY SLOT", "EMPTY SLOT",         "EMPTY SLOT",
                                             "EMPTY SLOT", "A NAME OF TWENTY CH"};
  // Only slots 2 and 8, at indices 1 and 7, are valid; foreign slot 5 shows the empty-slot text.
  for (int i = 0; i < kCampaignSaveSlots; ++i) {
    EXPECT_EQ(SaveSlots[i].name, expected[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(SaveSlots[i].valid, i == 1 || i == 7 ? 1 : 0) << i;
  }
  // Reading the list leaves no slot selected.
  EXPECT_EQ(SelectedSaveSlot, 0);
}

TEST_F(CampaignTest, TypingNamesTheSlot) {
  struct Case {
    const char* name;
    std::vector<MenuKeyPress> keys;
    const char* saved;
  };
  const std::vector<Case> cases = {
      {"the first character replaces the old name", {Char('a'), Char('b'), Char('c')}, "ABC"},
      {"Backspace first keeps it", {Scan(kScanBackspace), Char('x')}, "X"},
      {"Backspace and Delete remove",
       {Char('a'), Char('b'), Char('c'), Scan(kScanBackspace), Scan(83)},
       "A"},
      {"fifteen characters at most", std::vector<MenuKeyPress>(20, Char('z')), "ZZZZZZZZZZZZZZZ"},
      {"no key keeps the old name", {}, "OLD NAME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CampaignSave old;
    old.slotName = "OLD NAME";
    old.WriteTo(GameFolder(), 1);
    MenuButton save = PanelButton(kActionSaveCampaign);
    // Each case overwrites slot 1, whose old name is OLD NAME, then reads the name back from the
    // file.
    EXPECT_EQ(ChooseSlot(Panel(kSave), save, 1, c.keys), 1);
    const std::optional<CampaignSaveImage> image = ReadCampaignSaveFile(1);
    ASSERT_TRUE(image.has_value());
    EXPECT_STREQ(image->slotName, c.saved);
  }
}

TEST_F(CampaignTest, CancelOrNoSlotWritesNothing) {
  PlayCampaign(2);
  MenuButton save = PanelButton(kActionSaveCampaign);
  ASSERT_EQ(Frames(Panel(kSave), save, 20), 0);
  // Enter with no row picked closes the panel with 1 and writes nothing.
  Input(0, 0, 0, kScanEnter);  // OK without a slot
  EXPECT_EQ(Frames(Panel(kSave), save, 40), 1);
  ASSERT_EQ(Frames(Panel(kSave), save, 20), 0);
  // Row 6, at 16 × 6 + 17 = 113, is picked and a character is typed, then Escape cancels.
  Input(static_cast<int16_t>(save.panel.x + 21), static_cast<int16_t>(save.panel.y + 113), 1);
  SaveCampaignScreen(save);
  EXPECT_EQ(SelectedSaveSlot, 6);
  Input(0, 0, 0, 0, 'q');
  SaveCampaignScreen(save);
  Input(0, 0, 0, kScanEscape);
  EXPECT_EQ(Frames(Panel(kSave), save, 40), 1);
  for (int n = 1; n <= kCampaignSaveSlots; ++n) {
    EXPECT_FALSE(std::filesystem::exists(SavePath(n))) << n;
  }
}

TEST_F(CampaignTest, TheRowsAreDrawnForTheSecondEyeInStereoModeOne) {
  for (const uint8_t stereo : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(int{stereo});
    // A 640 by 480 byte buffer for the second eye; the row address below uses 640 as its stride.
    std::vector<uint8_t> secondEye(640 * 480, 0);
    SecondEyeBuffer = secondEye.data();
    SecondEyeBufferBytes = secondEye.size();
    StereoMode() = stereo;
    MenuButton save = PanelButton(kActionSaveCampaign);
    ASSERT_EQ(Frames(Panel(kSave), save, 20), 0);
    // Row 1's number, right of the panel's left edge.
    const uint8_t* row = secondEye.data() + (save.panel.y + 32 + 2) * 640 + save.panel.x + 20;
    // Something should be drawn there only in stereo mode 1.
    EXPECT_EQ(std::any_of(row, row + 12, [](uint8_t p) { return p != 0; }), stereo == 1);
    // The stereo state and the selection are put back so the next pass opens the panel afresh.
    StereoMode() = 0;
    SecondEyeBuffer = nullptr;
    SecondEyeBufferBytes = 0;
    SelectedSaveSlot = kReadSaveSlots;
  }
}

// Parsing the kit's bytes and writing the image back must reproduce the same bytes, so the parser
// and writer agree on every offset.
TEST(CampaignSaveFile, TheKitsSaveParsesFieldByFieldAndComesBackByteForByte) {
  CampaignSave kit;
  const std::vector<uint8_t> bytes = kit.Bytes();
  const std::optional<CampaignSaveImage> image = ParseCampaignSave(bytes);
  ASSERT_TRUE(image.has_value());
  EXPECT_STREQ(image->slotName, "SLOT NAME");
  EXPECT_STREQ(image->playerName, "PLAYER");
  EXPECT_STREQ(image->secondName, "SECOND");
  for (std::size_t i = 0; i < kBonusChunks; ++i) {
    EXPECT_EQ(BonusChunkState(*image, i), kit.bonusStates[i]) << i;
  }
  EXPECT_EQ(std::memcmp(&image->settings, kit.settings.data(), 16), 0);
  EXPECT_EQ(image->finishedLevels, 3);
  EXPECT_EQ(image->flags, 77);
  EXPECT_EQ(std::memcmp(&image->spellBook, kit.spellBook.data(), 505), 0);
  EXPECT_EQ(std::memcmp(image->levelResults, kit.choiceTable500.data(), 500), 0);
  EXPECT_EQ(std::memcmp(image->bonusResults, kit.choiceTable100.data(), 100), 0);
  EXPECT_EQ(CampaignSaveBytes(*image), bytes);
}

}  // namespace
