// The things of the level on the map windows, the castle line, the other players under the
// map spell, the centre cross, and the objective's markers and arrow.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/shell/core/angles.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/ingame/hud_drawing.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/ingame/hud_readings.h"
#include "engine/ui/ingame/map_hud.h"
#include "engine/ui/ingame/map_view.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"
#include "engine/world/objectives.h"
#include "engine/world/thing_table.h"

namespace {

// Castle sprites run from here by colour index: PlayerColourIndex gives 0..7, so castles use
// 58..65 and balloons, from 66, use 66..73. DrawSpriteAt relies on these ranges to choose each
// sprite's anchor.
constexpr int kCastleSprite = 58;
constexpr int kBalloonSprite = 66;
// The slot in a wizard's book that BookSpell looks up. While that spell's word_0x2E_46 is nonzero,
// DrawThingsPass keeps it as mapSpell. That shows the other players and their balloons.
constexpr int kMapSpellKind = 12;
constexpr int kHidingSpellKind = 4;
constexpr uint8_t kSpellObjectClass = 15;

// The map type's three colours.
struct MapColours {
  uint8_t cross;
  uint8_t neutral;
  uint8_t wild;
};
// Colours for the cross, neutral and wild dots. Map types 1 and 2 have their own sets, and every
// other type falls to the default set.
MapColours ColoursOfMapType() {
  switch (HudMapType()) {
    case 1:
      return {TableColour(4095), 232, 132};
    case 2:
      return {TableColour(4095), 28, TableColour(240)};
    default:
      return {TableColour(0), 232, 28};
  }
}

enum class Shape { None, Dot, Sprite };
// A hover value other than 0 registers the thing with the help even when its shape is None.
// DrawThing skips a thing only when both the shape and the hover are empty.
struct Look {
  Shape shape = Shape::None;
  uint8_t colour = 0;
  int sprite = 0;
  int hover = 0;
};

Look Dot(uint8_t colour, int hover = 0) { return {Shape::Dot, colour, 0, hover}; }
Look Nothing(int hover = 0) { return {Shape::None, 0, 0, hover}; }

// The colour of a player thing, middle while the second flag is off, bright while on.
uint8_t BlinkingColourOf(const Thing& player) {
  const PlayerColours c = ColoursOf(RecordOf(player));
  return BlinkPhase(2) ? c.bright : c.middle;
}

// The spell object of `kind` in the book of `record`: only a class-15 thing of that kind.
const Thing* BookSpell(const WizardRecord& record, int kind) {
  const Thing& spell = ThingAtIndex(record.str_611.array_0x333_819x.SpellEnabled[kind]);
  if (!RealThing(spell) || spell.type_0x3F_63 != kSpellObjectClass ||
      spell.subtype_0x40_64 != kind) {
    return nullptr;
  }
  return &spell;
}

// Holds one eye's drawing of the things. `map` refers to the projection that DrawThingsPass keeps
// on its stack, so a pass must not outlive that call. `scale` is already forced to 1 in low
// resolution.
struct ThingsPass {
  const MapProjection& map;
  uint8_t scale;
  Thing& wizard;
  WizardRecord& record;
  MapColours colours;
  const Thing* mapSpell;  // the local map spell while it runs
  bool registers;         // the help's hover records: on the first eye's pass only

  bool OwnThing(const Thing& t) const { return t.word_0x1A_26 == wizard.word_0x1A_26; }

  bool OthersShown() const { return mapSpell != nullptr; }

