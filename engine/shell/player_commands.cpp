// The command of a slot's packet: joining, leaving and respawning, the menus and the chat
// line, the spells in the hands and the quick slots, the demo's own commands, and the cheats.
// Every machine of a network game carries out every slot's command, so whatever a command
// does to the game state must come out the same on each of them, whatever the packet holds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "engine/actors/actors.h"
#include "engine/net/net.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/data/resource_table.h"
#include "engine/shell/demo_movie.h"
#include "engine/shell/game_main.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/shell/original_command_line.h"
#include "engine/shell/turn_input.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/ui/ui.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"
#include "engine/world/world.h"

namespace {

constexpr int kSpellKinds = 26;
constexpr int kSpellLevels = 3;
constexpr uint8_t kNoSpell = 255;
constexpr int16_t kSpellChoiceSound = 14;
constexpr int kPutDownText = 283;
constexpr uint8_t kSpellNameTurns = 8;
constexpr int kMessageLines = 8;
constexpr std::size_t kLineBytes = 48;
constexpr std::size_t kLongestTypedLine = 43;
constexpr uint8_t kBackspace = 8;

// The state word (LevelStateFlags and the byte after it) some commands store whole.
constexpr uint16_t kStateOver = 8;
constexpr uint16_t kStateOverAndWon = 10;
constexpr uint16_t kStateOverAndRestart = 12;

// Bits of GameModeFlags byte 1 (cheats), 2 (free spells) and 3 (invincible); byte 0's demo
// bits are the demo movie's.
constexpr uint8_t kCheatsAllowed = 0x80;
constexpr uint8_t kFreeSpellUse = 0x20;
constexpr uint8_t kInvincible = 0x01;

// Message kinds and durations of the slot's message line.
constexpr uint16_t kNoticeKind = 1;
constexpr uint16_t kChatKind = 2;
constexpr uint16_t kSpellNameKind = 3;

bool DemoPlayback() { return (GameModeFlags[0] & kDemoPlayback) != 0; }

// mend: a castle, spell-thing or linked-thing index comes from records that peers, saves and
// recordings fill; 1,000 or more named memory past the things. Such an index names no
// thing, as 0 does, and its step is skipped.
Thing* NamedThing(uint16_t index) {
  return index != 0 && index < kThingCount ? &ThingAt(index) : nullptr;
}

// Heard on the slot's own machine only.
void PlayChoiceSound(int slot) {
  RequestThingSound(0, static_cast<int16_t>(slot), kSpellChoiceSound);
}

void SetStateWord(PlayerRecord& record, uint16_t word) {
  record.dw_w_b_0_2BDE_11230.word[1] = word;
}

void ShowPutDownNotice(PlayerRecord& record) {
  SetMessageLine(record, GameText(kPutDownText), 100, kNoticeKind);
}

// The fly assistant levels the flight when a menu opens over it.
void LevelTheFlight(SlotTurn& turn) {
  turn.packet.roll = 0;
  turn.packet.pitch = 0;
  CentrePointer();
}

// --- Joining, respawning and leaving --------------------------------------------------------

void Respawn(SlotTurn& turn) {
  WizardRespawn(turn.record, turn.wizard);
  CentrePointer();
  if (IsLocalRecord(turn.record)) {
    Axis2D& backup = turn.wizardRecord.position_backup_20;
    if (PointerDrivenControl()) {
      backup = {static_cast<uint16_t>(PointerState2D.x), static_cast<uint16_t>(PointerState2D.y)};
    } else {
      backup = {static_cast<uint16_t>(ExternalControlState.pointerX),
                static_cast<uint16_t>(ExternalControlState.pointerY)};
    }
  }
  SetPlayerMenuState(turn.record, 0, false, 1);
}

void Join(SlotTurn& turn) {
  turn.record.byte_0x006_2BE4_11236 = 1;
  if (!MultiplayerGame() && IsLocalRecord(turn.record) && LocalPlayerName[0] != 0) {
    CopyLocalPlayerName(turn.record);
  }
  Respawn(turn);
}

void Quit(SlotTurn& turn) {
  CheckDiskSpace();
  if (IsLocalRecord(turn.record)) {
    turn.record.byte_0x004_2BE0_11234 = 1;
  }
  if (MultiplayerGame()) {
    WizardRemove(turn.wizard);
  }
  MatchScorePutDown(turn.slot, turn.wizard);
  CastleTakeDown(turn.slot);
  HandlePlayerLeft(turn.slot);
  turn.record.byte_0x006_2BE4_11236 = 0;
}

// What every way out of the level shares: the slot leaves, and the demo stops.
void LeaveTail(SlotTurn& turn) {
  HandlePlayerLeft(turn.slot);
  turn.record.byte_0x006_2BE4_11236 = 0;
  if (MultiplayerGame()) {
    WizardRemove(turn.wizard);
  }
  GameModeFlags[0] &= static_cast<uint8_t>(~(kDemoRecording | kDemoPlayback | kDemoActive));
  if (CurrentLevelNumber > 24) {
    LevelStateFlags(LocalPlayerRecord()) |= kLevelSequence;
  }
}

void GiveUp(SlotTurn& turn) {
  if (turn.wizardRecord.CastleEntityIndex_0x3A_58 != 0) {
    Respawn(turn);
  } else if (MultiplayerGame()) {
    ShowPutDownNotice(turn.record);
    SetStateWord(turn.record, kStateOver);
    MatchScorePutDown(turn.slot, turn.wizard);
    LeaveTail(turn);
  } else {
    // kept: a level whose tasks were all done before the wizard fell starts over too: its
    // flight out takes only a living wizard, and the restart wins over the won flag.
    LevelStateFlags(turn.record) |= kLevelRestart | kLevelOver;
    Respawn(turn);
  }
}

void LeaveLevel(SlotTurn& turn) {
  ShowPutDownNotice(turn.record);
  SetStateWord(turn.record, kStateOver);
  LeaveTail(turn);
}

// kept: any peer's packet may end the game for everybody.
void EverybodyQuits() {
  for (int slot = 0; slot < static_cast<int>(kPlayerSlots); ++slot) {
    PlayerRecord& record = D41A0_0.array_0x2BDE[slot];
    if (record.byte_0x006_2BE4_11236 != 0) {
      record.byte_0x004_2BE0_11234 = 1;
      HandlePlayerLeft(slot);
    }
  }
}

void EndLevel(SlotTurn& turn, uint16_t stateWord) {
  SetStateWord(turn.record, stateWord);
  HandlePlayerLeft(turn.slot);
}

// --- The chat line --------------------------------------------------------------------------

// The line being edited. mend: its number comes from the record, which peers, saves and
// recordings fill; past the eight lines there is none and the command does nothing.
char* SelectedLine(PlayerRecord& record) {
  const uint8_t line = record.byte_0x3E0_2BE4_12222;
  return line < kMessageLines ? record.names_81[line] : nullptr;
}

// mend: a line of a peer's record need not end inside its 48 bytes; it is measured there.
std::size_t LineLength(const char* line) { return strnlen(line, kLineBytes); }

void MovePointerToMessageLine() {
  const ConfigGlobalsRecord& config = ConfigGlobals;
  const bool standardResolution = (config.gameResWidth == 320 && config.gameResHeight == 200) ||
                                  (config.gameResWidth == 640 && config.gameResHeight == 480);
  int height = (ScreenMode & 1) ? 400 : 480;
  if (ScreenMode != 1 && !standardResolution) {
    height = config.gameResHeight;
  }
  const int16_t x = 426;
  const int16_t y = static_cast<int16_t>(height - 55 < 0 ? 0 : height - 55);
  if (CommandLineOptions.show_debug_show_perifery) {
    UnknownPeripheralWarning();
  }
  PointerState2D.x = x;
  PointerState2D.y = y;
  if (ExternalControlAddress != 0) {
    ExternalControlState.pointerX = x;
    ExternalControlState.pointerY = y;
  }
  WarpPointer(x, y);
}

void OpenMessageLine(SlotTurn& turn) {
  char* line = SelectedLine(turn.record);
  if (line == nullptr) {
    return;
  }
  const bool local = IsLocalRecord(turn.record);
  if (D41A0_0.byte_0x36DEA_fly_asistant && local) {
    LevelTheFlight(turn);
  }
  SetPlayerMenuState(turn.record, 3, true, 1);
  line[0] = 0;
  turn.record.byte_0x3E2_2BE4_12224 = 0;
  if (local) {
    MovePointerToMessageLine();
  }
}

void TypeCharacter(PlayerRecord& record, uint8_t character) {
  char* line = SelectedLine(record);
  if (line == nullptr || character == 0) {
    return;
  }
  std::size_t length = LineLength(line);
  if (character == kBackspace) {
    if (length > 0) {
      line[length - 1] = 0;
      --record.byte_0x3E2_2BE4_12224;  // kept: a stored line's count of 0 wraps to 255
    }
    return;
  }
  if (length >= kLongestTypedLine) {
    return;
  }
  if (record.byte_0x3E2_2BE4_12224 == 0) {
    length = 0;  // the first character typed replaces the stored line
  }
  ++record.byte_0x3E2_2BE4_12224;
  line[length] = static_cast<char>(character);
  line[length + 1] = 0;
}

bool StartsWithCheatWord(const char* line) {
  for (std::size_t i = 0; i + 1 < sizeof kCheatWord; ++i) {
    const char c = line[i];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != kCheatWord[i]) {
      return false;
    }
  }
  return true;
}

