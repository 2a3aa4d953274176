/*
 * Builds the thing-pass scene and the driver that turns arbitrary bytes into one frame. The
 * constructor writes a synthetic tmap set into a temporary folder, breaks one TAB entry on
 * purpose, and opens a TmapCache over it whose callbacks read the scene's tab_ and turn. It then
 * sets a plain projection and builds the scan tables through SetRoll. Place and SetRecord edit the
 * cell list and sprite records that Target hands to the thing passes, and SetView or SetRoll must
 * run again after a view change so the scan tables match ViewPort. DrawThingCase decodes one case,
 * draws it and unlinks its things again.
 */
#include "tests/support/thing_scene.h"

#include <algorithm>
#include <cstring>

#include "engine/shell/core/angles.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/sprite_sets.h"
#include "tests/support/sprite_book.h"
#include "tests/support/sprite_model.h"
#include "tests/support/tmap_set_writer.h"

namespace {

// Each pixel is CodedSpritePixel of its column and of its row shifted by `index`, so tmap 3 shows
// at row 0 what tmap 0 shows at row 3, and pictures tell tmaps apart.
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
  // A function-local static, so the set is generated on the first call only and shared by every
  // later scene; each tmap's start entry is its own index.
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

// savedSprites_ copies kThingSpriteRecords + 1 records of ThingSpriteTable before any test edits
// them, and the destructor copies them back.
ThingScene::ThingScene(LevelKind kind, uint32_t width, uint32_t height)
    : world_(kind),
      render_(width, height),
      savedSprites_(ThingSpriteTable, ThingSpriteTable + kThingSpriteRecords + 1) {
  // Height 0 and terrain kind 1 on every cell, so things stand on flat ground.
  world_.FillTerrain(0, 1);
  const TmapSetWriter& writer = SceneSet();
  tab_ = writer.Tab();
  std::vector<uint8_t> dat = writer.Dat();
  // The broken tmap's bytes lie past the end of the file.
  PutTabEntry(tab_, kBrokenTmap, 1000, static_cast<uint32_t>(dat.size() + 5000), kBrokenTmap);
  // The DAT goes into the temporary folder's GAME directory, the first path the cache is given
  // below.
  WriteTmapDat(dir_.str() + "/GAME", "CDATA", 0, dat);

  TmapCacheSetup setup;
  setup.poolBytes = 1 << 20;
  const TmapCachePaths paths{dir_.str() + "/GAME", "", false, dir_.str() + "/high-res"};
  setup.paths = [paths] { return paths; };
  // These callbacks capture this and read tab_ and turn at each call, so a test that changes turn
  // after construction is seen by the cache; the cache must therefore not outlive the scene.
  setup.tab = [this] { return std::span<const uint8_t>(tab_); };
  setup.turnCounter = [this] { return turn; };
  setup.mapType = [] { return uint8_t{0}; };
  setup.packedData = [] { return false; };
  // The cache is given pointers into marks_, overrides_ and slots_, which no code here resizes, so
  // those pointers stay valid.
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
  // The work buffers are sized from the screen rather than the view, so SetView never resizes
  // them.
  columns_.resize(width + height + 1);
  spans_.resize(width + height);
  runPixels_.resize(width + height);
  // SetRoll reads ViewPort, so it runs last, after render_ exists and the projection is set.
  SetRoll(0);
}

ThingScene::~ThingScene() {
  // The cache goes first, so nothing still refers to the slot images when ReleaseTmapSlotImages
  // releases them; only then are the saved sprite records copied back.
  cache_.reset();
  ReleaseTmapSlotImages(slots_.data());
  std::copy(savedSprites_.begin(), savedSprites_.end(), ThingSpriteTable);
}

Thing& ThingScene::Place(uint16_t index, uint16_t x, uint16_t y, int16_t z, uint16_t record) {
  Thing& t = ThingAt(index);
  // The whole thing is reset before its fields are set, so nothing from an earlier test leaks in.
  t = Thing{};
  t.array_0x4C_76.x = x;
  t.array_0x4C_76.y = y;
  t.array_0x4C_76.z = z;
  t.word_0x5A_90 = record;
  // Linked at the head: the old first thing becomes this one's next (word_0x16_22), the field the
  // cell walk follows, so placing 5 then 9 gives the list 9, 5.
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
  // The cosine is read 512 entries further along the same sine table.
  projection.CosRoll = SineTable[(roll & kAngleMask) + 512];
  // Views of the HD renderer's sizes need more records than the 1995 tables held.
  const std::size_t along = std::max<std::size_t>(ViewPort.ViewWidth, ViewPort.ViewHeight);
  // The record and step tables only grow, to the longer side of the current view, so a later
  // smaller view reuses them.
  if (records_.size() < along) {
    records_.resize(along);
    steps_.resize(along);
  }
  // The scan tables are built for the negated roll, masked back into the angle range.
  BuildScanTables(scan_, records_, steps_, ViewPort, static_cast<uint16_t>(-roll) & kAngleMask);
}

// Built fresh on each call from the current pass, projection and grid; a non-null spy receives the
// sprite calls.
ThingPassTarget ThingScene::Target(ThingSpriteOutput* spy) {
  return ThingPassTarget{
      pass,
      SpriteTarget{pass, projection, scan_, records_, steps_, columns_, spans_, runPixels_, {}},
      grid,
      kSpriteSelectTables,
      *cache_,
      spy};
}

void ThingScene::SetView(const ViewRect& rect, uint16_t roll) {
  render_.SetView(rect);
  // The centre and half-height come from the rectangle's size, not its position.
  projection.CentreX = static_cast<int32_t>(rect.width / 2);
  projection.HalfViewHeight = static_cast<int32_t>(rect.height / 2);
  SetRoll(roll);
}

namespace {

// Bytes read in order; missing bytes read as 0.
class CaseReader {
 public:
  CaseReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // at_ never passes size_, so once the data run out every further read gives 0 and a short input
  // decodes as a case padded with zeros.
  uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(U8() | (U8() << 8)); }
  uint32_t U32() { return U16() | (uint32_t{U16()} << 16); }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

constexpr int kCaseThings = 16;
constexpr int kCaseIndexes = 40;

// Puts back the 2D drawing's globals that the labels use.
class ScopedLabelGlobals {
 public:
  // Saves the globals the labels read, then points the font at 256 glyphs made with
  // SpriteBook::Solid and selects screen mode 8 and font set 0.
  ScopedLabelGlobals()
      : mode_(ScreenMode), font_(CurrentFont), kind_(FontSetKind), namesOff_(WizardNamesOff) {
    for (int c = 0; c < 256; ++c) {
      glyphs_.Solid(c + 1, 8, 10);
    }
    ScreenMode = 8;
    CurrentFont = glyphs_.data();
    FontSetKind = 0;
  }
  // WizardNamesOff is restored here although the constructor leaves it alone, because
  // DrawThingCase sets it from the case bytes.
  ~ScopedLabelGlobals() {
    ScreenMode = mode_;
    CurrentFont = font_;
    FontSetKind = kind_;
    WizardNamesOff = namesOff_;
  }
  ScopedLabelGlobals(const ScopedLabelGlobals&) = delete;
  ScopedLabelGlobals& operator=(const ScopedLabelGlobals&) = delete;

