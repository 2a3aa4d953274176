// Placeholder bodies of the game shell's services that are not built yet.
#include "engine/shell/core/pending.h"
#include "engine/shell/shell_services.h"

VELKOR_PENDING bool CreateSetupDirectory(const char* arg0) {
  VELKOR_PENDING_BODY(CreateSetupDirectory, arg0);
  return true;
}
VELKOR_PENDING bool InstallGameData() {
  VELKOR_PENDING_BODY(InstallGameData);
  return true;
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
VELKOR_PENDING bool CloseDemoMovie() {
  VELKOR_PENDING_BODY(CloseDemoMovie);
  return false;
}
VELKOR_PENDING void MoviePlayback(PlayerInput* packet) {
  VELKOR_PENDING_BODY(MoviePlayback, packet);
}
