/*
 * Plays the game's SAMPLE records on SDL2_mixer channels through a replaceable MixerLayer, and
 * turns each sample's data into a device-format buffer that is cached on the SAMPLE. BuildHqBuffer
 * must run before SOUND_start_sample, which plays only a buffer built from the sample's current
 * data. A start fills the channel's chunk record, publishes the SAMPLE, and adds a resampling
 * effect when the playback rate differs from the output rate. The mixer thread's finish and
 * effect-done callbacks share the per-channel tables through atomics. They only set flags (status,
 * detachPending, CdTrackEnded), and the main thread acts on them.
 */
#include "engine/platform/mixer_back_end.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/platform/audio_sync.h"
#include "engine/platform/platform.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/logging.h"

namespace {

// The per-channel tables are this wide. CdChannel, which is at most kMaxSampleChannels, always
// indexes inside them.
constexpr int kMixerChannels = kMaxSampleChannels + 2;

// SDL2_mixer offers no lock of its own to callers; the device's lock guards what its
// thread reads while it mixes (a chunk record's volume, a channel's volume).
SDL_AudioDeviceID MixerDevice() {
  // The last id found is reused while SDL reports it as not stopped. Otherwise ids 1 to 63 are
  // scanned and the first one not stopped is taken; the result is 0 when none is.
  static SDL_AudioDeviceID device = 0;
  if (device != 0 && SDL_GetAudioDeviceStatus(device) != SDL_AUDIO_STOPPED) {
    return device;
  }
  device = 0;
  for (SDL_AudioDeviceID id = 1; id < 64; ++id) {
    if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) {
      device = id;
      break;
    }
  }
  return device;
}

// Holds the mixer device's lock for its scope. With no device found it locks nothing, and the
// guarded write runs unlocked. Copying is deleted so each lock is released exactly once.
class DeviceLock {
 public:
  DeviceLock() : device_(MixerDevice()) {
    if (device_ != 0) {
      SDL_LockAudioDevice(device_);
    }
  }
  ~DeviceLock() {
    if (device_ != 0) {
      SDL_UnlockAudioDevice(device_);
    }
  }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;

 private:
  SDL_AudioDeviceID device_;
};

// Every call first asks whether a device is open: SDL2_mixer's channel calls read freed
// channel tables once the device is closed.
class SdlMixerLayer final : public MixerLayer {
 public:
  // Reports whether the mixer is open; the channel count is discarded.
  bool QuerySpec(int* rate, uint16_t* format) override {
    int channels = 0;
    return Mix_QuerySpec(rate, format, &channels) != 0;
  }
  // The result is -1 when no device is open, the same value Mix_PlayChannel gives on failure.
  int PlayChannel(int channel, Mix_Chunk* chunk, int loops) override {
    return Open() ? Mix_PlayChannel(channel, chunk, loops) : -1;
  }
  void HaltChannel(int channel) override {
    if (Open()) {
      Mix_HaltChannel(channel);
    }
  }
  bool Playing(int channel) override { return Open() && Mix_Playing(channel) != 0; }
  void Volume(int channel, int volume) override {
    if (Open()) {
      const DeviceLock lock;
      Mix_Volume(channel, volume);
    }
  }
  // This needs no open device because it writes only the chunk record. The volume is clamped to
  // 0..MIX_MAX_VOLUME, so 200 becomes 128 and -5 becomes 0.
  void VolumeChunk(Mix_Chunk* chunk, int volume) override {
    const DeviceLock lock;
    chunk->volume = Uint8(std::clamp(volume, 0, MIX_MAX_VOLUME));
  }
  void SetPanning(int channel, uint8_t left, uint8_t right) override {
    if (Open()) {
      Mix_SetPanning(channel, left, right);
    }
  }
  void SetPosition(int channel, int16_t angle, uint8_t distance) override {
    if (Open()) {
      Mix_SetPosition(channel, angle, distance);
    }
  }
  bool RegisterEffect(int channel, Mix_EffectFunc_t effect, Mix_EffectDone_t done,
                      void* arg) override {
    return Open() && Mix_RegisterEffect(channel, effect, done, arg) != 0;
  }
  void ChannelFinished(void (*callback)(int)) override { Mix_ChannelFinished(callback); }

