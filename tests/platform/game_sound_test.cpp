// The game's sound layer on a recording mixer: which SAMPLE plays, with what volume, pan,
// rate and buffer; volumes and ramps; thing sounds and their per-frame play; the harness.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <mutex>
#include <random>

#include "engine/platform/audio_sync.h"
#include "engine/platform/game_ticks.h"
#include "engine/shell/core/angles.h"
#include "engine/shell/core/floor_services.h"
#include "engine/shell/core/game_state.h"
#include "tests/platform/sound_fixture.h"
#include "tests/support/thing_world.h"

namespace {

// A started sound layer at quality 822 on a recording mixer, with bank 0 of `bank`.
class GameSoundTest : public testing::Test {
 protected:
  void Start(SoundDatBank bank = ShortBank(6, 100), bool hq = false, bool fixSpeed = false) {
    ConfigGlobals.hqSound = hq;
    ConfigGlobals.fixSpeedSound = fixSpeed;
    mixer_.rate = hq ? 44100 : 22050;
    mixer_.format = hq ? AUDIO_S16LSB : AUDIO_U8;
    SoundDatWriter writer;
    writer.Bank(3, std::move(bank));
    tree_.StartDigital(writer);
    ASSERT_EQ(GameSamples.size(), 10u);
  }
  // The SAMPLE on `channel`.
  SAMPLE& Sample(int channel) { return *GameSamples.at(size_t(channel)); }
  int PlayingCount() {
    int n = 0;
    for (int c = 0; c < 10; ++c) {
      n += mixer_.playing[c] ? 1 : 0;
    }
    return n;
  }

