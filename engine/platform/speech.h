#pragma once
// CD-audio speech: the spoken briefings and objective announcements of the CD version,
// replayed from TRACKnn.WAV files in the speech folder on the CD-audio mixer channel, timed
// in CD frames (75 a second), and the ducking of samples and music while speech plays.
#include <SDL_mixer.h>

#include <cstdint>
#include <functional>
#include <string>

// The speech-cue table: 27 sets, set s belonging to track s + 1, of 10 entries {start,
// duration} in CD frames.
inline constexpr int kSpeechCueSets = 27;
inline constexpr int kSpeechCueEntries = 10;
struct SpeechCue {
  int32_t start = 0;
  int32_t duration = 0;
};
struct SpeechCueSet {
  uint8_t track = 0;
  SpeechCue entries[kSpeechCueEntries];
};
extern const SpeechCueSet SpeechCueTable[kSpeechCueSets];

// CD frames to milliseconds, in integers (x 40 / 3: exact where the 1995 factor
// 13.33333333333 in single precision was, and never a millisecond short).
inline int32_t CdFramesToMs(int32_t frames) { return int32_t(int64_t(frames) * 40 / 3); }

struct CdAudioState {
  bool available = false;
  int firstTrack = 0;
  int lastTrack = 0;
  uint32_t statusWord = 0;
  int currentTrack = 0;
  int startMs = 0;  // of the last play asked for
  int durationMs = 0;
  bool chunkHeld = false;
  bool speechPlaying = false;
  int duckedDigital = 0;
  int duckedMusic = 0;
  bool restoreTimerHeld = false;
};
CdAudioState CurrentCdAudioState();

// Frees the CD track's chunk (halting its channel first). Main thread only.
void ReleaseCdChunk();
// True while the CD-audio channel plays (false without a mixer).
bool CdChannelPlaying();

// How a track's WAV file becomes a chunk (Mix_LoadWAV by default; tests slow it down).
// It may run on a helper thread.
using SpeechWavLoader = std::function<Mix_Chunk*(const std::string& path)>;
void SetSpeechWavLoader(SpeechWavLoader loader);

// The restore tick of the ducking (SDL's timer thread, 120 Hz), its start, and the release
// of its timer (main thread).
uint32_t SpeechRestoreTick(uint32_t intervalMs);
void StartSpeechRestore();
void ReleaseRestoreTimer();

// The speech-playing bit: set by DuckForSpeech, cleared when the speech has ended.
bool SpeechPlaying();
void ClearSpeechPlaying();

// The message the announcement last showed (kinds without a message keep it).
uint16_t LastAnnouncementMessage();
void ResetLevelSoundCuesForTests();

// Forgets every speech and cue state and frees the chunk (tests, between cases).
void ResetSpeechForTests();
