/*
 * Holds a recording of levels, each with game-state snapshots and, per slot, a spell setup and the
 * turn packets with their seeds, and reads and writes it as one little-endian file. The file holds
 * a magic, then level blocks. Each block holds a level number, a player count and a snapshot
 * count, then the length-prefixed snapshots, then per player its slot, turn count, setup arrays
 * and turns as a 16-byte header plus packet bytes. ByteSink and ByteSource do the byte work, and
 * PutLevel and ReadLevelBlock mirror each other field for field. SetUpRecording creates
 * ActiveRecording from the command line. The service functions defer to RecorderHooks when a hook
 * is set, and otherwise work on ActiveRecording.
 */
#include "engine/shell/recorder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <type_traits>

#include "engine/platform/platform.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/open_file_size.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/level_lifecycle.h"
#include "engine/shell/save_game.h"

std::unique_ptr<Recording> ActiveRecording;
RecorderHookTable RecorderHooks;

namespace {

constexpr std::size_t kSpellKinds = 26;
// Eight bytes per kind across the four setup arrays.
constexpr std::size_t kSetupBytes = kSpellKinds * (2 + 1 + 1 + 4);  // 208
// The least a block entry takes in the file, which bounds a count by the bytes left.
constexpr std::size_t kPlayerEntryBytes = 2 + 4 + kSetupBytes;  // 214
// The turn number, the seed twice, and the packet size, four bytes each.
constexpr std::size_t kTurnHeaderBytes = 16;
constexpr std::size_t kSnapshotHeaderBytes = 4;
// The size of one PlayerInput, tied to it by the static_assert in RecordInput.
constexpr uint32_t kPacketBytes = 10;

// The byte order is fixed regardless of the host, so files move between machines.
void StoreLittleEndian32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

uint32_t LoadLittleEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

// --- Writing ------------------------------------------------------------------------------

// Stages the small fields and writes large runs (the snapshots) straight through; any short
// write marks the sink failed.
class ByteSink {
 public:
  explicit ByteSink(FILE* file) : file_(file), staging_(kStagingBytes) {}
  template <typename T>
  void Put(T value) {
    static_assert(std::is_integral_v<T>);
    uint8_t bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      bytes[i] = static_cast<uint8_t>(static_cast<std::make_unsigned_t<T>>(value) >> (8 * i));
    }
    PutBytes(bytes, sizeof bytes);
  }
  template <typename T, std::size_t N>
  void PutArray(const T (&values)[N]) {
    for (const T value : values) {
      Put(value);
    }
  }
  // The stage is flushed first whenever the new bytes would overflow it, so order is kept. For
  // example, with 65000 bytes staged a 1000-byte put flushes and then stages. A run of 64 KiB or
  // more then bypasses the stage.
  void PutBytes(const void* data, std::size_t size) {
    if (staged_ + size > kStagingBytes) {
      Flush();
    }
    if (size >= kStagingBytes) {
      Write(data, size);
      return;
    }
    if (size != 0) {
      std::memcpy(staging_.data() + staged_, data, size);
      staged_ += size;
    }
  }
  // True when every byte was written.
  bool Finish() {
    Flush();
    return ok_;
  }

 private:
  static constexpr std::size_t kStagingBytes = 1 << 16;
  void Flush() {
    Write(staging_.data(), staged_);
    staged_ = 0;
  }
  void Write(const void* data, std::size_t size) {
    // ok_ is sticky. After one short write the && skips every later fwrite.
    ok_ = ok_ && std::fwrite(data, 1, size, file_) == size;
  }

  FILE* file_;
  std::vector<uint8_t> staging_;
  std::size_t staged_ = 0;
  bool ok_ = true;
};

// A player with no setup is written as zeros, so the block length stays fixed.
void PutPlayer(ByteSink& sink, const RecordedPlayer& player) {
  sink.Put(player.slot);
  sink.Put(static_cast<uint32_t>(player.turns.size()));
  const RecordedPlayerSetup setup = player.setup.value_or(RecordedPlayerSetup{});
  sink.PutArray(setup.spellEnabled);
  sink.PutArray(setup.quickSlots);
  sink.PutArray(setup.spellLevels);
  sink.PutArray(setup.experience);
  for (std::size_t i = 0; i < player.turns.size(); ++i) {
    const RecordedTurns::Turn turn = player.turns[i];
    // kept: the seed goes out twice; the reader takes the second copy.
    uint8_t header[kTurnHeaderBytes];
    StoreLittleEndian32(header, turn.turn);
    StoreLittleEndian32(header + 4, turn.seed);
    StoreLittleEndian32(header + 8, turn.seed);
    StoreLittleEndian32(header + 12, static_cast<uint32_t>(turn.packet.size()));
    sink.PutBytes(header, sizeof header);
    sink.PutBytes(turn.packet.data(), turn.packet.size());
  }
}

