// The cell passes' things: what each situation hands to the sprite drawing (recorded), in
// which order, and what it leaves in the game state and the tmap cache.
#include "engine/render/thing_passes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/output/level_palette.h"
#include "tests/support/sprite_book.h"
#include "tests/support/thing_scene.h"

namespace {

// Sprite record that every fixture thing points at; SetRecord maps it to a tmap, a kind and a
// height.
constexpr uint16_t kRecord = 1;
constexpr uint16_t kTmap = 10;
// Coordinate at the view's position: the fixture puts its thing at x kCentre and y kCentre -
// depth, so depth 1000 gives y 31768.
constexpr uint16_t kCentre = 0x8000;

// One recorded sprite call, with the parameters copied in, so the test sees what the pass handed
// over at that moment.
struct Call {
  SpriteDrawParams params;
  uint8_t passFlag;
  SpriteAnchor anchor;
};

// Keeps calls in the order they arrive, which is how tests tell the shadow (index 0) from the
// upright image (index 1).
class Recorder final : public ThingSpriteOutput {
 public:
  void Sprite(const SpriteDrawParams& params, uint8_t passFlag, SpriteAnchor anchor) override {
    calls.push_back({params, passFlag, anchor});
  }
  std::vector<Call> calls;
};

// A scene with record 1 = tmap 10, kind 0, height 100, and thing 5 straight ahead at depth
// `depth`, on flat ground at height 0.
struct PassFixture {
  // The uint16_t cast wraps, so a depth larger than kCentre would put the thing behind the centre
  // instead of failing.
  explicit PassFixture(int32_t depth = 1000, LevelKind kind = LevelKind::Day) : scene(kind) {
    scene.SetRecord(kRecord, kTmap, 0, 100);
    thing = &scene.Place(5, kCentre, static_cast<uint16_t>(kCentre - depth), 0, kRecord);
  }
  // Each call uses a new Recorder, so running Upright and then Reflected on one fixture never
  // mixes their calls; both passes draw cell 0.
  std::vector<Call> Upright() {
    Recorder r;
    DrawCellThings(scene.Target(&r), 0);
    return r.calls;
  }
  std::vector<Call> Reflected() {
    Recorder r;
    DrawReflectedCellThings(scene.Target(&r), 0);
    return r.calls;
  }
  // Points 6 bytes into the cached tmap block, which is the pointer the passes are expected to
  // pass as Pixels; the bytes before it are the header that LoadsAndHiddenThings edits.
  const uint8_t* Pixels(int tmap) { return scene.cache().Data(static_cast<uint16_t>(tmap)) + 6; }
  // Keeps the low 16 bits, where the hidden bits 0x01 and 0x20 live, and puts the drawing flags in
  // the high half; flags 0x8000 become 0x80000000.
  void SetDrawingFlags(uint16_t flags) {
    thing->struct_byte_0xc_12_15 =
        (thing->struct_byte_0xc_12_15 & 0xFFFF) | (uint32_t{flags} << 16);
  }
  ThingScene scene;
  Thing* thing;
};

// Turns calls into a string by anchor value: 0 gives S (shadow), 1 gives U (upright), 2 gives R
// (reflected); an empty string means nothing was drawn.
std::string Anchors(const std::vector<Call>& calls) {
  std::string s;
  for (const Call& c : calls) {
    s += "SUR"[static_cast<int>(c.anchor)];
  }
  return s;
}

// The cases set the visible range: depth 64 and 5120 draw nothing, 65 and 5119 draw. Shade stays
// 0x2000 up to 3840, is 0x1B00 at 4000 and 0 from 4864 on.
TEST(ThingPasses, DepthAndDistanceShade) {
  struct Case {
    int32_t depth;
    std::string anchors;
    int32_t shade;
  };
  const Case cases[] = {
      {64, "", 0},          {65, "SU", 0x2000}, {2000, "SU", 0x2000}, {3840, "SU", 0x2000},
      {4000, "SU", 0x1B00}, {4864, "SU", 0},    {5119, "SU", 0},      {5120, "", 0},
  };
  // Each depth gets its own fixture so cache stamps and flags left by one case cannot reach the
  // next.
  for (const Case& c : cases) {
    PassFixture f(c.depth);
    const std::vector<Call> calls = f.Upright();
    ASSERT_EQ(Anchors(calls), c.anchors) << c.depth;
    if (!calls.empty()) {
      // The shadow's shade is the upright shade plus a quarter of it on top of 0x2000: at depth
      // 4000 that is 0x2000 + 0x6C0 = 0x26C0.
      EXPECT_EQ(calls[1].params.Shade, c.shade) << c.depth;
      EXPECT_EQ(calls[0].params.Shade, 0x2000 + (c.shade >> 2)) << c.depth;
      // Projected height rounds down and then adds one; depth 2000 gives 100 x 320 / 2000 + 1 =
      // 17.
      EXPECT_EQ(calls[1].params.ProjHeight, 100 * 320 / c.depth + 1) << c.depth;
    }
  }
}

TEST(ThingPasses, ShadowAndUprightImage) {
  PassFixture f;
  const std::vector<Call> calls = f.Upright();
  ASSERT_EQ(Anchors(calls), "SU");
  const SpriteDrawParams& shadow = calls[0].params;
  const SpriteDrawParams& upright = calls[1].params;
  // Height 100 at depth 1,000 with focal scale 320: 32 pixels, 16 wide; the shadow a quarter
  // as high, the image one more each way.
  EXPECT_EQ(shadow.ProjWidth, 16);
  // A quarter of the 32 projected pixels.
  EXPECT_EQ(shadow.ProjHeight, 8);
  EXPECT_EQ(shadow.Mode, 8);
  EXPECT_EQ(upright.ProjWidth, 17);
  // The 32 pixels plus one, matching the +1 in DepthAndDistanceShade.
  EXPECT_EQ(upright.ProjHeight, 33);
  EXPECT_EQ(upright.Mode, 0);
  // Eye 300 above the ground: (0 - 300) x 320 / 1,000 = -96 below the centre row 100.
  EXPECT_EQ(shadow.ScreenX, 160);
  EXPECT_EQ(shadow.ScreenY, 196);
  EXPECT_EQ(upright.ScreenY, 196);
  // Only the upright image is checked against the record's tmap; KindsAndSectors covers the
  // shadow's tmap.
  EXPECT_EQ(upright.Pixels, f.Pixels(kTmap));
  // A step of 8 means left to right; a mirrored image gets -8, as KindsAndSectors checks.
  EXPECT_EQ(upright.SourceStep, 8);
  EXPECT_EQ(upright.SourceHeight, 16);
  EXPECT_EQ(upright.CurrentThing, f.thing);
  // Drawn tmaps are stamped with the turn and marked due.
  EXPECT_EQ(f.scene.cache().Stamp(kTmap), f.scene.turn);
  // Bit 0x08 of header byte 0 is the due mark; a tmap of height 0 is stamped but never gets this
  // bit.
  EXPECT_NE(f.scene.cache().Data(kTmap)[0] & 0x08, 0);
}

// Each case either drops the shadow and leaves only U, or keeps it and checks its shade and row.
TEST(ThingPasses, ShadowRules) {
  struct Case {
    const char* name;
    std::function<void(PassFixture&)> setup;
    std::string anchors;
    // Only read for the SU cases; the U cases leave it at 0.
    int32_t shadowShade = 0;
  };
  // In the quarter-height case a height of 10 projects to 3 pixels at depth 1000, and 3 / 4 = 0,
  // so no shadow is drawn. Night shadows get shade 0x1800, day shadows 0x2800.
  const Case cases[] = {
      {"shadows off", [](PassFixture& f) { f.scene.pass.ShadowsOn = 0; }, "U"},
      {"no-shadow cell", [](PassFixture& f) { f.scene.grid[0].NoShadow = 1; }, "U"},
      {"flag 0x0008", [](PassFixture& f) { f.SetDrawingFlags(0x0008); }, "U"},
      {"flag 0x0800", [](PassFixture& f) { f.SetDrawingFlags(0x0800); }, "U"},
      {"mode column", [](PassFixture& f) { f.scene.SetRecord(kRecord, kTmap, 0, 100, 2); }, "U"},
      {"quarter height 0", [](PassFixture& f) { f.scene.SetRecord(kRecord, kTmap, 0, 10); }, "U"},
      {"night", [](PassFixture& f) { f.scene.pass.NotDayLevel = 1; }, "SU", 0x1800},
      {"day", [](PassFixture&) {}, "SU", 0x2800},
      {"lowered image, shadow stays", [](PassFixture& f) { f.SetDrawingFlags(0x8000); }, "SU",
       0x2800},
  };
  for (const Case& c : cases) {
    PassFixture f;
    c.setup(f);
    const std::vector<Call> calls = f.Upright();
    ASSERT_EQ(Anchors(calls), c.anchors) << c.name;
    // Flag 0x8000 lowers only the upright image, so the shadow stays on row 196 in every case that
    // keeps it.
    if (c.anchors == "SU") {
      EXPECT_EQ(calls[0].params.Shade, c.shadowShade) << c.name;
      EXPECT_EQ(calls[0].params.ScreenY, 196) << c.name;
    }
  }
  // Lowered by 160: (-160 - 300) x 320 / 1,000 = -147.
  PassFixture lowered;
  lowered.SetDrawingFlags(0x8000);
  // Centre row 100 plus 147.
  EXPECT_EQ(lowered.Upright()[1].params.ScreenY, 247);
}

// A rider's depth moves by its carrier's facing sector (records 0 and 4); the shadow does not.
TEST(ThingPasses, CarrierOffsets) {
  // One row per facing sector; the first column is the depth change for group 0, the second for
  // group 4. Sectors 3, 4, 11 and 12 leave the depth alone.
  const int32_t change[16][2] = {{-390, -420}, {-289, -311}, {-129, -139}, {0, 0},
                                 {0, 0},       {129, 139},   {289, 311},   {390, 420},
                                 {390, 420},   {289, 311},   {129, 139},   {0, 0},
                                 {0, 0},       {-129, -139}, {-289, -311}, {-390, -420}};
  PassFixture f;
  // Flag 0x2000 marks the thing as a rider, and word_0x32_50 names its carrier, thing 7.
  f.SetDrawingFlags(0x2000);
  f.thing->word_0x32_50 = 7;
  for (int group : {0, 4}) {
    for (int sector = 0; sector < 16; ++sector) {
      // A sector spans 128 units of the carrier's facing; the +5 shows that the low bits do not
      // change the sector.
      ThingAt(7).word_0x1C_28 = static_cast<uint16_t>(sector * 128 + 5);
      f.thing->byte_0x3B_59 = static_cast<uint8_t>(group);
      const std::vector<Call> calls = f.Upright();
      ASSERT_EQ(Anchors(calls), "SU");
      // For sector 0 and group 0 the depth becomes 610, so ProjHeight is 100 x 320 / 610 + 1 = 53.
      const int32_t depth = 1000 + change[sector][group == 0 ? 0 : 1];
      EXPECT_EQ(calls[1].params.ProjHeight, 100 * 320 / depth + 1) << group << " " << sector;
      // The shadow keeps the thing's own depth of 1000: 32 / 4 = 8.
      EXPECT_EQ(calls[0].params.ProjHeight, 8);
    }
  }
}

// Sprite kind and facing sector choose the tmap, the mirroring and the path.
TEST(ThingPasses, KindsAndSectors) {
  struct Case {
    uint8_t kind;
    int sector;
    uint16_t flags;
    int8_t frame;
    int uprightTmap;  // -1: nothing drawn
    bool mirrored;
    uint8_t uprightPath;
    int shadowTmap;
    uint8_t shadowPath;
  };
  // Every record here uses tmap base 20; kind, sector, frame and flag 0x4000 choose the offset
  // from it. For example, kind 16 with frame -2 gives 18, and kind 17 with flag 0x4000 moves only
  // the upright image to 23 while its shadow stays on 20. Kind 37 draws nothing.
  const Case cases[] = {
      {0, 5, 0, 3, 20, false, 0, 20, 0},       {1, 9, 0, 3, 20, false, 0, 20, 0},
      {2, 9, 0, 3, 23, false, 0, 23, 0},       {16, 0, 0, -2, 18, false, 0, 18, 0},
      {17, 0, 0, 0, 20, false, 0, 20, 0},      {17, 8, 0, 0, 27, true, 0, 27, 0},
      {17, 15, 0, 0, 20, true, 0, 20, 0},      {17, 0, 0x4000, 0, 23, false, 0, 20, 0},
      {17, 14, 0x4000, 0, 23, true, 0, 21, 0}, {18, 13, 0, 0, 33, false, 0, 33, 0},
      {19, 15, 0, 0, 20, true, 0, 20, 0},      {19, 4, 0, 0, 22, false, 0, 22, 0},
      {19, 8, 0, 0, 24, true, 0, 24, 0},       {20, 7, 0, 0, 22, false, 0, 22, 0},
      {20, 10, 0, 0, 22, true, 0, 22, 0},      {21, 3, 0, 4, 20, false, 1, 20, 0},
      {22, 3, 0, 4, 24, false, 1, 24, 1},      {36, 3, 0, -1, 19, false, 1, 19, 1},
      {37, 3, 0, 0, -1, false, 0, -1, 0},
  };
  for (const Case& c : cases) {
    PassFixture f;
    f.scene.SetRecord(kRecord, 20, c.kind, 100);
    f.thing->word_0x1C_28 = static_cast<uint16_t>(c.sector * 128);
    f.thing->byte_0x5C_92 = static_cast<uint8_t>(c.frame);
    f.SetDrawingFlags(c.flags);
    const std::vector<Call> calls = f.Upright();
    // When no tmap is expected for a part, no call is expected for it either.
    std::string expected =
        std::string(c.shadowTmap >= 0 ? "S" : "") + (c.uprightTmap >= 0 ? "U" : "");
    ASSERT_EQ(Anchors(calls), expected) << "kind " << int{c.kind} << " sector " << c.sector;
    if (c.uprightTmap < 0) {
      continue;
    }
    const Call& shadow = calls[0];
    const Call& upright = calls[1];
    EXPECT_EQ(shadow.params.Pixels, f.Pixels(c.shadowTmap)) << int{c.kind} << " " << c.sector;
    EXPECT_EQ(shadow.passFlag, c.shadowPath) << int{c.kind};
    EXPECT_EQ(upright.params.Pixels, f.Pixels(c.uprightTmap)) << int{c.kind} << " " << c.sector;
    EXPECT_EQ(upright.params.SourceStep, c.mirrored ? -8 : 8) << int{c.kind} << " " << c.sector;
    EXPECT_EQ(upright.passFlag, c.uprightPath) << int{c.kind};
  }
  // Frame -1 on base 0 names no tmap: the thing is skipped as one that cannot be loaded.
  PassFixture f;
  f.scene.SetRecord(kRecord, 0, 2, 100);
  // 0xFF read as frame -1 lands below tmap 0.
  f.thing->byte_0x5C_92 = 0xFF;
  EXPECT_EQ(Anchors(f.Upright()), "");
}

TEST(ThingPasses, UprightModes) {
  // Colour slot s reads entry s x 3 + 2, so the wizard's slot 3 gives 233. Entry 0 holds 201, so
  // picking it by mistake would show.
  PlayerColourTable[2] = 201;
  PlayerColourTable[3 * 3 + 2] = 233;
  struct Case {
    uint16_t flags;
    int32_t depth;
    uint8_t modeColumn;
    int32_t mode;
    int32_t colour;
  };
  const Case cases[] = {
      {0x0000, 1000, 0, 0, 0},   {0x0000, 4000, 0, 1, 0},   {0x0000, 1000, 2, 2, 0},
      {0x0000, 4000, 3, 7, 0},   {0x0400, 1000, 0, 0, 0},   {0x0100, 1000, 0, 3, 0},
      {0x0080, 1000, 0, 2, 0},   {0x0280, 1000, 0, 4, 233}, {0x0480, 1000, 0, 5, 233},
      {0x0380, 4000, 2, 4, 233},
  };
  for (const Case& c : cases) {
    PassFixture f(c.depth);
    f.scene.SetRecord(kRecord, kTmap, 0, 100, c.modeColumn);
    // ThingAt is a shared table, so the owner is reset every case to drop fields left by earlier
    // cases and tests.
    Thing& owner = ThingAt(9);
    owner = Thing{};
    WizardRecord wizard{};
    wizard.playerColorIndex_0x38_56 = 3;
    owner.dword_0xA4_164x = &wizard;
    // The colour comes from the thing named by word_0x28_40, through that thing's wizard record.
    f.thing->word_0x28_40 = 9;
    f.SetDrawingFlags(c.flags);
    const std::vector<Call> calls = f.Upright();
    ASSERT_FALSE(calls.empty());
    // In the cases, depth 4000 turns mode 0 into 1 and mode column 3 into 7. Flags 0x0100 and
    // 0x0080 give 3 and 2, and 0x0080 together with 0x0200 or 0x0400 gives 4 or 5 and uses the
    // owner's colour.
    EXPECT_EQ(calls.back().params.Mode, c.mode) << std::hex << c.flags;
    if (c.colour != 0) {
      EXPECT_EQ(calls.back().params.Colour & 0xFF, c.colour) << std::hex << c.flags;
    }
    // The wizard is local to the loop body, so the pointer is cleared before it goes out of scope.
    owner.dword_0xA4_164x = nullptr;
  }
  // Restores the shared colour table so the following tests start from zeros.
  PlayerColourTable[2] = 0;
  PlayerColourTable[3 * 3 + 2] = 0;
}

// Tmaps that cannot be loaded, a tmap of height 0 and hidden things.
TEST(ThingPasses, LoadsAndHiddenThings) {
  {
    PassFixture f;
    f.scene.SetRecord(kRecord, kBrokenTmap, 0, 100);
    EXPECT_EQ(Anchors(f.Upright()), "");
  }
  {
    PassFixture f;  // a loaded tmap whose header says height 0: stamped, not sized or marked
    ASSERT_TRUE(f.scene.cache().EnsureLoaded(kTmap));
    uint8_t* header = f.scene.cache().Data(kTmap);
    // Header bytes 4 and 5 hold the height that this case sets to 0.
    header[4] = header[5] = 0;
    f.scene.turn = 9;
    EXPECT_EQ(Anchors(f.Upright()), "");
    EXPECT_EQ(Anchors(f.Reflected()), "");
    // The tmap is stamped with the turn even though nothing is drawn.
    EXPECT_EQ(f.scene.cache().Stamp(kTmap), 9u);
    EXPECT_EQ(header[0] & 0x08, 0);
  }
  {
    PassFixture f;  // a header naming more pixels than its block holds: not drawn
    ASSERT_TRUE(f.scene.cache().EnsureLoaded(kTmap));
    uint8_t* header = f.scene.cache().Data(kTmap);
    header[2] = 100;
    header[4] = 100;
    EXPECT_EQ(Anchors(f.Upright()), "");
    EXPECT_EQ(Anchors(f.Reflected()), "");
  }
  // Both low hidden bits stop the upright pass and the reflected pass.
  for (uint32_t hidden : {0x01u, 0x20u}) {
    PassFixture f;
    f.thing->struct_byte_0xc_12_15 |= hidden;
    EXPECT_EQ(Anchors(f.Upright()), "") << hidden;
    EXPECT_EQ(Anchors(f.Reflected()), "") << hidden;
  }
}

// Indexes from damaged game state.
TEST(ThingPasses, DamagedIndexes) {
  {
    PassFixture f;  // a record past the end record
    // A record index past kThingSpriteRecords makes both passes skip the thing.
    f.thing->word_0x5A_90 = kThingSpriteRecords + 1;
    EXPECT_EQ(Anchors(f.Upright()), "");
    EXPECT_EQ(Anchors(f.Reflected()), "");
  }
  for (int bad : {0, 1}) {
    PassFixture f;  // a carrier outside the table, a group outside the offsets: own depth
    f.SetDrawingFlags(0x2000);
    // Case 0 names carrier 1000, which is outside the table; case 1 names a valid carrier but
    // group 5, which has no offsets. Both fall back to depth 1000, so ProjHeight is 33.
    f.thing->word_0x32_50 = bad == 0 ? 1000 : 7;
    f.thing->byte_0x3B_59 = bad == 0 ? 0 : 5;
    EXPECT_EQ(f.Upright()[1].params.ProjHeight, 33) << bad;
  }
  PlayerColourTable[2] = 77;
  for (int bad : {0, 1}) {
    // Case 0 names colour thing 1000; case 1 names thing 9, whose slot 8 is out of range. Both
    // read entry 0, which holds 77.
    PassFixture f;  // a colour thing outside the table, a colour slot outside 0..7: entry 0
    WizardRecord wizard{};
    wizard.playerColorIndex_0x38_56 = 8;
    ThingAt(9).dword_0xA4_164x = &wizard;
    f.thing->word_0x28_40 = bad == 0 ? 1000 : 9;
    f.SetDrawingFlags(0x0200);
    EXPECT_EQ(f.Upright()[1].params.Colour & 0xFF, 77) << bad;
    ThingAt(9).dword_0xA4_164x = nullptr;
  }
  PlayerColourTable[2] = 0;
  {
    PassFixture f;  // a list running into itself ends after 999 things
    // Thing 5's next link points back at itself.
    f.thing->word_0x16_22 = 5;
    // Two calls per visit (shadow and upright) over 999 visits; the reflected pass makes one call
    // per visit.
    EXPECT_EQ(f.Upright().size(), 2u * 999);
    EXPECT_EQ(f.Reflected().size(), 999u);
  }
  {
    PassFixture f;  // an index past the table ends the walk
    // Index 1000 is outside the thing table, so the walk stops after thing 5.
    f.thing->word_0x16_22 = 1000;
    EXPECT_EQ(Anchors(f.Upright()), "SU");
  }
}

TEST(ThingPasses, ListOrder) {
  PassFixture f;
  // Placed after thing 5, 100 units to its right, at the same depth.
  Thing& second = f.scene.Place(6, kCentre + 100, kCentre - 1000, 0, kRecord);
  const std::vector<Call> calls = f.Upright();
  // Thing 6 is drawn first, and each thing's shadow comes straight before its upright image.
  ASSERT_EQ(Anchors(calls), "SUSU");
  EXPECT_EQ(calls[0].params.CurrentThing, &second);
  EXPECT_EQ(calls[1].params.CurrentThing, &second);
  EXPECT_EQ(calls[2].params.CurrentThing, f.thing);
}

TEST(ThingPasses, Reflections) {
  {
    PassFixture f;  // at z 0 the reflection meets the upright image's point
    const std::vector<Call> up = f.Upright();
    const std::vector<Call> down = f.Reflected();
    ASSERT_EQ(Anchors(down), "R");
    EXPECT_EQ(down[0].params.ScreenX, up[1].params.ScreenX);
    EXPECT_EQ(down[0].params.ScreenY, up[1].params.ScreenY);
    EXPECT_EQ(down[0].params.ProjHeight, 33);
  }
  {
    PassFixture f;  // z 300 is drawn as if at -300; lowering and the carrier are ignored
    // Eye at 300: (-300 - 300) x 320 / 1000 = -192, so the reflection is on row 292.
    f.thing->array_0x4C_76.z = 300;
    // With all these flags set the reflection still has mode 0 and depth 1000. A carrier at sector
    // 0 would otherwise move the depth to 610.
    f.SetDrawingFlags(0x8000 | 0x2000 | 0x0200);
    f.thing->word_0x32_50 = 7;
    ThingAt(7).word_0x1C_28 = 0;
    // Switching shadows on adds no shadow to the reflected pass.
    f.scene.pass.ShadowsOn = 1;
    const std::vector<Call> down = f.Reflected();
    ASSERT_EQ(Anchors(down), "R");
    EXPECT_EQ(down[0].params.ScreenY, 100 + 192);
    EXPECT_EQ(down[0].params.ProjHeight, 33);
    EXPECT_EQ(down[0].params.Mode, 0);
  }
  {
    PassFixture f;  // kind 21 takes the untilted path
    f.scene.SetRecord(kRecord, kTmap, 21, 100);
    const std::vector<Call> down = f.Reflected();
    ASSERT_EQ(Anchors(down), "R");
    // Kind 21 also takes path 1 in the upright pass, as KindsAndSectors shows.
    EXPECT_EQ(down[0].passFlag, 1);
  }
}

}  // namespace

