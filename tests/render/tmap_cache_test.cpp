// The tmap cache over synthetic TMAPS sets: file reads, the pool under loads, evictions and
// frees, the level start and the save round trip, sprite sizes, high-resolution frames and
// damaged input.
#include "engine/render/tmap_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>

#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/level_record.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/rnc.h"
#include "tests/support/log_capture.h"
#include "tests/support/rnc_pack.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmap_cache_check.h"
#include "tests/support/tmap_set_writer.h"

namespace {

// Each eviction case sizes its pool as loaded blocks times kBlock plus the wanted free bytes, so
// PoolFree() lands exactly on freeAfter once the loads are done.
constexpr int kBlock = 24;  // the block of a 2 x 1 tmap: 14 bytes rounded up with 10 more

// Every tmap is the same 2 x 1 pattern keyed by its index, so each takes one kBlock block and its
// bytes can be checked against a fresh TmapBytes(SmallTmap(i)).
TmapImage SmallTmap(int index) { return PatternTmap(index, 2, 1); }

// Every tmap its own group except 100, which holds 100, 101 and 102.
std::vector<int> SingleGroupsBut100() {
  // Leaving 101 and 102 out of the starts folds them into the group that begins at 100, so loading
  // 101 pulls in 100 and 101 (and 102 if there is room).
  std::vector<int> starts;
  for (int i = 0; i < kTmapCount; ++i) {
    if (i != 101 && i != 102) {
      starts.push_back(i);
    }
  }
  return starts;
}

// Group starts at every tmap the sprite table names.
std::vector<int> SpriteTableGroups() {
  // Starting with 0 makes tmap 0 a group start even when no sprite record names it; each record's
  // tmap then opens a group of its own.
  std::vector<int> starts{0};
  for (int r = 0; r < kThingSpriteRecords; ++r) {
    starts.push_back(ThingSpriteTable[r].tmap);
  }
  return starts;
}

// Each cache input is a member of this fixture, read through a lambda that captures `this`, so a
// test may change `tab`, `turn`, `mapType`, `paths` or `workBlock` after Make and the cache sees
// the new value at its next call.
class TmapCacheTest : public ::testing::Test {
 protected:
  TmapCacheTest() {
    // The logger is set up only once, since later tests capture its lines with ScopedLogCapture.
    if (!MainLogger) {
      InitLogging(2);
    }
    // resize value-initialises every record, so all kThingSpriteRecords + 1 are zero: no tmap is
    // named and none has a load priority until a test fills them.
    sprites.resize(kThingSpriteRecords + 1);  // only the end record: nothing preloaded
  }
  // High-resolution loads leave images in the slot records, which the cache does not own;
  // releasing them here keeps them from outliving the test.
  ~TmapCacheTest() override { ReleaseTmapSlotImages(slots.data()); }

  // A fresh cache per call; the pool size is taken as given unless a work block is set.
  std::unique_ptr<TmapCache> Make(uint32_t poolBytes) {
    TmapCacheSetup setup;
    setup.poolBytes = poolBytes;
    setup.paths = [this] { return paths; };
    setup.tab = [this] { return std::span<const uint8_t>(tab); };
    setup.turnCounter = [this] { return turn; };
    setup.mapType = [this] { return mapType; };
    setup.packedData = [this] { return packed; };
    // The marks array stays with the fixture, so what MarkInUse writes survives the cache's
    // destruction and a later cache's ReloadLevel can read it, as the save round trip needs.
    setup.inUseMarks = marks;
    // Only a non-empty work block is offered; with one, the pool lies in it, which lets the unpack
    // test pass poolBytes 0.
    if (!workBlock.empty()) {
      setup.workBlock = [this] { return std::span<uint8_t>(workBlock); };
    }
    setup.sprites = sprites.data();
    setup.overrides = overrides.data();
    setup.slots = slots.data();
    return std::make_unique<TmapCache>(std::move(setup));
  }

  // The set as set `set` of the game folder, its TAB the current one.
  void Install(const TmapSetWriter& writer, int set = 0, const std::string& sub = "CDATA") {
    // Only the DAT goes to disk; the TAB stays in memory and reaches the cache through setup.tab.
    tab = writer.Tab();
    WriteTmapDat(game, sub, set, writer.Dat());
  }

  void UseRealSprites() {
    // The copy takes the end record as well, one past kThingSpriteRecords, matching the size set
    // in the constructor.
    std::copy(ThingSpriteTable, ThingSpriteTable + kThingSpriteRecords + 1, sprites.begin());
  }

  std::set<int> Loaded(const TmapCache& cache) const {
    // Entry() is non-null only for loaded tmaps, so this scans every index and keeps those.
    std::set<int> loaded;
    for (int i = 0; i < kTmapCount; ++i) {
      if (cache.Entry(static_cast<uint16_t>(i))) {
        loaded.insert(i);
      }
    }
    return loaded;
  }

