/*
 * Turns the frame's keys, clicks and pointer into commands in the local player's packet.
 * HandleInGameInput drops scan codes of 0x80 and above. While the wizard is out of play it only
 * lets P toggle pause; otherwise it dispatches on the local record's menu state to flight, the
 * spell panel, the map or a menu handler. The flight, spell-panel and map handlers first run
 * HandleGlobalKeys, whose Alt, Shift and plain layers zero LastKeyScan for each key they act on,
 * so later tests in the frame see no key. The step ends by dropping the button latches of clicks a
 * handler consumed.
 */
#include "engine/ui/ingame/in_game_input.h"

#include <algorithm>
#include <initializer_list>

#include "engine/platform/platform.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/map_planes.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/level_loader.h"
#include "engine/ui/draw/pointer_events.h"
#include "engine/ui/ingame/command_posting.h"
#include "engine/ui/ingame/debug_overlay.h"
#include "engine/ui/ingame/game_pointer.h"
#include "engine/ui/ingame/hud_layout.h"
#include "engine/ui/ingame/in_game_hooks.h"
#include "engine/ui/ingame/in_game_options.h"
#include "engine/ui/ingame/menu_states.h"
#include "engine/ui/ingame/one_of.h"
#include "engine/ui/ingame/options_list.h"
#include "engine/ui/ingame/pause_menu.h"
#include "engine/ui/output/screen_output.h"
#include "engine/ui/ui.h"
#include "engine/world/ring_scan.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"

// Bit 0 holds whether the left move was held last frame and bit 1 the right.
// UpdateMouseButtonLatch posts the roll only when both are held now and neither was held last
// frame.
uint8_t TurnKeyLatch = 0;

