#pragma once
// The network game level on a NetBIOS of the test's own: the slot NCBs, staging buffers and
// lobby data it needs, a NetBIOS entry that answers each command as the test scripts it and
// records what was issued, and recording hooks for the lobby's drawing and CastleTakeDown.
// Everything it changes is put back when it is destroyed.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/net/ncb.h"
#include "engine/net/net.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/game_state.h"
#include "tests/support/manual_clock.h"

class ScriptedNetbios {
 public:
  explicit ScriptedNetbios(NetMillis start = 0);
  ~ScriptedNetbios();
  ScriptedNetbios(const ScriptedNetbios&) = delete;
  ScriptedNetbios& operator=(const ScriptedNetbios&) = delete;

  // The slot of an NCB (0..7), -1 for the main NCB.
  int SlotOf(const NCB* ncb) const;
  NCB& Slot(int slot) { return *slotNcbs_[slot]; }
  NCB& Main() { return mainNcb_; }

  // What was issued, one line per command: "ADD k", "CALL s", "LISTEN s", "CANCEL s",
  // "HANGUP s", "DELETE s", "SEND s n", "RECEIVE s n" (s the slot of the NCB).
  std::vector<std::string> calls;
  std::vector<std::string> CallsOf(const std::string& command) const;
  // The calls whose first word is in `commands`, in order.
  std::vector<std::string> Only(const std::set<std::string>& commands) const;

  // Answers (all at call time unless said otherwise):
  std::set<int> namesTaken;   // ADD NAME of these slots' names: 0x16
  std::set<int> namesSilent;  // ADD NAME of these: no answer
  // CALL: the completion code, or none (pending); 0 opens the session (lsn 20).
  std::optional<uint8_t> callResult = 0;
  // LISTEN: answered at once with a session (else it stays pending until cancelled).
  bool listenAnswers = false;
  // SEND per slot: the completion code (default 0); the bytes are kept in sent.
  std::map<int, uint8_t> sendResult;
  std::map<int, std::vector<std::vector<uint8_t>>> sent;
  // RECEIVE per slot: the messages still to arrive, oldest first, each with its completion
  // code; an empty queue leaves the RECEIVE pending.
  struct Incoming {
    std::vector<uint8_t> bytes;
    uint8_t code = 0;
  };
  std::map<int, std::deque<Incoming>> incoming;
  // Runs first for every command: true when it answered the command itself.
  std::function<bool(NCB*)> script;
  // Called once per DrawNetworkResetFrame, with the count of frames drawn so far.
  std::function<void(int frame)> onFrame;
  int frames = 0;
  std::vector<int> castlesTakenDown;
  int paletteSets = 0;
  bool inLevel = false;

  // Opens slot's session as a finished LISTEN or CALL would leave it.
  void Connect(int slot);
  // The session of slot died.
  void Drop(int slot);

  LobbyData lobby;
  ManualClock clock;

 private:
  void Answer(NCB* ncb);

  NCB mainNcb_{};
  std::unique_ptr<NCB> slotNcbs_[8];
  std::vector<uint8_t> staging_[2];
  uint8_t palette_[768] = {};
  // Put back at the end.
  uint8_t ready_;
  NetworkBlocksRecord blocks_;
  NetSlotTableRecord table_;
  uint8_t marks_[8];
  LobbyData* lobbyHook_;
  std::string prefix_;
  CommandLineOptionSet options_;
  uint8_t modeFlags_;
  uint16_t levelIndex_;
  int16_t players_;
  int16_t level_;
  uint8_t inGame_[8];
  FloorHook<void()>::Function draw_;
  FloorHook<void(const uint8_t*)>::Function setPalette_;
  FloorHook<void(int)>::Function castle_;
  FloorHook<bool()>::Function inLevel_;
  FloorHook<void(NCB*)>::Function netbios_;
};