 private:
  // Mix_QuerySpec returns 0 while no audio device is open, so every channel call is skipped then.
  static bool Open() {
    int rate = 0, channels = 0;
    uint16_t format = 0;
    return Mix_QuerySpec(&rate, &format, &channels) != 0;
  }
};

SdlMixerLayer DefaultLayer;
// SetMixerLayer swaps this pointer; it is never null.
MixerLayer* ActiveLayer = &DefaultLayer;

// Per channel: the chunk record the mixer plays, the SAMPLE last started, the rate effect,
// and the stereo gains a sample start applies after the rate effect.
Mix_Chunk ChunkRecords[kMixerChannels];
// These are atomic because the finish callbacks on the mixer thread read or exchange them.
std::atomic<SAMPLE*> ChannelSamples[kMixerChannels];
// Once an effect is registered, the mixer owns its state; RateEffectDone frees it and empties the
// slot.
std::atomic<mixer_detail::RateEffectState*> EffectSlots[kMixerChannels];
struct PendingPan {
  bool set = false;
  uint8_t left = 255;
  uint8_t right = 255;
};
PendingPan PendingPans[kMixerChannels];
// Both stay 10 until SizeChannelEffectTable sets them.
std::atomic<int> EffectSlotCount{10};
std::atomic<int> CdChannel{10};
std::atomic<uint64_t> HqBuilds{0};
bool FirstStartLogged = false;

bool ValidChannel(int channel) { return channel >= 0 && channel < kMixerChannels; }

// Resamples the channel's source into the output block, two interleaved sides per frame. c is
// milliseconds per frame, so output frame f reads source position d = f*speed + elapsedMs/c. It
// interpolates linearly between source frames e and e+1. With speed 0.5 and elapsedMs 0, frame 3
// gives d = 1.5: e = 1, t = 0.5, the midpoint of source frames 1 and 2.
template <typename T>
void RunTyped(mixer_detail::RateEffectState& state, void* stream, int bytes) {
  T* out = static_cast<T*>(stream);
  const T* source = reinterpret_cast<const T*>(state.source);
  const int frames = bytes / int(sizeof(T) * 2);
  if (state.elapsedMs >= float(state.durationMs)) {
    std::memset(stream, 0, size_t(bytes));
    return;
  }
  const float c = 1000.0f / float(state.rate);
  const int64_t count = state.sampleCount;
  for (int f = 0; f < frames; ++f) {
    const float d = (float(f) * c * state.speed + state.elapsedMs) / c;
    const int64_t e = int64_t(std::floor(d));
    const float t = d - float(e);
    for (int i = 0; i < 2; ++i) {
      float value = 0.0f;
      // The value stays 0 when frame e's second sample lies past the source; the index of frame
      // e+1 wraps by modulo.
      if (2 * (e + 1) - 1 < count && count > 0) {
        const float a = float(source[(i + 2 * e) % count]);
        const float b = float(source[(i + 2 * (e + 1)) % count]);
        value = a + (b - a) * t;
      }
      out[2 * f + i] = T(value);
    }
  }
  // Advancing elapsedMs lets the next block continue where this one stopped; once it reaches
  // durationMs, blocks are silenced.
  state.elapsedMs += c * state.speed * float(frames);
}

template <typename T>
void RateEffect(int, void* stream, int bytes, void* arg) {
  RunTyped<T>(*static_cast<mixer_detail::RateEffectState*>(arg), stream, bytes);
}

// The slot is cleared only if it still holds this state, so an effect registered in the meantime
// keeps its slot.
void RateEffectDone(int, void* arg) {
  auto* state = static_cast<mixer_detail::RateEffectState*>(arg);
  if (ValidChannel(state->channel)) {
    mixer_detail::RateEffectState* expected = state;
    EffectSlots[state->channel].compare_exchange_strong(expected, nullptr);
  }
  delete state;
}

// Bit 0 of the type means 16-bit little-endian and bit 1 means stereo; mono reads side 0 for both
// sides. Unsigned 8-bit is widened: 0x80 gives 0, 0xFF gives 0x7F00, 0x00 gives -0x8000.
int16_t ValueAt(const uint8_t* frame, int32_t type, int side) {
  const bool stereo = (type & 2) != 0;
  const int index = stereo ? side : 0;
  if ((type & 1) != 0) {
    return int16_t(frame[2 * index] | frame[2 * index + 1] << 8);
  }
  return int16_t((int(frame[index]) << 8) - 0x8000);
}

