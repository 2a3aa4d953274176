// The tmap metadata file: written from the three TMAPS sets of a folder, read back into its
// index, and answering the cache with blank tmaps when the game runs from packed data.
#include "engine/render/tmaps_meta.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/render/render.h"
#include "engine/render/tmap_cache.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/process_state.h"
#include "tests/support/rnc_pack.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmap_set_writer.h"
#include "tests/support/tmaps_meta_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Width cycles through 3 to 6 and height stays 2, with the last two arguments following i % 2 and
// i % 7. Tmap 9, for example, is 4 x 2 with flags 1 and 2 frames, as the packed-data test below
// relies on.
TmapImage MetaTmap(int i) {
  return PatternTmap(i, static_cast<uint16_t>(3 + i % 4), 2, static_cast<uint16_t>(i % 2),
                     static_cast<uint8_t>(i % 7));
}
// Set 1's tmaps are wider, so its TAB names other positions.
TmapImage WideMetaTmap(int i) {
  // Width runs 7 to 10, so set 1's TAB offsets differ from sets 0 and 2.
  TmapImage image = PatternTmap(i, static_cast<uint16_t>(7 + i % 4), 2);
  // The frame count is set after building and follows i % 5 rather than MetaTmap's i % 7.
  image.frameCount = static_cast<uint8_t>(i % 5);
  return image;
}
// Keeps the tests' expected images in step with the generator WriteSets gave each set.
TmapImage SetTmap(int set, int i) { return set == 1 ? WideMetaTmap(i) : MetaTmap(i); }

// TAB entries are 10 bytes with the DAT offset at byte 4, so entry 5's offset is read from bytes
// 54 to 57.
uint32_t TabOffset(const Bytes& tab, int entry) {
  uint32_t value = 0;
  std::memcpy(&value, &tab[entry * 10 + 4], 4);
  return value;
}

class TmapsMetaTest : public ::testing::Test {
 protected:
  // Sets 0..2 under `folder` (set 1 of wider tmaps), the TABs RNC-packed as the game ships
  // them (set 2's plain).
  void WriteSets() {
    for (int set = 0; set < 3; ++set) {
      const TmapSetWriter writer = GroupedTmapSet({}, 0, set == 1 ? WideMetaTmap : MetaTmap);
      tabs[set] = writer.Tab();
      dats[set] = writer.Dat();
      const std::string stem = "sets/TMAPS" + std::to_string(set) + "-0.";
      // Set 2's TAB is written plain, so the maker must read both packed and unpacked TABs.
      dir.Write(stem + "TAB", set == 2 ? tabs[set] : RncPack(1, tabs[set]));
      dir.Write(stem + "DAT", dats[set]);
    }
  }

  // Uses EXPECT rather than ASSERT because a helper returning a value cannot assert. A failed step
  // still returns, possibly with an empty index.
  TmapsMetaIndex Made() {
    EXPECT_TRUE(MakeTmapsMeta(folder, output));
    Bytes file;
    // The size cap of 1 << 28 bytes (256 MiB) only bounds the read.
    EXPECT_TRUE(ReadWholeFile(output.c_str(), file, std::size_t{1} << 28));
    TmapsMetaIndex index;
    EXPECT_TRUE(index.Parse(file));
    return index;
  }

  TempDir dir;
  std::string folder = dir.str() + "/sets";
  std::string output = dir.str() + "/TMAPSMETA.DAT";
  // The unpacked TAB and DAT bytes of each set, kept so tests can rebuild lookup keys and damage
  // copies.
  Bytes tabs[3];
  Bytes dats[3];
};

TEST_F(TmapsMetaTest, EveryPositionOfEverySetIsDescribedOnce) {
  WriteSets();
  const TmapsMetaIndex index = Made();
  Bytes file;
  ASSERT_TRUE(ReadWholeFile(output.c_str(), file, std::size_t{1} << 28));
  uint32_t count = 0;
  // The record count is the 32-bit value at bytes 8 to 11 of the header.
  std::memcpy(&count, &file[8], 4);
  // Sets 0 and 2 lie alike, set 1 elsewhere: each set is described at both layouts'
  // positions.
  EXPECT_EQ(count, 3u * 2 * 504);
  // Header plus exactly count records: no trailing bytes.
  EXPECT_EQ(file.size(), kTmapsMetaHeaderBytes + kTmapsMetaRecordBytes * count);
  for (int set = 0; set < 3; ++set) {
    // The first, a middle and the last position; 503's length comes from entry 504.
    for (int tmap : {0, 5, 503}) {
      SCOPED_TRACE(testing::Message() << "set " << set << " tmap " << tmap);
      const TmapImage image = SetTmap(set, tmap);
      // The key is set, offset and the length up to the next entry's offset.
      const TmapsMetaRecord* record = index.Find(
          {set, TabOffset(tabs[set], tmap),
           static_cast<int32_t>(TabOffset(tabs[set], tmap + 1) - TabOffset(tabs[set], tmap))});
      ASSERT_NE(record, nullptr);
      EXPECT_EQ(record->unpacked, static_cast<int32_t>(TmapBytes(image).size()));
      EXPECT_EQ(record->word0, image.flags);
      EXPECT_EQ(record->width, image.width);
      EXPECT_EQ(record->height, image.height);
      EXPECT_EQ(record->trailing, image.frameCount);
    }
  }
}

