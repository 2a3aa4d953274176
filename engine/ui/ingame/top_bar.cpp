// The top bar's three boxes (castle, balloons, wizard) and the spell icons of the hands.
#include <algorithm>
#include <cstring>

#include "engine/actors/actors.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/data/resource_table.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/ingame/hud_drawing.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/ingame/hud_readings.h"
#include "engine/ui/ingame/map_hud.h"
#include "engine/ui/ingame/spell_icon.h"

namespace {

// Sprite indices below are in the HUD sprite set; kLifeColour is a palette index.
constexpr int kBarFrameSprite = 40;
constexpr int kBoxSprite = 41;
constexpr int kBoxFrameSprite = 42;
constexpr int kWizardSprite = 43;
constexpr int kBalloonCountSprite = 50;
constexpr int kEmptyBoxSprite = 54;
constexpr int kFlashingBoxSprite = 55;
constexpr int kIconSprite = 1;
constexpr int kChargingIconSprite = 2;
constexpr int kSpellPictureSprite = 123;
constexpr uint8_t kLifeColour = 123;
// Bars are measured in 64 units and each unit is s pixels wide, so a full bar is 64 pixels at
// scale 1 and 128 at scale 2.
constexpr int kBarUnits = 64;
constexpr int kBalloonSlots = 3;
constexpr int kSpellKinds = 26;
// 54 squares fill 27 columns of two rows, each 2s wide.
constexpr int kMaxStockSquares = 54;

using Int64 = int64_t;

// s x min(part x 64 / whole, 64) pixels long, from (x, y); nothing under 2 pixels.
void DrawBar(Int64 x, Int64 y, Int64 part, Int64 whole, int s, Int64 height, uint8_t colour) {
  // mend: a whole of 0 or less (a thing with no maximum life, a level before its first mana
  // tally) divided by zero; such a bar is not drawn.
  if (whole <= 0) {
    return;
  }
  // The part is clamped to the whole: part 30 of 120 at s = 2 gives 30 * 64 / 120 = 16 units, or
  // 32 pixels; part 200 of 120 stays at 64 units.
  const Int64 length = s * std::min(part * kBarUnits / whole, Int64{kBarUnits});
  // This also skips a negative part, which gives a negative length.
  if (length < 2) {
    return;
  }
  FillRect(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(length),
           static_cast<int16_t>(height), colour);
}

Int64 SpriteWidth(int index) { return HudSprite(index).width; }

void HudSpriteAt(Int64 x, Int64 y, int index, uint8_t s) {
  DrawHudSprite(static_cast<int16_t>(x), static_cast<int16_t>(y), HudSprite(index), s);
}

void SpriteAt(Int64 x, Int64 y, Int64 index, uint8_t s) {
  // The index comes from game values, so it is clamped to -1..kSpriteSetCapacity before the
  // lookup.
  DrawSprite(static_cast<int16_t>(x), static_cast<int16_t>(y),
             HudSprite(static_cast<int>(std::clamp<Int64>(index, -1, kSpriteSetCapacity))), s);
}

// The box, flashing while its counter runs and the first parity flag is on (the counter runs
// down only on those frames).
void DrawBox(Int64 x, uint8_t& flashCounter, uint8_t s) {
  int sprite = kBoxSprite;
  // The counter is decremented only on frames where BlinkPhase(1) holds, so a counter of n lasts n
  // lit frames, not n frames.
  if (flashCounter > 0 && BlinkPhase(1)) {
    sprite = kFlashingBoxSprite;
    --flashCounter;
  }
  HudSpriteAt(x, 2 * s, sprite, s);
}

Thing* CastleOf(const WizardRecord& record) {
  // Returns null when the record's castle index does not name a real thing; both box drawers test
  // for that.
  Thing& castle = ThingAtIndex(record.CastleEntityIndex_0x3A_58);
  return RealThing(castle) ? &castle : nullptr;
}

// Maps levels 1-3 to one balloon, 4-5 to two and 6-7 to three; any other value gives 0.
int BalloonCount(Int64 castleLevel) {
  if (castleLevel >= 1 && castleLevel <= 3) {
    return 1;
  }
  if (castleLevel == 4 || castleLevel == 5) {
    return 2;
  }
  return castleLevel == 6 || castleLevel == 7 ? 3 : 0;
}

// Holds the state the three box drawers share for one frame; total is the level's mana total and
// is the whole of every mana bar.
struct TopBar {
  Thing& wizard;
  WizardRecord& record;
  PlayerColours colours;
  Int64 total;
  uint8_t s;

