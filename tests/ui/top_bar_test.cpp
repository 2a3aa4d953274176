// The top bar's boxes and bars, the spell icons, the message lines and the objective box's
// text, drawn into a guarded screen with index-coded HUD sprites.
#include <cstring>
#include <map>

#include "engine/shell/core/command_line_options.h"
#include "engine/shell/data/level_loader.h"
#include "engine/ui/ingame/map_hud.h"
#include "engine/ui/ingame/pause_menu.h"
#include "tests/support/loaded_texts.h"
#include "tests/ui/hud_fixture.h"
#include "tests/ui/text_fixture.h"

namespace {

// Pixel value that the life bars are drawn in; RunAt counts runs of this colour to measure bar
// lengths.
constexpr uint8_t kLife = 123;
// Thing index that GiveCastle links to the local wizard as its castle.
constexpr uint16_t kCastle = 2;
constexpr uint16_t kSpell = 3;

// Fixture that sizes the HUD sprites the top bar and spell icons use, so each sprite lands as a
// solid box in its own index colour and positions can be read back from the screen or the draw
// log.
class TopBarTest : public HudTest {
 protected:
  TopBarTest() {
    // Sprite 40 is the 20 x 8 piece drawn at (2 s, 2 s). Sprites 41, 54 and 55 are the 80 x 40 box
    // frames: plain, empty and flashing.
    hud_.Solid(40, 20, 8);
    for (int i : {41, 54, 55}) {
      hud_.Solid(i, 80, 40);
    }
    // Sprites 42 to 53 are the small box pictures, so a box's picture is known by the colour at
    // its top-left corner.
    for (int i = 42; i <= 53; ++i) {
      hud_.Solid(i, 2, 2);
    }
    // Sprites 1 and 2 are the 60 x 44 spell-icon backgrounds. Sprites 123 + k are the 26 per-kind
    // pictures: kind 4 shows as IndexColour(127).
    hud_.Solid(1, 60, 44);
    hud_.Solid(2, 60, 44);
    for (int k = 0; k < 26; ++k) {
      hud_.Solid(123 + k, 2, 2);
    }
    // Sets the wizard's whole (0x4) and life (0x8) to 100, so its life bar is the full 64 columns
    // unless a test changes them.
    Wizard().dword_0x4 = 100;
    Wizard().dword_0x8 = 100;
  }
  // Castle thing 2 of `level` with half its life.
  static Thing& GiveCastle(uint32_t level) {
    // The castle counts only while this index points at a thing with a non-zero level; test 156
    // shows index 0 and 5000 giving empty boxes.
    LocalWizard().CastleEntityIndex_0x3A_58 = kCastle;
    Thing& castle = ThingAt(kCastle);
    // Level goes into 0x10. Whole 100 and life 50 give the half-length castle bar that test 131
    // expects.
    castle.dword_0x10_16 = level;
    castle.dword_0x4 = 100;
    castle.dword_0x8 = 50;
    return castle;
  }
  // Left edges of the three top-bar boxes, 80 apart to match the 80-wide frame sprite 41, scaled
  // by s.
  static int X1(int s) { return 22 * s; }
  static int X2(int s) { return 102 * s; }
  static int X3(int s) { return 182 * s; }
  // Colour values the mana bars, target mark and spell-stock squares are drawn in. Bright is the
  // main colour and Middle the secondary or blinking one.
  static uint8_t Bright() { return 200; }
  static uint8_t Middle() { return 201; }
};

TEST_F(TopBarTest, BoxesStandInARowAtEveryScale) {
  // Each scale refills the screen and clears the log, so nothing left from s = 1 can satisfy the s
  // = 2 checks.
  for (uint8_t s : {1, 2}) {
    SCOPED_TRACE(int(s));
    screen_.target.Fill(kBackground);
    drawn_.clear();
    GiveCastle(3);
    DrawTopBar(Wizard(), s);
    // Logged entries are {what, x, y, extra, scale}; every position scales with s.
    EXPECT_TRUE(Logged({"hud 40", 2 * s, 2 * s, 0, s}));
    EXPECT_TRUE(Logged({"hud 41", X1(s), 2 * s, 0, s}));
    EXPECT_TRUE(Logged({"hud 41", X2(s), 2 * s, 0, s}));
    EXPECT_TRUE(Logged({"hud 41", X3(s), 2 * s, 0, s}));
    // Castle level 3: sprite 46; one balloon: sprite 51; the wizard 43; frames 42.
    EXPECT_EQ(screen_.target.at(X1(s) + 2 * s, 2 * s), SpriteSetWriter::IndexColour(46));
    EXPECT_EQ(screen_.target.at(X1(s) + 38 * s, 2 * s), SpriteSetWriter::IndexColour(42));
    EXPECT_EQ(screen_.target.at(X2(s) + 2 * s, 2 * s), SpriteSetWriter::IndexColour(51));
    EXPECT_EQ(screen_.target.at(X3(s) + 2 * s, 2 * s), SpriteSetWriter::IndexColour(43));
    // Castle life 50 / 100: 32 s long, 10 s high, at 10 s; wizard's full: 64 s.
    EXPECT_EQ(RunAt(X1(s) + 58 * s, 10 * s, kLife), 32 * s);
    EXPECT_EQ(RunAt(X1(s) + 58 * s, 20 * s - 1, kLife), 32 * s);
    EXPECT_EQ(RunAt(X1(s) + 58 * s, 20 * s, kLife), 0);
    EXPECT_EQ(RunAt(X3(s) + 58 * s, 10 * s, kLife), 64 * s);
    EXPECT_TRUE(screen_.target.GuardsIntact());
  }
}

TEST_F(TopBarTest, WithoutACastleTheCastleAndBalloonBoxesAreEmpty) {
  // Index 0 and an index far past the thing table both count as no castle. The wizard's own box
  // stays the plain frame 41.
  for (uint16_t index : {uint16_t{0}, uint16_t{5000}}) {
    drawn_.clear();
    LocalWizard().CastleEntityIndex_0x3A_58 = index;
    DrawTopBar(Wizard(), 1);
    EXPECT_TRUE(Logged({"hud 54", X1(1), 2, 0, 1})) << index;
    EXPECT_TRUE(Logged({"hud 54", X2(1), 2, 0, 1})) << index;
    EXPECT_TRUE(Logged({"hud 41", X3(1), 2, 0, 1})) << index;
  }
  // A castle of level 0 counts as none for its own box only.
  drawn_.clear();
  GiveCastle(0);
  DrawTopBar(Wizard(), 1);
  EXPECT_TRUE(Logged({"hud 54", X1(1), 2, 0, 1}));
  EXPECT_TRUE(Logged({"hud 41", X2(1), 2, 0, 1}));
  // The balloon box still gets its normal frame and picture 50 when the castle has level 0.
  EXPECT_EQ(screen_.target.at(X2(1) + 2, 2), SpriteSetWriter::IndexColour(50));
}

TEST_F(TopBarTest, BarsAreSixtyFourthsOfTheirWholeAndShortOnesAreLeftOut) {
  struct Case {
    int32_t life, max;
    uint8_t s;
    int length;
  };
  // Length is life x 64 / whole, times s, capped at 64 s. For 1/64 the result is 1 column at s =
  // 1, which is dropped, and 2 at s = 2, which is kept, so bars under 2 pixels are left out.
  // Negative life and zero or negative whole give 0 rather than dividing or wrapping.
  const Case cases[] = {
      {0, 100, 1, 0},    {1, 64, 1, 0},      {1, 64, 2, 2},   {2, 64, 1, 2}, {63, 64, 1, 63},
      {200, 100, 1, 64}, {200, 100, 2, 128}, {-5, 100, 1, 0}, {50, 0, 1, 0}, {50, -10, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.life << "/" << c.max << " scale " << int(c.s));
    screen_.target.Fill(kBackground);
    Wizard().dword_0x8 = c.life;
    Wizard().dword_0x4 = c.max;
    DrawTopBar(Wizard(), c.s);
    EXPECT_EQ(RunAt(X3(c.s) + 58 * c.s, 10 * c.s, kLife), c.length);
  }
}

// The mana row sits at y = 28. The castle's 0x8C value (D) and the sum of castle 0x90 and wizard
// 0x13C (E) are each scaled into 64 columns of the fixture's tally. E gives the bright bar and D
// the middle one.
TEST_F(TopBarTest, CastleManaShowsTallyAndHoldingsInThePlayersColours) {
  Thing& castle = GiveCastle(1);
  castle.dword_0x8C_140 = 250;  // D: 16 of 64
  castle.dword_0x90_144 = 400;
  LocalWizard().dword_0x13C_316 = 100;  // E = 500: 32 of 64
  const int barX = X1(1) + 58;
  DrawTopBar(Wizard(), 1);
  EXPECT_EQ(RunAt(barX, 28, Bright()), 32);
  // D equal to E: one bar, middle while the second flag is on.
  castle.dword_0x8C_140 = 500;
  // With D equal to E the two bars overlap. Blink flag 2 alone decides which colour shows.
  for (bool on : {false, true}) {
    SetBlink(2, on);
    screen_.target.Fill(kBackground);
    DrawTopBar(Wizard(), 1);
    EXPECT_EQ(RunAt(barX, 28, on ? Middle() : Bright()), 32) << on;
  }
  // D above E: the middle bar shows beyond the bright one.
  castle.dword_0x8C_140 = 750;
  SetBlink(2, false);
  screen_.target.Fill(kBackground);
  DrawTopBar(Wizard(), 1);
  EXPECT_EQ(RunAt(barX, 28, Bright()), 32);
  // The middle bar starts where the bright one ends: D gives 48 columns and E gives 32, which
  // leaves 16 visible.
  EXPECT_EQ(RunAt(barX + 32, 28, Middle()), 16);
  // No tally yet: no mana bars at all.
  SetManaTotal(0);
  screen_.target.Fill(kBackground);
  DrawTopBar(Wizard(), 1);
  EXPECT_GE(RunAt(barX, 28, kBackground), 64);
}

TEST_F(TopBarTest, TheTargetMarkIsPinnedToTheBar) {
  GiveCastle(1);
  const int barX = X1(1) + 58;
  struct Case {
    uint16_t v;
    bool multiplayer;
    int markX;  // -1: no mark
  };
  // Mark x = barX + v x 64 / 100, capped at the bar's end: 50 gives +32, and 100 and 255 both give
  // +64. v = 0 draws no mark, and neither does multiplayer (GameModeFlags[0] bit 0x10) for any v.
  const Case cases[] = {
      {0, false, -1},          {50, false, barX + 32}, {100, false, barX + 64},
      {255, false, barX + 64}, {50, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    screen_.target.Fill(kBackground);
    D41A0_0.str_2FECE.word_0x2FED5 = c.v;
    GameModeFlags[0] = c.multiplayer ? 0x10 : 0;
    DrawTopBar(Wizard(), 1);
    // Only the mark is drawn in Bright here, so the bounding box of Bright pixels is the mark
    // itself: 2 columns wide, rows 26 to 39.
    const auto marked = BoxWhere(screen_.target, [](uint8_t p) { return p == Bright(); });
    if (c.markX < 0) {
      EXPECT_EQ(marked[0], -1);
      continue;
    }
    EXPECT_EQ(marked, (std::array<int, 4>{c.markX, 26, c.markX + 1, 39}));
    EXPECT_EQ(RunAt(c.markX, 38, Bright()), 2);
  }
}

TEST_F(TopBarTest, OnlyLivingBalloonsOfTheFirstThreeSlotsGetBars) {
  GiveCastle(7);
  // Four balloon slots whose life rows would be 12, 14, 16 and 18. Slot 1 has negative life, and
  // slot 3 is past the three slots the box shows.
  const int32_t lives[4] = {10, -1, 10, 10};
  for (int i = 0; i < 4; ++i) {
    const auto index = static_cast<uint16_t>(10 + i);
    LocalWizard().array_0x3C_60[i] = index;
    ThingAt(index).dword_0x4 = 10;
    ThingAt(index).dword_0x8 = lives[i];
    ThingAt(index).dword_0x8C_140 = 100;
    ThingAt(index).dword_0x90_144 = 50;
  }
  DrawTopBar(Wizard(), 1);
  const int barX = X2(1) + 58;
  EXPECT_EQ(RunAt(barX, 12, kLife), 64);
  EXPECT_EQ(RunAt(barX, 14, kLife), 0);  // slot 1 is dying
  EXPECT_EQ(RunAt(barX, 16, kLife), 64);
  EXPECT_EQ(RunAt(barX, 18, kLife), 0);  // slot 3 is not shown
  // Balloon mana rows start at 30. Only the first balloon's mana row shows a bright run.
  EXPECT_EQ(RunAt(barX, 30, Bright()), 32);
  EXPECT_EQ(RunAt(barX, 32, Bright()), 0);
  EXPECT_EQ(screen_.target.at(X2(1) + 2, 2), SpriteSetWriter::IndexColour(53));
}

TEST_F(TopBarTest, FlashingBoxesCountDownOnlyWhileTheyFlash) {
  GiveCastle(1);
  // Flash counter 0x195 and hit timer 406 are decremented only on frames where blink flag 1 is on.
  // While off, the counter stays at 2 and the frame stays 41.
  LocalWizard().byte_0x195_405 = 2;
  LocalWizard().PlayerHitFrameTime_406 = 1;
  SetBlink(1, false);
  DrawTopBar(Wizard(), 1);
  EXPECT_EQ(LocalWizard().byte_0x195_405, 2);
  EXPECT_TRUE(Logged({"hud 41", X1(1), 2, 0, 1}));
  SetBlink(1, true);
  drawn_.clear();
  DrawTopBar(Wizard(), 1);
  EXPECT_EQ(LocalWizard().byte_0x195_405, 1);
  EXPECT_EQ(LocalWizard().PlayerHitFrameTime_406, 0);
  // During the flash the castle and wizard boxes use frame 55, and the balloon box keeps frame 41.
  EXPECT_TRUE(Logged({"hud 55", X1(1), 2, 0, 1}));
  EXPECT_TRUE(Logged({"hud 55", X3(1), 2, 0, 1}));
  EXPECT_TRUE(Logged({"hud 41", X2(1), 2, 0, 1}));
}

// --- Spell icons

class SpellIconTest : public TopBarTest {
 protected:
  // Sets up a level-2 spell of kind 4 owned by the wizard, with cost 100 (0x8C) against the
  // wizard's 250 mana (0x90).
  SpellIconTest() {
    Thing& spell = Spell();
    spell.word_0x28_40 = kWizardThing;
    spell.subtype_0x40_64 = 4;
    spell.byte_0x46_70 = 2;
    spell.dword_0x8C_140 = 100;
    Wizard().dword_0x90_144 = 250;
    // Tests below overwrite bytes of kind 4's definition. The 80-byte copy is put back in the
    // destructor so later tests see the table unchanged.
    std::memcpy(savedSpell_, SpellDefinitionTable[4], sizeof savedSpell_);
  }
  ~SpellIconTest() override {
    std::memcpy(SpellDefinitionTable[4], savedSpell_, sizeof savedSpell_);
  }
  static Thing& Spell() { return ThingAt(kSpell); }
  // The bright squares of an icon at (left, top).
  int Squares(int left = 100, int top = 100) const {
    int n = 0;
    for (int y = top + 36; y < top + 40; ++y) {
      for (int x = left + 4; x < left + 60; ++x) {
        n += screen_.target.at(x, y) == Bright();
      }
    }
    return n / 4;
  }
  uint8_t savedSpell_[80] = {};
};

TEST_F(SpellIconTest, PictureLevelAndStock) {
  DrawSpellIcon(100, 100, Spell(), 1);
  EXPECT_TRUE(Logged({"hud 1", 100, 100, 0, 1}));
  // The icon's corner shows the per-kind picture 123 + 4, drawn over background sprite 1.
  EXPECT_EQ(screen_.target.at(100, 100), SpriteSetWriter::IndexColour(127));
  // "III" right-aligned: 100 + 60 - 24 - 2.
  EXPECT_TRUE(Logged({"text III", 134, 100, 0, 1}));
  // 250 mana at 100 a cast: a partial bar of 50 / 100 x 56 under two squares.
  EXPECT_EQ(RunAt(104, 136, Bright()), 2);
  // The partial bar spans 28 columns at row 136: 2 bright pixels from the first square, then 26
  // middle pixels. 28 is 50 / 100 of 56.
  EXPECT_EQ(RunAt(106, 136, Middle()), 26);
  EXPECT_EQ(Squares(), 2);
}

TEST_F(SpellIconTest, StockByCostAndMana) {
  struct Case {
    uint32_t cost, mana;
    int partial, squares;
  };
  // Row 137 measures the partial bar. Whole casts become squares and the remainder becomes the
  // partial run. A cost of 1 against 1000 mana hits the cap of 54 squares, and a cost whose high
  // bit is set counts as below zero and draws nothing.
  const Case cases[] = {
      {0, 500, 0, 0},         // no cost: nothing
      {100, 50, 28, 0},       // mana below the cost: the partial bar only
      {100, 200, 0, 2},       // whole casts only
      {1, 1000, 0, 54},       // capped at 27 columns
      {0xFFFFFFFF, 5, 0, 0},  // a cost below 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cost << " " << c.mana);
    screen_.target.Fill(kBackground);
    hud_.Clear(1);
    Spell().dword_0x8C_140 = c.cost;
    Wizard().dword_0x90_144 = c.mana;
    DrawSpellIcon(100, 100, Spell(), 1);
    EXPECT_EQ(RunAt(104, 137, Middle()), c.partial);
    EXPECT_EQ(Squares(), c.squares);
  }
}

TEST_F(SpellIconTest, ChargingFlaggedSpellsBlink) {
  struct Case {
    uint8_t kindBits;
    uint16_t charge;
    bool blink, drawn;
  };
  // Bit 0x04 of definition byte 1 makes a charging spell blink. With blink flag 1 on, the
  // background is skipped while charge is 1 to 31 and drawn at 0 and 32. A non-zero charge picks
  // background sprite 2 instead of 1.
  const Case cases[] = {
      {0x04, 0, true, true},  {0x04, 1, true, false}, {0x04, 31, true, false},
      {0x04, 32, true, true}, {0x04, 1, false, true}, {0x00, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.charge << " blink " << c.blink);
    drawn_.clear();
    SpellDefinitionTable[4][1] = c.kindBits;
    Spell().word_0x2E_46 = c.charge;
    SetBlink(1, c.blink);
    DrawSpellIcon(100, 100, Spell(), 1);
    const bool background = Logged({c.charge != 0 ? "hud 2" : "hud 1", 100, 100, 0, 1});
    EXPECT_EQ(background, c.drawn);
  }
}

TEST_F(SpellIconTest, AnUnreachedCastleRequirementShadesTheIcon) {
  // Shading rows 16 and 48 send every colour to 16 and 48 respectively, so the corner pixel shows
  // which row, if any, was applied.
  for (int p = 0; p < 256; ++p) {
    ColourLookupBlock[16 * 256 + p] = 16;
    ColourLookupBlock[48 * 256 + p] = 48;
  }
  // Castle 0x90 is 300. A requirement (spell 0x88) of 300 or less leaves the icon unshaded, and
  // 301 shades it.
  Thing& castle = GiveCastle(1);
  castle.dword_0x90_144 = 300;
  struct Case {
    uint8_t mapType;
    uint32_t requirement;
    uint8_t corner;
  };
  // Map types 1 and 2 shade through row 16. Types 0 and 7 use row 48.
  const Case cases[] = {
      {0, 0, SpriteSetWriter::IndexColour(1)},
      {0, 300, SpriteSetWriter::IndexColour(1)},
      {0, 301, 48},
      {1, 301, 16},
      {2, 301, 16},
      {7, 301, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mapType) << " " << c.requirement);
    screen_.target.Fill(kBackground);
    // Draws real pixels instead of only logging, so shading can be seen at the icon's bottom-right
    // pixel (159, 143).
    HudSpriteRoutine = DrawSprite;
    D41A0_0.str_2FECE.MapType = c.mapType;
    Spell().dword_0x88_136 = c.requirement;
    DrawSpellIcon(100, 100, Spell(), 1);
    EXPECT_EQ(screen_.target.at(159, 143), c.corner);
  }
}

TEST_F(SpellIconTest, DamagedObjectsDrawNothingOutsideTheirTables) {
  struct Case {
    const char* name;
    void (*damage)();
    bool anything;
    bool numeral;
  };
  // Kind 26 or above and owner 0 or 4000 draw nothing. Level 5 draws the icon but no numeral. A
  // null owner record still draws both.
  const Case cases[] = {
      {"kind 26", [] { Spell().subtype_0x40_64 = 26; }, false, false},
      {"kind 255", [] { Spell().subtype_0x40_64 = 255; }, false, false},
      {"owner 0", [] { Spell().word_0x28_40 = 0; }, false, false},
      {"owner 4000", [] { Spell().word_0x28_40 = 4000; }, false, false},
      {"level 5", [] { Spell().byte_0x46_70 = 5; }, true, false},
      {"null owner record", [] { Wizard().dword_0xA4_164x = nullptr; }, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drawn_.clear();
    // Each case first restores the fields an earlier case damaged, so only its own damage applies.
    Spell().subtype_0x40_64 = 4;
    Spell().word_0x28_40 = kWizardThing;
    Spell().byte_0x46_70 = 2;
    Wizard().dword_0xA4_164x = &LocalWizard();
    c.damage();
    DrawSpellIcon(100, 100, Spell(), 1);
    EXPECT_EQ(!drawn_.empty(), c.anything);
    EXPECT_EQ(!Texts().empty(), c.numeral);
    EXPECT_TRUE(screen_.target.GuardsIntact());
  }
}

// --- Message lines

class MessageLinesTest : public HudTest {
 protected:
  // Text numbers 378, 379 and 425 supply the words of the done line and the pause caption.
  MessageLinesTest() : texts_({{378, "All"}, {379, "done"}, {425, "PAUSED"}}) {
    // The in-game font (FONT1) with its first glyph and the line height's, 9 high.
    font_.Solid(0, 5, 9);
    font_.Solid(34, 5, 9);
    *FontTable[1].descriptors = font_.data();
    FontSetKind = 1;
    D41A0_0.NumberOfPlayers_0xe = 3;
  }
  // Fills a player record's notification kind, duration and text. The text is cut at 48 bytes, and
  // the name is set to "P<slot>".
  static void Notify(int slot, uint16_t kind, int16_t duration, const char* text) {
    PlayerRecord& r = D41A0_0.array_0x2BDE[slot];
    r.word_0x04f_2C2D_11309 = kind;
    r.CurrentNotificationDuration_0x04d_2C2B_11307 = static_cast<uint16_t>(duration);
    std::strncpy(r.CurrentNotificationText_0x01c_2BFA_11258, text, 48);
    std::snprintf(r.WizardName_0x39f_2BFA_12157, 64, "P%d", slot);
  }

  ScopedTextState textState_;
  LoadedTexts texts_;
  SpriteBook font_;
};

// Lines are drawn in slot order, not in the order set here. Each line is 9 pixels below the last,
// the font's height at scale 1.
TEST_F(MessageLinesTest, NotificationsAgeAndStackInPlayerOrder) {
  Notify(0, 1, 2, "hello");
  // Kind 1 prefixes the player name. Kind 3 shows the text alone.
  Notify(2, 3, 0, "gone");
  Notify(1, 3, 1, "news");
  DrawMessageLines(10, 20, 1);
  EXPECT_EQ(drawn_, (std::vector<Drawn>{{"text P0 hello", 10, 20, 3840 % 251, 1},
                                        {"text news", 10, 29, 3840 % 251, 1}}));
  // Duration 0 at the frame's start: cleared without being drawn.
  EXPECT_EQ(int{D41A0_0.array_0x2BDE[2].word_0x04f_2C2D_11309}, 0);
  drawn_.clear();
  // Two more frames: the duration-2 line draws once more and then its kind is cleared. The
  // duration-1 line is already gone.
  DrawMessageLines(10, 20, 1);
  DrawMessageLines(10, 20, 1);
  // Duration d draws on d frames: d = 2 once more, d = 1 not again.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"P0 hello"}));
  EXPECT_EQ(int{D41A0_0.array_0x2BDE[0].word_0x04f_2C2D_11309}, 0);
}

TEST_F(MessageLinesTest, KindsChooseTextColourAndScale) {
  struct Case {
    uint16_t kind;
    int16_t duration;
    int slot;
    bool blink;
    std::vector<Drawn> drawn;
  };
  // Colour values as drawn. red matches the pause caption's 240.
  const uint8_t white = 3840 % 251;
  const uint8_t black = 0;
  const uint8_t red = 240;
  // Kind 2 is black only while its duration is long (200) and blink flag 2 is off. Kind 4 uses
  // scale 1 and turns red on blink. Kind 5 draws only for slot 0. Kind 6 draws nothing.
  const Case cases[] = {
      {1, 10, 0, false, {{"text P0 hi", 0, 0, white, 2}}},
      {2, 200, 1, false, {{"text [P1] hi", 0, 0, black, 2}}},
      {2, 200, 1, true, {{"text [P1] hi", 0, 0, white, 2}}},
      {2, 50, 1, false, {{"text [P1] hi", 0, 0, white, 2}}},
      {3, 10, 1, false, {{"text hi", 0, 0, white, 2}}},
      {4, 10, 1, false, {{"text [P1] hi", 0, 0, black, 1}}},
      {4, 10, 1, true, {{"text [P1] hi", 0, 0, red, 1}}},
      {5, 10, 0, false, {{"text hi", 0, 0, white, 2}}},
      {5, 10, 1, false, {}},
      {6, 10, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " slot " << c.slot);
    drawn_.clear();
    SetBlink(2, c.blink);
    Notify(c.slot, c.kind, c.duration, "hi");
    DrawMessageLines(0, 0, 2);
    EXPECT_EQ(drawn_, c.drawn);
    // Clears the slot so the next case sees only its own line.
    Notify(c.slot, 0, 0, "");
  }
}

TEST_F(MessageLinesTest, PauseCaptionDoneLineAndSuppression) {
  Notify(0, 3, 5, "first");
  // GameModeFlags[2] bit 0x01 shows the PAUSED caption. The level-end flag adds the done line on
  // the caption's row, and notifications move down one 9 x s row to y = 38.
  GameModeFlags[2] = 0x01;
  D41A0_0.struct_0x3659C[0].substr_3659C.IsLevelEnd_0 = 1;
  DrawMessageLines(10, 20, 2);
  EXPECT_EQ(drawn_, (std::vector<Drawn>{{"text PAUSED", 10, 20, 240, 2},
                                        {"text All. done.", 10 + 2 * 9 * 8, 20, 3840 % 251, 2},
                                        {"text first", 10, 38, 3840 % 251, 2}}));
  // Bit 0x20 hides the done line; the first line then follows the caption.
  drawn_.clear();
  GameModeFlags[0] = 0x20;
  DrawMessageLines(10, 20, 1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"PAUSED", "first"}));
  EXPECT_EQ(drawn_[1].x, 10 + 9 * 8);
  // Suppressed lines neither draw nor age: while Shift+F10 hides them or a question waits.
  const int before = D41A0_0.array_0x2BDE[0].CurrentNotificationDuration_0x04d_2C2B_11307;
  struct Suppression {
    uint8_t hidden;
    uint8_t question;
  };
  // Hidden lines and a pending save or quit question must both skip drawing and leave the duration
  // as it was.
  for (const Suppression c :
       {Suppression{1, kConfirmNone}, Suppression{0, kConfirmSave}, Suppression{0, kConfirmQuit}}) {
    drawn_.clear();
    MessageLinesHidden = c.hidden;
    ConfirmKind = c.question;
    DrawMessageLines(10, 20, 1);
    EXPECT_TRUE(drawn_.empty()) << int{c.hidden} << " " << int{c.question};
    EXPECT_EQ(int{D41A0_0.array_0x2BDE[0].CurrentNotificationDuration_0x04d_2C2B_11307}, before);
  }
  // These globals are not in ScopedTextState, so the test resets them itself.
  MessageLinesHidden = 0;
  ConfirmKind = kConfirmNone;
}

