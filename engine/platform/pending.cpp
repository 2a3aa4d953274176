// Placeholder bodies of the platform layer's services until the layer is built.
#include "engine/platform/platform.h"
#include "engine/shell/pending.h"

// A weak object's constructor runs here even when the owner's definition wins: delete this
// line together with the other placeholders when the sound layer defines it.
VELKOR_PENDING std::string GtlFilePrefix = "SAMPLE";
VELKOR_PENDING bool PresenterKeepAspectRatio = false;

VELKOR_PENDING void InitPlatform(int, int, int, int, bool, int) { NotePendingService("InitPlatform"); }
VELKOR_PENDING void SetPointerRest(int, int, int, int) { NotePendingService("SetPointerRest"); }
VELKOR_PENDING void DebugTextToScreen(const char*) { NotePendingService("DebugTextToScreen"); }
VELKOR_PENDING void ClearKeyState() { NotePendingService("ClearKeyState"); }
VELKOR_PENDING void InitSound() { NotePendingService("InitSound"); }
VELKOR_PENDING bool LoadSoundBank(uint8_t) {
  NotePendingService("LoadSoundBank");
  return false;
}
VELKOR_PENDING void CopySoundEnableFlagsToOptions() { NotePendingService("CopySoundEnableFlagsToOptions"); }
VELKOR_PENDING void ShutdownSound() { NotePendingService("ShutdownSound"); }
VELKOR_PENDING void StopCdTrack() { NotePendingService("StopCdTrack"); }
VELKOR_PENDING bool ProbeCdTracks() {
  NotePendingService("ProbeCdTracks");
  return false;
}
VELKOR_PENDING void CloseAudio() { NotePendingService("CloseAudio"); }
VELKOR_PENDING void ShutdownPlatform() { NotePendingService("ShutdownPlatform"); }
VELKOR_PENDING void SaveDebugTextCursor() { NotePendingService("SaveDebugTextCursor"); }
VELKOR_PENDING void RestoreDebugTextCursor() { NotePendingService("RestoreDebugTextCursor"); }
