#include "engine/platform/game_sound.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numbers>
#include <utility>

#include "engine/platform/audio_sync.h"
#include "engine/platform/game_ticks.h"
#include "engine/platform/mixer_back_end.h"
#include "engine/platform/platform.h"
#include "engine/platform/sound_bank.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_options.h"
#include "engine/shell/core/game_state.h"
#include "engine/shell/core/harness_flags.h"
#include "engine/shell/core/logging.h"

SoundRequest SoundRequests[kSoundRequests];
int16_t DigitalVolume = 127;
int32_t MasterSampleVolume = -1;

namespace {

std::atomic<int32_t> RampTimer{kNoAilTimer};
bool FirstSamplePlayed = false;

bool SoundActive() { return FrontEndData.digitalSound != 0 && FrontEndData.soundOn != 0; }

bool ChannelPlaying(const SAMPLE* sample) {
  return !UnderHarness && sample->channel >= 0 && Mixer().Playing(sample->channel);
}

void ClearRampFields(SAMPLE* sample) {
  sample->rampTarget = 0;
  sample->rampDirection = 0;
  sample->rampOn = 0;
}

void ClearGameFields(SAMPLE* sample) {
  sample->stopKey = 0;
  sample->soundNumber = 0;
  sample->ownerKey = 0;
  ClearRampFields(sample);
}

// The game fields of SAMPLEs the first form of the channel-finished callback detached
// (that callback runs on the mixer's thread and leaves these fields to the main thread).
void SettleDetachedSamples() {
  for (SAMPLE* sample : GameSamples) {
    if (sample->detachPending.exchange(false)) {
      ClearGameFields(sample);
    }
  }
}

SAMPLE* FirstIdleSample() {
  for (SAMPLE* sample : GameSamples) {
    if (!ChannelPlaying(sample)) {
      return sample;
    }
  }
  return nullptr;
}

SAMPLE* SampleOf(uint16_t key, int16_t sound) {
  for (SAMPLE* sample : GameSamples) {
    if (sample->ownerKey == key && sample->soundNumber == sound) {
      return sample;
    }
  }
  return nullptr;
}

SAMPLE* PlayingSampleOf(uint16_t key, int16_t sound) {
  for (SAMPLE* sample : GameSamples) {
    if (sample->ownerKey == key && sample->soundNumber == sound && ChannelPlaying(sample)) {
      return sample;
    }
  }
  return nullptr;
}

void TraceFirstImage(const SoundBankEntry& entry) {
  Log().trace("PlaySample_8F100:buff:");
  const size_t shown = std::min<size_t>(100, entry.extent);
  for (size_t i = 0; i < shown; ++i) {
    Log().trace("{}", entry.image[i]);
  }
}

// Sets the SAMPLE's volume without taking the sound lock (the caller holds it).
void ApplySampleVolume(SAMPLE* sample, int32_t volume) {
  if (MasterSampleVolume == -1) {
    MasterSampleVolume = 127;
  }
  sample->volume = volume;
  if (UnderHarness || sample->channel < 0) {
    return;
  }
  if (Mix_Chunk* chunk = ChannelChunk(sample->channel)) {
    Mixer().VolumeChunk(chunk, volume);
  }
  Mixer().Volume(sample->channel, volume * MasterSampleVolume / 127);
}

void StartRampTimer(int16_t speed) {
  if (RampTimer.load() != kNoAilTimer) {
    return;
  }
  const int32_t handle = AIL_register_timer(RampTick);
  if (handle == kNoAilTimer) {
    return;
  }
  AIL_set_timer_frequency(handle, speed * 30);
  AIL_start_timer(handle);
  RampTimer = handle;
}

// The ramp tick takes the sound lock: its timer is released before the lock is taken.
void ReleaseRampTimer() {
  const int32_t handle = RampTimer.exchange(kNoAilTimer);
  if (handle != kNoAilTimer) {
    AIL_release_timer_handle(handle);
  }
}

}  // namespace