  void DrawCastleBox(Int64 x1, Thing* castle) {
    // A castle at level 0 shows the empty box, like a missing castle.
    if (castle == nullptr || castle->dword_0x10_16 == 0) {
      HudSpriteAt(x1, 2 * s, kEmptyBoxSprite, s);
      return;
    }
    DrawBox(x1, record.byte_0x195_405, s);
    // The picture sprite is offset by the castle level: level 3 gives 43 + 3 = 46.
    SpriteAt(x1 + 2 * s, 2 * s, Int64{kWizardSprite} + castle->dword_0x10_16, s);
    SpriteAt(x1 + 38 * s, 2 * s, kBoxFrameSprite, s);
    const Int64 barX = x1 + 58 * s;
    DrawBar(barX, 10 * s, castle->dword_0x8, castle->dword_0x4, s, 10 * s, kLifeColour);
    const Int64 d = castle->dword_0x8C_140;
    const Int64 e = Int64{castle->dword_0x90_144} + record.dword_0x13C_316;
    // When the two values differ, d is drawn in the middle colour and e over it in the bright
    // colour, so any part of d past e shows in middle. When they are equal, one bar alternates
    // between the two colours.
    if (e != d) {
      DrawBar(barX, 28 * s, d, total, s, 10 * s, colours.middle);
      DrawBar(barX, 28 * s, e, total, s, 10 * s, colours.bright);
    } else {
      DrawBar(barX, 28 * s, e, total, s, 10 * s, BlinkPhase(2) ? colours.middle : colours.bright);
    }
    const Int64 target = D41A0_0.str_2FECE.word_0x2FED5;
    if (!MultiplayerGame() && target != 0) {
      // The share is taken of the bar's 64 units: at most 100 per cent.
      const Int64 markX = barX + s * (std::min<Int64>(target, 100) * kBarUnits / 100);
      const uint8_t colour = BlinkPhase(2) ? colours.middle : colours.bright;
      // The mana bar spans 28s to 38s, so the two 2s squares sit just above it (26s) and just
      // below it (38s).
      FillRect(static_cast<int16_t>(markX), static_cast<int16_t>(26 * s),
               static_cast<int16_t>(2 * s), static_cast<int16_t>(2 * s), colour);
      FillRect(static_cast<int16_t>(markX), static_cast<int16_t>(38 * s),
               static_cast<int16_t>(2 * s), static_cast<int16_t>(2 * s), colour);
    }
  }

  void DrawBalloonBox(Int64 x2, Thing* castle) {
    if (castle == nullptr) {
      HudSpriteAt(x2, 2 * s, kEmptyBoxSprite, s);
      return;
    }
    DrawBox(x2, record.byte_0x197_407, s);
    // kept: a castle below level 1 shows the sprite of no balloons, 50.
    SpriteAt(x2 + 2 * s, 2 * s, kBalloonCountSprite + BalloonCount(castle->dword_0x10_16), s);
    SpriteAt(x2 + 38 * s, 2 * s, kBoxFrameSprite, s);
    // Each of up to three balloons gets a pair of thin 2s rows, stacked 2s apart. Slots that are
    // not real things, or that have a negative 0x8 value, leave their rows empty.
    for (int i = 0; i < kBalloonSlots; ++i) {
      Thing& balloon = ThingAtIndex(record.array_0x3C_60[i]);
      if (!RealThing(balloon) || balloon.dword_0x8 < 0) {
        continue;
      }
      DrawBar(x2 + 58 * s, 12 * s + 2 * s * i, balloon.dword_0x8, balloon.dword_0x4, s, 2 * s,
              kLifeColour);
      // Unlike the castle's bar, this second bar measures dword_0x90 against the balloon's own
      // dword_0x8C, not against the level total.
      DrawBar(x2 + 58 * s, 30 * s + 2 * s * i, balloon.dword_0x90_144, balloon.dword_0x8C_140, s,
              2 * s, colours.bright);
    }
  }

