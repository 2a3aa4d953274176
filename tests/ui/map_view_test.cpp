// The map windows: the terrain sampled at every heading from index-coded planes, its circle
// and its blend, the things' dots and sprites, the castle line, the markers and the arrow,
// the help's hover records and the player colour numbers, in guarded screens.
#include <algorithm>
#include <cstring>

#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/map_planes.h"
#include "engine/ui/ingame/help_entries.h"
#include "engine/ui/ingame/map_hud.h"
#include "engine/ui/ingame/map_view.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"
#include "engine/world/thing_table.h"
#include "tests/support/building_params_writer.h"
#include "tests/support/guarded_target.h"
#include "tests/support/level_fakes.h"
#include "tests/support/sprite_set_writer.h"
#include "tests/ui/hud_fixture.h"

namespace {

constexpr std::size_t kTiles = 81920;
constexpr std::size_t kProfile = kTiles + 768;
constexpr uint16_t kCentre = 32768;

Thing* Target(int category) { return HelpEntryTable[std::size_t(category)].target; }

class MapTest : public HudTest {
 protected:
  MapTest() {
    saved_ = std::make_unique<Planes>();
    std::memcpy(saved_->tile, MapTilePlane, sizeof MapTilePlane);
    std::memcpy(saved_->shade, MapShadePlane, sizeof MapShadePlane);
    std::memcpy(saved_->terrain, MapTerrainPlane, sizeof MapTerrainPlane);
    std::memset(MapShadePlane, 0, sizeof MapShadePlane);
    std::memset(MapTerrainPlane, 0, sizeof MapTerrainPlane);
    for (int p = 0; p < 256; ++p) {
      ColourLookupBlock[p] = static_cast<uint8_t>(p);           // shade row 0: identity
      ColourLookupBlock[kTiles + p] = static_cast<uint8_t>(p);  // tile t: colour t
      ColourLookupBlock[kProfile + p] = 255;                    // a full-width circle
      for (int f = 0; f < 256; ++f) {
        ColourLookupBlock[kBlendRowsOffset + f * 256 + p] = static_cast<uint8_t>(f + 2 * p);
      }
    }
  }
  ~MapTest() override {
    std::memcpy(MapTilePlane, saved_->tile, sizeof MapTilePlane);
    std::memcpy(MapShadePlane, saved_->shade, sizeof MapShadePlane);
    std::memcpy(MapTerrainPlane, saved_->terrain, sizeof MapTerrainPlane);
  }
  // Tiles coding the cell's column (or row) so each pixel names the cell it sampled.
  static void CodeTiles(bool rows) {
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        MapTilePlane[y * 256 + x] = static_cast<uint8_t>(rows ? y : x);
      }
    }
  }
  uint8_t At(int x, int y) const { return screen_.target.at(x, y); }

 private:
  struct Planes {
    uint8_t tile[kMapCells], shade[kMapCells], terrain[kMapCells];
  };
  std::unique_ptr<Planes> saved_;
};

