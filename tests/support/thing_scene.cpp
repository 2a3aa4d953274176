#include "tests/support/thing_scene.h"

#include <algorithm>

#include "engine/shell/core/angles.h"
#include "tests/support/sprite_model.h"
#include "tests/support/tmap_set_writer.h"

namespace {

TmapImage SceneTmap(int index) {
  TmapImage image;
  image.width = kSceneTmapWidth;
  image.height = kSceneTmapHeight;
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int r = 0; r < image.height; ++r) {
    for (int c = 0; c < image.width; ++c) {
      image.pixels[static_cast<std::size_t>(r * image.width + c)] = CodedSpritePixel(c, r + index);
    }
  }
  return image;
}

// The set's TAB and DAT, built once per process.
const TmapSetWriter& SceneSet() {
  static const TmapSetWriter writer = [] {
    std::vector<int> starts(kTmapCount);
    for (int i = 0; i < kTmapCount; ++i) {
      starts[static_cast<std::size_t>(i)] = i;
    }
    return GroupedTmapSet(starts, 0, SceneTmap);
  }();
  return writer;
}

}  // namespace

ThingScene::ThingScene(LevelKind kind, uint32_t width, uint32_t height)
    : world_(kind),
      render_(width, height),
      savedSprites_(ThingSpriteTable, ThingSpriteTable + kThingSpriteRecords + 1) {
  world_.FillTerrain(0, 1);
  const TmapSetWriter& writer = SceneSet();
  tab_ = writer.Tab();
  std::vector<uint8_t> dat = writer.Dat();
  // The broken tmap's bytes lie past the end of the file.
  PutTabEntry(tab_, kBrokenTmap, 1000, static_cast<uint32_t>(dat.size() + 5000), kBrokenTmap);
  WriteTmapDat(dir_.str() + "/GAME", "CDATA", 0, dat);

  TmapCacheSetup setup;
  setup.poolBytes = 1 << 20;
  const TmapCachePaths paths{dir_.str() + "/GAME", "", false, dir_.str() + "/high-res"};
  setup.paths = [paths] { return paths; };
  setup.tab = [this] { return std::span<const uint8_t>(tab_); };
  setup.turnCounter = [this] { return turn; };
  setup.mapType = [] { return uint8_t{0}; };
  setup.packedData = [] { return false; };
  setup.inUseMarks = marks_;
  setup.overrides = overrides_.data();
  setup.slots = slots_.data();
  cache_ = std::make_unique<TmapCache>(std::move(setup));
  cache_->Init();

  // The Original renderer's limits and a plain view at yaw 0, roll 0.
  projection.HalfViewHeight = static_cast<int32_t>(height / 2);
  projection.CentreX = static_cast<int32_t>(width / 2);
  projection.CosYaw = 65536;
  projection.SinYaw = 0;
  projection.FocalScale = static_cast<int32_t>(width);
  projection.EyeZ = 300;
  projection.FarLimit2 = 0x1900000;
  projection.FadeStart2 = 0xE10000;
  projection.FadeEnd2 = 0x1690000;
  projection.FadeRange = 0x880000;
  pass.ViewX = 0x8000;
  pass.ViewY = 0x8000;
  pass.ShadowsOn = 1;
  pass.NotDayLevel = kind == LevelKind::Day ? 0 : 1;
  columns_.resize(width + height + 1);
  spans_.resize(width + height);
  SetRoll(0);
}

ThingScene::~ThingScene() {
  cache_.reset();
  ReleaseTmapSlotImages(slots_.data());
  std::copy(savedSprites_.begin(), savedSprites_.end(), ThingSpriteTable);
}

Thing& ThingScene::Place(uint16_t index, uint16_t x, uint16_t y, int16_t z, uint16_t record) {
  Thing& t = ThingAt(index);
  t = Thing{};
  t.array_0x4C_76.x = x;
  t.array_0x4C_76.y = y;
  t.array_0x4C_76.z = z;
  t.word_0x5A_90 = record;
  t.word_0x16_22 = grid[0].FirstThing;
  grid[0].FirstThing = index;
  return t;
}

void ThingScene::SetRecord(uint16_t record, uint16_t tmap, uint8_t kind, uint16_t height,
                           uint8_t modeColumn) {
  ThingSpriteRecord& r = ThingSpriteTable[record];
  r.tmap = tmap;
  r.kind = kind;
  r.height = height;
  r.modeColumn = modeColumn;
}

void ThingScene::SetRoll(uint16_t roll) {
  projection.SinRoll = SineTable[roll & kAngleMask];
  projection.CosRoll = SineTable[(roll & kAngleMask) + 512];
  BuildScanTables(scan_, records_, steps_, ViewPort, static_cast<uint16_t>(-roll) & kAngleMask);
}

ThingPassTarget ThingScene::Target(ThingSpriteOutput* spy) {
  return ThingPassTarget{
      pass,    SpriteTarget{pass, projection, scan_, records_, steps_, columns_, spans_, {}},
      grid,    kSpriteSelectTables,
      *cache_, spy};
}
