// The animation of animated tmaps: the frame decoder against frames the tests compute, the
// steps through the cache (wrap, due bits, groups, reset, high-resolution frames), damaged
// chains, and the shape a thing's creation reads of a sprite record.
#include "engine/render/tmap_animation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "engine/render/render.h"
#include "engine/render/thing_sprite_table.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/data/resource_table.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmap_cache_check.h"
#include "tests/support/tmap_frame_chain.h"
#include "tests/support/tmap_set_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Pixels = std::vector<uint8_t>;

constexpr uint16_t kAnimated = 0x01;
constexpr uint16_t kDue = 0x08;
constexpr uint16_t kByteRun = 15;
constexpr uint16_t kDeltaFlc = 7;
constexpr uint16_t kPalette = 4;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) {
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

Bytes Word(uint16_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}

// Frame f of a w x h animation: runs of three (BYTE_RUN runs), literals, and lines that
// change from frame to frame while others stay (DELTA_FLC skips).
Pixels FramePixels(int f, int w, int h) {
  Pixels pixels(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool moving = y % 2 == 0 && x >= f % w;
      pixels[y * w + x] = static_cast<uint8_t>(moving ? x + 3 * y + 11 * f + 1 : x / 3 + y + 1);
    }
  }
  return pixels;
}

std::vector<Pixels> Frames(int count, int w, int h) {
  std::vector<Pixels> frames;
  for (int f = 1; f <= count; ++f) {
    frames.push_back(FramePixels(f, w, h));
  }
  return frames;
}

TmapImage AnimatedImage(uint16_t w, uint16_t h, uint8_t frameCount, Bytes chain,
                        uint16_t flags = kAnimated) {
  TmapImage image = PatternTmap(0, w, h, flags, frameCount);
  image.pixels = FramePixels(0, w, h);
  image.chain = std::move(chain);
  return image;
}

// --- The decoder ------------------------------------------------------------------------

// The decoder over a tmap's exact bytes (so that the sanitizer sees any stray access), run
// on the frame chunk that follows the tmap's first size records.
struct DecodedFrame {
  bool ok = false;
  Pixels pixels;
};

DecodedFrame DecodeOne(const TmapImage& image, uint32_t height) {
  Bytes bytes = TmapBytes(image);
  const std::size_t pixelCount = std::size_t{image.width} * image.height;
  TmapFrameDecoder decoder{bytes,       kTmapHeaderBytes, pixelCount,
                           image.width, height,           kTmapHeaderBytes + pixelCount + 6 + 6};
  DecodedFrame result;
  result.ok = DecodeTmapFrame(decoder);
  result.pixels.assign(bytes.begin() + kTmapHeaderBytes,
                       bytes.begin() + kTmapHeaderBytes + static_cast<long>(pixelCount));
  return result;
}