int32_t RampTimerHandle() { return RampTimer.load(); }
void ForgetRampTimer() { RampTimer = kNoAilTimer; }

void ResetGameSoundForTests() {
  ReleaseRampTimer();
  std::fill(std::begin(SoundRequests), std::end(SoundRequests), SoundRequest{});
  DigitalVolume = 127;
  MasterSampleVolume = -1;
  FirstSamplePlayed = false;
}

void SetSampleVolume(SAMPLE* sample, int32_t volume) {
  const std::lock_guard lock(SoundLock());
  ApplySampleVolume(sample, volume);
}

void PlaySample_8F100(uint16_t key, int16_t sound, int16_t volume, int16_t pan, uint16_t rate,
                      int8_t loops, uint8_t mode) {
  // mend: sound 0 read the record before the first one; it plays nothing.
  if (!SoundActive() || sound < 1 || sound > SoundBankSampleCount) {
    return;
  }
  const SoundBankEntry& entry = SoundBank.entries[sound - 1];
  if (strncasecmp(entry.name, "null.wav", sizeof entry.name) == 0 || UnderHarness) {
    return;
  }
  const std::lock_guard lock(SoundLock());
  SettleDetachedSamples();
  SAMPLE* sample = nullptr;
  bool reused = false;
  switch (mode) {
    case 1:
      sample = FirstIdleSample();
      break;
    case 2:
      if (PlayingSampleOf(key, sound) != nullptr) {
        return;
      }
      sample = FirstIdleSample();
      break;
    case 3:
      sample = SampleOf(key, sound);
      reused = sample != nullptr;
      if (!reused) {
        sample = FirstIdleSample();
      }
      break;
    default:
      return;
  }
  if (sample == nullptr) {
    return;
  }
  const bool first = !FirstSamplePlayed;
  if (!reused) {
    AIL_init_sample(sample);
    if (first && entry.image != nullptr) {
      TraceFirstImage(entry);
    }
    if (!AIL_set_sample_file(sample, entry.image, entry.extent, -1)) {
      Log().debug("sound {} not played: its bank entry holds no playable image", sound);
      return;
    }
  }
  ApplySampleVolume(sample, volume);
  if (pan != sample->pan) {
    sample->pan = pan;
    // mend: a pan outside 0..127 gave gains outside a byte; they are held to 0..255.
    const int left = std::clamp(int(float(127 - pan) / 127.0f * 255.0f), 0, 255);
    const int right = std::clamp(int(float(pan) / 127.0f * 255.0f), 0, 255);
    if (!UnderHarness && sample->channel >= 0) {
      SetChannelPanning(sample->channel, uint8_t(left), uint8_t(right));
    }
  }
  sample->playbackRate = int32_t(rate) * SoundOutputRate / 100;
  sample->loopCount = loops;
  if (first) {
    Log().trace("PlaySample_8F100:44mhz:");
    Log().trace("PlaySample_8F100:rate:{}", sample->playbackRate);
    FirstSamplePlayed = true;
  }
  AIL_start_sample(sample);
  sample->ownerKey = key;
  sample->soundNumber = sound;
  sample->stopKey = sound;
  sample->status = kAilPlaying;
  sample->volume = volume;
  sample->pan = pan;
  ClearRampFields(sample);
}

void SetDigitalVolume(int16_t volume) {
  if (FrontEndData.digitalReady == 0 || volume == DigitalVolume || volume > 127) {
    return;
  }
  const std::lock_guard lock(SoundLock());
  MasterSampleVolume = volume;
  if (!UnderHarness) {
    for (SAMPLE* sample : GameSamples) {
      if (const Mix_Chunk* chunk = ChannelChunk(sample->channel)) {
        Mixer().Volume(sample->channel, chunk->volume * volume / 127);
      }
    }
  }
  DigitalVolume = volume;
}