namespace {

// A scripted scene of 200 frames drawn for real: things moving through the view as it rolls,
// a rider on its carrier, things that report their drawing, wizards with labels, the help
// looking and following. The digest covers what the passes leave in the game state and the
// cache: word_0x2A_42, group stamps, animation-due bits, help entries.
uint64_t ScriptedSceneDigest(const ThingPassDifferences& differences) {
  // The pass reads these font and screen globals, so they are saved here and put back before
  // returning.
  ThingScene scene;
  SpriteBook glyphs;
  for (int c = 0; c < 256; ++c) {
    // Glyphs 1 to 256, each a solid 8 by 10 block, so any label text can be drawn.
    glyphs.Solid(c + 1, 8, 10);
  }
  SpriteDescriptor* const savedFont = CurrentFont;
  const uint32_t savedKind = FontSetKind;
  const uint16_t savedMode = ScreenMode;
  CurrentFont = glyphs.data();
  FontSetKind = 0;
  ScreenMode = 8;
  HelpEntry entries[kHelpEntries] = {};
  uint8_t flagsA = 0;
  uint8_t flagsB = 0;
  // The hook swaps the game's help access for one backed by local entries while `help` is in
  // scope.
  ScopedHook<InGameHelpAccess()> help(UiServices.inGameHelp, [&] {
    return InGameHelpAccess{1, entries, &flagsA, &flagsB};
  });
  D41A0_0.LevelIndex_0xc = 0;
  // Player record 0 is tied to thing 30, which is placed at the view centre each frame.
  D41A0_0.array_0x2BDE[0].playerIndex_0x00a_2BE4_11240 = 30;
  std::strcpy(D41A0_0.array_0x2BDE[1].WizardName_0x39f_2BFA_12157, "Morwen");
  WizardRecord owner{};
  owner.playerColorIndex_0x38_56 = 1;
  // Records 1 to 4 use tmaps 10, 20, 30 and 40, with kinds 7, 14, 21 and 17 and height 200.
  for (uint16_t r = 1; r <= 4; ++r) {
    scene.SetRecord(r, static_cast<uint16_t>(10 * r), static_cast<uint8_t>(r == 4 ? 17 : r * 7),
                    200);
  }
  uint64_t digest = 1469598103934665603ull;
  // Each value is XORed in and then multiplied, so both the values and their order change the
  // digest.
  const auto mix = [&](uint64_t v) { digest = (digest ^ v) * 1099511628211ull; };
  for (int frame = 0; frame < 200; ++frame) {
    scene.turn = static_cast<uint8_t>(frame);
    scene.SetRoll(static_cast<uint16_t>(frame * 37));
    // Empties the cell's list before the six things are placed again for this frame.
    scene.grid[0].FirstThing = 0;
    for (uint16_t i = 1; i <= 6; ++i) {
      // Each frame, x stays within 600 of the centre and the depth falls between 400 and 3399, so
      // things move through the view.
      Thing& t = scene.Place(i, static_cast<uint16_t>(kCentre + (i * 300 + frame * 9) % 1200 - 600),
                             static_cast<uint16_t>(kCentre - 400 - (frame * 23 + i * 700) % 3000),
                             0, static_cast<uint16_t>(1 + i % 4));
      t.word_0x1C_28 = static_cast<uint16_t>(frame * 50 + i * 300);
      t.type_0x3F_63 = static_cast<uint8_t>(i <= 2 ? 3 : 5);
      t.subtype_0x40_64 = static_cast<uint8_t>(i == 1 ? 0 : 7);
      t.word_0x1A_26 = i;
      t.dword_0xA4_164x = &owner;
      t.dword_0x4 = 100;
      t.dword_0x8 = (frame * 7) % 120;
      // Even-numbered things get flag 0x4000, which KindsAndSectors shows changes the tmap for
      // some kinds.
      uint16_t flags = i % 2 == 0 ? 0x4000 : 0;
      if (i == 5) {
        flags |= 0x2000;  // rides thing 6
        t.word_0x32_50 = 6;
        // The group cycles 0 to 4 over the frames, which includes both groups that have carrier
        // offsets.
        t.byte_0x3B_59 = static_cast<uint8_t>(frame % 5);
      }
      t.struct_byte_0xc_12_15 = uint32_t{flags} << 16;
    }
    ThingAt(30).array_0x4C_76 = {kCentre, kCentre, 0};
    // On frames 25, 75, 125 and 175 every entry that holds a target is set to flag 0x02, and the
    // others are cleared.
    if (frame % 50 == 25) {  // the help starts following what it found
      for (HelpEntry& e : entries) {
        e.flags = e.target != nullptr ? 0x02 : 0;
      }
    }
    ThingPassTarget target = scene.Target();
    target.sprite.differences = differences;
    // Reflections are drawn before the upright pass, the order the digest was built with.
    DrawReflectedCellThings(target, 0);
    DrawCellThings(target, 0);
    for (uint16_t i = 1; i <= 6; ++i) {
      mix(ThingAt(i).word_0x2A_42);
    }
    for (const HelpEntry& e : entries) {
      const Thing* held = e.target;
      // Stores the held thing as its table index, or -1 when nothing is held, so no pointer values
      // enter the digest.
      mix(static_cast<uint64_t>(held != nullptr ? held - &ThingAt(0) : -1));
      mix(e.flags);
      mix(static_cast<uint16_t>(e.pointX) | (uint32_t{static_cast<uint16_t>(e.pointY)} << 16));
      mix(static_cast<uint32_t>(e.targetWord));
    }
  }
  // Tmaps 0 to 59 include every base used above and the offsets taken from them.
  for (uint16_t tmap = 0; tmap < 60; ++tmap) {
    mix(scene.cache().Stamp(tmap));
    const uint8_t* data = scene.cache().Data(tmap);
    // 0xFFFF can never be a byte value, so an unloaded tmap cannot match a loaded one.
    mix(data != nullptr ? data[0] : 0xFFFF);
  }
  CurrentFont = savedFont;
  FontSetKind = savedKind;
  ScreenMode = savedMode;
  return digest;
}

TEST(ThingEffects, EqualAcrossRunsAndRendererVariants) {
  // The run with differences {3, false} gives the reference digest. A repeat run and the {9, true}
  // variant must both match it.
  const uint64_t original = ScriptedSceneDigest({3, false});
  EXPECT_EQ(ScriptedSceneDigest({3, false}), original);  // a second run
  EXPECT_EQ(ScriptedSceneDigest({9, true}), original);   // the HD variant's bar and topics
}

}  // namespace