TEST_F(MessageLinesTest, DamagedRecordsStayInsideTheirFields) {
  // A text and a name without their terminating zero, and a player count past the records.
  PlayerRecord& r = D41A0_0.array_0x2BDE[0];
  Notify(0, 1, 5, "");
  // 49 'x' and 64 'n' with no terminating zero, and a player count of 200. The one line drawn
  // shows exactly those bytes, so reads stop at each field's size and at the record table's end.
  std::memset(r.CurrentNotificationText_0x01c_2BFA_11258, 'x', 49);
  std::memset(r.WizardName_0x39f_2BFA_12157, 'n', 64);
  D41A0_0.NumberOfPlayers_0xe = 200;
  DrawMessageLines(0, 0, 1);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts()[0], std::string(64, 'n') + " " + std::string(49, 'x'));
}

// --- The objective box's text

TEST_F(HudTest, ObjectiveBoxTextByModeLevelAndStep) {
  struct Case {
    const char* name;
    int16_t level;
    uint8_t done, step, modeFlags1, levelState, levelFlags, endSpeech;
    int text;
    bool timerStops;
  };
  // The expected text number depends on level, done flag, objective step, alternative mode
  // (GameModeFlags[1] 0x02), level state 0x01 with end speech, and the quiet flag 0x20. Levels -1
  // and 25 give 0. Only the quiet first step resets the objective-box counter.
  const Case cases[] = {
      {"level 0 step 0", 0, 0, 0, 0, 0, 0, 0, 48, false},
      {"level 0 step 2", 0, 0, 2, 0, 0, 0, 0, 50, false},
      {"level 0 done", 0, 1, 0, 0, 0, 0, 0, 53, false},
      {"level 24 step 1", 24, 0, 1, 0, 0, 0, 0, 157, false},
      {"level 24 done", 24, 1, 0, 0, 0, 0, 0, 158, false},
      {"level 25", 25, 0, 0, 0, 0, 0, 0, 0, false},
      {"level -1", -1, 1, 0, 0, 0, 0, 0, 0, false},
      {"level 30", 30, 0, 3, 0, 0, 0, 0, 51, false},
      {"level 34 done", 34, 1, 0, 0, 0, 0, 0, 101, false},
      {"alternative step 3", 5, 0, 3, 0x02, 0, 0, 0, 61, false},
      {"alternative done", 5, 1, 3, 0x02, 0, 0, 0, 78, false},
      {"alternative step 7", 5, 0, 7, 0x02, 0, 0, 0, 0, false},
      {"level state 0x01", 5, 0, 0, 0, 0x01, 0, 0, 284, false},
      {"level state 0x01, speech", 5, 0, 0, 0, 0x01, 0, 1, 285, false},
      {"quiet first step", 5, 0, 0, 0, 0, 0x20, 0, 0, true},
      {"quiet flag, step 1", 5, 0, 1, 0, 0, 0x20, 0, 73, false},
      {"quiet flag on level 30", 30, 0, 0, 0, 0, 0x20, 0, 51, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The level number is saved and put back for each case, since it is global.
    const int16_t savedLevel = CurrentLevelNumber;
    CurrentLevelNumber = c.level;
    auto& status = D41A0_0.struct_0x3659C[0].substr_3659C;
    status.IsLevelEnd_0 = c.done;
    status.ObjectiveText_1 = c.step;
    GameModeFlags[1] = c.modeFlags1;
    D41A0_0.byte_0x36E0B = c.levelState;
    D41A0_0.str_2FECE.byte_0x2FED2 = c.levelFlags;
    Local().byte_0x3E4_2BE4_12226 = c.endSpeech;
    // A non-zero counter shows whether ObjectiveBoxTextNumber cleared it.
    D41A0_0.byte_counter_current_objective_box_0x36E04 = 9;
    EXPECT_EQ(ObjectiveBoxTextNumber(), c.text);
    EXPECT_EQ(D41A0_0.byte_counter_current_objective_box_0x36E04, c.timerStops ? 0 : 9);
    CurrentLevelNumber = savedLevel;
  }
  GameModeFlags[1] = 0;
}

}  // namespace

