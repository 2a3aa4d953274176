/*
 * Decodes a disk-audio capture into per-side float samples in -1..1 and measures it. FromFile
 * reads the whole file and hands it to FromBytes, which sets the rate from the format. Each
 * measure takes a CaptureSpan of frame indices, usually the one NonSilentSpan returns. The tone
 * generators go the other way and build raw sample bytes.
 */
#include "tests/support/audio_capture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>

namespace {

// An empty span returns 0 rather than dividing by zero. For example, samples 0.5 and -0.5 give
// sqrt(0.5 / 2) = 0.5.
double Rms(const std::vector<float>& side, const CaptureSpan& span) {
  if (span.Frames() == 0) {
    return 0.0;
  }
  double sum = 0.0;
  for (size_t i = span.first; i < span.end; ++i) {
    sum += double(side[i]) * side[i];
  }
  return std::sqrt(sum / double(span.Frames()));
}

}  // namespace

AudioCapture AudioCapture::FromFile(const std::filesystem::path& file, CaptureFormat format) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  return FromBytes(bytes, format);
}

AudioCapture AudioCapture::FromBytes(const std::vector<uint8_t>& bytes, CaptureFormat format) {
  AudioCapture capture;
  if (format == CaptureFormat::U8Stereo) {
    capture.rate_ = 22050;
    // The i + 2 <= size test drops a trailing odd byte, so both sides always hold the same number
    // of frames.
    for (size_t i = 0; i + 2 <= bytes.size(); i += 2) {
      // Unsigned 8-bit samples centre on 128: byte 0 maps to -1.0, 128 maps to 0.0 and 255 maps to
      // about 0.992.
      capture.left_.push_back((float(bytes[i]) - 128.0f) / 128.0f);
      capture.right_.push_back((float(bytes[i + 1]) - 128.0f) / 128.0f);
    }
  } else {
    capture.rate_ = 44100;
    auto word = [&](size_t at) {
      // Little-endian, low byte first. For example, bytes 0x00 0x80 form 0x8000, which reads as
      // int16 -32768 and gives -1.0.
      return float(int16_t(uint16_t(bytes[at] | bytes[at + 1] << 8))) / 32768.0f;
    };
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
      capture.left_.push_back(word(i));
      capture.right_.push_back(word(i + 2));
    }
  }
  return capture;
}

// first stays at the first loud frame and end moves past each later one, so quiet gaps inside the
// sound stay inside the span.
std::optional<CaptureSpan> AudioCapture::NonSilentSpan(float threshold) const {
  std::optional<CaptureSpan> span;
  for (size_t i = 0; i < left_.size(); ++i) {
    if (std::fabs(left_[i]) > threshold || std::fabs(right_[i]) > threshold) {
      if (!span) {
        span = CaptureSpan{i, i + 1};
      }
      span->end = i + 1;
    }
  }
  return span;
}

double AudioCapture::ZeroCrossingPitch(const CaptureSpan& span) const {
  // Measures the louder side, so a tone panned fully to one side still yields crossings; a tie
  // picks left.
  const std::vector<float>& side = LeftRms(span) >= RightRms(span) ? left_ : right_;
  constexpr float kHysteresis = 0.01f;
  size_t crossings = 0;
  size_t firstCrossing = 0;
  size_t lastCrossing = 0;
  bool below = false;
  for (size_t i = span.first; i < span.end; ++i) {
    // A crossing counts only after the sample dips below -0.01 and then rises above +0.01, so
    // noise jittering around zero adds no crossings.
    if (side[i] < -kHysteresis) {
      below = true;
    } else if (below && side[i] > kHysteresis) {
      below = false;
      if (crossings == 0) {
        firstCrossing = i;
      }
      lastCrossing = i;
      ++crossings;
    }
  }
  // At least two rising crossings are needed to span one period. For example, a 441 Hz tone at
  // 44,100 Hz crosses every 100 frames: 11 crossings from frame 10 to frame 1010 give 10 * 44100 /
  // 1000 = 441.
  if (crossings < 2) {
    return 0.0;
  }
  // Whole periods between the first and the last rising crossing.
  return double(crossings - 1) * rate_ / double(lastCrossing - firstCrossing);
}

double AudioCapture::LeftRms(const CaptureSpan& span) const { return Rms(left_, span); }
double AudioCapture::RightRms(const CaptureSpan& span) const { return Rms(right_, span); }

ScopedDiskAudio::ScopedDiskAudio(const std::filesystem::path& file)
    : driver_("SDL_AUDIODRIVER", "disk"),
      file_("SDL_DISKAUDIOFILE", file.c_str()),
      delay_("SDL_DISKAUDIODELAY", "5") {}

std::vector<uint8_t> ToneU8(int rate, double hertz, double seconds, double amplitude) {
  // The count rounds rate times seconds, for example 22050 * 0.5 = 11025 bytes. Amplitude -1..1
  // maps onto bytes 1..255 around 128.
  const size_t count = size_t(std::lround(rate * seconds));
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) {
    const double value = amplitude * std::sin(2.0 * std::numbers::pi * hertz * double(i) / rate);
    bytes[i] = uint8_t(std::lround(128.0 + 127.0 * value));
  }
  return bytes;
}

std::vector<uint8_t> ToneS16(int rate, double hertz, double seconds, int channels,
                             double amplitude) {
  const size_t count = size_t(std::lround(rate * seconds));
  std::vector<uint8_t> bytes;
  bytes.reserve(count * channels * 2);
  for (size_t i = 0; i < count; ++i) {
    const double value = amplitude * std::sin(2.0 * std::numbers::pi * hertz * double(i) / rate);
    // Scaling by 32767 keeps full amplitude inside int16. Casting through int16_t to uint16_t
    // keeps the two's-complement bits, which are written low byte first once per channel.
    const auto word = uint16_t(int16_t(std::lround(32767.0 * value)));
    for (int c = 0; c < channels; ++c) {
      bytes.push_back(uint8_t(word));
      bytes.push_back(uint8_t(word >> 8));
    }
  }
  return bytes;
}
