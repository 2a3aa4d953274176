// LoadPackedFile and the resource table over temporary CD folders. SetPalette and the
// debug text are recording fakes; with no window and standard input at its end (not a
// terminal) nothing can answer the error report's "Press return", so it goes on at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/data/resource_table.h"
#include "engine/ui/ui.h"
#include "regression/harness.h"
#include "tests/support/log_capture.h"
#include "tests/support/resource_tree.h"
#include "tests/support/rnc_pack.h"
#include "tests/support/sample_bytes.h"
#include "tests/support/temp_dir.h"

namespace {
std::vector<const uint8_t*> gPalettesSet;
std::vector<std::string> gDebugText;
}  // namespace

namespace {

void RecordDebugText(const char* text) { gDebugText.emplace_back(text); }

bool LogHas(LogCaptureSink& sink, const std::string& part) {
  const auto lines = sink.Lines();
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

class ResourceTest : public testing::Test {
 protected:
  ScopedHook<void(const uint8_t*)> paletteFake_{
      UiServices.setPalette, [](const uint8_t* palette) { gPalettesSet.push_back(palette); }};
  DebugTextOutput previousOutput_ = SetDebugTextOutput(&RecordDebugText);
  ~ResourceTest() override { SetDebugTextOutput(previousOutput_); }

  void SetUp() override {
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
    ReleaseResourceBuffers();
    InitResourcePaths(cd_.str());
    PackedDataFile.clear();
    gPalettesSet.clear();
    gDebugText.clear();
  }
  void TearDown() override {
    ReleaseResourceBuffers();
    PackedDataFile.clear();
  }

  std::string Path(const std::string& name) const { return cd_.str() + "/" + name; }

  TempDir cd_;
  ResourceTree tree_{cd_.path()};
  ScopedLogCapture log_;
};

// --- LoadPackedFile ---------------------------------------------------------------

struct PackedFileCase {
  const char* name;
  std::vector<uint8_t> data;  // what the file unpacks to
  int method;                 // 0 plain
  RncPackOptions options;
  std::size_t capacitySlack;  // capacity = max(file, data) + slack
  int32_t expected;           // kData: the data's size
};
constexpr int32_t kData = 1 << 30;

std::vector<PackedFileCase> PackedFileCases() {
  const auto text = RepetitiveBytes(5000, 1);
  const auto noise = RandomBytes(3000, 2);
  RncPackOptions damaged;
  damaged.flipPackedBit = 100;
  return {
      {"plain", noise, 0, {}, 0, kData},
      {"method 1", text, 1, {}, 0, kData},
      {"method 2", text, 2, {}, 0, kData},
      {"incompressible method 1", noise, 1, {}, 0, kData},
      {"incompressible method 2", noise, 2, {}, 0, kData},
      {"one byte of room to spare", text, 1, {}, 1, kData},
      {"damaged", text, 1, damaged, 0, -2},
  };
}

TEST_F(ResourceTest, LoadPackedFileUnpacksIntoABufferOfKnownCapacity) {
  for (const PackedFileCase& c : PackedFileCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = c.method ? RncPack(c.method, c.data, c.options) : c.data;
    tree_.Write("DATA/FILE.DAT", file);
    std::vector<uint8_t> buffer(std::max(file.size(), c.data.size()) + c.capacitySlack, 0xCD);
    const int32_t result =
        LoadPackedFile(Path("DATA/FILE.DAT").c_str(), buffer.data(), buffer.size());
    if (c.expected == kData) {
      EXPECT_EQ(result, static_cast<int32_t>(c.data.size()));
      EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), buffer.begin()));
    } else {
      EXPECT_EQ(result, c.expected);
      EXPECT_TRUE(LogHas(log_.sink(), "ERROR decompressing"));
      EXPECT_TRUE(std::equal(file.begin(), file.end(), buffer.begin()))
          << "kept: the raw file stays";
    }
  }
}

TEST_F(ResourceTest, LoadPackedFileRefusesWhatDoesNotFitAndWritesNothing) {
  const auto text = RepetitiveBytes(5000, 3);
  const auto noise = RandomBytes(3000, 4);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::size_t capacity;
  };
  const std::vector<Case> cases = {
      {"plain file one byte too large", noise, noise.size() - 1},
      {"packed file whose data is one byte too large", RncPack(1, text), text.size() - 1},
      {"incompressible file larger than its data", RncPack(2, noise), noise.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree_.Write("DATA/BIG.DAT", c.file);
    std::vector<uint8_t> buffer(c.capacity, 0xCD);
    EXPECT_EQ(LoadPackedFile(Path("DATA/BIG.DAT").c_str(), buffer.data(), buffer.size()), -3);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xCD; }));
    EXPECT_TRUE(LogHas(log_.sink(), "DATA/BIG.DAT"));
  }
}

