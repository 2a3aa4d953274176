#pragma once
// The game's own sound code over the AIL emulation: the per-frame request table that world
// objects fill, the master volume and the volume ramps of looping sounds.
#include <cstdint>

#include "engine/platform/ail_emulation.h"

// One sound's request of this frame (24 bytes, indexed by sound number).
struct SoundRequest {
  uint16_t kind = 0;   // 0 none, 1-3 play modes, 4 plain play
  uint16_t pan = 0;    // 0 one side, 0x7FFF centre, 0xFFFF the other side
  int16_t volume = 0;  // 0..0x7FFF
  uint16_t key = 0;    // owner key, 0 none
  uint16_t done = 0;   // 2 after playing
  int16_t pitch = 0;   // pitch variation in percent points
  int32_t dx = 0;      // source minus listener
  int32_t dy = 0;
  int32_t dz = 0;
};
static_assert(sizeof(SoundRequest) == 24);

inline constexpr int kSoundRequests = 70;
extern SoundRequest SoundRequests[kSoundRequests];

// The stored master volume (static default 127) and the mixer master (-1 until first set).
extern int16_t DigitalVolume;
extern int32_t MasterSampleVolume;

// The volume of one SAMPLE's channel: chunk volume v, mixer volume v x master / 127.
void SetSampleVolume(SAMPLE* sample, int32_t volume);
// Sets the mixer position of the SAMPLE with `key` and `sound` whose channel plays.
void SetSoundPosition(uint16_t key, int16_t sound, int32_t dx, int32_t dy, int32_t dz);
// The ramp timer's tick (SDL's timer thread in the game; tests call it directly).
uint32_t RampTick(uint32_t intervalMs);
// The ramp timer's handle, -1 when none runs.
int32_t RampTimerHandle();
// Forgets the ramp timer (AIL_shutdown released every timer).
void ForgetRampTimer();
// Clears the request table and the volumes back to their process-start values.
void ResetGameSoundForTests();
