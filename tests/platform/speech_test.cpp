// CD-audio speech: the probe of the TRACKnn.WAV files, the played seconds heard in a capture
// (the kit's track WAVs sound 200 + 20 k Hz in second k), failures, the freeing of the
// track's chunk, and the palette kept moving on the main thread while a track loads.
#include <gtest/gtest.h>

#include <thread>

#include "engine/platform/audio_sync.h"
#include "engine/shell/core/floor_services.h"
#include "engine/ui/ui.h"
#include "tests/platform/music_fixtures.h"
#include "tests/support/audio_files.h"
#include "tests/support/temp_dir.h"

namespace {

// Each test gets a fresh temporary folder as its speech folder, plus the sound globals and test
// sound layer held for its length; members are built in declaration order and torn down in
// reverse, so sound_ and dir_ go before globals_.
class SpeechTest : public testing::Test {
 protected:
  // Runs before every test body, so the probe and the players look in this test's own folder
  // unless a test points them elsewhere.
  void SetUp() override { SetSpeechFolder(dir_.str()); }
  void SetSpeechFolder(const std::string& folder) {
    // The %s format copies the folder into the fixed buffer, cutting a longer path at the buffer's
    // size and always ending it with a NUL.
    std::snprintf(ConfigGlobals.speechFolder, sizeof ConfigGlobals.speechFolder, "%s",
                  folder.c_str());
  }
  // Tracks 1..`count` (`seconds` long; the others empty, which the probe does not read).
  void WriteTracks(int count, int realTrack, int seconds) {
    for (int t = 1; t <= count; ++t) {
      char name[32];
      // Names are zero-padded to two digits, so track 4 is TRACK04.WAV; the probe test below shows
      // that case does not matter to the match.
      std::snprintf(name, sizeof name, "TRACK%02d.WAV", t);
      if (t == realTrack) {
        // Only realTrack holds real audio, `seconds` long, so a test knows which second's tone it
        // should hear first.
        WriteTrackWav(dir_.path() / name, seconds);
      } else {
        // Zero-byte files, enough to be counted as present by the probe.
        dir_.Write(name, std::string());
      }
    }
  }
  // The pitch of the first 0.5 s heard and the seconds heard.
  static std::pair<double, double> Heard(const AudioCapture& capture) {
    // With no sound found, both values are zero.
    const auto spans = SoundingSpans(capture, 0.05f, 0.05);
    if (spans.empty()) {
      return {0, 0};
    }
    // The pitch window starts 50 ms into the first span and lasts half a second; at a rate of
    // 44,100 that skips 2,205 samples and then measures 22,050, keeping the onset out of the
    // measurement.
    const size_t first = spans.front().first + size_t(0.05 * capture.Rate());
    const double pitch = capture.ZeroCrossingPitch({first, first + size_t(capture.Rate() / 2)});
    // Seconds run from the first span's start to the last span's end, so silent gaps between spans
    // count as heard.
    return {pitch, capture.Seconds(spans.back().end - spans.front().first)};
  }

  ScopedSoundGlobals globals_;
  TempDir dir_;
  TestSoundLayer sound_;
};

TEST_F(SpeechTest, ProbeCountsTheConsecutiveTracks) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    bool available;
    int last;
  };
  // In the first case the gap at 06 ends the count at 5 although 07 exists; the second has no
  // TRACK01 and only an unnumbered name, so nothing counts; the third shows that names match
  // regardless of case.
  const Case cases[] = {
      {"01-05 and 07",
       {"TRACK01.WAV", "TRACK02.WAV", "TRACK03.WAV", "TRACK04.WAV", "TRACK05.WAV", "TRACK07.WAV"},
       true,
       5},
      {"none", {"TRACK02.WAV", "track.wav"}, false, 0},
      {"lower case", {"track01.wav", "Track02.Wav"}, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder per case, so files from one case never reach the next.
    TempDir folder;
    for (const auto& f : c.files) {
      folder.Write(f, std::string());
    }
    SetSpeechFolder(folder.str());
    EXPECT_EQ(ProbeCdTracks(), c.available);
    EXPECT_EQ(CurrentCdAudioState().available, c.available);
    // The status word is expected to be the same whether or not tracks were found.
    EXPECT_EQ(CurrentCdAudioState().statusWord, 0x300u);
    if (c.available) {
      EXPECT_EQ(CurrentCdAudioState().lastTrack, c.last);
    }
  }
  // A TRACK01.WAV sits in the fixture's own folder, yet an empty speechFolder must still find
  // nothing.
  dir_.Write("TRACK01.WAV", std::string());
  SetSpeechFolder("");
  EXPECT_FALSE(ProbeCdTracks()) << "an empty speechFolder finds nothing";
}