// A 16-bit device takes little-endian pairs. An 8-bit device takes the high byte plus 128, so
// -0x8000 becomes 0 and 0 becomes 128.
void PutFrame(std::vector<uint8_t>& out, bool device16, int16_t left, int16_t right) {
  if (device16) {
    for (int16_t v : {left, right}) {
      out.push_back(uint8_t(uint16_t(v) & 0xFF));
      out.push_back(uint8_t(uint16_t(v) >> 8));
    }
  } else {
    out.push_back(uint8_t((left >> 8) + 128));
    out.push_back(uint8_t((right >> 8) + 128));
  }
}

}  // namespace

// A null layer restores the default. The previous layer is returned, or null when it was the
// default.
MixerLayer* SetMixerLayer(MixerLayer* layer) {
  MixerLayer* previous = ActiveLayer;
  ActiveLayer = layer != nullptr ? layer : &DefaultLayer;
  return previous == &DefaultLayer ? nullptr : previous;
}

MixerLayer& Mixer() { return *ActiveLayer; }

Mix_Chunk* ChannelChunk(int channel) {
  return ValidChannel(channel) ? &ChunkRecords[channel] : nullptr;
}

SAMPLE* ChannelSample(int channel) {
  return ValidChannel(channel) ? ChannelSamples[channel].load() : nullptr;
}

uint64_t HqBuildCount() { return HqBuilds.load(); }

// Effects may use channels 0..n-1, and the CD channel is n. For example, 8 gives effects on 0 to 7
// and the CD on 8.
void SizeChannelEffectTable(int channels) {
  const int n = std::clamp(channels, 0, kMaxSampleChannels);
  EffectSlotCount = n;
  CdChannel = n;
}

void SetChannelPanning(int channel, uint8_t left, uint8_t right) {
  if (!ValidChannel(channel)) {
    return;
  }
  // The pan is kept as pending so the next start can reapply it after any rate effect.
  PendingPans[channel] = {true, left, right};
  Mixer().SetPanning(channel, left, right);
}

// The form InitPlatform installs, until the first sample start replaces it: besides the
// status it detaches the SAMPLE (the main thread clears its game fields).
void OnMixerChannelFinished(int channel) {
  if (!ValidChannel(channel)) {
    return;
  }
  // The exchange hands the SAMPLE to exactly one path and leaves detachPending for the main thread
  // to act on.
  if (SAMPLE* sample = ChannelSamples[channel].exchange(nullptr)) {
    sample->status = kAilDone;
    sample->detachPending = true;
  }
  if (channel == CdChannel.load()) {
    CdTrackEnded = true;
  }
}

void OnSampleChannelFinished(int channel) {
  if (!ValidChannel(channel)) {
    return;
  }
  // Unlike the InitPlatform form, this one leaves the SAMPLE attached and only marks it done.
  if (SAMPLE* sample = ChannelSamples[channel].load()) {
    sample->status = kAilDone;
  }
  // mend: the track's chunk was freed here, inside the mixer's lock; the main thread frees
  // it when it sees the flag.
  if (channel == CdChannel.load()) {
    CdTrackEnded = true;
  }
}