  // Chooses the look by thing class. Class 11 draws sprite 83 for model 12 and sprite 84 for model
  // 31, both with hover 83. Classes 12 and 15 are hidden while bit 0 of struct_byte_0xc_12_15 is
  // set.
  Look Classify(const Thing& t) const {
    const uint8_t model = t.subtype_0x40_64;
    switch (t.type_0x3F_63) {
      case 2:
        return ClassifyScenery(model, t.byte_0x45_69);
      case 3:
        return ClassifyBuilding(t);
      case 5:
        return ClassifyCreature(t);
      case 9: {
        // The dot takes the owner's bright colour only when the owner is a building (class 3); any
        // other owner gives the fixed table colour.
        const Thing& owner = ThingAtIndex(t.word_0x1A_26);
        return Dot(RealThing(owner) && owner.type_0x3F_63 == 3 ? ColoursOf(RecordOf(owner)).bright
                                                               : TableColour(3855));
      }
      case 10:
        return ClassifyEffect(t);
      case 11:
        if (model == 12) {
          return {Shape::Sprite, 0, 83, 83};
        }
        return model == 31 ? Look{Shape::Sprite, 0, 84, 83} : Nothing();
      case 12:
      case 15:
        return (t.struct_byte_0xc_12_15 & 0x01) ? Nothing() : Dot(TableColour(3840), 20);
      case 14:
        if (model == 5) {
          return Dot(TableColour(BlinkPhase(2) ? 3840 : 4095));
        }
        return Nothing();
      default:
        return Nothing();
    }
  }

  // Model 0 in state 2 is not drawn. Model 1 keeps hover 27 in both blink phases, so the help
  // still finds it on frames where it is hidden.
  Look ClassifyScenery(uint8_t model, uint8_t state) const {
    switch (model) {
      case 0:
        return state == 2 ? Nothing() : Dot(colours.wild);
      case 1:
        return BlinkPhase(2) ? Dot(TableColour(136), 27) : Nothing(27);
      case 2:
        return Dot(BlinkPhase(3) ? TableColour(2184) : colours.wild, 22);
      case 3:
        return Nothing();
      default:
        return Dot(colours.wild);
    }
  }

  // A castle or balloon in its owner's colour: the owner is the wizard in `word_0x1A_26`; the
  // building's own record pointer is the record of no player, whose colour is slot 0's.
  Look ClassifyBuilding(const Thing& t) const {
    // The index is clamped before the cast, so a value above 255 becomes 255 instead of wrapping.
    // PlayerColourIndex then returns 0 for it. For example, 300 gives 255, then 0, then castle
    // sprite 58.
    const bool own = OwnThing(t);
    const int colour = PlayerColourIndex(
        static_cast<uint8_t>(std::min<int>(OwnersRecordOf(t).playerColorIndex_0x38_56, 255)));
    // Castles always show. A balloon shows only if it is the local wizard's own, or while the map
    // spell runs.
    if (t.subtype_0x40_64 == 2) {
      return {Shape::Sprite, 0, kCastleSprite + colour, own ? 24 : 25};
    }
    if (t.subtype_0x40_64 == 3 && (own || OthersShown())) {
      return {Shape::Sprite, 0, kBalloonSprite + colour, own ? 23 : 26};
    }
    return Nothing();
  }

  // Creatures in state 180 or 232..234, or with the hidden bit set, are not drawn. A creature
  // whose owner index names another thing takes that owner's middle colour. Only self-owned
  // creatures reach the model tests below.
  Look ClassifyCreature(const Thing& t) const {
    const uint8_t state = t.byte_0x45_69;
    if (state == 180 || (state >= 232 && state <= 234) || (t.struct_byte_0xc_12_15 & 0x01)) {
      return Nothing();
    }
    if (&ThingAtIndex(t.word_0x1A_26) != &t) {
      return Dot(ColoursOf(OwnersRecordOf(t)).middle);
    }
    const uint8_t model = t.subtype_0x40_64;
    if (model >= 12 && model <= 14) {
      return Dot(TableColour(15));
    }
    const uint16_t localOwner = wizard.word_0x1A_26;
    if (model == 22) {
      return Dot(colours.cross, t.playerEntityIndex_0x94_148 == localOwner ? 0 : 18);
    }
    // A creature is claimed when byte_0x49_73 is 13 or 14 and word_0x28_40 names the local owner.
    // Claimed creatures get no hover, and all other creatures get hover 19.
    const bool claimed =
        (t.byte_0x49_73 == 13 || t.byte_0x49_73 == 14) && t.word_0x28_40 == localOwner;
    return Dot(colours.cross, claimed ? 0 : 19);
  }