namespace {

// DOS scan codes the input reads directly.
constexpr uint8_t kKeyEscape = 1;
constexpr uint8_t kKeyEnter = 28;
constexpr uint8_t kKeyLeftAlt = 56;
constexpr uint8_t kKeyLeftShift = 42;
constexpr uint8_t kKeyRightShift = 54;
constexpr uint8_t kKeyO = 24;
constexpr uint8_t kKeyV = 47;
constexpr uint8_t kKeyM = 50;
constexpr uint8_t kKeyD = 32;
constexpr uint8_t kKeyF = 33;
constexpr uint8_t kKeyI = 23;
constexpr uint8_t kKeyOpenBracket = 26;
constexpr uint8_t kKeyCloseBracket = 27;
constexpr uint8_t kKeySpace = 57;
constexpr uint8_t kKeyF1 = 59;
constexpr uint8_t kBackspaceChar = 8;

// The KeyBindings roles this file reads.
constexpr int kBindMap = 4;
constexpr int kBindMapOverlay = 6;
constexpr int kBindHandModifier = 7;
constexpr int kBindCycleForward = 8;
constexpr int kBindCycleBackward = 9;

constexpr uint8_t kOutOfPlay = 0x20;           // the local record's level flags
constexpr uint8_t kCheatsAllowed = 0x80;       // GameModeFlags[1]
constexpr uint8_t kMovieRecording = 0x02;      // GameModeFlags[0]
constexpr uint8_t kMoviePlayback = 0x04;       // GameModeFlags[0]
constexpr uint8_t kMessagePanelBarred = 0x02;  // GameModeFlags[3]

// Slots form two rows of 13, numbered row * 13 + column; for example, slot 14 is row 1, column 1.
constexpr int kSpellSlots = 26;
constexpr int kSlotsPerRow = 13;
constexpr int kMaxViewSize = 40;
constexpr int kMinBracketViewSize = 17;
constexpr int kMaxCellLinks = 1000;

// Commands of the packet (PostPlayerCommand).
constexpr int16_t kLeaveGame = 2;
constexpr int16_t kDebugCheat = 4;
constexpr int16_t kButtons = 6;
constexpr int16_t kRespawn = 15;
constexpr int16_t kOpenMessagePanel = 16;
constexpr int16_t kMenuState = 20;
constexpr int16_t kNextObjective = 26;
constexpr int16_t kLevelWon = 27;
constexpr int16_t kQuitLevel = 29;
constexpr int16_t kCheat = 30;
constexpr int16_t kAssignSpellToHand = 38;
constexpr int16_t kStopSkiff = 39;
constexpr int16_t kPickSpell = 40;
constexpr int16_t kPickLevel = 41;
constexpr int16_t kCastleHome = 42;
constexpr int16_t kStoredMessage = 43;

// Bits posted with kButtons. The move bits travel in the same command, one command per bit.
constexpr uint8_t kFireLeft = 0x10;
constexpr uint8_t kFireRight = 0x20;
constexpr uint8_t kCastSpellOfSlot = 0x40;
constexpr uint8_t kRollManoeuvre = 0x80;

// The character of each scan code (upper-case letters) the message panel and the Backspace
// test read.
constexpr uint8_t kScanCharTable[128] = {
    0,   39,  '1', '2', '3', '4',  '5', '6', '7', '8', '9', '0', '-', '=', 8,   9,   'Q', 'W', 'E',
    'R', 'T', 'Y', 'U', 'I', 'O',  'P', '[', ']', 13,  0,   'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K',
    'L', ';', 39,  '#', 0,   '\\', 'Z', 'X', 'C', 'V', 'B', 'N', 'M', ',', '.', '/', 0,   0,   0,
    ' ', 0,   0,   0,   0,   0,    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   '-', 0,
    0,   0,   '+', 0,   0,   0,    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   '/', 0,   0,   '(', ')',  '/', '*', 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   '.',
    13,  0,   64,  1,   200, 0,    0,   0,   0,   0,   0,   0,   0,   0};

ExternalControlStateRecord& Control() { return ExternalControlState; }
PlayerRecord& Record() { return LocalPlayerRecord(); }
SpellBook& Book() { return Record().dword_0x3E6_2BE4_12228.str_611; }
Thing& Wizard() { return ThingAtIndex(Record().playerIndex_0x00a_2BE4_11240); }
// Alive means dword_0x8 is non-negative; Shift+K sets it to -1.
bool WizardAlive() { return Wizard().dword_0x8 >= 0; }
uint8_t MenuStateNow() { return Record().MenuState_0x3DF_2BE4_12221; }

// Zeroing the scan is how every handler marks a key as used. Any later test of LastKeyScan in the
// same frame then sees no key.
void ConsumeKey() { LastKeyScan = 0; }
bool Flag(uint32_t bit) { return (Control().InputFlags & bit) != 0; }
// True only when both buttons clicked this frame. Flight and the map use it to switch between each
// other.
bool BothClicks() { return Flag(kLeftClick) && Flag(kRightClick); }

// Byte 2 of the record's flag word: the level flags.
uint8_t& LevelFlags() { return Record().dw_w_b_0_2BDE_11230.byte[2]; }
bool OutOfPlay() { return (LevelFlags() & kOutOfPlay) != 0; }
bool CheatsAllowed() { return (GameModeFlags[1] & kCheatsAllowed) != 0; }
bool Recording() {
  return ShellServices.recordingIsPlaying() || ShellServices.recordingIsRecording();
}
// Pause is refused in a multiplayer game and while a recording plays or records.
bool PauseAllowed() { return !MultiplayerGame() && !Recording(); }

// A hand's buttons and fire bit (its spell-book fields are read by value: the book is packed).
struct Hand {
  // Selects the hand's spell-book fields and its mark in the book (1 for left, 2 for right).
  bool left;
  uint32_t click;
  uint32_t held;
  uint8_t fireBit;
};
constexpr Hand kLeftHand{true, kLeftClick, kLeftHeld, kFireLeft};
constexpr Hand kRightHand{false, kRightClick, kRightHeld, kFireRight};

// mend: a hand's spell index outside -1..25 (saves store it unchecked) read past the spell
// book; it counts as no spell.
int HandSpell(const Hand& hand) {
  const SpellBook& book = Book();
  const int index = hand.left ? book.SpellIndexLeft_0x451_1105 : book.SpellIndexRight_0x453_1107;
  return index >= 0 && index < kSpellSlots ? index : -1;
}

// The first owned spell assigned to the hand, stepping from its spell; written straight into
// the packet over whatever it holds.
void CycleHand(const Hand& hand, bool forward) {
  SpellBook& book = Book();
  // The book marks each spell with the hand it belongs to; only spells carrying this hand's mark
  // are candidates.
  const uint8_t handMark = hand.left ? 1 : 2;
  // Starts one step from the current spell and wraps. With no spell (-1), forward tries 0 first
  // and backward tries 25. The loop visits each of the 26 slots once, the current one last, and
  // writes nothing if none qualifies.
  int slot = HandSpell(hand) + (forward ? 1 : -1);
  for (int step = 0; step < kSpellSlots; ++step) {
    if (slot >= kSpellSlots) {
      slot = 0;
    }
    if (slot < 0) {
      slot = kSpellSlots - 1;
    }
    // The spell order table is the identity: slot n holds spell kind n.
    const int kind = slot;
    if (book.array_0x333_819x.SpellEnabled[kind] != 0 &&
        book.array_0x3B5_949x.SpellIndex[kind] == handMark) {
      (hand.left ? book.byte_0x45A_1114 : book.byte_0x45B_1115) = static_cast<uint8_t>(slot);
      WriteHandSpellCommand(hand.left ? kLeftHandSpellCommand : kRightHandSpellCommand,
                            static_cast<uint8_t>(kind), book.array_0x437_1079x.SpellIndex[kind]);
      return;
    }
    slot += forward ? 1 : -1;
  }
}

// A left click cycles the left hand, else a right click the right hand; the click is used.
void CycleOnClick(bool forward) {
  // When both buttons clicked, only the left hand cycles and only the left click is cleared; the
  // right click stays for later tests.
  if (Flag(kLeftClick)) {
    CycleHand(kLeftHand, forward);
    Control().InputFlags &= ~kLeftClick;
  } else if (Flag(kRightClick)) {
    CycleHand(kRightHand, forward);
    Control().InputFlags &= ~kRightClick;
  }
}

void PostMoveBits() {
  // Each held move bit goes out as its own kButtons command, so holding forward and left posts two
  // commands.
  for (uint16_t bit : {kMoveForward, kMoveBack, kMoveLeft, kMoveRight}) {
    if (Control().MoveBits & bit) {
      PostPlayerCommand(kButtons, static_cast<uint8_t>(bit));
    }
  }
}

void FireHand(const Hand& hand) {
  const int spell = HandSpell(hand);
  // Clearing the click with no spell means ClearConsumedLatches drops that button's latch at the
  // end of the frame.
  if (spell < 0) {
    Control().InputFlags &= ~hand.click;
    return;
  }
  // An index of 1,000 or more is no object: ThingAtIndex gives thing 0.
  const Thing& object = ThingAtIndex(Book().array_0x333_819x.SpellEnabled[spell]);
  const bool click = Flag(hand.click);
  // A click always fires. When byte_0x3B_59 is not 1, holding the button also fires while
  // word_0x2E_46, read as signed, is positive; for example, 0x8000 reads as negative and does not
  // fire.
  const bool fires =
      object.byte_0x3B_59 == 1
          ? click
          : click || (Flag(hand.held) && static_cast<int16_t>(object.word_0x2E_46) > 0);
  // When the hand does not fire, the click flag stays set and its latch survives
  // ClearConsumedLatches.
  if (fires) {
    PostPlayerCommand(kButtons, hand.fireBit);
    Control().InputFlags &= ~hand.click;
  }
}

// '[' grows the view up to 40, ']' shrinks it while above 17. The next frame's view port
// takes the new size, and the name labels their rectangle from it.
void StepViewSizeByKey(bool grow) {
  // The size does not change while StereoMode is non-zero.
  if (StereoMode() != 0) {
    return;
  }
  uint8_t& size = D41A0_0.m_GameSettings.m_Graphics.m_wViewPortSize;
  // For example, 40 stays 40 on '[', 17 stays 17 on ']', and 18 becomes 17 on ']'.
  if (grow && size < kMaxViewSize) {
    ++size;
  } else if (!grow && size > kMinBracketViewSize) {
    --size;
  }
}

void BackspaceStopsSkiff() {
  // The scan is masked to 7 bits before the table lookup. The key is consumed only when its
  // character is Backspace.
  if (LastKeyScan != 0 && kScanCharTable[LastKeyScan & 127] == kBackspaceChar) {
    PostPlayerCommand(kStopSkiff, 1);
    ConsumeKey();
  }
}

void OpenSliderByKey() {
  // Only one slider is open at a time. V needs digital sound and M needs a music device, and V
  // wins when both are held. The keys are read from the held state and are not consumed.
  if (VolumeSliderKind != kSliderNone) {
    return;
  }
  if (KeyHeld(kKeyV) && FrontEndData.digitalSound != 0) {
    OpenVolumeSlider(kSliderSound);
  } else if (KeyHeld(kKeyM) && FrontEndData.musicDevice != 0) {
    OpenVolumeSlider(kSliderMusic);
  }
}

void SteerFromPointerNow() { SteerFromPointer(Control().pointerX, Control().pointerY); }

// --- the layers of HandleGlobalKeys ---------------------------------------------------------

void AltLayer(uint8_t key) {
  // A listed key is consumed even when CheatsAllowed refuses its action. Only unlisted keys return
  // with LastKeyScan untouched, for the menu handler to read.
  switch (key) {
    case 20:  // T
      if (CheatsAllowed()) {
        if (KeyHeld(kKeyRightShift)) {
          SelectNearestThing();
        } else {
          PostPlayerCommand(kDebugCheat, 0x40);
        }
      }
      break;
    case kKeyD:
      if (CheatsAllowed()) {
        if (FrontEndData.soundOn != 0) {
          StopAllSamples();
        }
        if (FrontEndData.musicOn != 0) {
          StopMusic();
        }
        FrontEndData.soundOn = 0;
        FrontEndData.musicOn = 0;
        // Marking Alt released makes KeyHeld(kKeyLeftAlt) false for the rest of the frame,
        // including Flight's and FullMap's Alt tests after this layer.
        PlatformState.keyState[kKeyLeftAlt] = 0;
        GameModeFlags[2] ^= 0x10;
      }
      break;
    case 35:  // H
      D41A0_0.m_GameSettings.str_0x2192.xxxx_0x2193 ^= 1;
      break;
    case 44:  // Z
      if (CheatsAllowed()) {
        GameModeFlags[3] ^= 0x20;
      }
      break;
    case kKeyV:
      if (CheatsAllowed()) {
        PostPlayerCommand(kDebugCheat, 8);
      }
      break;
    default:
      // Scans 59 to 68 post kCheat with values 1 to 10. This case is not checked against
      // CheatsAllowed here.
      if (key >= kKeyF1 && key < kKeyF1 + 10) {
        PostPlayerCommand(kCheat, static_cast<uint8_t>(key - kKeyF1 + 1));
        break;
      }
      return;
  }
  ConsumeKey();
}

void ToggleMenuHidden() {
  // The message lines follow the menu's hidden state. While paused, the pointer becomes sprite 0
  // when the menu is hidden and PointerShapeIndex when it is shown.
  PauseMenuHidden = PauseMenuHidden == 0 ? 1 : 0;
  MessageLinesHidden = PauseMenuHidden;
  if (GamePaused()) {
    SetPointerSprite(PointerSprite(PauseMenuHidden != 0 ? 0 : PointerShapeIndex));
  }
}

void ShiftLayer(uint8_t key) {
  PlayerRecord& record = Record();
  switch (key) {
    case 16:  // Q
      PostPlayerCommand(kLeaveGame, 0);
      break;
    case 18:  // E
      if (CheatsAllowed()) {
        PostPlayerCommand(kNextObjective, 0);
      }
      break;
    case 19:  // R
      // kept: this and the other debugging keys below write the game state directly.
      if (CheatsAllowed() && !MultiplayerGame()) {
        LevelFlags() |= 0x0C;
        record.dword_0x3E6_2BE4_12228.CastleEntityIndex_0x3A_58 = 0;
      }
      break;
    case kKeyD:
      if (CheatsAllowed()) {
        const uint8_t current =
            D41A0_0.struct_0x3659C[LocalPlayerSlot()].substr_3659C.ObjectiveText_1;
        // mend: an objective index of 8 or more (a damaged save) wrote past the eight
        // objectives; it marks nothing.
        if (current < std::size(D41A0_0.struct_0x3654C)) {
          D41A0_0.struct_0x3654C[current].str_3654D_byte1 |= 2;
        }
      }
      break;
    case kKeyF:
      if (CheatsAllowed()) {
        LevelFlags() |= 0x04;
      }
      break;
    case 37:  // K
      if (!MultiplayerGame()) {
        Wizard().dword_0x8 = -1;
      }
      break;
    case 38:  // L
      if (record.dword_0x3E6_2BE4_12228.CastleEntityIndex_0x3A_58 != 0) {
        PostPlayerCommand(kCastleHome, 0);
      }
      break;
    case 46:  // C
      if (CheatsAllowed()) {
        D41A0_0.struct_0x3659C[LocalPlayerSlot()].substr_3659C.IsLevelEnd_0 = 1;
        PostPlayerCommand(kLevelWon, 0);
      }
      break;
    // This case comes before the default, so Shift+F10 toggles the menu while Shift+F1 to F7
    // toggle game options 9 to 15. F8 and F9 are left unconsumed.
    case kKeyF1 + 9:  // F10
      ToggleMenuHidden();
      break;
    default:
      if (key >= kKeyF1 && key < kKeyF1 + 7) {
        ToggleGameOption(static_cast<uint8_t>(key - kKeyF1 + 9), false, false);
        break;
      }
      return;
  }
  ConsumeKey();
}

void PlainLayer(uint8_t key) {
  // Plain F1 to F8 index this table: F1 toggles option 1, F2 option 5, and F8 option 17.
  static constexpr uint8_t kFunctionKeyOptions[8] = {1, 5, 7, 4, 2, 3, 6, 17};
  switch (key) {
    case 19:  // R
      ToggleGameOption(16, false, false);
      break;
    case 20:  // T
      ToggleGameOption(19, false, false);
      break;
    case 25:  // P
      if (PauseAllowed()) {
        TogglePause();
      }
      break;
    case 31:  // S
      if (!GamePaused() && LowResolutionMode() && OneOf(ExternalControlMode, {1, 8, 12})) {
        ToggleGameOption(18, false, false);
      }
      break;
    case 36:  // J
      if (CommandLineOptions.enable_in_game_debug != 0) {
        SelectNearestThing();
        ToggleGameOption(20, false, false);
      }
      break;
    case kKeySpace:
      PostPlayerCommand(kRespawn, 0);
      break;
    default:
      if (key >= kKeyF1 && key < kKeyF1 + 8) {
        ToggleGameOption(kFunctionKeyOptions[key - kKeyF1], false, false);
        break;
      }
      return;
  }
  ConsumeKey();
}

// --- the menu states --------------------------------------------------------------------------

void FlightTail() {
  BackspaceStopsSkiff();
  UpdateMouseButtonLatch();
  SteerFromPointerNow();
}

void Flight() {
  PlayerInput& packet = LocalPlayerPacket();
  // While the packet already carries an action, the frame's clicks are dropped and no key is read.
  if (packet.PlayerAction_byte0 != 0) {
    ClearClicks();
    return;
  }
  if (GamePaused()) {
    HandlePauseMenuClick();
  }
  HandleGlobalKeys();
  packet.entityIndex_0x6E3E_byte5 = 0;
  // Holding the spell-panel key opens the panel when the wizard is alive and skips every key and
  // click test below; steering still runs.
  if (Flag(kSpellPanelKeyHeld)) {
    if (WizardAlive()) {
      PostPlayerCommand(kMenuState, kMenuSpellPanel);
    }
    FlightTail();
    return;
  }
  // With Alt held, AltLayer leaves R, P and S unconsumed, so they are swallowed here before a
  // state below can act on them. Alt+F posts debug cheat 0x20.
  if (KeyHeld(kKeyLeftAlt) || BindingHeld(kBindCycleBackward)) {
    if (OneOf(LastKeyScan, {19, 25, 31})) {
      ConsumeKey();
    } else if (LastKeyScan == kKeyF) {
      PostPlayerCommand(kDebugCheat, 0x20);
      ConsumeKey();
    }
    CycleOnClick(false);
    FlightTail();
    return;
  }
  if (KeyHeld(kKeyLeftShift) || BindingHeld(kBindCycleForward)) {
    CycleOnClick(true);
    FlightTail();
    return;
  }
  switch (LastKeyScan) {
    case kKeyEscape:
      if (!OutOfPlay()) {
        PostPlayerCommand(kMenuState, kMenuConfirm);
        ConfirmKind = kConfirmQuit;
      }
      ConsumeKey();
      return;
    case kKeyI:
      // Opens the message panel unless GameModeFlags[3] bars it or the wizard's byte_0x45_69 is 2
      // or 3. The key is consumed either way.
      if ((GameModeFlags[3] & kMessagePanelBarred) == 0 && !OneOf(Wizard().byte_0x45_69, {2, 3})) {
        PostPlayerCommand(kOpenMessagePanel, 0);
      }
      ConsumeKey();
      return;
    case kKeyOpenBracket:
    case kKeyCloseBracket:
      StepViewSizeByKey(LastKeyScan == kKeyOpenBracket);
      ConsumeKey();
      // Brackets and Space break instead of returning, so the click, map-key and mouse-button
      // tests below still run this frame.
      break;
    // Reached only when HandleGlobalKeys left the key in place, as on its movie-skip path;
    // otherwise PlainLayer has already consumed Space.
    case kKeySpace:
      PostPlayerCommand(kRespawn, 0);
      ConsumeKey();
      break;
    default:
      break;
  }
  // Both clicks open the map. When the config disables that, only the right click is dropped, and
  // the left click still fires its hand below.
  if (BothClicks()) {
    if (!ConfigGlobals.disableLRButtonsMenuOpen) {
      if (WizardAlive()) {
        PostPlayerCommand(kMenuState, kMenuMap);
      }
      ClearClicks();
    } else {
      Control().InputFlags &= ~kRightClick;
    }
  }
  // Read after the switch, so a bracket or Space consumed above is 0 here. Comparing only a
  // non-zero key means an unbound map key (0) never matches.
  const uint8_t key = LastKeyScan;
  if (key != 0 && key == GameOptionKeys[kBindMap]) {
    if (WizardAlive()) {
      PostPlayerCommand(kMenuState, kMenuMap);
    }
    ConsumeKey();
  } else if (key >= 2 && key <= 9) {
    PostPlayerCommand(kStoredMessage, static_cast<uint8_t>(key - 2));
    ConsumeKey();
  } else if (key == kKeyD) {
    PostPlayerCommand(kMenuState, LocalStateOverMap() ? kMenuMapOptions : kMenuOptions);
    ConsumeKey();
  }
  OpenSliderByKey();
  // Mouse buttons are posted after the tests that open menus, so a double click that opened the
  // map has already been cleared and does not also fire.
  PostMouseButtonCommands();
  FlightTail();
}

void ChooseSubLevel(PlayerRecord& record, SpellBook& book) {
  // pick is the hand that chose the spell, 1 for left or 2 for right.
  const uint8_t pick = book.byte_0x457_1111;
  // mend: a panel slot above 25 (saves and commands 6 and 40 store it unchecked) read past
  // the spell book; the pick starts over.
  if (book.spellIndex_0x458_1112 >= kSpellSlots) {
    book.byte_0x457_1111 = 0;
    return;
  }
  // While that hand's button is held, the pointer's x picks a level and posts it each frame. On
  // release, the hand command takes the chosen spell and level, the pick ends, and the pointer
  // returns to the spell.
  if (Flag(pick == 1 ? kLeftHeld : kRightHeld)) {
    book.subSpellIndex_0x459_1113 = static_cast<uint8_t>(SubLevelAtPointer(Control().pointerX));
    PostPlayerCommand(kPickLevel, book.subSpellIndex_0x459_1113);
    return;
  }
  WriteHandSpellCommand(pick == 1 ? kLeftHandSpellCommand : kRightHandSpellCommand,
                        book.spellIndex_0x458_1112, book.subSpellIndex_0x459_1113);
  book.byte_0x457_1111 = 0;
  PlacePointerOnSpell(record);
}

void PickSpell(PlayerRecord& record, SpellBook& book) {
  const int slot = SpellSlotAtPointer(Control().pointerX, Control().pointerY);
  // The slot under the pointer is stored before the tests, even when the spell turns out disabled.
  book.spellIndex_0x458_1112 = static_cast<uint8_t>(slot);
  const int kind = slot;
  // Disabled spells take no click, nor does the last slot (25) outside cave levels.
  if (book.array_0x333_819x.SpellEnabled[kind] == 0 ||
      (kind == kSpellSlots - 1 && CaveLevel == 0)) {
    return;
  }
  // The spell's entry in the 0x437 array becomes the pick's starting level before any click is
  // tested.
  book.subSpellIndex_0x459_1113 = book.array_0x437_1079x.SpellIndex[kind];
  if (!ClickPending()) {
    return;
  }
  PlayerInput& packet = LocalPlayerPacket();
  // A left click counts as hand 1 even when the right button also clicked.
  const uint8_t hand = Flag(kLeftClick) ? 1 : 2;
  if (KeyHeld(kKeyLeftShift) || BindingHeld(kBindHandModifier)) {
    PostPlayerCommand(kAssignSpellToHand, static_cast<uint8_t>(kind));
    // byte2 carries 0 when the spell is already marked for that hand, and the hand number
    // otherwise.
    packet.str_0x6E3E_byte2 = book.array_0x3B5_949x.SpellIndex[kind] == hand ? 0 : hand;
  } else if (BothClicks()) {
    // Both clicks cast the slot's spell at once, with the slot in byte1.
    PostPlayerCommand(kButtons, kCastSpellOfSlot);
    packet.str_0x6E3E_byte1 = static_cast<uint8_t>(slot);
  } else {
    // A single click starts a level pick, which ChooseSubLevel handles in the next frames, and
    // moves the pointer onto the spell.
    book.byte_0x457_1111 = hand;
    PlacePointerOnSpell(record);
    PostPlayerCommand(kPickSpell, static_cast<uint8_t>(slot));
    packet.str_0x6E3E_byte2 = hand;
  }
}

void SpellPanel(uint8_t state) {
  PlayerRecord& record = Record();
  SpellBook& book = Book();
  // Closing goes back to the map when the panel was opened over it, and to flight otherwise.
  const uint8_t closed = state == kMenuMapSpellPanel ? kMenuMap : kMenuFlying;
  HandleGlobalKeys();
  if (!WizardAlive()) {
    PostPlayerCommand(kMenuState, closed);
  } else {
    // 0 means no pick yet, and 1 or 2 a pick by that hand; a larger value runs neither step.
    if (book.byte_0x457_1111 == 0) {
      PickSpell(record, book);
    } else if (book.byte_0x457_1111 <= 2) {
      ChooseSubLevel(record, book);
    }
    // The panel stays open only while the panel key or either button is held; releasing them all
    // closes it.
    if (!Flag(kSpellPanelKeyHeld | kLeftHeld | kRightHeld)) {
      PostPlayerCommand(kMenuState, closed);
    } else {
      PostMoveBits();
      const PlayerInput& packet = LocalPlayerPacket();
      if ((GameModeFlags[0] & kMovieRecording) && book.byte_0x457_1111 == 0 &&
          packet.PlayerAction_byte0 == 0) {
        PostPlayerCommand(kPickSpell, book.spellIndex_0x458_1112);
        LocalPlayerPacket().str_0x6E3E_byte2 = 0;
      }
    }
  }
  // Steering uses the saved position instead of the pointer, so moving the pointer over the panel
  // does not steer.
  const Axis2D& saved = record.dword_0x3E6_2BE4_12228.position_backup_20;
  SteerFromPointer(static_cast<int16_t>(saved.x), static_cast<int16_t>(saved.y));
  // Clicks and the key are cleared whatever happened, so both latches drop at the end of the
  // frame.
  ClearClicks();
  ConsumeKey();
}

void FullMap(uint8_t state) {
  if (GamePaused()) {
    HandlePauseMenuClick();
  }
  HandleGlobalKeys();
  const bool mapKey = LastKeyScan != 0 && LastKeyScan == GameOptionKeys[kBindMap];
  // Both clicks (unless disabled), the map key or a wizard who is not alive return to flight, and
  // the branches below are skipped for this frame.
  if ((BothClicks() && !ConfigGlobals.disableLRButtonsMenuOpen) || mapKey || !WizardAlive()) {
    PostPlayerCommand(kMenuState, kMenuFlying);
  } else if (LastKeyScan == kKeyEscape) {
    RequestQuitDialog();
    ConsumeKey();
  } else {
    if (Flag(kSpellPanelKeyHeld)) {
      PostPlayerCommand(kMenuState, kMenuMapSpellPanel);
    } else if (KeyHeld(kKeyLeftAlt) || BindingHeld(kBindCycleBackward) ||
               BindingHeld(kBindMapOverlay)) {
      // With Alt, the backward binding or the overlay binding held, a click cycles a hand
      // backward; without a click the map switches to the scores state.
      if (ClickPending()) {
        CycleOnClick(false);
      } else if (state != kMenuMapScores) {
        PostPlayerCommand(kMenuState, kMenuMapScores);
      }
    } else if (KeyHeld(kKeyLeftShift) || BindingHeld(kBindCycleForward)) {
      CycleOnClick(true);
    } else if (state == kMenuMapScores) {
      PostPlayerCommand(kMenuState, kMenuMap);
    }
    PostMouseButtonCommands();
  }
  // This check sits outside the branches, so D posts the map options in any branch whose key
  // reaches it.
  if (LastKeyScan == kKeyD) {
    PostPlayerCommand(kMenuState, kMenuMapOptions);
    ConsumeKey();
  }
  OpenSliderByKey();
  BackspaceStopsSkiff();
  UpdateMouseButtonLatch();
  SteerFromPointerNow();
  ClearClicks();
  ConsumeKey();
}

void MapMenuOnly() {
  HandleGlobalKeys();
  // State 1 only waits for both clicks or Enter, then returns to flight.
  if (BothClicks() || LastKeyScan == kKeyEnter) {
    ClearClicks();
    ConsumeKey();
    PostPlayerCommand(kMenuState, kMenuFlying);
  }
}

void DispatchByMenuState(uint16_t ticks) {
  const uint8_t state = MenuStateNow();
  switch (state) {
    case kMenuFlying:
    // State 4 runs the flight handler too.
    case 4:
      Flight();
      break;
    case 1:
      MapMenuOnly();
      break;
    case kMenuMessagePanel:
      HandleMessagePanelInput();
      break;
    case kMenuSpellPanel:
    case kMenuMapSpellPanel:
      SpellPanel(state);
      break;
    case kMenuMap:
    case kMenuMapScores:
      FullMap(state);
      break;
    case kMenuOptions:
    case kMenuMapOptions:
      HandleOptionsMenuClick();
      break;
    case kMenuVolume:
    case kMenuMapVolume:
      DragVolumeSlider(ticks);
      break;
    case kMenuConfirm:
    case kMenuMapConfirm:
      HandleConfirmDialogClick();
      break;
    // Unlisted states read no input but still reach the idle check below.
    default:
      break;
  }
  CheckPointerIdle();
}

// A click no handler consumed this frame stays latched; one consumed is not seen again.
void ClearConsumedLatches() {
  if (!Flag(kLeftClick)) {
    PointerButtons.leftLatch = 0;
  }
  if (!Flag(kRightClick)) {
    PointerButtons.rightLatch = 0;
  }
}

}  // namespace