// Trailing bytes shorter than a frame are dropped. previous starts at frame 0, so the first mean
// equals the first value. Means truncate toward zero, so 100 and -301 give -100. For each input
// frame the output gets 4 or 2 frames on a 16-bit device, or 2 or 1 on an 8-bit one.
void mixer_detail::ConvertSampleData(const uint8_t* data, uint32_t length, int32_t type,
                                     bool device16, bool fixSpeed, std::vector<uint8_t>& out) {
  out.clear();
  const uint32_t frameBytes = ((type & 1) != 0 ? 2u : 1u) * ((type & 2) != 0 ? 2u : 1u);
  const uint32_t frames = length / frameBytes;
  const size_t perFrame = (device16 ? 2u : 1u) * (fixSpeed ? 2u : 1u);
  out.reserve(size_t(frames) * perFrame * (device16 ? 4u : 2u));
  int16_t previous[2] = {0, 0};
  if (frames > 0) {
    previous[0] = ValueAt(data, type, 0);
    previous[1] = ValueAt(data, type, 1);
  }
  for (uint32_t i = 0; i < frames; ++i) {
    const uint8_t* frame = data + size_t(i) * frameBytes;
    int16_t current[2];
    int16_t mean[2];
    for (int side = 0; side < 2; ++side) {
      current[side] = ValueAt(frame, type, side);
      mean[side] = int16_t((int32_t(current[side]) + previous[side]) / 2);
    }
    if (device16) {
      // The 8-bit samples at four (or two) frames each: the previous value, then the mean.
      const int repeat = fixSpeed ? 2 : 1;
      for (int r = 0; r < repeat; ++r) {
        PutFrame(out, true, previous[0], previous[1]);
      }
      for (int r = 0; r < repeat; ++r) {
        PutFrame(out, true, mean[0], mean[1]);
      }
    } else if (fixSpeed) {
      PutFrame(out, false, mean[0], mean[1]);
      PutFrame(out, false, current[0], current[1]);
    } else {
      PutFrame(out, false, current[0], current[1]);
    }
    previous[0] = current[0];
    previous[1] = current[1];
  }
}

// The buffer is rebuilt only when the source pointer, length, type, quality flags or leading bytes
// differ from those recorded at the last build.
void BuildHqBuffer(SAMPLE* sample) {
  if (sample == nullptr || sample->data == nullptr) {
    return;
  }
  const bool device16 = ConfigGlobals.hqSound;
  const bool fixSpeed = ConfigGlobals.fixSpeedSound;
  // Only the first k bytes, at most the signature's size, are compared.
  const size_t k = std::min<size_t>(sample->length, sample->hqSignature.size());
  // mend: reuse also needs the same image and length (a longer sample with the same first
  // bytes was played from the shorter one's buffer, past its end).
  if (sample->hqSource == sample->data && sample->hqSourceLength == sample->length &&
      sample->hqSignatureLength == k && sample->hqSourceType == sample->type &&
      sample->hqFixSpeed == fixSpeed && sample->hqDevice16 == device16 &&
      std::memcmp(sample->hqSignature.data(), sample->data, k) == 0) {
    return;
  }
  std::memcpy(sample->hqSignature.data(), sample->data, k);
  sample->hqSignatureLength = k;
  sample->hqSource = sample->data;
  sample->hqSourceLength = sample->length;
  sample->hqSourceType = sample->type;
  sample->hqFixSpeed = fixSpeed;
  sample->hqDevice16 = device16;
  mixer_detail::ConvertSampleData(sample->data, sample->length, sample->type, device16, fixSpeed,
                                  sample->hqBuffer);
  // HqBuildCount reports this count of rebuilds.
  HqBuilds.fetch_add(1);
}

namespace {
// The rate effect's function for a device format; null for a format it does not serve.
Mix_EffectFunc_t RateEffectFor(uint16_t format) {
  // Other formats, including AUDIO_U8, get no effect.
  switch (format) {
    case AUDIO_U16LSB:
      return RateEffect<uint16_t>;
    case AUDIO_S16LSB:
      return RateEffect<int16_t>;
    case AUDIO_S32LSB:
      return RateEffect<int32_t>;
    case AUDIO_F32LSB:
      return RateEffect<float>;
    default:
      return nullptr;
  }
}
}  // namespace

void mixer_detail::RunRateEffect(RateEffectState& state, void* stream, int bytes) {
  if (const Mix_EffectFunc_t function = RateEffectFor(state.format)) {
    function(state.channel, stream, bytes, &state);
  }
}

