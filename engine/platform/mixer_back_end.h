#pragma once
// Where the emulated SAMPLEs meet SDL2_mixer: channel i plays SAMPLE i from a chunk record
// owned here, channel N plays CD-audio tracks and N + 1 the danger layer of the music. With
// hqSound the device is 44,100 Hz signed 16-bit stereo, else 22,050 Hz unsigned 8-bit
// stereo; every sample is converted once into a buffer of exactly that format.
#include <SDL_mixer.h>

#include <cstdint>
#include <vector>

#include "engine/platform/ail_emulation.h"

// The mixer calls the sound layer makes, behind one object so that tests can record them
// (and see that none is made under the harness). The default forwards to SDL2_mixer.
class MixerLayer {
 public:
  virtual ~MixerLayer() = default;
  // The opened device's rate and format; false when no device is open.
  virtual bool QuerySpec(int* rate, uint16_t* format) = 0;
  virtual int PlayChannel(int channel, Mix_Chunk* chunk, int loops) = 0;
  virtual void HaltChannel(int channel) = 0;
  virtual bool Playing(int channel) = 0;
  virtual void Volume(int channel, int volume) = 0;
  // Sets a chunk record's volume (the mixer reads it while it plays).
  virtual void VolumeChunk(Mix_Chunk* chunk, int volume) = 0;
  virtual void SetPanning(int channel, uint8_t left, uint8_t right) = 0;
  virtual void SetPosition(int channel, int16_t angle, uint8_t distance) = 0;
  virtual bool RegisterEffect(int channel, Mix_EffectFunc_t effect, Mix_EffectDone_t done,
                              void* arg) = 0;
  virtual void ChannelFinished(void (*callback)(int channel)) = 0;
};

// The layer in use (SDL2_mixer unless a test installed another); installing null puts
// SDL2_mixer back. Returns the previous one.
MixerLayer* SetMixerLayer(MixerLayer* layer);
MixerLayer& Mixer();

// Starts the SAMPLE's chunk on its channel (after AIL_start_sample halted the channel).
// Nothing under the harness or without a device.
void SOUND_start_sample(SAMPLE* sample);
// Halts the SAMPLE's channel and forgets its chunk and SAMPLE entries.
void HaltSampleChannel(SAMPLE* sample);
// Converts the SAMPLE's data into its device-format buffer (kept while the same image is
// played again).
void BuildHqBuffer(SAMPLE* sample);
// Registers the rate effect on `channel` (16- and 32-bit formats only).
void RegisterRateEffect(int channel, Mix_Chunk* chunk, float speed, int rate, uint16_t format);
// The channel-finished callback a sample start installs: marks the SAMPLE done, flags the
// CD track's end.
void OnSampleChannelFinished(int channel);
// Sets and remembers a channel's stereo gains (re-applied after the rate effect on start).
void SetChannelPanning(int channel, uint8_t left, uint8_t right);

// The chunk record of a channel (for tests and the CD track's owner).
Mix_Chunk* ChannelChunk(int channel);
// The SAMPLE last started on a channel, null when none.
SAMPLE* ChannelSample(int channel);
// How many HQ buffers were built since the process started (for tests and the benchmark).
uint64_t HqBuildCount();

namespace mixer_detail {
// The rate effect's state and its per-buffer function, exposed for tests and the benchmark.
struct RateEffectState {
  const uint8_t* source = nullptr;
  float speed = 1.0f;
  float elapsedMs = 0.0f;
  int32_t durationMs = 0;
  int32_t sampleCount = 0;
  int32_t rate = 0;
  int32_t channels = 2;
  uint16_t format = 0;
  int channel = -1;
};
void RunRateEffect(RateEffectState& state, void* stream, int bytes);
// Builds the device-format buffer for `length` bytes of `type` data (the HQ buffer's rule).
void ConvertSampleData(const uint8_t* data, uint32_t length, int32_t type, bool device16,
                       bool fixSpeed, std::vector<uint8_t>& out);
// Forgets every channel's records (the sound layer's reset).
void ResetChannelTables();
}  // namespace mixer_detail
