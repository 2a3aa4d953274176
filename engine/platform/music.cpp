#include "engine/platform/music.h"

#include <fnmatch.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "engine/platform/ail_emulation.h"
#include "engine/platform/audio_sync.h"
#include "engine/platform/game_ticks.h"
#include "engine/platform/platform.h"
#include "engine/platform/speech.h"
#include "engine/platform/xmi_to_midi.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/file_layer.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/logging.h"
#include "engine/shell/core/process_state.h"
#include "engine/shell/data/rnc.h"

namespace {

// One entry of the music table: the mixer's music object and the MIDI file it plays from
// (SDL2_mixer reads a MIDI track from memory, so the bytes live as long as the object).
struct MusicSlot {
  Mix_Music* music = nullptr;
  std::vector<uint8_t> midi;
};

MusicBank gBank;
MusicSlot gTable[kMusicTableSlots];

// Written by the main thread and read by the fade tick on SDL's timer thread: all under
// SoundLock().
std::atomic<uint32_t> gCurrentTrack{0};
int gCurrentVolume = -1;  // -1: never set
int gRememberedVolume = 127;
int gFadeTarget = 1;
int gFadeLevel = 0;
int gFadeStep = -1;
bool gFadeEnabled = false;
bool gFading = false;
Mix_Chunk* gDanger = nullptr;
bool gDangerPresent = false;
int gDangerTrack = -1;

// The fade timer's handle is the main thread's alone: a tick that ends returns 0, and the
// main thread releases the handle at its next stop, start or fade.
int32_t gFadeTimer = kNoAilTimer;

std::function<int()> gDraw;

constexpr size_t kMaxOggFiles = 300;
constexpr uint32_t kMaxUnpackedBlock = 16 << 20;
constexpr int kFadeHz = 90;

bool MixerAllowed() { return !UnderHarness; }

void SetPlayingVolume(int volume) {
  gCurrentVolume = volume;
  if (MixerAllowed()) {
    Mix_VolumeMusic(volume);
  }
}

void FreeSlot(int index) {
  MusicSlot& slot = gTable[index];
  if (slot.music != nullptr) {
    Mix_FreeMusic(slot.music);  // halts it first when it plays
  }
  slot.music = nullptr;
  slot.midi.clear();
  slot.midi.shrink_to_fit();
}

void FreeAllSlots() {
  for (int i = 0; i < kMusicTableSlots; ++i) {
    FreeSlot(i);
  }
}

void ReleaseFadeTimer() {
  if (gFadeTimer != kNoAilTimer) {
    AIL_release_timer_handle(gFadeTimer);  // never under SoundLock: it waits for the tick
    gFadeTimer = kNoAilTimer;
  }
}

void ResetFade() {
  std::lock_guard lock(SoundLock());
  gFading = false;
  gFadeTarget = 1;
  gFadeLevel = 0;
  gFadeStep = -1;
}

uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int ColumnOfDriver(char letter) {
  switch (letter) {
    case 'F':
    case 'f':
      return 2;
    case 'R':
    case 'r':
      return 1;
    case 'W':
    case 'w':
      return 3;
    default:
      return 0;
  }
}

// A block of the file, RNC-unpacked when it is packed; false when it does not unpack.
bool ReadBlock(const uint8_t* src, size_t size, std::vector<uint8_t>& out) {
  RncHeader header;
  if (!ReadRncHeader(src, size, header)) {
    out.assign(src, src + size);
    return true;
  }
  // A damaged header must not size the block: its packed bytes are checked first, and no
  // music block comes near 16 MiB unpacked.
  if (header.packedSize > size - kRncHeaderSize || header.unpackedSize > kMaxUnpackedBlock ||
      RncCrc16(src + kRncHeaderSize, header.packedSize) != header.packedCrc) {
    Log().error("MUSIC.DAT: a packed block is damaged");
    return false;
  }
  // mend: the block is sized for the larger of the packed and the unpacked bytes (the 1995
  // block had the packed size and was unpacked in place).
  out.assign(std::max<size_t>(size, header.unpackedSize), 0);
  std::memcpy(out.data(), src, size);
  const int32_t result = RncUnpack(out.data(), size, out.data(), out.size());
  if (result <= 0) {
    Log().error("MUSIC.DAT: a packed block does not unpack ({})", result);
    return false;
  }
  out.resize(size_t(result));
  return true;
}

}  // namespace

