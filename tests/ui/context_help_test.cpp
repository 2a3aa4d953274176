// The help's context: the pages the wizard's situation asks for and where they point, and
// the spell panel's pages about the slot under the pointer.
#include <functional>
#include <vector>

#include "engine/shell/data/spell_table.h"
#include "engine/ui/ingame/context_help.h"
#include "tests/ui/help_fixture.h"

namespace {

constexpr uint16_t kSpellThing = 5;
constexpr uint16_t kSecondSpellThing = 6;
constexpr uint16_t kCastleThing = 7;

class ContextHelpTest : public HelpTest {
 protected:
  static SpellBook& Book() { return LocalWizard().str_611; }
  // Kind `kind` held as spell object `thing`, costing `cost` (a charge spent when its two
  // words are equal).
  static void Hold(int kind, uint16_t thing, uint32_t cost = 0) {
    Book().array_0x333_819x.SpellEnabled[kind] = thing;
    ThingAt(thing).dword_0x8C_140 = cost;
    ThingAt(thing).word_0x2E_46 = 1;
    ThingAt(thing).word_0x30_48 = 1;
  }
  static void InHands(int16_t left, int16_t right) {
    Book().SpellIndexLeft_0x451_1105 = left;
    Book().SpellIndexRight_0x453_1107 = right;
  }
  static void GiveCastle(uint32_t level) {
    LocalWizard().CastleEntityIndex_0x3A_58 = kCastleThing;
    ThingAt(kCastleThing).dword_0x10_16 = level;
  }
  static std::vector<int> Marked() {
    std::vector<int> marked;
    for (int i = 1; i < kHelpEntries; ++i) {
      if (Entry(i).flags & kHelpRequested) {
        marked.push_back(i);
      }
    }
    return marked;
  }
  static void Unmark() {
    for (HelpEntry& e : HelpEntryTable) {
      e.flags &= 0xFFFE;
    }
  }
};

struct Point {
  int entry, x, y;
};

// Each case's situation on top of the fixture's wizard (100 life, no spell, no castle, first
// objective of kind 0, flying); the entries it asks for and where some of them point.
TEST_F(ContextHelpTest, TheSituationAsksForItsPagesAndPointsThemAtWhatTheyExplain) {
  struct Case {
    const char* name;
    std::function<void()> situation;
    std::vector<int> marked, unmarked;
    std::vector<Point> points;
  };
  SpriteBook font1;
  font1.Solid(40, 12, 9);
  SpriteDescriptor* const savedFont1 = *FontTable[1].descriptors;
  *FontTable[1].descriptors = font1.data();
  const Case cases[] = {
      {"no spell yet",
       [] {},
       {1, 2, 4, 6, 36, 37, 72, 84, 92},
       {3, 5, 8, 14, 38, 40},
       {{2, 64, 66}}},
      {"low life", [] { Wizard().dword_0x4 = 400; }, {5}, {}, {}},
      {"in water", [] { LocalWizard().waterCounter_0x262_610 = 9; }, {3}, {}, {}},
      {"over the map", [] { HelpState.HelpFlagsA = 0x05; }, {1, 2}, {4, 36, 37}, {{2, 190, 202}}},
      {"the castle spell in the left hand, no castle yet",
       [] {
         Hold(2, kSpellThing);
         InHands(2, -1);
       },
       {12, 38, 40, 42},
       {6, 8, 13, 39},
       {{12, 540, 32}, {40, 540, 40}, {42, 560, 16}}},
      {"the castle spell in no hand", [] { Hold(2, kSpellThing); }, {12, 13}, {38, 39}, {}},
      {"the left hand's spell lacks mana",
       [] {
         Hold(0, kSpellThing, 10);
         InHands(0, -1);
       },
       {8, 41},
       {},
       {{41, 540, 48}}},
      {"the right hand's spell lacks mana",
       [] {
         Hold(0, kSpellThing, 0);
         Hold(1, kSecondSpellThing, 10);
         InHands(0, 1);
       },
       {38, 39, 41},
       {},
       {{41, 600, 48}}},
      {"the first spell found, in the right hand",
       [] {
         Hold(0, kSpellThing);
         InHands(-1, 0);
         HelpState.HelpFlagsA = 0x80;
       },
       {10},
       {7, 14},
       {{10, 600, 32}}},
      {"the first spell looked for but not found",
       [] {
         Hold(3, kSpellThing);
         HelpState.HelpFlagsA = 0x80;
       },
       {7},
       {10},
       {}},
      {"a castle that can grow, on a mana objective",
       [] {
         Hold(2, kSpellThing, 10);
         InHands(2, -1);
         Wizard().dword_0x90_144 = 20;
         GiveCastle(2);
         D41A0_0.str_2FECE.word_0x2FED5 = 50;
       },
       {14, 29, 34, 35},
       {12},
       {{35, 50 * 64 / 100 + 12 + 60, 38}}},
      {"a castle at its last level", [] { GiveCastle(6); }, {29}, {14}, {}},
      {"an idle wizard", [] { HelpState.WizardIdleFrames = 101; }, {15, 16}, {}, {}},
      {"a thing placed in view and one on the map",
       [] {
         Entry(18).flags |= 0x08;
         Entry(20).flags |= 0x10;
       },
       {18, 20},
       {19, 21},
       {}},
      {"a map objective seen on the map", [] { Entry(81).flags |= 0x40; }, {81}, {4, 82}, {}},
      {"every objective met",
       [] { D41A0_0.struct_0x3659C[0].substr_3659C.IsLevelEnd_0 = 1; },
       {},
       {},
       {}},
      {"the mini map off", [] { D41A0_0.m_GameSettings.m_Display.m_wMiniMap = 0; }, {}, {}, {}},
      {"a wider screen",
       [] {
         ScreenWidth = 1280;
         ScreenHeight = 960;
         ConfigGlobals.gameUiScale = 2;
         Hold(0, kSpellThing, 10);
         InHands(0, -1);
       },
       {38, 40, 41, 42},
       {},
       {{36, 940, 32},
        {37, 940, 64},
        {38, 1080, 64},
        {39, 1200, 64},
        {40, 1080, 80},
        {41, 1080, 96},
        {42, 1120, 32},
        {2, 128, 132}}},
  };
  const std::array<HelpEntry, kHelpEntries> fresh = HelpEntryTable;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HelpEntryTable = fresh;
    HelpState.HelpFlagsA = 0;
    HelpState.WizardIdleFrames = 0;
    LocalWizard() = WizardRecord{};
    InHands(-1, -1);
    Wizard() = Thing{};
    Wizard().dword_0x8 = 100;
    Wizard().dword_0xA4_164x = &LocalWizard();
    D41A0_0.struct_0x3659C[0] = {};
    D41A0_0.m_GameSettings.m_Display.m_wMiniMap = 1;
    ScreenWidth = 640;
    ScreenHeight = 480;
    c.situation();
    RequestSituationHelp(HelpScale());
    const std::vector<int> marked = Marked();
    if (c.marked.empty() && c.unmarked.empty()) {
      EXPECT_EQ(marked, std::vector<int>{}) << "nothing stays asked for";
    }
    for (int entry : c.marked) {
      EXPECT_TRUE(std::count(marked.begin(), marked.end(), entry)) << "asks for " << entry;
    }
    for (int entry : c.unmarked) {
      EXPECT_FALSE(std::count(marked.begin(), marked.end(), entry)) << "leaves " << entry;
    }
    for (const Point& p : c.points) {
      EXPECT_EQ(Entry(p.entry).pointX, p.x) << p.entry;
      EXPECT_EQ(Entry(p.entry).pointY, p.y) << p.entry;
    }
  }
  ScreenWidth = 640;
  ScreenHeight = 480;
  *FontTable[1].descriptors = savedFont1;
}

