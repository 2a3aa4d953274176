// CheckSaveSlot over slots written by the fixture kit, in the SAVE folder of a temporary game
// folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/data/save_slot_check.h"
#include "regression/harness.h"
#include "tests/support/save_slot_writer.h"
#include "tests/support/temp_dir.h"

namespace {

// kLevel is the level the slot's version file must name and the level each CheckSaveSlot call asks
// for. kLevelId is written into the SLEV file, and SetUp also puts it into D41A0_0.dword_0x4. The
// case that writes kLevelId + 1 is rejected.
constexpr int32_t kLevel = 7;
constexpr uint32_t kLevelId = 0x1234;

class SaveSlotTest : public testing::Test {
 protected:
  // Slots are read from the SAVE subfolder of gameFolder, so pointing gameFolder at the fixture's
  // temporary folder keeps every slot inside it. The checks run with ProcessBuffers.fileBuffer set
  // to the fixture's buffer.
  void SetUp() override {
    ConfigGlobals.gameFolder = saves_.str();
    ProcessBuffers.fileBuffer = fileBuffer_.data();
    D41A0_0.dword_0x4 = kLevelId;
    UnderHarness = false;
  }
  // Puts the globals back so later tests see their start values. The buffer pointer is cleared
  // before fileBuffer_ is destroyed, and gameFolder takes the value of a default-constructed
  // record.
  void TearDown() override {
    ProcessBuffers.fileBuffer = nullptr;
    UnderHarness = false;
    RegressionTestFolder.clear();
    ConfigGlobals.gameFolder = ConfigGlobalsRecord().gameFolder;
  }

  // A slot that passes the check; each rejection case spoils exactly one field of it.
  static SaveSlotSpec GoodSlot() {
    SaveSlotSpec spec;
    spec.level = kLevel;
    spec.levelId = kLevelId;
    return spec;
  }

  TempDir saves_;
  std::vector<uint8_t> fileBuffer_ = std::vector<uint8_t>(ProcessBuffersRecord::kFileBufferBytes);
};

// File numbers are the slot plus one, so slot 0 is SVER1.DAT and slot 255 is SMAP256.DAT. Only
// slot 0 is written, so slot 1 fails.
TEST_F(SaveSlotTest, SlotZeroIsFileNumberOne) {
  EXPECT_EQ(SaveSlotFilePath("F", "SVER", 0), "F/SVER1.DAT");
  EXPECT_EQ(SaveSlotFilePath("F", "SMAP", 255), "F/SMAP256.DAT");
  WriteSaveSlot(saves_.path() / "SAVE", 0, GoodSlot());
  EXPECT_TRUE(CheckSaveSlot(0, kLevel, false));
  EXPECT_FALSE(CheckSaveSlot(1, kLevel, false));
}

TEST_F(SaveSlotTest, IncompleteOrForeignSlotsAreRejected) {
  struct Case {
    const char* name;
    void (*spoil)(SaveSlotSpec&);
  };
  const std::vector<Case> cases = {
      {"SVER of 7 bytes", [](SaveSlotSpec& s) { s.versionBytes = 7; }},
      {"SVER of 9 bytes", [](SaveSlotSpec& s) { s.versionBytes = 9; }},
      {"version 14", [](SaveSlotSpec& s) { s.version = 14; }},
      {"another level", [](SaveSlotSpec& s) { s.level = kLevel + 1; }},
      {"SLEV of 224,790 bytes", [](SaveSlotSpec& s) { s.stateBytes = 224790; }},
      {"SLEV of another level", [](SaveSlotSpec& s) { s.levelId = kLevelId + 1; }},
      {"SMAP of 463,553 bytes", [](SaveSlotSpec& s) { s.mapBytes = 463553; }},
      {"no SVER", [](SaveSlotSpec& s) { s.writeVersion = false; }},
      {"no SLEV", [](SaveSlotSpec& s) { s.writeState = false; }},
      {"no SMAP", [](SaveSlotSpec& s) { s.writeMap = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, so no file left by an earlier case can complete this slot.
    TempDir folder;
    ConfigGlobals.gameFolder = folder.str();
    SaveSlotSpec spec = GoodSlot();
    c.spoil(spec);
    WriteSaveSlot(folder.path() / "SAVE", 3, spec);
    EXPECT_FALSE(CheckSaveSlot(3, kLevel, false));
  }
}

TEST_F(SaveSlotTest, RegressionSlotsComeFromTheMemoryImagesOrTheTestFolder) {
  TempDir images;
  CommandLineOptions.memimages_path = images.str() + "/";
  // With the regression flag set outside the harness, slots come from memimages_path followed by
  // "regressions"; the trailing slash given to memimages_path supplies the separator.
  EXPECT_EQ(SaveSlotReadFolder(true), images.str() + "/regressions");
  WriteSaveSlot(images.path() / "regressions", 0, GoodSlot());
  EXPECT_TRUE(CheckSaveSlot(0, kLevel, true));
  // Without the flag the same slot is looked for in gameFolder/SAVE, which is empty.
  EXPECT_FALSE(CheckSaveSlot(0, kLevel, false));

  UnderHarness = true;
  RegressionTestFolder = saves_.str();
  // Under the harness the regression folder becomes RegressionTestFolder plus "/SAVE", so the slot
  // in the memory-images folder no longer counts.
  EXPECT_EQ(SaveSlotReadFolder(true), saves_.str() + "/SAVE");
  EXPECT_FALSE(CheckSaveSlot(0, kLevel, true));
  WriteSaveSlot(saves_.path() / "SAVE", 0, GoodSlot());
  EXPECT_TRUE(CheckSaveSlot(0, kLevel, true));
}

}  // namespace