bool ParseMusicBank(const std::vector<uint8_t>& file, uint8_t bank, int column, MusicBank& out) {
  const size_t size = file.size();
  if (size < 4) {
    return false;
  }
  const size_t directory = ReadLe32(file.data() + size - 4);
  if (directory > size || size - directory < 8) {
    return false;
  }
  const uint8_t* counts = file.data() + directory;
  const auto count = int16_t(counts[column * 2] | counts[column * 2 + 1] << 8);
  if (count < bank + 1) {
    return false;
  }
  const size_t entryAt = directory + 8 + size_t(bank) * 64;
  if (entryAt + 64 > size) {
    return false;
  }
  const uint8_t* record = file.data() + entryAt + column * 16;
  const uint64_t tableOffset = ReadLe32(record);
  const uint32_t dataOffset = ReadLe32(record + 4);
  const uint64_t tableSize = ReadLe32(record + 8);
  const uint64_t dataSize = ReadLe32(record + 12);
  if (dataOffset == 0xFFFFFFFF) {
    return false;
  }
  // mend: offsets and sizes are checked against the file before anything is read.
  if (dataOffset + dataSize > size || tableOffset + tableSize > size) {
    Log().error("MUSIC.DAT: bank {} lies outside the file", bank);
    return false;
  }
  std::vector<uint8_t> table;
  if (!ReadBlock(file.data() + dataOffset, size_t(dataSize), out.data) ||
      !ReadBlock(file.data() + tableOffset, size_t(tableSize), table)) {
    return false;
  }
  if (table.size() > kMusicTableBufferSize) {
    // mend: the 1995 table buffer held 224 bytes and larger tables ran past it.
    Log().warn("MUSIC.DAT: bank {} has a table of {} bytes; only the first {} tracks are used",
               bank, table.size(), kMusicBankTracks);
  }
  table.resize(kMusicTableBufferSize, 0);
  std::memcpy(out.tag, table.data(), sizeof out.tag);
  std::memcpy(out.header, table.data() + 18, sizeof out.header);
  out.trackCount = int(std::min<size_t>(tableSize / 36, kMusicBankTracks));
  for (int i = 0; i < kMusicBankTracks; ++i) {
    const uint8_t* entry = table.data() + 32 + i * 32;
    MusicTrackRecord& track = out.tracks[i];
    std::memcpy(track.name, entry, sizeof track.name);
    track.offset = ReadLe32(entry + 18);
    std::memcpy(track.unknown, entry + 22, 4);
    track.length = ReadLe32(entry + 26);
    track.word = uint16_t(entry[30] | entry[31] << 8);
    // mend: an image outside the data block stays empty (its load fails and is logged).
    track.inside = i < out.trackCount && track.length > 0 &&
                   uint64_t(track.offset) + track.length <= out.data.size();
  }
  out.loaded = true;
  return true;
}

namespace {

const uint8_t* TrackImage(int index) {
  if (index < 0 || index >= gBank.trackCount || !gBank.tracks[index].inside) {
    return nullptr;
  }
  return gBank.data.data() + gBank.tracks[index].offset;
}

// The regular files of `folder` matching `pattern` (letter case ignored), sorted by name,
// at most the first 300.
std::vector<std::string> MatchingFiles(const std::string& folder, const std::string& pattern,
                                       const char* unless = nullptr) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file(error)) {
      names.push_back(it->path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  if (names.size() > kMaxOggFiles) {
    names.resize(kMaxOggFiles);
  }
  std::erase_if(names, [&](const std::string& name) {
    return fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0 ||
           (unless != nullptr && fnmatch(unless, name.c_str(), FNM_CASEFOLD) == 0);
  });
  return names;
}

int Draw() { return gDraw ? gDraw() : std::rand(); }

void LoadOggTrack(int index) {
  const std::string path = ChooseOggTrack(index);
  if (path.empty()) {
    Log().error("Track NOT found error: {}", SDL_GetError());
    return;
  }
  gTable[index].music = Mix_LoadMUS(path.c_str());
  if (gTable[index].music == nullptr) {
    Log().error("Mix_LoadMUS() error: {}", Mix_GetError());
  }
}

}  // namespace