// Whether a line the slot sends reaches this machine's player, by the slot's target mode.
bool LineReachesThisMachine(const SlotTurn& turn) {
  if (IsLocalRecord(turn.record)) {
    return true;
  }
  const PlayerRecord& local = LocalPlayerRecord();
  Thing* localWizard = &ThingAtIndex(local.playerIndex_0x00a_2BE4_11240);
  switch (turn.record.byte_0x3E1_2BE4_12223) {
    case 0:
      return WizardAheadDistance(turn.wizard, localWizard) != 0;
    case 1:
      return IsNearestWizardAhead(turn.wizard, localWizard);
    case 2:
      return true;
    case 3: {
      const uint16_t colour = local.dword_0x3E6_2BE4_12228.playerColorIndex_0x38_56;
      // mend: a colour past the eight slots shifted past the target byte; it is nobody's.
      return colour < kPlayerSlots && (turn.record.byte_0x3E3_2BE4_12225 & (1u << colour)) != 0;
    }
    default:
      return false;
  }
}

void SendLine(SlotTurn& turn) {
  const char* line = SelectedLine(turn.record);
  if (line == nullptr) {
    return;
  }
  char sent[kLineBytes + 1] = {};
  std::memcpy(sent, line, LineLength(line));
  const bool notEmpty = sent[0] != 0;
  if (notEmpty) {
    if (StartsWithCheatWord(sent)) {
      // kept: such a line is shown to nobody, whoever sends it.
      if (IsLocalRecord(turn.record) && !MultiplayerGame()) {
        GameModeFlags[1] |= kCheatsAllowed;
      }
    } else if (LineReachesThisMachine(turn)) {
      SetMessageLine(turn.record, sent, 200, kChatKind);
    }
  }
  SetPlayerMenuState(turn.record, 0, notEmpty, 1);
}

