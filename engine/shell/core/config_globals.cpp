/*
 * Defines the ConfigGlobals record, starting from its type's declared defaults.
 */
#include "engine/shell/core/config_globals.h"

ConfigGlobalsRecord ConfigGlobals;