const MusicBank& CurrentMusicBank() { return gBank; }

int CdAudioChannel() { return std::max(10, ConfigGlobals.SoundChannelCount); }
int DangerChannel() { return CdAudioChannel() + 1; }

void SetMusicDraw(std::function<int()> draw) { gDraw = std::move(draw); }

std::string ChooseOggTrack(int index) {
  const std::string folder = ConfigGlobals.oggFolder;
  if (folder.empty()) {
    return {};  // mend: an empty folder setting searched the root folder
  }
  if (ConfigGlobals.oggMusicAlternative) {
    const char* kind = index == 0 ? "day" : index == 1 ? "night" : "cave";
    // kept: day levels take track 2 (index 1), so they draw from "alternative/night".
    const std::string alternative = folder + "/alternative/" + kind;
    const std::vector<std::string> files = MatchingFiles(alternative, "*");
    const unsigned r = unsigned(Draw()) % unsigned(files.size() + 1);
    if (r >= 1) {
      return alternative + "/" + files[r - 1];
    }
    return folder + "/music" + std::to_string(index) + ".ogg";
  }
  // The main track is never the danger layer ("000-day-danger.ogg" sorts before
  // "000-day.ogg").
  const auto files = MatchingFiles(folder, "00" + std::to_string(index) + "*.ogg", "*danger.ogg");
  return files.empty() ? std::string() : folder + "/" + files.front();
}

std::string FindDangerTrack(int index) {
  const std::string folder = ConfigGlobals.oggFolder;
  if (folder.empty()) {
    return {};
  }
  const auto files = MatchingFiles(folder, "00" + std::to_string(index) + "*danger.ogg");
  return files.empty() ? std::string() : folder + "/" + files.front();
}

bool LoadMusicBank(uint8_t bank) {
  const SoundSwitches switches = CurrentSoundSwitches();
  if (!switches.musicDevice) {
    return false;
  }
  StopMusic();
  std::vector<uint8_t> file;
  if (!ReadWholeFile((ResolvedCdFolder + "/SOUND/MUSIC.DAT").c_str(), file, SIZE_MAX)) {
    return true;
  }
  MusicBank next;
  if (!ParseMusicBank(file, bank, ColumnOfDriver(MusicDriverLetter), next)) {
    return true;
  }
  FreeAllSlots();  // the old bank's music objects go with it
  gBank = std::move(next);
  SEQUENCE* sequence = MusicSequence;
  for (int track = 1; track <= gBank.trackCount; ++track) {
    AIL_init_sequence(sequence, TrackImage(track - 1), track);
  }
  return false;
}

void LoadMusicTrack(int index) {
  if (UnderHarness) {
    return;
  }
  if (index < 0 || index >= kMusicTableSlots) {
    // mend: a track number outside the table wrote outside it.
    Log().error("Mix_LoadMUSType_RW() error: no music track {}", index + 1);
    return;
  }
  FreeSlot(index);
  if (Mix_QuerySpec(nullptr, nullptr, nullptr) == 0) {
    // mend: with no audio device (a machine without sound) every track was decoded for
    // nothing and failed with an error line; there is nothing to play it on.
    return;
  }
  if (ConfigGlobals.oggMusic) {
    LoadOggTrack(index);
    return;
  }
  MusicSlot& slot = gTable[index];
  const uint8_t* image = TrackImage(index);
  if (image != nullptr) {
    slot.midi = XmiToMidi(image, gBank.tracks[index].length);
  }
  SDL_RWops* stream =
      slot.midi.empty() ? nullptr : SDL_RWFromConstMem(slot.midi.data(), int(slot.midi.size()));
  if (stream == nullptr) {
    SDL_SetError("track %d is not a valid XMI image", index + 1);
  }
  slot.music = Mix_LoadMUSType_RW(stream, MUS_MID, 1);
  if (slot.music == nullptr) {
    Log().error("Mix_LoadMUSType_RW() error: {}", Mix_GetError());
    slot.midi.clear();
  }
}

Mix_Music* MusicTableEntry(int index) {
  return index >= 0 && index < kMusicTableSlots ? gTable[index].music : nullptr;
}