void ClearLine(SlotTurn& turn) {
  char* line = SelectedLine(turn.record);
  if (line == nullptr) {
    return;
  }
  turn.record.byte_0x3E2_2BE4_12224 = 0;
  line[0] = 0;
  PlayChoiceSound(turn.slot);
}

// --- Spells ---------------------------------------------------------------------------------

int16_t SpellNameText(int kind, int level) {
  int16_t text = 0;
  std::memcpy(&text, SpellLevelEntry(kind, level) + kSpellLevelNameText, sizeof text);
  return text;
}

bool SpellLevelFlag(int kind, int level) {
  return (SpellLevelEntry(kind, level)[kSpellLevelFlags] & 1) != 0;
}

void PutSpellInHand(SlotTurn& turn, bool left, uint8_t kind, uint8_t level) {
  // mend: the kind and level index the spell book's arrays and the spell table; past them the
  // command does nothing, alike on every machine.
  if (kind == kNoSpell || kind >= kSpellKinds || level >= kSpellLevels) {
    return;
  }
  PlayChoiceSound(turn.slot);
  CloseGamePanel();
  SpellBook& book = turn.wizardRecord.str_611;
  book.array_0x437_1079x.SpellIndex[kind] = level;
  if (left) {
    book.SpellIndexLeft_0x451_1105 = kind;
    book.SubSpellIndexLeft_1109 = level;
    LeftSpellNameTimer = kSpellNameTurns;
  } else {
    book.SpellIndexRight_0x453_1107 = kind;
    book.SubSpellIndexRight_1110 = level;
    RightSpellNameTimer = kSpellNameTurns;
  }
  if (Thing* spell = NamedThing(book.array_0x333_819x.SpellEnabled[kind])) {
    SetSpellThingLevel(spell, level);
    constexpr uint8_t kLinkedSpell = 10;
    if (spell->subtype_0x40_64 == kLinkedSpell) {
      const Thing* linked = NamedThing(spell->word_0x28_40);
      if (linked != nullptr && SpellLevelFlag(kLinkedSpell, level)) {
        spell->axis_0x9A_154x = linked->array_0x4C_76;
      }
    }
  }
  if (IsLocalRecord(turn.record)) {
    SetMessageLine(turn.record, GameText(SpellNameText(kind, level)), 20, kSpellNameKind);
    if (DemoPlayback()) {
      // As the spell panel does when the player lets go of the level choice.
      book.byte_0x457_1111 = 0;
      PlacePointerOnSpell(turn.record);
    }
  }
}

