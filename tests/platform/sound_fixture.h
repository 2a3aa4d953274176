#pragma once
// What the sound tests share: a mixer layer that records every call and plays nothing, and
// a sound installation in a temporary folder with the sound layer reset around each test.
#include <SDL_mixer.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/ail_emulation.h"
#include "engine/platform/game_sound.h"
#include "engine/platform/mixer_back_end.h"
#include "engine/platform/music.h"
#include "engine/platform/platform.h"
#include "engine/platform/sound_bank.h"
#include "engine/shell/core/command_line_options.h"
#include "engine/shell/core/config_globals.h"
#include "engine/shell/core/debug_text.h"
#include "engine/shell/core/process_state.h"
#include "engine/ui/ui.h"
#include "regression/harness.h"
#include "tests/support/driver_file.h"
#include "tests/support/music_dat_writer.h"
#include "tests/support/sound_dat_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wave_image.h"
#include "tests/support/xmi_builder.h"

// Behaves like SDL2_mixer's channels as far as the sound layer can tell: a restart or halt
// of a playing channel drops its effects and calls the finished callback; Finish() is a
// channel reaching its end.
class RecordingMixerLayer final : public MixerLayer {
 public:
  struct Effect {
    Mix_EffectFunc_t function;
    Mix_EffectDone_t done;
    void* arg;
  };
  std::vector<std::string> calls;
  std::map<int, bool> playing;
  std::map<int, int> volumes;
  std::map<int, std::pair<int, int>> pans;
  std::map<int, std::pair<int, int>> positions;
  std::map<int, std::vector<std::string>> effectOrder;  // "rate", "pan", "position"
  std::map<int, std::vector<Effect>> effects;
  std::map<int, const Mix_Chunk*> chunks;
  std::map<int, int> loops;
  bool deviceOpen = true;
  int rate = 22050;
  uint16_t format = AUDIO_U8;
  void (*finished)(int) = nullptr;

  bool QuerySpec(int* r, uint16_t* f) override {
    *r = rate;
    *f = format;
    return deviceOpen;
  }
  int PlayChannel(int channel, Mix_Chunk* chunk, int loopCount) override {
    calls.push_back("play " + std::to_string(channel));
    if (playing[channel]) {
      End(channel);
    }
    playing[channel] = true;
    chunks[channel] = chunk;
    loops[channel] = loopCount;
    return channel;
  }
  void HaltChannel(int channel) override {
    calls.push_back("halt " + std::to_string(channel));
    if (playing[channel]) {
      End(channel);
    }
  }
  bool Playing(int channel) override { return playing[channel]; }
  void Volume(int channel, int volume) override {
    calls.push_back("volume " + std::to_string(channel));
    volumes[channel] = volume;
  }
  void VolumeChunk(Mix_Chunk* chunk, int volume) override {
    calls.push_back("chunk volume");
    chunk->volume = Uint8(std::clamp(volume, 0, 128));
  }
  void SetPanning(int channel, uint8_t left, uint8_t right) override {
    calls.push_back("pan " + std::to_string(channel));
    pans[channel] = {left, right};
    std::erase(effectOrder[channel], "pan");
    if (left != 255 || right != 255) {
      effectOrder[channel].push_back("pan");
    }
  }
  void SetPosition(int channel, int16_t angle, uint8_t distance) override {
    calls.push_back("position " + std::to_string(channel));
    positions[channel] = {angle, distance};
    std::erase(effectOrder[channel], "position");
    effectOrder[channel].push_back("position");
  }
  bool RegisterEffect(int channel, Mix_EffectFunc_t f, Mix_EffectDone_t d, void* arg) override {
    calls.push_back("effect " + std::to_string(channel));
    effects[channel].push_back({f, d, arg});
    effectOrder[channel].push_back("rate");
    return true;
  }
  void ChannelFinished(void (*callback)(int)) override { finished = callback; }

  // The channel reaches the end of its chunk.
  void Finish(int channel) {
    if (playing[channel]) {
      End(channel);
    }
  }
  ~RecordingMixerLayer() override {
    for (auto& [channel, list] : effects) {
      for (const Effect& effect : list) {
        effect.done(channel, effect.arg);
      }
    }
  }

 private:
  void End(int channel) {
    playing[channel] = false;
    for (const Effect& effect : effects[channel]) {
      effect.done(channel, effect.arg);
    }
    effects[channel].clear();
    effectOrder[channel].clear();
    pans.erase(channel);
    if (finished != nullptr) {
      finished(channel);
    }
  }
};

class ScopedMixerLayer {
 public:
  explicit ScopedMixerLayer(MixerLayer* layer) : previous_(SetMixerLayer(layer)) {}
  ~ScopedMixerLayer() { SetMixerLayer(previous_); }
  ScopedMixerLayer(const ScopedMixerLayer&) = delete;
  ScopedMixerLayer& operator=(const ScopedMixerLayer&) = delete;

