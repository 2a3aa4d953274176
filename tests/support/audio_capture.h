#pragma once
// What a test hears: the raw output SDL's "disk" audio driver wrote (SDL_DISKAUDIOFILE),
// read back as frames of the device format, with the measures the sound tests assert on.
// Positions count captured frames, never wall-clock time, so a slow machine measures the
// same as a fast one.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "tests/support/temp_dir.h"

enum class CaptureFormat {
  U8Stereo,   // the 8-bit device: 22,050 Hz unsigned bytes, left then right
  S16Stereo,  // the high-quality device: 44,100 Hz signed little-endian words
};

// Where sound is louder than a threshold: first and one-past-last frame.
struct CaptureSpan {
  size_t first = 0;
  size_t end = 0;
  size_t Frames() const { return end - first; }
};

class AudioCapture {
 public:
  // The capture file's bytes; a trailing partial frame is dropped.
  static AudioCapture FromFile(const std::filesystem::path& file, CaptureFormat format);
  static AudioCapture FromBytes(const std::vector<uint8_t>& bytes, CaptureFormat format);

  int Rate() const { return rate_; }
  size_t Frames() const { return left_.size(); }
  // Seconds of `frames` frames at the device rate.
  double Seconds(size_t frames) const { return double(frames) / rate_; }

  // Samples centred on 0 and scaled to -1..1, per side.
  const std::vector<float>& Left() const { return left_; }
  const std::vector<float>& Right() const { return right_; }

  // The span from the first to the last frame where either side's magnitude exceeds
  // `threshold` (0..1); none for silence.
  std::optional<CaptureSpan> NonSilentSpan(float threshold = 0.02f) const;
  // The pitch of a steady tone inside `span`: rising zero crossings of the louder side
  // (with a little hysteresis against noise) per second.
  double ZeroCrossingPitch(const CaptureSpan& span) const;
  // Root mean square of each side inside `span`.
  double LeftRms(const CaptureSpan& span) const;
  double RightRms(const CaptureSpan& span) const;

 private:
  int rate_ = 0;
  std::vector<float> left_;
  std::vector<float> right_;
};

// Points SDL's audio at the disk driver writing to `file` (a short delay per buffer, so a
// second of sound takes a fraction of one) until destroyed, then puts the environment back.
// Set it before the audio subsystem starts: SDL reads these names when it opens audio.
class ScopedDiskAudio {
 public:
  explicit ScopedDiskAudio(const std::filesystem::path& file);

 private:
  ScopedEnv driver_;
  ScopedEnv file_;
  ScopedEnv delay_;
};

// Tone generator: `seconds` of a sine at `hertz` as unsigned 8-bit mono at `rate` (the
// sound bank's sample format), amplitude `amplitude` of full scale.
std::vector<uint8_t> ToneU8(int rate, double hertz, double seconds, double amplitude = 0.8);
// The same as signed 16-bit little-endian, `channels` interleaved copies.
std::vector<uint8_t> ToneS16(int rate, double hertz, double seconds, int channels = 1,
                             double amplitude = 0.8);
