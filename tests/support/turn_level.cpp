/*
 * Test support for running game turns. TurnFakes installs fakes for the disk-space,
 * network-session, in-game panel, recorder and movie hooks; each fake logs a text line through
 * Add, so a test can check the calls in order. Its playing, recording, recorded and setups members
 * answer the recorder queries. ScopedTurnState copies the globals a turn touches when built and
 * writes them back when destroyed. PlacePlayers spawns one wizard per slot in a ThingWorld and
 * fills in the player records each wizard needs.
 */
#include "tests/support/turn_level.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/platform/game_sound.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/core/screen_state.h"
#include "engine/shell/core/shell_globals.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/shell/original_command_line.h"
#include "engine/shell/turn_input.h"
#include "engine/ui/disk_space.h"
#include "engine/ui/draw/frame_present.h"
#include "engine/world/thing_table.h"
#include "tests/support/thing_world.h"

namespace {

// Gets the slot from the record's distance to the start of the player array, so the record must be
// an element of D41A0_0.array_0x2BDE.
int SlotOf(const PlayerRecord& record) { return static_cast<int>(&record - D41A0_0.array_0x2BDE); }

}  // namespace

TurnFakes::TurnFakes()
    : disk_(FreeDiskSpaceHook,
            [this](const std::string&) -> std::optional<uint64_t> {
              Add("disk");
              return kSaveBytesNeeded;
            }),
      left_(NetSessionOverrides.handlePlayerLeft,
            [this](int32_t slot) { Add("left " + std::to_string(slot)); }),
      shownBefore_(
          SetPlayerMessageObserver([this](const char* text, uint8_t kind, uint16_t duration) {
            // Each message shown is logged with its text, kind and duration, for example "show
            // Hello 2 100".
            Add("show " + std::string(text) + " " + std::to_string(kind) + " " +
                std::to_string(duration));
          })),
      inGame_({
          .setPlayerMenuState =
              [this](PlayerRecord& record, uint16_t state, bool sound, uint8_t scale) {
                // Logged as slot, state, sound as 0 or 1, then scale.
                Add("menu " + std::to_string(SlotOf(record)) + " " + std::to_string(state) + " " +
                    std::to_string(sound) + " " + std::to_string(scale));
              },
          .closeGamePanel = [this] { Add("close panel"); },
          .placePointerOnSpell =
              [this](PlayerRecord& record) {
                Add("spell pointer " + std::to_string(SlotOf(record)));
              },
      }),
      slotStates_(NetSessionOverrides.updateSlotStates, [this] { Add("slot states"); }),
      exchange_(NetSessionOverrides.exchangePlayerPackets,
                [this](uint8_t* records, uint32_t size) {
                  Add("exchange " + std::to_string(size));
                  // The byte count is logged first. The records then go to `peers` when the test
                  // has set it; otherwise the fake leaves them as they are.
                  if (peers) {
                    peers(records, size);
                  }
                }),
      isPlaying_(RecorderHooks.isPlaying, [this] { return playing; }),
      isRecording_(RecorderHooks.isRecording, [this] { return recording; }),
      getInput_(RecorderHooks.getRecordedInput,
                [this](int16_t level, int32_t slot, uint32_t turn, RecordedInput& out) {
                  const auto found = recorded.find({level, slot, turn});
                  // Recorded input is given only while `playing` is set and (level, slot, turn)
                  // has an entry; otherwise the fake returns false and leaves `out` untouched.
                  if (!playing || found == recorded.end()) {
                    return false;
                  }
                  out = found->second;
                  return true;
                }),
      recordInput_(RecorderHooks.recordInput,
                   [this](int16_t level, int32_t slot, uint32_t turn, uint32_t seed,
                          const PlayerInput& packet) {
                     Add("record input " + std::to_string(level) + " " + std::to_string(slot) +
                         " " + std::to_string(turn) + " " + std::to_string(seed) + " " +
                         std::to_string(packet.PlayerAction_byte0));
                   }),
      hasSetup_(RecorderHooks.hasRecordedPlayer,
                [this](int16_t level, int32_t slot) {
                  // A setup counts as recorded once the record-setup fake has inserted its (level,
                  // slot), or once the test has put it in `setups`.
                  return setups.count({level, slot}) != 0;
                }),
      recordSetup_(RecorderHooks.recordPlayerSetup,
                   [this](int16_t level, int32_t slot, const RecordedPlayerSetup&) {
                     Add("record setup " + std::to_string(level) + " " + std::to_string(slot));
                     setups.insert({level, slot});
                   }),
      movie_(MoviePlaybackHook, [this](PlayerInput* packet) {
        // Logged by the packet's index in the playerInputs_0x6E3E array, so the packet must point
        // into that array.
        Add("movie " + std::to_string(packet - D41A0_0.playerInputs_0x6E3E));
      }) {}

