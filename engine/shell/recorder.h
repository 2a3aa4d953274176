#pragma once
// The game recorder: per level visit a snapshot of the game state at its start, per slot the
// spell-book set-up of the level, and per slot and turn the input packet with the game seed,
// kept in memory and in one file ("KVX-HD-RecordV03"). The regression harness replays these
// files, so a damaged one is refused whole rather than replayed up to the damage.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/shell/core/floor_hook.h"
#include "engine/shell/recorded_turns.h"
#include "engine/shell/shell_services.h"

inline constexpr char kRecordingMagic[] = "KVX-HD-RecordV03";
inline constexpr std::size_t kRecordingMagicBytes = 16;

struct RecordedPlayer {
  uint16_t slot = 0;
  std::optional<RecordedPlayerSetup> setup;  // absent until the level's set-up is stored
  RecordedTurns turns;
};

struct RecordedLevel {
  uint16_t level = 0;
  std::vector<std::vector<uint8_t>> snapshots;  // one per visit, in visit order
  std::map<uint16_t, RecordedPlayer> players;
};

struct Recording {
  std::map<uint16_t, uint32_t> visits;  // level starts of this run
  std::string path;
  std::map<uint16_t, RecordedLevel> levels;
  bool recording = false;
  bool playing = false;
  std::string outputPath;  // a playback that records again writes here
};

// The recording of the running game; null when no --play_file or --record_file is given.
extern std::unique_ptr<Recording> ActiveRecording;

std::unique_ptr<Recording> NewRecording(const std::string& path);
// All or nothing: false, with the levels emptied and an error naming the file and offset,
// for a missing, foreign, cut or inconsistent file.
bool ReadRecording(Recording& recording, const std::string& path);
// Writes a temporary file and renames it over `path`; false, with the old file intact, when the
// levels are empty or any write fails.
bool WriteRecording(const Recording& recording, const std::string& path);
void ClearRecording(Recording& recording);
RecordedLevel& GetRecordingLevel(Recording& recording, uint16_t level);
void RecordLevelSnapshot(Recording& recording, uint16_t level, std::vector<uint8_t> snapshot);
// The snapshot of the level's current visit, or null.
const std::vector<uint8_t>* GetLevelSnapshot(Recording& recording, uint16_t level);

// Tests stand in for the recorder as the turn input and the player set-up reach it: while a
// slot is set, the service of its name calls it instead.
struct RecorderHookTable {
  FloorHook<bool()> isPlaying{"RecorderHooks.isPlaying", kTestStandIn};
  FloorHook<bool()> isRecording{"RecorderHooks.isRecording", kTestStandIn};
  FloorHook<bool(int16_t level, int32_t slot, RecordedPlayerSetup& out)> getRecordedPlayer{
      "RecorderHooks.getRecordedPlayer", kTestStandIn};
  FloorHook<void(int16_t level, int32_t slot, const RecordedPlayerSetup& setup)> recordPlayerSetup{
      "RecorderHooks.recordPlayerSetup", kTestStandIn};
  FloorHook<bool(int16_t level, int32_t slot, uint32_t turn, RecordedInput& out)> getRecordedInput{
      "RecorderHooks.getRecordedInput", kTestStandIn};
  FloorHook<void(int16_t level, int32_t slot, uint32_t turn, uint32_t seed,
                 const PlayerInput& packet)>
      recordInput{"RecorderHooks.recordInput", kTestStandIn};
  FloorHook<bool(int16_t level, int32_t slot)> hasRecordedPlayer{"RecorderHooks.hasRecordedPlayer",
                                                                 kTestStandIn};
};
extern RecorderHookTable RecorderHooks;