  SoundTree tree_;
  RecordingMixerLayer mixer_;
  ScopedMixerLayer scoped_{&mixer_};
};

TEST_F(GameSoundTest, ModesChooseTheSample) {
  Start();
  PlaySample_8F100(7, 2, 100, 64, 100, 0, 1);
  ASSERT_TRUE(mixer_.playing[0]);
  EXPECT_EQ(Sample(0).ownerKey, 7);
  EXPECT_EQ(Sample(0).soundNumber, 2);
  EXPECT_EQ(Sample(0).stopKey, 2);
  EXPECT_EQ(Sample(0).status.load(), uint32_t(kAilPlaying));
  // Mode 2: nothing while this key's sound plays; another key gets the next SAMPLE.
  PlaySample_8F100(7, 2, 100, 64, 100, 0, 2);
  EXPECT_EQ(PlayingCount(), 1);
  PlaySample_8F100(8, 2, 100, 64, 100, 0, 2);
  EXPECT_TRUE(mixer_.playing[1]);
  // Mode 3: the SAMPLE of this key and sound again, restarted without a new image.
  const uint64_t builds = HqBuildCount();
  mixer_.calls.clear();
  PlaySample_8F100(7, 2, 90, 64, 100, 0, 3);
  EXPECT_EQ(HqBuildCount(), builds);
  EXPECT_EQ(PlayingCount(), 2);
  EXPECT_EQ(Sample(0).volume, 90);
  EXPECT_NE(std::find(mixer_.calls.begin(), mixer_.calls.end(), "halt 0"), mixer_.calls.end());
  // Mode 3 without such a SAMPLE takes a free one; other modes play nothing.
  PlaySample_8F100(9, 3, 100, 64, 100, 0, 3);
  EXPECT_TRUE(mixer_.playing[2]);
  PlaySample_8F100(9, 4, 100, 64, 100, 0, 0);
  PlaySample_8F100(9, 4, 100, 64, 100, 0, 4);
  EXPECT_EQ(PlayingCount(), 3);
  // No free SAMPLE: nothing.
  for (int i = 0; i < 10; ++i) {
    PlaySample_8F100(uint16_t(20 + i), 1, 100, 64, 100, 0, 1);
  }
  EXPECT_EQ(PlayingCount(), 10);
  EXPECT_EQ(Sample(9).ownerKey, 26);
  // The end of a channel marks its SAMPLE done.
  mixer_.Finish(4);
  EXPECT_EQ(Sample(4).status.load(), uint32_t(kAilDone));
}

TEST_F(GameSoundTest, TheStartUpFormOfTheFinishedCallbackDetachesTheSample) {
  Start();
  PlaySample_8F100(4, 2, 100, 64, 100, 0, 1);
  ASSERT_EQ(ChannelSample(0), &Sample(0));
  // The form the window's start-up installs, before any sample start replaced it.
  mixer_.finished = OnMixerChannelFinished;
  mixer_.Finish(0);
  EXPECT_EQ(Sample(0).status.load(), uint32_t(kAilDone));
  EXPECT_EQ(ChannelSample(0), nullptr);
  // Its game fields are cleared by the main thread at the next sound call.
  StopSound(9);
  EXPECT_EQ(Sample(0).soundNumber, 0);
  EXPECT_EQ(Sample(0).ownerKey, 0);
  EXPECT_EQ(Sample(0).stopKey, 0);
  // The form a sample start installs leaves them.
  PlaySample_8F100(4, 2, 100, 64, 100, 0, 1);
  EXPECT_EQ(mixer_.finished, &OnSampleChannelFinished);
  mixer_.Finish(0);
  EXPECT_EQ(Sample(0).status.load(), uint32_t(kAilDone));
  EXPECT_EQ(Sample(0).soundNumber, 2);
}

TEST_F(GameSoundTest, SoundsThatPlayNothing) {
  SoundDatBank bank = ShortBank(3, 100);
  bank.samples[1].name = "NuLl.WaV";
  bank.samples[2].image = VocImage({1, 2, 3, 4});
  Start(bank);
  ASSERT_EQ(SoundBankSampleCount, 4);
  PlaySample_8F100(0, 2, 100, 64, 100, 0, 1);  // "null.wav" in any case
  PlaySample_8F100(0, 0, 100, 64, 100, 0, 1);  // sound 0 has no image
  PlaySample_8F100(0, 5, 100, 64, 100, 0, 1);  // past the count
  FrontEndData.soundOn = 0;
  PlaySample_8F100(0, 1, 100, 64, 100, 0, 1);
  FrontEndData.soundOn = 1;
  EXPECT_EQ(PlayingCount(), 0);
  // A VOC image is taken but prepares nothing to play (the SAMPLE's last buffer stays
  // silent).
  PlaySample_8F100(0, 1, 100, 64, 100, 0, 1);
  ASSERT_EQ(PlayingCount(), 1);
  mixer_.Finish(0);
  PlaySample_8F100(0, 3, 100, 64, 100, 0, 1);
  EXPECT_EQ(PlayingCount(), 0);
  // The zero record counted with the header plays the image at data offset 0.
  PlaySample_8F100(0, 4, 100, 64, 100, 0, 1);
  EXPECT_EQ(PlayingCount(), 1);
}

TEST_F(GameSoundTest, PanVolumeAndLoopsReachTheChannel) {
  Start();
  struct Case {
    int16_t pan;
    bool panned;
    int left, right;
  };
  int channel = 0;
  for (const Case& c : {Case{0, true, 255, 0}, Case{127, true, 0, 255}, Case{64, false, 0, 0},
                        Case{32, true, 190, 64}}) {
    SCOPED_TRACE(c.pan);
    PlaySample_8F100(0, 1, 100, c.pan, 100, 2, 1);
    ASSERT_TRUE(mixer_.playing[channel]);
    ASSERT_EQ(mixer_.pans.count(channel) != 0, c.panned);
    if (c.panned) {
      EXPECT_EQ(mixer_.pans[channel], std::make_pair(c.left, c.right));
    }
    EXPECT_EQ(mixer_.loops[channel], 2);
    EXPECT_EQ(mixer_.chunks[channel]->volume, 100);
    EXPECT_EQ(mixer_.volumes[channel], 100 * 127 / 127);
    ++channel;
  }
}

TEST_F(GameSoundTest, ChunksAreTheSampleInTheDeviceFormat) {
  struct Case {
    bool hq, fixSpeed;
    size_t bytesPerSampleByte;
  };
  for (const Case& c :
       {Case{false, false, 2}, Case{false, true, 4}, Case{true, false, 8}, Case{true, true, 16}}) {
    SCOPED_TRACE(testing::Message() << "hq " << c.hq << " fix " << c.fixSpeed);
    ResetSoundForTests();
    Start(ShortBank(2, 100), c.hq, c.fixSpeed);
    PlaySample_8F100(0, 1, 100, 64, 100, 0, 1);
    ASSERT_TRUE(mixer_.playing[0]);
    EXPECT_EQ(mixer_.chunks[0]->alen, 100 * c.bytesPerSampleByte);
    mixer_.Finish(0);
  }
}

TEST_F(GameSoundTest, TheHqBufferIsBuiltOncePerImage) {
  SoundDatBank bank = ShortBank(2, 100);
  // Sound 2 begins with the same 100 bytes as sound 1 but is longer.
  std::vector<uint8_t> longer(300);
  for (size_t j = 0; j < longer.size(); ++j) {
    longer[j] = uint8_t(j);
  }
  bank.samples[1].image = ToneWave(longer);
  Start(bank, true, true);
  const uint64_t before = HqBuildCount();
  PlaySample_8F100(0, 1, 100, 64, 100, 0, 1);
  mixer_.Finish(0);
  PlaySample_8F100(0, 1, 100, 64, 100, 0, 1);
  EXPECT_EQ(HqBuildCount(), before + 1);
  mixer_.Finish(0);
  PlaySample_8F100(0, 2, 100, 64, 100, 0, 1);
  EXPECT_EQ(HqBuildCount(), before + 2);
  EXPECT_EQ(mixer_.chunks[0]->alen, 300u * 16);
}

TEST_F(GameSoundTest, ARateOtherThanTheOutputRateGetsTheRateEffectBeforeThePan) {
  Start(ShortBank(2, 4000), true, false);
  PlaySample_8F100(0, 1, 100, 64, 100, 0, 1);  // 22,050 Hz at quality 822: no effect
  EXPECT_TRUE(mixer_.effects[0].empty());
  PlaySample_8F100(0, 1, 100, 0, 115, 0, 1);
  ASSERT_EQ(mixer_.effects[1].size(), 1u);
  EXPECT_EQ(mixer_.effectOrder[1], (std::vector<std::string>{"rate", "pan"}));
  // Restarting the channel at a new rate drops the old effect and registers the new one.
  PlaySample_8F100(0, 1, 100, 0, 50, 0, 3);
  ASSERT_EQ(mixer_.effects[0].size(), 1u);
  const auto* state = static_cast<mixer_detail::RateEffectState*>(mixer_.effects[0][0].arg);
  EXPECT_FLOAT_EQ(state->speed, 0.5f);
  // The 8-bit device never gets one.
  ResetSoundForTests();
  Start(ShortBank(2, 100), false, false);
  PlaySample_8F100(0, 1, 100, 0, 115, 0, 1);
  EXPECT_TRUE(mixer_.effects[0].empty());
}

TEST_F(GameSoundTest, TheRateEffectReadsTheSourceAtItsSpeed) {
  // A ramp of S16 stereo frames: at speed 0.5 each output frame advances half a frame.
  std::vector<int16_t> source;
  for (int f = 0; f < 8; ++f) {
    source.push_back(int16_t(f * 100));
    source.push_back(int16_t(-f * 100));
  }
  mixer_detail::RateEffectState state;
  state.source = reinterpret_cast<const uint8_t*>(source.data());
  state.speed = 0.5f;
  state.sampleCount = int32_t(source.size());
  state.rate = 44100;
  state.durationMs = 1000;
  state.format = AUDIO_S16LSB;
  int16_t out[8];
  mixer_detail::RunRateEffect(state, out, sizeof out);
  EXPECT_EQ(std::vector<int16_t>(out, out + 8),
            (std::vector<int16_t>{0, 0, 50, -50, 100, -100, 150, -150}));
  state.elapsedMs = 2000;
  mixer_detail::RunRateEffect(state, out, sizeof out);
  EXPECT_EQ(std::vector<int16_t>(out, out + 8), std::vector<int16_t>(8, 0));
}

TEST_F(GameSoundTest, MasterAndDigitalVolume) {
  Start();
  EXPECT_EQ(MasterSampleVolume, -1);
  PlaySample_8F100(0, 1, 100, 64, 100, 0, 1);
  EXPECT_EQ(MasterSampleVolume, 127);
  struct Case {
    int16_t volume;
    bool applied;
  };
  for (const Case& c :
       {Case{127, false}, Case{128, false}, Case{64, true}, Case{64, false}, Case{0, true}}) {
    SCOPED_TRACE(c.volume);
    mixer_.volumes[0] = -5;
    SetDigitalVolume(c.volume);
    EXPECT_EQ(mixer_.volumes[0], c.applied ? 100 * c.volume / 127 : -5);
  }
  FrontEndData.digitalReady = 0;
  SetDigitalVolume(100);
  EXPECT_EQ(DigitalVolume, 0);
}

TEST_F(GameSoundTest, RampsStepByOneUntilStopAllSamples) {
  Start();
  PlaySample_8F100(0, 1, 0, 64, 100, -1, 2);
  PlaySample_8F100(0, 2, 50, 64, 100, 0, 1);  // loops once: never ramped
  RampSampleVolume(1, 3, 2, 0);
  const int32_t handle = RampTimerHandle();
  ASSERT_NE(handle, kNoAilTimer);
  EXPECT_EQ(AilTimerStatus(handle).slotState, 2);
  RampSampleVolume(2, 10, 2, 0);  // a second ramp keeps the one timer
  EXPECT_EQ(RampTimerHandle(), handle);
  std::vector<int> volumes;
  for (int tick = 0; tick < 5; ++tick) {
    RampTick(16);
    volumes.push_back(Sample(0).volume);
  }
  EXPECT_EQ(volumes, (std::vector<int>{1, 2, 3, 3, 3}));
  EXPECT_EQ(mixer_.volumes[0], 3);
  EXPECT_EQ(mixer_.chunks[0]->volume, 3);
  EXPECT_EQ(Sample(1).volume, 50);
  StopAllSamples();
  EXPECT_EQ(RampTimerHandle(), kNoAilTimer);
  EXPECT_EQ(AilTimerStatus(handle).slotState, 0);
  EXPECT_EQ(PlayingCount(), 0);
  for (SAMPLE* sample : GameSamples) {
    EXPECT_EQ(sample->soundNumber, 0);
    EXPECT_EQ(sample->stopKey, 0);
    EXPECT_EQ(sample->rampTarget, 0);
  }
}

TEST_F(GameSoundTest, TheRampTimerRunsBesideTheMainThread) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0) << SDL_GetError();
  Start();
  PlaySample_8F100(0, 1, 0, 64, 100, -1, 2);
  RampSampleVolume(1, 40, 4, 0);  // 120 steps a second
  // The main thread keeps playing and stopping other sounds while the ramp runs.
  for (int round = 0; round < 2000; ++round) {
    PlaySample_8F100(uint16_t(round % 7 + 1), int16_t(round % 5 + 2), 80, int16_t(round % 128), 100,
                     0, 1);
    StopSound(int16_t(round % 5 + 2));
    SetDigitalVolume(int16_t(round % 128));
    {
      const std::lock_guard lock(SoundLock());
      if (Sample(0).volume == 40) {
        break;
      }
    }
    SDL_Delay(1);
  }
  {
    const std::lock_guard lock(SoundLock());
    EXPECT_EQ(Sample(0).volume, 40);
  }
  StopAllSamples();
  SDL_QuitSubSystem(SDL_INIT_TIMER);
}

