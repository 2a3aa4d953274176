// The spell book's grid over the bottom of the screen in the spell panel states: two rows of
// 13 slots, each owned spell with its picture, level, hand and (under the pointer) its casts
// in stock, the spells still to be found as silhouettes, and the selection marker.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/data/level_loader.h"
#include "engine/shell/data/resource_table.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/ingame/hud_readings.h"
#include "engine/ui/ingame/map_hud.h"
#include "engine/ui/ingame/spell_icon.h"

namespace {

constexpr int kSlots = 26;
constexpr int kSlotsPerRow = 13;
constexpr int kRowStartSprite = 88;
constexpr int kSlotSprite = 89;
constexpr int kSelectionSprite = 90;
constexpr int kLeftHandSprite = 74;
constexpr int kRightHandSprite = 75;
constexpr int kSpellPictureSprite = 123;
constexpr int kCaveOnlyKind = 25;
constexpr uint8_t kSilhouetteColour = 166;
constexpr int kSpellPanelScene = 3;
constexpr int kCostOffset = 4;  // the level entry's cost, after the strength and a zero word

// The spell kind of each panel slot, as the panel's keys and pointer step through them.
constexpr uint8_t SpellOrderTable[kSlots] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                             13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
constexpr uint8_t kNoSpellKind = 255;

bool Allowed(int kind) {
  const int slot = LocalPlayerSlot();
  if (D41A0_0.str_2FECE.WizardMapSettings_0x360D2[slot].BlockedSpells_0x36115x[kind] != 0) {
    return false;
  }
  return kind != kCaveOnlyKind || CaveLevel != 0;
}

int64_t CostAtLevel(int kind, uint8_t level) {
  int32_t cost = 0;
  // mend: a level from a save above 2 read past the kind's three level entries; it is 2.
  std::memcpy(&cost, SpellLevelEntry(kind, std::min<int>(level, 2)) + kCostOffset, sizeof cost);
  return cost;
}

struct Panel {
  SpellPanelGeometry g;
  int rowStartWidth;
  int slotWidth;
  int slotHeight;
  int top;

  int SlotX(int slot) const {
    return g.xOffset + (rowStartWidth + (slot % kSlotsPerRow) * slotWidth) * g.scale;
  }
  int SlotY(int slot) const { return top + (slot / kSlotsPerRow) * slotHeight * g.scale; }
};

void DrawSlotSpell(const Panel& panel, int slot, int kind, Thing& wizard, const SpellBook& book) {
  const auto x = static_cast<int16_t>(panel.SlotX(slot));
  const auto y = static_cast<int16_t>(panel.SlotY(slot));
  const auto s = static_cast<uint8_t>(panel.g.scale);
  const Thing& spell = ThingAtIndex(book.array_0x333_819x.SpellEnabled[kind]);
  if (!RealThing(spell) || spell.subtype_0x40_64 != kind) {
    if (book.array_0x3E9_1001x.SpellIndex[kind] != 0 ||
        book.array_0x403_1027x.SpellIndex[kind] != 0) {
      BlitGlyphSolid(HudSprite(kSpellPictureSprite + kind), kSilhouetteColour, x, y, s);
    }
    return;
  }
  if (!BlinksWhileCharging(spell)) {
    DrawSpellPicture(x, y, spell, s);
    ShadeOutOfReach(x, y, spell, wizard, s);
  }
  const uint8_t hand = book.array_0x3B5_949x.SpellIndex[kind];
  if (hand == 1) {
    DrawHudSprite(x, y, HudSprite(kLeftHandSprite), s);
  } else if (hand == 2) {
    const int right = x + (panel.slotWidth - HudSprite(kRightHandSprite).width) * s;
    DrawHudSprite(static_cast<int16_t>(right), y, HudSprite(kRightHandSprite), s);
  }
  if (book.spellIndex_0x458_1112 == slot) {
    DrawCastsInStock(x, y, CostAtLevel(kind, book.subSpellIndex_0x459_1113), wizard, s);
  }
}

}  // namespace

uint8_t SpellKindInPanelSlot(int slot) {
  // mend: a slot from a save past the 26 read past the order table; it holds no kind.
  return slot >= 0 && slot < kSlots ? SpellOrderTable[slot] : kNoSpellKind;
}

void DrawSpellPanel() {
  SelectFont(kInGameFont);
  Panel panel{SpellPanelLayout(), HudSprite(kRowStartSprite).width, HudSprite(kSlotSprite).width,
              HudSprite(kSlotSprite).height, 0};
  panel.top = panel.g.baseHeight - 2 * panel.slotHeight * panel.g.scale;
  const auto s = static_cast<uint8_t>(panel.g.scale);
  Thing& wizard = LocalWizardThing();
  const SpellBook& book = RecordOf(wizard).str_611;
  for (int row = 0; row < 2; ++row) {
    DrawHudSprite(static_cast<int16_t>(panel.g.xOffset),
                  static_cast<int16_t>(panel.SlotY(row * kSlotsPerRow)), HudSprite(kRowStartSprite),
                  s);
  }
  for (int slot = 0; slot < kSlots; ++slot) {
    DrawHudSprite(static_cast<int16_t>(panel.SlotX(slot)), static_cast<int16_t>(panel.SlotY(slot)),
                  HudSprite(kSlotSprite), s);
    const int kind = SpellKindInPanelSlot(slot);
    if (kind >= 0 && kind < kSlots && Allowed(kind)) {
      DrawSlotSpell(panel, slot, kind, wizard, book);
    }
  }
  // mend: a selection from a save above 25 stood past the grid; it shows no marker.
  if (book.spellIndex_0x458_1112 < kSlots) {
    const int selected = book.spellIndex_0x458_1112;
    DrawHudSprite(static_cast<int16_t>(panel.SlotX(selected)),
                  static_cast<int16_t>(panel.SlotY(selected)), HudSprite(kSelectionSprite), s);
  }
  ShellServices.publishScene(kSpellPanelScene);
}