// mend: a binding of 128 or more (CONFIG.DAT keeps any byte) indexed past the 128-byte key
// state; such a key is never held.
bool KeyHeld(uint8_t scan) { return scan < 128 && PlatformState.keyState[scan] != 0; }

bool BindingHeld(int role) { return KeyHeld(GameOptionKeys[role]); }

// Scans of 128 and above have no character and give 0.
uint8_t ScanChar(uint8_t scan) { return scan < 128 ? kScanCharTable[scan] : 0; }

bool ClickPending() { return (ExternalControlState.InputFlags & (kLeftClick | kRightClick)) != 0; }

void ClearClicks() { ExternalControlState.InputFlags &= ~(kLeftClick | kRightClick); }

bool LocalStateOverMap() {
  const uint8_t state = LocalPlayerRecord().MenuState_0x3DF_2BE4_12221;
  // Relies on the map states being numbered from kMenuMap through kMenuMapSpellPanel with no other
  // states between them.
  return state >= kMenuMap && state <= kMenuMapSpellPanel;
}

void HandleInGameInput(uint16_t ticks) {
  if (const auto& hook = InGameHooksInUse().handleInGameInput) {
    // A set hook replaces the whole step, including the latch clearing at its end.
    return hook(ticks);
  }
  if (LastKeyScan >= 0x80) {
    LastKeyScan = 0;
  }
  // Out of play, only P (scan 25) does anything, toggling pause when PauseAllowed, and every key
  // is consumed.
  if (OutOfPlay()) {
    if (LastKeyScan == 25 && PauseAllowed()) {
      TogglePause();
    }
    ConsumeKey();
  } else {
    DispatchByMenuState(ticks);
  }
  ClearConsumedLatches();
}