  // Models 39 and 57 without a real player are drawn neutral with hover 18, while model 45 without
  // one gets no hover. Model 78 shows only when word_0x32_50 is the local wizard's index.
  Look ClassifyEffect(const Thing& t) const {
    switch (t.subtype_0x40_64) {
      case 39:
      case 57: {
        const Thing& player = ThingAtIndex(t.playerEntityIndex_0x94_148);
        if (RealThing(player)) {
          return Dot(BlinkingColourOf(player));
        }
        return Dot(colours.neutral, 18);
      }
      case 45: {
        const Thing& player = ThingAtIndex(t.playerEntityIndex_0x94_148);
        return RealThing(player) ? Dot(BlinkingColourOf(player)) : Dot(colours.neutral);
      }
      case 78:
        if (t.word_0x32_50 == ThingIndex(&wizard)) {
          return Dot(BlinkingColourOf(wizard));
        }
        return Nothing();
      default:
        return Nothing();
    }
  }

  // Only the column is moved by the window origin. The row is used as is, because the y origin is
  // never read.
  int16_t ScreenX(MapPoint p) const { return static_cast<int16_t>(map.x0 + p.column); }

  void DrawSpriteAt(MapPoint p, int index) const {
    const SpriteDescriptor& sprite = HudSprite(index);
    // In low resolution the sprite is always drawn at scale 1. Balloons stand centred on the
    // point, castles stand by their left corner, and sprites 83 and 84 are centred both ways.
    if (map.lowRes) {
      // The sprite's sizes are in 640 x 480 units; the point is doubled.
      const int x = 2 * ScreenX(p);
      const int y = 2 * p.row;
      if (index >= 66 && index <= 73) {
        DrawSprite(static_cast<int16_t>(x - sprite.width / 2),
                   static_cast<int16_t>(y - sprite.height), sprite, 1);
      } else if (index >= 58 && index <= 65) {
        DrawSprite(static_cast<int16_t>(x), static_cast<int16_t>(y - sprite.height), sprite, 1);
      } else if (index == 83 || index == 84) {
        DrawSprite(static_cast<int16_t>(x - sprite.width / 2),
                   static_cast<int16_t>(y - sprite.height / 2), sprite, 1);
      }
      return;
    }
    // For example, index 62 with width 10 at scale 2 gives w = 20, so the sprite starts 10 pixels
    // left of the point.
    const int w = sprite.width * scale;
    const int h = sprite.height * scale;
    // kept: below 60 the corner, from 60 on the middle of the bottom edge stands on the point
    // (castles of colours 2-7 are centred).
    const int x = index < 60 ? ScreenX(p) : ScreenX(p) - w / 2;
    DrawSprite(static_cast<int16_t>(x), static_cast<int16_t>(p.row - h), sprite, scale);
  }

  // The thing is classified before it is projected, so things that are neither drawn nor hovered
  // cost no projection. Hovers are registered only on the pass whose `registers` is set.
  void DrawThing(Thing& t) const {
    const Look look = Classify(t);
    if (look.shape == Shape::None && look.hover == 0) {
      return;
    }
    const MapPoint p = map.Project(t.array_0x4C_76.x, t.array_0x4C_76.y);
    if (!map.Inside(p)) {
      return;
    }
    if (look.shape == Shape::Dot) {
      FillMapSquare(map, p.column, p.row, scale, look.colour);
    } else if (look.shape == Shape::Sprite) {
      DrawSpriteAt(p, look.sprite);
    }
    if (look.hover != 0 && registers) {
      RegisterMapHover(&t, ScreenX(p), static_cast<int16_t>(p.row), look.hover);
    }
  }

