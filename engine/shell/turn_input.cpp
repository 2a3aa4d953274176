// ProcessPlayerInputs: the one place where the players' turn packets take effect, once per
// frame before the things move and in slot order, so that every machine of a network game and
// every replay carries out the same commands in the same order. Around the commands it runs
// the network tests' timers, the packet exchange, the turn counts and the recorder hand-off.
#include "engine/shell/turn_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/actors/actors.h"
#include "engine/net/net.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/program_clock.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/core/state_digest.h"
#include "engine/shell/demo_movie.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/ui.h"
#include "engine/world/thing_table.h"
#include "engine/world/update_all_things.h"

TurnInputRunState TurnRunState;

namespace {

constexpr uint8_t kJoinCommand = 1;
constexpr uint8_t kTurnMessageKind = 3;
constexpr uint16_t kTurnMessageDuration = 50;

TurnInputClock Clock = nullptr;

// 1/100 s since StartClock (the 1995 clock() ran in milliseconds).
int64_t HundredthsSinceStart() {
  const uint64_t now = Clock ? Clock() : ProgramMillis();
  return (static_cast<int64_t>(now) - static_cast<int64_t>(StartClock)) / 10;
}

// mend: NumberOfPlayers_0xe comes from LEVELS.DAT and from peers; above 8 the walk ran past
// the eight records and packets. At most 8 slots, none when it is below 1.
int SlotsInPlay() {
  return std::clamp<int>(D41A0_0.NumberOfPlayers_0xe, 0, static_cast<int>(kPlayerSlots));
}

void QuitLocally() { LocalPlayerRecord().byte_0x004_2BE0_11234 = 1; }

// The network-test timers of a multiplayer game (--net_kill_after, --quit_after, and the
// match length of --auto_test), each acting once at its second.
void RunNetworkTestTimers() {
  const CommandLineOptionSet& options = CommandLineOptions;
  const bool debug = options.network_debug != 0;
  TurnInputRunState& run = TurnRunState;
  const int64_t now = HundredthsSinceStart();
  if (options.quit_after > 0 || options.net_kill_after > 0) {
    if (run.gameTimeBase == 0) {
      run.gameTimeBase = now;
    }
    const int64_t seconds = (now - run.gameTimeBase) / 100;
    if (options.net_kill_after > 0 && seconds >= options.net_kill_after && !run.linkDropped) {
      run.linkDropped = true;
      if (debug) {
        NetworkLog("AUTOTEST: dropping the network link now\n");
      }
      StopNetwork();
    }
    if (options.quit_after > 0 && seconds >= options.quit_after && !run.gameLeft) {
      run.gameLeft = true;
      if (debug) {
        NetworkLog("AUTOTEST: leaving the game now\n");
      }
      QuitLocally();
    }
  }
  if (!options.auto_test || options.auto_test_match_seconds <= 0 ||
      options.auto_test_matches <= 1) {
    return;
  }
  if (FrontEndMatchNumber != run.lastMatchNumber) {
    run.lastMatchNumber = FrontEndMatchNumber;
    run.matchTimeBase = now;
  }
  if (run.matchTimeBase == 0) {
    run.matchTimeBase = now;
  }
  if ((now - run.matchTimeBase) / 100 < options.auto_test_match_seconds) {
    return;
  }
  const int32_t match = FrontEndMatchNumber;
  if (int64_t{match} + 1 < options.auto_test_matches) {
    if (debug) {
      NetworkLog("AUTOTEST: match %d over, returning to the menu for match %d\n", match, match + 1);
    }
    ++FrontEndMatchNumber;
    LevelStateFlags(LocalPlayerRecord()) |= kLevelOver;
  } else {
    if (debug) {
      NetworkLog("AUTOTEST: last match (%d) over, leaving\n", match);
    }
    QuitLocally();
  }
}

// kept: at most 10 bytes of a recorded packet, whatever length the file states; a shorter
// entry leaves the rest of the packet as it was.
void CopyRecordedPacket(const RecordedInput& entry, PlayerInput& packet) {
  if (!entry.packet.empty()) {
    std::memcpy(&packet, entry.packet.data(), std::min(entry.packet.size(), sizeof packet));
  }
}

// A network replay: only the token holder's machine puts the recorded packets in, and the
// exchange hands them to everybody.
void FillReplayPackets() {
  if (NetSlotTable.ownSlot != NetSlotTable.tokenHolder) {
    return;
  }
  const uint32_t turn = LocalPlayerRecord().Turn_2BE0_11248;
  for (int slot = 0; slot < SlotsInPlay(); ++slot) {
    RecordedInput entry;
    if (GetRecordedInput(CurrentLevelNumber, slot, turn, entry)) {
      CopyRecordedPacket(entry, D41A0_0.playerInputs_0x6E3E[slot]);
    }
  }
}

// mend: a peer's record arrives whole, and its strings were read up to a NUL that need not be
// there; every string of the other slots' records ends inside its field.
void TerminatePeerStrings() {
  for (std::size_t slot = 0; slot < kPlayerSlots; ++slot) {
    if (slot == D41A0_0.LevelIndex_0xc) {
      continue;
    }
    PlayerRecord& record = D41A0_0.array_0x2BDE[slot];
    record.WizardName_0x39f_2BFA_12157[sizeof record.WizardName_0x39f_2BFA_12157 - 1] = 0;
    record.CurrentNotificationText_0x01c_2BFA_11258
        [sizeof record.CurrentNotificationText_0x01c_2BFA_11258 - 1] = 0;
    for (char* line : record.names_81) {
      line[sizeof record.names_81[0] - 1] = 0;
    }
  }
}

// The packets of all slots, and after a join the records, pass through the token holder.
void ExchangeTurnPackets() {
  UpdateSlotStates();
  ExchangePlayerPackets(reinterpret_cast<uint8_t*>(D41A0_0.playerInputs_0x6E3E),
                        sizeof(PlayerInput));
  bool joined = false;
  for (std::size_t slot = 0; slot < kPlayerSlots; ++slot) {
    if (D41A0_0.playerInputs_0x6E3E[slot].PlayerAction_byte0 != kJoinCommand) {
      continue;
    }
    joined = true;
    PlayerRecord& record = D41A0_0.array_0x2BDE[slot];
    record.byte_0x006_2BE4_11236 = 1;
    if (IsLocalRecord(record) && LocalPlayerName[0] != 0) {
      CopyLocalPlayerName(record);
    }
  }
  if (joined) {
    ExchangePlayerPackets(reinterpret_cast<uint8_t*>(D41A0_0.array_0x2BDE), sizeof(PlayerRecord));
    TerminatePeerStrings();
  }
}

// With --network_debug, every turn the network log gets the digest of the state the turn
// starts from, its packets exchanged: the machines of a match that play the same turns log the
// same lines, and the first line that differs shows the turn where they parted. Every turn,
// as a match's machines may share only its first few: each takes its match time from its own
// first turn, and one that loaded the level sooner spends some of it waiting for the others.
void LogMatchDigest() {
  const uint32_t turn = LocalPlayerRecord().Turn_2BE0_11248;
  if (!CommandLineOptions.network_debug) {
    return;
  }
  NetworkLog("DIGEST: level %d turn %u state %016llx\n", CurrentLevelNumber, turn,
             static_cast<unsigned long long>(LevelStateDigest(DigestScope::Match)));
}

void AdvanceTurnCounts() {
  PlayerRecord& local = LocalPlayerRecord();
  ++local.Turn_2BE0_11248;
  ++TurnTick;
  ++GameTurnCounter;
  if (LeftSpellNameTimer != 0) {
    --LeftSpellNameTimer;
  }
  if (RightSpellNameTimer != 0) {
    --RightSpellNameTimer;
  }
  for (uint32_t d = 1; d <= kTurnParityFlags; ++d) {
    LevelTurnState[d - 1] = static_cast<uint8_t>((local.Turn_2BE0_11248 / d) % 2);
  }
}

std::string TurnMessage(const char* label, uint32_t turn) {
  char text[48];
  std::snprintf(text, sizeof text, "%s%u", label, turn);
  return text;
}

// A played-back recording replaces the slot's packet when it holds the turn (and says when
// the game has left the recorded course); a recording stores it.
void HandOverToRecorder(SlotTurn& slot) {
  const bool playing = RecordingIsPlaying();
  const bool recording = RecordingIsRecording();
  if (!playing && !recording) {
    return;
  }
  const int16_t level = CurrentLevelNumber;
  const uint32_t turn = LocalPlayerRecord().Turn_2BE0_11248;
  const uint32_t seed = D41A0_0.dword_0x8;
  RecordedInput entry;
  if (playing && GetRecordedInput(level, slot.slot, turn, entry)) {
    if (CommandLineOptions.mode_test_regressions == -1) {
      ShowPlayerMessage(TurnMessage("Playing Turn: ", turn).c_str(), kTurnMessageKind,
                        kTurnMessageDuration);
    }
    CopyRecordedPacket(entry, slot.packet);
    // kept: a recorded seed of 0 is never compared.
    if (entry.seed != 0 && entry.seed != seed && TurnRunState.mismatchLevel != level) {
      Log().warn("Playback differs from the recording: level {} turn {} rand {:X}, recorded {:X}",
                 level, turn, seed, entry.seed);
      TurnRunState.mismatchLevel = level;
    }
    return;
  }
  if (!recording) {
    return;
  }
  ShowPlayerMessage(TurnMessage("Recording Turn: ", turn).c_str(), kTurnMessageKind,
                    kTurnMessageDuration);
  RecordInput(level, slot.slot, turn, seed, slot.packet);
  if (!HasRecordedPlayer(level, slot.slot)) {
    RecordPlayerSetup(level, slot.slot, SpellBookSetup(slot.record.dword_0x3E6_2BE4_12228.str_611));
  }
}

// The owner record of the slot's wizard thing. mend: an index from a peer, a save or a
// recording can name a thing whose owner pointer was never set (the level start zeroes the
// things); its turn goes to the no-owner record, as that of a slot without a wizard does.
WizardRecord& WizardRecordOf(Thing& wizard) {
  return wizard.dword_0xA4_164x != nullptr ? *wizard.dword_0xA4_164x : UnownedPlayerRecord;
}

void RunSlotTurn(int slot, bool networkReplay) {
  PlayerRecord& record = D41A0_0.array_0x2BDE[slot];
  PlayerInput& packet = D41A0_0.playerInputs_0x6E3E[slot];
  // mend: a wizard index of 1,000 or more (peers, saves and recordings fill the record) named
  // memory past the things; it reads as thing 0, as for a slot without a wizard.
  Thing& wizard = ThingAtIndex(record.playerIndex_0x00a_2BE4_11240);
  SlotTurn turn{slot, record, packet, &wizard, WizardRecordOf(wizard)};
  if (!networkReplay) {
    HandOverToRecorder(turn);
  }
  if (MultiplayerGame()) {
    PlayerScore.involved[slot] = 1;  // every slot in play is below 8
  }
  if (GameModeFlags[0] & kDemoActive) {
    MoviePlayback(&packet);
  }
  CarryOutCommand(turn);
  ApplyPacketSteering(turn);
  if (!GamePaused()) {
    UpdateFollowView(turn);
  }
  if (record.byte_0x846_2BDE != 0) {
    ApplySteeringInput(record);
  }
  packet = PlayerInput{};
}

}  // namespace

void ProcessPlayerInputs() {
  if (MultiplayerGame()) {
    RunNetworkTestTimers();
  }
  const bool networkReplay = MultiplayerGame() && RecordingIsPlaying();
  if (networkReplay) {
    FillReplayPackets();
  }
  if (MultiplayerGame()) {
    ExchangeTurnPackets();
    LogMatchDigest();
  }
  AdvanceTurnCounts();
  for (int slot = 0; slot < SlotsInPlay(); ++slot) {
    RunSlotTurn(slot, networkReplay);
  }
}

bool IsLocalRecord(const PlayerRecord& record) {
  return record.word_0x007_2BE4_11237 == D41A0_0.LevelIndex_0xc;
}

void CopyLocalPlayerName(PlayerRecord& record) {
  char* name = record.WizardName_0x39f_2BFA_12157;
  const std::size_t length = std::min(strnlen(LocalPlayerName, sizeof LocalPlayerName),
                                      sizeof record.WizardName_0x39f_2BFA_12157 - 1);
  std::memcpy(name, LocalPlayerName, length);
  name[length] = 0;
}

void ResetTurnInputState() { TurnRunState = TurnInputRunState{}; }

void SetTurnInputClock(TurnInputClock clock) { Clock = clock; }