namespace {

// Keys a viewer presses for something else while a film plays (the options and help keys):
// they re-arm the latch instead of skipping.
bool NeverSkips(uint8_t key, bool shift) {
  if (shift) {
    return OneOf(key, {kKeyLeftShift, kKeyRightShift, 59, 60, 61, 62, 63, 66});
  }
  return OneOf(key, {19, 59, 63, 64, 65});
}

}  // namespace

bool MovieSkipRequested() {
  MenuKeyLatchRecord& latch = MenuKeyLatch;
  // Once latched, every call reports a skip until latched is cleared elsewhere.
  if (latch.latched != 0) {
    return true;
  }
  // holdOff counts down by one per call. A button skips even during the hold-off; a key does not.
  if (latch.holdOff > 0) {
    --latch.holdOff;
  }
  if (PointerButtons.leftLatch != 0 || PointerButtons.rightLatch != 0) {
    latch.latched = 1;
    return true;
  }
  const uint8_t key = LastKeyScan;
  // Such a key resets the whole latch from itself and kMenuKeyHoldOff and never skips.
  if (NeverSkips(key, KeyHeld(kKeyLeftShift) || KeyHeld(kKeyRightShift))) {
    latch = {key, kMenuKeyHoldOff, 0};
    return false;
  }
  // During the hold-off, or when the scan equals the remembered one, the scan is remembered and
  // there is no skip; any other scan latches the skip.
  if (latch.holdOff > 0 || key == latch.rememberedKey) {
    latch.rememberedKey = key;
    return false;
  }
  latch.latched = 1;
  return true;
}