void PlayMusicTrack(int index) {
  if (UnderHarness) {
    return;
  }
  if (ConfigGlobals.oggMusic && gDanger == nullptr) {
    const std::string path = FindDangerTrack(index);
    Mix_Chunk* chunk = path.empty() ? nullptr : Mix_LoadWAV(path.c_str());
    if (!path.empty() && chunk == nullptr) {
      Log().error("Mix_LoadWAV() error: {}", Mix_GetError());
    }
    std::lock_guard lock(SoundLock());
    gDanger = chunk;
    gDangerPresent = chunk != nullptr;  // mend: a danger file that did not load is absent
  }
  const int channel = DangerChannel();
  std::lock_guard lock(SoundLock());
  gDangerTrack = index;
  // kept: the remembered volume comes back over the one StartMusic just set.
  if (gCurrentVolume == -1) {
    gRememberedVolume = 100;
    SetPlayingVolume(100);
  } else if (gCurrentVolume != gRememberedVolume) {
    SetPlayingVolume(gRememberedVolume);
  }
  if (Mix_PlayingMusic() == 0 && Mix_PlayMusic(MusicTableEntry(index), -1) == -1) {
    // kept: a failed play toggles the pause of whatever music there is.
    if (Mix_PausedMusic() != 0) {
      Mix_ResumeMusic();
    } else {
      Mix_PauseMusic();
    }
  }
  if (gDangerPresent && Mix_Playing(channel) == 0) {
    Mix_VolumeChunk(gDanger, 0);
    Mix_Volume(channel, 0);
    if (Mix_PlayChannel(channel, gDanger, -1) == -1) {
      if (Mix_Paused(channel) != 0) {
        Mix_Resume(channel);
      } else {
        Mix_Pause(channel);
      }
    }
  }
}

void StartMusic(uint32_t track, int volume) {
  const SoundSwitches switches = CurrentSoundSwitches();
  if (!switches.musicDevice || !switches.musicOn || track > uint32_t(gBank.trackCount) ||
      track == gCurrentTrack) {
    return;
  }
  ReleaseFadeTimer();
  ResetFade();
  SEQUENCE* sequence = MusicSequence;
  if (gCurrentTrack != 0 && AIL_sequence_status(sequence) != kAilDone) {
    AIL_stop_sequence(sequence);
    AIL_end_sequence(sequence);
    gCurrentTrack = 0;
  }
  AIL_init_sequence(sequence, TrackImage(int(track) - 1), int32_t(track));
  {
    // The trigger callback runs at once with the start event: fading is enabled.
    std::lock_guard lock(SoundLock());
    gFadeEnabled = true;
    if (volume < 127 && !UnderHarness) {
      SetPlayingVolume(volume);
    }
  }
  AIL_start_sequence(sequence);
  gCurrentTrack = track;
  Log().debug("Music track {} started", track);
}

void StopMusic() {
  const SoundSwitches switches = CurrentSoundSwitches();
  if (!switches.musicDevice || !switches.musicOn || gCurrentTrack == 0) {
    return;
  }
  ReleaseFadeTimer();
  ResetFade();
  SEQUENCE* sequence = MusicSequence;
  if (AIL_sequence_status(sequence) != kAilDone) {
    AIL_stop_sequence(sequence);
    AIL_end_sequence(sequence);
  }
  gCurrentTrack = 0;
}

void FadeMusic(int target) {
  const SoundSwitches switches = CurrentSoundSwitches();
  if (!switches.musicDevice || !switches.musicOn || gCurrentTrack == 0) {
    return;
  }
  if (AIL_sequence_status(MusicSequence) == kAilDone) {
    return;
  }
  {
    std::lock_guard lock(SoundLock());
    if (!gFadeEnabled || target == gFadeTarget) {
      return;
    }
  }
  ReleaseFadeTimer();
  {
    std::lock_guard lock(SoundLock());
    gFadeStep = -gFadeStep;
    gFadeTarget = target;
    gFading = true;
  }
  gFadeTimer = AIL_register_timer(MusicFadeTick);
  AIL_set_timer_frequency(gFadeTimer, kFadeHz);
  AIL_start_timer(gFadeTimer);
}