TEST_F(GameSoundTest, StopSoundEndsTheUnownedSampleOfTheSound) {
  Start();
  PlaySample_8F100(5, 3, 100, 64, 100, 0, 1);
  PlaySample_8F100(0, 3, 100, 64, 100, 0, 1);
  StopSound(3);
  EXPECT_TRUE(mixer_.playing[0]);
  EXPECT_FALSE(mixer_.playing[1]);
  EXPECT_EQ(Sample(1).status.load(), uint32_t(kAilDone));
}

TEST_F(GameSoundTest, UnderTheHarnessNoMixerCallIsMade) {
  Start();
  mixer_.calls.clear();
  UnderHarness = true;
  PlaySample_8F100(0, 1, 100, 0, 115, 0, 1);
  RequestThingSound(0, 0, 3);
  UpdateSounds();
  SetDigitalVolume(50);
  RampSampleVolume(1, 3, 2, 0);
  StopSound(1);
  StopAllSamples();
  EXPECT_TRUE(mixer_.calls.empty());
  EXPECT_EQ(DigitalVolume, 50);
  EXPECT_EQ(SoundRequests[3].kind, 0);
  EXPECT_EQ(SoundRequests[3].done, 2);
}

TEST_F(GameSoundTest, AFailedAudioOpenIsSilence) {
  mixer_.deviceOpen = false;
  Start();
  PlaySample_8F100(0, 1, 100, 64, 100, 0, 1);
  EXPECT_EQ(PlayingCount(), 0);
}

