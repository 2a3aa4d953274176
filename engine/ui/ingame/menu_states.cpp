// SetPlayerMenuState and CloseGamePanel: a player's menu state changes, and for the local
// player the screen follows.
#include "engine/ui/ingame/menu_states.h"

#include "engine/platform/platform.h"
#include "engine/render/view_port.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/ingame/help_entries.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/ingame/in_game_hooks.h"
#include "engine/ui/ingame/in_game_menus.h"
#include "engine/ui/ingame/in_game_options.h"
#include "engine/ui/ingame/one_of.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"
#include "engine/world/update_all_things.h"

uint8_t PreviousMenuState = 0;
uint8_t PauseStereoCount = 0;
uint8_t SavedStereoMode = 0;
uint8_t PointerShapeIndex = 0;
uint8_t MenuNavigation = 0;
MenuKeyLatchRecord MenuKeyLatch;

namespace {

constexpr int kFlyingScene = 1;
constexpr int16_t kConfirmSound = 14;

bool MapState(uint8_t state) { return OneOf(state, {6, 7, 8, 11, 12, 14}); }

// Step 3: the second eye's output is suspended while a menu state is shown and restored on
// the way back to flying; the pointer shows the menu sprite or the flight sprite.
void SwitchStereoAndPointerSprite(uint8_t previous, uint8_t next) {
  if (next != kMenuFlying) {
    SuspendStereoForPause();
    if (next != kMenuMap && next != kMenuMapScores) {
      if (!PointerDrivenControl()) {
        return;
      }
      // kept: this sprite lasts only until the lines below choose again, so an unpaused
      // transition ends on the flight sprite.
      SetPointerSprite(PointerSprite(PointerShapeIndex));
    }
  } else if (previous != kMenuFlying) {
    // kept: only the way back to flying counts the suspension down, so 0, 5, 8, 0 leaves
    // it at 1 with the stereo mode saved.
    if (PauseStereoCount == 1) {
      StereoMode() = SavedStereoMode;
      if (StereoMode() == 1) {
        SetupPlanarOutput();
      }
      SavedStereoMode = 0;
    }
    if (PauseStereoCount != 0) {
      --PauseStereoCount;
    }
  }
  const bool menuPointer = GamePaused() && PointerDrivenControl();
  SetPointerSprite(PointerSprite(menuPointer ? PointerShapeIndex : 0));
}

// The pointer position a menu returns the pointer to.
void SavePointerPosition(WizardRecord& wizard) {
  wizard.position_backup_20.x = static_cast<uint16_t>(ExternalControlState.pointerX);
  wizard.position_backup_20.y = static_cast<uint16_t>(ExternalControlState.pointerY);
}

void RestorePointerPosition(const WizardRecord& wizard) {
  SetPointerPosition(static_cast<int16_t>(wizard.position_backup_20.x),
                     static_cast<int16_t>(wizard.position_backup_20.y));
}

// Step 5: leaving a state.
void LeaveState(uint8_t previous, uint8_t next, WizardRecord& wizard) {
  if ((previous == kMenuFlying || previous == kMenuMap) && next == previous && !GamePaused()) {
    RestorePointerPosition(wizard);
    ShellServices.publishScene(kFlyingScene);
  } else if (previous == kMenuMessagePanel || previous == kMenuSpellPanel ||
             (previous >= kMenuMapSpellPanel && previous <= kMenuMapConfirm)) {
    RestorePointerPosition(wizard);
    if (!GamePaused()) {
      ShellServices.publishScene(kFlyingScene);
    }
    RearmMenuKeyLatch();
  }
}

// Step 6: entering a state.
void EnterState(uint8_t previous, uint8_t next, WizardRecord& wizard) {
  // mend: the options list's open flag was only ever set, so once the list had been open the
  // help, which waits while it is, would have waited for good; the next state clears it.
  OptionsMenuOpen = 0;
  switch (next) {
    case kMenuFlying:
    case kMenuMap:
      if (next == previous && GamePaused()) {
        const PointerPosition centre = ScreenCentre();
        PutPointerEverywhere(centre.x, centre.y);
        SavePointerPosition(wizard);
      }
      break;
    case kMenuMessagePanel:
    case kMenuSpellPanel:
    case kMenuMapSpellPanel:
      SavePointerPosition(wizard);
      break;
    case kMenuOptions:
    case kMenuMapOptions:
      UpdateOptionFlags();
      OptionsMenuOpen = 1;
      MenuWidth = OptionsMenuWidth();
      SavePointerPosition(wizard);
      break;
    case kMenuVolume:
    case kMenuMapVolume:
      SavePointerPosition(wizard);
      PlaceVolumeSliderPointer(next);
      break;
    case kMenuConfirm:
    case kMenuMapConfirm:
      SavePointerPosition(wizard);
      PlacePointerOnConfirm();
      break;
    default:
      break;
  }
}

// Step 8: a map state narrows the view port beside the map at once (the frame sets it again
// every frame).
// mend: the step also kept the 3D view's rectangle on the screen for the name labels,
// computed from the screen size of the moment; it went stale when the screen changed after
// it (the level start's switch from 320 x 200) and was in screen pixels on the 320 x 200
// screen. The labels take the rectangle from the frame's view port now (thing_overlays.cpp).
void NarrowViewPortForTheMap(uint8_t next) {
  if (!MapState(next)) {
    return;
  }
  if (ReferenceLayout()) {
    ViewPort.ViewWidth = 256;
    ViewPort.ViewHeight = 400;
  } else {
    ViewPort.ViewWidth = static_cast<uint16_t>(ScreenWidth - 384);
    ViewPort.ViewHeight = static_cast<uint16_t>(ScreenHeight - 80);
  }
}

}  // namespace

