#pragma once
// What the turn input's tests, its fuzzer and its determinism run share: the services of the
// unbuilt subsystems it calls, faked and recorded in order; every global outside the
// game-state block that a turn changes, saved and put back; and players placed in a
// ThingWorld as a level start and the join command leave them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/actors/actors.h"
#include "engine/net/net.h"
#include "engine/shell/core/floor_hook.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/demo_movie.h"
#include "engine/shell/recorder.h"
#include "engine/shell/shell_services.h"
#include "engine/ui/disk_space.h"
#include "engine/ui/ingame/in_game_hooks.h"
#include "engine/ui/ingame/in_game_options.h"
#include "engine/ui/ui.h"
#include "tests/support/loaded_texts.h"

class ThingWorld;

// The fakes. Calls are named as "left 1", "menu 1 0 0 1" and so on
// (see the constructor); a record is named by its slot, a thing by its index.
class TurnFakes {
 public:
  TurnFakes();
  ~TurnFakes() { SetPlayerMessageObserver(std::move(shownBefore_)); }
  TurnFakes(const TurnFakes&) = delete;
  TurnFakes& operator=(const TurnFakes&) = delete;
  const std::vector<std::string>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  // The recorder: playing back and recording, the entries it holds by (level, slot, turn),
  // and the (level, slot) pairs whose setup it holds (RecordPlayerSetup adds one).
  bool playing = false;
  bool recording = false;
  std::map<std::tuple<int, int, uint32_t>, RecordedInput> recorded;
  std::set<std::pair<int, int>> setups;
  // What the peers answer to an exchange (records and the record size); empty: nothing.
  std::function<void(uint8_t* records, uint32_t size)> peers;

 private:
  void Add(std::string call) { calls_.push_back(std::move(call)); }

  std::vector<std::string> calls_;
  // The disk check asks for the free space: "disk", and room for a save.
  ScopedHook<std::optional<uint64_t>(const std::string&)> disk_;
  ScopedHook<void(int32_t)> left_;
  PlayerMessageObserver shownBefore_;
  ScopedInGameHooks inGame_;
  // The texts the commands show, read as "text <n>".
  LoadedTexts texts_{LoadedTexts::NumberedTexts()};
  ScopedHook<void()> slotStates_;
  ScopedHook<void(uint8_t*, uint32_t)> exchange_;
  ScopedHook<bool()> isPlaying_;
  ScopedHook<bool()> isRecording_;
  ScopedHook<bool(int16_t, int32_t, uint32_t, RecordedInput&)> getInput_;
  ScopedHook<void(int16_t, int32_t, uint32_t, uint32_t, const PlayerInput&)> recordInput_;
  ScopedHook<bool(int16_t, int32_t)> hasSetup_;
  ScopedHook<void(int16_t, int32_t, const RecordedPlayerSetup&)> recordSetup_;
  ScopedHook<void(PlayerInput*)> movie_;
};

// Every global outside the game-state block that a turn reads or changes, and the block
// itself, saved when made and put back when destroyed.
class ScopedTurnState {
 public:
  ScopedTurnState();
  ~ScopedTurnState();
  ScopedTurnState(const ScopedTurnState&) = delete;
  ScopedTurnState& operator=(const ScopedTurnState&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// Places `players` wizards (class 3, model 0) in the world, slot 0 the local player, with
// their records as a level start and a respawn leave them: own number, view 32, wizard thing
// owned by the record's WizardRecord, colour = slot. With `castle`, slot 0 owns a castle
// (class 3, model 2). Sets the player count; the single-player game is left as it is.
void PlacePlayers(ThingWorld& world, int players, bool castle);
