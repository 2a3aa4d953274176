#include "engine/render/render.h"
#include "engine/shell/core/floor_services.h"

void InstallRenderServices() { RenderServices.thingAnimationShape.Set(ThingAnimationShapeOf); }