void HandleGlobalKeys() {
  if (CommandLineOptions.off_pause_5 != 0 && RegressionFrameCounter == 5) {
    GameModeFlags[kPauseFlagByte] &= static_cast<uint8_t>(~kPauseFlag);
  }
  // During movie playback, a skip request ends this step before any key layer runs.
  if ((GameModeFlags[0] & kMoviePlayback) && MovieSkipRequested()) {
    return;
  }
  if (LocalPlayerPacket().PlayerAction_byte0 != 0 || OutOfPlay()) {
    return;
  }
  const bool alt = KeyHeld(kKeyLeftAlt);
  const uint8_t key = LastKeyScan;
  // Alt takes precedence over Shift, and exactly one layer sees the key.
  if (alt) {
    AltLayer(key);
  } else if (KeyHeld(kKeyLeftShift) || KeyHeld(kKeyRightShift)) {
    ShiftLayer(key);
  } else {
    PlainLayer(key);
  }
  // Read from the held state, so this works whether or not a layer consumed the scan, and it
  // repeats every frame the key stays down.
  if (KeyHeld(kKeyO)) {
    if (alt) {
      D41A0_0.byte_0x36E03 = 2;
    } else {
      D41A0_0.byte_counter_current_objective_box_0x36E04 = 2;
    }
  }
}