void SetQuickSlot(SlotTurn& turn, uint8_t slot, uint8_t kind) {
  // mend: a quick slot past the 26 wrote outside the array.
  if (kind == kNoSpell || slot >= kSpellKinds) {
    return;
  }
  for (uint8_t& entry : turn.wizardRecord.str_611.array_0x39B_923x.SpellIndex) {
    if (entry == kind) {
      entry = kNoSpell;
    }
  }
  turn.wizardRecord.str_611.array_0x39B_923x.SpellIndex[slot] = kind;
  PlayChoiceSound(turn.slot);
}

void MarkHand(SlotTurn& turn, uint8_t kind, uint8_t hand) {
  if (kind >= kSpellKinds) {
    return;  // mend: past the 26 kinds it wrote outside the array
  }
  turn.wizardRecord.str_611.array_0x3B5_949x.SpellIndex[kind] = hand;
  PlayChoiceSound(turn.slot);
}

void Stop(SlotTurn& turn, uint8_t brake) {
  turn.packet.roll = 0;
  turn.packet.pitch = 0;
  if (brake != 0) {
    turn.wizard->word_0x82_130 = 0;
    turn.wizardRecord.speed_0xc_12 = 0;
    constexpr int kMovementSpell = 3;
    if (Thing* spell =
            NamedThing(turn.wizardRecord.str_611.array_0x333_819x.SpellEnabled[kMovementSpell])) {
      spell->word_0x2E_46 = 0;
    }
  }
  if (IsLocalRecord(turn.record)) {
    CentrePointer();
  }
}

void DemoSpellChoice(SlotTurn& turn, uint8_t slot, uint8_t pickState) {
  turn.wizardRecord.str_611.spellIndex_0x458_1112 = slot;
  turn.wizardRecord.str_611.byte_0x457_1111 = pickState;
  if (IsLocalRecord(turn.record)) {
    PlacePointerOnSpell(turn.record);
  }
}

void DemoLevelChoice(SlotTurn& turn, uint8_t level) {
  SpellBook& book = turn.wizardRecord.str_611;
  // mend: the selected kind was stored unchecked (commands 6 and 40) and indexed the levels.
  if (book.spellIndex_0x458_1112 >= kSpellKinds) {
    return;
  }
  book.subSpellIndex_0x459_1113 = level;
  book.array_0x437_1079x.SpellIndex[book.spellIndex_0x458_1112] = level;
  if (IsLocalRecord(turn.record)) {
    PlacePointerOnSpell(turn.record);
  }
}

