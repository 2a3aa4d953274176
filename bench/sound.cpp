// The sound layer's hot paths against references on the same inputs, in the same run:
// BuildHqBuffer on a 22,050-byte sample vs SDL_ConvertAudio doing U8 mono 22,050 Hz to S16
// stereo 44,100 Hz on it (goal: at most 0.5x its time); the rate effect on a 4,096-frame
// S16 buffer vs SDL_MixAudioFormat of that buffer (goal: at most 4x; both far under the
// buffer's 93 ms); RequestThingSound for 999 things vs IntegerSqrt + VectorAngle on the
// same vectors (goal: at most 2x; also timed in turns, with their ratio as the "ratio"
// counter). Without UpdateSounds between passes the pending requests stay loud, as when many
// things ask for one sound in a frame; a second pair starts each pass from cleared requests.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bench/paired_ratio.h"
#include "engine/platform/ail_emulation.h"
#include "engine/platform/game_sound.h"
#include "engine/platform/mixer_back_end.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/game_state.h"
#include "tests/support/thing_world.h"

namespace {

constexpr size_t kSampleBytes = 22050;
constexpr int kEffectFrames = 4096;

std::vector<uint8_t> ToneBytes(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) {
    bytes[i] = uint8_t(128 + 100 * std::sin(double(i) * 0.125));
  }
  return bytes;
}

void BM_BuildHqBuffer(benchmark::State& state) {
  const std::vector<uint8_t> pcm = ToneBytes(kSampleBytes);
  ConfigGlobals.hqSound = true;
  ConfigGlobals.fixSpeedSound = false;
  SAMPLE sample;
  sample.data = pcm.data();
  sample.length = uint32_t(pcm.size());
  for (auto _ : state) {
    sample.hqSource = nullptr;  // a new image each time
    BuildHqBuffer(&sample);
    benchmark::DoNotOptimize(sample.hqBuffer.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSampleBytes));
}
BENCHMARK(BM_BuildHqBuffer);

void BM_SdlConvertAudioReference(benchmark::State& state) {
  const std::vector<uint8_t> pcm = ToneBytes(kSampleBytes);
  SDL_AudioCVT cvt;
  SDL_BuildAudioCVT(&cvt, AUDIO_U8, 1, 22050, AUDIO_S16LSB, 2, 44100);
  std::vector<uint8_t> buffer(pcm.size() * size_t(cvt.len_mult));
  for (auto _ : state) {
    std::copy(pcm.begin(), pcm.end(), buffer.begin());
    cvt.buf = buffer.data();
    cvt.len = int(pcm.size());
    SDL_ConvertAudio(&cvt);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSampleBytes));
}
BENCHMARK(BM_SdlConvertAudioReference);

void BM_RateEffect(benchmark::State& state) {
  std::vector<int16_t> source(size_t(kEffectFrames) * 8);
  for (size_t i = 0; i < source.size(); ++i) {
    source[i] = int16_t(8000 * std::sin(double(i) * 0.01));
  }
  std::vector<int16_t> out(size_t(kEffectFrames) * 2);
  mixer_detail::RateEffectState effect;
  effect.source = reinterpret_cast<const uint8_t*>(source.data());
  effect.speed = 1.15f;
  effect.sampleCount = int32_t(source.size());
  effect.rate = 44100;
  effect.durationMs = 1 << 30;
  effect.format = AUDIO_S16LSB;
  for (auto _ : state) {
    effect.elapsedMs = 0.0f;
    mixer_detail::RunRateEffect(effect, out.data(), int(out.size() * sizeof(int16_t)));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_RateEffect);

void BM_SdlMixAudioFormatReference(benchmark::State& state) {
  std::vector<int16_t> source(size_t(kEffectFrames) * 2);
  for (size_t i = 0; i < source.size(); ++i) {
    source[i] = int16_t(8000 * std::sin(double(i) * 0.01));
  }
  std::vector<int16_t> out(source.size());
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0);
    SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()),
                       reinterpret_cast<const Uint8*>(source.data()), AUDIO_S16LSB,
                       Uint32(out.size() * sizeof(int16_t)), 100);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SdlMixAudioFormatReference);

// 999 things around a listener within hearing range.
struct ThingsAround {
  ThingWorld world;
  std::vector<uint16_t> things;
  std::vector<int16_t> sounds;  // sounds 3..62 in turn, worked out here and not in the loop
  std::vector<std::pair<int16_t, int16_t>> vectors;
  ThingsAround() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> offset(-9000, 9000);
    Thing* listener = world.Spawn(3, 0, 0, {32768, 32768, 0});
    D41A0_0.LevelIndex_0xc = 0;
    D41A0_0.array_0x2BDE[0].playerIndex_0x00a_2BE4_11240 =
        uint16_t(listener - D41A0_0.struct_0x6E8E);
    for (int i = 0; i < 998; ++i) {
      const int dx = offset(random), dy = offset(random);
      Thing* thing = world.Spawn(3, 0, 0, {uint16_t(32768 + dx), uint16_t(32768 + dy), 0});
      if (thing == nullptr) {
        break;
      }
      things.push_back(uint16_t(thing - D41A0_0.struct_0x6E8E));
      vectors.emplace_back(int16_t(dx), int16_t(dy));
    }
    things.push_back(0);
    vectors.emplace_back(0, 0);
    for (size_t i = 0; i < things.size(); ++i) {
      sounds.push_back(int16_t(3 + i % 60));
    }
  }
};

void RequestAll(const ThingsAround& around) {
  for (size_t i = 0; i < around.things.size(); ++i) {
    RequestThingSound(around.things[i], -1, around.sounds[i]);
  }
  benchmark::DoNotOptimize(SoundRequests);
}

void SqrtAndAngleAll(const ThingsAround& around) {
  uint32_t sum = 0;
  for (const auto& [dx, dy] : around.vectors) {
    sum += IntegerSqrt(uint32_t(dx * dx) + uint32_t(dy * dy));
    sum += VectorAngle(dx, dy);
  }
  benchmark::DoNotOptimize(sum);
}

void BM_RequestThingSound(benchmark::State& state) {
  ThingsAround around;
  for (auto _ : state) {
    RequestAll(around);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(around.things.size()));
}
BENCHMARK(BM_RequestThingSound);

void BM_SqrtAndAngleReference(benchmark::State& state) {
  ThingsAround around;
  for (auto _ : state) {
    SqrtAndAngleAll(around);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(around.vectors.size()));
}
BENCHMARK(BM_SqrtAndAngleReference);

// Goal: ratio at most 2.
void BM_RequestThingSoundAgainstReference(benchmark::State& state) {
  ThingsAround around;
  TimeAgainstReference(
      state, [&] { RequestAll(around); }, [&] { SqrtAndAngleAll(around); });
}
BENCHMARK(BM_RequestThingSoundAgainstReference);

// The same with every request cleared before each pass, as UpdateSounds leaves them each frame:
// the first thing asking for a sound files, and more things pass the distance test.
void BM_RequestThingSoundFromClearedRequestsAgainstReference(benchmark::State& state) {
  ThingsAround around;
  TimeAgainstReference(
      state,
      [&] {
        std::fill(std::begin(SoundRequests), std::end(SoundRequests), SoundRequest{});
        RequestAll(around);
      },
      [&] { SqrtAndAngleAll(around); });
}
BENCHMARK(BM_RequestThingSoundFromClearedRequestsAgainstReference);

}  // namespace