// The counts written are those of the entries written, so every written file reads back.
void PutLevel(ByteSink& sink, const RecordedLevel& level) {
  // Field order and widths must match ReadLevelBlock exactly.
  sink.Put(level.level);
  sink.Put(static_cast<uint16_t>(level.players.size()));
  sink.Put(static_cast<uint32_t>(level.snapshots.size()));
  for (const std::vector<uint8_t>& snapshot : level.snapshots) {
    sink.Put(static_cast<uint32_t>(snapshot.size()));
    sink.PutBytes(snapshot.data(), snapshot.size());
  }
  // The players map yields slots in ascending order.
  for (const auto& [slot, player] : level.players) {
    PutPlayer(sink, player);
  }
}

// --- Reading ------------------------------------------------------------------------------

// Reads little-endian fields from the file through a buffer, large runs (the snapshots)
// straight into their vectors; a read past the end marks the source damaged at the offset
// where it stopped.
class ByteSource {
 public:
  // size is the file's length and bounds every read. Reading past it is damage, not a short value.
  ByteSource(FILE* file, std::size_t size) : file_(file), size_(size), buffer_(kBufferBytes) {}
  std::size_t Left() const { return size_ - offset_; }
  std::size_t Offset() const { return offset_; }
  std::size_t Size() const { return size_; }
  bool Damaged() const { return damaged_; }
  void MarkDamaged() { damaged_ = true; }

  template <typename T>
  T Get() {
    uint8_t bytes[sizeof(T)] = {};
    if (!Take(bytes, sizeof bytes)) {
      return 0;
    }
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      value |= static_cast<T>(static_cast<T>(bytes[i]) << (8 * i));
    }
    return value;
  }
  template <typename T, std::size_t N>
  void GetArray(T (&values)[N]) {
    for (T& value : values) {
      value = Get<T>();
    }
  }
  std::vector<uint8_t> GetBytes(std::size_t size) {
    std::vector<uint8_t> bytes;
    Append(bytes, size);
    return bytes;
  }
  // Reads `size` bytes onto the end of `bytes`; a size past the end is damage, caught before
  // anything is sized by it.
  bool Append(std::vector<uint8_t>& bytes, std::size_t size) {
    if (damaged_ || size > Left()) {
      damaged_ = true;
      return false;
    }
    const std::size_t start = bytes.size();
    bytes.resize(start + size);
    return Take(bytes.data() + start, size);
  }
  // A count of entries that each take at least `entryBytes`: more than the bytes left can
  // hold is damage, caught before anything is sized by it.
  bool CountFits(std::size_t count, std::size_t entryBytes) {
    if (damaged_ || count > Left() / entryBytes) {
      damaged_ = true;
    }
    return !damaged_;
  }
  // Buffered bytes are served first. The rest is read straight into out when it is 64 KiB or more;
  // otherwise the buffer is refilled and the remainder copied. For example, needing 10 with 4
  // buffered refills and copies 6.
  bool Take(uint8_t* out, std::size_t size) {
    if (damaged_ || size > Left()) {
      damaged_ = true;
      return false;
    }
    if (size == 0) {
      return true;  // an empty snapshot or packet has no bytes to copy (and no buffer)
    }
    const std::size_t buffered = std::min(size, end_ - position_);
    std::memcpy(out, buffer_.data() + position_, buffered);
    position_ += buffered;
    std::size_t done = buffered;
    if (size - done >= kBufferBytes) {
      // The buffer is empty here (position_ == end_), so the next Take starts with a refill.
      done += std::fread(out + done, 1, size - done, file_);
    } else if (done < size) {
      end_ = std::fread(buffer_.data(), 1, kBufferBytes, file_);
      // A short refill leaves position_ at end_, and done then falls short.
      position_ = std::min(size - done, end_);
      std::memcpy(out + done, buffer_.data(), position_);
      done += position_;
    }
    if (done != size) {
      damaged_ = true;  // the file shrank while it was read
      return false;
    }
    offset_ += size;
    return true;
  }

 private:
  static constexpr std::size_t kBufferBytes = 1 << 16;

  FILE* file_;
  std::size_t size_;
  std::vector<uint8_t> buffer_;
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  std::size_t offset_ = 0;
  bool damaged_ = false;
};

