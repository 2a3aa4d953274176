// Placeholder bodies of the platform layer's services until the layer is built.
#include "engine/shell/core/pending.h"
#include "engine/platform/platform.h"

// Until the sound start-up is built the game keeps time with the tick thread, as it does
// with sound off.
VELKOR_PENDING void InitSound() {
  VELKOR_PENDING_BODY(InitSound);
  StartTickSource(false);
}
VELKOR_PENDING bool LoadSoundBank(uint8_t arg0) {
  VELKOR_PENDING_BODY(LoadSoundBank, arg0);
  return false;
}
VELKOR_PENDING void CopySoundEnableFlagsToOptions() {
  VELKOR_PENDING_BODY(CopySoundEnableFlagsToOptions);
}
VELKOR_PENDING void ShutdownSound() { VELKOR_PENDING_BODY(ShutdownSound); }
VELKOR_PENDING void StopCdTrack() { VELKOR_PENDING_BODY(StopCdTrack); }
VELKOR_PENDING bool ProbeCdTracks() {
  VELKOR_PENDING_BODY(ProbeCdTracks);
  return false;
}
VELKOR_PENDING void CloseAudio() { VELKOR_PENDING_BODY(CloseAudio); }
VELKOR_PENDING void SizeChannelEffectTable(int arg0) {
  VELKOR_PENDING_BODY(SizeChannelEffectTable, arg0);
}
VELKOR_PENDING void OnMixerChannelFinished(int arg0) {
  VELKOR_PENDING_BODY(OnMixerChannelFinished, arg0);
}
VELKOR_PENDING void FreeDangerMusicChunk() { VELKOR_PENDING_BODY(FreeDangerMusicChunk); }
VELKOR_PENDING void SimulateRightButtonPress() { VELKOR_PENDING_BODY(SimulateRightButtonPress); }
VELKOR_PENDING bool LevelMusicAvailable() {
  VELKOR_PENDING_BODY(LevelMusicAvailable);
  return false;
}
VELKOR_PENDING void StopMusic() { VELKOR_PENDING_BODY(StopMusic); }
VELKOR_PENDING void StartMusic(uint32_t arg0, int arg1) {
  VELKOR_PENDING_BODY(StartMusic, arg0, arg1);
}
VELKOR_PENDING void UpdateSounds() { VELKOR_PENDING_BODY(UpdateSounds); }
VELKOR_PENDING void LevelSoundCues() { VELKOR_PENDING_BODY(LevelSoundCues); }
VELKOR_PENDING void EndLevelSound() { VELKOR_PENDING_BODY(EndLevelSound); }
