// Placeholder bodies of the game shell's services that are not built yet.
#include "engine/shell/core/pending.h"
#include "engine/shell/core/player_records.h"
#include "engine/shell/shell_services.h"

VELKOR_PENDING void SetUpRecording() { VELKOR_PENDING_BODY(SetUpRecording); }
VELKOR_PENDING void EndRecording() { VELKOR_PENDING_BODY(EndRecording); }

VELKOR_PENDING bool CreateSetupDirectory(const char* arg0) {
  VELKOR_PENDING_BODY(CreateSetupDirectory, arg0);
  return true;
}
VELKOR_PENDING bool InstallGameData() {
  VELKOR_PENDING_BODY(InstallGameData);
  return true;
}

VELKOR_PENDING bool RecordingIsPlaying() {
  VELKOR_PENDING_BODY(RecordingIsPlaying);
  return false;
}
VELKOR_PENDING bool RecordingIsRecording() {
  VELKOR_PENDING_BODY(RecordingIsRecording);
  return false;
}
VELKOR_PENDING bool WriteBufferBmp(const std::string& arg0, int arg1, int arg2, const uint8_t* arg3,
                                   const uint8_t* arg4) {
  VELKOR_PENDING_BODY(WriteBufferBmp, arg0, arg1, arg2, arg3, arg4);
  return false;
}
VELKOR_PENDING bool WritePaletteBmp(const std::string& arg0, const uint8_t* arg1) {
  VELKOR_PENDING_BODY(WritePaletteBmp, arg0, arg1);
  return false;
}
VELKOR_PENDING bool GetRecordedPlayer(int16_t arg0, int32_t arg1, RecordedPlayerSetup& arg2) {
  VELKOR_PENDING_BODY(GetRecordedPlayer, arg0, arg1, arg2);
  return false;
}
VELKOR_PENDING void RecordPlayerSetup(int16_t arg0, int32_t arg1, const RecordedPlayerSetup& arg2) {
  VELKOR_PENDING_BODY(RecordPlayerSetup, arg0, arg1, arg2);
}
VELKOR_PENDING void RecordingLevelStart(int16_t arg0) {
  VELKOR_PENDING_BODY(RecordingLevelStart, arg0);
}
VELKOR_PENDING void WriteRecording() { VELKOR_PENDING_BODY(WriteRecording); }
VELKOR_PENDING bool CloseDemoMovie() {
  VELKOR_PENDING_BODY(CloseDemoMovie);
  return false;
}
VELKOR_PENDING bool GetRecordedInput(int16_t level, int32_t slot, uint32_t turn,
                                     RecordedInput& out) {
  VELKOR_PENDING_BODY(GetRecordedInput, level, slot, turn, out);
  return false;
}
VELKOR_PENDING void RecordInput(int16_t level, int32_t slot, uint32_t turn, uint32_t seed,
                                const PlayerInput& packet) {
  VELKOR_PENDING_BODY(RecordInput, level, slot, turn, seed, packet);
}
VELKOR_PENDING bool HasRecordedPlayer(int16_t level, int32_t slot) {
  VELKOR_PENDING_BODY(HasRecordedPlayer, level, slot);
  return false;
}
VELKOR_PENDING void MoviePlayback(PlayerInput* packet) {
  VELKOR_PENDING_BODY(MoviePlayback, packet);
}
