// The screens subsystem's globals: sprite-set tables, options and view window.
#include <chrono>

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

SpriteSetBuffers PointerSprites, Font0Sprites, Font1Sprites, LowResSprites, HighResFont3Sprites,
    BuildingSprites;
uint8_t* SpriteListEnd = nullptr;
constinit SpriteSetEntry SpriteSetTable[kSpriteSetEntries] = {
    kInitialSpriteSets[0], kInitialSpriteSets[1], kInitialSpriteSets[2], kInitialSpriteSets[3],
    kInitialSpriteSets[4], kInitialSpriteSets[5], kInitialSpriteSets[6], kInitialSpriteSets[7],
    kInitialSpriteSets[8], kInitialSpriteSets[9], kInitialSpriteSets[10]};
// Slots 4-11 are entries 1 and 2, slots 24-27 entry 6, slots 8-11 entry 2 again.
constinit SpriteSetEntry SpriteSetSubTable[4] = {kInitialSpriteSets[1], kInitialSpriteSets[2],
                                                                kInitialSpriteSets[6], kInitialSpriteSets[2]};
int64_t ProcessStartTime = SteadyClock100ns();

uint16_t ScreenMode = 0;
uint8_t InterfaceColourSet = 0;
uint8_t Scale2D = 0;
DisplaySizeRecord DisplaySize;
Screen2DSizeRecord Screen2DSize;
uint8_t GameOptionKeys[10] = {};
GameOptionsRecord GameOptions;
uint8_t PanelHelpOnDefault = 1;
uint8_t PointerReady = 0;
int32_t LevelPaletteEffect = 0;
ViewWindowRecord ViewWindow;
uint8_t ExternalControlSetUp = 0;
uint16_t ExternalControlMode = 0;
uint32_t ExternalControlStateCounter = 0;
ExternalControlStateRecord ExternalControlState;