  void DrawWizardBox(Int64 x3) {
    DrawBox(x3, record.PlayerHitFrameTime_406, s);
    // The picture and frame fade only on BlinkPhase(2) frames, so they alternate between
    // translucent and solid while the flag bit 0x20 or the record word is set.
    const bool faded =
        ((wizard.struct_byte_0xc_12_15 & 0x20) != 0 || record.word_0x159_345 != 0) && BlinkPhase(2);
    const auto draw = faded ? DrawSpriteTranslucent : DrawSprite;
    draw(static_cast<int16_t>(x3 + 2 * s), static_cast<int16_t>(2 * s), HudSprite(kWizardSprite),
         s);
    draw(static_cast<int16_t>(x3 + 38 * s), static_cast<int16_t>(2 * s), HudSprite(kBoxFrameSprite),
         s);
    const Int64 barX = x3 + 58 * s;
    DrawBar(barX, 10 * s, wizard.dword_0x8, wizard.dword_0x4, s, 10 * s, kLifeColour);
    // The middle-colour bar is drawn first, so the bright bar covers its start.
    DrawBar(barX, 28 * s, wizard.dword_0x8C_140, total, s, 10 * s, colours.middle);
    DrawBar(barX, 28 * s, wizard.dword_0x90_144, total, s, 10 * s, colours.bright);
  }
};

const char* LevelNumeral(uint8_t level) {
  static constexpr const char* kNumerals[] = {"I", "II", "III", "IV", "V"};
  // mend: a level byte from a save above 4 read past the five numerals; it shows none.
  return level < 5 ? kNumerals[level] : nullptr;
}

}  // namespace

// The kind bit 0x04 sits in the second byte of the definition row. The caller must check the kind
// is below 26 first. While the charge counter is 1..31, the icon is skipped on BlinkPhase(1)
// frames.
bool BlinksWhileCharging(const Thing& spell) {
  const uint8_t kindBits = SpellDefinitionTable[spell.subtype_0x40_64][1];
  return (kindBits & 0x04) != 0 && spell.word_0x2E_46 >= 1 && spell.word_0x2E_46 <= 31 &&
         BlinkPhase(1);
}

namespace {

bool CastleReaches(const WizardRecord& owner, Int64 requirement) {
  const Thing* castle = CastleOf(owner);
  // No castle counts as not reaching any requirement.
  return castle != nullptr && Int64{castle->dword_0x90_144} >= requirement;
}

}  // namespace

void DrawCastsInStock(int16_t x, int16_t y, Int64 cost, const Thing& owner, uint8_t s) {
  // mend: a cost of 0 or less divided by zero (or counted backwards); no stock is shown.
  if (cost <= 0) {
    return;
  }
  const PlayerColours colours = ColoursOf(RecordOf(owner));
  // The field is read as a signed 32-bit value before widening.
  const Int64 mana = static_cast<int32_t>(owner.dword_0x90_144);
  // This is the progress toward the next cast, across 56s pixels: mana 250 and cost 100 at s = 1
  // give 50 * 56 / 100 = 28 pixels.
  const Int64 partial = (mana % cost) * 56 * s / cost;
  if (partial > 0) {
    FillRect(static_cast<int16_t>(x + 4 * s), static_cast<int16_t>(y + 36 * s),
             static_cast<int16_t>(partial), static_cast<int16_t>(4 * s), colours.middle);
  }
  const Int64 casts = std::min<Int64>(mana / cost, kMaxStockSquares);
  for (Int64 i = 0; i < casts; ++i) {
    // Even casts go in the top row and odd casts in the row below, so casts 0 and 1 share the
    // first column. The squares are drawn over the same strip as the partial bar.
    FillRect(static_cast<int16_t>(x + 4 * s + 2 * s * (i / 2)),
             static_cast<int16_t>(y + 36 * s + 2 * s * (i % 2)), static_cast<int16_t>(2 * s),
             static_cast<int16_t>(2 * s), colours.bright);
  }
}