  // Draws a dotted line from the wizard to the castle, one dot every 4 pixels. The start, 4 + turn
  // % 4, makes the dots creep one pixel each turn and repeat every four turns. The first dot
  // outside the window ends the line.
  void DrawCastleLine() const {
    const Thing& castle = ThingAtIndex(record.CastleEntityIndex_0x3A_58);
    if (record.CastleEntityIndex_0x3A_58 == 0 || !RealThing(castle)) {
      return;
    }
    const MapPoint from = map.Project(wizard.array_0x4C_76.x, wizard.array_0x4C_76.y);
    const MapPoint to = map.Project(castle.array_0x4C_76.x, castle.array_0x4C_76.y);
    const int64_t dx = to.column - from.column;
    const int64_t dy = to.row - from.row;
    // The squared length is capped at INT32_MAX before the square root. If d is 0 the loop never
    // runs, since k starts at 4 or more, so there is no division by zero. For example, dx 30 and
    // dy 40 give d 50; at turn 6, k runs 6, 10, ..., 50.
    const auto d = static_cast<int64_t>(
        IntegerSqrt(static_cast<uint32_t>(std::min<int64_t>(dx * dx + dy * dy, INT32_MAX))));
    const uint8_t colour = TableColour(4095);
    for (int64_t k = 4 + LocalPlayerRecord().Turn_2BE0_11248 % 4; k <= d; k += 4) {
      const MapPoint dot{from.column + static_cast<int>(dx * k / d),
                         from.row + static_cast<int>(dy * k / d)};
      if (!map.Inside(dot)) {
        return;
      }
      BlendMapPixel(map, dot.column, dot.row, colour);
    }
  }

  // Called only when mapSpell is non-null. A running hiding spell hides the other wizard while the
  // map spell's byte_0x46_70 is 0 or 1. byte_0x1BF_447 hides them only at 0.
  bool Hides(const WizardRecord& other) const {
    const Thing* hiding = BookSpell(other, kHidingSpellKind);
    const uint8_t sight = mapSpell->byte_0x46_70;
    if (hiding != nullptr && hiding->word_0x2E_46 != 0 && sight <= 1) {
      return true;
    }
    return sight == 0 && other.byte_0x1BF_447 != 0;
  }

  void DrawOtherPlayers() const {
    if (mapSpell == nullptr) {
      return;
    }
    // The player count from the game state is clamped to the slot table, so a bad count cannot
    // index past array_0x2BDE.
    const int players = std::clamp<int>(D41A0_0.NumberOfPlayers_0xe, 0, kPlayerSlots);
    for (int slot = 0; slot < players; ++slot) {
      PlayerRecord& player = D41A0_0.array_0x2BDE[slot];
      Thing& other = ThingAtIndex(player.playerIndex_0x00a_2BE4_11240);
      if (slot == LocalPlayerSlot() || !RealThing(other) || other.dword_0x8 < 0) {
        continue;
      }
      const WizardRecord& otherRecord = RecordOf(other);
      if (Hides(otherRecord)) {
        continue;
      }
      const MapPoint p = map.Project(other.array_0x4C_76.x, other.array_0x4C_76.y);
      if (!map.Inside(p)) {
        continue;
      }
      const uint8_t bright = ColoursOf(otherRecord).bright;
      FillMapSquare(map, p.column, p.row, 1, bright);
      const int factor = map.lowRes ? 2 : 1;
      // strnlen bounded by the array size stops a name with no terminator at the array's end.
      const std::string name(
          player.WizardName_0x39f_2BFA_12157,
          strnlen(player.WizardName_0x39f_2BFA_12157, sizeof player.WizardName_0x39f_2BFA_12157));
      // The name starts 4 pixels right of the dot. In low resolution it is doubled into
      // full-screen coordinates, because the window's columns and rows are halved.
      FrameDrawing().drawString(name.c_str(), static_cast<int16_t>(factor * ScreenX(p) + 4),
                                static_cast<int16_t>(factor * p.row), bright, 1);
    }
  }

  // The arms are width / 12 long. The vertical bar skips the rows the horizontal bar already
  // blended, so no pixel is blended twice. For example, width 120 at scale 1 gives arm 10, centred
  // on column 59.
  void DrawCross() const {
    const int arm = map.width / 12;
    const int thick = scale <= 1 ? 1 : scale;
    const int cx = map.width / 2 - (scale <= 1 ? 1 : 0);
    const int cy = map.height / 2;
    for (int row = cy; row < cy + thick; ++row) {
      for (int column = cx - arm; column <= cx + arm; ++column) {
        BlendMapPixel(map, column, row, colours.cross);
      }
    }
    for (int row = cy - arm; row <= cy + arm; ++row) {
      if (row >= cy && row < cy + thick) {
        continue;
      }
      for (int column = cx; column < cx + thick; ++column) {
        BlendMapPixel(map, column, row, colours.cross);
      }
    }
  }
};

}  // namespace

