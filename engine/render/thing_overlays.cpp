// What an upright image of a thing carries besides its pixels: a player wizard's name label
// with its life bar, and its registration with the in-game help.
#include <algorithm>
#include <cstring>

#include "engine/render/thing_sprite.h"
#include "engine/render/view_port.h"
#include "engine/render/wrapping_math.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/draw/text_draw.h"
#include "engine/ui/output/level_palette.h"
#include "engine/ui/output/screen_output.h"

namespace {

constexpr int kNameBytes = 32;
constexpr int kLabelCharWidth = 8;
constexpr int kLabelHeight = 18;
constexpr int kLabelRise = 20;
constexpr int kEdge = 2;
constexpr int kBarRow = 14;
constexpr int kRightMargin = 4;
constexpr int kBottomMargin = 22;
constexpr int kTextIndent = 4;
constexpr uint8_t kHighestMapType = 2;
constexpr uint32_t kNearestTaken = 1024;

int16_t Wrap16(int32_t v) { return static_cast<int16_t>(v); }

// A 2D coordinate from a view coordinate: doubled on the 320 x 200 screen, where the 2D
// drawing halves it again.
int32_t ScreenCoordinate(int32_t v) { return (ScreenMode & 1) ? v * 2 : v; }

// The 3D view's rectangle on the screen in 2D drawing coordinates.
struct ViewRectangle {
  int32_t left, top, width, height;
};

// mend: the 1995 label took its rectangle's corner from what the menu states and the
// view-size keys computed from the screen size of their moment, and its size from the view
// port. A screen change after that (a level's first turn runs at 320 x 200, then the level
// switches to 640 x 480) left the corner stale: at view size 30 the labels stood 40 pixels
// left of and 35 above their wizards and were cut off 40 pixels early, on every later level
// too. And the rectangle was in screen pixels while the label's point is in 2D drawing
// coordinates, so on the 320 x 200 screen only wizards in the view's top left quarter had
// labels. The rectangle is the view port the frame has just set (the normal view or the
// map's narrow one), in 2D drawing coordinates: doubled on the 320 x 200 screen.
ViewRectangle ViewRectangleOfTheViewPort() {
  // The view port's offset counts whole screen rows (its pitch may be a stereo mode's).
  const auto screenWidth = static_cast<int32_t>(ScreenWidth);
  const int32_t row = screenWidth != 0 ? ViewPort.ViewOffset / screenWidth : 0;
  const int32_t column = ViewPort.ViewOffset - row * screenWidth;
  return {ScreenCoordinate(column), ScreenCoordinate(row), ScreenCoordinate(ViewPort.ViewWidth),
          ScreenCoordinate(ViewPort.ViewHeight)};
}

// The wizard's player slot; none for a damaged owner.
const PlayerRecord* WizardPlayer(const Thing& wizard) {
  const WizardRecord* owner = wizard.dword_0xA4_164x;
  // mend: an owner pointer or a slot number from damaged game state named no player record
  // (names come from peers and saves); such a wizard gets no label.
  if (owner == nullptr || owner->playerColorIndex_0x38_56 >= kPlayerSlots) {
    return nullptr;
  }
  return &D41A0_0.array_0x2BDE[owner->playerColorIndex_0x38_56];
}

const LabelFrameColours& FrameColours() {
  // mend: a map type above 2 read past the three records; it takes the cave's colours.
  return kMapTypeFrameColours[std::min(D41A0_0.str_2FECE.MapType, kHighestMapType)];
}

// The help topic of a drawn thing, or 0 for none.
int HelpTopic(const ThingPassDifferences& differences, const Thing& thing, const Thing& me) {
  const uint16_t myOwner = me.word_0x1A_26;
  const bool mine = thing.word_0x1A_26 == myOwner;
  const uint8_t model = thing.subtype_0x40_64;
  switch (thing.type_0x3F_63) {
    case 2:
      return model == 1 ? 27 : model == 2 ? 22 : 0;
    case 3:
      if (model == 1) {
        return 28;
      }
      if (model == 2) {
        return mine ? 24 : 25;
      }
      if (model == 3) {
        return mine ? 23 : 26;
      }
      return 0;
    case 5: {
      if (mine || model == 12 || model == 13 || model == 14) {
        return 0;
      }
      if (model == 22) {
        if (differences.noTopicForModel22State180 && thing.byte_0x45_69 == 180) {
          return 0;
        }
        return thing.playerEntityIndex_0x94_148 == myOwner ? 0 : 18;
      }
      const uint8_t state = thing.byte_0x45_69;
      const bool dying = state >= 232 && state <= 234;
      const bool servesMe =
          (thing.byte_0x49_73 == 13 || thing.byte_0x49_73 == 14) && thing.word_0x28_40 == myOwner;
      return dying || servesMe ? 0 : 19;
    }
    case 10:
      return model == 39 && thing.playerEntityIndex_0x94_148 != myOwner ? 18 : 0;
    case 15:
      return (thing.struct_byte_0xc_12_15 & 0x01) == 0 ? 20 : 0;
    default:
      return 0;
  }
}

}  // namespace

