/*
 * Defines the single object of each service table; constructing them enters every slot into the
 * slot list, empty until its installer fills it.
 */
#include "engine/shell/core/floor_services.h"

ActorServicesTable ActorServices;
RenderServicesTable RenderServices;
PlatformServicesTable PlatformServices;
UiServicesTable UiServices;
NetServicesTable NetServices;
ShellServicesTable ShellServices;
