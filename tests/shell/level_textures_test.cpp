// Block textures, sky, texture-map index and colour tables per map type and block size,
// loaded from temporary CD and high-resolution folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/shell/core/game_state.h"
#include "engine/shell/data/level_textures.h"
#include "engine/shell/data/resource_table.h"
#include "engine/shell/game_main.h"
#include "tests/support/log_capture.h"
#include "tests/support/resource_tree.h"
#include "tests/support/sample_bytes.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Maps a null name to "-". EXPECT_EQ then compares strings, prints a readable value on failure,
// and lets a null expectation match only a null result.
std::string Name(const char* name) { return name ? name : "-"; }

// The table fixes the naming rules. The tmap index follows the map type alone, block size 128
// switches to lower-case ".data" names, and block size 64 or map type 3 gives no block or sky
// name.
TEST(LevelTextureNames, FollowMapTypeBlockSizeAndNightSet) {
  struct Case {
    uint8_t mapType, blockSize, flags;
    const char* blocks;
    const char* sky;
    const char* tmapIndex;
  };
  // Traced from the rows: map type 1 with flags 2 gives the F blocks, while 0 or 0xFD gives the N
  // blocks, so bit 1 (value 2) alone chooses. Map type 0 has no sky at block size 16 but has one
  // at 32 and 128, and map type 2 never has one.
  const Case cases[] = {
      {0, 16, 0, "DATA/BLOCK16.DAT", nullptr, "DATA/TMAPS0-0.TAB"},
      {0, 32, 2, "DATA/BLOCK32.DAT", "DATA/SKYD0-0.DAT", "DATA/TMAPS0-0.TAB"},
      {0, 128, 0, "block128.data", "skyd1024.data", "DATA/TMAPS0-0.TAB"},
      {1, 16, 0, "DATA/BL16N0-0.DAT", "DATA/SKYN0-0.DAT", "DATA/TMAPS1-0.TAB"},
      {1, 16, 2, "DATA/BL16F0-0.DAT", "DATA/SKYN0-0.DAT", "DATA/TMAPS1-0.TAB"},
      {1, 32, 0xFD, "DATA/BL32N0-0.DAT", "DATA/SKYN0-0.DAT", "DATA/TMAPS1-0.TAB"},
      {1, 32, 2, "DATA/BL32F0-0.DAT", "DATA/SKYN0-0.DAT", "DATA/TMAPS1-0.TAB"},
      {1, 128, 0, "bl128n0-0.data", "skyn1024.data", "DATA/TMAPS1-0.TAB"},
      {1, 128, 2, "bl128f0-0.data", "skyn1024.data", "DATA/TMAPS1-0.TAB"},
      {2, 16, 2, "DATA/BL16C0-0.DAT", nullptr, "DATA/TMAPS2-0.TAB"},
      {2, 32, 0, "DATA/BL32C0-0.DAT", nullptr, "DATA/TMAPS2-0.TAB"},
      {2, 128, 0, "bl128c0-0.data", nullptr, "DATA/TMAPS2-0.TAB"},
      {0, 64, 0, nullptr, nullptr, "DATA/TMAPS0-0.TAB"},
      {3, 32, 0, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // int{} widens the uint8_t fields, so the trace shows numbers rather than characters.
    SCOPED_TRACE(testing::Message()
                 << int{c.mapType} << " / " << int{c.blockSize} << " / " << int{c.flags});
    const LevelTextureFiles files = LevelTextureFilesFor(c.mapType, c.blockSize, c.flags);
    EXPECT_EQ(Name(files.blocks), Name(c.blocks));
    EXPECT_EQ(Name(files.sky), Name(c.sky));
    EXPECT_EQ(Name(files.tmapIndex), Name(c.tmapIndex));
  }
  // Colour tables follow the map type alone: D, N and C for 0 to 2, and null past them.
  EXPECT_EQ(Name(LevelColourTableFile(0)), "DATA/TABLESD.DAT");
  EXPECT_EQ(Name(LevelColourTableFile(1)), "DATA/TABLESN.DAT");
  EXPECT_EQ(Name(LevelColourTableFile(2)), "DATA/TABLESC.DAT");
  EXPECT_EQ(LevelColourTableFile(3), nullptr);
}

// The buffers as the start-up leaves them: BLOCK32.DAT and TMAPS0-0.TAB loaded through
// their resource entries, the sky buffer of the process.
class LevelTextureLoadTest : public testing::Test {
 protected:
  static constexpr std::size_t kBlockBytes = 4096;
  static constexpr std::size_t kTabBytes = 1024;

  // Buffers are released first, so nothing from an earlier test survives. The paths are set before
  // the two LoadResource calls that read the files just written, and each call must return 1 or
  // the test stops.
  void SetUp() override {
    ReleaseResourceBuffers();
    InitResourcePaths(cd_.str());
    ResolvedCdFolder = cd_.str();
    ResolvedHighResFolder = highRes_.str();
    // Fill bytes 0x11, 0x22, 0x33 and 0x44 mark the block, tab, high-resolution and sky buffers,
    // so a test can tell which buffers a refused load left alone.
    cdTree_.Write("DATA/BLOCK32.DAT", Bytes(kBlockBytes, 0x11), 1);
    cdTree_.Write("DATA/TMAPS0-0.TAB", Bytes(kTabBytes, 0x22));
    ASSERT_EQ(LoadResource(ResourceTable[23]), 1);
    ASSERT_EQ(LoadResource(ResourceTable[5]), 1);
    // The loader writes the sky into the process's large scratch buffer, which points at sky_ here
    // so the test can read what arrived.
    ProcessBuffers.largeScratch = sky_.data();
    std::memset(HighResBlockStore, 0x33, 16);
    // Block size 32 picks the ".DAT" names. Tests that set 128 rely on TearDown to put 32 back.
    BlockSize = 32;
    // Cleared so that loads pick the N set. The night tests set 0x02 to get the F set.
    D41A0_0.str_2FECE.byte_0x2FED2 = 0;
  }
  void TearDown() override {
    // Unhooked before the fixture's sky_ vector is destroyed, so the global does not point into a
    // destroyed vector.
    ProcessBuffers.largeScratch = nullptr;
    ReleaseResourceBuffers();
    ResolvedCdFolder.clear();
    ResolvedHighResFolder.clear();
    BlockSize = 32;
  }

  // Compares only the first bytes.size() bytes, so the buffer must hold at least that many.
  static bool Holds(const uint8_t* buffer, const Bytes& bytes) {
    return std::equal(bytes.begin(), bytes.end(), buffer);
  }

  TempDir cd_;
  TempDir highRes_;
  ResourceTree cdTree_{cd_.path()};
  ResourceTree highResTree_{highRes_.path()};
  // Sized to the scratch limit, so a full sky fits and one byte more is refused.
  Bytes sky_ = Bytes(ProcessBuffersRecord::kLargeScratchBytes, 0x44);
};

TEST_F(LevelTextureLoadTest, NightLevelOfTheSecondSetAtBlockSize32) {
  const Bytes blocks = ResourceTree::ContentFor("BL32F0-0", kBlockBytes);
  const Bytes sky = ResourceTree::ContentFor("SKYN0-0", 65536);
  const Bytes tab = ResourceTree::ContentFor("TMAPS1-0", kTabBytes);
  // Both the F and N files exist, with N filled with 0x99, so matching the F contents proves that
  // the 0x02 byte chose F.
  cdTree_.Write("DATA/BL32F0-0.DAT", blocks, 2);
  cdTree_.Write("DATA/BL32N0-0.DAT", Bytes(kBlockBytes, 0x99));
  cdTree_.Write("DATA/SKYN0-0.DAT", sky, 1);
  cdTree_.Write("DATA/TMAPS1-0.TAB", tab, 1);
  D41A0_0.str_2FECE.byte_0x2FED2 = 0x02;
  LoadLevelBlockTextures(1);
  EXPECT_TRUE(Holds(BlockTextures, blocks));
  EXPECT_TRUE(Holds(sky_.data(), sky));
  EXPECT_TRUE(Holds(TmapTab, tab));
}

TEST_F(LevelTextureLoadTest, HighResolutionNightLevelReadsRawFiles) {
  // 128 × 128 × 3 = 49152 bytes of blocks and a 1024 × 1024 sky, read unpacked from the
  // high-resolution folder.
  const Bytes blocks = RandomBytes(128 * 128 * 3, 1);
  const Bytes sky = RandomBytes(1024 * 1024, 2);
  highResTree_.Write("bl128f0-0.data", blocks);
  highResTree_.Write("skyn1024.data", sky);
  BlockSize = 128;
  D41A0_0.str_2FECE.byte_0x2FED2 = 0x02;
  LoadLevelBlockTextures(1);
  EXPECT_TRUE(Holds(HighResBlockStore, blocks));
  EXPECT_TRUE(Holds(sky_.data(), sky));
  EXPECT_EQ(BlockTextures[1], 0x11) << "the 32-pixel set stays";
}

TEST_F(LevelTextureLoadTest, MissingOrOversizedFilesLeaveTheirBuffers) {
  ScopedLogCapture log;
  // A cave level (map type 2) with blocks one byte too large and a 4096-byte tab file. Exactly two
  // "not loaded" lines follow, and the block and tab buffers keep their markers.
  cdTree_.Write("DATA/BL32C0-0.DAT", RandomBytes(kBlockBytes + 1, 3));
  cdTree_.Write("DATA/TMAPS2-0.TAB", RepetitiveBytes(kBlockBytes, 4), 2);
  LoadLevelBlockTextures(2);
  EXPECT_EQ(BlockTextures[0], 0x11);
  EXPECT_EQ(TmapTab[0], 0x22);
  EXPECT_EQ(sky_[0], 0x44) << "caves load no sky";
  const auto lines = log.sink().Lines();
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](const std::string& l) { return l.find("not loaded") != std::string::npos; }),
      2);

  // At block size 128, with a sky one byte over the limit and no block128.data, both buffers keep
  // their markers.
  BlockSize = 128;
  highResTree_.Write("skyd1024.data", Bytes(ProcessBuffersRecord::kLargeScratchBytes + 1, 0x55));
  LoadLevelBlockTextures(0);
  EXPECT_EQ(sky_[0], 0x44);
  EXPECT_EQ(HighResBlockStore[0], 0x33) << "block128.data is missing";

  // Map type 3 has no names, so nothing is read.
  LoadLevelBlockTextures(3);
  EXPECT_EQ(TmapTab[0], 0x22);
}