void RampSampleVolume(int16_t sound, int16_t target, int16_t speed, int16_t) {
  if (!SoundActive() || sound > SoundBankSampleCount) {
    return;
  }
  {
    const std::lock_guard lock(SoundLock());
    SettleDetachedSamples();
    SAMPLE* sample = PlayingSampleOf(0, sound);
    if (sample == nullptr || sample->rampTarget == target) {
      return;
    }
    sample->rampTarget = target;
    sample->rampDirection = target > sample->volume ? 1 : -1;
    sample->rampOn = 1;
  }
  StartRampTimer(speed);
}

uint32_t RampTick(uint32_t intervalMs) {
  const std::lock_guard lock(SoundLock());
  for (SAMPLE* sample : GameSamples) {
    if (sample->loopCount == 0 || sample->volume == sample->rampTarget) {
      continue;
    }
    const int32_t step = sample->rampTarget > sample->volume ? 1 : -1;
    ApplySampleVolume(sample, std::clamp(sample->volume + step, 0, 127));
  }
  return intervalMs;
}

void StopSound(int16_t sound) {
  const std::lock_guard lock(SoundLock());
  SettleDetachedSamples();
  for (SAMPLE* sample : GameSamples) {
    if (sample->ownerKey == 0 && sample->stopKey == sound && ChannelPlaying(sample)) {
      AIL_end_sample(sample);
      return;
    }
  }
}

void StopAllSamples() {
  if (!SoundActive()) {
    return;
  }
  ReleaseRampTimer();
  const std::lock_guard lock(SoundLock());
  SettleDetachedSamples();
  for (SAMPLE* sample : GameSamples) {
    AIL_end_sample(sample);
    ClearGameFields(sample);
  }
}

