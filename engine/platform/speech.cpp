#include "engine/platform/speech.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <set>
#include <thread>

#include "engine/platform/audio_sync.h"
#include "engine/platform/game_sound.h"
#include "engine/platform/game_ticks.h"
#include "engine/platform/music.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/harness_flags.h"

namespace {

// A set from its entries 0 to 8 in order (missing ones empty) and its end entry 9.
constexpr SpeechCueSet CueSet(uint8_t track, std::initializer_list<SpeechCue> entries,
                              SpeechCue end) {
  SpeechCueSet set{track, {}};
  int i = 0;
  for (const SpeechCue& cue : entries) {
    set.entries[i++] = cue;
  }
  set.entries[kSpeechCueEntries - 1] = end;
  return set;
}

}  // namespace

// Set 24 has no entry 1: its second cue is entry 2.
const SpeechCueSet SpeechCueTable[kSpeechCueSets] = {
    CueSet(1, {{0, 750}, {825, 300}, {1200, 450}, {1725, 450}, {2250, 375}, {2700, 375}},
           {3150, 525}),
    CueSet(2, {{0, 1125}, {1200, 525}, {1800, 600}, {2475, 300}, {2850, 525}, {3450, 450}},
           {3975, 600}),
    CueSet(3, {{0, 900}, {975, 675}, {1725, 375}, {2175, 450}, {2700, 375}, {3150, 300}},
           {3525, 375}),
    CueSet(4, {{0, 525}, {600, 300}, {975, 450}}, {1500, 600}),
    CueSet(5, {{0, 750}, {825, 375}, {1275, 300}}, {1650, 675}),
    CueSet(6, {{0, 900}, {975, 375}, {1425, 375}, {1875, 525}, {2475, 450}}, {3000, 375}),
    CueSet(7, {{0, 1125}, {1200, 375}}, {1650, 525}),
    CueSet(8,
           {{0, 900}, {975, 450}, {1500, 375}, {1950, 300}, {2325, 300}, {2700, 600}, {3375, 525}},
           {3975, 300}),
    CueSet(9, {{0, 975}, {1050, 375}, {1500, 150}, {1725, 225}, {2025, 525}, {2625, 525}},
           {3225, 525}),
    CueSet(10, {{0, 675}, {750, 525}, {1350, 375}, {1800, 600}, {2475, 525}}, {3075, 300}),
    CueSet(11, {{0, 600}, {675, 375}, {1125, 525}, {1725, 375}, {2175, 450}}, {2700, 300}),
    CueSet(12, {{0, 1350}, {1425, 600}, {2100, 450}}, {2625, 300}),
    CueSet(13, {{0, 975}, {1050, 450}, {1575, 375}, {2025, 375}, {2475, 300}}, {2850, 450}),
    CueSet(14, {{0, 750}, {825, 675}, {1575, 525}, {2175, 450}, {2700, 375}}, {3150, 525}),
    CueSet(15, {{0, 1125}, {1200, 225}, {1500, 525}}, {2100, 525}),
    CueSet(16, {{0, 825}, {900, 525}, {1500, 225}, {1800, 225}, {2100, 375}, {2550, 300}},
           {2925, 375}),
    CueSet(17, {{0, 1125}, {1200, 375}}, {1650, 300}),
    CueSet(18, {{0, 1500}, {1575, 450}, {2100, 300}, {2475, 450}, {3000, 375}}, {3450, 300}),
    CueSet(19, {{0, 525}, {600, 300}}, {975, 225}),
    CueSet(20, {{0, 825}, {900, 525}, {1500, 525}}, {2100, 450}),
    CueSet(21, {{0, 825}, {900, 450}, {1425, 375}, {1875, 525}}, {2475, 375}),
    CueSet(22, {{0, 1125}, {1200, 225}, {1500, 525}}, {2100, 450}),
    CueSet(23,
           {{0, 975},
            {1050, 300},
            {1425, 375},
            {1875, 525},
            {2475, 300},
            {2850, 300},
            {3225, 450},
            {3750, 375}},
           {4200, 300}),
    CueSet(24, {{0, 825}, {900, 375}, {1350, 525}, {1950, 300}, {2325, 300}, {2700, 300}},
           {3075, 375}),
    CueSet(25, {{0, 1200}, {0, 0}, {1275, 675}}, {2025, 1575}),
    CueSet(26, {{0, 375}}, {0, 0}),
    CueSet(27, {{0, 375}}, {0, 0}),
};