TEST(SpeechCueTableTest, HoldsTheCuesAndConvertsFramesAsSinglePrecisionDid) {
  EXPECT_EQ(SpeechCueTable[3].track, 4);
  EXPECT_EQ(SpeechCueTable[3].entries[9].start, 1500);
  EXPECT_EQ(SpeechCueTable[24].entries[1].duration, 0) << "set 24 has no entry 1";
  EXPECT_EQ(SpeechCueTable[24].entries[2].start, 1275);
  EXPECT_EQ(SpeechCueTable[22].entries[7].duration, 375);
  EXPECT_EQ(SpeechCueTable[25].entries[9].duration, 0);
  for (const SpeechCueSet& set : SpeechCueTable) {
    for (const SpeechCue& cue : set.entries) {
      for (int32_t frames : {cue.start, cue.duration}) {
        // Every frame count in the table must convert exactly as a float product truncated to
        // int32_t: 1000/75 ms for each of the CD's 75 frames a second.
        EXPECT_EQ(CdFramesToMs(frames), int32_t(float(frames) * 13.33333333333f)) << frames;
      }
    }
  }
  // Single precision matters here: 1500 × 13.33333333333f rounds to 20000.0f and gives 20,000,
  // where the double product 19,999.99999… would truncate to 19,999.
  EXPECT_EQ(CdFramesToMs(1500), 20000);
}

TEST_F(SpeechTest, ACuePlaysItsSecondsOfItsTrack) {
  // Five tracks with track 4 thirty seconds long, so the cue's 20 s start plus its 8 s fits inside
  // the track.
  WriteTracks(5, 4, 30);
  ASSERT_TRUE(ProbeCdTracks());
  const auto file = dir_.path() / "cue.raw";
  ScopedMixer mixer(file, true);
  // Measures how much audio the file receives per second of wall clock; this later turns the
  // mixer's 8 wall seconds into audio seconds.
  const CaptureRate rate(file);
  PlayCdCue(3, 9, false);  // track 4, frames 1500 and 600: 20,000 ms for 8,000 ms
  // The track, start and duration are already set when PlayCdCue returns, so they can be read at
  // once.
  EXPECT_EQ(CurrentCdAudioState().currentTrack, 4);
  EXPECT_EQ(CurrentCdAudioState().startMs, 20000);
  EXPECT_EQ(CurrentCdAudioState().durationMs, 8000);
  // The cue plays on its own; the test blocks until the CD channel reports that it has stopped.
  ASSERT_TRUE(WaitFor([] { return !CdChannelPlaying(); }, 20));
  const double audioPerSecond = rate.AudioPerWallSecond();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  mixer.Close();
  const auto [pitch, seconds] = Heard(AudioCapture::FromFile(file, CaptureFormat::S16Stereo));
  // The first tone heard is that of second 20, which shows that playback skipped to startMs rather
  // than starting at the track's beginning.
  EXPECT_NEAR(pitch, TrackWavPitch(20), 4);
  // 8 s of wall clock (the mixer's limit), as the driver wrote them.
  EXPECT_NEAR(seconds, 8.0 * audioPerSecond, 0.5);
}