namespace {

// What RequestThingSound does with a sound number: nothing (kind 0), play it at once for the
// local player (1, 2, 5, 31), or file a request of `kind`; whether the player decides the key
// (14, 29, 54-57), whether a quieter repeat is refused, and whether the thing's key is
// dropped. A table of one byte per sound, read with one load in place of the switches'
// chains of compares.
struct RequestRule {
  uint8_t kind : 3;
  uint8_t playsAtOnce : 1;
  uint8_t playerKeyed : 1;
  uint8_t volumeTest : 1;
  uint8_t unkeyed : 1;
};
static_assert(sizeof(RequestRule) == 1);

constexpr std::array<RequestRule, kSoundRequests> kRequestRules = [] {
  std::array<RequestRule, kSoundRequests> rules{};
  rules.fill({1, false, false, true, false});
  for (int sound : {0, 35, 36, 45}) {
    rules[size_t(sound)].kind = 0;
  }
  for (int sound : {1, 2, 5, 31}) {
    rules[size_t(sound)] = {0, true, false, false, false};
  }
  for (int sound : {14, 29}) {
    rules[size_t(sound)].playerKeyed = true;
  }
  for (int sound : {54, 55, 56, 57}) {
    rules[size_t(sound)] = {3, false, true, true, false};
  }
  for (int sound : {7, 8, 12, 13, 16, 17, 32, 33, 34, 37, 39, 42, 43, 44, 46, 58, 59, 62}) {
    rules[size_t(sound)].kind = 3;
  }
  for (int sound : {47, 49}) {
    rules[size_t(sound)].kind = 4;
  }
  for (int sound : {65, 66, 67, 68, 69}) {
    rules[size_t(sound)] = {3, false, false, false, false};
  }
  for (int sound : {7, 32, 38, 42, 43, 44, 46, 47, 49, 50, 51, 52, 53, 58, 59, 62}) {
    rules[size_t(sound)].unkeyed = true;
  }
  return rules;
}();

// (r - dist) x 0x7FFF / r without a division per thing: the radius r = (1024 - j) x 12 has
// 513 values, and for dividends below 2^29 a multiply by floor(2^46 / r) + 1 and a shift
// gives the exact quotient (the error n / 2^46 stays below 1 / r).
int32_t DivideByRadius(int32_t dividend, int32_t halfAngle) {
  static constexpr auto kMagic = [] {
    std::array<uint64_t, 513> magic{};
    for (int j = 0; j <= 512; ++j) {
      magic[size_t(j)] = (uint64_t(1) << 46) / uint64_t((1024 - j) * 12) + 1;
    }
    return magic;
  }();
  return int32_t((uint64_t(dividend) * kMagic[size_t(halfAngle)]) >> 46);
}

struct HeardSound {
  int32_t volume = 0x7FFF;
  int32_t pan = 0x7FFF;
  uint16_t key = 0;
  int16_t pitch = 0;
  int32_t dx = 0, dy = 0, dz = 0;
};

// The thing making the sound and the local player's thing that hears it; false when the
// sound cannot be heard at all.
[[gnu::always_inline]] inline bool FindHearingThings(uint16_t thing, const Thing*& source,
                                                     const Thing*& listener) {
  // mend: an index past the table (a damaged save) read outside it.
  if (thing >= kThingCount || D41A0_0.LevelIndex_0xc >= kPlayerSlots) {
    return false;
  }
  source = &D41A0_0.struct_0x6E8E[thing];
  if ((source->struct_byte_0xc_12_15 & 0x80) != 0) {
    return false;
  }
  const uint16_t listenerIndex =
      D41A0_0.array_0x2BDE[D41A0_0.LevelIndex_0xc].playerIndex_0x00a_2BE4_11240;
  if (listenerIndex >= kThingCount) {
    return false;
  }
  listener = &D41A0_0.struct_0x6E8E[listenerIndex];
  return true;
}

// The horizontal offset from the listener to the source, as the 1995 code took it: 16 bits.
struct Offset16 {
  int16_t dx, dy;
  uint32_t Square() const { return uint32_t(int32_t(dx) * dx) + uint32_t(int32_t(dy) * dy); }
};
inline Offset16 OffsetBetween(const Thing& source, const Thing& listener) {
  return {int16_t(source.array_0x4C_76.x - listener.array_0x4C_76.x),
          int16_t(source.array_0x4C_76.y - listener.array_0x4C_76.y)};
}

// Whether a thing might be heard at `quietest` or more, from its distance alone and without a
// root: the volume at distance dist within the radius r is (r - dist) x 0x7FFF / r, so it
// reaches `quietest` only within r - quietest x r / 0x7FFF. No radius is larger than 12,288
// (straight ahead), where that reach is below 12,288 - (3 x quietest >> 3), since
// 12,288 / 0x7FFF is more than 3 / 8. When many things ask for one sound in a frame, most are
// refused here, behind the loudest; the exact test follows for the rest.
inline bool WithinTheFarthestReach(uint32_t square, int32_t quietest) {
  const int32_t reach = 12288 - ((3 * quietest) >> 3);
  return square < uint32_t((reach + 1) * (reach + 1));
}

// How the listener hears `sound` from the source; false when below `quietest` (at least
// 512). Always inline: `heard` then stays in registers (read back from memory it was a wide
// load over narrow stores, which the processor cannot forward).
[[gnu::always_inline]] inline bool Hear(const Thing& source, const Thing& listener, int16_t sound,
                                        int32_t quietest, HeardSound& heard) {
  const Offset16 offset = OffsetBetween(source, listener);
  const int32_t dist = int32_t(IntegerSqrt(offset.Square()));
  // The turn from the facing to the thing, -1024..1023: its size h (0..1024) is the angle
  // between them the short way round, its sign the side.
  const int32_t turn =
      ((VectorAngle(offset.dx, offset.dy) - listener.word_0x1C_28 + 1024) & kAngleMask) - 1024;
  const int32_t h = std::abs(turn);
  const int32_t r = (1024 - (h >> 1)) * 12;
  // At or past the radius the volume is 0 or below: 0 then, refused with the quiet ones.
  // Every sum of squares above 0x9000000 (12,288 squared) lies past the largest radius. The
  // quotient is at most 0x7FFF, at the listener.
  const int32_t volume = DivideByRadius(std::max(r - dist, 0) * 0x7FFF, h >> 1);
  if (volume < quietest) {
    return false;
  }
  const Axis3D& p = source.array_0x4C_76;
  const Axis3D& l = listener.array_0x4C_76;
  heard.volume = volume;
  heard.dx = int32_t(p.x) - int32_t(l.x);
  heard.dy = int32_t(p.y) - int32_t(l.y);
  heard.dz = int32_t(p.z) - int32_t(l.z);
  heard.key = source.word_0x1A_26;
  // The pan leans by the turn folded to at most a quarter, toward the side of the turn;
  // within 320 it is the centre.
  const int32_t lean = (512 - std::abs(512 - h)) * 64;
  heard.pan = dist <= 320 ? 0x7FFF : std::max(0x7FFF + (turn < 0 ? -lean : lean), 0);
  // kept: the pitch draws on the next seed without storing it (the game state is unchanged).
  const uint32_t k = D41A0_0.dword_0x8 * 9377u + 9439u;
  if (sound == 42 || sound == 43 || sound == 44) {
    heard.pitch = int16_t(int32_t(k % 30) - 15);
  } else if (sound == 46) {
    heard.pitch = int16_t(source.byte_0x45_69 == 14 ? int32_t(k % 20) + 10 : int32_t(k % 20) - 10);
  }
  return true;
}

// Sounds 1, 2, 5 and 31 play at once for the local player when the thing is heard.
[[gnu::noinline]] void PlayAtOnce(uint16_t thing, int16_t player, int16_t sound) {
  if (player != int16_t(D41A0_0.LevelIndex_0xc)) {
    return;
  }
  if (thing != 0) {
    const Thing* source = nullptr;
    const Thing* listener = nullptr;
    HeardSound heard;
    if (!FindHearingThings(thing, source, listener) ||
        !Hear(*source, *listener, sound, 512, heard)) {
      return;
    }
  }
  PlaySample_8F100(0, sound, 0, 64, 100, -1, 2);
  RampSampleVolume(sound, sound == 5 ? 120 : sound == 31 ? 85 : 70, 2, 0);
}

void FileRequest(int16_t sound, uint8_t kind, bool keyDropped, const HeardSound& heard) {
  SoundRequest& request = SoundRequests[sound];
  request.kind = kind;
  request.key = keyDropped ? 0 : heard.key;
  request.dx = heard.dx;
  request.dy = heard.dy;
  request.dz = heard.dz;
  request.volume = int16_t(heard.volume);
  request.pan = uint16_t(heard.pan);
  request.pitch = heard.pitch;
}

// The exact hearing of a thing that passed the distance test, and its request. Out of line:
// the test before it then needs fewer registers.
[[gnu::noinline]] void FileIfHeard(const Thing& source, const Thing& listener, int16_t sound,
                                   int32_t quietest, bool keyDropped) {
  HeardSound heard;
  if (Hear(source, listener, sound, quietest, heard)) {
    FileRequest(sound, kRequestRules[size_t(sound)].kind, keyDropped, heard);
  }
}

}  // namespace