// Maps a player slot to a colour index 0..7. Slots outside 0..7 give 0. In a multiplayer game the
// slot's chosen colour goes through kByChoice, and a choice of 8 or more gives 0. Otherwise the
// slot goes through kBySlot, so slot 2 gives 4.
uint8_t PlayerColourIndex(int slot) {
  static constexpr uint8_t kByChoice[8] = {0, 4, 1, 2, 5, 7, 3, 6};
  static constexpr uint8_t kBySlot[8] = {0, 1, 4, 3, 2, 5, 7, 6};
  if (slot < 0 || slot > 7) {
    return 0;
  }
  if (MultiplayerGame()) {
    const uint8_t chosen = D41A0_0.array_0x2BDE[slot].dword_0x3E6_2BE4_12228.byte_0x1C0_448;
    return chosen < 8 ? kByChoice[chosen] : 0;
  }
  return kBySlot[slot];
}

namespace {

// Drawing order matters. The castle line goes first so that things cover it, then things
// 1..kThingCount - 1 of classes 2..15, then the other players, and the cross last on top. Thing 0
// is never drawn.
void DrawThingsPass(int16_t x0, uint16_t centreX, uint16_t centreY, uint16_t width, uint16_t height,
                    uint16_t heading, uint16_t zoom, uint8_t scale, bool registers) {
  const MapProjection map =
      MapProjection::Of(x0, centreX, centreY, width, height, heading, zoom, scale);
  if (!map.valid) {
    return;
  }
  Thing& wizard = LocalWizardThing();
  WizardRecord& record = RecordOf(wizard);
  const Thing* mapSpell = BookSpell(record, kMapSpellKind);
  if (mapSpell != nullptr && mapSpell->word_0x2E_46 == 0) {
    mapSpell = nullptr;
  }
  const uint8_t s = map.lowRes ? 1 : scale;
  ThingsPass pass{map, s, wizard, record, ColoursOfMapType(), mapSpell, registers};
  pass.DrawCastleLine();
  for (int i = 1; i < static_cast<int>(kThingCount); ++i) {
    Thing& t = ThingAt(i);
    if (t.type_0x3F_63 >= 2 && t.type_0x3F_63 <= 15) {
      pass.DrawThing(t);
    }
  }
  pass.DrawOtherPlayers();
  pass.DrawCross();
}

}  // namespace

void DrawMapThings(int16_t x0, int16_t, uint16_t centreX, uint16_t centreY, uint16_t width,
                   uint16_t height, uint16_t heading, uint16_t zoom, uint8_t scale) {
  DrawThingsPass(x0, centreX, centreY, width, height, heading, zoom, scale, true);
}

// The second eye's pass does not register hovers, so each hover is registered once a frame.
void DrawMapThingsStereo(int16_t x0, int16_t, uint16_t centreX, uint16_t centreY, uint16_t width,
                         uint16_t height, uint16_t heading, uint16_t zoom) {
  DrawThingsPass(x0, centreX, centreY, width, height, heading, zoom, 1, true);
  RepeatForSecondEye(
      [&] { DrawThingsPass(x0, centreX, centreY, width, height, heading, zoom, 1, false); });
}

// --- Objective markers

namespace {

constexpr int kObjectives = 8;
constexpr int kArrowHover = 82;

// A thing an objective's pointer names, or null when it points at no thing of the table.
Thing* ObjectiveThing(const Objective& objective) {
  const Thing* first = &ThingAt(0);
  const Thing* p = objective.str_36552_un.thing;
  // mend: a pointer from a damaged save that is not a thing of the table names none.
  const auto offset = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(first);
  if (p == nullptr || reinterpret_cast<uintptr_t>(p) < reinterpret_cast<uintptr_t>(first) ||
      offset % sizeof(Thing) != 0 || offset / sizeof(Thing) >= kThingCount || offset == 0) {
    return nullptr;
  }
  return &ThingAt(static_cast<int>(offset / sizeof(Thing)));
}

// `target` is the arrow's goal: either the one bound thing, or the nearest marked thing. When
// there is no target, `place` is used if hasPlace is set.
struct MarkerPass {
  const MapProjection& map;
  uint8_t scale;
  Thing& wizard;
  Thing* target = nullptr;  // the arrow's
  uint32_t nearest = UINT32_MAX;
  bool hasPlace = false;
  Axis3D place{};

