// Placeholder bodies of the screens subsystem's services until it is built.
#include "engine/shell/pending.h"
#include "engine/ui/ui.h"

VELKOR_PENDING uint8_t* ScreenBuffer = nullptr;
VELKOR_PENDING uint8_t GamePalette[768] = {};
VELKOR_PENDING uint16_t ScreenMode = 0;
VELKOR_PENDING uint8_t InterfaceColourSet = 0;
VELKOR_PENDING uint8_t Scale2D = 0;
VELKOR_PENDING uint8_t GameOptionKeys[10] = {};
VELKOR_PENDING GameOptionsRecord GameOptions;
VELKOR_PENDING uint8_t PanelHelpOnDefault = 1;
VELKOR_PENDING uint8_t PointerReady = 0;
VELKOR_PENDING int32_t LevelPaletteEffect = 0;
VELKOR_PENDING ViewWindowRecord ViewWindow;
VELKOR_PENDING uint8_t ExternalControlSetUp = 0;
VELKOR_PENDING uint16_t ExternalControlMode = 0;
VELKOR_PENDING uint32_t ExternalControlStateCounter = 0;
VELKOR_PENDING ExternalControlStateRecord ExternalControlState;
VELKOR_PENDING uint16_t InitExternalControl(uint8_t mode) {
  NotePendingService("InitExternalControl");
  ExternalControlMode = mode;
  return 0xFFFF;
}
VELKOR_PENDING void PrintStartupBanner() { NotePendingService("PrintStartupBanner"); }

VELKOR_PENDING void LoadDefaultPalette() { NotePendingService("LoadDefaultPalette"); }
VELKOR_PENDING void ResetGamePanels() { NotePendingService("ResetGamePanels"); }
VELKOR_PENDING void FadePalette(const uint8_t*, int, unsigned) { NotePendingService("FadePalette"); }
VELKOR_PENDING void SetPalette(const uint8_t*) { NotePendingService("SetPalette"); }
VELKOR_PENDING void SetLowResMode(uint8_t*) { NotePendingService("SetLowResMode"); }
VELKOR_PENDING bool AllocMenuBuffers() {
  NotePendingService("AllocMenuBuffers");
  return true;
}
VELKOR_PENDING SpriteSetEntry* ActiveSpriteSetEntry() { return nullptr; }
VELKOR_PENDING SpriteSetEntry* SpriteSetTableEntry(int) { return nullptr; }
VELKOR_PENDING void sub_6EB90(SpriteSetEntry*) { NotePendingService("sub_6EB90"); }
VELKOR_PENDING void SetFirstPointerSprite() { NotePendingService("SetFirstPointerSprite"); }