namespace {
ThingSoundObserver& SoundObserver() {
  static ThingSoundObserver observer;
  return observer;
}
}  // namespace

ThingSoundObserver SetThingSoundObserver(ThingSoundObserver observer) {
  return std::exchange(SoundObserver(), std::move(observer));
}

void RequestThingSound(uint16_t thing, int16_t player, int16_t sound) {
  if (SoundObserver()) {
    SoundObserver()(thing, player, sound);
  }
  if (!SoundActive() || uint16_t(sound) >= kSoundRequests) {
    return;
  }
  const RequestRule& rule = kRequestRules[size_t(sound)];
  if (rule.playsAtOnce) {
    return PlayAtOnce(thing, player, sound);
  }
  if (rule.kind == 0) {
    return;
  }
  bool keyDropped = rule.unkeyed;
  if (rule.playerKeyed) {
    if (player == int16_t(D41A0_0.LevelIndex_0xc)) {
      keyDropped = true;
    } else if (player != -1) {
      return;
    }
  }
  if (thing == 0) {
    // Heard at 0x7FFF in the centre, which no pending request beats by 8.
    return FileRequest(sound, rule.kind, keyDropped, HeardSound{});
  }
  // A pending request more than 8 louder stays.
  const int32_t quietest = rule.volumeTest ? std::max(512, SoundRequests[sound].volume - 8) : 512;
  const Thing* source = nullptr;
  const Thing* listener = nullptr;
  if (!FindHearingThings(thing, source, listener) ||
      !WithinTheFarthestReach(OffsetBetween(*source, *listener).Square(), quietest)) {
    return;
  }
  FileIfHeard(*source, *listener, sound, quietest, keyDropped);
}