void DrawPlayerNameLabel(const ThingPassDifferences& differences, const Thing& wizard, uint16_t x,
                         int16_t y, uint16_t width) {
  const PlayerRecord* player = WizardPlayer(wizard);
  if (player == nullptr) {
    return;
  }
  const uint8_t slot = static_cast<uint8_t>(wizard.dword_0xA4_164x->playerColorIndex_0x38_56);
  // mend: the name (from a peer or a save) was copied whole into 32 bytes; at most 31 bytes
  // are taken now, always with their end.
  char text[kNameBytes] = {};
  std::memcpy(text, player->WizardName_0x39f_2BFA_12157, kNameBytes - 1);
  const uint8_t colour = PlayerColourTable[PlayerColourRow(slot) * 3];
  const LabelFrameColours& frame = FrameColours();

  const ViewRectangle view = ViewRectangleOfTheViewPort();
  const int32_t viewLeft = view.left;
  const int32_t viewTop = view.top;
  // kept: the label's corner is a 16-bit sum.
  const int16_t centre = Wrap16(x + (width >> 1));
  const int16_t left = Wrap16(viewLeft + ScreenCoordinate(centre));
  const int16_t top = Wrap16(viewTop + ScreenCoordinate(y) - kLabelRise);
  const int32_t xLimit = viewLeft + view.width - kRightMargin;
  const int32_t yLimit = viewTop + view.height - kBottomMargin;
  if (left < viewLeft || top < viewTop || left >= xLimit || top >= yLimit) {
    return;
  }
  int32_t length = static_cast<int32_t>(std::strlen(text));
  int32_t w = kLabelCharWidth * length + 4;
  if (left + w > xLimit) {
    w = xLimit - left;
    length = (xLimit - left - 4) / kLabelCharWidth;
  }
  if (length <= 0) {
    return;
  }
  text[length] = 0;

  FillRect(left, top, Wrap16(w + kEdge), kLabelHeight, frame.box);
  FillRect(left, top, Wrap16(w + kEdge), kEdge, frame.light);
  FillRect(left, Wrap16(top + kLabelHeight - kEdge), Wrap16(w + kEdge), kEdge, frame.dark);
  FillRect(left, top, kEdge, kLabelHeight - kEdge, frame.light);
  FillRect(Wrap16(left + w), top, kEdge, kLabelHeight, frame.dark);
  const int16_t textX = Wrap16(left + kTextIndent);
  // The text is drawn again into the second eye (skipped without its buffer).
  DrawString(text, textX, top, colour, 1);
  const int16_t barX = Wrap16(left + kEdge);
  const int16_t barY = Wrap16(top + kBarRow);
  FillRect(barX, barY, Wrap16(w - kEdge), kEdge, differences.nameBarBackground);
  if (wizard.dword_0x4 == 0) {
    return;
  }
  // mend: the 32-bit product is divided in 64 bits; INT_MIN / -1 trapped.
  int64_t life = int64_t{WrapMul(w - kEdge, wizard.dword_0x8)} / wizard.dword_0x4;
  // kept: a life above the maximum draws the bar past the box, up to the view's limit.
  if (left + kEdge + life > xLimit - kEdge) {
    life = xLimit - left - 4;
  }
  if (life > 0) {
    FillRect(barX, barY, Wrap16(static_cast<int32_t>(life)), kEdge, colour);
  }
}

void ThingMarkerSprite(const ThingPassDifferences& differences, const InGameHelpAccess& help,
                       Thing& thing, uint16_t x, uint16_t y) {
  if (help.entries == nullptr || (help.flagsA != nullptr && (*help.flagsA & kHelpSuspended))) {
    return;
  }
  const uint16_t slot = D41A0_0.LevelIndex_0xc;
  if (slot >= kPlayerSlots) {
    return;
  }
  const uint16_t meIndex = D41A0_0.array_0x2BDE[slot].playerIndex_0x00a_2BE4_11240;
  // mend: a local wizard index from damaged game state read past the thing table; nothing is
  // registered then.
  if (meIndex >= kThingCount) {
    return;
  }
  const Thing& me = ThingAt(meIndex);
  const int topic = HelpTopic(differences, thing, me);
  if (topic == 0) {
    return;
  }
  HelpEntry& entry = help.entries[topic];
  if (entry.flags & 0x02) {
    const bool held = help.flagsB != nullptr && (*help.flagsB & kHelpPositionsHeld);
    if (entry.target == &thing && !held) {
      entry.pointX = Wrap16(ScreenCoordinate(x));
      entry.pointY = Wrap16(ScreenCoordinate(y));
      entry.flags |= 0x08;
      if (help.flagsB != nullptr) {
        *help.flagsB |= kHelpPositionStored;
      }
    }
    return;
  }
  const auto dx = static_cast<int16_t>(thing.array_0x4C_76.x - me.array_0x4C_76.x);
  const auto dy = static_cast<int16_t>(thing.array_0x4C_76.y - me.array_0x4C_76.y);
  // The squares are summed unsigned: 2^31 at dx = dy = -32,768.
  const uint32_t distance =
      IntegerSqrt(static_cast<uint32_t>(dx * dx) + static_cast<uint32_t>(dy * dy));
  // kept: the nearer thing replaces the one held only beyond 1,024; on a tie the first stays.
  if (entry.target == nullptr ||
      (distance < static_cast<uint32_t>(entry.targetWord) && distance > kNearestTaken)) {
    entry.targetWord = static_cast<int32_t>(distance);
    entry.target = &thing;
    entry.flags |= 0x08;
  }
}
