// Placeholder bodies of the renderer's services until the renderer is built.
#include "engine/render/render.h"
#include "engine/shell/pending.h"

VELKOR_PENDING uint8_t RendererSwitch = 0;
VELKOR_PENDING constinit TmapSlotRecord TmapSlotTable[kTmapSlots];
VELKOR_PENDING std::vector<uint8_t> TmapVectorTable[kTmapOverrides];
VELKOR_PENDING void InitTmapSpriteSizes() { NotePendingService("InitTmapSpriteSizes"); }