void DrawSpellPicture(int16_t x, int16_t y, const Thing& spell, uint8_t s) {
  // A non-zero charge counter swaps the background to the charging sprite.
  HudSpriteAt(x, y, spell.word_0x2E_46 != 0 ? kChargingIconSprite : kIconSprite, s);
  SpriteAt(x, y, kSpellPictureSprite + spell.subtype_0x40_64, s);
  if (const char* numeral = LevelNumeral(spell.byte_0x46_70)) {
    const Int64 length = static_cast<Int64>(std::strlen(numeral));
    // The numeral is right-aligned inside the icon at 8 pixels per character: for width 40 and
    // "III", the offset is 40 - 24 - 2 = 14, so it starts at x + 14s.
    FrameDrawing().drawString(
        numeral, static_cast<int16_t>(x + s * (SpriteWidth(kIconSprite) - 8 * length - 2)), y,
        TableColour(0), s);
  }
}

void ShadeOutOfReach(int16_t x, int16_t y, const Thing& spell, const Thing& owner, uint8_t s) {
  const Int64 requirement = spell.dword_0x88_136;
  // A requirement of 0 never shades the icon.
  if (requirement == 0 || CastleReaches(RecordOf(owner), requirement)) {
    return;
  }
  const SpriteDescriptor& icon = HudSprite(kIconSprite);
  ShadeRect(x, y, static_cast<int16_t>(icon.width * s), static_cast<int16_t>(icon.height * s),
            HudMapType() == 0 ? 48 : 16);
}

void DrawTopBar(Thing& wizard, uint8_t scale) {
  const uint8_t s = scale;
  WizardRecord& record = RecordOf(wizard);
  TopBar bar{wizard, record, ColoursOf(record), LevelManaTotal(), s};
  HudSpriteAt(2 * s, 2 * s, kBarFrameSprite, s);
  const Int64 boxWidth = s * SpriteWidth(kBoxSprite);
  // The first box starts 2s right of the bar frame's sprite. The boxes follow one box width apart,
  // and all three share one castle lookup.
  const Int64 x1 = s * (SpriteWidth(kBarFrameSprite) + 2);
  Thing* castle = CastleOf(record);
  bar.DrawCastleBox(x1, castle);
  bar.DrawBalloonBox(x1 + boxWidth, castle);
  bar.DrawWizardBox(x1 + 2 * boxWidth);
}

void DrawSpellIcon(int16_t x, int16_t y, Thing& spellThing, uint8_t scale) {
  const Thing& owner = ThingAtIndex(spellThing.word_0x28_40);
  // mend: a kind above 25 read past the spell table; such an object has no icon.
  if (!RealThing(spellThing) || !RealThing(owner) || spellThing.subtype_0x40_64 >= kSpellKinds) {
    return;
  }
  // The font is selected before the blink test, so it is set even on frames where the icon is
  // skipped.
  SelectFont(kInGameFont);
  if (BlinksWhileCharging(spellThing)) {
    return;
  }
  DrawSpellPicture(x, y, spellThing, scale);
  DrawCastsInStock(x, y, static_cast<int32_t>(spellThing.dword_0x8C_140), owner, scale);
  ShadeOutOfReach(x, y, spellThing, owner, scale);
}