void PostMouseButtonCommands() {
  PostMoveBits();
  FireHand(kLeftHand);
  FireHand(kRightHand);
}

void UpdateMouseButtonLatch() {
  const uint16_t moves = Control().MoveBits;
  const bool left = (moves & kMoveLeft) != 0;
  const bool right = (moves & kMoveRight) != 0;
  // For example, left held last frame (latch 1) and then right added posts no roll. Both pressed
  // on the same frame from neither posts one roll, and no other roll follows until a frame with
  // neither held.
  if (left && right && (TurnKeyLatch & 3) == 0) {
    PostPlayerCommand(kButtons, kRollManoeuvre);
  }
  TurnKeyLatch = static_cast<uint8_t>((left ? 1 : 0) | (right ? 2 : 0));
}

void SteerFromPointer(int x, int y) {
  if (CommandLineOptions.mouse_off2 != 0) {
    x = 320;
    y = 200;
  }
  // Nothing is written to the packet while GameSpeed is non-zero.
  if (GameSpeed != 0) {
    return;
  }
  int roll = 0;
  int pitch = 0;
  if (ScreenMode == 1) {
    // Centred on (320, 200): x = 480 gives (480 - 320) * 128 / 320 = 64 roll, and y = 100 gives
    // -((100 - 200) * 128) / 200 = 64 pitch.
    roll = (x - 320) * 128 / 320;
    pitch = -((y - 200) * 128) / 200;
  } else {
    // mend: a configured resolution below 2 divided by zero; that axis stays centred.
    const int halfWidth = ConfigGlobals.gameResWidth / 2;
    const int halfHeight = ConfigGlobals.gameResHeight / 2;
    // Centred on half the configured resolution: at 800 wide, x = 600 gives (600 - 400) * 128 /
    // 400 = 64. A pointer above centre gives positive pitch at this point.
    roll = halfWidth > 0 ? (x - halfWidth) * 128 / halfWidth : 0;
    pitch = halfHeight > 0 ? (y - halfHeight) * 128 / -halfHeight : 0;
  }
  // Clamping to ±127 keeps the negations below within range. The byte casts then store the value
  // as two's complement, so -64 becomes 192.
  roll = std::clamp(roll, -127, 127);
  pitch = std::clamp(pitch, -127, 127);
  // By default the pitch is negated, so a pointer above centre ends with a negative pitch;
  // invertYAxis keeps it positive.
  if (!ConfigGlobals.invertYAxis) {
    pitch = -pitch;
  }
  if (ConfigGlobals.invertXAxis) {
    roll = -roll;
  }
  PlayerInput& packet = LocalPlayerPacket();
  packet.roll = static_cast<uint8_t>(roll);
  packet.pitch = static_cast<uint8_t>(pitch);
  // The head yaw and pitch from the control state are copied on every call that gets this far.
  packet.nextEntity_0x6E3E_word6 = static_cast<uint16_t>(Control().headYaw);
  packet.entityIndex2_0x6E3E_word8 = static_cast<uint16_t>(Control().headPitch);
}