TEST(TmapFrameDecoderTest, SubChunksDecodeOverThePixels) {
  struct Case {
    const char* name;
    uint16_t width;
    uint16_t height;
    uint16_t frameHeight;  // the lines a size record would give the frame
    std::vector<Bytes> subChunks;
    std::function<void(Pixels&)> expected;  // applied to the pixels before the frame
  };
  const uint16_t kW = 6;
  const std::vector<Case> cases = {
      {"BYTE_RUN run and literal",
       kW,
       2,
       2,
       {FlcSubChunk(kByteRun, Cat({{2, 4, 9, 0xFE, 1, 2}, {1, 6, 7}}))},
       [](Pixels& p) { p = {9, 9, 9, 9, 1, 2, 7, 7, 7, 7, 7, 7}; }},
      {"BYTE_RUN count 0 copies 256 literal bytes",
       256,
       1,
       1,
       {FlcSubChunk(kByteRun,
                    [] {
                      Bytes data{1, 0};
                      for (int i = 0; i < 256; ++i) {
                        data.push_back(static_cast<uint8_t>(255 - i));
                      }
                      return data;
                    }())},
       [](Pixels& p) {
         for (int i = 0; i < 256; ++i) {
           p[i] = static_cast<uint8_t>(255 - i);
         }
       }},
      {"BYTE_RUN lines follow the frame's height only",
       kW,
       2,
       1,
       {FlcSubChunk(kByteRun, {1, 6, 5, 1, 6, 8})},
       [](Pixels& p) { std::fill(p.begin(), p.begin() + 6, 5); }},
      {"DELTA_FLC skip 0xFFFE, last pixel, copy and word repeat",
       kW,
       4,
       0,  // DELTA_FLC does not read the height
       {FlcSubChunk(kDeltaFlc, Cat({Word(2),
                                    Word(0xFFFE),
                                    Word(0x8000 | 0x77),
                                    Word(2),
                                    {0, 1, 0xA1, 0xA2},
                                    {2, 0xFF},
                                    Word(0xB2B1),
                                    Word(1),
                                    {2, 1, 0xC1, 0xC2}}))},
       [](Pixels& p) {
         // Line 2: the last pixel, a copied word at 0, the word B1 B2 once at 4 (skip 2);
         // line 3: one word at 2.
         p[2 * kW + 5] = 0x77;
         p[2 * kW + 0] = 0xA1;
         p[2 * kW + 1] = 0xA2;
         p[2 * kW + 4] = 0xB1;
         p[2 * kW + 5] = 0xB2;
         p[3 * kW + 2] = 0xC1;
         p[3 * kW + 3] = 0xC2;
       }},
      {"DELTA_FLC repeat count 0 stores the word 256 times",
       512,
       1,
       0,
       {FlcSubChunk(kDeltaFlc, Cat({Word(1), Word(1), {0, 0}, Word(0x0403)}))},
       [](Pixels& p) {
         for (int i = 0; i < 512; i += 2) {
           p[i] = 3;
           p[i + 1] = 4;
         }
       }},
      {"a palette chunk is passed by its size, colour 0 is stored",
       kW,
       1,
       1,
       {FlcSubChunk(kPalette, Bytes(20, 0xEE)), FlcSubChunk(kByteRun, {1, 6, 0})},
       [](Pixels& p) { std::fill(p.begin(), p.begin() + 6, 0); }},
      {"a delta after a run starts after the run's last byte read",
       kW,
       1,
       1,
       // The delta's size is wrong on purpose: only the bytes it reads count.
       {FlcSubChunk(kByteRun, {1, 6, 1}),
        FlcSubChunk(kDeltaFlc, Cat({Word(1), Word(1), {4, 1, 8, 9}}), 0x40),
        FlcSubChunk(kDeltaFlc, Cat({Word(1), Word(1), {0, 0xFF}, Word(0x5555)}))},
       [](Pixels& p) { p = {0x55, 0x55, 1, 1, 8, 9}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TmapImage image = AnimatedImage(c.width, c.height, 1, FlcFrame(c.subChunks));
    Pixels expected = image.pixels;
    c.expected(expected);
    const DecodedFrame decoded = DecodeOne(image, c.frameHeight);
    EXPECT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.pixels, expected);
  }
}

// Damaged frames stop where the damage lies: nothing is read or written outside the tmap.
TEST(TmapFrameDecoderTest, DamagedFramesStopInsideTheTmap) {
  struct Case {
    const char* name;
    Bytes frame;
  };
  const uint16_t w = 4;
  const uint16_t h = 3;
  const std::vector<Case> cases = {
      {"sub-chunk size past the block", FlcFrame({FlcSubChunk(kPalette, {1, 2}, 0x00FFFFFF)})},
      {"sub-chunk size 0", FlcFrame({Cat({Word(0), Word(0), Word(kPalette)})})},
      {"line skip past the height",
       FlcFrame({FlcSubChunk(kDeltaFlc, Cat({Word(1), Word(0xFFFC)}))})},
      {"packet past the width",
       FlcFrame({FlcSubChunk(kDeltaFlc, Cat({Word(1), Word(1), {2, 2, 1, 2, 3, 4}}))})},
      {"repeat past the width",
       FlcFrame({FlcSubChunk(kDeltaFlc, Cat({Word(1), Word(1), {0, 0}, Word(7)}))})},
      {"run past the line", FlcFrame({FlcSubChunk(kByteRun, {1, 9, 7})})},
      {"literal past the chain's end", FlcFrame({FlcSubChunk(kByteRun, {1, 0xFC, 1})})},
      {"more sub-chunks than the chain holds",
       Cat({Word(0), Word(0), Word(0xF1FA), Word(40), Bytes(8, 0)})},
      {"delta lines past the chain's end", FlcFrame({FlcSubChunk(kDeltaFlc, Word(200))})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TmapImage image = AnimatedImage(w, h, 1, c.frame);
    const DecodedFrame decoded = DecodeOne(image, h);
    EXPECT_FALSE(decoded.ok);
  }
}

// --- Steps through the cache --------------------------------------------------------------

class TmapAnimationTest : public ::testing::Test {
 protected:
  ~TmapAnimationTest() override { ReleaseTmapSlotImages(slots.data()); }

  // A set of plain 2 x 1 tmaps, each its own group but the `groupSize` tmaps from
  // `groupStart`, with `images` in their places; its TAB the current one.
  void Install(const std::map<int, TmapImage>& images, int groupStart = 0, int groupSize = 1) {
    TmapSetWriter writer;
    sources.assign(kTmapCount, {});
    for (int i = 0; i < kTmapCount; ++i) {
      const bool member = i >= groupStart && i < groupStart + groupSize;
      const uint16_t group = static_cast<uint16_t>(member ? groupStart : i);
      const auto it = images.find(i);
      const TmapImage image = it != images.end() ? it->second : PatternTmap(i, 2, 1);
      writer.Add(image, group, 0);
      if (it == images.end()) {
        sources[i] = TmapBytes(image);
      }
    }
    tab = writer.Tab();
    WriteTmapDat(game, "CDATA", 0, writer.Dat());
    cache = Make();
    cache->Init();
  }

  std::unique_ptr<TmapCache> Make() {
    TmapCacheSetup setup;
    setup.poolBytes = 1 << 16;
    setup.paths = [this] { return TmapCachePaths{game, "", highRes, dir.str() + "/high-res"}; };
    setup.tab = [this] { return std::span<const uint8_t>(tab); };
    setup.turnCounter = [] { return uint8_t{0}; };
    setup.mapType = [] { return uint8_t{0}; };
    setup.packedData = [this] { return packed; };
    setup.inUseMarks = marks;
    setup.sprites = sprites.data();
    setup.overrides = overrides.data();
    setup.slots = slots.data();
    return std::make_unique<TmapCache>(std::move(setup));
  }

  Pixels PixelsOf(uint16_t tmap) const {
    const uint8_t* data = cache->Data(tmap);
    const std::size_t count =
        static_cast<std::size_t>(data[2] | data[3] << 8) * (data[4] | data[5] << 8);
    return Pixels(data + kTmapHeaderBytes, data + kTmapHeaderBytes + count);
  }
  void Draw(uint16_t tmap) { cache->Data(tmap)[0] |= kDue; }
  TmapAnimRecord& Record(uint16_t tmap) { return *cache->AnimRecord(tmap); }

  TempDir dir;
  std::string game = dir.str() + "/GLOAMRE";
  bool highRes = false;
  bool packed = false;
  Bytes tab;
  uint8_t marks[kTmapCount] = {};
  std::vector<ThingSpriteRecord> sprites = std::vector<ThingSpriteRecord>(kThingSpriteRecords + 1);
  std::vector<std::vector<uint8_t>> overrides = std::vector<std::vector<uint8_t>>(3 * kTmapCount);
  std::vector<TmapSlotRecord> slots = std::vector<TmapSlotRecord>(kTmapSlots);
  std::vector<Bytes> sources;  // the bytes of every tmap no step may touch
  std::unique_ptr<TmapCache> cache;
};

TEST_F(TmapAnimationTest, DrawnTmapsStepThroughTheirFramesAndWrap) {
  const uint16_t w = 7, h = 4;  // an odd width: the delta frames use the last-pixel word
  const std::vector<Pixels> frames = Frames(3, w, h);
  Install({{10, AnimatedImage(w, h, 3, AnimationChain(frames, w, h))}});
  ASSERT_TRUE(cache->EnsureLoaded(10));
  const Pixels start = PixelsOf(10);

  AnimateTmaps(*cache);
  EXPECT_EQ(PixelsOf(10), start) << "a tmap not drawn does not advance";
  Draw(10);
  for (int step = 0; step < 7; ++step) {
    AnimateTmaps(*cache);  // the due bit stays: one frame a call from now on
    EXPECT_EQ(PixelsOf(10), frames[step % 3]) << "step " << step;
    EXPECT_EQ(Record(10).frameNumber, step % 3 + 2);
  }
  EXPECT_EQ(TmapCacheDamage(*cache, sources), "");
}

TEST_F(TmapAnimationTest, AFrameCountOfZeroOrBelowShowsTheFirstFrameEveryStep) {
  const uint16_t w = 4, h = 2;
  const std::vector<Pixels> frames = Frames(2, w, h);
  for (const uint8_t count : {uint8_t{0}, uint8_t{0xFF}}) {
    SCOPED_TRACE(count);
    Install({{10, AnimatedImage(w, h, count, AnimationChain(frames, w, h))}});
    ASSERT_TRUE(cache->EnsureLoaded(10));
    Draw(10);
    for (int step = 0; step < 3; ++step) {
      AnimateTmaps(*cache);
      EXPECT_EQ(PixelsOf(10), frames[0]);
      EXPECT_EQ(Record(10).frameNumber, 2);
    }
  }
}

TEST_F(TmapAnimationTest, AGroupStepsOnceWhenOneMemberWasDrawn) {
  const uint16_t w = 4, h = 2;
  std::map<int, TmapImage> images;
  std::vector<std::vector<Pixels>> frames;
  for (int m = 0; m < 4; ++m) {
    frames.push_back(Frames(3, w, h));
    for (Pixels& frame : frames.back()) {
      frame[0] = static_cast<uint8_t>(100 + m);
    }
    images[311 + m] = AnimatedImage(w, h, 3, AnimationChain(frames.back(), w, h), 0x0501);
  }
  Install(images, 311, 4);
  ASSERT_EQ(cache->GroupOf(314), 311);
  ASSERT_TRUE(cache->EnsureLoaded(311));
  Draw(313);
  AnimateTmaps(*cache);
  for (uint16_t m = 0; m < 4; ++m) {
    SCOPED_TRACE(m);
    EXPECT_EQ(PixelsOf(311 + m), frames[m][0]);
    // Due bit and high byte cleared, the animated and group bits kept.
    EXPECT_EQ(cache->Data(311 + m)[0], 0x21);
    EXPECT_EQ(cache->Data(311 + m)[1], 0);
  }
  AnimateTmaps(*cache);
  EXPECT_EQ(PixelsOf(312), frames[1][0]) << "a group not drawn again stops";
  EXPECT_EQ(TmapCacheDamage(*cache, sources), "");
}

TEST_F(TmapAnimationTest, ResetRunsToTheLastFrameOrRestartsBlank) {
  const uint16_t w = 6, h = 3;
  const std::vector<Pixels> frames = Frames(5, w, h);
  Install({{20, AnimatedImage(w, h, 5, AnimationChain(frames, w, h))}});
  ASSERT_TRUE(cache->EnsureLoaded(20));
  Draw(20);
  AnimateTmaps(*cache);
  AnimateTmaps(*cache);
  ASSERT_EQ(Record(20).frameNumber, 3);

  ResetTmapAnimation(*cache, 20, true);  // frames 3, 4 and 5
  EXPECT_EQ(Record(20).frameNumber, 6);
  EXPECT_EQ(PixelsOf(20), frames[4]);
  ResetTmapAnimation(*cache, 20, true);
  EXPECT_EQ(Record(20).frameNumber, 6) << "at its end fast forward does nothing";

  ResetTmapAnimation(*cache, 20, false);
  EXPECT_EQ(PixelsOf(20), Pixels(w * h, 0));
  EXPECT_EQ(Record(20).frameNumber, 1);
  EXPECT_EQ(Record(20).currentOffset, Record(20).firstOffset);
  AnimateTmaps(*cache);
  EXPECT_EQ(PixelsOf(20), frames[0]);
  EXPECT_EQ(TmapCacheDamage(*cache, sources), "");
}

TEST_F(TmapAnimationTest, DamagedFramesRestartTheChainAtTheNextStep) {
  const uint16_t w = 4, h = 3;
  const std::vector<Pixels> frames = Frames(1, w, h);
  const Bytes good = AnimationChain(frames, w, h);
  const std::vector<std::pair<const char*, Bytes>> damage = {
      {"packet past the width",
       FlcFrame({FlcSubChunk(kDeltaFlc, Cat({Word(1), Word(1), {2, 2, 1, 2, 3, 4}}))})},
      {"line skip past the height",
       FlcFrame({FlcSubChunk(kDeltaFlc, Cat({Word(1), Word(0xFFF0)}))})},
      {"size past the block", FlcFrame({FlcSubChunk(kPalette, {}, 0x7FFFFFFF)})},
      {"neither a size record nor a frame", Cat({Word(6), Word(0), Word(0x1234)})},
      {"nothing after the first frame", {}},
  };
  for (const auto& [name, bad] : damage) {
    SCOPED_TRACE(name);
    Install({{30, AnimatedImage(w, h, 3, Cat({good, bad}))}});
    ASSERT_TRUE(cache->EnsureLoaded(30));
    Draw(30);
    AnimateTmaps(*cache);
    EXPECT_EQ(PixelsOf(30), frames[0]);
    AnimateTmaps(*cache);  // the damaged frame
    EXPECT_EQ(Record(30).currentOffset, Record(30).firstOffset);
    AnimateTmaps(*cache);
    EXPECT_EQ(PixelsOf(30), frames[0]);
    EXPECT_EQ(Record(30).frameNumber, 2);
    ResetTmapAnimation(*cache, 30, true);  // ends although the chain never reaches frame 3
    EXPECT_EQ(TmapCacheDamage(*cache, sources), "");
  }
}

TEST_F(TmapAnimationTest, PackedDataAdvancesOnlyTheFrameNumber) {
  const uint16_t w = 4, h = 2;
  Install({{10, AnimatedImage(w, h, 2, AnimationChain(Frames(2, w, h), w, h))}});
  ASSERT_TRUE(cache->EnsureLoaded(10));
  const Pixels start = PixelsOf(10);
  packed = true;
  Draw(10);
  AnimateTmaps(*cache);
  EXPECT_EQ(PixelsOf(10), start);
  EXPECT_EQ(Record(10).frameNumber, 2);
}

TEST_F(TmapAnimationTest, HighResolutionStepsCopyTheReadyFrames) {
  const uint16_t w = 2, h = 2;
  highRes = true;
  WriteHighResFrames(dir.str() + "/high-res", 0, 40, w, h, 3);
  Install({{40, AnimatedImage(w, h, 9, {})}});
  ASSERT_TRUE(cache->EnsureLoaded(40));
  ASSERT_EQ(cache->Data(40), slots[40].actdatax);
  EXPECT_EQ(Record(40).frameCount, 3) << "the assembled image counts the frames found";
  Draw(40);
  for (int step = 0; step < 4; ++step) {
    AnimateTmaps(*cache);
    EXPECT_EQ(PixelsOf(40), Pixels(16 * w * h, static_cast<uint8_t>(step % 3 + 1 + 40)))
        << "step " << step;
  }
}

// --- The shape of a sprite record -----------------------------------------------------------

class ThingAnimationShapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int set = 0; set < 2; ++set) {
      TmapSetWriter writer;
      for (int i = 0; i < kTmapCount; ++i) {
        // Record 7's tmap 38 (preloaded) is animated with 4 frames in set 0 and 6 in set 1,
        // record 1's tmap 11 (not loaded) with 3; tmap 55 (record 42) cannot be read: its
        // packed bytes are longer than its block.
        if (i == 55) {
          writer.AddStored(Bytes(64, 1), 8, static_cast<uint16_t>(i));
          continue;
        }
        const uint8_t frames = i == 38 ? 4 + 2 * set : i == 11 ? 3 : 0;
        const TmapImage image = PatternTmap(i, 4, 2, frames != 0 ? kAnimated : 0, frames);
        // Plain, so that both sets lie at the offsets of the one TAB.
        writer.Add(image, static_cast<uint16_t>(i), 0);
      }
      WriteTmapSetFiles(dir.str(), set, writer);
    }
    ConfigGlobals.gameFolder = dir.str() + "/GLOAMRE";
    InitResourcePaths(dir.str() + "/CD_Files");
    ASSERT_EQ(LoadResource(ResourceTable[5]), 1);
  }

  void TearDown() override {
    DropTmapCache();
    ReleaseResourceBuffers();
    ConfigGlobals = ConfigGlobalsRecord{};
    RestoreThingSpriteTable();
    std::memset(&D41A0_0.str_2FECE, 0, sizeof D41A0_0.str_2FECE);
  }

  TempDir dir;
};