TEST_F(TmapsMetaTest, UnreadableAndDamagedPositionsAreRecordedAsSuch) {
  struct Case {
    const char* name;
    uint32_t offset;
    uint32_t next;
    int32_t unpacked;
  };
  WriteSets();
  // Set 1's DAT ends in an RNC header without its stream.
  const uint32_t datSize = static_cast<uint32_t>(dats[1].size());
  Bytes dat = dats[1];
  // Only the first 20 bytes of this packed stream are appended.
  const Bytes packed = RncPack(1, Bytes(100, 7));
  dat.insert(dat.end(), packed.begin(), packed.begin() + 20);
  dir.Write("sets/TMAPS1-0.DAT", dat);
  // -1 marks a position that cannot be read (negative length or beyond the DAT); -2 marks RNC data
  // that fails to unpack.
  const std::vector<Case> cases = {
      {"negative length", 40, 20, -1},
      {"past the DAT", datSize + 16, datSize + 30, -1},
      {"damaged RNC data", datSize, datSize + 20, -2},
  };
  // Set 1's TAB gets the cases as entries 0 and 1, 2 and 3, 4 and 5.
  Bytes tab = tabs[1];
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Each case's length is next minus offset; "negative length" gives 20 - 40 = -20.
    PutTabEntry(tab, static_cast<int>(2 * i), 0, cases[i].offset, 0);
    PutTabEntry(tab, static_cast<int>(2 * i + 1), 0, cases[i].next, 0);
  }
  dir.Write("sets/TMAPS1-0.TAB", tab);
  const TmapsMetaIndex index = Made();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TmapsMetaRecord* record =
        index.Find({1, c.offset, static_cast<int32_t>(c.next - c.offset)});
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->unpacked, c.unpacked);
  }
}

TEST_F(TmapsMetaTest, AMissingFileWritesNothing) {
  WriteSets();
  std::filesystem::remove(dir.path() / "sets/TMAPS2-0.DAT");
  EXPECT_FALSE(MakeTmapsMeta(folder, output));
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_FALSE(MakeTmapsMeta(dir.str() + "/nowhere", output));
}

TEST(TmapsMetaIndexTest, ReadsWholeRecordsOnlyAndTheLastOfEqualKeysWins) {
  // Row fields: set, offset and length as the key, then unpacked, word0, width, height and
  // trailing.
  const TmapsMetaRow first{0, 10, 20, 30, 1, 2, 3, 4};
  const TmapsMetaRow again{0, 10, 20, 31, 5, 6, 7, 8};
  const TmapsMetaRow other{1, 10, 20, 32, 0, 0, 0, 0};
  TmapsMetaIndex index;
  // The header claims 9 records but holds 3; parsing stops at the data's end rather than failing.
  ASSERT_TRUE(index.Parse(TmapsMetaFile({first, again, other}, 9)));  // count past the end
  ASSERT_NE(index.Find({0, 10, 20}), nullptr);
  // Row `again` shares `first`'s key and comes later, so its 31 replaces 30.
  EXPECT_EQ(index.Find({0, 10, 20})->unpacked, 31);
  EXPECT_EQ(index.Find({1, 10, 20})->unpacked, 32);
  EXPECT_EQ(index.Find({2, 10, 20}), nullptr);

  Bytes truncated = TmapsMetaFile({first, other});
  // One byte short of the second record, so only the first is indexed.
  truncated.pop_back();
  TmapsMetaIndex partial;
  ASSERT_TRUE(partial.Parse(truncated));
  EXPECT_NE(partial.Find({0, 10, 20}), nullptr);
  EXPECT_EQ(partial.Find({1, 10, 20}), nullptr);

  Bytes foreign = TmapsMetaFile({first});
  // Changing header byte 7 makes the file unrecognised.
  foreign[7] = '1';
  TmapsMetaIndex none;
  EXPECT_FALSE(none.Parse(foreign));
  // Eleven bytes cannot hold the count at bytes 8 to 11.
  EXPECT_FALSE(none.Parse(Bytes(11, 0)));
  EXPECT_TRUE(none.Empty());
}

