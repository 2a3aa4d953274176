/*
 * Registers LoadSoundBank as the sound-bank loader in the floors' service table.
 */
#include "engine/platform/platform.h"
#include "engine/shell/core/floor_services.h"

void InstallPlatformServices() { PlatformServices.loadSoundBank.Set(LoadSoundBank); }
