// Placeholder bodies of the screens subsystem's services until it is built.
#include <chrono>

#include "engine/shell/pending.h"
#include "engine/ui/ui.h"

namespace {
constexpr SpriteSetEntry ReferTo(SpriteSetBuffers& set) {
  return {&set.tabBegin, &set.tabEnd, &set.datBase, &set.descriptors};
}
constexpr SpriteSetEntry kListEnd = {&SpriteListEnd, nullptr, nullptr, nullptr};
// The table's start state, from which both tables are initialised at compile time.
constexpr SpriteSetEntry kInitialSpriteSets[kSpriteSetEntries] = {
    ReferTo(PointerSprites), ReferTo(Font0Sprites), ReferTo(Font1Sprites),        kListEnd,
    ReferTo(LowResSprites),  kListEnd,              ReferTo(HighResFont3Sprites), kListEnd,
    ReferTo(BuildingSprites), kListEnd,             kListEnd};

int64_t SteadyClock100ns() {
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
  return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

VELKOR_PENDING SpriteSetBuffers PointerSprites, Font0Sprites, Font1Sprites, LowResSprites, HighResFont3Sprites,
    BuildingSprites;
VELKOR_PENDING uint8_t* SpriteListEnd = nullptr;
VELKOR_PENDING constinit SpriteSetEntry SpriteSetTable[kSpriteSetEntries] = {
    kInitialSpriteSets[0], kInitialSpriteSets[1], kInitialSpriteSets[2], kInitialSpriteSets[3],
    kInitialSpriteSets[4], kInitialSpriteSets[5], kInitialSpriteSets[6], kInitialSpriteSets[7],
    kInitialSpriteSets[8], kInitialSpriteSets[9], kInitialSpriteSets[10]};
// Slots 4-11 are entries 1 and 2, slots 24-27 entry 6, slots 8-11 entry 2 again.
VELKOR_PENDING constinit SpriteSetEntry SpriteSetSubTable[4] = {kInitialSpriteSets[1], kInitialSpriteSets[2],
                                                                kInitialSpriteSets[6], kInitialSpriteSets[2]};
VELKOR_PENDING int64_t ProcessStartTime = SteadyClock100ns();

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

VELKOR_PENDING uint32_t ScreenWidth = 0;
VELKOR_PENDING uint32_t ScreenHeight = 0;
VELKOR_PENDING uint8_t* SecondEyeBuffer = nullptr;