// Channels at or past EffectSlotCount, such as the CD channel, get no effect, and neither does a
// channel whose slot is already filled. b is bytes per sample, so alen 88200 in S16 at 44100 gives
// 44100 samples and 500 ms. The state is published before registration and withdrawn if
// registration fails.
void RegisterRateEffect(int channel, Mix_Chunk* chunk, float speed, int rate, uint16_t format) {
  Log().debug("Attempting to register effect on channel {}", channel);
  if (channel < 0 || channel >= EffectSlotCount.load() || EffectSlots[channel].load() != nullptr) {
    return;
  }
  const Mix_EffectFunc_t function = RateEffectFor(format);
  if (function == nullptr) {
    return;
  }
  const int b = SDL_AUDIO_BITSIZE(format) / 8;
  auto* state = new mixer_detail::RateEffectState;
  state->source = chunk->abuf;
  state->speed = speed;
  state->elapsedMs = 0.0f;
  state->sampleCount = int32_t(chunk->alen / uint32_t(b));
  state->durationMs = int32_t(chunk->alen / uint32_t(b) / 2 * 1000 / uint32_t(rate));
  state->rate = rate;
  state->channels = 2;
  state->format = format;
  state->channel = channel;
  EffectSlots[channel] = state;
  if (!Mixer().RegisterEffect(channel, function, RateEffectDone, state)) {
    EffectSlots[channel] = nullptr;
    delete state;
  }
}

// Does nothing under the harness, for an invalid channel, when no device is open, or when no
// buffer was built from the sample's current data.
void SOUND_start_sample(SAMPLE* sample) {
  if (UnderHarness || sample == nullptr || !ValidChannel(sample->channel)) {
    return;
  }
  int deviceRate = 0;
  uint16_t deviceFormat = 0;
  // Only a buffer made from the SAMPLE's own data plays (a VOC image prepares none).
  if (!Mixer().QuerySpec(&deviceRate, &deviceFormat) || sample->data == nullptr ||
      sample->hqSource != sample->data || sample->hqBuffer.empty()) {
    return;
  }
  const int channel = sample->channel;
  Mix_Chunk& chunk = ChunkRecords[channel];
  // With allocated at 0, Mix_FreeChunk leaves abuf alone; the memory belongs to the SAMPLE's
  // hqBuffer.
  chunk.allocated = 0;
  chunk.abuf = sample->hqBuffer.data();
  chunk.alen = Uint32(sample->hqBuffer.size());
  if (!FirstStartLogged) {
    FirstStartLogged = true;
    if (ConfigGlobals.hqSound) {
      Log().trace("SOUND_start_sample-hq:{}", fmt::ptr(chunk.abuf));
    } else {
      Log().trace("SOUND_start_sample:{}", fmt::ptr(chunk.abuf));
    }
  }
  Mixer().VolumeChunk(&chunk, sample->volume);
  // The SAMPLE is published before play so that the finish callback finds it.
  ChannelSamples[channel] = sample;
  // mend: the pitch is the rate over the quality's own output rate (22,050 made every
  // sample of an 11,025 Hz bank half as high and cut it at half).
  const float speed = float(sample->playbackRate) / float(SoundOutputRate);
  if (speed != 1.0f) {
    // mend: effects run in registration order and the rate effect overwrites the buffer,
    // so a pan registered before it was lost; the pan goes after it.
    Mixer().SetPanning(channel, 255, 255);
    RegisterRateEffect(channel, &chunk, speed, ConfigGlobals.hqSound ? 44100 : 22050,
                       ConfigGlobals.hqSound ? AUDIO_S16LSB : AUDIO_U8);
  }
  if (PendingPans[channel].set) {
    Mixer().SetPanning(channel, PendingPans[channel].left, PendingPans[channel].right);
    PendingPans[channel].set = false;
  }
  Mixer().PlayChannel(channel, &chunk, sample->loopCount);
  // From here on, finishes go to the form that keeps the SAMPLE attached.
  Mixer().ChannelFinished(OnSampleChannelFinished);
}

// Under the harness the mixer is not called, but the tables are still cleared.
void HaltSampleChannel(SAMPLE* sample) {
  if (sample == nullptr || !ValidChannel(sample->channel)) {
    return;
  }
  const int channel = sample->channel;
  if (!UnderHarness) {
    Mixer().HaltChannel(channel);
  }
  ChannelSamples[channel] = nullptr;
  ChunkRecords[channel].abuf = nullptr;
  ChunkRecords[channel].alen = 0;
}

// EffectSlots is left alone because its states are freed by RateEffectDone.
void mixer_detail::ResetChannelTables() {
  for (int channel = 0; channel < kMixerChannels; ++channel) {
    ChannelSamples[channel] = nullptr;
    ChunkRecords[channel] = Mix_Chunk{};
    PendingPans[channel] = PendingPan{};
  }
  FirstStartLogged = false;
}
