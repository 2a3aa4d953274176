#pragma once
// What the music and speech tests share: the sound-effect layer and the AIL sequence
// emulation set up for music and speech, a mixer on the dummy or the disk driver, and the
// sounding stretches of a capture.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/ail_emulation.h"
#include "engine/platform/audio_sync.h"
#include "engine/platform/game_sound.h"
#include "engine/platform/music.h"
#include "engine/platform/platform.h"
#include "engine/platform/speech.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/process_state.h"
#include "engine/ui/ui.h"
#include "regression/harness.h"
#include "tests/support/audio_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/music_dat_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xmi_builder.h"

// The sound-effect layer and the AIL sequence emulation as music and speech meet them: the
// front end's switches on, a music driver installed, the game's one SEQUENCE (the real
// emulation: init loads the track, start plays it, stop pauses, end halts) and the sound
// requests of the frame. Everything is put back afterwards.
class TestSoundLayer {
 public:
  TestSoundLayer()
      : frontEnd_(FrontEndData),
        installed_(MusicInstalled),
        letter_(MusicDriverLetter),
        savedSequence_(MusicSequence) {
    ResetGameSoundForTests();
    FrontEndData.digitalSound = 1;
    FrontEndData.soundOn = 1;
    FrontEndData.musicDevice = 1;
    FrontEndData.musicOn = 1;
    FrontEndData.digitalReady = 1;
    MusicInstalled = 1;
    MusicDriverLetter = 'g';
    sequence_.status = kAilDone;  // as AIL_allocate_sequence_handle leaves it
    MusicSequence = &sequence_;
  }
  // The timers of the fades and the restore read these records: they stop first.
  ~TestSoundLayer() {
    ResetSpeechForTests();
    ResetMusicForTests();
    ResetGameSoundForTests();
    FrontEndData = frontEnd_;
    MusicInstalled = installed_;
    MusicDriverLetter = letter_;
    MusicSequence = savedSequence_;
  }
  TestSoundLayer(const TestSoundLayer&) = delete;
  TestSoundLayer& operator=(const TestSoundLayer&) = delete;

  SEQUENCE& sequence() { return sequence_; }
  // The front end's switches, changed as the menus change them; the music's fade tick reads
  // them under the sound lock.
  void SetMusicDevice(bool on) {
    std::lock_guard guard(SoundLock());
    FrontEndData.musicDevice = on ? 1 : 0;
  }
  void SetMusicOn(bool on) {
    std::lock_guard guard(SoundLock());
    FrontEndData.musicOn = on ? 1 : 0;
  }
  // The master volume the sound layer holds (the restore tick sets it on SDL's timer thread).
  int16_t Volume() {
    std::lock_guard guard(SoundLock());
    return DigitalVolume;
  }
  // The sounds requested this frame (request-table entries filled), in sound order.
  static std::vector<int> RequestedSounds() {
    std::vector<int> sounds;
    for (int i = 0; i < kSoundRequests; ++i) {
      if (SoundRequests[i].kind != 0) {
        sounds.push_back(i);
      }
    }
    return sounds;
  }
  static void ClearRequestedSounds() {
    std::fill(std::begin(SoundRequests), std::end(SoundRequests), SoundRequest{});
  }

 private:
  FrontEndDataRecord frontEnd_;
  uint8_t installed_;
  char letter_;
  SEQUENCE* savedSequence_;
  SEQUENCE sequence_;
};

// Puts back the globals the music and speech read.
class ScopedSoundGlobals {
 public:
  ScopedSoundGlobals()
      : config_(ConfigGlobals), cdFolder_(ResolvedCdFolder), harness_(UnderHarness) {}
  ~ScopedSoundGlobals() {
    ResetSpeechForTests();
    ResetMusicForTests();
    ConfigGlobals = config_;
    ResolvedCdFolder = cdFolder_;
    UnderHarness = harness_;
  }

 private:
  ConfigGlobalsRecord config_;
  std::string cdFolder_;
  bool harness_;
};

enum class MixerFormat { HighQuality, EightBit };

