// The help's context checkers: the wizard's situation, and the spell panel's slot.
#include "engine/ui/ingame/context_help.h"

#include <algorithm>
#include <cstdint>

#include "engine/shell/core/game_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/data/spell_table.h"
#include "engine/ui/draw/sprite_sets.h"
#include "engine/ui/ingame/help_entries.h"
#include "engine/ui/ingame/help_pages.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/ingame/hud_readings.h"
#include "engine/ui/ingame/map_hud.h"
#include "engine/ui/output/screen_output.h"

namespace {

constexpr int kNoObjective = -1;
constexpr int kManaObjectivePage = 35;
constexpr int kSpellListPage = 85;
constexpr int kCastleSpell = 2;
constexpr int kCaveOnlyKind = 25;
constexpr int kCaveMap = 2;
constexpr int kSlotsPerRow = 13;

HelpEntry& Entry(int number) { return HelpEntryTable[static_cast<std::size_t>(number)]; }

void Mark(int number) { Entry(number).flags |= kHelpRequested; }

void PointAt(int number, int x, int y) {
  Entry(number).pointX = static_cast<int16_t>(x);
  Entry(number).pointY = static_cast<int16_t>(y);
}

// What the checks read of the local wizard: its thing T, record W, castle C (null when none).
struct Wizard {
  const Thing& thing;
  const WizardRecord& record;
  const Thing* castle;

  const SpellBook& Book() const { return record.str_611; }
  bool Holds(int kind) const { return Book().array_0x333_819x.SpellEnabled[kind] != 0; }
  bool HoldsAny() const {
    for (int kind = 0; kind < kSpellKinds; ++kind) {
      if (Holds(kind)) {
        return true;
      }
    }
    return false;
  }
  const Thing& SpellObject(int kind) const {
    return ThingAtIndex(Book().array_0x333_819x.SpellEnabled[kind]);
  }
  int32_t Mana() const { return static_cast<int32_t>(thing.dword_0x90_144); }
  int32_t CastleMana() const { return static_cast<int32_t>(castle->dword_0x90_144); }
};

Wizard LocalWizard() {
  const WizardRecord& record = LocalPlayerRecord().dword_0x3E6_2BE4_12228;
  const uint16_t castle = record.CastleEntityIndex_0x3A_58;
  return {LocalWizardThing(), record, castle != 0 ? &ThingAtIndex(castle) : nullptr};
}

// The current objective's kind, -1 when all are met or none is set.
int ObjectiveKind() {
  const auto& status = D41A0_0.struct_0x3659C[LocalPlayerSlot()].substr_3659C;
  if (status.IsLevelEnd_0 != 0 || status.ObjectiveText_1 >= std::size(D41A0_0.struct_0x3654C)) {
    return kNoObjective;
  }
  return static_cast<int8_t>(D41A0_0.struct_0x3654C[status.ObjectiveText_1].str_3654C_byte0);
}

bool SpellNotReady(const Wizard& w, int kind) {
  const Thing& spell = w.SpellObject(kind);
  const auto cost = static_cast<int32_t>(spell.dword_0x8C_140);
  if (kind == kCastleSpell) {
    return w.Mana() < cost;
  }
  const auto needsCastleMana = static_cast<int32_t>(spell.dword_0x88_136);
  return w.Mana() < 0 || w.thing.dword_0x8 < 0 ||
         (needsCastleMana != 0 && (w.castle == nullptr || needsCastleMana > w.CastleMana())) ||
         (w.Mana() < cost && spell.word_0x2E_46 == spell.word_0x30_48);
}

// A kind in a hand, or -1 for none (and for a damaged kind past the spell book).
int HandKind(int16_t kind) { return kind >= 0 && kind < kSpellKinds ? kind : -1; }

// Where the points by the top bar's right end stand (the hands' spells), at scale s.
struct Hands {
  uint8_t s;
  bool standard = StandardScreenSize();

