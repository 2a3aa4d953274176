// The renderer's globals that the start-up and the texture-map loaders share.
#include "engine/render/render.h"

uint8_t RendererSwitch = 0;
constinit TmapSlotRecord TmapSlotTable[kTmapSlots];
std::vector<uint8_t> TmapVectorTable[kTmapOverrides];
