/*
 * Defines the global ConfigGlobals record that LoadConfig fills from config.json's active profile.
 */
#include "engine/shell/config_globals.h"

ConfigGlobalsRecord ConfigGlobals;