// --- Thing sounds -----------------------------------------------------------------------

struct Heard {
  uint16_t kind;
  int16_t volume;
  uint16_t pan;
  uint16_t key;
};

class ThingSoundTest : public GameSoundTest {
 protected:
  void SetUp() override {
    Start(ShortBank(50, 100));
    listener_ = world_.Spawn(3, 0, 0, {40000, 40000, 100});
    ASSERT_NE(listener_, nullptr);
    D41A0_0.LevelIndex_0xc = 0;
    D41A0_0.array_0x2BDE[0].playerIndex_0x00a_2BE4_11240 = Index(listener_);
    D41A0_0.dword_0x8 = 12345;
  }
  uint16_t Index(const Thing* thing) { return uint16_t(thing - D41A0_0.struct_0x6E8E); }
  Thing* At(int dx, int dy, uint16_t owner = 9) {
    Thing* thing =
        world_.Spawn(3, 0, 0, {uint16_t(40000 + dx), uint16_t(40000 + dy), uint16_t(100)});
    thing->word_0x1A_26 = owner;
    return thing;
  }
  Heard Request(uint16_t thing, int16_t sound, int16_t player = 0) {
    SoundRequests[sound] = {};
    RequestThingSound(thing, player, sound);
    const SoundRequest& r = SoundRequests[sound];
    return {r.kind, r.volume, r.pan, r.key};
  }