  TempDir dir;
  std::string game = dir.str() + "/GLOAMRE";
  // High resolution is off unless a test switches it on; the high-res folder is still named so
  // those tests only flip the flag.
  TmapCachePaths paths{game, "", false, dir.str() + "/high-res"};
  std::vector<uint8_t> tab;
  uint8_t turn = 0;
  uint8_t mapType = 0;
  bool packed = false;
  uint8_t marks[508] = {};
  std::vector<uint8_t> workBlock;  // when not empty, the pool lies in it
  std::vector<ThingSpriteRecord> sprites;
  // One slot per tmap per set, indexed as set * kTmapCount + tmap: set 1's tmap 16 is
  // overrides[kTmapCount + 16].
  std::vector<std::vector<uint8_t>> overrides = std::vector<std::vector<uint8_t>>(3 * kTmapCount);
  std::vector<TmapSlotRecord> slots = std::vector<TmapSlotRecord>(kTmapSlots);
};

// --- Reads -----------------------------------------------------------------------------

TEST_F(TmapCacheTest, OpenFilesFindsEachSetInCdataThenData) {
  struct Case {
    const char* name;
    // With no subfolder no DAT is written, and every set must then be missing.
    const char* sub;  // null: no file
    bool lowerCase;
  };
  const Case cases[] = {{"CDATA", "CDATA", false},
                        {"DATA", "DATA", false},
                        {"neither", nullptr, false},
                        {"lower case", "CDATA", true},
                        {"lower-case DATA", "DATA", true}};
  // An empty start list makes one group of every tmap; only the reads matter here.
  const TmapSetWriter writer = GroupedTmapSet({}, 0, SmallTmap);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new tree per case keeps the files of an earlier case out of the next one.
    TempDir tree;
    paths.gameFolder = tree.str() + "/GLOAMRE";
    tab = writer.Tab();
    for (int set = 0; set < 3; ++set) {
      if (c.sub) {
        WriteTmapDat(paths.gameFolder, c.sub, set, writer.Dat(), c.lowerCase);
      }
    }
    auto cache = Make(4096);
    cache->OpenFiles();
    for (int set = 0; set < 3; ++set) {
      EXPECT_EQ(cache->HasFile(set), c.sub != nullptr) << set;
    }
    EXPECT_EQ(cache->CurrentSet(), 0);
    std::vector<uint8_t> out(64);
    // A read returns the tmap's byte count, or 0 when its set has no open file.
    const int32_t got = cache->ReadTmap(7, out.data());
    if (c.sub) {
      const std::vector<uint8_t> expected = TmapBytes(SmallTmap(7));
      ASSERT_EQ(got, static_cast<int32_t>(expected.size()));
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
    } else {
      EXPECT_EQ(got, 0);
    }
    // Opening again while open must close the earlier handles first, and CloseFiles must leave no
    // current file.
    cache->OpenFiles();  // a second open closes the first handles (ASan would see a leak)
    cache->CloseFiles();
    EXPECT_FALSE(cache->HasCurrentFile());
  }
}

