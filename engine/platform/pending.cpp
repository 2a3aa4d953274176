// Placeholder bodies of the platform layer's services until the layer is built.
#include "engine/shell/core/pending.h"
#include "engine/platform/platform.h"

VELKOR_PENDING void StopCdTrack() { VELKOR_PENDING_BODY(StopCdTrack); }
VELKOR_PENDING bool ProbeCdTracks() {
  VELKOR_PENDING_BODY(ProbeCdTracks);
  return false;
}
VELKOR_PENDING void CloseAudio() { VELKOR_PENDING_BODY(CloseAudio); }
VELKOR_PENDING void FreeDangerMusicChunk() { VELKOR_PENDING_BODY(FreeDangerMusicChunk); }
VELKOR_PENDING bool LoadMusicBank(uint8_t arg0) {
  VELKOR_PENDING_BODY(LoadMusicBank, arg0);
  return true;
}
VELKOR_PENDING void LoadMusicTrack(int arg0) { VELKOR_PENDING_BODY(LoadMusicTrack, arg0); }
VELKOR_PENDING void PlayMusicTrack(int arg0) { VELKOR_PENDING_BODY(PlayMusicTrack, arg0); }
VELKOR_PENDING void StartMusic(int arg0, int arg1) { VELKOR_PENDING_BODY(StartMusic, arg0, arg1); }
VELKOR_PENDING void StopMusic() { VELKOR_PENDING_BODY(StopMusic); }
VELKOR_PENDING void PauseMusicPlayback() { VELKOR_PENDING_BODY(PauseMusicPlayback); }
VELKOR_PENDING void ResumeMusicPlayback() { VELKOR_PENDING_BODY(ResumeMusicPlayback); }
VELKOR_PENDING void HaltMusicPlayback() { VELKOR_PENDING_BODY(HaltMusicPlayback); }
VELKOR_PENDING void ForgetMusicBank() { VELKOR_PENDING_BODY(ForgetMusicBank); }