  // PlotMapMarker: inside for a marker, drawn one turn in four.
  bool Plot(uint16_t x, uint16_t y, uint8_t colour, MapPoint& at) const {
    at = map.Project(x, y);
    if (!map.MarkerInside(at)) {
      return false;
    }
    if (TurnTick % 4 == 0) {
      const int shift = scale >= 3 ? (scale - 1) / 2 : 0;
      const int size = 3 * scale;
      const int pitch = map.lowRes ? 320 : static_cast<int>(ScreenWidth);
      DrawMarkerFrame(ScreenBuffer, ScreenTargetBytes(), map.x0 + at.column - scale - shift,
                      at.row - scale - shift, size, size, scale, pitch, colour);
      RepeatForSecondEye([&] {
        DrawMarkerFrame(ScreenBuffer, ScreenTargetBytes(), map.x0 + at.column - 1, at.row - 1, 3, 3,
                        1, pitch, colour);
      });
    }
    return true;
  }

  // With nearestWins false the thing simply becomes the target. Otherwise the thing nearest the
  // wizard in 3D wins, and on a tie the earlier thing is kept.
  void MarkThing(Thing& t, bool nearestWins) {
    MapPoint at{};
    if (Plot(t.array_0x4C_76.x, t.array_0x4C_76.y, TableColour(3840), at)) {
      RegisterMapHover(&t, static_cast<int16_t>(map.x0 + at.column), static_cast<int16_t>(at.row),
                       kArrowHover);
    }
    if (!nearestWins) {
      target = &t;
      return;
    }
    const uint32_t d = Distance3D(t.array_0x4C_76, wizard.array_0x4C_76);
    if (target == nullptr || d < nearest) {
      target = &t;
      nearest = d;
    }
  }

  // A place marker has no thing, so it registers hover 81 with null. The arrow aims at the place
  // at height 0.
  void MarkPlace(const Axis2D& at2) {
    MapPoint at{};
    if (Plot(at2.x, at2.y, TableColour(4080), at)) {
      RegisterMapHover(nullptr, static_cast<int16_t>(map.x0 + at.column),
                       static_cast<int16_t>(at.row), 81);
    }
    hasPlace = true;
    place = {at2.x, at2.y, 0};
  }

  void MarkKindList(uint32_t kind) {
    // The level's creatures of that kind, as the per-turn update listed them.
    ForEachInList(CreatureKindList(kind), [this](Thing* t) { MarkThing(*t, true); });
  }

  void MarkUpgradeChain(uint32_t firstType) {
    // The buildings whose standing keeps the objective open, as its test counts them.
    const UpgradeChain chain = UpgradeChainFrom(firstType);
    ForEachInList(TurnThingLists[kTurnListBuildings], [&](Thing* building) {
      if (chain.Holds(*building)) {
        MarkThing(*building, true);
      }
    });
  }

  // Takes the first class-11 marker of `model` in the turn's marker list as the target. Nothing is
  // plotted.
  void FirstMarkerTarget(uint8_t model) {
    ForEachInList(TurnThingLists[kTurnListMarkers], [&](Thing* marker) {
      if (target == nullptr && marker->type_0x3F_63 == 11 && marker->subtype_0x40_64 == model) {
        target = marker;
      }
    });
  }