  ThingWorld world_;
  Thing* listener_ = nullptr;
};

TEST_F(ThingSoundTest, DistanceAngleAndFlagsDecideVolumeAndPan) {
  struct Case {
    const char* name;
    int dx, dy;
    uint16_t kind;
    int16_t volume;
    uint16_t pan;
    uint16_t facing = 0;  // the listener's
  };
  for (const Case& c : {
           Case{"at the listener", 0, 0, 1, 0x7FFF, 0x7FFF},
           Case{"7,000 ahead", 0, -7000, 1, 14100, 0x7FFF},
           Case{"7,000 behind", 0, 7000, 0, 0, 0},
           Case{"12,289 ahead", 0, -12289, 0, 0, 0},
           Case{"right", 2000, 0, 1, 25656, 0xFFFF},
           Case{"left", -2000, 0, 1, 25656, 0},
           Case{"close to the right", 300, 0, 1, int16_t((9216 - 300) * 0x7FFF / 9216), 0x7FFF},
           Case{"-32,768 away", -32768, 0, 0, 0, 0},
           Case{"at the radius ahead", 0, -12288, 0, 0, 0},
           Case{"the last one heard ahead", 0, -12095, 1, 514, 0x7FFF},
           Case{"the first one too quiet ahead", 0, -12096, 0, 0, 0},
           Case{"320 to the right, centred", 320, 0, 1, 31629, 0x7FFF},
           Case{"321 to the right", 321, 0, 1, 31625, 0xFFFF},
           Case{"1,000 behind, half a turn", 0, 1000, 1, 27433, 0x7FFF},
           Case{"facing east a turn on, the full-turn angle", -1, -1000, 1, 29211, 0, 2560},
           Case{"facing with the high bits set", -3000, 2000, 1, 14705, 28607, 0xF900},
       }) {
    SCOPED_TRACE(c.name);
    listener_->word_0x1C_28 = c.facing;
    Thing* thing = At(c.dx, c.dy);
    const Heard heard = Request(Index(thing), 3);
    EXPECT_EQ(heard.kind, c.kind);
    if (c.kind != 0) {
      EXPECT_EQ(heard.volume, c.volume);
      EXPECT_EQ(heard.pan, c.pan);
      EXPECT_EQ(heard.key, 9);
      EXPECT_EQ(SoundRequests[3].dx, c.dx);
      EXPECT_EQ(SoundRequests[3].dy, c.dy);
    }
  }
  const Heard none = Request(0, 3);
  EXPECT_EQ(none.volume, 0x7FFF);
  EXPECT_EQ(none.pan, 0x7FFF);
  EXPECT_EQ(none.key, 0);
  Thing* quiet = At(100, 100);
  quiet->struct_byte_0xc_12_15 |= 0x80;
  EXPECT_EQ(Request(Index(quiet), 3).kind, 0);
}

