#include "engine/render/render.h"
#include "engine/shell/core/floor_services.h"

void InstallRenderServices() {
  RenderServices.thingAnimationShape.Set(ThingAnimationShapeOf);
  RenderServices.resetTmapAnimation.Set(
      [](uint16_t tmap, bool fastForward) { ResetTmapAnimation(tmap, fastForward); });
  RenderServices.fastForwardThingAnimation.Set(FastForwardThingAnimation);
  RenderServices.tmapAnimationFrames.Set([](uint16_t tmap) -> int16_t {
    // kept: the record holds the count as a signed 16-bit value.
    return IsTmapLoaded(tmap) ? static_cast<int16_t>(TmapAnimFrameCount(tmap).value_or(0)) : 0;
  });
}