TEST_F(ThingAnimationShapeTest, SizesFromTheTableAndTheFrameCountOfTheLevelsSet) {
  InitTmapSpriteSizes();
  SelectTmapSet(0);
  PrepareLevelTmaps();
  struct Case {
    uint16_t animation;
    ThingAnimationShape shape;
  };
  const std::vector<Case> cases = {
      {7, {500, 250, 4}},   // tmap 38, 4 x 2, loaded
      {1, {500, 250, 3}},   // tmap 11, read for the answer
      {42, {130, 130, 0}},  // tmap 55 cannot be read: 255 x 255 at start-up, no frames
      {0, {500, 250, 0}},   // tmap 8, not animated
      {346, {0, 0, 0}},     // the end record: past the table
      {0xFFFF, {0, 0, 0}},
  };
  ASSERT_TRUE(IsTmapLoaded(38));
  ASSERT_FALSE(IsTmapLoaded(11));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.animation);
    const ThingAnimationShape shape = ThingAnimationShapeOf(c.animation);
    EXPECT_EQ(shape.width, c.shape.width);
    EXPECT_EQ(shape.height, c.shape.height);
    EXPECT_EQ(shape.frames, c.shape.frames);
  }
  EXPECT_EQ(ThingAnimationShapeOf(7).frames, 4) << "asked again";
  // The next level is a night level: the frame count comes from set 1, loaded or not.
  DropTmapCache();
  D41A0_0.str_2FECE.MapType = 1;
  SelectTmapSet(1);
  PrepareLevelTmaps();
  EXPECT_EQ(ThingAnimationShapeOf(7).frames, 6);
  EXPECT_EQ(RenderServices.thingAnimationShape(7).frames, 6);
}

// The guardian's poses: the animation's tmap runs to its last frame, and its length is the
// frame count of its animation when the tmap is loaded and animated.
TEST_F(ThingAnimationShapeTest, AFastForwardedPoseAnswersItsLengthWhenLoadedAndAnimated) {
  InitTmapSpriteSizes();
  SelectTmapSet(0);
  PrepareLevelTmaps();
  ASSERT_TRUE(IsTmapLoaded(38));
  ASSERT_FALSE(IsTmapLoaded(11));
  const TmapAnimRecord* record = EngineTmapCache().AnimRecord(38);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->frameNumber, 1);
  EXPECT_EQ(FastForwardThingAnimation(7), std::optional<uint16_t>(4));
  EXPECT_GT(record->frameNumber, 4) << "run to its end";
  EXPECT_EQ(FastForwardThingAnimation(1), std::nullopt) << "tmap 11 is not loaded";
  EXPECT_EQ(FastForwardThingAnimation(0), std::nullopt) << "tmap 8 is not animated";
  EXPECT_EQ(FastForwardThingAnimation(346), std::nullopt) << "past the table";
  EXPECT_EQ(RenderServices.fastForwardThingAnimation(7), std::optional<uint16_t>(4));
}

}  // namespace