TEST_F(ContextHelpTest, AFoundSpellsPageIsABannerUntilTheSpellIsInAHand) {
  Hold(2, kSpellThing);
  InHands(-1, -1);
  RequestSituationHelp(1);
  EXPECT_TRUE(Entry(12).flags & 0x04);
  InHands(-1, 2);
  RequestSituationHelp(1);
  EXPECT_FALSE(Entry(12).flags & 0x04) << "then it points at the hand";
}

TEST_F(ContextHelpTest, AHitCastleStaysAskedForNinetyEightChecksAfterTheLastHit) {
  GiveCastle(1);
  LocalWizard().byte_0x195_405 = 3;
  RequestSituationHelp(1);
  EXPECT_TRUE(Entry(17).flags & kHelpRequested) << "while it is hit";
  LocalWizard().byte_0x195_405 = 0;
  int checks = 0;
  for (int i = 0; i < 200; ++i) {
    Unmark();
    RequestSituationHelp(1);
    checks += (Entry(17).flags & kHelpRequested) != 0;
  }
  EXPECT_EQ(checks, 98);
}

// The spell panel's slot 3 (kind 3, level 0 chosen) with a 20-wide row start (sprite 88),
// 48 x 30 slots (89) and 30 x 16 level boxes (163): the slot's centre is (188, 435), the
// level boxes' row starts at 143 and its top is at 404, their centres at x 158, 188 and 218
// and y 412. Opened on a new slot the help starts with the level list and then steps through
// the aspects that have something to say.
class SpellPanelHelpTest : public ContextHelpTest {
 protected:
  SpellPanelHelpTest() {
    hud_.Solid(88, 20, 30);
    hud_.Solid(89, 48, 30);
    hud_.Solid(163, 30, 16);
    for (int level = 0; level < 3; ++level) {
      SpellLevelValues values = SpellLevel(3, level);
      values.upkeep = level == 1 ? 50 : 0;  // level 1 needs a castle's mana
      values.nameText = static_cast<int16_t>(400 + level);
      SetSpellLevel(3, level, values);
    }
    Hold(3, kSpellThing, 10);  // not ready: no mana
    Book().spellIndex_0x458_1112 = 3;
    Book().subSpellIndex_0x459_1113 = 0;
  }
  ~SpellPanelHelpTest() override { RestoreBuiltInSpellTable(); }
};