TEST_F(ThingSoundTest, PerSoundActionsAndTheQuieterRepeat) {
  Thing* thing = At(0, -7000, 4);
  const uint16_t t = Index(thing);
  struct Case {
    int16_t sound;
    int16_t player;
    uint16_t kind;
    uint16_t key;
  };
  for (const Case& c :
       {Case{14, 0, 1, 0}, Case{14, -1, 1, 4}, Case{29, 3, 0, 0}, Case{54, -1, 3, 4},
        Case{8, 0, 3, 4}, Case{7, 0, 3, 0}, Case{47, 0, 4, 0}, Case{65, 0, 3, 4}, Case{35, 0, 0, 0},
        Case{45, 0, 0, 0}, Case{3, 0, 1, 4}, Case{50, 0, 1, 0}}) {
    SCOPED_TRACE(c.sound);
    const Heard heard = Request(t, c.sound, c.player);
    EXPECT_EQ(heard.kind, c.kind);
    EXPECT_EQ(heard.key, c.key);
  }
  for (int16_t sound : {int16_t(0), int16_t(70), int16_t(200)}) {
    RequestThingSound(t, 0, sound);
  }
  // A pending request 8 louder is replaced, 9 louder is kept; 65 replaces without the test.
  for (const auto& [pending, kept] : {std::pair{14108, false}, std::pair{14109, true}}) {
    SoundRequests[3] = {};
    SoundRequests[3].volume = int16_t(pending);
    RequestThingSound(t, 0, 3);
    EXPECT_EQ(SoundRequests[3].volume, kept ? pending : 14100);
  }
  // The same edge for a thing heard just above the quietest volume (at 514).
  const uint16_t far = Index(At(0, -12095));
  for (const auto& [pending, kept] : {std::pair{522, false}, std::pair{523, true}}) {
    SoundRequests[3] = {};
    SoundRequests[3].volume = int16_t(pending);
    RequestThingSound(far, 0, 3);
    EXPECT_EQ(SoundRequests[3].volume, kept ? pending : 514);
  }
  // Thing 0 is heard at full volume, which no pending request passes by 8.
  SoundRequests[3] = {};
  SoundRequests[3].volume = 0x7FFF;
  RequestThingSound(0, 0, 3);
  EXPECT_EQ(SoundRequests[3].kind, 1);
  SoundRequests[65] = {};
  SoundRequests[65].volume = 0x7FFF;
  RequestThingSound(t, 0, 65);
  EXPECT_EQ(SoundRequests[65].volume, 14100);
  // Sound 1 plays at once for the local player and ramps up.
  RequestThingSound(t, 0, 1);
  EXPECT_TRUE(mixer_.playing[0]);
  EXPECT_EQ(Sample(0).rampTarget, 70);
  EXPECT_EQ(Sample(0).loopCount, -1);
}