// On damage this returns before merging, so player.turns is untouched; ReadRecording then discards
// everything.
void ReadTurns(ByteSource& source, RecordedPlayer& player, uint32_t count) {
  if (!source.CountFits(count, kTurnHeaderBytes)) {
    return;
  }
  std::vector<RecordedTurns::Entry> entries;
  std::vector<uint8_t> packets;
  entries.reserve(count);
  // This assumes 10-byte packets; a larger packet just grows the vector.
  packets.reserve(std::size_t{count} * kPacketBytes);
  for (uint32_t i = 0; i < count && !source.Damaged(); ++i) {
    uint8_t header[kTurnHeaderBytes];
    if (!source.Take(header, sizeof header)) {
      return;
    }
    // kept: the first seed copy (bytes 4-7) is overwritten by the second
    RecordedTurns::Entry entry;
    entry.turn = LoadLittleEndian32(header);
    entry.seed = LoadLittleEndian32(header + 8);
    entry.size = LoadLittleEndian32(header + 12);
    entry.offset = packets.size();
    if (!source.Append(packets, entry.size)) {
      return;
    }
    entries.push_back(entry);
  }
  // This sorts and keeps the last entry of each repeated turn.
  RecordedTurns read = RecordedTurns::FromEntries(std::move(entries), std::move(packets));
  if (player.turns.empty()) {
    player.turns = std::move(read);
    return;
  }
  // A slot a file names twice in a level gets the later turns over the earlier ones.
  for (std::size_t i = 0; i < read.size(); ++i) {
    player.turns.Set(read[i].turn, read[i].seed, read[i].packet);
  }
}

// A slot repeated within a level reuses the same entry. The later setup replaces the earlier one
// and the turns merge.
void ReadPlayers(ByteSource& source, RecordedLevel& level, uint16_t count) {
  if (!source.CountFits(count, kPlayerEntryBytes)) {
    return;
  }
  for (uint16_t i = 0; i < count && !source.Damaged(); ++i) {
    const uint16_t slot = source.Get<uint16_t>();
    const uint32_t turns = source.Get<uint32_t>();
    RecordedPlayer& player = level.players[slot];
    player.slot = slot;
    RecordedPlayerSetup setup{};
    source.GetArray(setup.spellEnabled);
    source.GetArray(setup.quickSlots);
    source.GetArray(setup.spellLevels);
    source.GetArray(setup.experience);
    player.setup = setup;
    ReadTurns(source, player, turns);
  }
}

// A level number already read merges into the same RecordedLevel: snapshots are appended and
// players merged.
void ReadLevelBlock(ByteSource& source, Recording& recording) {
  const uint16_t number = source.Get<uint16_t>();
  const uint16_t players = source.Get<uint16_t>();
  const uint32_t snapshots = source.Get<uint32_t>();
  // The player count is checked later by ReadPlayers, against the bytes left after the snapshots.
  if (!source.CountFits(snapshots, kSnapshotHeaderBytes)) {
    return;
  }
  RecordedLevel& level = GetRecordingLevel(recording, number);
  for (uint32_t i = 0; i < snapshots && !source.Damaged(); ++i) {
    const uint32_t length = source.Get<uint32_t>();
    std::vector<uint8_t> snapshot = source.GetBytes(length);
    // A snapshot cut short is dropped; the damage flag then stops the read.
    if (!source.Damaged()) {
      level.snapshots.push_back(std::move(snapshot));
    }
  }
  ReadPlayers(source, level, players);
}

// This closes the file on every return path of ReadRecording.
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

bool PlayingNow() { return ActiveRecording != nullptr && ActiveRecording->playing; }
bool RecordingNow() { return ActiveRecording != nullptr && ActiveRecording->recording; }

// The replay supplies the pointer input while a playback runs inside a level.
bool ReplayActive() { return PlayingNow() && InLevelFlag != 0; }

// This creates no entries. ActiveRecording must be non-null.
RecordedPlayer* FindPlayer(int16_t level, int32_t slot) {
  const auto found = ActiveRecording->levels.find(static_cast<uint16_t>(level));
  if (found == ActiveRecording->levels.end()) {
    return nullptr;
  }
  const auto player = found->second.players.find(static_cast<uint16_t>(slot));
  return player == found->second.players.end() ? nullptr : &player->second;
}

// This creates the level and player entries when absent and stamps their numbers.
RecordedPlayer& PlayerEntry(int16_t level, int32_t slot) {
  RecordedPlayer& player = GetRecordingLevel(*ActiveRecording, static_cast<uint16_t>(level))
                               .players[static_cast<uint16_t>(slot)];
  player.slot = static_cast<uint16_t>(slot);
  return player;
}

}  // namespace

std::unique_ptr<Recording> NewRecording(const std::string& path) {
  auto recording = std::make_unique<Recording>();
  recording->path = path;
  return recording;
}