// The audio device for a test: SDL's dummy driver, or the disk driver writing `capture`
// in real time (`realTime`) or as fast as it can.
class ScopedMixer {
 public:
  explicit ScopedMixer(std::optional<std::filesystem::path> capture = std::nullopt,
                       bool realTime = false, MixerFormat format = MixerFormat::HighQuality) {
    if (!capture) {
      // ctest passes only the first of the test's environment entries; the dummy driver
      // is set here so no real device is opened.
      const char* driver = std::getenv("SDL_AUDIODRIVER");
      savedDriver_ = driver ? std::optional<std::string>(driver) : std::nullopt;
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      restoreDriver_ = true;
    }
    if (capture) {
      disk_ = std::make_unique<ScopedDiskAudio>(*capture);
      if (realTime) {
        // One 4,096-frame buffer is 93 ms at 44,100 Hz: timer-driven changes then land at
        // their wall-clock place in the capture.
        setenv("SDL_DISKAUDIODELAY", format == MixerFormat::HighQuality ? "93" : "186", 1);
      }
    }
    EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_TIMER), 0) << SDL_GetError();
    const int opened = format == MixerFormat::HighQuality
                           ? Mix_OpenAudioDevice(44100, AUDIO_S16LSB, 2, 4096, nullptr, 0)
                           : Mix_OpenAudioDevice(22050, AUDIO_U8, 2, 4096, nullptr, 0);
    EXPECT_EQ(opened, 0) << Mix_GetError();
    Mix_AllocateChannels(CdAudioChannel() + 2);
  }
  ~ScopedMixer() { Close(); }
  void Close() {
    if (open_) {
      ResetSpeechForTests();
      ResetMusicForTests();
      Mix_HaltChannel(-1);
      Mix_HaltMusic();
      Mix_CloseAudio();
      SDL_QuitSubSystem(SDL_INIT_AUDIO | SDL_INIT_TIMER);
      disk_.reset();
      if (restoreDriver_) {
        if (savedDriver_) {
          setenv("SDL_AUDIODRIVER", savedDriver_->c_str(), 1);
        } else {
          unsetenv("SDL_AUDIODRIVER");
        }
      }
      open_ = false;
    }
  }

 private:
  std::unique_ptr<ScopedDiskAudio> disk_;
  std::optional<std::string> savedDriver_;
  bool restoreDriver_ = false;
  bool open_ = true;
};

// Waits (polling) until `done` or `seconds` have passed; true when done.
template <typename F>
bool WaitFor(F done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Waits until the disk driver has written `seconds` of 44.1 kHz 16-bit stereo.
inline bool WaitForCapture(const std::filesystem::path& file, double seconds,
                           int bytesPerSecond = 176400) {
  return WaitFor(
      [&] {
        std::error_code error;
        return std::filesystem::file_size(file, error) >= uintmax_t(seconds * bytesPerSecond);
      },
      60.0);
}

// How many seconds of audio the disk driver writes per wall-clock second, from a mark on:
// on a busy machine mixing adds to the driver's per-buffer delay, and wall-clock limits and
// fades then cover less of the capture.
class CaptureRate {
 public:
  explicit CaptureRate(std::filesystem::path file, int bytesPerSecond = 176400)
      : file_(std::move(file)), bytesPerSecond_(bytesPerSecond), start_(Now()), bytes_(Size()) {}
  double AudioPerWallSecond() const {
    const double wall = std::chrono::duration<double>(Now() - start_).count();
    return double(Size() - bytes_) / bytesPerSecond_ / wall;
  }

 private:
  static std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }
  uintmax_t Size() const {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(file_, error);
    return error ? 0 : size;
  }
  std::filesystem::path file_;
  int bytesPerSecond_;
  std::chrono::steady_clock::time_point start_;
  uintmax_t bytes_;
};

// The sounding stretches of a capture: runs above `threshold`, gaps under `gapSeconds`
// bridged.
inline std::vector<CaptureSpan> SoundingSpans(const AudioCapture& capture, float threshold,
                                              double gapSeconds) {
  std::vector<CaptureSpan> spans;
  const size_t gap = size_t(gapSeconds * capture.Rate());
  for (size_t i = 0; i < capture.Frames(); ++i) {
    const float level = std::max(std::abs(capture.Left()[i]), std::abs(capture.Right()[i]));
    if (level <= threshold) {
      continue;
    }
    if (!spans.empty() && i - spans.back().end <= gap) {
      spans.back().end = i + 1;
    } else {
      spans.push_back({i, i + 1});
    }
  }
  return spans;
}

// A bank of one-second notes and the fixture of the music tests: a CD folder of its own
// for MUSIC.DAT, XMI music, the sound layer set up for music and the log.
inline std::vector<uint8_t> NoteXmi(uint8_t program, uint8_t note, std::optional<uint32_t> tempo) {
  XmiBuilder xmi;
  if (tempo) {
    xmi.Tempo(*tempo);
  }
  // A 1 s note (120 XMI ticks), then 1 s of rest before the end of the track.
  return xmi.Program(0, program).NoteOn(0, note, 127, 120).Delay(240).EndOfTrack().Build();
}

inline MusicDatColumn Column(std::vector<std::string> names) {
  MusicDatColumn column;
  uint8_t program = 0;
  for (auto& name : names) {
    column.tracks.push_back({name, NoteXmi(program++, 60, std::nullopt)});
  }
  return column;
}

class MusicTest : public testing::Test {
 protected:
  void SetUp() override {
    ResolvedCdFolder = dir_.str();
    ConfigGlobals.oggMusic = false;
    ConfigGlobals.oggMusicAlternative = false;
    ConfigGlobals.oggFolder[0] = 0;
  }
  void WriteMusicDat(const MusicDatWriter& writer) {
    writer.Write(dir_.path() / "SOUND" / "MUSIC.DAT");
  }
  void SetOggFolder(const std::filesystem::path& folder) {
    std::snprintf(ConfigGlobals.oggFolder, sizeof ConfigGlobals.oggFolder, "%s",
                  folder.string().c_str());
  }

  ScopedSoundGlobals globals_;
  TempDir dir_;
  TestSoundLayer sound_;
  ScopedLogCapture log_;
};