  // x of a point by the right edge: `standardX` at the two standard sizes, else `fromRight`
  // (scaled) from the screen's right edge.
  int X(int standardX, int fromRight) const {
    return standard ? standardX : static_cast<int>(ScreenWidth) - fromRight * s;
  }
  int Y() const { return 32 * s; }  // the hands' height
};

// --- The steps of RequestSituationHelp

// Step 1: the entries every situation of their kind asks for. The number of map objective
// entries seen on the map.
int MarkByKind(const Wizard& w, int objective) {
  int seenOnMap = 0;
  for (int i = 1; i <= HelpState.HelpEntryCount; ++i) {
    HelpEntry& e = Entry(i);
    switch (e.kind) {
      case 1:
        if (i == 1 || i == 2 || i == 92) {
          Mark(i);
        }
        break;
      case kHelpKindMapThing:
        if (e.flags & (kHelpFlagFromView | kHelpFlagFromMap)) {
          Mark(i);
        }
        break;
      case 3:
        if (w.castle == nullptr) {
          break;
        }
        if (i != kManaObjectivePage) {
          Mark(i);
        } else if (objective == 0) {
          Mark(i);
          const SpriteDescriptor* font = *FontTable[1].descriptors;
          const int glyph = font != nullptr ? font[40].width : 0;
          PointAt(i, D41A0_0.str_2FECE.word_0x2FED5 * 64 / 100 + glyph + 60, 38);
        }
        break;
      case 6:
        if (HelpState.HelpFlagsA & kHelpSpellPanelOpen) {
          Mark(i);
        }
        break;
      case kHelpKindMapObjective:
        if (e.flags & (kHelpFlagFromMap | kHelpFlagSeenOnMap)) {
          Mark(i);
        }
        if (e.flags & kHelpFlagSeenOnMap) {
          ++seenOnMap;
        }
        break;
      case 5:
      case kHelpKindObjective:
      case 12:
      case 13:
        break;
      default:
        if (i != kSpellListPage) {
          Mark(i);
        }
        break;
    }
  }
  return seenOnMap;
}

// Steps 2 and 3: the map, life and water.
void MarkWizardCondition(const Wizard& w, int seenOnMap, uint8_t s) {
  const bool mapOpen = (HelpState.HelpFlagsA & kHelpMapOpen) != 0;
  if (mapOpen) {
    PointAt(2, 190 * s, 202 * s);
  } else {
    PointAt(2, 64 * s, 66 * s);
  }
  if (seenOnMap == 0 && !mapOpen) {
    Mark(4);
  }
  if ((w.thing.dword_0x4 >> 2) >= w.thing.dword_0x8) {
    Mark(5);
  }
  if (w.record.waterCounter_0x262_610 != 0) {
    Mark(3);
  }
}

// A spell found for the first time: `found` (a banner until it is in a hand, then pointing at
// the hand), the page asking for a hand, or the page asking to find it.
void MarkFoundSpell(const Wizard& w, const Hands& hands, int kind, int found, int putInHand,
                    int notFound) {
  if (!w.Holds(kind)) {
    Mark(notFound);
    return;
  }
  Mark(found);
  const SpellBook& book = w.Book();
  if (book.SpellIndexLeft_0x451_1105 != kind && book.SpellIndexRight_0x453_1107 != kind) {
    Mark(putInHand);
    return;
  }
  Entry(found).flags &= static_cast<uint16_t>(~kHelpFlagBanner);
  const bool left = book.SpellIndexLeft_0x451_1105 == kind;
  PointAt(found, left ? hands.X(540, 100) : hands.X(600, 40), hands.Y());
}

// Step 9: the castle's growth and the hits on it.
void MarkCastle(const Wizard& w) {
  if (w.castle == nullptr) {
    return;
  }
  if (w.Mana() >= static_cast<int32_t>(w.SpellObject(kCastleSpell).dword_0x8C_140) &&
      w.castle->dword_0x10_16 < 6) {
    Mark(14);
  }
  HelpEntry& hits = Entry(17);  // its target word counts down from the last hit
  if (w.record.byte_0x195_405 != 0) {
    hits.targetWord = 100;
  }
  if (hits.targetWord != 0 && --hits.targetWord != 0) {
    Mark(17);
  }
}

// Step 10: the hands and whether their spells can be cast.
void MarkHands(const Wizard& w, const Hands& hands) {
  const int left = HandKind(w.Book().SpellIndexLeft_0x451_1105);
  const int right = HandKind(w.Book().SpellIndexRight_0x453_1107);
  const uint8_t s = hands.s;
  if (w.Book().SpellIndexLeft_0x451_1105 > -1) {
    Mark(38);
  }
  if (w.Book().SpellIndexRight_0x453_1107 > -1) {
    Mark(39);
  }
  bool leftNotReady = false;
  if (left >= 0) {
    Mark(40);
    PointAt(40, hands.X(540, 100), 40 * s);
    Mark(42);
    PointAt(42, hands.X(560, 80), 16 * s);
    leftNotReady = SpellNotReady(w, left);
    if (leftNotReady) {
      Mark(41);
      PointAt(41, hands.X(540, 100), 48 * s);
    }
  }
  if (!leftNotReady && right >= 0 && SpellNotReady(w, right)) {
    Mark(41);
    PointAt(41, hands.X(600, 40), 48 * s);
  }
}

// Step 11: the current objective's page.
void MarkObjective(int objective) {
  switch (objective) {
    case 0:
      Mark(72);
      break;
    case 1:
      Mark(75);
      break;
    case 2:
      Mark(73);
      break;
    case 3:
      Mark(77);
      break;
    case 5:
      Mark(79);
      break;
    case 7:
      Mark(76);
      break;
    case 8:
      Mark(78);
      break;
    case 9:
      Mark(74);
      break;
    case kNoObjective:
      Mark(80);
      if (Entry(83).flags & kHelpFlagSeenOnMap) {
        Mark(83);
      }
      break;
    default:
      break;  // kinds 4 and 6 have no page
  }
}

void Unmark(uint16_t whenAnyOf) {
  for (int i = 1; i <= HelpState.HelpEntryCount; ++i) {
    HelpEntry& e = Entry(i);
    if (e.flags & whenAnyOf) {
      e.flags &= 0x00FE;
    }
  }
}

// Step 13: no requests without an objective or without the mini map, and none about the
// flight view's HUD over the map.
void DropRequests(int objective) {
  if (objective == kNoObjective) {
    Unmark(0x04FF);
  }
  if (HelpState.HelpFlagsA & kHelpMapOpen) {
    Unmark(kHelpFlagNotOverTheMap);
  }
  if (D41A0_0.m_GameSettings.m_Display.m_wMiniMap == 0) {
    Unmark(0x02FF);
  }
}

// Step 14: the top bar and the hands stand by the right edge on other screens.
void PlaceTopBarPoints(const Hands& hands) {
  if (hands.standard) {
    return;
  }
  const uint8_t s = hands.s;
  PointAt(36, 470 * s, 16 * s);
  PointAt(37, 470 * s, 32 * s);
  PointAt(38, hands.X(0, 100), hands.Y());
  PointAt(39, hands.X(0, 40), hands.Y());
}

// --- The spell panel's geometry

struct SpellPanelPoints {
  int slotX, slotY;  // the slot's centre
  int rowTop;        // the level boxes' top
  int boxMiddle;     // the level boxes' centre height
  int rowStart;      // the first level box's left
  int rowCentre;     // the boxes' centre
  int boxSprite;     // one level box's width
  int boxWidth;      // the same, scaled
  int slotHeight;    // one slot, scaled
  int BoxX(int level) const { return rowStart + level * boxWidth + boxWidth / 2; }
  // kept: a quarter of the slot's centre height plus a slot, not the slot's centre.
  int QuarterY() const { return (slotY + slotHeight) / 4; }
};

SpellPanelPoints SpellPanelPointsFor(int slot, uint8_t s) {
  const int w88 = HudSprite(88).width;
  const int w89 = HudSprite(89).width;
  const int h89 = HudSprite(89).height;
  const int wB = HudSprite(163).width;
  const int hB = HudSprite(163).height;
  const bool standard = StandardScreenSize();
  const int base = LowResolutionMode() ? 400 : standard ? 480 : static_cast<int>(ScreenHeight);
  const int column = slot % kSlotsPerRow;
  const int row = slot / kSlotsPerRow;
  SpellPanelPoints p{};
  p.slotHeight = s * h89;
  p.boxSprite = wB;
  p.boxWidth = wB * s;
  p.slotX = s * (column * w89 + w88) + (s * w89) / 2;
  p.slotY = base - 2 * s * h89 + row * s * h89 + (s * h89) / 2;
  p.rowTop = base - 2 * s * h89 - s * hB;
  p.boxMiddle = p.rowTop + (s * hB) / 2;
  p.rowStart = std::max(std::min(p.slotX - (3 * wB * s) / 2, (640 - 3 * wB) * s), 0);
  p.rowCentre = p.rowStart + (3 * wB * s) / 2;
  if (!standard) {
    const int shift = (static_cast<int>(ScreenWidth) - 640 * s) / 2;
    p.slotX += shift;
    p.rowStart += shift;
    p.rowCentre += shift;
  }
  return p;
}

struct Aspect {
  int entry = 0;  // 0: the aspect has nothing to say
  int x = 0, y = 0;
};

// Castle mana a level of the spell needs that the castle does not have.
bool LacksUpkeep(const Wizard& w, int upkeep) {
  return upkeep != 0 && (w.castle == nullptr || w.CastleMana() < upkeep);
}

Aspect SpellAspect(int aspect, const Wizard& w, int kind, const SpellPanelPoints& p, uint8_t s) {
  const SpellBook& book = w.Book();
  const int earned = std::min<int>(book.array_0x41D_1053z.SpellIndex[kind], 2);
  const int chosen = std::min<int>(book.subSpellIndex_0x459_1113, 2);
  switch (aspect) {
    case 0:
      return {kSpellListPage, p.rowCentre, p.rowTop};
    case 1:
      return {69, earned > 0 ? p.rowStart + (p.boxSprite + 33) * s : p.rowStart + 33 * s,
              p.rowTop + 29 * s};
    case 2:
      for (int level = 0; level < 3; ++level) {
        if (LacksUpkeep(w, SpellLevel(kind, level).upkeep)) {
          return {70, p.BoxX(level), p.boxMiddle};
        }
      }
      return {};
    case 3:
      return earned > 0 ? Aspect{71, p.BoxX(earned), p.boxMiddle} : Aspect{};
    case 4:
      return LacksUpkeep(w, SpellLevel(kind, chosen).upkeep) ? Aspect{}
                                                             : Aspect{40, p.slotX, p.QuarterY()};
    case 5:
      return {42, p.BoxX(chosen), p.boxMiddle};
    case 6:
      return SpellNotReady(w, kind) ? Aspect{41, p.slotX, p.QuarterY()} : Aspect{};
    default:
      return {};
  }
}

}  // namespace