TEST_F(ResourceTest, LoadPackedFileResultsWithoutData) {
  std::vector<uint8_t> buffer(64, 0xCD);
  EXPECT_EQ(LoadPackedFile(Path("DATA/MISSING.DAT").c_str(), buffer.data(), buffer.size()), 0);
  tree_.Write("DATA/EMPTY.DAT", std::vector<uint8_t>{});
  EXPECT_EQ(LoadPackedFile(Path("DATA/EMPTY.DAT").c_str(), buffer.data(), buffer.size()), 0);
  EXPECT_EQ(LoadPackedFile(Path("DATA/EMPTY.DAT").c_str(), nullptr, 0), 0);

  // Kept: a wrong unpacked CRC fails, with the decoded bytes left in the buffer.
  const auto text = RepetitiveBytes(2000, 5);
  RncPackOptions badCrc;
  badCrc.badUnpackedCrc = true;
  tree_.Write("DATA/CRC.DAT", RncPack(2, text, badCrc));
  std::vector<uint8_t> large(4000);
  EXPECT_EQ(LoadPackedFile(Path("DATA/CRC.DAT").c_str(), large.data(), large.size()), -2);
  EXPECT_TRUE(std::equal(text.begin(), text.end(), large.begin()));
}

// --- The table --------------------------------------------------------------------

TEST_F(ResourceTest, PathsTakeTheFolderAndAllocationEntriesKeepTheirNames) {
  EXPECT_EQ(ResourceTable[1].path, Path("DATA/FONT0.DAT"));
  EXPECT_EQ(ResourceTable[5].path, Path("DATA/TMAPS0-0.TAB"));
  EXPECT_EQ(ResourceTable[42].path, Path("DATA/SPELLS.DAT"));
  EXPECT_EQ(ResourceTable[0].path, "*SearchD");
  EXPECT_EQ(ResourceTable[29].path, "*BScreen");
  EXPECT_TRUE(ResourceTable[10].path.empty());
  EXPECT_EQ(ResourceTable[10].target, nullptr);
  EXPECT_EQ(ResourceTable[44].target, nullptr);
  EXPECT_EQ(ResourceTable[42].target, &SpellDefinitionData);
}

TEST_F(ResourceTest, StartupGroupLoadsPlainAndPackedFilesAndAllocations) {
  for (int method : {0, 1, 2}) {
    SCOPED_TRACE(method);
    tree_.WriteAll(kStartupGroupFiles, 3000, method);
    EXPECT_FALSE(LoadResourceTable(kResourceGroupStartup));
    EXPECT_EQ(std::vector<uint8_t>(Font0Index, Font0IndexEnd),
              ResourceTree::ContentFor("DATA/FONT0.TAB", 3000));
    EXPECT_EQ(std::vector<uint8_t>(TmapTab, TmapTab + 3000),
              ResourceTree::ContentFor("DATA/TMAPS0-0.TAB", 3000));
    ASSERT_NE(SearchData, nullptr);
    EXPECT_EQ(SearchDataEnd - SearchData, 4096);
    EXPECT_TRUE(std::all_of(SearchData, SearchDataEnd, [](uint8_t b) { return b == 0; }));
    EXPECT_NE(PaletteMemory, nullptr) << "a size-0 allocation still gets a buffer";
    EXPECT_GE(ResourceBufferCapacity(PaletteData), 1024u);
  }
  EXPECT_TRUE(gDebugText.empty());
}

TEST_F(ResourceTest, IncompressibleFilesOfEitherMethodGetRoomForFileAndData) {
  for (int method : {1, 2}) {
    SCOPED_TRACE(method);
    const auto noise = RandomBytes(5000, 6 + method);
    tree_.Write("DATA/BUILD0-0.DAT", noise, method);
    tree_.Write("DATA/BUILD0-0.TAB", noise, method);
    EXPECT_FALSE(LoadResourceTable(kResourceGroupBuildings));
    EXPECT_EQ(std::vector<uint8_t>(BuildingSpritesIndex, BuildingSpritesIndexEnd), noise);
    EXPECT_GT(ResourceBufferCapacity(BuildingSpritesData), noise.size());
  }
}