// On any failure the levels are cleared and false is returned. On success the file's levels merge
// into those already held.
bool ReadRecording(Recording& recording, const std::string& path) {
  const std::unique_ptr<FILE, FileCloser> file(myopen(path.c_str(), kOpenRead));
  if (!file) {
    Log().error("Recording {}: cannot be read", path);
    ClearRecording(recording);
    return false;
  }
  ByteSource source(file.get(), SizeOfOpenFile(file.get()));
  const std::vector<uint8_t> magic = source.GetBytes(kRecordingMagicBytes);
  // When the read is damaged, magic is empty and the || skips the memcmp.
  if (source.Damaged() || std::memcmp(magic.data(), kRecordingMagic, kRecordingMagicBytes) != 0) {
    Log().error("Recording {}: not a recording (offset 0)", path);
    ClearRecording(recording);
    return false;
  }
  // The writer writes no file without a level, so a bare magic is a file cut after it.
  if (source.Left() == 0) {
    source.MarkDamaged();
  }
  while (source.Left() > 0 && !source.Damaged()) {
    ReadLevelBlock(source, recording);
  }
  if (source.Damaged()) {
    Log().error("Recording {}: damaged at offset {} of {}", path, source.Offset(), source.Size());
    ClearRecording(recording);
    return false;
  }
  return true;
}

// An empty recording writes nothing and leaves any existing file as it is.
bool WriteRecording(const Recording& recording, const std::string& path) {
  if (recording.levels.empty()) {
    return false;
  }
  // mend: the writes and the close were not checked, and the file was rewritten in place: a
  // full disk reported success and the per-level rewrite destroyed the last good copy.
  return ReplaceFile(path, [&recording](FILE* file) {
    ByteSink sink(file);
    sink.PutBytes(kRecordingMagic, kRecordingMagicBytes);
    for (const auto& [number, level] : recording.levels) {
      PutLevel(sink, level);
    }
    return sink.Finish();
  });
}

// Only the levels are cleared. visits, the flags and the paths stay.
void ClearRecording(Recording& recording) { recording.levels.clear(); }

// operator[] creates the level on first use.
RecordedLevel& GetRecordingLevel(Recording& recording, uint16_t level) {
  RecordedLevel& entry = recording.levels[level];
  entry.level = level;
  return entry;
}

// During a playback, only levels the file holds get snapshots. Each added snapshot rewrites the
// whole recording to outputPath.
void RecordLevelSnapshot(Recording& recording, uint16_t level, std::vector<uint8_t> snapshot) {
  if (recording.playing && recording.levels.count(level) == 0) {
    return;
  }
  RecordedLevel& entry = GetRecordingLevel(recording, level);
  // kept: the first visit of a playback records the level's snapshots anew.
  if (recording.playing && recording.visits[level] < 2) {
    entry.snapshots.clear();
  }
  entry.snapshots.push_back(std::move(snapshot));
  if (recording.playing) {
    WriteRecording(recording, recording.outputPath);
  }
}

// Visit n selects the n-th snapshot, so visit 2 returns snapshots[1]. Visit 0 and visits past the
// stored snapshots return null. visits[level] inserts a zero count when absent.
const std::vector<uint8_t>* GetLevelSnapshot(Recording& recording, uint16_t level) {
  const uint32_t visit = recording.visits[level];
  const auto found = recording.levels.find(level);
  if (found == recording.levels.end() || visit == 0 || visit > found->second.snapshots.size()) {
    return nullptr;
  }
  return &found->second.snapshots[visit - 1];
}

// --- The shell's services -------------------------------------------------------------------

void SetUpRecording() {
  const std::string& play = CommandLineOptions.play_file;
  const std::string& record = CommandLineOptions.record_file;
  std::error_code error;
  // A playable file takes precedence over recording. The record path then becomes the output for
  // the refreshed snapshots.
  if (!play.empty() && std::filesystem::exists(play, error)) {
    ActiveRecording = NewRecording(play);
    ActiveRecording->playing = ReadRecording(*ActiveRecording, play);
    // An unreadable file leaves ActiveRecording set, with both playing and recording false.
    if (!ActiveRecording->playing) {
      // mend: a recording that could not be read was dropped without a word.
      Log().warn("Recording {} is not played: it could not be read", play);
    }
    ActiveRecording->outputPath = record;
  } else if (!record.empty()) {
    ActiveRecording = NewRecording(record);
    ActiveRecording->recording = true;
  } else {
    ActiveRecording.reset();
  }
  // The replay query is registered only while a recording exists, and EndRecording clears it.
  SetReplayActiveQuery(ActiveRecording ? ReplayActive : nullptr);
}

