/*
 * Moves, draws and places the in-game pointer. Pointer moves go through SetPointerPosition in the
 * pointer-driven control modes (7, 1 and 2); other modes write only into ExternalControlState.
 * PutPointerEverywhere copies one position into the 2D pointer layer, the external press and
 * pointer fields, and the system pointer. SetPointerSprite renders a sprite into the pointer's own
 * image. PlacePointerOnSpell puts the pointer on the spell panel's selected slot or level box.
 * CheckPointerIdle counts calls without pointer movement or input and posts the centring command
 * after 49 of them. Set hooks from InGameHooksInUse take over SetPointerPosition and
 * PlacePointerOnSpell.
 */
#include "engine/ui/ingame/game_pointer.h"

#include <algorithm>
#include <cstring>

#include "engine/platform/platform.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/game_state.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/draw/sprite_blit.h"
#include "engine/ui/ingame/game_frame_draw.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/ingame/in_game_hooks.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"
#include "engine/world/update_all_things.h"

namespace {

constexpr int kSpellSlots = 26;
constexpr int kSlotsPerRow = 13;
constexpr int kPanelFirstSprite = 88;  // the panel's left end
constexpr int kPanelSlotSprite = 89;
constexpr int kLevelBoxSprite = 163;  // one level of the pop-up

constexpr int kIdleFrames = 49;
constexpr int kFixedPressCalls = 1000;
constexpr int16_t kFixedPressX = 296;
constexpr int16_t kFixedPressY = 126;
constexpr int16_t kCentrePointerCommand = 39;

// In the pointer-driven modes the move is clamped and warped by SetPointerPosition; in any other
// mode it is stored unclamped, and only as the external pointer position, not the press.
void MovePointer(int x, int y) {
  if (PointerDrivenControl()) {
    SetPointerPosition(x, y);
  } else {
    ExternalControlState.pointerX = x;
    ExternalControlState.pointerY = y;
  }
}

// Idle counting covers states 0 to 14, except the message panel and both spell panels.
bool IdleCheckedState(uint8_t state) {
  return state <= 14 && state != kMenuMessagePanel && state != kMenuSpellPanel &&
         state != kMenuMapSpellPanel;
}

}  // namespace

bool PointerDrivenControl() {
  return ExternalControlMode == 7 || ExternalControlMode == 1 || ExternalControlMode == 2;
}

void DrawDevicePointer() {
  // Only these device modes draw the pointer sprite into the frame, at the external pointer
  // position and scale 1; every other mode draws nothing here.
  switch (ExternalControlMode) {
    case 4:
    case 5:
    case 6:
    case 8:
    case 11:
    case 12:
    case 13:
      FrameDrawing().drawSprite(static_cast<int16_t>(ExternalControlState.pointerX),
                                static_cast<int16_t>(ExternalControlState.pointerY),
                                PointerSprite(PointerShapeIndex), 1);
      break;
    default:
      break;
  }
}

void PutPointerEverywhere(int16_t x, int16_t y) {
  PointerStateRecord& layer = PointerState2D;
  layer.pressX = x;
  layer.pressY = y;
  ExternalControlState.pointerX = x;
  ExternalControlState.pointerY = y;
  ExternalControlState.pressX = x;
  ExternalControlState.pressY = y;
  layer.x = x;
  layer.y = y;
  WarpPointer(x, y);
}

void SetPointerPosition(int x, int y) {
  if (const auto& hook = InGameHooksInUse().setPointerPosition) {
    return hook(x, y);
  }
  if (CommandLineOptions.show_debug_show_perifery) {
    UnknownPeripheralWarning();
  }
  // kept: the position is 16-bit and only negative values are clamped; one past the screen
  // stays where it is.
  const auto px = static_cast<int16_t>(x);
  const auto py = static_cast<int16_t>(y);
  // Both values are truncated to 16 bits before the clamp; for example, x = 40000 wraps to -25536
  // and becomes 0, while 700 stays 700.
  PutPointerEverywhere(std::max<int16_t>(px, 0), std::max<int16_t>(py, 0));
}

void SetPointerSprite(const SpriteDescriptor& sprite) {
  PointerStateRecord& pointer = PointerState2D;
  // The RLE blit below writes into the pointer image while this target is alive, so the target is
  // set up before the clear and the blit.
  ScopedDrawTarget image(pointer.image, sizeof pointer.image, kPointerImageSide, kPointerImageSide);
  std::memset(pointer.image, kPointerTransparent, sizeof pointer.image);
  const bool empty = sprite.data == nullptr;
  uint16_t width = empty ? 0 : sprite.width;
  uint16_t height = empty ? 0 : sprite.height;
  // Low resolution halves only the recorded size; the blit still uses the sprite's full width and
  // height.
  if (LowResolutionMode()) {
    width /= 2;
    height /= 2;
  }
  pointer.width = width;
  pointer.height = height;
  // A null sprite leaves the image fully transparent, with a size of 0 by 0.
  if (!empty) {
    BlitSpriteRle(sprite.width, sprite.height, 0, 0, sprite.data, sprite.bytesLeft, 0, 1);
  }
}