 private:
  SpriteBook glyphs_;
  uint16_t mode_;
  SpriteDescriptor* font_;
  uint32_t kind_;
  uint8_t namesOff_;
};

}  // namespace

std::string DrawThingCase(ThingScene& scene, const uint8_t* data, std::size_t size) {
  CaseReader in(data, size);
  ScopedLabelGlobals labels;
  RenderWorld& world = scene.render();
  // Each case starts from a zeroed screen, so what one case drew cannot show in the next.
  std::memset(world.screen().data(), 0, world.screen().size());
  ViewRect view;
  // The width is 1..screen width and the column leaves room for it: on a 320-wide screen a read of
  // 500 gives width 181 and columns 0..139, so the view never leaves the screen.
  view.width = 1 + in.U16() % world.width();
  view.height = 1 + in.U16() % world.height();
  view.column = in.U16() % (world.width() - view.width + 1);
  view.row = in.U16() % (world.height() - view.height + 1);
  scene.SetView(view, in.U16());
  const uint16_t yaw = in.U16() & kAngleMask;
  ViewProjectionRecord& p = scene.projection;
  p.SinYaw = SineTable[yaw];
  p.CosYaw = SineTable[yaw + 512];
  const uint8_t scale = in.U8();
  // Bytes below 200 give focal scales 0..796; the rest read a raw 32-bit scale, which may be
  // negative or huge.
  p.FocalScale = scale < 200 ? scale * 4 : static_cast<int32_t>(in.U32());
  // Mostly heights and pitches that put things in the view, sometimes any value.
  const int reach = in.U8() < 16 ? 0 : 5;
  // reach 5 shrinks a 16-bit read to -1024..1023 (0x7FFF >> 5 is 1023); reach 0, chosen by a byte
  // below 16, keeps the full range.
  p.EyeZ = static_cast<int16_t>(in.U16()) >> reach;
  p.PitchOffset = static_cast<int16_t>(in.U16()) >> reach;
  scene.pass.ViewX = in.U16();
  scene.pass.ViewY = in.U16();
  scene.pass.ShadowsOn = in.U8() & 1;
  scene.pass.NotDayLevel = in.U8() & 1;
  scene.grid[0].NoShadow = in.U8() & 1;
  // MapType takes 0..3, one value beyond the three that ThingWorld sets for its level kinds.
  D41A0_0.str_2FECE.MapType = in.U8() % 4;
  WizardNamesOff = in.U8() & 1;

  // The help: on or off, suspended, positions held, entries following or looking.
  HelpEntry entries[kHelpEntries] = {};
  uint8_t flagsA = in.U8() & 1;
  uint8_t flagsB = in.U8() & 1;
  const uint8_t helpOn = in.U8() & 1;
  for (HelpEntry& e : entries) {
    // Only bit 1 of each entry's flags can be set.
    e.flags = static_cast<uint16_t>(in.U8() & 2);
  }
  D41A0_0.LevelIndex_0xc = in.U16() % 10;
  // The level index is 0..9 but the player array is indexed modulo 8, so 8 and 9 reuse entries 0
  // and 1.
  D41A0_0.array_0x2BDE[D41A0_0.LevelIndex_0xc % 8].playerIndex_0x00a_2BE4_11240 = in.U16() % 1010;
  // The hook serves the help state from this function's locals; declared after them, it is
  // destroyed first, so the hook is gone before entries and the flags are.
  ScopedHook<InGameHelpAccess()> help(UiServices.inGameHelp, [&] {
    return InGameHelpAccess{helpOn, entries, &flagsA, &flagsB};
  });

  // Owners with names of any bytes, no end guaranteed.
  WizardRecord owners[2] = {};
  for (WizardRecord& w : owners) {
    w.playerColorIndex_0x38_56 = in.U16() % 10;
    char* name = D41A0_0.array_0x2BDE[w.playerColorIndex_0x38_56 % 8].WizardName_0x39f_2BFA_12157;
    const uint8_t length = in.U8() % 65;
    for (int i = 0; i < length; ++i) {
      // OR with 1 makes every written byte nonzero, so a 64-byte name holds no terminator within
      // what was written.
      name[i] = static_cast<char>(in.U8() | 1);
    }
  }

  // Things linked in any way: the cell's first thing, then each thing's next.
  const int count = in.U8() % (kCaseThings + 1);
  uint16_t indexes[kCaseThings + 1] = {};
  for (int i = 0; i < count; ++i) {
    indexes[i] = static_cast<uint16_t>(1 + in.U8() % kCaseIndexes);
  }
  // With count 0, indexes[0] stays 0 and the cell list is empty.
  scene.grid[0].FirstThing = indexes[0];
  for (int i = 0; i < count; ++i) {
    Thing& t = ThingAt(indexes[i]);
    t.array_0x4C_76.x =
        static_cast<uint16_t>(scene.pass.ViewX + (static_cast<int16_t>(in.U16()) >> 3));
    t.array_0x4C_76.y =
        static_cast<uint16_t>(scene.pass.ViewY + (static_cast<int16_t>(in.U16()) >> 3));
    t.array_0x4C_76.z = static_cast<int16_t>(static_cast<int16_t>(in.U16()) >> reach);
    t.struct_byte_0xc_12_15 = in.U32() & ~0x21u;
    t.word_0x1C_28 = in.U16();
    t.byte_0x5C_92 = in.U8();
    t.word_0x32_50 = in.U16() % 1010;
    t.byte_0x3B_59 = in.U8() % 7;
    t.word_0x28_40 = in.U16() % 1010;
    t.type_0x3F_63 = in.U8() % 16;
    t.subtype_0x40_64 = in.U8() % 40;
    t.word_0x1A_26 = in.U8() % 8;
    t.dword_0x4 = static_cast<int32_t>(in.U32());
    t.dword_0x8 = static_cast<int32_t>(in.U32());
    const uint8_t owner = in.U8() % 3;
    // An owner is one of this function's two local records or null.
    t.dword_0xA4_164x = owner < 2 ? &owners[owner] : nullptr;
    // Mostly the next thing placed; sometimes any thing (cycles), or past the table.
    const uint16_t next = in.U16();
    // Below 50000 the chain follows placement order and ends at 0 after the last thing, because
    // indexes[count] stays 0; 50000..59999 picks 0..40 (55000 gives 19), which can loop; 60000 and
    // above point past the table.
    t.word_0x16_22 = next < 50000   ? indexes[i + 1]
                     : next < 60000 ? static_cast<uint16_t>(next % (kCaseIndexes + 1))
                                    : next;
    const uint16_t record = in.U16() % 350;
    t.word_0x5A_90 = record;
    // Records at or above kThingSpriteRecords are left unwritten, so a thing may name a record
    // outside the table.
    if (record < kThingSpriteRecords) {
      static constexpr uint8_t kColumns[3] = {0, 2, 3};
      scene.SetRecord(record, in.U16() % 520, in.U8() % 40, in.U16() % 2000, kColumns[in.U8() % 3]);
    }
  }
  // Headers as damaged files give them, within their blocks or not.
  const int damaged = in.U8() % 4;
  // Up to three tmaps, each only when already cached or loadable, get bytes 2..5 replaced by a
  // width and a height of 0..299, low byte first.
  for (int i = 0; i < damaged; ++i) {
    const auto tmap = static_cast<uint16_t>(in.U16() % kTmapCount);
    if (scene.cache().Entry(tmap) != nullptr || scene.cache().EnsureLoaded(tmap)) {
      uint8_t* header = scene.cache().Data(tmap);
      const uint16_t w = in.U16() % 300;
      const uint16_t h = in.U16() % 300;
      header[2] = static_cast<uint8_t>(w), header[3] = static_cast<uint8_t>(w >> 8);
      header[4] = static_cast<uint8_t>(h), header[5] = static_cast<uint8_t>(h >> 8);
    }
  }

  ThingPassTarget target = scene.Target();
  // One bit decides the reflected pass, which always runs before the normal pass on the same
  // target.
  if (in.U8() & 1) {
    DrawReflectedCellThings(target, 0);
  }
  DrawCellThings(target, 0);

  // Direct sprites within the drawing's contract: any place, size, anchor, mode and path.
  const int sprites = in.U8() % 4;
  for (int i = 0; i < sprites; ++i) {
    const int w = 1 + in.U8() % 40;
    const int h = 1 + in.U8() % 40;
    std::vector<uint8_t> pixels(static_cast<std::size_t>(w * h));
    for (int k = 0; k < w * h; ++k) {
      pixels[static_cast<std::size_t>(k)] = CodedSpritePixel(k % w, k / w);
    }
    scene.pass.ThingPassFlag = in.U8() & 1;
    SpriteDrawParams params;
    params.Pixels = pixels.data();
    params.SourceWidth = w;
    params.SourceHeight = h;
    // A negative source step is only chosen when ThingPassFlag is 0.
    params.SourceStep = (scene.pass.ThingPassFlag == 0 && (in.U8() & 1)) ? -w : w;
    params.Shade = in.U16() & 0x3FFF;
    params.Mode = in.U8() % 11;
    params.Colour = in.U8();
    // One more bit of shift than reach, so positions are mostly within -512..511.
    params.ScreenX = static_cast<int16_t>(in.U16()) >> (reach + 1);
    params.ScreenY = static_cast<int16_t>(in.U16()) >> (reach + 1);
    const uint8_t big = in.U8();
    // A deciding byte below 8 gives raw 32-bit sizes that may be zero or negative, which the check
    // below turns into 1; otherwise the sizes are 1..3000.
    params.ProjWidth = big < 8 ? static_cast<int32_t>(in.U32()) : 1 + in.U16() % 3000;
    params.ProjHeight = big < 8 ? static_cast<int32_t>(in.U32()) : 1 + in.U16() % 3000;
    if (params.ProjWidth < 1 || params.ProjHeight < 1) {
      params.ProjWidth = params.ProjHeight = 1;  // sizes below 1 are outside the contract
    }
    DrawThingSprite(target.sprite, params, static_cast<SpriteAnchor>(in.U8() % 3));
  }
  // Nothing of the cell stays linked for the next case.
  for (int i = 1; i <= kCaseIndexes; ++i) {
    // Indexes 1..40 are all that this function ever fills or links.
    ThingAt(i) = Thing{};
  }
  // Damage compares the screen outside `view`; its text is the case's result.
  return world.Damage(&view, nullptr, 0);
}