namespace {

constexpr uint32_t kCdStatusDone = 0x300;
constexpr int kMaxTracks = 999;
constexpr int kRestoreHz = 120;
constexpr auto kPaletteStep = std::chrono::milliseconds(20);

// Main-thread state of the CD audio.
bool gAvailable = false;
int gFirstTrack = 0;
int gLastTrack = 0;
uint32_t gStatusWord = 0;
int gCurrentTrack = 0;
int gStartMs = 0;
int gDurationMs = 0;
// The loaded WAV of the current track, kept whole, and the view the mixer plays: the same
// samples from the start skip on, so nothing has to be put back before the chunk is freed.
Mix_Chunk* gChunk = nullptr;
Mix_Chunk gView{};
bool gSpeechPlaying = false;
int32_t gRestoreTimer = kNoAilTimer;

// The ducked volumes: set by the main thread, raised by the restore tick on SDL's timer
// thread.
std::atomic<int> gDuckedDigital{0};
std::atomic<int> gDuckedMusic{0};

SpeechWavLoader gLoader;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

std::string TrackName(int track) {
  char name[32];
  std::snprintf(name, sizeof name, "track%02d.wav", track);
  return name;
}

// The file of `track` in the speech folder in any letter case; "" when there is none.
std::string FindTrackFile(int track) {
  const std::string folder = ConfigGlobals.speechFolder;
  if (folder.empty()) {
    return {};  // mend: an empty folder setting looked in the current folder
  }
  const std::string wanted = TrackName(track);
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file(error) && Lower(it->path().filename().string()) == wanted) {
      return it->path().string();
    }
  }
  return {};
}

struct TrackLoad {
  Mix_Chunk* chunk = nullptr;
  std::string error;
};

TrackLoad LoadTrack(int track) {
  TrackLoad load;
  const std::string path = FindTrackFile(track);
  if (path.empty()) {
    load.error = "no file " + TrackName(track) + " in the speech folder";
    return load;
  }
  load.chunk = gLoader ? gLoader(path) : Mix_LoadWAV(path.c_str());
  if (load.chunk == nullptr) {
    load.error = Mix_GetError();
  }
  return load;
}

// Bytes a second of the open device; 0 without one.
int DeviceBytesPerSecond() {
  int rate = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&rate, &format, &channels) == 0) {
    return 0;
  }
  return rate * channels * int(SDL_AUDIO_BITSIZE(format) / 8);
}

bool StartTrack(TrackLoad& load, int startMs, int durationMs) {
  if (load.chunk == nullptr) {
    std::fprintf(stderr, "Couldn't open audio: %s\n", load.error.c_str());
    return false;
  }
  // mend: the skip counts whole seconds at the open device's rate (176,400 bytes a second
  // on the high-quality device, 44,100 on the 8-bit one, where 176,400 skipped 4x too far).
  const int64_t skip = int64_t(startMs / 1000) * DeviceBytesPerSecond();  // kept: whole seconds
  if (skip >= int64_t(load.chunk->alen)) {
    // mend: a start at or past the end ran the chunk's length below zero.
    Mix_FreeChunk(load.chunk);
    std::fprintf(stderr, "Couldn't open audio: start %d ms lies past the end of the track\n",
                 startMs);
    return false;
  }
  gChunk = load.chunk;
  gView = Mix_Chunk{0, gChunk->abuf + skip, Uint32(gChunk->alen - skip), 0};
  {
    // The speech restore tick sets the master volume under the lock.
    std::lock_guard lock(SoundLock());
    Mix_VolumeChunk(&gView, DigitalVolume);
  }
  Mix_HaltChannel(CdAudioChannel());
  CdTrackEnded = false;
  // kept: a duration of 0 sets no limit, so the whole rest of the track plays.
  if (Mix_PlayChannelTimed(CdAudioChannel(), &gView, 0, durationMs) == -1) {
    std::fprintf(stderr, "Couldn't open audio: %s\n", Mix_GetError());
    ReleaseCdChunk();
    return false;
  }
  return true;
}