  void DrawArrow(uint16_t heading) const {
    // The arrow shows only while bit 6 of TurnTick is set and blink phase 6 is on, and only when
    // there is a target or a place.
    if ((TurnTick & 0x40) == 0 || !BlinkPhase(6) || (target == nullptr && !hasPlace)) {
      return;
    }
    const Axis3D to = target != nullptr ? target->array_0x4C_76 : place;
    const Axis3D& from = wizard.array_0x4C_76;
    // The arrow sits along the direction from the wizard, 512 short of the goal and at most 15872
    // out. For example, a goal 2000 away gives a step of 1488.
    const int64_t d = static_cast<int64_t>(Distance3D(from, to)) - 512;
    const uint16_t direction =
        VectorAngle(static_cast<int16_t>(to.x - from.x), static_cast<int16_t>(to.y - from.y));
    const int a = direction & kAngleMask;
    // kept: within 512 the offset is negative and the arrow stands behind the wizard.
    const int64_t step = std::min<int64_t>(d, 15872);
    const auto x = static_cast<uint16_t>(from.x + ((step * SineTable[a]) >> 16));
    const auto y = static_cast<uint16_t>(from.y - ((step * SineTable[a + 512]) >> 16));
    const MapPoint at = map.Project(x, y);
    // The outline is turned by the direction less the map's heading, so the arrow points the right
    // way on a rotated map. The entry 512 further on in SineTable serves as the cosine, as in the
    // projection.
    const int turn = (direction - heading) & kAngleMask;
    const int64_t sn = SineTable[turn];
    const int64_t cs = SineTable[turn + 512];
    // The outline's corners in 1/16 pixel, along (u) and across (v) the direction.
    static constexpr int kCorners[8][2] = {{368, 0},    {144, 208}, {144, 64},   {-368, 64},
                                           {-368, -64}, {144, -64}, {144, -208}, {368, 0}};
    int px[8];
    int py[8];
    for (int i = 0; i < 8; ++i) {
      const int64_t u = kCorners[i][0] * scale;
      const int64_t v = kCorners[i][1] * scale;
      px[i] = map.x0 + at.column + static_cast<int>(((u * sn + v * cs) >> 16) / 16);
      py[i] = at.row + static_cast<int>(((v * sn - u * cs) >> 16) / 16);
    }
    const int factor = map.lowRes ? 2 : 1;
    // The last corner repeats the first, so 7 lines close the outline.
    for (int i = 0; i < 7; ++i) {
      DrawHudLine(static_cast<int16_t>(px[i] * factor), static_cast<int16_t>(py[i] * factor),
                  static_cast<int16_t>(px[i + 1] * factor),
                  static_cast<int16_t>(py[i + 1] * factor), TableColour(3840));
    }
  }
};

}  // namespace

// In a multiplayer game nothing is plotted. Only the arrow is drawn, to the first marker of model
// 12 once the level has ended and of model 31 before that.
void DrawMapMarkers(int16_t x0, int16_t, uint16_t centreX, uint16_t centreY, uint16_t width,
                    uint16_t height, uint16_t heading, uint16_t zoom, uint8_t scale) {
  const MapProjection map =
      MapProjection::Of(x0, centreX, centreY, width, height, heading, zoom, scale);
  if (!map.valid) {
    return;
  }
  Thing& wizard = LocalWizardThing();
  MarkerPass pass{map, map.lowRes ? uint8_t{1} : scale, wizard};
  const auto& status = D41A0_0.struct_0x3659C[LocalPlayerSlot()].substr_3659C;
  if (MultiplayerGame()) {
    pass.FirstMarkerTarget(status.IsLevelEnd_0 != 0 ? 12 : 31);
    pass.DrawArrow(heading);
    return;
  }
  // mend: a step of 8 or more from a save read past the eight objectives; nothing is marked.
  if (status.IsLevelEnd_0 != 0 || status.ObjectiveText_1 >= kObjectives) {
    return;
  }
  const Objective& objective = D41A0_0.struct_0x3654C[status.ObjectiveText_1];
  // The objective's thing pointer is used only when bit 0 of str_3654D_byte1 is set.
  const bool bound = (objective.str_3654D_byte1 & 0x01) != 0;
  switch (objective.str_3654C_byte0) {
    case 1:
    case 2:
    case 3:
    case 6:
      if (Thing* t = bound ? ObjectiveThing(objective) : nullptr) {
        pass.MarkThing(*t, false);
      }
      break;
    case 5:
      pass.MarkPlace(objective.str_3654E_axis);
      break;
    case 7:
      pass.MarkKindList(objective.str_36552_un.dword);
      break;
    case 9:
      pass.MarkUpgradeChain(objective.str_36552_un.dword);
      break;
    // Objective kinds other than those above mark nothing and draw no arrow.
    default:
      return;
  }
  pass.DrawArrow(heading);
}