TEST_F(SpellPanelHelpTest, TheSlotsPagesComeInAspectOrderSkippingThoseWithNothingToSay) {
  struct Step {
    int entry, x, y;
  };
  const Step steps[] = {
      {85, 188, 404},  // the levels' names
      {69, 176, 433},  // the level boxes
      {70, 188, 412},  // level 1 needs castle mana there is not
      {40, 188, 116},  // (aspect 3 skipped: no level earned) the chosen level can be cast;
                       // kept: a quarter of the slot's height sum
      {42, 158, 412},  // the chosen level's box
      {41, 188, 116},  // not ready
      {85, 188, 404},  // (aspect 7 never) round again
  };
  HelpState.SpellHelpCount = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.entry);
    HelpState.HelpCurrentEntry = 0;
    ShowSpellPanelHelp(1);
    ASSERT_EQ(Shown(), step.entry);
    EXPECT_EQ(Entry(step.entry).pointX, step.x);
    EXPECT_EQ(Entry(step.entry).pointY, step.y);
  }
}

TEST_F(SpellPanelHelpTest, TheLevelListIsDrawnBesideTheSlotWithTheChosenLevelHighlighted) {
  Book().subSpellIndex_0x459_1113 = 1;
  HelpState.SpellHelpCount = 0;
  ShowSpellPanelHelp(1);
  ASSERT_EQ(Shown(), 85);
  EXPECT_EQ(HelpState.HelpMode, kHelpList);
  DrawHelpText();
  // Three lines of "t400".."t402", 32 x 42, anchored at (213, 310) and pushed above MaxY 260.
  EXPECT_TRUE(Logged({"text t400", 197, 218, kTextColour, 1}));
  EXPECT_TRUE(Logged({"text t401", 197, 232, kHighlight, 1}));
  EXPECT_TRUE(Logged({"text t402", 197, 246, kTextColour, 1}));
  EXPECT_EQ(BoxWhere(screen_.target, [](uint8_t p) { return p == kBoxPixel; }),
            (std::array{197, 218, 228, 259}));
}

TEST_F(SpellPanelHelpTest, TheLevelRowStaysInsideThePanelAndACaveSpellHasNoPageAboveGround) {
  struct Case {
    int slot;
    int kind;
    uint8_t mapType;
    int entry, x;  // the level list's point
  };
  const Case cases[] = {
      {3, 3, 0, 85, 188},   {12, 12, 0, 85, 595},  // right end: the row is pushed left to 550
      {13, 13, 0, 85, 45},                      // left end of the second row: the row starts at 0
      {25, 25, 2, 85, 595}, {25, 25, 0, 0, 0},  // the cave's spell above ground
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    Hold(c.kind, kSpellThing);
    Book().spellIndex_0x458_1112 = static_cast<uint8_t>(c.slot);
    D41A0_0.str_2FECE.MapType = c.mapType;
    HelpState.SpellHelpCount = 0;
    HelpState.HelpCurrentEntry = 0;
    ShowSpellPanelHelp(1);
    EXPECT_EQ(Shown(), c.entry);
    if (c.entry != 0) {
      EXPECT_EQ(Entry(85).pointX, c.x);
    }
    EXPECT_EQ(HelpState.SpellHelpCount, c.entry != 0 ? 1 : 0);
  }
}

}  // namespace