bool SoundOrMusicOn() {
  const SoundSwitches switches = CurrentSoundSwitches();
  return switches.musicDevice || switches.digitalSound;
}

// The play of `track`; with `keepPalette` the WAV loads on a helper thread while this thread
// runs the level's palette step every 20 ms.
bool PlayTrack(int track, int startMs, int durationMs, bool keepPalette) {
  if (!gAvailable || !SoundOrMusicOn()) {
    return false;
  }
  gCurrentTrack = track;
  gStartMs = startMs;
  gDurationMs = durationMs;
  StopCdTrack();
  if (track < gFirstTrack || track > gLastTrack || UnderHarness) {
    return false;
  }
  gStatusWord = kCdStatusDone;
  TrackLoad load;
  if (!keepPalette) {
    load = LoadTrack(track);
  } else {
    // mend: the 1995 palette tick ran the palette step (which presents a frame and sleeps)
    // on SDL's timer thread and stalled the game ticks; the main thread runs it instead.
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    std::thread loader([&] {
      TrackLoad result = LoadTrack(track);
      std::lock_guard guard(lock);
      load = result;
      done = true;
      changed.notify_one();
    });
    std::unique_lock guard(lock);
    while (!changed.wait_for(guard, kPaletteStep, [&] { return done; })) {
      guard.unlock();
      UiServices.updateLevelPalette();
      guard.lock();
    }
    guard.unlock();
    loader.join();
  }
  return StartTrack(load, startMs, durationMs);
}

// One step of `value` toward `target`.
int StepToward(int value, int target) { return value < target ? value + 1 : value - 1; }

}  // namespace

bool ProbeCdTracks() {
  gStatusWord = kCdStatusDone;
  std::set<std::string> names;
  const std::string folder = ConfigGlobals.speechFolder;
  std::error_code error;
  if (!folder.empty()) {
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      if (it->is_regular_file(error)) {
        names.insert(Lower(it->path().filename().string()));
      }
    }
  }
  int count = 0;
  while (count < kMaxTracks && names.count(TrackName(count + 1)) != 0) {
    ++count;
  }
  gAvailable = count > 0;
  if (gAvailable) {
    gFirstTrack = 0;
    gLastTrack = count;
  }
  return gAvailable;
}

void MarkCdAudioUnavailable() { gAvailable = false; }

bool PlayCdTrack(int track, int startMs, int durationMs) {
  return PlayTrack(track, startMs, durationMs, false);
}

void PlayCdCue(int set, int entry, bool keepPalette) {
  if (set < 0 || set >= kSpeechCueSets || entry < 0 || entry >= kSpeechCueEntries) {
    // mend: the set is the level number and the entry the objective + 1, which ran past
    // the table for levels 27-29 and from 35 on, and past the 10 entries.
    return;
  }
  const SpeechCueSet& cues = SpeechCueTable[set];
  const SpeechCue& cue = cues.entries[entry];
  if (cues.track == 0 || cue.duration == 0) {
    return;
  }
  PlayTrack(cues.track, CdFramesToMs(cue.start), CdFramesToMs(cue.duration), keepPalette);
}

void PlayCdSegment(int track, int startFrames, int durationFrames) {
  PlayTrack(track, CdFramesToMs(startFrames), CdFramesToMs(durationFrames), true);
}

