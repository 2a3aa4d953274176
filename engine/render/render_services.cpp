#include "engine/render/render.h"
#include "engine/shell/core/floor_services.h"

void InstallRenderServices() {
  RenderServices.thingAnimationShape.Set(ThingAnimationShapeOf);
  RenderServices.resetTmapAnimation.Set(
      [](uint16_t tmap, bool fastForward) { ResetTmapAnimation(tmap, fastForward); });
  RenderServices.fastForwardThingAnimation.Set(FastForwardThingAnimation);
}
