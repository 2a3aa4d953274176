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
VELKOR_PENDING void SizeChannelEffectTable(int arg0) {
  VELKOR_PENDING_BODY(SizeChannelEffectTable, arg0);
}
VELKOR_PENDING void OnMixerChannelFinished(int arg0) {
  VELKOR_PENDING_BODY(OnMixerChannelFinished, arg0);
}

// Of the sound-effect layer and the sound-API emulation, used by the music and the speech.
VELKOR_PENDING SoundSwitches CurrentSoundSwitches() {
  VELKOR_PENDING_BODY(CurrentSoundSwitches);
  return {};
}
VELKOR_PENDING char MusicDriverLetter() {
  VELKOR_PENDING_BODY(MusicDriverLetter);
  return 'g';
}
VELKOR_PENDING int DigitalVolume() {
  VELKOR_PENDING_BODY(DigitalVolume);
  return 127;
}
VELKOR_PENDING void SetDigitalVolume(int arg0) { VELKOR_PENDING_BODY(SetDigitalVolume, arg0); }
VELKOR_PENDING void RequestThingSound(int arg0, int arg1, int arg2) {
  VELKOR_PENDING_BODY(RequestThingSound, arg0, arg1, arg2);
}
VELKOR_PENDING SEQUENCE* MusicSequenceHandle() {
  VELKOR_PENDING_BODY(MusicSequenceHandle);
  return nullptr;
}
VELKOR_PENDING int32_t AIL_init_sequence(SEQUENCE* arg0, const void* arg1, int32_t arg2) {
  VELKOR_PENDING_BODY(AIL_init_sequence, arg0, arg1, arg2);
  return 0;
}
VELKOR_PENDING void AIL_start_sequence(SEQUENCE* arg0) {
  VELKOR_PENDING_BODY(AIL_start_sequence, arg0);
}
VELKOR_PENDING void AIL_stop_sequence(SEQUENCE* arg0) {
  VELKOR_PENDING_BODY(AIL_stop_sequence, arg0);
}
VELKOR_PENDING void AIL_end_sequence(SEQUENCE* arg0) {
  VELKOR_PENDING_BODY(AIL_end_sequence, arg0);
}
VELKOR_PENDING int32_t AIL_sequence_status(SEQUENCE* arg0) {
  VELKOR_PENDING_BODY(AIL_sequence_status, arg0);
  return 0;
}
VELKOR_PENDING void SimulateRightButtonPress() { VELKOR_PENDING_BODY(SimulateRightButtonPress); }
VELKOR_PENDING bool LevelMusicAvailable() {
  VELKOR_PENDING_BODY(LevelMusicAvailable);
  return false;
}
VELKOR_PENDING void UpdateSounds() { VELKOR_PENDING_BODY(UpdateSounds); }
VELKOR_PENDING void EndLevelSound() { VELKOR_PENDING_BODY(EndLevelSound); }