bool StopCdTrack() {
  if (!gAvailable) {
    return true;
  }
  gStatusWord = kCdStatusDone;
  ReleaseCdChunk();
  return true;
}

bool CdChannelPlaying() {
  return !UnderHarness && Mix_QuerySpec(nullptr, nullptr, nullptr) != 0 &&
         Mix_Playing(CdAudioChannel()) != 0;
}

void ReleaseCdChunk() {
  if (gChunk == nullptr) {
    CdTrackEnded = false;
    return;
  }
  if (CdChannelPlaying()) {
    Mix_HaltChannel(CdAudioChannel());
  }
  Mix_FreeChunk(gChunk);
  gChunk = nullptr;
  gView = Mix_Chunk{};
  CdTrackEnded = false;
}

void ReleaseRestoreTimer() {
  if (gRestoreTimer != kNoAilTimer) {
    AIL_release_timer_handle(gRestoreTimer);
    gRestoreTimer = kNoAilTimer;
  }
}

void DuckForSpeech() {
  ReleaseRestoreTimer();
  const int digital = GameOptions.soundVolume / 3;
  const int music = GameOptions.musicVolume / 3;
  SetDigitalVolume(int16_t(digital));
  if (CurrentSoundSwitches().musicInstalled && music != PlayingMusicVolume() && music < 128) {
    SetPlayingMusicVolume(music);
  }
  gDuckedDigital = digital;
  gDuckedMusic = music;
  gSpeechPlaying = true;
}

uint32_t SpeechRestoreTick(uint32_t intervalMs) {
  const int digitalSetting = GameOptions.soundVolume;
  const int musicSetting = GameOptions.musicVolume;
  int digital = gDuckedDigital;
  int music = gDuckedMusic;
  if (digital == digitalSetting && music == musicSetting) {
    return 0;  // the main thread releases the handle
  }
  if (digital != digitalSetting) {
    gDuckedDigital = digital = StepToward(digital, digitalSetting);
    SetDigitalVolume(int16_t(digital));
  }
  if (music != musicSetting) {
    gDuckedMusic = music = StepToward(music, musicSetting);
    if (CurrentSoundSwitches().musicInstalled) {
      SetPlayingMusicVolume(music);
    }
  }
  return intervalMs;
}

void StartSpeechRestore() {
  ReleaseRestoreTimer();
  gRestoreTimer = AIL_register_timer(SpeechRestoreTick);
  AIL_set_timer_frequency(gRestoreTimer, kRestoreHz);
  AIL_start_timer(gRestoreTimer);
}

void SetSpeechWavLoader(SpeechWavLoader loader) { gLoader = std::move(loader); }

CdAudioState CurrentCdAudioState() {
  CdAudioState state;
  state.available = gAvailable;
  state.firstTrack = gFirstTrack;
  state.lastTrack = gLastTrack;
  state.statusWord = gStatusWord;
  state.currentTrack = gCurrentTrack;
  state.startMs = gStartMs;
  state.durationMs = gDurationMs;
  state.chunkHeld = gChunk != nullptr;
  state.speechPlaying = gSpeechPlaying;
  state.duckedDigital = gDuckedDigital;
  state.duckedMusic = gDuckedMusic;
  state.restoreTimerHeld = gRestoreTimer != kNoAilTimer;
  return state;
}

bool SpeechPlaying() { return gSpeechPlaying; }

void ClearSpeechPlaying() { gSpeechPlaying = false; }

void ResetSpeechForTests() {
  ReleaseRestoreTimer();
  ReleaseCdChunk();
  gAvailable = false;
  gFirstTrack = 0;
  gLastTrack = 0;
  gStatusWord = 0;
  gCurrentTrack = 0;
  gStartMs = 0;
  gDurationMs = 0;
  gSpeechPlaying = false;
  gDuckedDigital = 0;
  gDuckedMusic = 0;
  gLoader = nullptr;
  ResetLevelSoundCuesForTests();
}
