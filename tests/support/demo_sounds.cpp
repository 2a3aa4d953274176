#include "tests/support/demo_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <span>
#include <string>

#include "tests/support/music_dat_writer.h"
#include "tests/support/sound_dat_writer.h"
#include "tests/support/wave_image.h"
#include "tests/support/xmi_builder.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

enum class Wave { Sine, Square, Triangle, Noise, Rumble, Trill, Chime };

// One effect: a wave swept from `fromHz` to `toHz` over `ms` milliseconds under an envelope
// that rises in 4 ms and falls away (or swells and fades, for `swell`).
struct Voice {
  Wave wave;
  double fromHz, toHz;
  int ms;
  bool swell = false;
};

// Sixteen effects, about 1.2 s together: a bank holds each a few times over (the packed block
// then stays small, as the repeats lie within the packer's reach).
constexpr Voice kVoices[] = {
    {Wave::Sine, 880, 880, 50},    {Wave::Sine, 300, 1200, 100},   {Wave::Sine, 1200, 300, 100},
    {Wave::Noise, 0, 0, 70},       {Wave::Square, 90, 50, 80},     {Wave::Chime, 660, 990, 110},
    {Wave::Square, 2000, 400, 60}, {Wave::Noise, 0, 0, 120, true}, {Wave::Triangle, 110, 110, 100},
    {Wave::Noise, 0, 0, 15},       {Wave::Sine, 1320, 1320, 110},  {Wave::Square, 220, 220, 70},
    {Wave::Sine, 500, 100, 35},    {Wave::Trill, 700, 900, 100},   {Wave::Rumble, 0, 0, 110, true},
    {Wave::Sine, 1760, 1760, 60},
};
constexpr int kVoiceCount = static_cast<int>(sizeof kVoices / sizeof kVoices[0]);

// A bank's own colour: the night bank sounds lower, the cave bank echoes.
struct BankColour {
  double pitch;
  bool echo;
};
constexpr BankColour kBankColours[kDemoSoundBanks] = {{1.0, false}, {0.75, false}, {1.0, true}};

// A small generator of its own, so the noise is the same on every run and platform.
struct Noise {
  uint32_t state;
  double Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
  }
};

double Envelope(const Voice& voice, double t, double length) {
  if (voice.swell) {
    return std::sin(kPi * t / length);
  }
  const double attack = std::min(1.0, t / 0.004);
  const double fall = 1.0 - t / length;
  return attack * fall * fall;
}

// 8-bit unsigned mono PCM of one effect.
std::vector<uint8_t> EffectPcm(int index, const BankColour& colour) {
  const Voice& voice = kVoices[index];
  const double length = voice.ms / 1000.0;
  const int frames = static_cast<int>(kDemoSoundRate * length);
  std::vector<double> signal(static_cast<std::size_t>(frames), 0.0);
  Noise noise{static_cast<uint32_t>(index) * 2654435761u + 1u};
  double phase = 0.0, smooth = 0.0;
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kDemoSoundRate;
    const double hz = colour.pitch * (voice.fromHz + (voice.toHz - voice.fromHz) * (t / length));
    phase += hz / kDemoSoundRate;
    phase -= std::floor(phase);
    double value = 0.0;
    switch (voice.wave) {
      case Wave::Sine:
        value = std::sin(2 * kPi * phase);
        break;
      case Wave::Square:
        value = phase < 0.5 ? 0.6 : -0.6;
        break;
      case Wave::Triangle:
        value = 4.0 * std::abs(phase - 0.5) - 1.0;
        break;
      case Wave::Noise:
        value = noise.Next();
        break;
      case Wave::Rumble:
        smooth += (noise.Next() - smooth) * 0.08 * colour.pitch;
        value = smooth * 3.0;
        break;
      case Wave::Trill: {
        const bool high = static_cast<int>(t / 0.02) % 2 == 1;
        value = std::sin(2 * kPi * t * colour.pitch * (high ? voice.toHz : voice.fromHz));
        break;
      }
      case Wave::Chime:
        value = 0.5 * std::sin(2 * kPi * t * colour.pitch * voice.fromHz) +
                0.5 * std::sin(2 * kPi * t * colour.pitch * voice.toHz);
        break;
    }
    signal[static_cast<std::size_t>(i)] = value * Envelope(voice, t, length);
  }
  if (colour.echo) {
    const int delay = static_cast<int>(kDemoSoundRate * 0.025);
    for (int i = frames - 1; i >= delay; --i) {
      signal[static_cast<std::size_t>(i)] += 0.45 * signal[static_cast<std::size_t>(i - delay)];
    }
  }
  std::vector<uint8_t> pcm;
  pcm.reserve(signal.size());
  for (const double value : signal) {
    const long level = std::lround(128.0 + 90.0 * std::clamp(value, -1.4, 1.4));
    pcm.push_back(static_cast<uint8_t>(std::clamp(level, 0L, 255L)));
  }
  return pcm;
}