void DestroyOwnCastle(SlotTurn& turn) {
  Thing* castle = NamedThing(turn.wizardRecord.CastleEntityIndex_0x3A_58);
  if (castle == nullptr) {
    return;
  }
  if (castle->dword_0x10_16 == 1) {
    turn.wizardRecord.byte_0x1BE_446 = 1;
  }
  castle->dword_0x8 = -1;
}

// --- Cheats ---------------------------------------------------------------------------------

void CreateCheatMana(Thing* wizard) {
  constexpr unsigned kManaRow = 39;
  Axis3D position = wizard->array_0x4C_76;
  if (Thing* mana = CreateFromCreationRow(10, kManaRow, position)) {
    mana->dword_0x90_144 = 100000;
    mana->playerEntityIndex_0x94_148 = static_cast<uint16_t>(ThingIndex(wizard));
  }
  wizard->dword_0x90_144 = wizard->dword_0x8C_140;
}

// The living player things of the models that another player owns get life -1.
void DestroyOthers(const Thing* wizard, std::initializer_list<uint8_t> models) {
  ForEachInList(TurnThingLists[kTurnListLivingPlayers], [&](Thing* thing) {
    for (uint8_t model : models) {
      if (thing->subtype_0x40_64 == model && thing->word_0x1A_26 != wizard->word_0x1A_26) {
        thing->dword_0x8 = -1;
      }
    }
  });
}

const char* Flip(uint8_t& flags, uint8_t bit, const char* on, const char* off) {
  flags ^= bit;
  return (flags & bit) ? on : off;
}

// The cheat of sub-code `code`; each says what it did on the slot's message line.
void RunCheat(SlotTurn& turn, uint8_t code) {
  Thing* wizard = turn.wizard;
  const char* message = nullptr;
  switch (code) {
    case 1:
      GiveAllSpells(wizard);
      message = ".. CHEAT: access all spells";
      break;
    case 2:
      CreateCheatMana(wizard);
      message = ".. CHEAT: more mana";
      break;
    case 3:
      DestroyOthers(wizard, {0, 1});
      message = ".. CHEAT: destroy all players";
      break;
    case 4:
      DestroyOthers(wizard, {2});
      message = ".. CHEAT: destroy all castles";
      break;
    case 5:
      DestroyOthers(wizard, {3});
      message = ".. CHEAT: destroy all balloons";
      break;
    case 6:
      wizard->dword_0x8 = wizard->dword_0x4;
      message = ".. CHEAT: heal";
      break;
    case 7:
      CreatureKillAll();
      message = ".. CHEAT: Kill all creatures";
      break;
    case 8:
      for (int kind = 0; kind < kSpellKinds; ++kind) {
        turn.wizardRecord.str_611.spellsExperience_0x2CB_715x[kind] += 100;
      }
      SpellsRefreshLocal(0, 1);
      message = ".. CHEAT: More Spell Experience Points";
      break;
    case 9:
      message = Flip(GameModeFlags[2], kFreeSpellUse, ".. CHEAT: Free Spell Usage ON",
                     ".. CHEAT: Free Spell Usage OFF");
      break;
    case 10:
      message = Flip(GameModeFlags[3], kInvincible, ".. CHEAT: Invincability ON",
                     ".. CHEAT: Invincability OFF");
      break;
    default:
      return;
  }
  SetMessageLine(turn.record, message, 100, kNoticeKind);
}

}  // namespace

