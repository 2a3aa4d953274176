// Placeholder bodies of the screens subsystem's services until it is built.
#include "engine/shell/core/pending.h"
#include "engine/ui/ui.h"

VELKOR_PENDING uint16_t InitExternalControl(uint8_t mode) {
  VELKOR_PENDING_BODY(InitExternalControl, mode);
  ExternalControlMode = mode;
  return 0xFFFF;
}
VELKOR_PENDING void HandlePointerEvent(uint8_t arg0, int arg1, int arg2) {
  VELKOR_PENDING_BODY(HandlePointerEvent, arg0, arg1, arg2);
}
VELKOR_PENDING void PrintStartupBanner() { VELKOR_PENDING_BODY(PrintStartupBanner); }

VELKOR_PENDING void LoadDefaultPalette() { VELKOR_PENDING_BODY(LoadDefaultPalette); }
VELKOR_PENDING void ResetGamePanels() { VELKOR_PENDING_BODY(ResetGamePanels); }
VELKOR_PENDING void FadePalette(const uint8_t* arg0, int arg1, unsigned arg2) {
  VELKOR_PENDING_BODY(FadePalette, arg0, arg1, arg2);
}
VELKOR_PENDING void SetPalette(const uint8_t* arg0) { VELKOR_PENDING_BODY(SetPalette, arg0); }
VELKOR_PENDING void SetLowResMode(uint8_t* arg0) { VELKOR_PENDING_BODY(SetLowResMode, arg0); }
VELKOR_PENDING bool AllocMenuBuffers() {
  VELKOR_PENDING_BODY(AllocMenuBuffers);
  return true;
}
VELKOR_PENDING void SetFirstPointerSprite() { VELKOR_PENDING_BODY(SetFirstPointerSprite); }

VELKOR_PENDING void UpdateLevelPalette() { VELKOR_PENDING_BODY(UpdateLevelPalette); }
VELKOR_PENDING void LoadFixedMenuGraphics() { VELKOR_PENDING_BODY(LoadFixedMenuGraphics); }
VELKOR_PENDING void LoadFixedFonts(int arg0, const char* arg1) {
  VELKOR_PENDING_BODY(LoadFixedFonts, arg0, arg1);
}
VELKOR_PENDING void PostPlayerCommand(int16_t arg0, uint8_t arg1) {
  VELKOR_PENDING_BODY(PostPlayerCommand, arg0, arg1);
}