void RequestSituationHelp(uint8_t s) {
  const Wizard w = LocalWizard();
  const Hands hands{s};
  const int objective = ObjectiveKind();
  const int seenOnMap = MarkByKind(w, objective);
  MarkWizardCondition(w, seenOnMap, s);
  for (int entry : {10, 11, 12}) {
    Entry(entry).flags |= kHelpFlagBanner;
  }
  const bool holdsAny = w.HoldsAny();
  bool castleStep = true;
  if (!holdsAny) {
    Mark(6);
  } else {
    HelpStateRecord& help = HelpState;
    if (help.HelpFlagsA & kHelpFirstSpellNext) {
      MarkFoundSpell(w, hands, 0, 10, 14, 7);
      help.HelpFlagsA &= static_cast<uint8_t>(~kHelpFirstSpellNext);
    }
    if (help.HelpFlagsA & kHelpSecondSpellNext) {
      MarkFoundSpell(w, hands, 1, 11, 14, 9);
      help.HelpFlagsA &= static_cast<uint8_t>(~kHelpSecondSpellNext);
    }
    // The castle spell before there is a castle: a page about casting it, not the castle's.
    if (w.Holds(kCastleSpell) && w.castle == nullptr) {
      MarkFoundSpell(w, hands, kCastleSpell, 12, 13, 8);
      castleStep = false;
    } else if (!w.Holds(kCastleSpell)) {
      Mark(8);
    }
  }
  if (castleStep) {
    MarkCastle(w);
  }
  if (holdsAny) {
    MarkHands(w, hands);
  }
  MarkObjective(objective);
  if (HelpState.WizardIdleFrames > 100) {
    Mark(15);
    Mark(16);
  }
  DropRequests(objective);
  PlaceTopBarPoints(hands);
}