void CarryOutCommand(SlotTurn& turn) {
  PlayerRecord& record = turn.record;
  const PlayerInput& packet = turn.packet;
  const uint8_t b1 = packet.str_0x6E3E_byte1;
  const uint8_t b2 = packet.str_0x6E3E_byte2;
  switch (packet.PlayerAction_byte0) {
    case 1:
      Join(turn);
      break;
    case 2:
      Quit(turn);
      break;
    case 3:
      Respawn(turn);
      break;
    case 4:
      record.ShowDebugTextFlag_0x005_2BE0_11235 ^= b1;  // the debug keys' bits
      break;
    case 6:
      if (packet.entityIndex_0x6E3E_byte5 & 0x40) {
        turn.wizardRecord.str_611.spellIndex_0x458_1112 = b1;
      }
      if ((packet.entityIndex_0x6E3E_byte5 & 0x80) && record.byte_0x846_2BDE == 0) {
        record.byte_0x846_2BDE = 1;
      }
      break;
    case 7: {
      const int selected = record.ActPlayerIndex_0x00e_2BDE_11244 + static_cast<int8_t>(b1);
      if (selected >= 0 && selected <= record.word_0x010_2BDE_11246 - 2) {
        record.ActPlayerIndex_0x00e_2BDE_11244 = static_cast<uint16_t>(selected);
      }
      break;
    }
    case 8: {
      ViewAngles& view = record.struct_0x1d1_2BDE_11695[0].rotation__2BDE_11701;
      view.fov = static_cast<uint16_t>(view.fov + static_cast<int8_t>(b1));
      break;
    }
    case 12:  // kept: posted by no interface
      GameModeFlags[0] =
          static_cast<uint8_t>((GameModeFlags[0] & ~kDemoPlayback) | kDemoRecording | kDemoActive);
      break;
    case 13:  // kept: posted by no interface
      GameModeFlags[0] =
          static_cast<uint8_t>((GameModeFlags[0] & ~kDemoRecording) | kDemoPlayback | kDemoActive);
      break;
    case 15:
      GiveUp(turn);
      break;
    case 16:
      OpenMessageLine(turn);
      break;
    case 17:
      TypeCharacter(record, b1);
      break;
    case 18:
      SetPlayerMenuState(record, 0, true, 1);
      break;
    case 19:
      SendLine(turn);
      break;
    case 20:
      if (D41A0_0.byte_0x36DEA_fly_asistant && IsLocalRecord(record) &&
          (b1 == 3 || b1 == 5 || (b1 >= 8 && b1 <= 14))) {
        LevelTheFlight(turn);
      }
      SetPlayerMenuState(record, static_cast<uint16_t>(static_cast<int8_t>(b1)), true, UiScale());
      break;
    case 23:
      SetQuickSlot(turn, b1, b2);
      break;
    case 25:
    case 26:
      EverybodyQuits();
      break;
    case 27:
      CheckDiskSpace();
      EndLevel(turn, kStateOverAndWon);
      break;
    case 28:
      EndLevel(turn, kStateOverAndRestart);
      break;
    case 29:
      LeaveLevel(turn);
      break;
    case 30:  // kept: carried out for any slot; a gate on this machine's flags would split
              // the machines
      CheckDiskSpace();
      RunCheat(turn, b1);
      break;
    case 31:
    case 32:
      PutSpellInHand(turn, packet.PlayerAction_byte0 == 31, b1, b2);
      break;
    case 35:
      if (b1 < kMessageLines) {  // mend: past the eight lines there is no line to select
        record.byte_0x3E2_2BE4_12224 = 0;
        record.byte_0x3E0_2BE4_12222 = b1;
      }
      break;
    case 36:
      record.byte_0x3E1_2BE4_12223 = b1;
      break;
    case 37:
      // mend: a bit past the eight slots shifted past the target byte.
      if (record.byte_0x3E1_2BE4_12223 == 3 && b1 < kPlayerSlots) {
        record.byte_0x3E3_2BE4_12225 ^= static_cast<uint8_t>(1u << b1);
      }
      break;
    case 38:
      MarkHand(turn, b1, b2);
      break;
    case 39:
      Stop(turn, b1);
      break;
    case 40:
      if (DemoPlayback()) {
        DemoSpellChoice(turn, b1, b2);
      }
      break;
    case 41:
      if (DemoPlayback()) {
        DemoLevelChoice(turn, b1);
      }
      break;
    case 42:
      DestroyOwnCastle(turn);
      break;
    case 43:
      if (b1 < kMessageLines) {  // mend: past the eight lines there is no line to send
        record.byte_0x3E0_2BE4_12222 = b1;
        SendLine(turn);
      }
      break;
    case 44:
      ClearLine(turn);
      break;
    default:
      break;  // 0, 5, 9-11, 14, 21, 22, 24, 33, 34 and codes above 44 do nothing
  }
}