// Sound n of a bank plays voice `voices[n - 1]` in the bank's colour.
SoundDatBank EffectBank(std::span<const int> voices, const BankColour& colour) {
  std::map<int, std::vector<uint8_t>> images;
  SoundDatBank out;
  out.packData = true;
  out.packTable = true;
  for (std::size_t sound = 1; sound <= voices.size(); ++sound) {
    const int voice = voices[sound - 1];
    auto [image, fresh] = images.try_emplace(voice);
    if (fresh) {
      WaveImage wave;
      wave.rate = kDemoSoundRate;
      wave.data = EffectPcm(voice, colour);
      image->second = wave.Bytes();
    }
    char name[32];  // room for any size_t, so the name is never cut
    std::snprintf(name, sizeof name, "fx%02zu.wav", sound);
    out.samples.push_back({name, image->second});
  }
  return out;
}

// A level bank: every sound number the game plays, the voices over and over.
SoundDatBank LevelBank(int bank) {
  std::vector<int> voices;
  for (int sound = 1; sound <= kDemoSoundCount; ++sound) {
    voices.push_back((sound - 1) % kVoiceCount);
  }
  return EffectBank(voices, kBankColours[bank]);
}

// The films' banks hold only the sounds their event scripts play: the intros and the last cut
// scene load bank 4 and play sounds 1 to 19 from it; the other cut scenes each load one of banks
// 5 to 9 and play a chime (1), a tick (2) and a thud (3), each scene in its own pitch.
constexpr int kIntroVoices[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2};
constexpr int kCutSceneVoices[] = {5, 9, 4};
struct FilmBank {
  std::span<const int> voices;
  BankColour colour;
};
constexpr int kFirstFilmBank = 4;
constexpr FilmBank kFilmBanks[] = {
    {kIntroVoices, {0.9, true}},      {kCutSceneVoices, {1.0, false}},
    {kCutSceneVoices, {0.85, false}}, {kCutSceneVoices, {1.2, false}},
    {kCutSceneVoices, {0.7, true}},   {kCutSceneVoices, {1.1, true}},
};

// A tune: `notes` played one after another on `program`, each `step` ticks (120 a second)
// long, over a held bass note a bar (of four notes) on `bassProgram`; the player loops it.
struct Tune {
  const char* name;
  uint8_t program, bassProgram;
  uint32_t step;
  std::span<const uint8_t> notes, bass;
};

std::vector<uint8_t> TuneXmi(const Tune& tune) {
  XmiBuilder xmi;
  xmi.Program(0, tune.program).Program(1, tune.bassProgram);
  xmi.Controller(0, 7, 100).Controller(1, 7, 80);
  for (std::size_t i = 0; i < tune.notes.size(); ++i) {
    if (i % 4 == 0) {
      const uint8_t bass = tune.bass[(i / 4) % tune.bass.size()];
      xmi.NoteOn(1, bass, 70, tune.step * 4);
    }
    xmi.NoteOn(0, tune.notes[i], 90, tune.step - tune.step / 8);
    xmi.Delay(tune.step);
  }
  return xmi.EndOfTrack().Build();
}

constexpr uint8_t kNightNotes[] = {57, 60, 64, 60, 57, 60, 65, 64, 62, 59, 55, 59, 57, 64, 60, 57};
constexpr uint8_t kNightBass[] = {45, 41, 43, 45};
constexpr uint8_t kDayNotes[] = {72, 76, 79, 76, 74, 77, 81, 77, 72, 76, 79, 84, 83, 79, 74, 71};
constexpr uint8_t kDayBass[] = {48, 53, 55, 48};
constexpr uint8_t kCaveNotes[] = {50, 53, 50, 49, 50, 55, 53, 52, 50, 53, 57, 55, 53, 52, 49, 50};
constexpr uint8_t kCaveBass[] = {38, 38, 37, 38};

// Track 1 the night (strings), 2 the day (a flute), 3 the cave (an organ, slow).
constexpr Tune kTunes[] = {{"night", 48, 32, 42, kNightNotes, kNightBass},
                           {"day", 73, 32, 24, kDayNotes, kDayBass},
                           {"cave", 19, 43, 60, kCaveNotes, kCaveBass}};

}  // namespace

std::vector<uint8_t> DemoSoundDat() {
  SoundDatWriter writer;
  for (int bank = 0; bank < kDemoSoundBanks; ++bank) {
    writer.Bank(kDemoSoundColumn, LevelBank(bank));
  }
  // Nothing loads the banks between the levels' and the films': they are listed as absent.
  for (int bank = kDemoSoundBanks; bank < kFirstFilmBank; ++bank) {
    writer.Bank(kDemoSoundColumn, SoundDatBank{}).Absent(kDemoSoundColumn, bank);
  }
  for (const FilmBank& film : kFilmBanks) {
    writer.Bank(kDemoSoundColumn, EffectBank(film.voices, film.colour));
  }
  return writer.Bytes();
}

std::vector<uint8_t> DemoMusicDat() {
  MusicDatColumn column;
  for (const Tune& tune : kTunes) {
    column.tracks.push_back({tune.name, TuneXmi(tune)});
  }
  MusicDatWriter writer;
  for (std::size_t bank = 0; bank < 2; ++bank) {
    for (int driver = 0; driver < 4; ++driver) {
      writer.Column(bank, driver, column);
    }
  }
  return writer.Build();
}