int SpellSlotAtPointer(int x, int y) {
  const SpellPanelGeometry g = SpellPanelLayout();
  const int s = g.scale;
  const int slotWidth = HudSprite(89).width * s;
  const int slotHeight = HudSprite(89).height * s;
  // mend: an empty panel sprite (a damaged sprite set) divided by zero; it gives slot 0.
  if (slotWidth == 0 || slotHeight == 0) {
    return 0;
  }
  // Two rows of sprite-89-sized slots, with their bottom at baseHeight. With s = 1, base 480 and
  // slot height 30, y = 430 gives (60 - 480 + 430) / 30 = 0 (row 0), and y = 455 gives 35 / 30 =
  // 1. The clamps map a pointer off the panel to the nearest slot.
  const int row = std::clamp((2 * slotHeight - g.baseHeight + y) / slotHeight, 0, 1);
  const int column =
      std::clamp((x - HudSprite(88).width * s - g.xOffset) / slotWidth, 0, kSlotsPerRow - 1);
  return row * kSlotsPerRow + column;
}

int SubLevelAtPointer(int x) {
  const SpellBook& book = Book();
  const int slot = book.spellIndex_0x458_1112;
  const SpellPanelGeometry g = SpellPanelLayout();
  const int s = g.scale;
  const int boxWidth = HudSprite(163).width * s;
  // mend: an empty level-box sprite divided by zero, and a slot above 25 read past the book;
  // both give level 0.
  if (boxWidth == 0 || slot >= kSpellSlots) {
    return 0;
  }
  // The three level boxes centre on the chosen slot: the slot's centre, after sprite 88's left
  // margin, minus one and a half boxes. That position is then kept between 0 and 640 * s minus the
  // three boxes.
  int left = ((slot % kSlotsPerRow) * HudSprite(89).width + HudSprite(88).width) * s -
             (3 * boxWidth) / 2 + (HudSprite(89).width * s) / 2;
  left = std::max(std::min(left, 640 * s - 3 * boxWidth), 0);
  const int level = (x - left - g.xOffset) / boxWidth;
  // Clamped to 0 through the slot's value in the 0x41D array.
  return std::clamp(level, 0, int(book.array_0x41D_1053z.SpellIndex[slot]));
}