// Against a loud pending request only things near enough file: the last distance heard and the
// first refused, for the lowest, a middle and the highest quietest volume, straight ahead (the
// largest radius) and behind (the smallest).
TEST_F(ThingSoundTest, APendingRequestIsReplacedUpToTheLastDistanceHeard) {
  struct Case {
    int dy;
    int16_t pending;
    int16_t volume;  // 0: the pending request stays
  };
  for (const Case& c : {Case{-12095, 520, 514}, Case{-12096, 520, 0}, Case{-4787, 20008, 20002},
                        Case{-4788, 20008, 0}, Case{-3, 0x7FFF, 32759}, Case{-4, 0x7FFF, 0},
                        Case{6047, 520, 517}, Case{6048, 520, 0}, Case{2393, 20008, 20004},
                        Case{2394, 20008, 0}, Case{1, 0x7FFF, 32761}, Case{2, 0x7FFF, 0}}) {
    SCOPED_TRACE(testing::Message() << c.dy << " with " << c.pending << " pending");
    const uint16_t thing = Index(At(0, c.dy));
    SoundRequests[3] = {};
    SoundRequests[3].volume = c.pending;
    RequestThingSound(thing, 0, 3);
    EXPECT_EQ(SoundRequests[3].volume, c.volume != 0 ? c.volume : c.pending);
    EXPECT_EQ(SoundRequests[3].kind, c.volume != 0 ? 1 : 0);
  }
}

// Random places, facings and pending volumes against the volume worked out here from the
// root of the distance and the turn: filed exactly when it reaches the quietest allowed.
TEST_F(ThingSoundTest, RandomRequestsAreFiledExactlyWhenLoudEnough) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> offset(-13000, 13000), facing(0, 0xFFFF), pending(0, 0x7FFF);
  Thing* thing = At(0, 0);
  const uint16_t index = Index(thing);
  for (int i = 0; i < 20000; ++i) {
    const int dx = offset(random), dy = offset(random), face = facing(random);
    const int16_t before = int16_t(pending(random));
    thing->array_0x4C_76.x = uint16_t(40000 + dx);
    thing->array_0x4C_76.y = uint16_t(40000 + dy);
    listener_->word_0x1C_28 = uint16_t(face);
    const int dist = int(std::sqrt(double(dx * dx + dy * dy)));
    const int turn = ((VectorAngle(int16_t(dx), int16_t(dy)) - face + 1024) & 2047) - 1024;
    const int r = (1024 - std::abs(turn) / 2) * 12;
    const int volume = std::max(r - dist, 0) * 0x7FFF / r;
    const bool filed = volume >= std::max(512, before - 8);
    SoundRequests[3] = {};
    SoundRequests[3].volume = before;
    RequestThingSound(index, 0, 3);
    ASSERT_EQ(SoundRequests[3].volume, filed ? volume : before)
        << dx << ", " << dy << " facing " << face << " with " << before << " pending";
  }
}

TEST_F(ThingSoundTest, PitchComesFromTheNextSeedWithoutChangingTheGameState) {
  const uint32_t k = 12345u * 9377u + 9439u;
  Thing* thing = At(0, -1000);
  struct Case {
    int16_t sound;
    uint8_t state;
    int16_t pitch;
  };
  for (const Case& c :
       {Case{42, 0, int16_t(k % 30) - 15}, Case{44, 0, int16_t(k % 30) - 15},
        Case{46, 14, int16_t(k % 20) + 10}, Case{46, 3, int16_t(k % 20) - 10}, Case{3, 0, 0}}) {
    SCOPED_TRACE(c.sound);
    thing->byte_0x45_69 = c.state;
    SoundRequests[c.sound] = {};
    const uint64_t before = world_.StateHash();
    RequestThingSound(Index(thing), 0, c.sound);
    EXPECT_EQ(SoundRequests[c.sound].pitch, c.pitch);
    EXPECT_EQ(world_.StateHash(), before);
  }
}