void RearmMenuKeyLatch() {
  MenuKeyLatch.rememberedKey = LastKeyScan;
  MenuKeyLatch.holdOff = kMenuKeyHoldOff;
  MenuKeyLatch.latched = 0;
}

void SetPlayerMenuState(PlayerRecord& record, uint16_t newState, bool withSound, uint8_t scale) {
  if (const auto& hook = InGameHooksInUse().setPlayerMenuState) {
    return hook(record, newState, withSound, scale);
  }
  const uint8_t previous = record.MenuState_0x3DF_2BE4_12221;
  const auto next = static_cast<uint8_t>(newState);
  record.MenuState_0x3DF_2BE4_12221 = next;
  if (record.word_0x007_2BE4_11237 != D41A0_0.LevelIndex_0xc) {
    return;
  }
  WizardRecord& wizard = record.dword_0x3E6_2BE4_12228;
  PreviousMenuState = previous;
  CloseGamePanel();
  SwitchStereoAndPointerSprite(previous, next);
  if (OneOf(next, {3, 7, 9, 10, 11, 12, 13, 14})) {
    D41A0_0.byte_counter_current_objective_box_0x36E04 = 0;
  }
  LeaveState(previous, next, wizard);
  EnterState(previous, next, wizard);
  if (next == kMenuSpellPanel || next == kMenuMapSpellPanel) {
    wizard.str_611.byte_0x457_1111 = 0;
    PlacePointerOnSpell(record);
    RearmMenuKeyLatch();
  }
  NarrowViewPortForTheMap(next);
  // The spell panel over the map opens in silence, and leaving either spell panel too.
  const bool soundDue = withSound && next != kMenuMapSpellPanel && previous != kMenuSpellPanel &&
                        previous != kMenuMapSpellPanel;
  if (soundDue) {
    RequestThingSound(0, static_cast<int16_t>(record.word_0x007_2BE4_11237), kConfirmSound);
  }
}

// --- CloseGamePanel ---------------------------------------------------------------------

namespace {

constexpr uint8_t kRaisedPriority = 6;

// The help requests the closing of an objective page arms, by the current objective's kind.
void ArmObjectiveFollowUp() {
  const int slot = LocalPlayerSlot();
  const uint8_t current = D41A0_0.struct_0x3659C[slot].substr_3659C.ObjectiveText_1;
  // mend: a current objective of 8 or more (a damaged save) read past the eight objectives;
  // it arms nothing.
  if (current >= 8) {
    return;
  }
  switch (D41A0_0.struct_0x3654C[current].str_3654C_byte0) {
    case 0:
      HelpState.HelpFlagsA |= kHelpSecondSpellNext;
      break;
    case 1:
    case 2:
    case 3:
    case 7:
    case 8:
    case 9:
      HelpState.HelpFlagsA |= kHelpFirstSpellNext;
      break;
    default:
      break;
  }
}

}  // namespace

void CloseGamePanel() {
  if (const auto& hook = InGameHooksInUse().closeGamePanel) {
    return hook();
  }
  if (GameOptions.help == 0) {
    return;
  }
  HelpStateRecord& help = HelpState;
  help.HelpWaitCounter = help.HelpIdleWait;
  help.HelpFlagsB &= static_cast<uint8_t>(~kHelpPositionsHeld);
  help.HelpFlagsA &= static_cast<uint8_t>(~kHelpRaisedByPage);
  const int page = help.HelpCurrentEntry;
  if (page < 0 || page >= kHelpEntries) {
    return;  // the help only ever opens pages of the table
  }
  HelpEntry& entry = HelpEntryTable[static_cast<std::size_t>(page)];
  entry.flags &= static_cast<uint16_t>(~kHelpShown);
  entry.age = 0;
  entry.target = nullptr;
  entry.priority = entry.basePriority;
  switch (page) {
    case 15:
      HelpEntryTable[16].priority = kRaisedPriority;
      break;
    case 18:
    case 21:
      help.HelpFlagsA |= kHelpSecondSpellNext;
      break;
    case 19:
    case 25:
    case 26:
    case 28:
    case 82:
      help.HelpFlagsA |= kHelpFirstSpellNext;
      break;
    case 93:
      if (LocalPlayerRecord().dword_0x3E6_2BE4_12228.CastleEntityIndex_0x3A_58 != 0) {
        help.HelpForcedEntry = 94;
      }
      break;
    default:
      if (entry.kind == kHelpKindObjective) {
        ArmObjectiveFollowUp();
      }
      if (page == 79) {
        HelpEntryTable[2].priority = kRaisedPriority;
        HelpEntryTable[76].priority = kRaisedPriority;
      }
      break;
  }
  help.HelpCurrentEntry = 0;
}
