// Placeholder bodies of the platform layer's services until the layer is built.
#include "engine/platform/platform.h"
#include "engine/shell/core/pending.h"

VELKOR_PENDING void InitPlatform(int arg0, int arg1, int arg2, int arg3, bool arg4, int arg5) { VELKOR_PENDING_BODY(InitPlatform, arg0, arg1, arg2, arg3, arg4, arg5); }
VELKOR_PENDING void SetPointerRest(int arg0, int arg1, int arg2, int arg3) { VELKOR_PENDING_BODY(SetPointerRest, arg0, arg1, arg2, arg3); }
VELKOR_PENDING void DebugTextToScreen(const char*arg0) { VELKOR_PENDING_BODY(DebugTextToScreen, arg0); }
VELKOR_PENDING void ClearKeyState() { VELKOR_PENDING_BODY(ClearKeyState); }
VELKOR_PENDING void InitSound() { VELKOR_PENDING_BODY(InitSound); }
VELKOR_PENDING bool LoadSoundBank(uint8_t arg0) {
  VELKOR_PENDING_BODY(LoadSoundBank, arg0);
  return false;
}
VELKOR_PENDING void CopySoundEnableFlagsToOptions() { VELKOR_PENDING_BODY(CopySoundEnableFlagsToOptions); }
VELKOR_PENDING void ShutdownSound() { VELKOR_PENDING_BODY(ShutdownSound); }
VELKOR_PENDING void StopCdTrack() { VELKOR_PENDING_BODY(StopCdTrack); }
VELKOR_PENDING bool ProbeCdTracks() {
  VELKOR_PENDING_BODY(ProbeCdTracks);
  return false;
}
VELKOR_PENDING void CloseAudio() { VELKOR_PENDING_BODY(CloseAudio); }
VELKOR_PENDING void ShutdownPlatform() { VELKOR_PENDING_BODY(ShutdownPlatform); }
VELKOR_PENDING void SaveDebugTextCursor() { VELKOR_PENDING_BODY(SaveDebugTextCursor); }
VELKOR_PENDING void RestoreDebugTextCursor() { VELKOR_PENDING_BODY(RestoreDebugTextCursor); }
VELKOR_PENDING void PresentFrame(uint8_t* arg0) { VELKOR_PENDING_BODY(PresentFrame, arg0); }
VELKOR_PENDING void DebugTextToBuffer(const char* arg0, uint8_t* arg1) { VELKOR_PENDING_BODY(DebugTextToBuffer, arg0, arg1); }