void RequestQuitDialog() {
  if (OutOfPlay()) {
    return;
  }
  const uint8_t state = MenuStateNow();
  // A second request while the confirm is showing quits the level outright.
  if (state == kMenuConfirm || state == kMenuMapConfirm) {
    PostPlayerCommand(kQuitLevel, 0);
    return;
  }
  // States 6 to 8, 11 and 12 get the map's confirm dialog; every other state gets the flight one.
  const bool overMap = (state >= 6 && state <= 8) || state == 11 || state == 12;
  PostPlayerCommand(kMenuState, overMap ? kMenuMapConfirm : kMenuConfirm);
  ConfirmKind = kConfirmQuit;
}

void SelectNearestThing() {
  const uint16_t wizardIndex = Record().playerIndex_0x00a_2BE4_11240;
  const Thing& wizard = ThingAtIndex(wizardIndex);
  // Dropping the low 8 bits gives the cell coordinates RingScanCell takes.
  const int centreX = wizard.array_0x4C_76.x >> 8;
  const int centreY = wizard.array_0x4C_76.y >> 8;
  // Scans rings 0 to kRingCount - 1; a scan of 0 means none could be started.
  const int scan = BeginRingScan(0, kRingCount - 1);
  if (scan == 0) {
    return;
  }
  RingOffsetEntry offset{};
  // Cells are visited in ring order from ring 0, and each cell's things are chained through
  // word_0x16_22.
  while (StepRingScan(scan, offset)) {
    uint16_t index = MapThingIndexPlane[RingScanCell(centreX, centreY, offset)];
    // mend: a damaged cell chain (a save) could loop for ever; a chain stops after 1,000
    // links.
    for (int links = 0; index != 0 && links < kMaxCellLinks; ++links) {
      const Thing& thing = ThingAtIndex(index);
      const bool ownSpell = thing.type_0x3F_63 == 15 && thing.word_0x1A_26 == wizard.word_0x1A_26;
      // Skips the wizard itself, type-15 things with the wizard's owner, and things with bit 0 of
      // struct_byte_0xc_12_15 set.
      if (index != wizardIndex && !ownSpell && (thing.struct_byte_0xc_12_15 & 1) == 0) {
        DebugSelectedThing = index;
        EndRingScan(scan);
        return;
      }
      index = thing.word_0x16_22;
    }
  }
}