TEST_F(MapTest, TerrainTurnsWithTheHeading) {
  struct Case {
    uint16_t heading;
    int (*cellX)(int c, int r);
    int (*cellY)(int c, int r);
  };
  // A 128 x 128 window at 256 units per pixel shows one cell per pixel round cell (128, 128).
  const Case cases[] = {
      {0, [](int c, int) { return 64 + c; }, [](int, int r) { return 64 + r; }},
      {512, [](int, int r) { return 192 - r; }, [](int c, int) { return 64 + c; }},
      {1024, [](int c, int) { return 192 - c; }, [](int, int r) { return 192 - r; }},
      {1536, [](int, int r) { return 64 + r; }, [](int c, int) { return 192 - c; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    for (bool rows : {false, true}) {
      CodeTiles(rows);
      DrawMapTerrain(0, 0, kCentre, kCentre, 128, 128, c.heading, 256, 1);
      for (auto [col, row] : {std::pair{0, 0}, {127, 0}, {0, 127}, {127, 127}, {40, 90}}) {
        const int expected = rows ? c.cellY(col, row) : c.cellX(col, row);
        EXPECT_EQ(At(col, row), expected & 0xFF) << col << "," << row << " rows " << rows;
      }
    }
  }
}

TEST_F(MapTest, TerrainIsASquareStretchedToTheWidthAndWraps) {
  CodeTiles(false);
  // 256 wide, 128 high at zoom 256: 128 cells across, two pixels each.
  DrawMapTerrain(0, 0, kCentre, kCentre, 256, 128, 0, 256, 1);
  EXPECT_EQ(At(0, 0), 64);
  EXPECT_EQ(At(1, 0), 64);
  EXPECT_EQ(At(2, 0), 65);
  EXPECT_EQ(At(255, 0), 191);
  // Centred on cell 0: the left half shows the map's far end.
  DrawMapTerrain(0, 0, 128, kCentre, 128, 128, 0, 256, 1);
  EXPECT_EQ(At(0, 5), 192);
  EXPECT_EQ(At(64, 5), 0);
  EXPECT_TRUE(screen_.target.GuardsIntact());
}

TEST_F(MapTest, ObliqueHeadingsSampleEveryPixelsOwnCellAcrossTheWrap) {
  // Tiles naming their cell as (3 x + 7 y) mod 256; the walk as the map's geometry gives it.
  for (int cell = 0; cell < kMapCells; ++cell) {
    MapTilePlane[cell] = static_cast<uint8_t>(3 * (cell & 0xFF) + 7 * (cell >> 8));
  }
  struct Case {
    uint16_t centreX, centreY, width, height, heading, zoom;
  };
  const Case cases[] = {
      {kCentre, kCentre, 100, 60, 300, 256},
      {100, 65000, 120, 90, 1800, 700},
      {0, 0, 300, 200, 777, 102},
      {65535, 300, 60, 100, 2047, 3000},
      {kCentre, 5, 400, 300, 1100, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.heading << " zoom " << c.zoom);
    screen_.target.Fill(3);
    DrawMapTerrain(0, 0, c.centreX, c.centreY, c.width, c.height, c.heading, c.zoom, 1);
    const int s = (c.zoom * SineTable[c.heading & 2047]) >> 16;
    const int co = (c.zoom * SineTable[(c.heading & 2047) + 512]) >> 16;
    const int a = c.height * co / c.width;
    const int b = c.height * s / c.width;
    const int x0 = c.centreX - (c.width * a - c.height * s) / 2;
    const int y0 = c.centreY - (c.height * co + c.width * b) / 2;
    for (int row = 0; row < c.height; ++row) {
      for (int column = 0; column < c.width; ++column) {
        const auto x = static_cast<uint16_t>(x0 - row * s + column * a);
        const auto y = static_cast<uint16_t>(y0 + row * co + column * b);
        ASSERT_EQ(At(column, row), uint8_t(3 * (x >> 8) + 7 * (y >> 8))) << column << "," << row;
      }
    }
  }
  EXPECT_TRUE(screen_.target.GuardsIntact());
}

TEST_F(MapTest, StereoCopiesOnlyTheBlendedCircleIntoTheSecondEye) {
  CodeTiles(false);
  GuardedTarget eye(640, 480, 9);
  uint8_t* const savedEye = SecondEyeBuffer;
  const std::size_t savedBytes = SecondEyeBufferBytes;
  SecondEyeBuffer = eye.pixels();
  SecondEyeBufferBytes = eye.size();
  screen_.target.Fill(3);
  DrawMapTerrainStereo(0, 0, kCentre, kCentre, 128, 128, 0, 256, 0);
  for (auto [x, y] : {std::pair{1, 64}, {64, 30}, {126, 63}, {0, 64}, {64, 0}}) {
    EXPECT_EQ(eye.at(x, y), At(x, y) == 3 ? 9 : At(x, y)) << x << "," << y;
  }
  // An opaque rectangle stays out of the second eye; a second eye of 10 rows gets those.
  eye.Fill(9);
  DrawMapTerrainStereo(0, 0, kCentre, kCentre, 128, 128, 0, 256, 1);
  EXPECT_EQ(eye.at(64, 64), 9);
  SecondEyeBufferBytes = 640 * 10;
  DrawMapTerrainStereo(0, 0, kCentre, kCentre, 128, 128, 0, 256, 0);
  EXPECT_NE(eye.at(64, 9), 9);
  EXPECT_EQ(eye.at(64, 10), 9);
  EXPECT_TRUE(eye.GuardsIntact());
  SecondEyeBuffer = savedEye;
  SecondEyeBufferBytes = savedBytes;
}

TEST_F(MapTest, CircleSpansBlendAndCaveWalls) {
  CodeTiles(false);
  for (int p = 0; p < 256; ++p) {
    ColourLookupBlock[kProfile + p] = static_cast<uint8_t>(255 - p);
  }
  screen_.target.Fill(3);
  DrawMapTerrain(0, 0, kCentre, kCentre, 128, 128, 0, 256, 0);
  // Rows 63 and 64 span the widest: 64 - 63 to 64 + 63 (exclusive); blended over 3.
  EXPECT_EQ(At(0, 64), 3);
  EXPECT_EQ(At(1, 64), uint8_t(65 + 6));
  EXPECT_EQ(At(126, 63), uint8_t(190 + 6));
  EXPECT_EQ(At(127, 63), 3);
  // The top row's profile entry is (63 x 266,305) >> 16 = 255: t = 0, an empty span.
  EXPECT_EQ(At(64, 0), 3);
  EXPECT_EQ(At(64, 127), 3);
  // On a cave level the circle is opaque and the walls black.
  D41A0_0.str_2FECE.MapType = 2;
  MapTerrainPlane[(64 + 64) * 256 + 64 + 10] = 0x08;
  DrawMapTerrain(0, 0, kCentre, kCentre, 128, 128, 0, 256, 0);
  EXPECT_EQ(At(11, 64), 75);
  EXPECT_EQ(At(10, 64), 0);
  EXPECT_TRUE(screen_.target.GuardsIntact());
}

TEST_F(MapTest, AnOddHeightsLastRowSpansNothing) {
  CodeTiles(false);
  // A wide window first leaves spans in the table...
  DrawMapTerrain(0, 0, kCentre, kCentre, 400, 400, 0, 256, 1);
  screen_.target.Fill(3);
  // ...which an odd height's last row must not reuse.
  DrawMapTerrain(0, 0, kCentre, kCentre, 128, 129, 0, 256, 0);
  for (int x = 0; x < 400; ++x) {
    ASSERT_EQ(At(x, 128), 3) << x;
  }
}

TEST_F(MapTest, DegenerateWindowsDrawNothing) {
  struct Case {
    uint16_t width, height, zoom;
  };
  for (const Case& c :
       {Case{0, 128, 256}, Case{128, 1, 256}, Case{128, 0, 256}, Case{128, 128, 0}}) {
    screen_.target.Fill(3);
    DrawMapTerrain(0, 0, kCentre, kCentre, c.width, c.height, 0, c.zoom, 1);
    DrawMapThings(0, 0, kCentre, kCentre, c.width, c.height, 0, c.zoom, 1);
    DrawMapMarkers(0, 0, kCentre, kCentre, c.width, c.height, 0, c.zoom, 1);
    EXPECT_EQ(BoxWhere(screen_.target, [](uint8_t p) { return p != 3; })[0], -1);
  }
}

TEST_F(MapTest, LowResolutionHalvesTheWindow) {
  InstalledScreen low(320, 200, 3);
  ScreenMode = 1;
  CodeTiles(false);
  DrawMapTerrain(0, 0, kCentre, kCentre, 256, 256, 0, 128, 1);
  // 128 pixels at 256 units: cells 64 to 191, one per pixel.
  EXPECT_EQ(low.target.at(0, 0), 64);
  EXPECT_EQ(low.target.at(127, 127), 191);
  EXPECT_EQ(low.target.at(128, 0), 3);
  EXPECT_TRUE(low.target.GuardsIntact());
}

// --- Things

class MapThingsTest : public MapTest {
 protected:
  MapThingsTest() {
    GameOptions.help = 1;
    Wizard().array_0x4C_76 = {kCentre, kCentre, 0};
    Wizard().word_0x1A_26 = kWizardThing;
    DrawMapTerrain(0, 0, kCentre, kCentre, 128, 128, 0, 256, 1);
    screen_.target.Fill(kBackground);
  }
  // Thing `index` at cell offset (dx, dy) from the centre: pixel (64 + dx, 64 + dy).
  static Thing& Place(int index, uint8_t cls, uint8_t model, int dx, int dy) {
    Thing& t = ThingAt(index);
    t.type_0x3F_63 = cls;
    t.subtype_0x40_64 = model;
    t.array_0x4C_76 = {static_cast<uint16_t>(kCentre + dx * 256),
                       static_cast<uint16_t>(kCentre + dy * 256), 0};
    t.word_0x1A_26 = static_cast<uint16_t>(index);
    t.dword_0xA4_164x = &UnownedPlayerRecord;
    return t;
  }
  void Draw(uint8_t scale = 1) { DrawMapThings(0, 0, kCentre, kCentre, 128, 128, 0, 256, scale); }
};

TEST_F(MapThingsTest, ThingsByClassModelStateAndFlags) {
  struct Case {
    const char* name;
    uint8_t cls, model, state;
    uint32_t flags;
    bool blink2;
    uint8_t colour;  // 0: nothing drawn
    int hover;
  };
  const uint8_t wild = 28;
  const uint8_t cross = 0;  // colour table entry 0 on a day level
  const Case cases[] = {
      {"tree", 2, 0, 0, 0, false, wild, 0},
      {"felled tree", 2, 0, 2, 0, false, 0, 0},
      {"scenery 7", 2, 7, 0, 0, false, wild, 0},
      {"model 3", 2, 3, 0, 0, false, 0, 0},
      {"model 1 off", 2, 1, 0, 0, false, 0, 27},
      {"model 1 on", 2, 1, 0, 0, true, 136 % 251, 27},
      {"model 2", 2, 2, 0, 0, false, wild, 22},
      {"free creature", 5, 4, 0, 0, false, cross, 19},
      {"creature of kind 13", 5, 13, 0, 0, false, 15, 0},
      {"creature dying", 5, 4, 180, 0, false, 0, 0},
      {"creature hidden", 5, 4, 0, 0x01, false, 0, 0},
      {"missile", 9, 0, 0, 0, false, 3855 % 251, 0},
      {"effect 18", 10, 18, 0, 0, false, 0, 0},
      {"unowned orb", 10, 39, 0, 0, false, 232, 18},
      {"pickup", 12, 0, 0, 0, false, 3840 % 251, 20},
      {"hidden pickup", 15, 0, 0, 0x01, false, 0, 0},
      {"trigger 5", 14, 5, 0, 0, true, 3840 % 251, 0},
      {"trigger 5 off", 14, 5, 0, 0, false, 4095 % 251, 0},
      {"class 16", 16, 0, 0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_.target.Fill(kBackground);
    HelpEntryTable = {};
    SetBlink(2, c.blink2);
    Thing& t = Place(10, c.cls, c.model, 5, 7);
    t.byte_0x45_69 = c.state;
    t.struct_byte_0xc_12_15 = c.flags;
    Draw();
    EXPECT_EQ(At(69, 71), c.colour);
    if (c.hover != 0) {
      EXPECT_EQ(Target(c.hover), &t);
    }
    t = Thing{};
  }
}

// A castle or a balloon shows the colour of its owner, the wizard in its owner index: the
// building's own record pointer is the record of no player, as every new thing's is. (The
// marks were once drawn in the colour of that record, slot 0's, whoever owned the building.)
TEST_F(MapThingsTest, CastlesAndBalloonsAreSpritesOfTheirOwnersColour) {
  for (int i = 58; i <= 73; ++i) {
    hud_.Solid(i, 4, 3);
  }
  constexpr uint8_t kMultiplayer = 0x10;
  constexpr int kBuilding = 10;
  // The wizards of slots 1 to 3, each with its player's record; slot 0's is the local one.
  for (int slot = 1; slot <= 3; ++slot) {
    Thing& wizard = ThingAt(kWizardThing + slot);
    wizard.type_0x3F_63 = 3;
    wizard.word_0x1A_26 = static_cast<uint16_t>(kWizardThing + slot);
    wizard.dword_0xA4_164x = &D41A0_0.array_0x2BDE[slot].dword_0x3E6_2BE4_12228;
  }
  for (int slot = 0; slot <= 3; ++slot) {
    D41A0_0.array_0x2BDE[slot].dword_0x3E6_2BE4_12228.playerColorIndex_0x38_56 =
        static_cast<uint16_t>(slot);
  }
  struct Case {
    const char* name;
    uint8_t model;
    int ownerSlot;
    int chosen;  // the colour chosen in the lobby; -1 outside a multiplayer game
    int sprite;
    int left;  // where the sprite's corner lands, its top on row 68
    int hover;
  };
  const Case cases[] = {
      {"own castle", 2, 0, -1, 58, 69, 24},  // below 60: bottom-left on the point
      {"castle of slot 1", 2, 1, -1, 59, 69, 25},
      {"castle of slot 2", 2, 2, -1, 62, 67, 25},  // from 60: bottom centre
      {"castle of slot 3", 2, 3, -1, 61, 67, 25},
      {"castle of slot 1, chosen 5", 2, 1, 5, 65, 67, 25},
      {"castle of slot 2, chosen 1", 2, 2, 1, 62, 67, 25},
      {"castle of slot 3, chosen 0", 2, 3, 0, 58, 69, 25},
      {"own balloon", 3, 0, -1, 66, 67, 23},
      {"own balloon, chosen 2", 3, 0, 2, 67, 67, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_.target.Fill(kBackground);
    GameModeFlags[0] = c.chosen < 0 ? 0 : kMultiplayer;
    D41A0_0.array_0x2BDE[c.ownerSlot].dword_0x3E6_2BE4_12228.byte_0x1C0_448 =
        static_cast<uint8_t>(std::max(c.chosen, 0));
    Thing& t = Place(kBuilding, 3, c.model, 5, 7);
    t.word_0x1A_26 = static_cast<uint16_t>(kWizardThing + c.ownerSlot);
    Draw();
    EXPECT_EQ(At(c.left, 68), SpriteSetWriter::IndexColour(c.sprite));
    EXPECT_EQ(Target(c.hover), &t);
    t = Thing{};
  }
  // Another's balloon only under the map spell.
  screen_.target.Fill(kBackground);
  Place(kBuilding, 3, 3, 5, 7).word_0x1A_26 = kWizardThing + 1;
  Draw();
  EXPECT_EQ(BoxWhere(screen_.target, [](uint8_t p) { return p != kBackground; })[0], -1);
}

TEST_F(MapThingsTest, DotsAreScaleSquaresAndStayOnTheScreen) {
  InstalledScreen full(640, 480, kBackground);
  DrawMapTerrain(0, 0, kCentre, kCentre, 256, 480, 0, 128, 1);
  Place(10, 12, 0, 0, 119);  // the last row
  Place(11, 12, 0, 63, 0);   // the last column
  for (uint8_t s : {1, 2, 3}) {
    full.target.Fill(kBackground);
    DrawMapThings(0, 0, kCentre, kCentre, 256, 480, 0, 128, s);
    EXPECT_TRUE(full.target.GuardsIntact()) << int(s);
  }
}

TEST_F(MapThingsTest, TheCastleLineCrawlsTowardsTheCastle) {
  // Wizard and castle on row 84, clear of the centre cross.
  Wizard().array_0x4C_76 = {kCentre - 30 * 256, kCentre + 20 * 256, 0};
  LocalWizard().CastleEntityIndex_0x3A_58 = 20;
  Place(20, 1, 0, -10, 20);  // class 1 is not drawn itself
  const uint8_t line = uint8_t(4095 % 251 + 2 * kBackground);
  for (uint32_t turn = 0; turn < 4; ++turn) {
    SCOPED_TRACE(turn);
    screen_.target.Fill(kBackground);
    Local().Turn_2BE0_11248 = turn;
    Draw();
    for (int k = 1; k <= 24; ++k) {
      const bool dot = k <= 20 && k >= 4 + int(turn) && (k - 4 - int(turn)) % 4 == 0;
      EXPECT_EQ(At(34 + k, 84) == line, dot) << k;
    }
  }
  // A castle under the wizard: no dots and no division.
  Place(20, 1, 0, -30, 20);
  screen_.target.Fill(kBackground);
  Draw();
  EXPECT_NE(At(34, 84), line);
}

TEST_F(MapThingsTest, HoverKeepsTheNearestAndHonoursLocksAndBlocks) {
  Place(10, 12, 0, 8, 0);
  Place(11, 12, 0, 4, 0);
  Place(12, 12, 0, -4, 0);  // a tie with 11: the first stays
  Draw();
  EXPECT_EQ(Target(20), &ThingAt(11));
  EXPECT_EQ(int32_t{HelpEntryTable[20].targetWord}, 1024);
  // Locked to thing 12: its position is stored; blocked: nothing changes; help off: nothing.
  HelpEntryTable[20] = {};
  HelpEntryTable[20].flags = 0x02;
  HelpEntryTable[20].target = &ThingAt(12);
  Draw();
  EXPECT_EQ(int{HelpEntryTable[20].pointX}, 60);
  EXPECT_EQ(int{HelpEntryTable[20].pointY}, 64);
  EXPECT_TRUE(HelpState.HelpFlagsB & kHelpPositionStored);
  HelpEntryTable[20] = {};
  HelpEntryTable[20].flags = 0x08;
  Draw();
  EXPECT_EQ(Target(20), nullptr);
  GameOptions.help = 0;
  HelpEntryTable[20] = {};
  Draw();
  EXPECT_EQ(Target(20), nullptr);
}

TEST(PlayerColourIndexTest, BySlotOrByChosenColour) {
  const uint8_t saved = GameModeFlags[0];
  const uint8_t bySlot[9] = {0, 1, 4, 3, 2, 5, 7, 6, 0};
  const uint8_t byChoice[9] = {0, 4, 1, 2, 5, 7, 3, 6, 0};
  WizardRecord& third = D41A0_0.array_0x2BDE[3].dword_0x3E6_2BE4_12228;
  const uint8_t savedChoice = third.byte_0x1C0_448;
  for (int slot = 0; slot <= 8; ++slot) {
    GameModeFlags[0] = 0;
    EXPECT_EQ(PlayerColourIndex(uint8_t(slot)), bySlot[slot]) << slot;
  }
  GameModeFlags[0] = 0x10;
  for (int chosen : {0, 1, 2, 3, 4, 5, 6, 7, 200}) {
    third.byte_0x1C0_448 = uint8_t(chosen);
    EXPECT_EQ(PlayerColourIndex(3), chosen <= 7 ? byChoice[chosen] : 0) << chosen;
  }
  EXPECT_EQ(PlayerColourIndex(9), 0);
  third.byte_0x1C0_448 = savedChoice;
  GameModeFlags[0] = saved;
}

// --- Markers

class MapMarkersTest : public MapThingsTest {
 protected:
  void Objective(uint8_t kind, uint8_t bits, Thing* thing) {
    D41A0_0.struct_0x3654C[0].str_3654C_byte0 = kind;
    D41A0_0.struct_0x3654C[0].str_3654D_byte1 = bits;
    D41A0_0.struct_0x3654C[0].str_36552_un.thing = thing;
  }
  void DrawMarkers(uint8_t scale = 1) {
    DrawMapMarkers(0, 0, kCentre, kCentre, 128, 128, 0, 256, scale);
  }
  static constexpr uint8_t kMark = 3840 % 251;
  // Marker-coloured pixels of columns [x0, x1) and rows [y0, y1).
  int Marks(int x0, int x1, int y0, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        n += At(x, y) == kMark;
      }
    }
    return n;
  }
};

TEST_F(MapMarkersTest, SquareMarkersKeepClearOfTheEdges) {
  struct Case {
    int dx, dy;
    bool drawn;
  };
  // The window's rows are 0-127, every row spans 0-127.
  const Case cases[] = {
      {0, 0, true},   {0, -62, false}, {0, -61, true}, {0, 60, true},  {0, 61, false},
      {-61, 0, true}, {-62, 0, false}, {60, 0, true},  {61, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    screen_.target.Fill(kBackground);
    HelpEntryTable = {};
    Thing& t = Place(10, 6, 0, c.dx, c.dy);
    Objective(1, 0x01, &t);
    TurnTick = 4;
    DrawMarkers();
    EXPECT_EQ(At(64 + c.dx - 1, 64 + c.dy - 1) == kMark, c.drawn);
    EXPECT_EQ(HelpEntryTable[82].target == &t, c.drawn);
    // Drawn one turn in four; the hover stays every turn.
    screen_.target.Fill(kBackground);
    TurnTick = 5;
    DrawMarkers();
    EXPECT_NE(At(64 + c.dx - 1, 64 + c.dy - 1), kMark);
  }
}

TEST_F(MapMarkersTest, ObjectiveKindsChooseWhatIsMarked) {
  Thing& t = Place(10, 6, 0, 10, 10);
  TurnTick = 0;
  struct Case {
    const char* name;
    uint8_t kind, bits;
    Thing* thing;
    bool multiplayer, done;
    uint8_t step;
    bool marked;
  };
  Thing* junk = reinterpret_cast<Thing*>(reinterpret_cast<uintptr_t>(&ThingAt(10)) + 3);
  const Case cases[] = {
      {"kind 1 bound", 1, 1, &t, false, false, 0, true},
      {"kind 1 unbound", 1, 0, &t, false, false, 0, false},
      {"kind 6 bound", 6, 1, &t, false, false, 0, true},
      {"kind 4", 4, 1, &t, false, false, 0, false},
      {"done", 1, 1, &t, false, true, 0, false},
      {"multiplayer", 1, 1, &t, true, false, 0, false},
      {"step 8", 1, 1, &t, false, false, 8, false},
      {"pointer into a thing", 1, 1, junk, false, false, 0, false},
      {"null pointer", 1, 1, nullptr, false, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_.target.Fill(kBackground);
    Objective(c.kind, c.bits, c.thing);
    GameModeFlags[0] = c.multiplayer ? 0x10 : 0;
    auto& status = D41A0_0.struct_0x3659C[0].substr_3659C;
    status.IsLevelEnd_0 = c.done;
    status.ObjectiveText_1 = c.step;
    DrawMarkers();
    EXPECT_EQ(At(73, 73) == kMark, c.marked);
  }
  GameModeFlags[0] = 0;
}

TEST_F(MapMarkersTest, APlaceIsMarkedInItsOwnColour) {
  D41A0_0.struct_0x3654C[0].str_3654C_byte0 = 5;
  D41A0_0.struct_0x3654C[0].str_3654E_axis = {kCentre - 5 * 256, kCentre};
  TurnTick = 0;
  DrawMarkers();
  EXPECT_EQ(At(58, 63), 4080 % 251);
  EXPECT_TRUE(HelpEntryTable[81].flags & 0x40);
}

TEST_F(MapMarkersTest, TheArrowShowsOnlyInItsPhase) {
  Thing& t = Place(10, 6, 0, 40, 0);
  Objective(1, 1, &t);
  struct Case {
    uint8_t tick;
    bool blink6;
    bool arrow;
  };
  for (const Case& c : {Case{0x40, true, true}, Case{0x41, true, true}, Case{0x40, false, false},
                        Case{0x80, true, false}}) {
    screen_.target.Fill(kBackground);
    TurnTick = c.tick;
    SetBlink(6, c.blink6);
    DrawMarkers();
    // The arrow lies between the wizard and the marker.
    int marked = 0;
    for (int x = 66; x < 100; ++x) {
      for (int y = 50; y < 78; ++y) {
        marked += At(x, y) == kMark;
      }
    }
    EXPECT_EQ(marked > 0, c.arrow) << int(c.tick);
  }
  // At 0, 600 and 20,000 units the arrow stays on the screen.
  for (int dx : {0, 2, 78}) {
    Place(10, 6, 0, dx, 0);
    TurnTick = 0x40;
    SetBlink(6, true);
    DrawMarkers(2);
    EXPECT_TRUE(screen_.target.GuardsIntact());
  }
}

TEST_F(MapMarkersTest, AGroupsArrowPointsAtItsNearestMember) {
  const auto saved = CreatureKindLists[7];
  Thing& far = Place(10, 5, 7, 30, 0);
  Thing& near = Place(11, 5, 7, -10, 0);
  far.next_0 = &near;
  near.next_0 = &ThingAt(0);
  CreatureKindLists[7] = &far;
  D41A0_0.struct_0x3654C[0].str_3654C_byte0 = 7;
  D41A0_0.struct_0x3654C[0].str_36552_un.dword = 7;
  TurnTick = 0x40;
  SetBlink(6, true);
  DrawMarkers();
  EXPECT_EQ(At(63 + 30, 63), kMark);
  EXPECT_EQ(At(63 - 10, 63), kMark);
  int left = 0;
  for (int y = 50; y < 78; ++y) {
    for (int x = 40; x < 64; ++x) {
      left += x < 52 && At(x, y) == kMark;
    }
  }
  EXPECT_GT(left, 0);
  CreatureKindLists[7] = saved;
}

// Thing lists the update would build: `things` in order, ending at thing 0.
class ScopedTurnList {
 public:
  ScopedTurnList(int list, std::initializer_list<Thing*> things)
      : list_(list), saved_(TurnThingLists[list]) {
    Thing* next = &ThingAt(0);
    for (auto it = std::rbegin(things); it != std::rend(things); ++it) {
      (*it)->next_0 = next;
      next = *it;
    }
    TurnThingLists[list] = next;
  }
  ~ScopedTurnList() { TurnThingLists[list_] = saved_; }
  ScopedTurnList(const ScopedTurnList&) = delete;
  ScopedTurnList& operator=(const ScopedTurnList&) = delete;

 private:
  int list_;
  Thing* saved_;
};

TEST_F(MapMarkersTest, ABuildingObjectiveMarksTheBuildingsOfItsUpgradeChain) {
  // Shapes 10 -> 11 -> 12 make the chain from 10; 13 lies off it.
  SpriteSetWriter shapes;
  for (int shape = 0; shape < 14; ++shape) {
    shapes.AddCoded(1, 1, {0, 0});
  }
  ScopedFootprintShapes installed(shapes);
  ScopedBuildingParams params(
      BuildingParamsWriter().Design(10, 1, 0, 11).Design(11, 1, 0, 12).Design(12, 1, 0, 0).Bytes());
  Thing& far = Place(10, 10, 45, 30, 0);
  far.byte_0x46_70 = 12;
  Thing& off = Place(11, 10, 45, 0, 20);
  off.byte_0x46_70 = 13;
  Thing& near = Place(12, 10, 45, -10, 0);
  near.byte_0x46_70 = 10;
  Thing& creature = Place(13, 5, 10, 0, -20);  // a creature of the number's kind: not marked
  ScopedTurnList buildings(kTurnListBuildings, {&far, &off, &near});
  const auto savedKind = CreatureKindLists[10];
  creature.next_0 = &ThingAt(0);
  CreatureKindLists[10] = &creature;
  D41A0_0.struct_0x3654C[0].str_3654C_byte0 = 9;
  D41A0_0.struct_0x3654C[0].str_36552_un.dword = 10;
  TurnTick = 0x40;
  SetBlink(6, true);
  DrawMarkers();
  EXPECT_EQ(At(63 + 30, 63), kMark);
  EXPECT_EQ(At(63 - 10, 63), kMark);
  EXPECT_NE(At(63, 63 + 20), kMark) << "off the chain";
  EXPECT_NE(At(63, 63 - 20), kMark) << "a creature";
  EXPECT_EQ(Target(82), &near);
  EXPECT_GT(Marks(40, 52, 50, 78), 0) << "the arrow points at the nearest";
  CreatureKindLists[10] = savedKind;
}

TEST_F(MapMarkersTest, AMultiplayerArrowPointsAtTheFirstMarkerOfTheList) {
  // The marker list's order, not the table's, decides; the objectives done, model 12 leads.
  Thing& east = Place(20, 11, 31, 30, 0);
  Thing& west = Place(21, 11, 31, -30, 0);
  Thing& south = Place(22, 11, 12, 0, 30);
  Thing& other = Place(23, 10, 42, 0, -30);
  ScopedTurnList markers(kTurnListMarkers, {&other, &west, &east, &south});
  GameModeFlags[0] = 0x10;
  auto& status = D41A0_0.struct_0x3659C[0].substr_3659C;
  for (const uint8_t done : {0, 1}) {
    SCOPED_TRACE(+done);
    screen_.target.Fill(kBackground);
    status.IsLevelEnd_0 = done;
    TurnTick = 0x40;
    SetBlink(6, true);
    DrawMarkers();
    // West of the wizard for the first model 31, south of it for model 12.
    const int all = Marks(0, 128, 0, 128);
    EXPECT_GT(all, 0);
    EXPECT_EQ(done ? Marks(0, 128, 65, 128) : Marks(0, 64, 0, 128), all);
  }
  status.IsLevelEnd_0 = 0;
  GameModeFlags[0] = 0;
}

// Stereo mode 1 with a second eye as large as the screen, put back at the end of the scope.
class ScopedSecondEye {
 public:
  ScopedSecondEye()
      : eye(640, 480, 0),
        mode_(StereoMode()),
        buffer_(SecondEyeBuffer),
        bytes_(SecondEyeBufferBytes) {
    StereoMode() = 1;
    SecondEyeBuffer = eye.pixels();
    SecondEyeBufferBytes = eye.size();
  }
  ~ScopedSecondEye() {
    StereoMode() = mode_;
    SecondEyeBuffer = buffer_;
    SecondEyeBufferBytes = bytes_;
  }
  ScopedSecondEye(const ScopedSecondEye&) = delete;
  ScopedSecondEye& operator=(const ScopedSecondEye&) = delete;

  GuardedTarget eye;

 private:
  uint8_t mode_;
  uint8_t* buffer_;
  std::size_t bytes_;
};

TEST_F(MapMarkersTest, StereoDrawsThingsInBothEyesAndRegistersEachHoverOnce) {
  Place(10, 12, 0, 10, 10);  // a dot with a hover category
  Place(11, 2, 1, -10, 5);   // a hover category whether drawn or not
  SetBlink(2, true);
  const int32_t before = MapHoverRegistrations;
  Draw();
  const int32_t mono = MapHoverRegistrations - before;
  ASSERT_GT(mono, 0);
  ScopedSecondEye second;
  screen_.target.Fill(kBackground);
  DrawMapThingsStereo(0, 0, kCentre, kCentre, 128, 128, 0, 256);
  EXPECT_EQ(MapHoverRegistrations - before - mono, mono);
  EXPECT_EQ(At(74, 74), kMark);
  EXPECT_EQ(second.eye.at(74, 74), kMark);
  EXPECT_TRUE(second.eye.GuardsIntact());
}

TEST_F(MapMarkersTest, AStereoMarkerPutsASmallRingIntoTheSecondEye) {
  Thing& t = Place(10, 6, 0, 10, 10);
  Objective(1, 1, &t);
  TurnTick = 0;
  ScopedSecondEye second;
  DrawMarkers(2);
  EXPECT_EQ(RunAt(72, 72, kMark), 6) << "the first eye's frame at scale 2";
  for (int y = 73; y <= 75; ++y) {
    for (int x = 73; x <= 75; ++x) {
      EXPECT_EQ(second.eye.at(x, y) == kMark, x != 74 || y != 74) << x << "," << y;
    }
  }
  EXPECT_EQ(second.eye.at(72, 72), 0);
  // Off the marker's turns neither eye gets it; out of stereo the second eye stays as it was.
  second.eye.Fill(0);
  TurnTick = 1;
  DrawMarkers(2);
  StereoMode() = 0;
  TurnTick = 0;
  DrawMarkers(2);
  EXPECT_EQ(second.eye.at(73, 73), 0);
  EXPECT_TRUE(second.eye.GuardsIntact());
}

}  // namespace