// --- The score grid

class ScoreListTest : public HudTest {
 protected:
  // Sprite 85 is the 100 x 40 name cell and 86 the 40 x 30 score cell. Slots 0, 1 and 3 are
  // present with colour index equal to slot, and the score against player j is 10 x slot + j.
  ScoreListTest() {
    hud_.Solid(85, 100, 40);
    hud_.Solid(86, 40, 30);
    D41A0_0.NumberOfPlayers_0xe = 4;
    for (int slot : {0, 1, 3}) {
      PlayerRecord& r = D41A0_0.array_0x2BDE[slot];
      r.byte_0x006_2BE4_11236 = 1;
      r.dword_0x3E6_2BE4_12228.playerColorIndex_0x38_56 = static_cast<uint16_t>(slot);
      std::snprintf(r.WizardName_0x39f_2BFA_12157, 64, "P%d", slot);
      for (int other = 0; other < 8; ++other) {
        r.dword_0x3E6_2BE4_12228.word_0x26_38[other] = static_cast<uint16_t>(10 * slot + other);
      }
    }
  }
};

TEST_F(ScoreListTest, RowsAndColumnsOfThePresentPlayers) {
  DrawScoreList(1);
  // n = 3: the grid starts at y = (480 - 40 x 3) / 2, x = (640 - 4 x 40) / 2; rows 30 apart.
  EXPECT_TRUE(Logged({"hud 85", 240, 180, 0, 1}));
  // Score columns start after the 100-wide name cell (240 + 100) and are 40 apart: slot 3's column
  // is at 420. Rows are 30 apart: the third row is at 180 + 60.
  EXPECT_TRUE(Logged({"hud 86", 340, 180, 0, 1}));
  EXPECT_TRUE(Logged({"hud 86", 420, 240, 0, 1}));
  EXPECT_TRUE(Logged({"text P3", 248, 246, 210, 1}));  // the third row: slot 3
  // Row of slot 1, column of slot 3: "%03d" of 13 in slot 3's middle colour.
  EXPECT_TRUE(Logged({"text 013", 428, 220, 210, 1}));
  // The own cell is filled black, the others with the column player's bright colour.
  EXPECT_EQ(screen_.target.at(344, 184), 0);
  EXPECT_EQ(screen_.target.at(384, 184), 203);
  EXPECT_EQ(Texts().size(), 3u * 2 + 3u * 2);
  EXPECT_TRUE(screen_.target.GuardsIntact());
}

