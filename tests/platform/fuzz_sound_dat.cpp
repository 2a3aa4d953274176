// Fuzzes the sound bank reader: any bytes as SOUND.DAT, loaded at every quality, and every
// entry of a bank that loads played on a recording mixer (its WAVE parsed and converted for
// both devices). The worst outcome may be silence, never a read outside a buffer.
#include <cstdlib>

#include "tests/platform/sound_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SoundTree* tree = new SoundTree;  // one installation for the process
  static RecordingMixerLayer* mixer = new RecordingMixerLayer;
  static ScopedMixerLayer* scoped = new ScopedMixerLayer(mixer);
  (void)scoped;
  tree->dir.Write("GLOAMRE/SOUND/SOUND.DAT", std::vector<uint8_t>(data, data + size));
  const std::string game = ResolvedGameFolder;
  const std::string cd = ResolvedCdFolder;
  int run = 0;
  for (uint16_t quality : {1644, 1622, 822, 1611, 811, 800}) {
    ResetSoundForTests();
    ResolvedGameFolder = game;
    ResolvedCdFolder = cd;
    ConfigGlobals.hqSound = (run & 1) != 0;
    ConfigGlobals.fixSpeedSound = (run & 2) != 0;
    ++run;
    SoundQualityCode = quality;
    InitDigitalSound();
    if (FrontEndData.digitalReady == 0) {
      continue;
    }
    if (SoundBankSampleCount < 0 || SoundBankSampleCount > kSoundBankEntries) {
      std::abort();
    }
    for (int16_t sound = 0; sound <= SoundBankSampleCount + 1; ++sound) {
      PlaySample_8F100(0, sound, 100, int16_t(sound * 7 % 128), uint16_t(80 + sound), 0, 1);
      mixer->Finish(0);
    }
    LoadSoundBank(1);
  }
  return 0;
}