 private:
  MixerLayer* previous_;
};

// A tone of `seconds` as a mono 8-bit WAVE image at `rate`.
inline std::vector<uint8_t> ToneWave(const std::vector<uint8_t>& pcm, uint32_t rate = 11025) {
  WaveImage wave;
  wave.rate = rate;
  wave.data = pcm;
  return wave.Bytes();
}

// A bank of `count` samples named S1.WAV... with distinct short ramps of bytes.
inline SoundDatBank ShortBank(int count, size_t bytes = 64) {
  SoundDatBank bank;
  for (int i = 0; i < count; ++i) {
    std::vector<uint8_t> pcm(bytes);
    for (size_t j = 0; j < bytes; ++j) {
      pcm[j] = uint8_t(j * (i + 1));
    }
    bank.samples.push_back({"S" + std::to_string(i + 1) + ".WAV", ToneWave(pcm)});
  }
  return bank;
}

// The sound layer reset before and after, a sound installation under a temporary folder
// (GLOAMRE/SOUND with the driver files, CD_Files/SOUND), the folders and options the sound
// layer reads set for the test and put back afterwards, and a MUSIC.DAT whose FM column
// holds banks 0 and 1 of two short tracks each (the first named "bank0" and "bank1").
class SoundTree {
 public:
  SoundTree()
      : savedConfig_(ConfigGlobals),
        savedGame_(ResolvedGameFolder),
        savedCd_(ResolvedCdFolder),
        savedUnderHarness_(UnderHarness),
        savedPacked_(PackedDataFile),
        savedText_(SetDebugTextOutput(&SoundTree::CaptureText)) {
    std::copy(std::begin(GameModeFlags), std::end(GameModeFlags), savedFlags_);
    std::fill(std::begin(GameModeFlags), std::end(GameModeFlags), 0);
    Text().clear();
    UnderHarness = false;
    PackedDataFile.clear();
    ResetSoundForTests();
    ResolvedGameFolder = (dir.path() / "GLOAMRE").string();
    ResolvedCdFolder = (dir.path() / "CD_Files").string();
    WriteDriverFile(dir.path() / "GLOAMRE/SOUND/SB16.DIG", "AIL3DIG");
    WriteDriverFile(dir.path() / "GLOAMRE/SOUND/SBPRO2.MDI", "AIL3MDI");
    dir.MakeDir("CD_Files/SOUND");
    MusicDatWriter music;
    for (size_t bank = 0; bank < 2; ++bank) {
      MusicDatColumn column;
      for (const char* suffix : {"", "-2"}) {
        column.tracks.push_back(
            {"bank" + std::to_string(bank) + suffix, XmiBuilder().Delay(10).EndOfTrack().Build()});
      }
      music.Column(bank, 2, column);
    }
    music.Write(MusicDat());
  }
  ~SoundTree() {
    ResetSoundForTests();
    ResetMusicForTests();
    ConfigGlobals = savedConfig_;
    ResolvedGameFolder = savedGame_;
    ResolvedCdFolder = savedCd_;
    UnderHarness = savedUnderHarness_;
    PackedDataFile = savedPacked_;
    SetDebugTextOutput(savedText_);
    std::copy(std::begin(savedFlags_), std::end(savedFlags_), GameModeFlags);
  }
  SoundTree(const SoundTree&) = delete;
  SoundTree& operator=(const SoundTree&) = delete;

  std::filesystem::path SoundDat() const { return dir.path() / "GLOAMRE/SOUND/SOUND.DAT"; }
  std::filesystem::path MusicDat() const { return dir.path() / "CD_Files/SOUND/MUSIC.DAT"; }
  // The name of the loaded music bank's first track ("" none).
  static std::string MusicBankName() {
    const MusicBank& bank = CurrentMusicBank();
    return bank.trackCount > 0 ? bank.tracks[0].name : "";
  }
  // The console text printed since the tree was made.
  static std::string& Text() {
    static std::string text;
    return text;
  }
  // Allocates the N SAMPLEs and loads bank 0 of `writer` as the start-up would, without the
  // music and the tick source.
  void StartDigital(const SoundDatWriter& writer, uint16_t quality = 822) {
    writer.Write(SoundDat());
    SoundQualityCode = quality;
    InitDigitalSound();
  }

  TempDir dir;

 private:
  static void CaptureText(const char* text) { Text() += text; }

  ConfigGlobalsRecord savedConfig_;
  std::string savedGame_;
  std::string savedCd_;
  bool savedUnderHarness_;
  std::string savedPacked_;
  DebugTextOutput savedText_;
  uint8_t savedFlags_[4] = {};
};