TEST_F(ScoreListTest, TheHelpPicksAPresentPlayerOnceOrNone) {
  GameOptions.help = 1;
  HelpState.HelpSeed = 0;
  HelpState.ChatHelpPlayer = 0;
  DrawScoreList(1);
  // 9439 mod 4 + 1 = 4: slot 4 is absent, so the walk wraps to slot 1.
  EXPECT_EQ(HelpState.ChatHelpPlayer, 1);
  // The help walk also fills help text entries 4 to 7 with these numbers.
  EXPECT_EQ(HelpState.HelpTexts[4], 260);
  EXPECT_EQ(HelpState.HelpTexts[5], 210);
  EXPECT_EQ(HelpState.HelpTexts[6], 400);
  EXPECT_EQ(HelpState.HelpTexts[7], 200);
  // Alone in the game, with a player count past the records: no pick, no endless walk.
  for (int slot = 1; slot < 8; ++slot) {
    D41A0_0.array_0x2BDE[slot].byte_0x006_2BE4_11236 = 0;
  }
  D41A0_0.NumberOfPlayers_0xe = 200;
  HelpState.ChatHelpPlayer = 0;
  DrawScoreList(1);
  EXPECT_EQ(HelpState.ChatHelpPlayer, 0);
}

// --- The spell panel