void UpdateSounds() {
  if (!SoundActive() || ((GameModeFlags[2] & 0x01) != 0 && InGameSoundState == 0)) {
    return;
  }
  for (int16_t i = 0; i < kSoundRequests; ++i) {
    SoundRequest& request = SoundRequests[i];
    switch (request.kind) {
      case 1:
      case 2:
      case 3: {
        static constexpr uint8_t kModes[] = {0, 3, 1, 2};
        PlaySample_8F100(request.key, i, int16_t(request.volume >> 8),
                         int16_t(request.pan * 127 / 65535), uint16_t(100 + request.pitch), 0,
                         kModes[request.kind]);
        SetSoundPosition(request.key, i, request.dx, request.dy, request.dz);
        request.done = 2;
        break;
      }
      case 4:
        if (request.volume == 0x200) {
          StopSound(i);
        } else {
          PlaySample_8F100(0, i, int16_t(request.volume >> 8), 64, 100, 0, 2);
        }
        break;
      default:
        break;
    }
    request.kind = 0;
    request.volume = 0;
  }
}

void SetSoundPosition(uint16_t key, int16_t sound, int32_t dx, int32_t dy, int32_t) {
  if (!SoundActive() || UnderHarness || D41A0_0.LevelIndex_0xc >= kPlayerSlots) {
    return;
  }
  const PlayerRecord& record = D41A0_0.array_0x2BDE[D41A0_0.LevelIndex_0xc];
  // mend: a view index above the last view record (a damaged save) reads the last one.
  const int view = std::min<int>(record.ActPlayerIndex_0x00e_2BDE_11244 + 1, 32);
  const float h = float(record.struct_0x1d1_2BDE_11695[view].rotation__2BDE_11701.yaw);
  const float pi = std::numbers::pi_v<float>;
  const float a = -(h / 2047.0f * 360.0f) * pi / 180.0f;
  const float c = std::cos(a);
  const float s = std::sin(a);
  const float fx = float(dx);
  const float fy = float(dy);
  const float theta = std::atan2(fx * c - fy * s, -(fy * c + fx * s));
  const int g = int(theta * -180.0f / pi);
  const int angle = (360 - g) % 360;
  const float x16 = float(int16_t(dx));
  const float y16 = float(int16_t(dy));
  const int distance = int(std::min(1.0f, (x16 * x16 + y16 * y16) / 150994944.0f) * 255.0f);
  const std::lock_guard lock(SoundLock());
  if (SAMPLE* sample = PlayingSampleOf(key, sound)) {
    Mixer().SetPosition(sample->channel, int16_t(angle), uint8_t(distance));
  }
}

void SwitchSoundOn(uint8_t what) {
  if (what == 1 && FrontEndData.digitalSound != 0) {
    InGameSoundState = 1;
    FrontEndData.soundOn = 1;
  } else if (what == 2 && FrontEndData.musicDevice != 0) {
    InGameSoundState = 2;
    FrontEndData.musicOn = 1;
    StartMusic(uint32_t(D41A0_0.maptypeMusic_0x235), 127);
  }
  if (InGameSoundState != 0 && D41A0_0.LevelIndex_0xc < kPlayerSlots) {
    const uint8_t menu = D41A0_0.array_0x2BDE[D41A0_0.LevelIndex_0xc].MenuState_0x3DF_2BE4_12221;
    UiServices.postPlayerCommand(20, menu >= 6 && menu <= 8 ? 12 : 10);
  }
}