TEST_F(TmapCacheTest, ReadTmapByStorageAndDamage) {
  // tmap 1 raw, 2 RNC method 1, 3 RNC method 2; the rest small and raw.
  auto image = [](int i) { return PatternTmap(i, 40, 30, 0, 0); };
  TmapSetWriter writer;
  for (int i = 0; i < kTmapCount; ++i) {
    // Storage 0 is raw, 1 and 2 the RNC methods, picked per tmap so tmaps 1, 2 and 3 cover each
    // kind.
    writer.Add(image(i), static_cast<uint16_t>(i), i == 2 ? 1 : i == 3 ? 2 : 0);
  }
  const std::vector<uint8_t> goodTab = writer.Tab();
  const std::vector<uint8_t> goodDat = writer.Dat();
  // A TAB entry is 10 bytes; bytes 4 to 6 hold the tmap's DAT offset, little-endian.
  auto offsetOf = [&](int i) {
    return static_cast<uint32_t>(goodTab[i * 10 + 4] | goodTab[i * 10 + 5] << 8 |
                                 goodTab[i * 10 + 6] << 16);
  };
  // If tmap 2 were no smaller packed, the RNC cases would only test a raw copy.
  ASSERT_LT(offsetOf(3) - offsetOf(2), TmapBytes(image(2)).size()) << "tmap 2 is stored packed";

  struct Case {
    const char* name;
    int tmap;
    // Any other value is the error code ReadTmap must return: -1 for a bad read or length, -2 for
    // a stream that fails to unpack.
    int32_t expected;  // 1: the tmap's unpacked size
    void (*damage)(std::vector<uint8_t>& tab, std::vector<uint8_t>& dat, uint32_t start);
  };
  const Case cases[] = {
      {"raw", 1, 1, nullptr},
      {"RNC method 1", 2, 1, nullptr},
      {"RNC method 2", 3, 1, nullptr},
      {"short read at the DAT's end", 503, -1,
       [](std::vector<uint8_t>&, std::vector<uint8_t>& dat, uint32_t) {
         // Tmap 503 is the last in the DAT, so cutting 3 bytes leaves its read short.
         dat.resize(dat.size() - 3);
       }},
      {"negative packed length", 5, -1,
       [](std::vector<uint8_t>& tab, std::vector<uint8_t>&, uint32_t start) {
         // Tmap 6's offset is set one byte before tmap 5's, so the distance from 5 to 6, the
         // packed length of 5 by the case name, is -1.
         PutTabEntry(tab, 6, 1206, start - 1, 6);
       }},
      {"packed length over the block", 5, -1,
       [](std::vector<uint8_t>& tab, std::vector<uint8_t>&, uint32_t start) {
         // Tmap 5 keeps its offset but is given a size of 8, so its stored bytes run past the
         // 8-byte block it would be read into.
         PutTabEntry(tab, 5, 8, start, 5);
       }},
      {"damaged RNC stream", 2, -2,
       [](std::vector<uint8_t>&, std::vector<uint8_t>& dat, uint32_t start) {
         // One flipped byte inside tmap 2's RNC stream makes the unpack fail, which is the only
         // case that must print the error line.
         dat[start + 20] ^= 0x5A;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> t = goodTab;
    std::vector<uint8_t> d = goodDat;
    if (c.damage) {
      c.damage(t, d, offsetOf(c.tmap));
    }
    tab = t;
    WriteTmapDat(game, "CDATA", 0, d);
    // The sink is a lambda with no capture, passed where a plain function is taken, so the text it
    // gathers must live in static storage; it is cleared per case.
    static std::string printed;
    printed.clear();
    // The earlier sink comes back straight after the read, so only this read's text is checked and
    // later tests print as before.
    const DebugTextOutput previous = SetDebugTextOutput([](const char* text) { printed += text; });
    auto cache = Make(1 << 20);
    cache->OpenFiles();
    // The buffer is the tmap's block size, as the cache would give it, so a length over the block
    // shows up as an error rather than an overrun.
    std::vector<uint8_t> out(cache->BlockSize(static_cast<uint16_t>(c.tmap)));
    const int32_t got = cache->ReadTmap(static_cast<uint16_t>(c.tmap), out.data());
    SetDebugTextOutput(previous);
    if (c.expected == 1) {
      const std::vector<uint8_t> expected = TmapBytes(image(c.tmap));
      ASSERT_EQ(got, static_cast<int32_t>(expected.size()));
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
    } else {
      EXPECT_EQ(got, c.expected);
    }
    EXPECT_EQ(printed, c.expected == -2 ? "ERROR decompressing tmap002\n" : "");
  }
}

TEST_F(TmapCacheTest, OverrideNames) {
  struct Case {
    const char* name;
    int set;  // -1: not an override
    int tmap;
  };
  const Case cases[] = {
      {"TMAPS2-0-0.data", 0, 0},
      {"TMAPS2-2-503.data", 2, 503},
      {"TMAPS2-1-7.bin", 1, 7},
      {"TMAPS2-1-7", 1, 7},
      {"TMAPS2-3-10.data", -1, 0},
      {"TMAPS2-0-504.data", -1, 0},
      {"tmaps2-0-1.data", -1, 0},
      {"TMAPS2--1-5.data", -1, 0},
      {"TMAPS2-1-x.data", -1, 0},
      {"TMAPS2-1.data", -1, 0},
      {"TMAPS2-4294967297-1.data", -1, 0},
      {"TMAPS2-0-99999999999999999999.data", -1, 0},
      {"TMAPS1-0-1.data", -1, 0},
      {"TMAPS2-+1-+7.data", 1, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int set = -1;
    int tmap = -1;
    // The cases show the rule: TMAPS2, a set of 0 to 2 and a tmap below 504 as decimal numbers,
    // any or no extension, upper case only; overflowing numbers are refused and a leading plus is
    // taken.
    const bool taken = ParseTmapOverrideName(c.name, set, tmap);
    EXPECT_EQ(taken, c.set >= 0);
    if (taken) {
      EXPECT_EQ(set, c.set);
      EXPECT_EQ(tmap, c.tmap);
    }
  }
}

TEST_F(TmapCacheTest, OverrideFilesReplaceTmapsWithinTheirBlock) {
  // 4 x 4 tmaps give each block room for exactly one 4 x 4 override.
  Install(GroupedTmapSet({}, 0, [](int i) { return PatternTmap(i, 4, 4); }));
  const std::string folder = dir.str() + "/fixed";
  // Override files are looked for in this folder when the files are opened.
  paths.fixedTmapsFolder = folder;
  const std::vector<uint8_t> replacement = TmapBytes(PatternTmap(200, 4, 4));
  dir.Write("fixed/TMAPS2-0-10.data", replacement);
  // An 8 x 8 image needs more than a 4 x 4 block, so tmap 11 keeps its DAT bytes.
  dir.Write("fixed/TMAPS2-0-11.data", TmapBytes(PatternTmap(201, 8, 8)));       // over the block
  dir.Write("fixed/TMAPS2-0-12.data", std::string("\x01\x00\x04\x00\x04", 5));  // 5 bytes
  std::vector<uint8_t> fewPixels = TmapBytes(PatternTmap(202, 4, 4));
  // The header plus 15 pixels is one short of 4 x 4, so tmap 13 is refused.
  fewPixels.resize(6 + 15);
  dir.Write("fixed/TMAPS2-0-13.data", fewPixels);
  // A lower-case name and a file in a subfolder are both passed over, so tmaps 14 and 15 read from
  // the DAT.
  dir.Write("fixed/tmaps2-0-14.data", replacement);
  dir.Write("fixed/sub/TMAPS2-0-15.data", replacement);
  // A set-1 override lands in set 1's slots and does not touch set 0's tmap 16.
  dir.Write("fixed/TMAPS2-1-16.bin", replacement);
  auto cache = Make(4096);
  cache->OpenFiles();
  EXPECT_EQ(overrides[10], replacement);
  EXPECT_EQ(overrides[12].size(), 0u);
  EXPECT_EQ(overrides[13].size(), 0u);
  EXPECT_EQ(overrides[14].size(), 0u);
  EXPECT_EQ(overrides[15].size(), 0u);
  EXPECT_EQ(overrides[kTmapCount + 16], replacement);
  // Only tmap 10 reads the replacement; 16 reads set 0's own bytes, since set 0 is current.
  for (int tmap = 10; tmap <= 16; ++tmap) {
    SCOPED_TRACE(tmap);
    std::vector<uint8_t> out(cache->BlockSize(static_cast<uint16_t>(tmap)));
    const int32_t got = cache->ReadTmap(static_cast<uint16_t>(tmap), out.data());
    const std::vector<uint8_t> expected =
        tmap == 10 ? replacement : TmapBytes(PatternTmap(tmap, 4, 4));
    ASSERT_EQ(got, static_cast<int32_t>(expected.size()));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
  }
}

// --- Pool model ------------------------------------------------------------------------

TmapImage ModelTmap(int i) {
  // Sizes run 1 to 7 by 1 to 4 so blocks differ in size, and every seventeenth tmap is animated
  // with 3 frames, giving the pool both kinds.
  const bool animated = i % 17 == 0;
  return PatternTmap(i, static_cast<uint16_t>(1 + i % 7), static_cast<uint16_t>(1 + i % 4),
                     animated ? 0x0301 : static_cast<uint16_t>((i % 3) << 8), animated ? 3 : 0);
}

TEST_F(TmapCacheTest, RandomLoadsEvictionsAndFreesKeepThePoolWhole) {
  Install(GroupedTmapSet(SpriteTableGroups(), 1, ModelTmap));
  // The bytes each tmap must hold once loaded, which TmapCacheDamage checks against the pool.
  std::vector<std::vector<uint8_t>> sources(kTmapCount);
  for (int i = 0; i < kTmapCount; ++i) {
    sources[i] = TmapBytes(ModelTmap(i));
  }
  paths.highRes = true;
  // These three get high-resolution frames, so their loads go through the slot images as well.
  const int highRes[] = {8, 38, 56};
  for (int tmap : highRes) {
    const TmapImage image = ModelTmap(tmap);
    WriteHighResFrames(paths.highResFolder, 0, tmap, image.width, image.height, 2);
  }
  UseRealSprites();
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    // Pools of 1,900 to 3,100 bytes hold only part of the set, so loads keep evicting.
    auto cache = Make(1500 + 400 * seed);
    cache->Init();
    ASSERT_EQ(TmapCacheDamage(*cache, sources), "");
    for (int step = 0; step < 1500; ++step) {
      // Six in ten steps load, three free a group and one advances the turn that stamps groups.
      const int what = static_cast<int>(random() % 10);
      // Indices 504 to 519 are past the table; they must fail and leave the pool whole.
      const auto tmap = static_cast<uint16_t>(random() % 520);
      if (what < 6) {
        const bool loaded = cache->EnsureLoaded(tmap);
        // A load reports success just when an entry for the tmap exists afterwards.
        EXPECT_EQ(loaded, cache->Entry(tmap) != nullptr);
        if (loaded) {
          cache->StampGroup(cache->GroupOf(tmap));
        }
      } else if (what < 9) {
        cache->FreeGroup(tmap);
      } else {
        ++turn;
      }
      const std::string damage = TmapCacheDamage(*cache, sources);
      ASSERT_EQ(damage, "") << "step " << step;
      // A loaded high-resolution tmap's data must be its slot image, not its pool block.
      for (int i : highRes) {
        if (cache->Entry(static_cast<uint16_t>(i))) {
          ASSERT_EQ(cache->Data(static_cast<uint16_t>(i)), slots[i].actdatax) << i;
        }
      }
    }
    // Only animated tmaps may appear in the list, each with the 3 frames ModelTmap gave it.
    for (const TmapAnimRecord& record : cache->AnimatedList()) {
      if (record.holdsTmap) {
        EXPECT_EQ(record.tmapIndex % 17, 0);
        EXPECT_EQ(record.frameCount, 3);
      }
    }
  }
}

// --- Eviction --------------------------------------------------------------------------

TEST_F(TmapCacheTest, EvictionChoosesByPreloadAndAgeAndGivesUpAfterFourRounds) {
  struct Load {
    int group;
    uint8_t stamp;
  };
  struct Case {
    const char* name;
    // The sprite records are filled from index 0, one per tmap; record fields are tmap, then width
    // and height, then load priority in the sixth place.
    std::vector<int> preloaded;  // tmaps with a priority-255 sprite (loaded first, stamp 0)
    std::vector<Load> loads;
    int freeAfter;  // bytes left free once everything is loaded
    int request;
    bool result;
    std::set<int> loadedAfter;  // group starts loaded afterwards
  };
  const Case cases[] = {
      {"free covers 300 + 20: nothing evicted",
       {},
       {{10, 5}, {20, 3}},
       400,
       100,
       true,
       {10, 20, 100}},
      {"need 20: the older group goes", {}, {{10, 5}, {20, 3}}, 300, 100, true, {10, 100}},
      {"need 20: evicting group 10 counts 10, so 20 goes too",
       {},
       {{10, 3}, {20, 5}},
       300,
       100,
       true,
       {100}},
      {"equal stamps: the earlier group goes", {}, {{40, 4}, {30, 4}}, 300, 100, true, {40, 100}},
      {"a stamp after the wrap is older", {}, {{10, 255}, {20, 3}}, 300, 100, true, {10, 100}},
      {"preloaded groups stay while others are loaded", {10}, {{20, 9}}, 300, 100, true, {10, 100}},
      {"all preloaded: the earlier of equal preloads goes",
       {30, 40},
       {},
       300,
       100,
       true,
       {40, 100}},
      {"group 0 is never evicted", {0}, {}, 10, 100, false, {0}},
      {"group 0's estimate: no eviction at 20 free", {}, {{10, 1}}, 30, 0, true, {0, 10}},
      {"group 0's estimate: evicts below 20 free", {}, {{10, 1}, {20, 2}}, 16, 0, true, {0, 20}},
  };
  Install(GroupedTmapSet(SingleGroupsBut100(), 0, SmallTmap));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from zero records, so only its own preloads carry priority 255.
    std::fill(sprites.begin(), sprites.end(), ThingSpriteRecord{});
    for (std::size_t k = 0; k < c.preloaded.size(); ++k) {
      sprites[k] = {static_cast<uint16_t>(c.preloaded[k]), 0, 0, 100, 0, 255, 0, 0};
    }
    // Every group but 100's holds one 2 x 1 tmap, so each preloaded or loaded group takes one
    // kBlock.
    const int blocks = static_cast<int>(c.preloaded.size() + c.loads.size());
    auto cache = Make(static_cast<uint32_t>(blocks * kBlock + c.freeAfter));
    // Init runs at turn 0, so the preloaded groups are stamped 0.
    turn = 0;
    cache->Init();
    for (const Load& load : c.loads) {
      // Each group is stamped with its own turn, which is the age eviction compares.
      turn = load.stamp;
      cache->LoadGroup(static_cast<uint16_t>(load.group));
    }
    ASSERT_EQ(cache->PoolFree(), c.freeAfter);
    // The request comes at a later turn than every stamp above.
    turn = 77;
    EXPECT_EQ(cache->EnsureLoaded(static_cast<uint16_t>(c.request)), c.result);
    std::set<int> groups;
    for (int i : Loaded(*cache)) {
      // Loaded tmaps are reduced to their group starts, so 100 stands for 100 to 102.
      groups.insert(cache->GroupOf(static_cast<uint16_t>(i)));
    }
    EXPECT_EQ(groups, c.loadedAfter);
    // An empty source list checks only the pool's layout, not tmap contents.
    EXPECT_EQ(TmapCacheDamage(*cache, {}), "");
  }
}

TEST_F(TmapCacheTest, MembersThatDoNotFitAndAFullEntryTableAreSkipped) {
  Install(GroupedTmapSet(SingleGroupsBut100(), 0, SmallTmap));
  // Group 100 has three members, but two blocks and 2 bytes fit: the third is skipped and 2 bytes
  // stay free.
  auto cache = Make(2 * kBlock + 2);
  cache->Init();
  cache->LoadGroup(101);
  EXPECT_EQ(Loaded(*cache), (std::set<int>{100, 101}));
  EXPECT_EQ(cache->PoolFree(), 2);

  // Every read fails: each member keeps its block (lost until the level end) and its pool
  // entry, until all 504 entries are taken.
  TmapSetWriter writer = GroupedTmapSet({}, 0, SmallTmap);  // one group of 504
  tab = writer.Tab();
  // An empty DAT makes every read fail.
  WriteTmapDat(game, "CDATA", 0, {});
  auto failing = Make(1 << 16);
  failing->Init();
  failing->LoadGroup(0);
  // All 504 members took an entry and a block although none loaded.
  EXPECT_EQ(failing->UsedCount(), kTmapCount);
  EXPECT_TRUE(Loaded(*failing).empty());
  // With every entry taken, nothing more is taken: the free bytes stay at 65,536 - 504 x 24 =
  // 53,440.
  failing->LoadGroup(3);
  EXPECT_EQ(failing->UsedCount(), kTmapCount);
  EXPECT_EQ(failing->PoolFree(), (1 << 16) - kTmapCount * kBlock);
  EXPECT_EQ(TmapCacheDamage(*failing, {}), "");
}

// --- Level and saves -------------------------------------------------------------------

LevelThingEntry Thing(uint16_t type, uint16_t subtype) {
  // Value-initialised, so every field but these two is zero.
  LevelThingEntry entry{};
  entry.type_0x30311 = type;
  entry.subtype_0x30311 = subtype;
  return entry;
}

TEST_F(TmapCacheTest, LevelEntryListsAsRead) {
  // The list for a type and subtype is a fixed run of sprite records; unknown pairs, including
  // 0xFFFF, give none.
  EXPECT_EQ(LevelEntrySprites(5, 0), (std::vector<uint16_t>{19, 40, 42, 340, 7, 244}));
  EXPECT_EQ(LevelEntrySprites(5, 4),
            (std::vector<uint16_t>{0, 1, 206, 194, 0, 0, 0,   0,  0,   0, 0,
                                   0, 0, 0,   0,   5, 5, 185, 42, 340, 7, 244}));
  EXPECT_EQ(LevelEntrySprites(15, 21), (std::vector<uint16_t>{320, 293}));
  EXPECT_EQ(LevelEntrySprites(10, 9), (std::vector<uint16_t>{210}));
  EXPECT_TRUE(LevelEntrySprites(5, 22).empty());
  EXPECT_TRUE(LevelEntrySprites(99, 1).empty());
  EXPECT_TRUE(LevelEntrySprites(0xFFFF, 0xFFFF).empty());
  // These pin the real table's values the level tests rely on; record 346 is past the last real
  // one and has height 0.
  EXPECT_EQ(ThingSpriteTable[19].loadPriority, 255);
  EXPECT_EQ(ThingSpriteTable[20].loadPriority, 1);
  EXPECT_EQ(ThingSpriteTable[34].height, 60);
  EXPECT_EQ(ThingSpriteTable[345].tmap, 496);
  EXPECT_EQ(ThingSpriteTable[346].height, 0);
}

TEST_F(TmapCacheTest, LevelStartMarksFreesAndLoadsByPriority) {
  UseRealSprites();
  Install(GroupedTmapSet(SpriteTableGroups(), 1));
  auto cache = Make(1 << 16);
  cache->Init();
  // Tmap 61 must be loaded and then freed by PrepareLevel, since the level does not name it.
  cache->LoadGroup(61);  // not needed by the level, not preloaded: freed at the level start
  ASSERT_TRUE(cache->Entry(61));
  const LevelThingEntry entries[] = {Thing(5, 0), Thing(5, 4), Thing(15, 21), Thing(10, 9),
                                     Thing(99, 1)};
  cache->PrepareLevel(entries);
  EXPECT_FALSE(cache->Entry(61));
  // (5, 0): 19 -> tmap 56 at 255, 40 -> 22 at 1, 42 -> 55, 340 -> 463, 7 -> 38, 244 -> 186.
  const std::pair<int, int> expected[] = {{56, 255},  {22, 1},  {55, 255}, {463, 1}, {38, 255},
                                          {186, 255}, {8, 1},   {11, 1},   {121, 1}, {0, 1},
                                          {420, 1},   {327, 1}, {145, 255}};
  // Each group start the level needs carries its highest priority as the mark, and each is loaded
  // in the 64 KiB pool.
  for (const auto& [group, priority] : expected) {
    EXPECT_EQ(cache->LevelMark(static_cast<uint16_t>(group)), priority) << group;
    EXPECT_TRUE(cache->Entry(static_cast<uint16_t>(group))) << group;
  }
  EXPECT_EQ(cache->LevelMark(61), 0);
  EXPECT_EQ(TmapCacheDamage(*cache, {}), "");
}

TEST_F(TmapCacheTest, LevelStartLoadsHigherPrioritiesFirstAndStopsUnder1024Free) {
  Install(GroupedTmapSet(SingleGroupsBut100(), 0, SmallTmap));
  // (15, 21) needs sprites 320 and 293, (5, 0) sprites 19 and 40 (among others, left 0).
  sprites[320] = {200, 0, 0, 100, 0, 1, 0, 0};
  sprites[293] = {300, 0, 0, 100, 0, 5, 0, 0};
  sprites[19] = {480, 0, 0, 100, 0, 3, 0, 0};
  sprites[40] = {10, 0, 0, 100, 0, 1, 0, 0};
  const LevelThingEntry entries[] = {Thing(15, 21), Thing(5, 0)};
  struct Case {
    const char* name;
    uint32_t pool;
    std::set<int> loaded;
  };
  const Case cases[] = {
      // 300 (priority 5) loads; 480 (priority 3) needs 480 of 476 free: under 1,024 free
      // the load stops, so 10 and 200 stay out although they would fit.
      {"stop", 500, {300}},
      {"room for all", 4000, {10, 200, 300, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto cache = Make(c.pool);
    cache->PrepareLevel(entries);
    // Marks are set for every needed group whether it loads or not.
    EXPECT_EQ(cache->LevelMark(300), 5);
    EXPECT_EQ(cache->LevelMark(480), 3);
    EXPECT_EQ(cache->LevelMark(200), 1);
    EXPECT_EQ(Loaded(*cache), c.loaded);
  }
}

TEST_F(TmapCacheTest, SavedMarksReloadTheSameTmapsOnAFreshCache) {
  UseRealSprites();
  Install(GroupedTmapSet(SpriteTableGroups(), 1, ModelTmap));
  const LevelThingEntry entries[] = {Thing(5, 0), Thing(15, 21)};
  std::set<int> before;
  {
    auto cache = Make(1 << 16);
    cache->PrepareLevel(entries);
    // 402 is loaded on demand, beyond what the level needs, and must still come back after the
    // reload.
    EXPECT_TRUE(cache->EnsureLoaded(402));
    before = Loaded(*cache);
    // The marks go into the fixture's array, which outlives this cache at the end of the block.
    cache->MarkInUse();
  }
  // 56, a priority-255 group, is marked 2; 22 and the on-demand 402 are marked 1.
  EXPECT_EQ(marks[56], 2);
  EXPECT_EQ(marks[22], 1);
  EXPECT_EQ(marks[402], 1);
  // A mark of 7 or 255 on one entry must not change what reloads.
  for (uint8_t odd : {uint8_t{7}, uint8_t{255}}) {
    SCOPED_TRACE(odd);
    uint8_t saved[508];
    std::memcpy(saved, marks, sizeof saved);
    marks[300] = odd;
    auto fresh = Make(1 << 16);
    fresh->ReloadLevel();
    EXPECT_EQ(Loaded(*fresh), before);
    EXPECT_EQ(TmapCacheDamage(*fresh, {}), "");
    // Drop frees the pool and closes the files, leaving nothing loaded.
    fresh->Drop();
    EXPECT_FALSE(fresh->HasPool());
    EXPECT_FALSE(fresh->HasFile(0));
    EXPECT_TRUE(Loaded(*fresh).empty());
    std::memcpy(marks, saved, sizeof saved);
  }
  // A pool that holds only part: what loads is part of the saved set.
  auto small = Make(600);
  // With 600 bytes only some groups fit; whatever loads must come from the saved set.
  small->ReloadLevel();
  const std::set<int> part = Loaded(*small);
  EXPECT_FALSE(part.empty());
  EXPECT_TRUE(std::includes(before.begin(), before.end(), part.begin(), part.end()));
}

TEST_F(TmapCacheTest, TwoRunsEndAlike) {
  UseRealSprites();
  Install(GroupedTmapSet(SpriteTableGroups(), 1, ModelTmap));
  auto run = [&] {
    // The turn and the random seed are the same in both runs, so any difference can only come from
    // the cache.
    turn = 0;
    auto cache = Make(3000);
    const LevelThingEntry entries[] = {Thing(5, 9), Thing(5, 21), Thing(15, 0)};
    cache->PrepareLevel(entries);
    std::mt19937 random(7);
    for (int step = 0; step < 800; ++step) {
      ++turn;
      const auto tmap = static_cast<uint16_t>(random() % kTmapCount);
      // A tmap already loaded is not loaded again; either way its group takes the current turn.
      if (cache->Entry(tmap) || cache->EnsureLoaded(tmap)) {
        cache->StampGroup(cache->GroupOf(tmap));
      }
    }
    cache->MarkInUse();
    // The state compared is the marks and the used part of the pool, byte for byte.
    std::vector<uint8_t> state(marks, marks + kTmapCount);
    state.insert(state.end(), cache->PoolMemory(),
                 cache->PoolMemory() + cache->PoolTotal() - cache->PoolFree());
    return state;
  };
  EXPECT_EQ(run(), run());
}

// --- Sizes and high resolution ---------------------------------------------------------

TEST_F(TmapCacheTest, SpriteSizesFromTheTmapsAspect) {
  TmapSetWriter writer;
  for (int i = 0; i < kTmapCount; ++i) {
    // The kind is the upper byte of the header's first field, as sprites 0 to 2 show: tmaps 1, 2
    // and 3 give kinds 1, 2 and 3.
    const uint16_t kind = static_cast<uint16_t>((i % 9) << 8);
    // Tmap 4 has width 0, which the sizing treats as 255 x 255.
    writer.Add(i == 4 ? PatternTmap(i, 0, 3) : PatternTmap(i, 30, 20, kind),
               static_cast<uint16_t>(i));
  }
  Install(writer);
  // A 30 x 20 tmap at height 150 gives width 150 x 30 / 20 = 225; width 100 gives height 100 x 20
  // / 30 = 66, truncated.
  sprites[0] = {1, 0, 0, 150, 0, 1, 0, 0};   // 30 x 20: width 225
  sprites[1] = {2, 0, 100, 0, 0, 1, 0, 0};   // height from width: 66
  sprites[2] = {3, 0, 70, 80, 0, 1, 0, 0};   // both given: kept
  sprites[3] = {4, 0, 0, 90, 0, 1, 0, 0};    // width 0 in the header: 255 x 255, kind 1
  sprites[4] = {600, 0, 0, 90, 0, 1, 0, 0};  // no such tmap: the same
  uint8_t* const screen = ScreenBuffer;
  // InitSpriteSizes runs with no screen buffer, which is put back right after.
  ScreenBuffer = nullptr;
  auto cache = Make(4096);
  cache->InitSpriteSizes();
  ScreenBuffer = screen;
  EXPECT_EQ(sprites[0].width, 225);
  EXPECT_EQ(sprites[0].kind, 1);
  EXPECT_EQ(sprites[1].height, 66);
  EXPECT_EQ(sprites[1].kind, 2);
  EXPECT_EQ(sprites[2].width, 70);
  EXPECT_EQ(sprites[2].height, 80);
  EXPECT_EQ(sprites[2].kind, 3);
  EXPECT_EQ(sprites[3].width, 90);
  EXPECT_EQ(sprites[3].kind, 1);
  EXPECT_EQ(sprites[4].width, 90);
  EXPECT_EQ(sprites[4].kind, 1);
  // The sizing opens the files for itself and leaves them closed.
  EXPECT_FALSE(cache->HasFile(0));
}

TEST_F(TmapCacheTest, HighResolutionFrames) {
  struct Case {
    const char* name;
    int width;
    int frames;
    int shortBy;
    int expectFrames;  // 0: the low-resolution tmap stays
  };
  const Case cases[] = {
      {"three frames", 3, 3, 0, 3},
      {"frame 00 missing", 3, 0, 0, 0},
      {"frame 00 short", 3, 1, 1, 0},
      {"a short last frame ends the frames", 3, 3, 1, 2},
      {"512 wide: no frames looked for", 512, 1, 0, 0},
  };
  paths.highRes = true;
  // High-res frames are looked for by map type and set, so both are set here and the TMAPS file
  // goes to set 1.
  mapType = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseTmapSlotImages(slots.data());
    TempDir highRes;
    paths.highResFolder = highRes.str();
    const auto width = static_cast<uint16_t>(c.width);
    TmapSetWriter writer;
    for (int i = 0; i < kTmapCount; ++i) {
      // Only tmap 42 takes the case's width; every tmap is 2 high with the same kind.
      writer.Add(PatternTmap(i, i == 42 ? width : 2, 2, 0x0500), static_cast<uint16_t>(i), 0);
    }
    Install(writer, 1);
    // Frames are written at 4 times the size, some cases with fewer frames or one cut short by
    // shortBy bytes.
    WriteHighResFrames(highRes.str(), 1, 42, c.width, 2, c.frames, c.shortBy);
    auto cache = Make(1 << 16);
    cache->Init();
    ASSERT_TRUE(cache->EnsureLoaded(42));
    const uint8_t* data = cache->Data(42);
    if (c.expectFrames == 0) {
      EXPECT_EQ(data, cache->Entry(42)->block);
      EXPECT_EQ(slots[42].actdatax, nullptr);
      continue;
    }
    ASSERT_EQ(data, slots[42].actdatax);
    // Each frame is 4w x 8: width 3 gives 12 x 8 = 96 bytes, 16 x 3 x 2.
    const std::size_t frameBytes = std::size_t{16} * c.width * 2;
    EXPECT_EQ(data[0] | data[1] << 8, 0x0500);
    // The header keeps the low-resolution kind but carries the high-resolution width and height.
    EXPECT_EQ(data[2] | data[3] << 8, 4 * c.width);
    EXPECT_EQ(data[4] | data[5] << 8, 8);
    EXPECT_EQ(data[6], 1 + 42);
    EXPECT_EQ(data[6 + frameBytes - 1], 1 + 42);
    // The frame count follows the first frame's pixels and counts only the frames that loaded
    // whole.
    EXPECT_EQ(data[6 + frameBytes] | data[7 + frameBytes] << 8, c.expectFrames);
    EXPECT_NE(slots[42].frames[c.expectFrames - 1], nullptr);
    // The slot's frame list ends with a null after the last frame.
    EXPECT_EQ(slots[42].frames[c.expectFrames], nullptr);
  }
}

// --- Bad input -------------------------------------------------------------------------

TEST_F(TmapCacheTest, ShortTabsLoadNothingAndSayItOnce) {
  for (int entries : {0, 504}) {
    SCOPED_TRACE(entries);
    std::vector<uint8_t> full = GroupedTmapSet({}, 0, SmallTmap).Tab();
    // Both lengths are short of the TAB the writer made, so no tmap is loaded.
    tab.assign(full.begin(), full.begin() + entries * 10);
    WriteTmapDat(game, "CDATA", 0, GroupedTmapSet({}, 0, SmallTmap).Dat());
    UseRealSprites();
    ScopedLogCapture capture;
    auto cache = Make(4096);
    const LevelThingEntry things[] = {Thing(5, 0)};
    cache->PrepareLevel(things);
    EXPECT_FALSE(cache->EnsureLoaded(3));
    EXPECT_FALSE(cache->FreeGroup(0));
    EXPECT_EQ(cache->Evict(100), 0);
    cache->MarkInUse();
    cache->ReloadLevel();
    EXPECT_TRUE(Loaded(*cache).empty());
    // Every call above fails quietly after one error line, not one per call.
    EXPECT_EQ(capture.sink().LinesAtOrAbove(spdlog::level::err).size(), 1u);
  }
}

TEST_F(TmapCacheTest, DamagedEntriesGiveDefinedResults) {
  TmapSetWriter writer;
  for (int i = 0; i < kTmapCount; ++i) {
    writer.Add(PatternTmap(i, 2, 2, i == 9 ? 1 : 0, 2), static_cast<uint16_t>(i), 0);
  }
  std::vector<uint8_t> t = writer.Tab();
  std::vector<uint8_t> d = writer.Dat();
  auto offset = [&](int i) { return static_cast<uint32_t>(t[i * 10 + 4] | t[i * 10 + 5] << 8); };
  // Each damaged entry fails in its own way: an offset past the DAT, a size no pool holds, a group
  // start past the tables.
  PutTabEntry(t, 5, 16, static_cast<uint32_t>(d.size()) + 100, 5);  // past the DAT's end
  PutTabEntry(t, 6, 0xFFFFFFF4u, offset(6), 6);                     // fits nowhere
  PutTabEntry(t, 7, 16, offset(7), 600);                            // group past the tables
  // A width of 200 makes 400 pixels, more than the 16-byte block holds.
  d[offset(8) + 2] = 200;                                           // 200 x 2 over 16 bytes
  d[offset(9) + 4] = 5;  // animated, 2 x 5: the pixels fit, the frame count does not
  tab = t;
  WriteTmapDat(game, "CDATA", 0, d);
  auto cache = Make(1 << 16);
  cache->Init();
  EXPECT_FALSE(cache->EnsureLoaded(5));
  EXPECT_FALSE(cache->EnsureLoaded(6));
  EXPECT_FALSE(cache->EnsureLoaded(7));
  EXPECT_FALSE(cache->FreeGroup(7));
  EXPECT_FALSE(cache->EnsureLoaded(504));
  EXPECT_FALSE(cache->EnsureLoaded(0xFFFF));
  for (int tmap : {8, 9}) {
    SCOPED_TRACE(tmap);
    ASSERT_TRUE(cache->EnsureLoaded(static_cast<uint16_t>(tmap)));
    const uint8_t* data = cache->Data(static_cast<uint16_t>(tmap));
    // Both images are kept but their 6 header bytes are zeroed, so nothing reads the bad size or
    // frame count.
    EXPECT_EQ(std::vector<uint8_t>(data, data + 6), std::vector<uint8_t>(6, 0));
  }
  EXPECT_FALSE(cache->AnimFrameCount(9));
  EXPECT_EQ(TmapCacheDamage(*cache, {}), "");

  ScopedLogCapture capture;
  // Set 3 does not exist: the call is ignored with one warning and set 1 stays current.
  cache->SelectSet(1);
  cache->SelectSet(3);
  EXPECT_EQ(cache->CurrentSet(), 1);
  EXPECT_EQ(capture.sink().LinesAtOrAbove(spdlog::level::warn).size(), 1u);
}

// A tmap that fails to unpack keeps what the unpacker wrote and is registered all the same,
// the rest of its block zero: a complete image with a wrong checksum keeps every byte and its
// animation, a stream that ends early its decoded prefix. Pools that held other bytes before
// end alike.
TEST_F(TmapCacheTest, TmapsThatFailToUnpackKeepWhatWasDecoded) {
  struct Case {
    const char* name;
    int method;
    bool badChecksum;
    std::size_t cut;  // bytes cut from the packed stream, its header made to match
  };
  const Case cases[] = {
      {"wrong checksum, method 1", 1, true, 0},
      {"wrong checksum, method 2", 2, true, 0},
      {"stream ends early, method 1", 1, false, 4},
      {"stream ends early, method 2", 2, false, 4},
  };
  constexpr uint16_t kDamaged = 9;
  // The frame count follows the header and the 40 x 30 pixels.
  constexpr int kFrameCountAt = kTmapHeaderBytes + 40 * 30;
  const std::vector<uint8_t> image = TmapBytes(PatternTmap(kDamaged, 40, 30, 1, 4));  // animated
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> packed = RncPack(c.method, image, {.badUnpackedCrc = c.badChecksum});
    if (c.cut > 0) {
      packed.resize(packed.size() - c.cut);
      // After the cut the packed header is rewritten to the new length, so only the stream itself
      // is short.
      RncRefreshPackedFields(packed);
    }
    TmapSetWriter writer;
    for (int i = 0; i < kTmapCount; ++i) {
      if (i == kDamaged) {
        writer.AddStored(packed, static_cast<uint32_t>(image.size()), kDamaged);
      } else {
        writer.Add(SmallTmap(i), static_cast<uint16_t>(i), 0);
      }
    }
    Install(writer);
    std::vector<uint8_t> unpacked(image.size());
    std::size_t written = 0;
    // The unpacker itself must fail, with all bytes written for a bad checksum and a partial
    // prefix for a cut stream.
    ASSERT_LT(RncUnpack(packed.data(), packed.size(), unpacked.data(), unpacked.size(), &written),
              0);
    if (c.cut == 0) {
      ASSERT_EQ(written, image.size());
    } else {
      ASSERT_GT(written, std::size_t{kTmapHeaderBytes});
      ASSERT_LT(written, image.size());
    }
    auto run = [&](uint8_t earlier) {
      // The pool lies in the work block, filled first with the given byte.
      workBlock.assign(1 << 16, earlier);
      auto cache = Make(0);
      cache->Init();
      EXPECT_TRUE(cache->EnsureLoaded(kDamaged));
      std::vector<uint8_t> expected(image.begin(),
                                    image.begin() + static_cast<std::ptrdiff_t>(written));
      // Past what the unpacker wrote, the block must hold zeros, not the work block's earlier
      // bytes.
      expected.resize(cache->BlockSize(kDamaged), 0);
      const uint8_t* data = cache->Data(kDamaged);
      EXPECT_TRUE(data && std::equal(expected.begin(), expected.end(), data));
      EXPECT_EQ(cache->AnimFrameCount(kDamaged), expected[kFrameCountAt]);  // 4 when whole
      EXPECT_EQ(TmapCacheDamage(*cache, {}), "");
      return std::vector<uint8_t>(cache->PoolMemory(),
                                  cache->PoolMemory() + cache->PoolTotal() - cache->PoolFree());
    };
    // Starting from 0x00 and from 0xFF must give the same used pool.
    EXPECT_EQ(run(0x00), run(0xFF));
  }
}

TEST_F(TmapCacheTest, AnimatedTmapsAreRegisteredAndReleased) {
  TmapSetWriter writer;
  for (int i = 0; i < kTmapCount; ++i) {
    // Tmaps 0 to 2 form one animated group; tmap 1's frame count byte is 0xFE.
    writer.Add(PatternTmap(i, 3, 2, i < 3 ? 1 : 0, static_cast<uint8_t>(i == 1 ? 0xFE : 4)),
               static_cast<uint16_t>(i < 3 ? 0 : i), 0);
  }
  Install(writer);
  auto cache = Make(1 << 12);
  cache->Init();
  ASSERT_TRUE(cache->EnsureLoaded(1));
  EXPECT_EQ(cache->AnimFrameCount(0), 4);
  // 0xFE read as signed is -2, which becomes 0xFFFE in 16 bits.
  EXPECT_EQ(cache->AnimFrameCount(1), 0xFFFE);  // the count byte is signed
  // Tmap 0's record is the list's last; its frame count sits at byte 6 + 3 x 2 = 12.
  const TmapAnimRecord& last = cache->AnimatedList()[kTmapCount - 1];
  EXPECT_TRUE(last.holdsTmap);
  EXPECT_EQ(last.tmapIndex, 0);
  EXPECT_EQ(last.firstOffset, 12);
  EXPECT_EQ(last.frameNumber, 1);
  // Freeing by tmap 2 frees the whole group, so tmap 0's frame count goes too.
  EXPECT_TRUE(cache->FreeGroup(2));
  EXPECT_FALSE(cache->AnimFrameCount(0));
  EXPECT_FALSE(cache->AnimFrameCount(2));
}

}  // namespace