void ShowSpellPanelHelp(uint8_t s) {
  const Wizard w = LocalWizard();
  if (!w.HoldsAny()) {
    return;
  }
  const int slot = w.Book().spellIndex_0x458_1112;
  const int kind = SpellKindInPanelSlot(slot);
  // mend: a slot or kind past the panel (a damaged save) read past the spell book; the slot
  // offers no page.
  const bool available = kind < kSpellKinds && w.Holds(kind) &&
                         (kind != kCaveOnlyKind || D41A0_0.str_2FECE.MapType == kCaveMap);
  const SpellPanelPoints points = available ? SpellPanelPointsFor(slot, s) : SpellPanelPoints{};
  HelpStateRecord& help = HelpState;
  Aspect found;
  for (int tries = 0; tries < 8 && found.entry == 0; ++tries) {
    const int aspect = help.SpellHelpCount;
    help.SpellHelpCount = static_cast<uint8_t>((help.SpellHelpCount + 1) % 8);
    if (available) {
      found = SpellAspect(aspect, w, kind, points, s);
    }
  }
  if (found.entry == 0) {
    return;
  }
  PointAt(found.entry, found.x, found.y);
  if (found.entry == kSpellListPage) {
    const int16_t names[3] = {SpellLevel(kind, 0).nameText, SpellLevel(kind, 1).nameText,
                              SpellLevel(kind, 2).nameText};
    ShowHelpEntry(kSpellListPage, 3, names, kHelpList, w.Book().subSpellIndex_0x459_1113);
    return;
  }
  ShowHelpEntry(static_cast<int16_t>(found.entry), 1, &Entry(found.entry).text, kHelpPointedBox, 0);
}
