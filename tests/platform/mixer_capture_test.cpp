// Bank samples played through the real mixer on SDL's disk driver, measured in captured
// frames: length, pitch and pan on both devices.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include "tests/platform/sound_fixture.h"
#include "tests/support/audio_capture.h"

namespace {

struct Play {
  bool hq;
  bool fixSpeed;
  int toneRate;  // the bank's sample rate
  uint16_t quality;
  int column;
  int16_t pan = 64;
  uint16_t rate = 100;
};

// Starts the sound layer on a disk-driver device of the configured format with one bank
// of a 1 s 440 Hz tone, plays it once and returns what the device wrote.
AudioCapture Capture(const Play& p) {
  SoundTree tree;
  ConfigGlobals.hqSound = p.hq;
  ConfigGlobals.fixSpeedSound = p.fixSpeed;
  const std::filesystem::path file = tree.dir.path() / "out.raw";
  const ScopedDiskAudio disk(file);
  EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  // As the window's start-up opens it: exactly this format, no changes allowed.
  const int opened = p.hq ? Mix_OpenAudioDevice(44100, AUDIO_S16LSB, 2, 4096, nullptr, 0)
                          : Mix_OpenAudioDevice(22050, AUDIO_U8, 2, 4096, nullptr, 0);
  EXPECT_EQ(opened, 0) << Mix_GetError();
  SizeChannelEffectTable(10);
  Mix_AllocateChannels(12);
  Mix_ChannelFinished(OnMixerChannelFinished);
  SoundDatBank bank;
  bank.samples.push_back({"TONE.WAV", ToneWave(ToneU8(p.toneRate, 440.0, 1.0), p.toneRate)});
  SoundDatWriter writer;
  writer.Bank(p.column, bank);
  tree.StartDigital(writer, p.quality);
  EXPECT_EQ(SoundQualityCode, p.quality);
  PlaySample_8F100(0, 1, 127, p.pan, p.rate, 0, 1);
  // The end is the sample's status turning done: the mixer stops counting the channel as
  // playing before its audio thread calls the finished callback that marks the sample.
  const auto done = [] { return GameSamples.at(0)->status.load() == uint32_t(kAilDone); };
  for (int waited = 0; (Mix_Playing(0) != 0 || !done()) && waited < 20000; waited += 5) {
    SDL_Delay(5);
  }
  EXPECT_TRUE(done()) << "status " << GameSamples.at(0)->status.load();
  SDL_Delay(100);  // a few silent buffers after the end
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return AudioCapture::FromFile(file, p.hq ? CaptureFormat::S16Stereo : CaptureFormat::U8Stereo);
}

TEST(MixerCaptureTest, ASampleKeepsItsLengthAndPitchOnEitherDevice) {
  struct Case {
    const char* name;
    Play play;
    double seconds;
    double pitch;
  };
  for (const Case& c : {
           Case{"8-bit, 22,050 Hz bank", {false, false, 22050, 822, 3}, 1.0, 440.0},
           Case{"8-bit, 11,025 Hz bank, fixSpeedSound", {false, true, 11025, 811, 4}, 1.0, 440.0},
           Case{"HQ, 22,050 Hz bank", {true, false, 22050, 822, 3}, 1.0, 440.0},
           Case{"HQ, 11,025 Hz bank, fixSpeedSound", {true, true, 11025, 811, 4}, 1.0, 440.0},
           Case{"HQ, 22,050 Hz bank read as 11,025", {true, true, 22050, 822, 3}, 2.0, 220.0},
           Case{"HQ at 115 %", {true, false, 22050, 822, 3, 64, 115}, 1.0 / 1.15, 506.0},
       }) {
    SCOPED_TRACE(c.name);
    const AudioCapture capture = Capture(c.play);
    const auto span = capture.NonSilentSpan();
    ASSERT_TRUE(span.has_value());
    EXPECT_NEAR(capture.Seconds(span->Frames()), c.seconds, 0.005);
    EXPECT_NEAR(capture.ZeroCrossingPitch(*span), c.pitch, c.pitch * 0.02);
    EXPECT_NEAR(capture.RightRms(*span), capture.LeftRms(*span), capture.LeftRms(*span) * 0.05);
  }
}

TEST(MixerCaptureTest, PanHoldsWithAndWithoutTheRateEffect) {
  for (const Play& play :
       {Play{false, false, 22050, 822, 3, 0, 100}, Play{true, false, 22050, 822, 3, 0, 100},
        Play{true, false, 22050, 822, 3, 0, 115}}) {
    SCOPED_TRACE(testing::Message() << "hq " << play.hq << " rate " << play.rate);
    const AudioCapture capture = Capture(play);
    const auto span = capture.NonSilentSpan();
    ASSERT_TRUE(span.has_value());
    EXPECT_GT(capture.LeftRms(*span), 0.1);
    EXPECT_LT(capture.RightRms(*span), capture.LeftRms(*span) * 0.05);
    EXPECT_NEAR(capture.ZeroCrossingPitch(*span), 440.0 * play.rate / 100,
                440.0 * 0.02 * play.rate / 100);
  }
}

}  // namespace