struct ScopedTurnState::Saved {
  // Default member initializers capture each global when make_unique builds this record in the
  // constructor. The arrays are copied in the constructor's body.
  GameStateBlock block = D41A0_0;
  uint8_t gameModeFlags[4];
  CommandLineOptionSet options = CommandLineOptions;
  ConfigGlobalsRecord config = ConfigGlobals;
  uint16_t screenMode = ScreenMode;
  TurnInputRunState run = TurnRunState;
  uint8_t turnTick = TurnTick;
  uint32_t turnCounter = GameTurnCounter;
  uint8_t leftTimer = LeftSpellNameTimer;
  uint8_t rightTimer = RightSpellNameTimer;
  int16_t level = CurrentLevelNumber;
  char playerName[sizeof LocalPlayerName];
  uint8_t turnState[sizeof LevelTurnState];
  PointerStateRecord pointer = PointerState2D;
  ExternalControlStateRecord controller = ExternalControlState;
  uint16_t controlMode = ExternalControlMode;
  uint32_t controlAddress = ExternalControlAddress;
  int32_t matchNumber = FrontEndMatchNumber;
  NetSlotTableRecord slots = NetSlotTable;
  PlayerScoreRecord score = PlayerScore;
  WizardRecord unowned = UnownedPlayerRecord;
  uint64_t startClock = StartClock;
  FrontEndDataRecord frontEnd = FrontEndData;
  SoundRequest sounds[kSoundRequests];
};

ScopedTurnState::ScopedTurnState() : saved_(std::make_unique<Saved>()) {
  std::memcpy(saved_->gameModeFlags, GameModeFlags, sizeof GameModeFlags);
  std::memcpy(saved_->playerName, LocalPlayerName, sizeof LocalPlayerName);
  std::memcpy(saved_->turnState, LevelTurnState, sizeof LevelTurnState);
  std::copy(std::begin(SoundRequests), std::end(SoundRequests), saved_->sounds);
}

ScopedTurnState::~ScopedTurnState() {
  const Saved& s = *saved_;
  D41A0_0 = s.block;
  std::memcpy(GameModeFlags, s.gameModeFlags, sizeof GameModeFlags);
  CommandLineOptions = s.options;
  ConfigGlobals = s.config;
  ScreenMode = s.screenMode;
  TurnRunState = s.run;
  // The turn-input clock is cleared, not restored; no clock is saved.
  SetTurnInputClock(nullptr);
  TurnTick = s.turnTick;
  GameTurnCounter = s.turnCounter;
  LeftSpellNameTimer = s.leftTimer;
  RightSpellNameTimer = s.rightTimer;
  CurrentLevelNumber = s.level;
  std::memcpy(LocalPlayerName, s.playerName, sizeof LocalPlayerName);
  std::memcpy(LevelTurnState, s.turnState, sizeof LevelTurnState);
  PointerState2D = s.pointer;
  ExternalControlState = s.controller;
  ExternalControlMode = s.controlMode;
  ExternalControlAddress = s.controlAddress;
  FrontEndMatchNumber = s.matchNumber;
  NetSlotTable = s.slots;
  PlayerScore = s.score;
  UnownedPlayerRecord = s.unowned;
  StartClock = s.startClock;
  FrontEndData = s.frontEnd;
  std::copy(std::begin(s.sounds), std::end(s.sounds), SoundRequests);
}

void PlacePlayers(ThingWorld& world, int players, bool castle) {
  // Only slots below `players` are filled; later records keep their contents.
  D41A0_0.NumberOfPlayers_0xe = static_cast<int16_t>(players);
  D41A0_0.LevelIndex_0xc = 0;
  for (int slot = 0; slot < players; ++slot) {
    PlayerRecord& record = D41A0_0.array_0x2BDE[slot];
    // Wizards are class 3, model 0, state 0, spaced 0x1000 apart on x from 0x4000: slot 2 stands
    // at (0x6000, 0x4000, 0x200).
    Thing* wizard =
        world.Spawn(3, 0, 0, {static_cast<uint16_t>(0x4000 + 0x1000 * slot), 0x4000, 0x200});
    // Links the thing to its record's sub-record and the record back to the thing's index.
    wizard->dword_0xA4_164x = &record.dword_0x3E6_2BE4_12228;
    record.playerIndex_0x00a_2BE4_11240 = static_cast<uint16_t>(ThingIndex(wizard));
    record.word_0x007_2BE4_11237 = static_cast<uint16_t>(slot);
    record.word_0x010_2BDE_11246 = 32;
    record.struct_0x1d1_2BDE_11695[0].rotation__2BDE_11701.fov = 128;
    record.byte_0x3E1_2BE4_12223 = 2;
    record.ActPlayerIndex_0x00e_2BDE_11244 = 31;
    record.byte_0x006_2BE4_11236 = 1;
    record.dword_0x3E6_2BE4_12228.playerColorIndex_0x38_56 = static_cast<uint16_t>(slot);
    record.dword_0x3E6_2BE4_12228.str_611.SpellIndexLeft_0x451_1105 = -1;
    record.dword_0x3E6_2BE4_12228.str_611.SpellIndexRight_0x453_1107 = -1;
  }
  if (castle && players > 0) {
    // The keep is class 3, model 2, state 5, and belongs to slot 0. It points at slot 0's record
    // and holds slot 0's wizard index, and its own index is stored as slot 0's castle entity.
    Thing* keep = world.Spawn(3, 2, 5, {0x4000, 0x5000, 0x200});
    keep->dword_0xA4_164x = &D41A0_0.array_0x2BDE[0].dword_0x3E6_2BE4_12228;
    keep->word_0x1A_26 = D41A0_0.array_0x2BDE[0].playerIndex_0x00a_2BE4_11240;
    D41A0_0.array_0x2BDE[0].dword_0x3E6_2BE4_12228.CastleEntityIndex_0x3A_58 =
        static_cast<uint16_t>(ThingIndex(keep));
  }
}