class SpellPanelTest : public SpellIconTest {
 protected:
  // Resizes sprites to panel cells. 88 is the 20-wide row start, 89 the slot frame, 90 the
  // selected frame, and 74 and 75 the hand marks. Sprites 1 and 2 become 30 x 40 spell
  // backgrounds.
  SpellPanelTest() {
    hud_.Solid(88, 20, 40);
    hud_.Solid(89, 30, 40);
    hud_.Solid(90, 30, 40);
    hud_.Solid(74, 4, 4);
    hud_.Solid(75, 4, 4);
    hud_.Solid(1, 30, 40);
    hud_.Solid(2, 30, 40);
    Spell().type_0x3F_63 = 15;
    // Links panel kind 4 to the spell thing so slot 4 has an icon to draw.
    LocalWizard().str_611.array_0x333_819x.SpellEnabled[4] = kSpell;
    savedCave_ = CaveLevel;
  }
  ~SpellPanelTest() override { CaveLevel = savedCave_; }
  // 13 slots per row, 30 apart, after the 20-wide row start. For example, slot 17 sits at x = 20 +
  // 4 x 30 = 140 and y = 480 - 80 + 40 = 440.
  static int SlotX(int slot, int s = 1, int xOffset = 0) {
    return xOffset + (20 + (slot % 13) * 30) * s;
  }
  static int SlotY(int slot, int s = 1, int base = 480) {
    return base - 80 * s + slot / 13 * 40 * s;
  }
  uint8_t savedCave_ = 0;
};