// A playback ends without writing; a recording writes to its path first.
void EndRecording() {
  if (ActiveRecording && ActiveRecording->playing) {
    ActiveRecording->playing = false;
  } else if (ActiveRecording && ActiveRecording->recording) {
    ActiveRecording->recording = false;
    WriteRecording();
  }
  ActiveRecording.reset();
  SetReplayActiveQuery(nullptr);
}

// A hook, when set, takes precedence over ActiveRecording in every service below.
bool RecordingIsPlaying() {
  return RecorderHooks.isPlaying.IsSet() ? RecorderHooks.isPlaying() : PlayingNow();
}

bool RecordingIsRecording() {
  return RecorderHooks.isRecording.IsSet() ? RecorderHooks.isRecording() : RecordingNow();
}

// This returns false without a playback, a level or slot entry, or a stored setup; out is then
// unchanged.
bool GetRecordedPlayer(int16_t level, int32_t slot, RecordedPlayerSetup& out) {
  if (RecorderHooks.getRecordedPlayer.IsSet()) {
    return RecorderHooks.getRecordedPlayer(level, slot, out);
  }
  const RecordedPlayer* player = PlayingNow() ? FindPlayer(level, slot) : nullptr;
  if (player == nullptr || !player->setup) {
    return false;
  }
  out = *player->setup;
  return true;
}

void RecordPlayerSetup(int16_t level, int32_t slot, const RecordedPlayerSetup& setup) {
  if (RecorderHooks.recordPlayerSetup.IsSet()) {
    RecorderHooks.recordPlayerSetup(level, slot, setup);
    return;
  }
  if (RecordingNow()) {
    PlayerEntry(level, slot).setup = setup;
  }
}

// Unlike the getters, this checks any ActiveRecording, whether playing or not.
bool HasRecordedPlayer(int16_t level, int32_t slot) {
  if (RecorderHooks.hasRecordedPlayer.IsSet()) {
    return RecorderHooks.hasRecordedPlayer(level, slot);
  }
  const RecordedPlayer* player = ActiveRecording ? FindPlayer(level, slot) : nullptr;
  return player != nullptr && player->setup.has_value();
}

void RecordInput(int16_t level, int32_t slot, uint32_t turn, uint32_t seed,
                 const PlayerInput& packet) {
  if (RecorderHooks.recordInput.IsSet()) {
    RecorderHooks.recordInput(level, slot, turn, seed, packet);
    return;
  }
  if (!RecordingNow()) {
    return;
  }
  static_assert(sizeof(PlayerInput) == kPacketBytes);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&packet);
  // A repeated turn number replaces the stored packet and seed.
  PlayerEntry(level, slot).turns.Set(turn, seed, {bytes, kPacketBytes});
}

bool GetRecordedInput(int16_t level, int32_t slot, uint32_t turn, RecordedInput& out) {
  if (RecorderHooks.getRecordedInput.IsSet()) {
    return RecorderHooks.getRecordedInput(level, slot, turn, out);
  }
  const RecordedPlayer* player = PlayingNow() ? FindPlayer(level, slot) : nullptr;
  if (player == nullptr) {
    return false;
  }
  const std::optional<RecordedTurns::Turn> found = player->turns.Find(turn);
  if (!found) {
    return false;
  }
  out.seed = found->seed;
  // The packet bytes are copied, so out outlives later changes to the recording.
  out.packet.assign(found->packet.begin(), found->packet.end());
  return true;
}

// The visit is counted first, so the first visit reads snapshot 1. A playback without an output
// path restores a stored snapshot and records nothing. A recording, or a playback with an output
// path, stores a fresh snapshot.
void RecordingLevelStart(int16_t level) {
  if (!ActiveRecording) {
    return;
  }
  Recording& recording = *ActiveRecording;
  const auto number = static_cast<uint16_t>(level);
  ++recording.visits[number];
  if (recording.playing && recording.outputPath.empty()) {
    if (const std::vector<uint8_t>* snapshot = GetLevelSnapshot(recording, number)) {
      RestoreGameState(*snapshot);
      return;
    }
  }
  if (recording.recording || (recording.playing && !recording.outputPath.empty())) {
    RecordLevelSnapshot(recording, number, SnapshotGameState());
  }
}

// This writes to the recording's own path, not outputPath.
void WriteRecording() {
  // mend: a failed write went unreported; the data stays in memory for the next write.
  if (ActiveRecording && !WriteRecording(*ActiveRecording, ActiveRecording->path)) {
    Log().error("Recording {} could not be written", ActiveRecording->path);
  }
}