TEST_F(ThingSoundTest, UpdateSoundsPlaysEachKindAndPositionsIt) {
  D41A0_0.array_0x2BDE[0].ActPlayerIndex_0x00e_2BDE_11244 = 0;
  D41A0_0.array_0x2BDE[0].struct_0x1d1_2BDE_11695[1].rotation__2BDE_11701.yaw = 0;
  // Kind 1 ahead, kind 3 to the east at 6,144, kind 4 plain; kind 2 by mode 1.
  SoundRequests[3] = {1, 0xFFFF, 0x7FFF, 5, 0, 0, 0, -1000, 0};
  SoundRequests[8] = {3, 0x7FFF, 0x4000, 6, 0, 10, 6144, 0, 0};
  SoundRequests[47] = {4, 0x7FFF, 0x3000, 0, 0, 0, 0, 0, 0};
  SoundRequests[9] = {2, 0, 0x7FFF, 7, 0, 0, 0, 0, 0};
  UpdateSounds();
  EXPECT_EQ(Sample(0).soundNumber, 3);
  EXPECT_EQ(Sample(0).ownerKey, 5);
  EXPECT_EQ(Sample(0).volume, 127);
  EXPECT_EQ(mixer_.pans[0], std::make_pair(0, 255));
  EXPECT_EQ(mixer_.positions[0], std::make_pair(0, 1));
  EXPECT_EQ(Sample(1).soundNumber, 8);
  EXPECT_EQ(Sample(1).playbackRate, 110 * 22050 / 100);
  EXPECT_EQ(mixer_.positions[1], std::make_pair(90, 63));
  EXPECT_EQ(Sample(2).soundNumber, 9);
  EXPECT_EQ(Sample(3).soundNumber, 47);
  EXPECT_EQ(Sample(3).volume, 0x30);
  for (int16_t sound : {3, 8, 9, 47}) {
    EXPECT_EQ(SoundRequests[sound].kind, 0);
    EXPECT_EQ(SoundRequests[sound].volume, 0);
  }
  EXPECT_EQ(SoundRequests[3].done, 2);
  // Kind 4 at 0x200 stops the sound.
  SoundRequests[47] = {4, 0x7FFF, 0x200, 0, 0, 0, 0, 0, 0};
  UpdateSounds();
  EXPECT_FALSE(mixer_.playing[3]);
  // Paused: nothing, unless sound was switched back on.
  GameModeFlags[2] |= 0x01;
  SoundRequests[3] = {1, 0x7FFF, 0x7FFF, 11, 0, 0, 0, 0, 0};
  UpdateSounds();
  EXPECT_EQ(SoundRequests[3].kind, 1);
  InGameSoundState = 1;
  UpdateSounds();
  EXPECT_EQ(SoundRequests[3].kind, 0);
}

TEST_F(ThingSoundTest, SwitchSoundOnPostsTheMenuCommand) {
  std::vector<std::pair<int, int>> commands;
  ScopedHook post(UiServices.postPlayerCommand,
                  [&](int16_t code, uint8_t arg) { commands.emplace_back(code, arg); });
  // The music layer over the tree's FM bank and the game's SEQUENCE, without the mixer.
  UnderHarness = true;
  MusicDriverLetter = 'f';
  SEQUENCE sequence;
  sequence.status = kAilDone;
  MusicSequence = &sequence;
  ASSERT_FALSE(LoadMusicBank(0));
  FrontEndData.soundOn = 0;
  SwitchSoundOn(1);
  EXPECT_EQ(FrontEndData.soundOn, 1);
  EXPECT_EQ(InGameSoundState, 1);
  D41A0_0.maptypeMusic_0x235 = 2;
  D41A0_0.array_0x2BDE[0].MenuState_0x3DF_2BE4_12221 = 7;
  SwitchSoundOn(2);
  EXPECT_EQ(InGameSoundState, 2);
  EXPECT_EQ(CurrentMusicState().currentTrack, 2u) << "the level's music started";
  EXPECT_EQ(sequence.track, 2);
  EXPECT_EQ(AIL_sequence_status(&sequence), uint32_t(kAilPlaying));
  EXPECT_EQ(commands, (std::vector<std::pair<int, int>>{{20, 10}, {20, 12}}));
  InGameSoundState = 0;
  FrontEndData.musicDevice = 0;
  SwitchSoundOn(2);
  EXPECT_EQ(commands.size(), 2u);
}

}  // namespace