TEST_F(SpellPanelTest, SlotsStandWhereThePointerFindsThem) {
  struct Case {
    uint32_t width, height;
    uint8_t uiScale;
    int s, xOffset, base;
  };
  // The panel's scale and x offset follow the installed screen size and the UI scale setting. At
  // 1920 x 1080 they give s = 2 and x offset 320.
  const Case cases[] = {
      {640, 480, 2, 1, 0, 480},
      {512, 384, 2, 1, 0, 384},
      {1920, 1080, 2, 2, 320, 1080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    InstalledScreen screen(int(c.width), int(c.height));
    ConfigGlobals.gameUiScale = c.uiScale;
    drawn_.clear();
    LocalWizard().str_611.spellIndex_0x458_1112 = 17;
    DrawSpellPanel();
    const uint8_t s = uint8_t(c.s);
    EXPECT_TRUE(Logged({"hud 88", c.xOffset, SlotY(0, c.s, c.base), 0, s}));
    EXPECT_TRUE(Logged({"hud 88", c.xOffset, SlotY(13, c.s, c.base), 0, s}));
    EXPECT_TRUE(Logged({"hud 89", SlotX(25, c.s, c.xOffset), SlotY(25, c.s, c.base), 0, s}));
    EXPECT_TRUE(Logged({"hud 90", SlotX(17, c.s, c.xOffset), SlotY(17, c.s, c.base), 0, s}));
    // Slot 4 holds kind 4: the panel's order is the kinds' own.
    EXPECT_TRUE(Logged({"hud 1", SlotX(4, c.s, c.xOffset), SlotY(4, c.s, c.base), 0, s}));
    EXPECT_TRUE(screen.target.GuardsIntact());
  }
}

TEST(SpellPanelOrderTest, EachSlotHoldsOneKindAndNoOtherSlotAny) {
  for (int slot = 0; slot < 26; ++slot) {
    // Panel slot and spell kind are the same number for every slot in the grid.
    EXPECT_EQ(SpellKindInPanelSlot(slot), slot);
  }
  // Slots a save may hold past the grid.
  for (int slot : {-1, 26, 200, 65535}) {
    // Any slot outside 0 to 25, including values a save could hold, maps to 255 rather than a
    // kind.
    EXPECT_EQ(SpellKindInPanelSlot(slot), 255) << slot;
  }
}

TEST_F(SpellPanelTest, BlockedHeldFoundAndHoveredSpells) {
  auto& book = LocalWizard().str_611;
  auto& blocked = D41A0_0.str_2FECE.WizardMapSettings_0x360D2[0].BlockedSpells_0x36115x;
  // A spell held in the right hand gets hand mark 75 at 26 pixels into its slot.
  book.array_0x3B5_949x.SpellIndex[4] = 2;   // in the right hand
  book.array_0x3E9_1001x.SpellIndex[7] = 1;  // found, not owned: a silhouette
  hud_.Solid(130, 6, 6);
  book.array_0x3E9_1001x.SpellIndex[25] = 1;
  hud_.Solid(148, 6, 6);
  book.spellIndex_0x458_1112 = 4;
  book.subSpellIndex_0x459_1113 = 9;  // past the three levels: the last one's cost
  int32_t cost = 100;
  // Writes cost 100 into kind 4's definition at the offset the panel reads for the last level.
  std::memcpy(&SpellDefinitionTable[4][2 + 2 * 26 + 4], &cost, sizeof cost);
  DrawSpellPanel();
  EXPECT_TRUE(Logged({"hud 75", SlotX(4) + 26, SlotY(4), 0, 1}));
  EXPECT_EQ(screen_.target.at(SlotX(7), SlotY(7)), 166);
  // A found but unowned spell draws as a silhouette of colour 166. Slot 25 does so only on a cave
  // level.
  EXPECT_NE(screen_.target.at(SlotX(25), SlotY(25)), 166);  // 25 only in a cave
  EXPECT_EQ(Squares(SlotX(4), SlotY(4)), 2);                // 250 mana at 100 a cast
  // Blocked by the level, a cave for 25, and a selection past the grid.
  screen_.target.Fill(kBackground);
  drawn_.clear();
  blocked[4] = 1;
  CaveLevel = 1;
  book.spellIndex_0x458_1112 = 200;
  DrawSpellPanel();
  // A spell blocked by the map settings draws no icon. A selection of 200, past the grid, draws no
  // selected frame anywhere.
  EXPECT_FALSE(Logged({"hud 1", SlotX(4), SlotY(4), 0, 1}));
  EXPECT_EQ(screen_.target.at(SlotX(25), SlotY(25)), 166);
  for (const Drawn& d : drawn_) {
    EXPECT_NE(d.what, "hud 90");
  }
}