TEST(TmapsMetaIndexTest, BlankTmapsCarryTheHeaderAndTheByteAfterThePixels) {
  struct Case {
    const char* name;
    TmapsMetaRecord record;
    int32_t packedLength;
    uint32_t capacity;
    int32_t result;
    Bytes expected;  // the bytes written
  };
  // Record fields: unpacked, word0, width, height, trailing. "whole" writes word0, width and
  // height as 16-bit little-endian, then 2 x 2 = 4 zero pixels, then trailing 9 at 6 + 4 = 10,
  // then zeros up to 12. A failed unpack writes only the packed length. Capacity 8 cuts off before
  // byte 10. A length under 6 gets zeros with no header. Unreadable writes nothing.
  const std::vector<Case> cases = {
      {"whole", {12, 0x0101, 2, 2, 9}, 8, 64, 12, {1, 1, 2, 0, 2, 0, 0, 0, 0, 0, 9, 0}},
      {"unpacking failed: the packed length",
       {-2, 1, 1, 1, 4},
       8,
       64,
       -2,
       {1, 0, 1, 0, 1, 0, 0, 4}},
      {"0 x 0: the byte at 6", {7, 0, 0, 0, 3}, 0, 64, 7, {0, 0, 0, 0, 0, 0, 3}},
      {"a buffer smaller than the record", {12, 0, 2, 2, 9}, 8, 8, 12, {0, 0, 2, 0, 2, 0, 0, 0}},
      {"shorter than a header", {4, 7, 7, 7, 7}, 0, 64, 4, {0, 0, 0, 0}},
      {"unreadable", {-1, 7, 7, 7, 7}, 20, 64, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 0xEE fill shows no byte past `written` is touched.
    Bytes out(64, 0xEE);
    // Starting at 99 proves `written` is set even when nothing is written.
    uint32_t written = 99;
    EXPECT_EQ(FillBlankTmap(c.record, c.packedLength, out.data(), c.capacity, written), c.result);
    ASSERT_EQ(written, c.expected.size());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + written), c.expected);
    EXPECT_EQ(out[written], 0xEE);
  }
}

// The cache of a game run from packed data: no DAT files, the meta file answers, once it
// is there.
TEST_F(TmapsMetaTest, APackedDataGameLoadsBlankTmapsOfTheRightShape) {
  WriteSets();
  // Restores the global CD folder however the test exits.
  struct SavedCdFolder {
    std::string saved = ResolvedCdFolder;
    ~SavedCdFolder() { ResolvedCdFolder = saved; }
  } keep;
  ResolvedCdFolder = dir.str() + "/cd";
  bool packed = false;
  std::vector<std::vector<uint8_t>> overrides(3 * kTmapCount);
  std::vector<TmapSlotRecord> slots(kTmapSlots);
  std::vector<ThingSpriteRecord> sprites(kThingSpriteRecords + 1);
  TmapCacheSetup setup;
  setup.poolBytes = 1 << 16;
  // The game folder has no DATs, so tmaps can only come from the meta file.
  setup.paths = [&] { return TmapCachePaths{dir.str() + "/no-game", "", false, ""}; };
  setup.tab = [&] { return std::span<const uint8_t>(tabs[0]); };
  // Captured by reference, so setting `packed` later changes the cache's answers without
  // rebuilding it.
  setup.packedData = [&] { return packed; };
  setup.sprites = sprites.data();
  setup.overrides = overrides.data();
  setup.slots = slots.data();
  TmapCache cache(std::move(setup));
  cache.Init();
  uint8_t out[64];
  EXPECT_EQ(cache.ReadTmap(9, out), 0) << "without packed data the meta file is not asked";
  packed = true;
  EXPECT_EQ(cache.ReadTmap(9, out), -1) << "no meta file yet";

  dir.MakeDir("cd/DATA");
  // The meta file goes where the cache looks, under the CD folder's DATA directory, after Init has
  // run.
  ASSERT_TRUE(MakeTmapsMeta(folder, dir.str() + "/cd/DATA/TMAPSMETA.DAT"));
  const TmapImage image = MetaTmap(9);  // animated, 4 x 2, 2 frames
  ASSERT_TRUE(cache.EnsureLoaded(9));
  // A blank tmap keeps the 6-byte header, zeroes the 4 x 2 = 8 pixels and puts the frame count at
  // byte 6 + 8.
  const Bytes expected = [&] {
    Bytes bytes = TmapBytes(image);
    std::fill(bytes.begin() + 6, bytes.end(), 0);
    bytes[6 + 8] = image.frameCount;
    return bytes;
  }();
  EXPECT_EQ(Bytes(cache.Data(9), cache.Data(9) + expected.size()), expected);
  EXPECT_EQ(cache.AnimFrameCount(9), image.frameCount);
  // Tmap 11 was never loaded, yet its frame count still matches.
  EXPECT_EQ(cache.FrameCountOf(11), MetaTmap(11).frameCount);
}

}  // namespace
