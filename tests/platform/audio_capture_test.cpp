// The capture fixture the sound tests measure with: a tone played through the real mixer on
// SDL's disk driver comes back with its length, pitch and pan.
#include "tests/support/audio_capture.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace {

// Plays `chunkBytes` (the device format) once on channel 0 with `pan` and returns the capture.
AudioCapture PlayOnDiskDevice(const std::filesystem::path& file, std::vector<uint8_t> chunkBytes,
                              bool highQuality, uint8_t left, uint8_t right) {
  const ScopedDiskAudio disk(file);
  EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  const int opened = highQuality ? Mix_OpenAudioDevice(44100, AUDIO_S16LSB, 2, 4096, nullptr, 0)
                                 : Mix_OpenAudioDevice(22050, AUDIO_U8, 2, 4096, nullptr, 0);
  EXPECT_EQ(opened, 0) << Mix_GetError();
  Mix_Chunk* chunk = Mix_QuickLoad_RAW(chunkBytes.data(), Uint32(chunkBytes.size()));
  Mix_SetPanning(0, left, right);
  Mix_PlayChannel(0, chunk, 0);
  while (Mix_Playing(0) != 0) {
    SDL_Delay(5);
  }
  SDL_Delay(100);  // a few silent buffers after the end
  Mix_CloseAudio();
  Mix_FreeChunk(chunk);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return AudioCapture::FromFile(file,
                                highQuality ? CaptureFormat::S16Stereo : CaptureFormat::U8Stereo);
}

// A mono tone spread to the device's stereo frames.
std::vector<uint8_t> Stereo(const std::vector<uint8_t>& mono, size_t bytesPerSample) {
  std::vector<uint8_t> stereo;
  for (size_t i = 0; i + bytesPerSample <= mono.size(); i += bytesPerSample) {
    for (int side = 0; side < 2; ++side) {
      stereo.insert(stereo.end(), mono.begin() + i, mono.begin() + i + bytesPerSample);
    }
  }
  return stereo;
}

TEST(AudioCaptureTest, MeasuresLengthPitchAndPanOfAPlayedTone) {
  struct Case {
    bool highQuality;
    uint8_t left, right;
  };
  for (const Case& c : {Case{true, 255, 255}, Case{false, 255, 255}, Case{true, 255, 0}}) {
    SCOPED_TRACE(testing::Message()
                 << "hq " << c.highQuality << " pan " << int(c.left) << "/" << int(c.right));
    TempDir dir;
    const int rate = c.highQuality ? 44100 : 22050;
    const auto tone =
        c.highQuality ? Stereo(ToneS16(rate, 440.0, 1.0), 2) : Stereo(ToneU8(rate, 440.0, 1.0), 1);
    const AudioCapture capture =
        PlayOnDiskDevice(dir.path() / "out.raw", tone, c.highQuality, c.left, c.right);
    const auto span = capture.NonSilentSpan();
    ASSERT_TRUE(span.has_value());
    EXPECT_NEAR(capture.Seconds(span->Frames()), 1.0, 0.005);
    EXPECT_NEAR(capture.ZeroCrossingPitch(*span), 440.0, 440.0 * 0.02);
    if (c.right == 0) {
      EXPECT_LT(capture.RightRms(*span), capture.LeftRms(*span) * 0.05);
    } else {
      EXPECT_NEAR(capture.RightRms(*span), capture.LeftRms(*span), 0.01);
    }
  }
}

TEST(AudioCaptureTest, SilenceHasNoSpanAndAPartialFrameIsDropped) {
  const AudioCapture capture =
      AudioCapture::FromBytes(std::vector<uint8_t>(4001, 128), CaptureFormat::U8Stereo);
  EXPECT_EQ(capture.Frames(), 2000u);
  EXPECT_FALSE(capture.NonSilentSpan().has_value());
}

}  // namespace