TEST_F(SpeechTest, TheSkipCountsWholeSecondsOfTheOpenDevice) {
  // Four tracks with track 4 four seconds long, so a skip of s whole seconds leaves 4 − s seconds
  // to hear.
  WriteTracks(4, 4, 4);
  ASSERT_TRUE(ProbeCdTracks());
  struct Case {
    const char* name;
    MixerFormat format;
    int startMs;
    int second;
  };
  // 1,999 ms truncates to one whole second, not two; the 8-bit case checks that the skip is
  // counted in the open device's own bytes per second.
  const Case cases[] = {
      {"1,999 ms skips 1 s", MixerFormat::HighQuality, 1999, 1},
      {"the 8-bit device skips 44,100 bytes a second", MixerFormat::EightBit, 2000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir_.path() / "skip.raw";
    // A new mixer per case, in the case's format; the capture is later read in the matching sample
    // format.
    ScopedMixer mixer(file, false, c.format);
    ASSERT_TRUE(ProbeCdTracks());  // the last mixer's close forgot the tracks
    // Duration 0 plays from the skip to the end of the track.
    ASSERT_TRUE(PlayCdTrack(4, c.startMs, 0));
    ASSERT_TRUE(WaitFor([] { return !CdChannelPlaying(); }, 20));
    mixer.Close();
    const auto capture = AudioCapture::FromFile(file, c.format == MixerFormat::HighQuality
                                                          ? CaptureFormat::S16Stereo
                                                          : CaptureFormat::U8Stereo);
    const auto [pitch, seconds] = Heard(capture);
    // The first tone is that of the first second not skipped, e.g. second 1 for 1,999 ms.
    EXPECT_NEAR(pitch, TrackWavPitch(c.second), 4);
    EXPECT_NEAR(seconds, 4 - c.second, 0.1) << "duration 0: the rest of the track";
  }
}

TEST_F(SpeechTest, PlaysNothingForBadCuesAndReportsUnplayableTracks) {
  // Track 4 is two seconds long, and track 2 becomes a file that starts with RIFF but cannot load.
  WriteTracks(5, 4, 2);
  dir_.Write("TRACK02.WAV", std::string("RIFF, but not a WAV file"));
  ASSERT_TRUE(ProbeCdTracks());
  ScopedMixer mixer;
  // Sets and entries out of range, and entry 5 of set 3, must each leave no chunk held and the CD
  // channel silent.
  for (auto [set, entry] : {std::pair{27, 9}, {-1, 0}, {3, 10}, {3, -1}, {3, 5}}) {
    SCOPED_TRACE(testing::Message() << "set " << set << " entry " << entry);
    PlayCdCue(set, entry, false);
    EXPECT_FALSE(CurrentCdAudioState().chunkHeld);
    EXPECT_FALSE(CdChannelPlaying());
  }
  // Stderr is captured so that the open-failure messages of the failing plays can be counted.
  testing::internal::CaptureStderr();
  // On a two-second track, a 2,000 ms start leaves nothing to play.
  EXPECT_FALSE(PlayCdTrack(4, 2000, 1000)) << "a skip at the end of the track";
  EXPECT_FALSE(PlayCdTrack(2, 0, 1000)) << "an unloadable WAV";
  EXPECT_FALSE(PlayCdTrack(0, 0, 1000)) << "track 0 has no file";
  EXPECT_FALSE(PlayCdTrack(6, 0, 1000)) << "past the last track";
  const std::string err = testing::internal::GetCapturedStderr();
  size_t count = 0;
  for (size_t at = err.find("Couldn't open audio: "); at != std::string::npos;
       at = err.find("Couldn't open audio: ", at + 1)) {
    ++count;
  }
  // Exactly three of the four failures print the message, and none of them leaves a chunk held.
  EXPECT_EQ(count, 3u) << err;
  EXPECT_FALSE(CurrentCdAudioState().chunkHeld);

  // Once CD audio is marked unavailable, playing fails while stopping still reports success.
  MarkCdAudioUnavailable();
  EXPECT_FALSE(PlayCdTrack(4, 0, 1000)) << "without CD audio";
  EXPECT_TRUE(StopCdTrack());
}

TEST_F(SpeechTest, TheChunkIsFreedOnceAtItsEndOrAtAStop) {
  // A one-second track 4, so its end arrives quickly.
  WriteTracks(4, 4, 1);
  ASSERT_TRUE(ProbeCdTracks());
  ScopedMixer mixer;
  // What the mixer back end's channel-finished callback does for the CD channel.
  Mix_ChannelFinished([](int channel) {
    if (channel == CdAudioChannel()) {
      CdTrackEnded = true;
    }
  });
  ASSERT_TRUE(PlayCdTrack(4, 0, 0));
  EXPECT_TRUE(CurrentCdAudioState().chunkHeld);
  // CdTrackEnded is atomic because the mixer's callback sets it while the test polls it here.
  ASSERT_TRUE(WaitFor([] { return CdTrackEnded.load(); }, 10));
  LevelSoundCues();  // the main thread frees what the callback flagged
  EXPECT_FALSE(CurrentCdAudioState().chunkHeld);
  // LevelSoundCues also clears the flag it acted on.
  EXPECT_FALSE(CdTrackEnded);
  // Stopping after the track ended on its own still returns true.
  EXPECT_TRUE(StopCdTrack());

  ASSERT_TRUE(PlayCdTrack(4, 0, 0));
  // A stop during play frees the chunk at once, without waiting for the callback and
  // LevelSoundCues.
  EXPECT_TRUE(StopCdTrack());
  EXPECT_FALSE(CurrentCdAudioState().chunkHeld);
  EXPECT_FALSE(CdChannelPlaying());
  // A second stop, with nothing playing, also succeeds.
  EXPECT_TRUE(StopCdTrack());
  // Unregisters the callback so that the lambda is not called after this test.
  Mix_ChannelFinished(nullptr);
}

TEST_F(SpeechTest, APaletteKeepingLoadRunsThePaletteStepOnTheMainThread) {
  WriteTracks(4, 4, 1);
  ASSERT_TRUE(ProbeCdTracks());
  ScopedMixer mixer;
  // Every palette step must run on the thread that started the play.
  const auto mainThread = std::this_thread::get_id();
  int steps = 0;
  bool elsewhere = false;
  // The hook counts palette steps and notes whether any of them ran on another thread.
  ScopedHook palette(UiServices.updateLevelPalette, [&] {
    ++steps;
    elsewhere = elsewhere || std::this_thread::get_id() != mainThread;
  });
  std::atomic<int64_t> loadMs{0};
  // The loader sleeps 300 ms before loading, which makes the load long enough for several palette
  // steps, and it records the load's length in loadMs.
  SetSpeechWavLoader([&](const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    loadMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now() - start)
                 .count();
    return chunk;
  });
  // Track 4 from frame 0 for 30 frames; the expected 400 ms matches CdFramesToMs(30), because 30 ×
  // 13.333f rounds to 400 in single precision.
  PlayCdSegment(4, 0, 30);
  EXPECT_FALSE(elsewhere);
  // At most one step per 20 ms of the load; a busy machine stretches the waits without limit,
  // so below that only "the load was not waited out in one block" is certain.
  EXPECT_GE(steps, 2);
  // For example, a 310 ms load allows at most 310 / 20 + 1 = 16 steps.
  EXPECT_LE(steps, loadMs / 20 + 1);
  // The long load did not keep the track from starting.
  EXPECT_TRUE(CdChannelPlaying());
  EXPECT_EQ(CurrentCdAudioState().durationMs, 400);
}

}  // namespace