uint32_t MusicFadeTick(uint32_t intervalMs) {
  // The switches are read under the lock: the main thread changes them under it.
  std::lock_guard lock(SoundLock());
  const SoundSwitches switches = CurrentSoundSwitches();
  const uint32_t status = AIL_sequence_status(MusicSequence);
  if (!switches.musicDevice || !switches.musicOn || gCurrentTrack == 0 || status == kAilDone) {
    gFadeTarget = 1;
    gFadeLevel = 0;
    gFadeStep = -1;
    gFading = false;
    return 0;
  }
  if ((gFadeLevel >= 127 && gFadeTarget == 2) || (gFadeLevel <= 0 && gFadeTarget == 1)) {
    gFading = false;
    return 0;
  }
  if (gFading) {
    gFadeLevel = std::clamp(gFadeLevel + gFadeStep, 0, 127);
    if (MixerAllowed() && gDanger != nullptr) {
      Mix_Volume(DangerChannel(), gFadeLevel * gRememberedVolume / 127);
      Mix_VolumeChunk(gDanger, 128);
    }
  }
  return intervalMs;
}

void PauseMusicPlayback() {
  if (MixerAllowed()) {
    Mix_PauseMusic();
    Mix_Pause(DangerChannel());
  }
}

void ResumeMusicPlayback() {
  if (MixerAllowed()) {
    Mix_ResumeMusic();
    Mix_Resume(DangerChannel());
  }
}

void HaltMusicPlayback() {
  if (MixerAllowed()) {
    Mix_HaltMusic();
    Mix_HaltChannel(DangerChannel());
  }
}

void SetMusicVolume(int volume) {
  std::lock_guard lock(SoundLock());
  gRememberedVolume = volume;
  SetPlayingVolume(volume);
}

void SetPlayingMusicVolume(int volume) {
  std::lock_guard lock(SoundLock());
  SetPlayingVolume(volume);
}

int PlayingMusicVolume() {
  std::lock_guard lock(SoundLock());
  return gCurrentVolume;
}

void FreeDangerMusicChunk() {
  std::lock_guard lock(SoundLock());
  if (gDanger != nullptr) {
    if (MixerAllowed()) {
      Mix_HaltChannel(DangerChannel());
    }
    Mix_FreeChunk(gDanger);
  }
  gDanger = nullptr;
  gDangerPresent = false;
}

void ForgetMusicBank() {
  FreeAllSlots();
  gBank = MusicBank();
  gCurrentTrack = 0;  // its track went with the bank
}

void CloseAudio() {
  FreeAllSlots();
  ReleaseCdChunk();
  while (Mix_QuerySpec(nullptr, nullptr, nullptr) != 0) {
    Mix_CloseAudio();
  }
  FreeDangerMusicChunk();
}

Mix_Music* CurrentMusicObject() {
  const uint32_t track = gCurrentTrack;
  return track == 0 ? nullptr : MusicTableEntry(int(track) - 1);
}

void ForgetCurrentMusicTrack() { gCurrentTrack = 0; }

MusicStateView CurrentMusicState() {
  std::lock_guard lock(SoundLock());
  MusicStateView view;
  view.currentTrack = gCurrentTrack;
  view.currentVolume = gCurrentVolume;
  view.rememberedVolume = gRememberedVolume;
  view.fadeTarget = gFadeTarget;
  view.fadeLevel = gFadeLevel;
  view.fadeStep = gFadeStep;
  view.fadeEnabled = gFadeEnabled;
  view.fading = gFading;
  view.fadeTimerHeld = gFadeTimer != kNoAilTimer;
  view.dangerPresent = gDangerPresent;
  view.dangerTrack = gDangerTrack;
  return view;
}

void ResetMusicForTests() {
  ReleaseFadeTimer();
  FreeAllSlots();
  FreeDangerMusicChunk();
  gBank = MusicBank();
  std::lock_guard lock(SoundLock());
  gCurrentTrack = 0;
  gCurrentVolume = -1;
  gRememberedVolume = 127;
  gFadeTarget = 1;
  gFadeLevel = 0;
  gFadeStep = -1;
  gFadeEnabled = false;
  gFading = false;
  gDangerTrack = -1;
  gDraw = nullptr;
}