// The background colour goes by map type: 254 for 0 and 2, and 0 for 1. Map type 3 changes neither
// the colour nor the table.
TEST_F(LevelTextureLoadTest, ColourTablesAndBackgroundColourPerMapType) {
  const struct {
    uint8_t mapType;
    const char* file;
    uint8_t background;
  } cases[] = {
      {0, "DATA/TABLESD.DAT", 254}, {1, "DATA/TABLESN.DAT", 0}, {2, "DATA/TABLESC.DAT", 254}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes table = ResourceTree::ContentFor(c.file, kColourLookupBlockBytes);
    cdTree_.Write(c.file, table, 1);
    // Set to 7 before each load, so the expected value must come from this call.
    BackgroundColour = 7;
    LoadLevelTables(c.mapType);
    EXPECT_TRUE(Holds(ColourLookupBlock, table));
    EXPECT_EQ(BackgroundColour, c.background);
  }
  BackgroundColour = 7;
  ColourLookupBlock[0] = 0x66;
  LoadLevelTables(3);
  EXPECT_EQ(BackgroundColour, 7);
  // The oversized table is refused, yet the background colour is still set to 0, so the colour
  // does not depend on the table loading.
  cdTree_.Write("DATA/TABLESN.DAT", Bytes(kColourLookupBlockBytes + 1, 0x77));
  LoadLevelTables(1);
  EXPECT_EQ(ColourLookupBlock[0], 0x66) << "an oversized table is refused like a missing one";
  EXPECT_EQ(BackgroundColour, 0);
}

}  // namespace