TEST_F(ResourceTest, FailedEntryIsReportedWithoutPaletteBeforeTheScreensGroup) {
  tree_.WriteAll(kStartupGroupFiles, 100);
  tree_.Write("DATA/FONT1.DAT", std::vector<uint8_t>{});
  std::remove(Path("DATA/POINTERS.TAB").c_str());
  EXPECT_TRUE(LoadResourceTable(kResourceGroupStartup));
  EXPECT_TRUE(gPalettesSet.empty());
  const std::vector<std::string> expected = {"ERROR: File palette.\n", "Press return to continue\n",
                                             "ERROR: File palette.\n",
                                             "Press return to continue\n"};
  EXPECT_EQ(gDebugText, expected);
  EXPECT_TRUE(LogHas(log_.sink(), "Nothing can answer \"Press return\""));
  EXPECT_TRUE(LogHas(log_.sink(), Path("DATA/FONT1.DAT")));
  EXPECT_TRUE(LogHas(log_.sink(), Path("DATA/POINTERS.TAB")));
  EXPECT_NE(PointerSpritesData, nullptr) << "the entries after a failure still load";
}

TEST_F(ResourceTest, FailedEntryShowsTheDayPaletteOnceTheScreensGroupIsLoaded) {
  tree_.Write("DATA/PALD-0.DAT", RandomBytes(768, 9));
  ASSERT_FALSE(LoadResourceTable(kResourceGroupScreens));
  EXPECT_EQ(BackScreenEnd - BackScreen, static_cast<std::ptrdiff_t>(kBackScreenBytes));
  EXPECT_TRUE(LoadResourceTable(kResourceGroupBuildings));
  ASSERT_EQ(gPalettesSet.size(), 2u);
  EXPECT_EQ(gPalettesSet[0], DayPalette);
}

TEST_F(ResourceTest, PackedDataModeGivesMissingAndEmptyFilesABlankBuffer) {
  PackedDataFile = "game.kvxdat";
  tree_.Write("DATA/BUILD0-0.DAT", std::vector<uint8_t>{});
  EXPECT_FALSE(LoadResourceTable(kResourceGroupBuildings));
  for (uint8_t* buffer : {BuildingSpritesData, BuildingSpritesIndex}) {
    EXPECT_EQ(ResourceBufferCapacity(buffer), kBlankResourceBytes);
    EXPECT_TRUE(
        std::all_of(buffer, buffer + kBlankResourceBytes, [](uint8_t b) { return b == 0; }));
  }
  EXPECT_EQ(BuildingSpritesIndexEnd - BuildingSpritesIndex,
            static_cast<std::ptrdiff_t>(kBlankResourceEndOffset));
  EXPECT_TRUE(gDebugText.empty());
}

TEST_F(ResourceTest, ResetClearsFirstBytesAndReloadReusesBuffersThatFit) {
  tree_.Write("DATA/BUILD0-0.DAT", RandomBytes(2000, 10));
  tree_.Write("DATA/BUILD0-0.TAB", RandomBytes(2000, 11));
  ASSERT_FALSE(LoadResourceTable(kResourceGroupBuildings));
  uint8_t* const data = BuildingSpritesData;
  uint8_t* const index = BuildingSpritesIndex;
  ASSERT_NE(data[0], 0);

  EXPECT_EQ(ResetResourceTable(kResourceGroupBuildings), 14);
  EXPECT_EQ(data[0], 0);
  EXPECT_EQ(BuildingSpritesData, data) << "the variables keep their buffers";

  const auto smaller = RandomBytes(1500, 12);
  const auto larger = RandomBytes(9000, 13);
  tree_.Write("DATA/BUILD0-0.DAT", smaller, 1);
  tree_.Write("DATA/BUILD0-0.TAB", larger, 2);
  ASSERT_FALSE(LoadResourceTable(kResourceGroupBuildings));
  EXPECT_EQ(BuildingSpritesData, data);
  EXPECT_EQ(std::vector<uint8_t>(data, data + smaller.size()), smaller);
  EXPECT_NE(BuildingSpritesIndex, index);
  EXPECT_EQ(std::vector<uint8_t>(BuildingSpritesIndex, BuildingSpritesIndexEnd), larger);
  EXPECT_EQ(ResourceBufferCapacity(index), 2000u) << "a replaced buffer lives on";
}

TEST_F(ResourceTest, ResetOfEmptyVariablesChangesNothing) {
  EXPECT_EQ(ResetResourceTable(kResourceGroupStartup), 11);
  EXPECT_EQ(Font0Data, nullptr);
  EXPECT_EQ(ResetResourceTable(kResourceGroupScreens), 32);
}

}  // namespace