// The pointer list leads the active sprite set; its first sprite is the flight pointer.
void SetFirstPointerSprite() { SetPointerSprite(PointerSprite(0)); }

void PlacePointerOnSpell(PlayerRecord& record) {
  if (const auto& hook = InGameHooksInUse().placePointerOnSpell) {
    return hook(record);
  }
  if (record.word_0x007_2BE4_11237 != D41A0_0.LevelIndex_0xc) {
    return;
  }
  const uint8_t state = record.MenuState_0x3DF_2BE4_12221;
  if (state != kMenuSpellPanel && state != kMenuMapSpellPanel) {
    return;
  }
  const SpellBook& book = record.dword_0x3E6_2BE4_12228.str_611;
  const SpellPanelGeometry g = SpellPanelLayout();
  const int s = g.scale;
  const int w88 = HudSprite(kPanelFirstSprite).width;
  const int w89 = HudSprite(kPanelSlotSprite).width;
  const int h89 = HudSprite(kPanelSlotSprite).height;
  const int w163 = HudSprite(kLevelBoxSprite).width;
  const int h163 = HudSprite(kLevelBoxSprite).height;
  const int slot = book.spellIndex_0x458_1112;
  const int column = slot % kSlotsPerRow;
  // Slots 0 to 12 are row 0, and 13 and above are row 1. For example, slot 15 gives column 2, row
  // 1.
  const int row = slot >= kSlotsPerRow ? 1 : 0;
  switch (book.byte_0x457_1111) {
    case 0:
      // The pointer goes to the centre of the slot. For example, with w88 = 10, w89 = 20, column
      // 2, s = 1 and xOffset 0, x = 10 + 40 + 10 = 60. Row 0 sits two slot heights above
      // baseHeight, and row 1 sits one.
      MovePointer((w88 + w89 * column) * s + (w89 * s) / 2 + g.xOffset,
                  g.baseHeight + (row - 2) * h89 * s + (h89 * s) / 2);
      return;
    case 1:
    case 2: {
      // mend: a slot above 25 (saves and commands 6 and 40 store it unchecked) read past the
      // 26 levels of the spell book; it places nothing.
      if (slot >= kSpellSlots) {
        return;
      }
      // The three-box level pop-up is centred on the slot, then kept between 0 and 640·s minus its
      // width. The pointer then goes to the centre of the box for the slot's current level, plus
      // 8·s.
      int left = (column * w89 + w88) * s + (w89 * s) / 2 - (3 * w163 * s) / 2;
      left = std::min(left, 640 * s - 3 * w163 * s);
      left = std::max(left, 0);
      const int level = book.array_0x437_1079x.SpellIndex[slot];
      MovePointer(left + g.xOffset + level * w163 * s + (w163 * s) / 2 + 8 * s,
                  g.baseHeight + (18 - h163) * s - 2 * h89 * s);
      return;
    }
    default:
      return;
  }
}

void CheckPointerIdle() {
  const CommandLineOptionSet& options = CommandLineOptions;
  if (options.fix_mouse && (options.test_regression || options.mode_test_regressions != -1)) {
    ExternalControlState.InputFlags = 0;
    PointerState2D.leftHeld = 0;
    // Regression runs with a fixed mouse pin the press to (296, 126) for the first 1000 calls
    // only. Input flags and the left button are cleared on every call.
    if (PointerIdleCallCount < kFixedPressCalls) {
      ExternalControlState.pressX = kFixedPressX;
      ExternalControlState.pressY = kFixedPressY;
    }
    ++PointerIdleCallCount;
  }
  if (D41A0_0.byte_0x36DEA_fly_asistant == 0) {
    return;
  }
  if ((GameModeFlags[kPauseFlagByte] & kPauseFlag) && options.fix_flyasistant) {
    return;
  }
  if (!IdleCheckedState(LocalPlayerRecord().MenuState_0x3DF_2BE4_12221) || MenuNavigation != 0) {
    return;
  }
  const auto x = static_cast<uint16_t>(ExternalControlState.pressX);
  const auto y = static_cast<uint16_t>(ExternalControlState.pressY);
  const PlayerInput& packet = D41A0_0.playerInputs_0x6E3E[LocalPlayerSlot()];
  // The press is compared with the one stored by the previous call; it is stored before any
  // return, so the next call compares against this one.
  const bool still = x == D41A0_0.word_0x36DEC_mousex && y == D41A0_0.word_0x36DEE_mousey;
  D41A0_0.word_0x36DEC_mousex = x;
  D41A0_0.word_0x36DEE_mousey = y;
  if (!still || packet.PlayerAction_byte0 != 0 || packet.entityIndex_0x6E3E_byte5 != 0) {
    D41A0_0.word_0x36DF0_mousexx = 0;
    return;
  }
  // The 49th call in a row with no movement, no player action and no entity in the local input
  // packet posts command 39 and restarts the count.
  if (++D41A0_0.word_0x36DF0_mousexx == kIdleFrames) {
    PostPlayerCommand(kCentrePointerCommand, 0);
    D41A0_0.word_0x36DF0_mousexx = 0;
  }
}
